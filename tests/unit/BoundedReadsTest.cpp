// Reads made in a reading child and waited for within a bound: what a read brings back, a read the drive
// never answers (the caller goes on after the bound, the disc is taken as hung by every reader of it, and
// it answers again once the read comes back), Stop, and the window's events while a read is waited for.
#include "convert/stream/BoundedReads.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Each sector holds its own number; a read of sector 7 fails; a read of sector 66 waits until the file at
// gate exists (a drive that hangs, until the test lets it go).
TBoundedReads::TRead FakeDrive(const std::string& gate) {
    return [gate](uint32_t sector, int count, unsigned char* into) {
        for (int i = 0; i < count; ++i) {
            const uint32_t at = sector + uint32_t(i);
            if (at == 7)
                return false;
            for (int k = 0; at == 66 && k < 6000 && ::access(gate.c_str(), F_OK) != 0; ++k)
                ::usleep(10000); // a minute at most: a child is never left behind for long
            std::memcpy(into + size_t(i) * 2048, &at, sizeof at);
        }
        return true;
    };
}

uint32_t SectorIn(const std::vector<unsigned char>& packs, int k) {
    uint32_t at = 0;
    std::memcpy(&at, packs.data() + size_t(k) * 2048, sizeof at);
    return at;
}

std::string GatePath(const char* name) {
    return std::string(::testing::TempDir()) + "velloric-gate-" + name + "-" + std::to_string(::getpid());
}

} // namespace

TEST(BoundedReads, ReadsComeBackWholeAndFailuresAreFailures) {
    const std::string gate = GatePath("whole");
    TBoundedReads reads;
    reads.SetDisc("/disc/whole");
    const auto drive = FakeDrive(gate);
    // Longer than the child's buffer: read in parts, each sector in its place.
    std::vector<unsigned char> packs(size_t(5000) * 2048);
    ASSERT_TRUE(reads.Read(drive, 100, 5000, packs.data()));
    for (int k : {0, 2047, 2048, 4999})
        EXPECT_EQ(SectorIn(packs, k), 100u + uint32_t(k));
    EXPECT_FALSE(reads.Read(drive, 5, 4, packs.data()));
    EXPECT_EQ(reads.HungAt(), -1); // a failed read is not a hung one
    EXPECT_TRUE(reads.Read(drive, 8, 2, packs.data()));
    EXPECT_EQ(SectorIn(packs, 1), 9u);
}

TEST(BoundedReads, AReadNeverAnsweredEndsAfterTheBoundForEveryReaderOfTheDisc) {
    const std::string gate = GatePath("hung");
    ::unlink(gate.c_str());
    const QString disc = "/disc/hung";
    TBoundedReads reads;
    reads.SetDisc(disc, 1000);
    reads.SetBound(300ms);
    int pumped = 0;
    reads.SetWaiting([&pumped] { ++pumped; }, nullptr);
    const auto drive = FakeDrive(gate);
    std::vector<unsigned char> packs(size_t(4) * 2048);
    EXPECT_FALSE(reads.Read(drive, 64, 4, packs.data()));
    EXPECT_EQ(reads.HungAt(), 1064); // the disc's sector where the read began
    EXPECT_GT(pumped, 0);            // the window went on meanwhile
    EXPECT_EQ(TBoundedReads::HungSector(disc), 1064);
    // Another reader of the same disc does not wait again; one of another disc reads.
    TBoundedReads other;
    other.SetDisc(disc);
    EXPECT_FALSE(other.Read(drive, 0, 1, packs.data()));
    EXPECT_EQ(other.HungAt(), 1064);
    TBoundedReads elsewhere;
    elsewhere.SetDisc("/disc/elsewhere");
    EXPECT_TRUE(elsewhere.Read(drive, 0, 1, packs.data()));
    EXPECT_NE(HungReadText(1064, 300ms).indexOf("sector 1064 within 0.3 s"), -1);

    // The read comes back: the disc answers again.
    { const int made = ::open(gate.c_str(), O_CREAT | O_WRONLY, 0600); ::close(made); }
    for (int k = 0; k < 500 && TBoundedReads::HungSector(disc) >= 0; ++k)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(TBoundedReads::HungSector(disc), -1);
    reads.End();
    EXPECT_TRUE(reads.Read(drive, 66, 1, packs.data()));
    EXPECT_EQ(SectorIn(packs, 0), 66u);
    ::unlink(gate.c_str());
}

TEST(BoundedReads, StopEndsAWaitWithoutTakingTheDiscForHung) {
    const std::string gate = GatePath("stop");
    ::unlink(gate.c_str());
    TBoundedReads reads;
    reads.SetDisc("/disc/stop");
    std::atomic<bool> stop{false};
    int pumped = 0;
    reads.SetWaiting([&] { stop = ++pumped >= 3; }, &stop);
    std::vector<unsigned char> packs(2048);
    EXPECT_FALSE(reads.Read(FakeDrive(gate), 66, 1, packs.data()));
    EXPECT_TRUE(reads.Stopped());
    EXPECT_EQ(reads.HungAt(), -1);
    EXPECT_EQ(TBoundedReads::HungSector("/disc/stop"), -1);
    { const int made = ::open(gate.c_str(), O_CREAT | O_WRONLY, 0600); ::close(made); }
    ::unlink(gate.c_str());
}

// A child left in a read holds none of the program's pipes: an encoder reading one would wait for its end
// for as long as the drive holds the read.
TEST(BoundedReads, AChildLeftInAReadHoldsNoPipeOfTheProgram) {
    const std::string gate = GatePath("pipe");
    ::unlink(gate.c_str());
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    TBoundedReads reads;
    reads.SetDisc("/disc/pipe");
    reads.SetBound(200ms);
    std::vector<unsigned char> packs(2048);
    EXPECT_FALSE(reads.Read(FakeDrive(gate), 66, 1, packs.data()));
    ASSERT_GE(reads.HungAt(), 0);
    ::close(pipe[1]);
    pollfd end{pipe[0], POLLIN, 0};
    EXPECT_EQ(::poll(&end, 1, 10000), 1); // its end is seen while the child still waits
    char byte = 0;
    EXPECT_EQ(::read(pipe[0], &byte, 1), 0);
    ::close(pipe[0]);
    { const int made = ::open(gate.c_str(), O_CREAT | O_WRONLY, 0600); ::close(made); }
    for (int k = 0; k < 500 && TBoundedReads::HungSector("/disc/pipe") >= 0; ++k)
        std::this_thread::sleep_for(10ms);
    ::unlink(gate.c_str());
}
