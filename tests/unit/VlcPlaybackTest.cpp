// The libVLC player on the generated sample disc, headless.
#include "preview/VlcPlayback.h"
#include "support/DamagedDiscLayer.h"
#include "support/TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Handles events until the condition holds or the time is up.
bool WaitFor(const std::function<bool()>& condition, int ms = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    return true;
}

void Idle(int ms) {
    WaitFor([] { return false; }, ms);
}

class VlcPlayback : public ::testing::Test {
protected:
    TVlcPlayback Player{{"--vout=dummy", "--aout=dummy"}};
    QString Ifo = SampleDiscDir("pal") + "/VIDEO_TS/VIDEO_TS.IFO";

    void Start(const QString& ifo, int title, int chapter) {
        Player.Activate(0);
        Player.RenderDvd(ifo);
        Player.Run();
        if (chapter)
            Player.PlayChapterInTitle(title, chapter);
        else
            Player.PlayTitle(title);
    }
};

TEST_F(VlcPlayback, PlaysAChapterSeeksPausesAndStops) {
    EXPECT_EQ(Player.State(), TDvdPlayback::Unavailable);
    Start(Ifo, 1, 2); // Title01 chapter 2 runs from 6 to 12 seconds of the title
    EXPECT_EQ(Player.State(), TDvdPlayback::Playing);
    ASSERT_TRUE(WaitFor([&] { return Player.TitleTimeMs() > 0; })) << "nothing played";
    // libVLC reports where it reads, which runs ahead of the picture while it fills its buffers.
    const qint64 first = Player.TitleTimeMs();
    EXPECT_GE(first, 6000) << "not in chapter 2";
    EXPECT_LT(first, 12000) << "not in chapter 2";
    ASSERT_TRUE(WaitFor([&] { return Player.TitleTimeMs() >= first + 500; })) << "the position stands still";
    ASSERT_TRUE(WaitFor([&] { return Player.TitleTimeMs() > 10500; }));

    // Paused, the position stands still. libVLC pauses on a thread of its own: only once it says it has
    // (and has had a moment to note where it stopped) is the position taken.
    Player.Pause();
    EXPECT_EQ(Player.State(), TDvdPlayback::Paused);
    ASSERT_TRUE(WaitFor([&] { return Player.PlayerState() == TDvdPlayback::Paused; }));
    Idle(300);
    const qint64 paused = Player.TitleTimeMs();
    EXPECT_GT(paused, 10500);
    Idle(500);
    EXPECT_EQ(Player.TitleTimeMs(), paused);

    // The slider at a sixth of this 6-second chapter: 1 s in, 7 s into the title. Sought while paused, so
    // that only the seek brings the position below 10 s and it stays there however long this takes; libVLC
    // then reads up to some 2 s ahead of where it landed.
    Player.PlayAtTime(TimeCodeOf(7));
    ASSERT_TRUE(WaitFor([&] { return Player.TitleTimeMs() < 10000; })) << "no seek";
    Idle(1000);
    const qint64 sought = Player.TitleTimeMs();
    EXPECT_GE(sought, 6500);
    EXPECT_LT(sought, 10000) << "the seek was undone";
    Player.Run();
    EXPECT_EQ(Player.State(), TDvdPlayback::Playing);
    EXPECT_TRUE(WaitFor([&] { return Player.TitleTimeMs() > sought + 300; }));

    Player.Stop();
    EXPECT_EQ(Player.State(), TDvdPlayback::Stopped);
    Player.Clear();
    EXPECT_EQ(Player.State(), TDvdPlayback::Stopped);
    Player.Deactivate();
    EXPECT_EQ(Player.State(), TDvdPlayback::Unavailable);
}

TEST_F(VlcPlayback, ShowsTheChosenSubtitleOrNone) {
    Start(Ifo, 1, 0);
    Player.SetSubpictureState(true);
    Player.SelectSubpictureStream(0);
    EXPECT_TRUE(WaitFor([&] { return Player.ShownSubpictureStream() == 0; }));
    Player.SetSubpictureState(false);
    EXPECT_EQ(Player.ShownSubpictureStream(), -1);
}

TEST_F(VlcPlayback, FolderNamesWithUrlCharactersPlay) {
    QTemporaryDir root;
    const QString disc = root.filePath("disc #1 'x' %20 [a]") + "/VIDEO_TS/";
    QDir().mkpath(disc);
    const QString from = SampleDiscDir("pal") + "/VIDEO_TS/";
    for (const QString& name : QDir(from).entryList(QDir::Files))
        QFile::link(from + name, disc + name);
    Start(disc + "VIDEO_TS.IFO", 3, 2); // Title03 chapter 2 starts at 4 s
    ASSERT_TRUE(WaitFor([&] { return Player.TitleTimeMs() > 0; }))
        << qPrintable(TVlcPlayback::Location(disc, 3, 2));
    EXPECT_GE(Player.TitleTimeMs(), 4000) << "not in chapter 2";
    EXPECT_LT(Player.TitleTimeMs(), 7000) << "not in chapter 2";
}

TEST_F(VlcPlayback, ADiscItCannotOpenLeavesThePlayerStopped) {
    QTemporaryDir root;
    QDir().mkpath(root.filePath("VIDEO_TS"));
    QFile ifo(root.filePath("VIDEO_TS/VIDEO_TS.IFO"));
    ASSERT_TRUE(ifo.open(QIODevice::WriteOnly));
    ifo.write(QByteArray(4096, 'x'));
    ifo.close();
    QSignalSpy failed(&Player, &TDvdPlayback::Failed);
    Start(ifo.fileName(), 1, 0);
    ASSERT_TRUE(WaitFor([&] { return failed.count() > 0; }));
    EXPECT_EQ(Player.State(), TDvdPlayback::Stopped);
    EXPECT_TRUE(failed.first().first().toString().contains(root.path()));
}

TEST(DvdTimeCode, FromSeconds) {
    EXPECT_EQ(TimeCodeOf(3725), (TDvdTimeCode{1, 2, 5, 0}));
    EXPECT_EQ(TimeCodeOf(660), (TDvdTimeCode{0, 11, 0, 0}));
    EXPECT_EQ(TimeCodeOf(59), (TDvdTimeCode{0, 0, 59, 0}));
}

} // namespace

// A scratched disc (the counter disc as an image whose sectors at 3.2 s cannot be read, served through FUSE):
// the preview plays on past the damage or ends there, and no call to the player holds the caller up.
TEST_F(VlcPlayback, ADamagedDiscNeverHoldsTheWindowUp) {
    REQUIRE_FUSE();
    QTemporaryDir dir;
    const QString image = dir.filePath("counter.iso");
    QProcess make;
    make.start("genisoimage", {"-quiet", "-dvd-video", "-o", image, SampleDiscDir("counter-pal")});
    ASSERT_TRUE(make.waitForFinished(60000) && make.exitCode() == 0)
        << make.readAllStandardError().toStdString();
    // The video file's first sectors, found in the image, place the damage: 680 sectors into the title.
    QFile iso(image), vob(SampleDiscDir("counter-pal") + "/VIDEO_TS/VTS_01_1.VOB");
    ASSERT_TRUE(iso.open(QIODevice::ReadOnly) && vob.open(QIODevice::ReadOnly));
    const qint64 base = iso.readAll().indexOf(vob.read(8192)) / 2048;
    ASSERT_GT(base, 0);
    TDamagedDiscLayer layer(image, {.Bad = QStringLiteral("%1-%2").arg(base + 680).arg(base + 760)});
    ASSERT_TRUE(layer.Ready()) << layer.Why().toStdString();

    QElapsedTimer call;
    qint64 longest = 0;
    const auto timed = [&](const std::function<void()>& what) {
        call.start();
        what();
        longest = std::max(longest, call.elapsed());
    };
    QSignalSpy ended(&Player, &TDvdPlayback::Ended), failed(&Player, &TDvdPlayback::Failed);
    timed([&] { Start(layer.Disc(), 1, 0); });
    // On past the damage, or ended (or failed) there: either way within a bound, the events handled
    // meanwhile.
    EXPECT_TRUE(WaitFor(
        [&] {
            qint64 at = 0;
            timed([&] { at = Player.TitleTimeMs(); });
            return at > 5000 || !ended.isEmpty() || !failed.isEmpty();
        },
        30000));
    EXPECT_GT(layer.FailedReads(), 0) << "the player never met the damage";
    timed([&] { Player.PlayAtTime(TimeCodeOf(2)); }); // a seek to just before it
    Idle(1500);
    timed([&] { Player.Stop(); });
    timed([&] { Player.Clear(); });
    EXPECT_LT(longest, 1000) << "a call to the player took " << longest << " ms";
}
