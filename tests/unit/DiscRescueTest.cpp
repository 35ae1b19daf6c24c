// The map of a disc copy (GNU ddrescue's mapfile) and the way a damaged disc is read into an image: which
// sectors end up read, which are marked, and how many failed reads a damaged part costs. The disc here is
// a stand-in whose chosen sectors fail; tests/e2e/ImageCopyTest.cpp runs the same on a real file system.
#include "dvd/DiscRescue.h"
#include "dvd/RescueMap.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

constexpr qint64 S = TDiscRescue::kSector;

// A disc of sectors whose bytes tell where they are; the sectors of the Bad stretches fail every read that
// touches them, those in Flaky fail the given number of reads first.
class TFakeDisc : public TSectorSource {
public:
    explicit TFakeDisc(qint64 sectors) : FSize(sectors * S) {}
    qint64 Size() const override { return FSize; }
    TReadOutcome Read(qint64 pos, qint64 bytes, char* into) override {
        ++Reads;
        if (StopAfterReads >= 0 && Reads > StopAfterReads)
            return TReadOutcome::Stopped;
        const qint64 first = pos / S, last = (pos + bytes - 1) / S;
        bool failed = false;
        for (const auto& [from, count] : Bad)
            failed = failed || (from <= last && first < from + count);
        for (auto& [sector, times] : Flaky)
            if (sector >= first && sector <= last && times > 0) {
                --times;
                failed = true;
            }
        if (failed) {
            ++Failed;
            return TReadOutcome::Failed;
        }
        for (qint64 at = pos; at < pos + bytes; at += S)
            std::memset(into + (at - pos), Byte(at), size_t(std::min(S, pos + bytes - at)));
        BytesRead += bytes;
        return TReadOutcome::Read;
    }
    static char Byte(qint64 at) { return char((at / S * 7) | 1); } // each sector its own, never 0
    std::set<qint64> BadSectors() const {
        std::set<qint64> all;
        for (const auto& [from, count] : Bad)
            for (qint64 s = from; s < from + count; ++s)
                all.insert(s);
        return all;
    }

    std::vector<std::pair<qint64, qint64>> Bad; // first sector, count
    std::map<qint64, int> Flaky;
    int Reads = 0, Failed = 0;
    int StopAfterReads = -1; // the user stops the copy during this read
    qint64 BytesRead = 0;

private:
    qint64 FSize;
};

// The image in memory. Each time the map is saved it is checked against the image: it may claim only
// what the image already holds, whenever the copy might be killed.
class TMemoryImage : public TRescueSink {
public:
    explicit TMemoryImage(qint64 size) : Bytes(size_t(size), 0) {}
    bool Write(qint64 pos, const char* data, qint64 bytes) override {
        if (WritesLeft-- == 0)
            return false;
        std::copy(data, data + bytes, Bytes.begin() + pos);
        return true;
    }
    bool SaveMap(const TRescueMap& map) override {
        ++Saves;
        for (const TMapBlock& b : map.Blocks())
            for (qint64 at = b.Pos; b.Status == TBlockStatus::Finished && at < b.End(); at += 61 * S)
                ClaimsUnwritten = ClaimsUnwritten || Bytes[size_t(at)] != TFakeDisc::Byte(at) ||
                                  Bytes[size_t(b.End() - 1)] != TFakeDisc::Byte(b.End() - 1);
        Saved = map;
        return true;
    }
    std::vector<char> Bytes;
    TRescueMap Saved;
    int Saves = 0, WritesLeft = -1;
    bool ClaimsUnwritten = false;
};

struct TCopy {
    TDiscRescue::TEnd End;
    int FailedReads;
};

TCopy Copy(TFakeDisc& disc, TMemoryImage& image, TRescueMap& map, int retries = 3) {
    std::atomic<bool> stop{false};
    TDiscRescue rescue(disc, image, map, retries);
    const TDiscRescue::TEnd end = rescue.Run({}, stop);
    return {end, rescue.FailedReads()};
}

// The sectors the map gives status.
std::set<qint64> SectorsWith(const TRescueMap& map, TBlockStatus status) {
    std::set<qint64> sectors;
    for (const TMapBlock& b : map.Blocks())
        for (qint64 at = b.Pos; b.Status == status && at < b.End(); at += S)
            sectors.insert(at / S);
    return sectors;
}

// Every sector the map calls read holds the disc's bytes, every other one zeros.
void ExpectImageMatchesMap(const TMemoryImage& image, const TRescueMap& map) {
    for (qint64 at = 0; at < map.Size(); at += S) {
        const bool read = map.StatusAt(at) == TBlockStatus::Finished;
        ASSERT_EQ(image.Bytes[size_t(at)], read ? TFakeDisc::Byte(at) : 0) << "sector " << at / S;
    }
}

TEST(RescueMap, ReadsDdrescuesOwnMapAndWritesOneThatReadsBack) {
    const QByteArray manual = "# Mapfile. Created by GNU ddrescue version 1.27\n"
                              "# Command line: ddrescue -d -c18 /dev/fd0 fdimage mapfile\n"
                              "# current_pos  current_status  current_pass\n"
                              "0x00120000     ?               1\n"
                              "#      pos        size  status\n"
                              "0x00000000  0x00117000  +\n"
                              "0x00117000  0x00000200  -   # a comment after a block\n"
                              "0x00117200  0x00001000  /\n"
                              "0x00118200  0x00007E00  *\n"
                              "0x00120000  0x00048000  ?\n";
    QString why;
    const std::optional<TRescueMap> map = TRescueMap::Parse(manual, &why);
    ASSERT_TRUE(map) << why.toStdString();
    EXPECT_EQ(map->Size(), 0x168000);
    EXPECT_EQ(map->CurrentPos, 0x120000);
    EXPECT_EQ(map->CurrentStatus, '?');
    ASSERT_EQ(map->Blocks().size(), 5u);
    EXPECT_EQ(map->Blocks()[1].Pos, 0x117000);
    EXPECT_EQ(map->Blocks()[1].Status, TBlockStatus::BadSector);
    EXPECT_EQ(map->BytesWith(TBlockStatus::NonTrimmed), 0x7E00);

    const std::optional<TRescueMap> again =
        TRescueMap::Parse(map->Text("velloric-cli image a b", "now"), &why);
    ASSERT_TRUE(again) << why.toStdString();
    ASSERT_EQ(again->Blocks().size(), map->Blocks().size());
    for (size_t i = 0; i < map->Blocks().size(); ++i) {
        EXPECT_EQ(again->Blocks()[i].Pos, map->Blocks()[i].Pos);
        EXPECT_EQ(again->Blocks()[i].Size, map->Blocks()[i].Size);
        EXPECT_EQ(again->Blocks()[i].Status, map->Blocks()[i].Status);
    }
    // Decimal and octal positions, and a status line without the pass of older versions.
    const std::optional<TRescueMap> plain = TRescueMap::Parse("0 +\n0 4096 +\n010000 2048 -\n", &why);
    ASSERT_TRUE(plain) << why.toStdString();
    EXPECT_EQ(plain->Size(), 4096 + 2048);
}

TEST(RescueMap, RefusesWhatIsNoMapOfOneDisc) {
    const struct {
        const char* Text;
        const char* Why;
    } cases[] = {
        {"", "no status line"},
        {"just some text\n", "line 1"},
        {"0x0 ? 1\n", "no blocks"},
        {"0x0 ? 1\n0x800 0x800 +\n", "does not start at 0"},
        {"0x0 ? 1\n0x0 0x800 +\n0x1000 0x800 -\n", "line 3: the block does not follow"},
        {"0x0 ? 1\n0x0 0x800 +\n0x400 0x800 -\n", "line 3: the block does not follow"},
        {"0x0 ? 1\n0x0 0x800 x\n", "line 2"},
        {"0x0 ? 1\n0x0 0 +\n", "line 2"},
        {"0x0 ? 1\n0x0 -5 +\n", "line 2"},
        {"0x0 ? 1\n0x0 0x800 + extra\n", "line 2"},
    };
    for (const auto& c : cases) {
        QString why;
        EXPECT_FALSE(TRescueMap::Parse(c.Text, &why)) << c.Text;
        EXPECT_TRUE(why.contains(c.Why)) << c.Text << " -> " << why.toStdString();
    }
}

TEST(RescueMap, SetSplitsAndJoinsBlocks) {
    TRescueMap map(10 * S);
    map.Set(2 * S, 3 * S, TBlockStatus::Finished);
    map.Set(0, 2 * S, TBlockStatus::Finished);       // joins the block after it
    map.Set(3 * S, S, TBlockStatus::BadSector);      // splits it
    map.Set(9 * S, 5 * S, TBlockStatus::NonTrimmed); // cut at the disc's end
    ASSERT_EQ(map.Blocks().size(), 5u);
    EXPECT_EQ(map.Blocks()[0].Size, 3 * S);
    EXPECT_EQ(map.StatusAt(3 * S), TBlockStatus::BadSector);
    EXPECT_EQ(map.StatusAt(4 * S), TBlockStatus::Finished);
    EXPECT_EQ(map.StatusAt(5 * S), TBlockStatus::NonTried);
    EXPECT_EQ(map.Blocks().back().Size, S);
    map.Set(3 * S, S, TBlockStatus::Finished);
    EXPECT_EQ(map.Blocks().size(), 3u);
    EXPECT_EQ(map.BytesNotFinished(), 5 * S);
}

TEST(DiscRescue, HealthyDiscIsCopiedWholeInLargeReads) {
    TFakeDisc disc(1000);
    TMemoryImage image(disc.Size());
    TRescueMap map(disc.Size());
    const TCopy copy = Copy(disc, image, map);
    EXPECT_EQ(copy.End, TDiscRescue::TEnd::Done);
    EXPECT_EQ(map.BytesNotFinished(), 0);
    EXPECT_EQ(map.CurrentStatus, '+');
    EXPECT_EQ(disc.Reads, (1000 + TDiscRescue::kBlockSectors - 1) / TDiscRescue::kBlockSectors);
    ExpectImageMatchesMap(image, map);
    EXPECT_EQ(image.Saved.BytesNotFinished(), 0); // the last map saved says so too
}

// Short damaged stretches are narrowed to exactly their sectors, wherever they lie against the blocks
// the disc is read in.
TEST(DiscRescue, ShortStretchesAreMarkedSectorBySector) {
    const std::vector<std::pair<qint64, qint64>> stretches = {{100, 7}, {120, 20}, {300, 1}, {999, 1}};
    TFakeDisc disc(1000);
    disc.Bad = stretches;
    TMemoryImage image(disc.Size());
    TRescueMap map(disc.Size());
    const TCopy copy = Copy(disc, image, map);
    EXPECT_EQ(copy.End, TDiscRescue::TEnd::Done);
    EXPECT_EQ(SectorsWith(map, TBlockStatus::BadSector), disc.BadSectors());
    EXPECT_EQ(map.BytesNotFinished(), qint64(disc.BadSectors().size()) * S);
    ExpectImageMatchesMap(image, map);
    EXPECT_FALSE(image.ClaimsUnwritten);
    EXPECT_EQ(copy.FailedReads, disc.Failed);
    EXPECT_LE(copy.FailedReads, 80);
}

// A long damaged stretch costs a bounded number of failed reads, not one per sector: everything around it
// is read, nothing in it is claimed read, and what was not tried in it is left marked for a later run.
TEST(DiscRescue, LongStretchCostsBoundedFailedReads) {
    for (const qint64 length : {qint64(600), qint64(5120), qint64(40000)}) {
        SCOPED_TRACE(length);
        TFakeDisc disc(64000);
        disc.Bad = {{20011, length}};
        TMemoryImage image(disc.Size());
        TRescueMap map(disc.Size());
        const TCopy copy = Copy(disc, image, map);
        EXPECT_EQ(copy.End, TDiscRescue::TEnd::Done);
        EXPECT_LE(copy.FailedReads, 70);
        const std::vector<TMapBlock> unread = map.Unfinished();
        ASSERT_EQ(unread.size(), 1u);
        EXPECT_EQ(unread[0].Pos, 20011 * S);
        EXPECT_EQ(unread[0].Size, length * S);
        EXPECT_EQ(map.StatusAt(20011 * S), TBlockStatus::BadSector); // its edges are exact
        EXPECT_EQ(map.StatusAt((20011 + length - 1) * S), TBlockStatus::BadSector);
        ExpectImageMatchesMap(image, map);
        EXPECT_FALSE(image.ClaimsUnwritten);
    }
}

TEST(DiscRescue, PassingFailureIsTriedAgain) {
    TFakeDisc disc(500);
    disc.Flaky[200] = 3;
    TMemoryImage image(disc.Size());
    TRescueMap map(disc.Size());
    const TCopy copy = Copy(disc, image, map, 3);
    EXPECT_EQ(copy.End, TDiscRescue::TEnd::Done);
    EXPECT_EQ(map.BytesNotFinished(), 0);
    EXPECT_EQ(copy.FailedReads, 3);
    EXPECT_EQ(disc.Reads, 8 + 3); // eight blocks, one read four times
}

TEST(DiscRescue, DiscOfWhichNothingReadsIsGivenUpSoon) {
    TFakeDisc disc(2'300'000); // a full single-layer disc
    disc.Bad = {{0, 2'300'000}};
    TRescueMap map(disc.Size());
    std::atomic<bool> stop{false};
    class TNoImage : public TRescueSink {
        bool Write(qint64, const char*, qint64) override { return true; }
        bool SaveMap(const TRescueMap&) override { return true; }
    } none;
    TDiscRescue rescue(disc, none, map, 3);
    EXPECT_EQ(rescue.Run({}, stop), TDiscRescue::TEnd::NothingReads);
    EXPECT_LE(rescue.FailedReads(), TDiscRescue::kNothingReadsAfter + 3);
}

// A second run with the map reads only what the first could not, and fills in what now reads.
TEST(DiscRescue, SecondRunReadsOnlyWhatIsMissing) {
    TFakeDisc disc(3000);
    disc.Bad = {{700, 9}, {2000, 400}};
    TMemoryImage image(disc.Size());
    TRescueMap map(disc.Size());
    Copy(disc, image, map);
    const qint64 missing = map.BytesNotFinished();
    ASSERT_GT(missing, 0);

    disc.Bad.clear(); // cleaned, or in a better drive
    disc.BytesRead = 0;
    TRescueMap again = image.Saved; // as read back from the file
    const TCopy second = Copy(disc, image, again);
    EXPECT_EQ(second.End, TDiscRescue::TEnd::Done);
    EXPECT_EQ(second.FailedReads, 0);
    EXPECT_EQ(disc.BytesRead, missing);
    EXPECT_EQ(again.BytesNotFinished(), 0);
    ExpectImageMatchesMap(image, again);
}

TEST(DiscRescue, StoppedOrFailingCopyKeepsAMapOfWhatIsWritten) {
    for (const bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "stopped" : "target cannot be written");
        TFakeDisc disc(2000);
        disc.Bad = {{500, 30}};
        TMemoryImage image(disc.Size());
        (stopped ? disc.StopAfterReads : image.WritesLeft) = 12;
        TRescueMap map(disc.Size());
        const TCopy copy = Copy(disc, image, map);
        EXPECT_EQ(copy.End, stopped ? TDiscRescue::TEnd::Stopped : TDiscRescue::TEnd::SinkFailed);
        EXPECT_GT(image.Saved.BytesWith(TBlockStatus::Finished), 0);
        EXPECT_GT(image.Saved.BytesNotFinished(), 0);
        EXPECT_FALSE(image.ClaimsUnwritten);
        ExpectImageMatchesMap(image, image.Saved);
    }
}

} // namespace
