// Reading past unreadable sectors: what is found unreadable, where reading goes on, and how many failed reads
// it costs (on a drive each can take seconds, so their number is the time a damaged part adds).
#include "convert/stream/DamagedReads.h"
#include "convert/stream/ProgramStreamPacks.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// A title set of sectors, a VOBU every vobuSectors of them (its first sector a navigation pack), some
// sectors unreadable: a read that touches one fails whole, as a drive's does.
struct TFakeDisc {
    uint32_t Size = 0;
    uint32_t VobuSectors = 200;
    std::vector<std::pair<uint32_t, uint32_t>> Bad; // first, last
    int Reads = 0;

    bool Unreadable(uint32_t sector) const {
        for (const auto& [first, last] : Bad)
            if (sector >= first && sector <= last)
                return true;
        return false;
    }
    bool Read(uint32_t sector, int count, unsigned char* into) {
        ++Reads;
        if (sector + uint32_t(count) > Size)
            return false;
        for (int i = 0; i < count; ++i) {
            if (Unreadable(sector + uint32_t(i)))
                return false;
            unsigned char* pack = into + size_t(i) * kPackBytes;
            std::memset(pack, 0, kPackBytes);
            if ((sector + uint32_t(i)) % VobuSectors == 0) { // what IsNavPack looks at
                pack[2] = 1, pack[3] = 0xba;
                pack[40] = 1, pack[41] = 0xbf;
                pack[1026] = 1, pack[1027] = 0xbf;
            }
        }
        return true;
    }
    // The VOBU starts a navigation pack at sector points to: the next 15, then 20, 60, 120 and 240 ahead.
    std::vector<uint32_t> Ahead(uint32_t sector) const {
        std::vector<uint32_t> ahead;
        for (uint32_t k :
             {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 20u, 60u, 120u, 240u})
            if (sector + k * VobuSectors < Size)
                ahead.push_back(sector + k * VobuSectors);
        return ahead;
    }
};

TDamagedReads ReaderOf(TFakeDisc& disc, int retries = 0) {
    TDamagedReads reads(
        [&disc](uint32_t sector, int count, unsigned char* into) { return disc.Read(sector, count, into); });
    reads.SetPolicy({retries, true, 10});
    return reads;
}

TEST(DamagedReads, NarrowsAFailedReadToItsFirstAndLastUnreadableSectors) {
    TFakeDisc disc{20000, 200, {{1234, 1240}}};
    TDamagedReads reads = ReaderOf(disc);
    std::vector<unsigned char> packs(64 * kPackBytes);
    ASSERT_FALSE(reads.Read(1200, 64, packs.data()));
    EXPECT_EQ(reads.FirstUnreadable(1200, 64), 1234u);
    EXPECT_EQ(reads.LastUnreadable(1234, 1400), 1240u);
    // One sector alone, at either end of the read
    EXPECT_EQ(reads.FirstUnreadable(1234, 1), 1234u);
    EXPECT_EQ(reads.FirstUnreadable(1177, 64), 1234u);
}

TEST(DamagedReads, AReadThatFailsOnceIsTriedAgainAndIsNoDamage) {
    TFakeDisc disc{1000, 200, {}};
    int failuresLeft = 2;
    TDamagedReads reads([&](uint32_t sector, int count, unsigned char* into) {
        return failuresLeft-- > 0 ? false : disc.Read(sector, count, into);
    });
    std::vector<unsigned char> packs(8 * kPackBytes);
    reads.SetPolicy({1, true, 10});
    EXPECT_FALSE(reads.Read(0, 8, packs.data())); // two failures: one retry is not enough
    failuresLeft = 1;
    EXPECT_TRUE(reads.Read(0, 8, packs.data())); // one failure: the retry reads
    failuresLeft = 1;
    reads.SetPolicy({0, true, 10});
    EXPECT_FALSE(reads.Read(0, 8, packs.data())); // no retries
    failuresLeft = 3;
    reads.SetPolicy({3, true, 10});
    EXPECT_TRUE(reads.Read(0, 8, packs.data()));
}

// Where the reading goes on, and what it costs: a damaged part inside one VOBU, over navigation packs, over
// a long stretch (10 MB), across a cell's end, to the end of the range; with the navigation pack's pointers
// ahead and without them (the damage at a cell's start).
TEST(DamagedReads, GoesOnAtTheFirstReadableVobuAfterTheDamageInFewFailedReads) {
    struct TCase {
        const char* What;
        std::vector<std::pair<uint32_t, uint32_t>> Bad;
        uint32_t FirstBad;
        bool Pointers;
        bool Found;
        size_t Span;
        uint32_t Resume;
    };
    const std::vector<TCase> cases = {
        {"inside a VOBU", {{1230, 1240}}, 1230, true, true, 0, 1400},
        {"over a navigation pack", {{1398, 1405}}, 1398, true, true, 0, 1600},
        {"over three VOBUs", {{1398, 1805}}, 1398, true, true, 0, 2000},
        {"over four VOBUs", {{1398, 2205}}, 1398, true, true, 0, 2400},
        {"10 MB", {{1398, 1398 + 5120}}, 1398, true, true, 0, 6600},
        {"10 MB, no pointers", {{1398, 1398 + 5120}}, 1398, false, true, 0, 6600},
        {"inside a VOBU, no pointers", {{1230, 1240}}, 1230, false, true, 0, 1400},
        {"across the cell's end", {{9950, 10150}}, 9950, true, true, 1, 10200},
        {"the cell's last VOBU", {{9850, 9999}}, 9850, true, true, 1, 10000},
        {"to the range's end", {{15000, 19999}}, 15000, true, false, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TFakeDisc disc{20000, 200, c.Bad};
        TDamagedReads reads = ReaderOf(disc);
        const std::vector<TDamagedReads::TSpan> spans = {{1000, 9999}, {10000, 19999}};
        const uint32_t lastNav = c.FirstBad / 200 * 200;
        std::vector<uint32_t> ahead = c.Pointers ? disc.Ahead(lastNav) : std::vector<uint32_t>{};
        // A navigation pack's pointers end with its cell.
        ahead.erase(std::remove_if(ahead.begin(), ahead.end(), [](uint32_t s) { return s > 9999; }),
                    ahead.end());
        size_t span = 9;
        uint32_t resume = 0;
        const bool found = reads.FindResume(
            c.FirstBad, ahead, c.FirstBad < 10000 ? spans : std::vector<TDamagedReads::TSpan>{spans[1]}, span,
            resume);
        ASSERT_EQ(found, c.Found);
        if (found) {
            EXPECT_EQ(span, c.Span);
            EXPECT_EQ(resume, c.Resume);
            EXPECT_EQ(reads.LastUnreadable(c.FirstBad, resume), c.Bad.back().second);
        }
        // Half a second a failed read: a damaged part of any length adds well under a minute.
        EXPECT_LE(reads.FailedReads(), 60) << reads.FailedReads() << " failed reads";
    }
}

TEST(DamagedReads, ReadSparingLeavesOnlyTheUnreadablePartZero) {
    TFakeDisc disc{2000, 100, {{100, 100}}};
    TDamagedReads reads = ReaderOf(disc);
    std::vector<unsigned char> packs(256 * kPackBytes, 0xee);
    reads.ReadSparing(0, 256, packs.data());
    EXPECT_TRUE(IsNavPack(packs.data()));                     // sector 0, read
    EXPECT_FALSE(IsNavPack(packs.data() + 100 * kPackBytes)); // sector 100: its chunk is unreadable
    EXPECT_EQ(packs[64 * kPackBytes + 5], 0);                 // zero, not left as it was
    EXPECT_TRUE(IsNavPack(packs.data() + 200 * kPackBytes));  // read past it
}

TEST(DamagedReads, StretchTextsNameThePlaceTheLossAndTheSectors) {
    EXPECT_EQ(DamagedStretchText({3970, 3975, 2472.34, 1.46}),
              "at 00:41:12.3, 1.5 s of picture lost (sectors 3970-3975)");
    EXPECT_EQ(DamagedStretchText({12, 12, 0.04, 0.5}), "at 00:00:00.0, 0.5 s of picture lost (sector 12)");
    EXPECT_DOUBLE_EQ(SecondsLost({{1, 2, 0, 1.5}, {5, 6, 9, 2.25}}), 3.75);
}

} // namespace
