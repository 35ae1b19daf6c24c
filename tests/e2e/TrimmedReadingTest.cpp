// A trimmed range is read from its own VOBUs, every reader of a row finding them alike, and a damaged
// navigation pack that leads nowhere ends the walk over a cell's VOBUs.
#include "convert/stream/DvdStreamReader.h"

#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

namespace {

qint64 StreamBytes(TDvdStreamReader& reader) {
    std::vector<char> buffer(64 * TDvdStreamReader::kSectorBytes);
    qint64 total = 0;
    for (qint64 got; (got = reader.Read(buffer.data(), qint64(buffer.size()))) > 0;)
        total += got;
    return total;
}

// Runs work on a thread of its own; a wrong program never returns from it, which ends the test process.
void WithinSeconds(int seconds, const std::function<void()>& work) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ended = done->get_future();
    std::thread([work, done] {
        work();
        done->set_value();
    }).detach();
    if (ended.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
        ADD_FAILURE() << "still walking the cell after " << seconds << " s";
        std::_Exit(1);
    }
}

const QString kDisc = SampleDiscDir("pal") + "/VIDEO_TS"; // title 1: four cells of 6 s

TEST(TrimmedReading, ARangeInsideACellReadsItsOwnVobusAndTheRowsReadersAgree) {
    TDvdStreamReader cell;
    ASSERT_TRUE(cell.Open(kDisc, 1, 0, 0, 6)) << cell.ErrorText().toStdString();
    const double lead = cell.OffsetSeconds(); // the sound stamped before the cell's first picture
    const qint64 cellBytes = StreamBytes(cell);

    // 2.5-3.5 s: from the VOBU a little before 2.5 s to the sound behind 3.5 s, not the cell's 6 s.
    TDvdStreamReader trimmed;
    ASSERT_TRUE(trimmed.Open(kDisc, 1, 0, 2.5, 3.5)) << trimmed.ErrorText().toStdString();
    EXPECT_GT(trimmed.OffsetSeconds(), 0.15);
    EXPECT_LT(trimmed.OffsetSeconds(), 0.15 + 1.0 + lead);
    EXPECT_LT(StreamBytes(trimmed), cellBytes * 4 / 10);

    // A place that a reader of the row found unreadable is left by the row's later readers too (here the
    // cell's first navigation pack, where the search begins): they read the cell whole from its start, as
    // the first did, rather than begin elsewhere in the stream.
    std::vector<TDvdStreamReader::TVobuStart> vobus;
    ASSERT_TRUE(cell.Open(kDisc, 1, 0, 0, 6) && cell.VobuStarts(vobus) && !vobus.empty());
    auto opening = std::make_shared<TDvdStreamReader::TOpeningPacks>();
    opening->Disc = kDisc;
    opening->Unread = {vobus.front().Sector};
    TDvdStreamReader later;
    later.ShareOpening(opening);
    ASSERT_TRUE(later.Open(kDisc, 1, 0, 2.5, 3.5)) << later.ErrorText().toStdString();
    EXPECT_NEAR(later.OffsetSeconds(), 2.5 + lead, 0.001);
}

TEST(TrimmedReading, ANavigationPackThatLeadsNowhereEndsTheWalk) {
    // The cell's first navigation pack with its search information all ones (a damaged disc): its next VOBU
    // reads as the cell's end and its own end as the sector before it.
    QTemporaryDir copy;
    ASSERT_TRUE(QDir().mkpath(copy.path() + "/VIDEO_TS"));
    for (const QString& name : QDir(kDisc).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(kDisc + "/" + name, copy.path() + "/VIDEO_TS/" + name));
    std::vector<TDvdStreamReader::TVobuStart> vobus;
    TDvdStreamReader probe;
    ASSERT_TRUE(probe.Open(kDisc, 1, 0, 0, 6) && probe.VobuStarts(vobus) && !vobus.empty());
    QFile vob(copy.path() + "/VIDEO_TS/VTS_01_1.VOB");
    ASSERT_TRUE(vob.open(QIODevice::ReadWrite));
    ASSERT_TRUE(vob.seek(qint64(vobus.front().Sector) * TDvdStreamReader::kSectorBytes + 0x407));
    ASSERT_EQ(vob.write(QByteArray(TDvdStreamReader::kSectorBytes - 0x407, '\xff')),
              TDvdStreamReader::kSectorBytes - 0x407);
    vob.close();

    WithinSeconds(60, [&] {
        TDvdStreamReader reader;
        ASSERT_TRUE(reader.Open(copy.path() + "/VIDEO_TS", 1, 0, 1, 20)) << reader.ErrorText().toStdString();
        uint32_t sector = 0;
        double lead = 0;
        EXPECT_TRUE(reader.VobuBefore(sector, lead));
        EXPECT_EQ(sector, vobus.front().Sector);
        std::vector<TDvdStreamReader::TVobuStart> found;
        EXPECT_TRUE(reader.VobuStarts(found));
    });
}

} // namespace
