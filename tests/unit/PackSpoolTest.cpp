// The sound of a row in pieces, gathered from the pieces' own reads: the spool hands the parts out in order
// whatever order they come in, and a piece's feeder reads its part whole even when its encoder stops early.
#include "convert/stream/DirectFeeder.h"
#include "convert/stream/DvdStreamReader.h"
#include "convert/stream/PackSpool.h"
#include "convert/stream/ProgramStreamPacks.h"
#include "support/TestPaths.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

// A pack of one packet of stream id, its payload filled with fill.
std::vector<unsigned char> Pack(int id, unsigned char fill) {
    std::vector<unsigned char> pack(kPackBytes, fill);
    const unsigned char header[14] = {0, 0, 1, 0xba, 0x44, 0, 4, 0, 4, 1, 0, 0, 3, 0xf8};
    std::copy(header, header + 14, pack.begin());
    const int length = kPackBytes - 14 - 6;
    const unsigned char packet[6] = {0, 0, 1, static_cast<unsigned char>(id), static_cast<unsigned char>(length >> 8),
                                     static_cast<unsigned char>(length & 0xff)};
    std::copy(packet, packet + 6, pack.begin() + 14);
    return pack;
}

QByteArray ReadAll(TPackSpool& spool) {
    std::atomic<bool> stop = false;
    QByteArray all;
    char buffer[3 * kPackBytes];
    for (qint64 got; (got = spool.Read(buffer, sizeof buffer, stop)) > 0;)
        all.append(buffer, got);
    return all;
}

} // namespace

TEST(PackSpool, HandsThePartsOutInOrderWithoutTheirPictures) {
    QTemporaryDir folder;
    TPackSpool spool(folder.path(), 3);
    ASSERT_TRUE(spool.ErrorText().isEmpty()) << spool.ErrorText().toStdString();
    spool.SetPrefix("prefix");
    const auto audio = [](unsigned char fill) { return Pack(0xbd, fill); };
    // The last part comes first and the first last, as pieces may end; part 2 holds a picture, left out.
    spool.Add(2, audio('c').data(), 1);
    spool.End(2);
    std::vector<unsigned char> two = audio('b');
    const std::vector<unsigned char> picture = Pack(0xe0, 'v');
    two.insert(two.end(), picture.begin(), picture.end());
    spool.Add(1, two.data(), 2);
    spool.End(1);
    // The first part's opening picture packs stay: the encoder finds the stream's start by them.
    std::vector<unsigned char> one = Pack(0xe0, 'w');
    const std::vector<unsigned char> a = audio('a');
    one.insert(one.end(), a.begin(), a.end());
    spool.Add(0, one.data(), 2);

    // The reader waits for the first part's end, then takes the rest at once.
    std::thread ender([&spool] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        spool.End(0);
    });
    const QByteArray all = ReadAll(spool);
    ender.join();
    ASSERT_EQ(all.size(), 6 + 4 * kPackBytes);
    EXPECT_TRUE(all.startsWith("prefix"));
    const char* packs = all.constData() + 6;
    EXPECT_EQ(packs[kPackBytes - 1], 'w');
    EXPECT_EQ(packs[2 * kPackBytes - 1], 'a');
    EXPECT_EQ(packs[3 * kPackBytes - 1], 'b');
    EXPECT_EQ(packs[4 * kPackBytes - 1], 'c');
    EXPECT_EQ(spool.BytesAdded(), 4 * kPackBytes);
}

TEST(PackSpool, StopEndsAWaitForAPartThatNeverComes) {
    QTemporaryDir folder;
    TPackSpool spool(folder.path(), 1);
    std::atomic<bool> stop = false;
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        stop = true;
    });
    char buffer[kPackBytes];
    EXPECT_EQ(spool.Read(buffer, sizeof buffer, stop), 0);
    stopper.join();
    // A folder that cannot hold the parts is said at once.
    TPackSpool nowhere(folder.filePath("missing/folder"), 1);
    EXPECT_TRUE(nowhere.ErrorText().contains("missing/folder")) << nowhere.ErrorText().toStdString();
}

// A piece's encoder may stop reading before its part is over (it has its last picture): its feeder reads
// the part to its end all the same, for the sound.
TEST(PackSpool, AFeederThatReadsOnTapsItsWholePartAfterTheEncoderStops) {
    const QString disc = SampleDiscDir("pal") + "/VIDEO_TS";
    qint64 whole = 0;
    {
        TDvdStreamReader reader;
        ASSERT_TRUE(reader.Open(disc, 1, 0, 0, 0)) << reader.ErrorText().toStdString();
        std::vector<char> buffer(64 * kPackBytes);
        while (reader.Read(buffer.data(), qint64(buffer.size())) > 0) {
        }
        whole = reader.BytesRead();
    }
    ASSERT_GT(whole, 10 * kPackBytes);
    for (const bool readOn : {true, false}) {
        SCOPED_TRACE(readOn ? "reading on" : "stopping with the encoder");
        TDvdStreamReader reader;
        ASSERT_TRUE(reader.Open(disc, 1, 0, 0, 0));
        std::atomic<qint64> tapped = 0;
        bool ended = false;
        reader.SetTap([&tapped](const unsigned char*, int count) { tapped += qint64(count) * kPackBytes; });
        TDirectFeeder feeder(reader);
        feeder.ReadOn = readOn;
        feeder.Ended = [&ended] { ended = true; };
        // The "encoder" takes nothing and closes its end at once.
        ASSERT_GE(feeder.InputFd(), 0);
        const int encoderEnd = ::dup(feeder.InputFd());
        feeder.Start();
        ::close(encoderEnd);
        feeder.Finish();
        EXPECT_TRUE(ended);
        EXPECT_FALSE(feeder.Failed());
        if (readOn)
            EXPECT_EQ(tapped, whole);
        else
            EXPECT_LT(tapped, whole / 2);
    }
}
