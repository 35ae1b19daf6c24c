// velloric-cli image: a disc saved as an image with a GNU ddrescue map of what could not be read. The
// damaged discs are an image of the sample disc served through a FUSE layer whose chosen sectors fail
// (tests/tools/damaged-disc-fs.py); ddrescue's own ddrescuelog reads the maps.
#include "dvd/RescueMap.h"
#include "support/DamagedDiscLayer.h"
#include "support/RunProgram.h"
#include "support/ScrambledDisc.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <set>

namespace {

constexpr qint64 S = 2048;

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::optional<TRescueMap> MapOf(const QString& path) {
    QString why;
    return TRescueMap::Parse(ReadAll(path), &why);
}

// The sectors "first+count" ranges name, and the ranges as the layer takes them.
struct TDamage {
    std::vector<std::pair<qint64, qint64>> Stretches;
    std::set<qint64> Sectors() const {
        std::set<qint64> all;
        for (const auto& [first, count] : Stretches)
            for (qint64 s = first; s < first + count; ++s)
                all.insert(s);
        return all;
    }
    QString Ranges() const {
        QStringList words;
        for (const auto& [first, count] : Stretches)
            words << QStringLiteral("%1+%2").arg(first).arg(count);
        return words.join(',');
    }
};

class ImageCopy : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Root.isValid());
        Original = Root.filePath("film.iso");
        const TRun made =
            RunProgram("genisoimage", {"-quiet", "-dvd-video", "-o", Original, SampleDiscDir("pal")});
        ASSERT_EQ(made.ExitCode, 0) << made.Err.toStdString();
        Sectors = QFileInfo(Original).size() / S;
        ASSERT_GT(Sectors, 1500);
        Target = Root.filePath("out/copy.iso");
        QDir().mkpath(Root.filePath("out"));
    }

    static TRun Image(const QString& disc, const QString& target, const QStringList& options = {}) {
        return RunProgram(ProgramBinDir() + "/velloric-cli", QStringList{"image", disc, target} + options);
    }

    // Every sector of the copy: the original's bytes where the map says it is read, zeros elsewhere; a copy
    // killed between writing sectors and saving the map may also hold the original's bytes there.
    void ExpectCopyMatchesMap(const TRescueMap& map, bool killed = false) {
        const QByteArray original = ReadAll(Original), copy = ReadAll(Target);
        ASSERT_EQ(copy.size(), original.size());
        const QByteArray zeros(S, '\0');
        for (qint64 s = 0; s < Sectors; ++s) {
            const bool read = map.StatusAt(s * S) == TBlockStatus::Finished;
            if (killed && !read && copy.mid(s * S, S) == original.mid(s * S, S))
                continue;
            ASSERT_EQ(copy.mid(s * S, S), read ? original.mid(s * S, S) : zeros) << "sector " << s;
        }
    }

    QTemporaryDir Root;
    QString Original, Target;
    qint64 Sectors = 0;
};

// Three damaged stretches (inside a block, across the boundary of two of the copy's reads, the last sector
// of the disc): zeros in the image, exactly those sectors bad in the map as ddrescue reads it, exit 4. On
// the healed disc the same command reads only those and the image becomes the original.
TEST_F(ImageCopy, DamagedDiscThenHealedGivesTheOriginal) {
    REQUIRE_FUSE();
    const TDamage damage{{{Sectors / 3, 7}, {Sectors / 2 / 64 * 64 - 5, 20}, {Sectors - 1, 1}}};
    TDamagedDiscLayer layer(Original, {.Bad = damage.Ranges()});
    ASSERT_TRUE(layer.Ready()) << layer.Why().toStdString();

    const TRun first = Image(layer.Disc(), Target, {"--retries", "1"});
    ASSERT_EQ(first.ExitCode, 4) << first.Err.toStdString();
    EXPECT_TRUE(first.Err.contains("but 28 sectors could not be read")) << first.Err.toStdString();
    const std::optional<TRescueMap> map = MapOf(Target + ".map");
    ASSERT_TRUE(map);
    std::set<qint64> bad;
    for (qint64 s = 0; s < Sectors; ++s)
        if (map->StatusAt(s * S) != TBlockStatus::Finished) {
            bad.insert(s);
            EXPECT_EQ(map->StatusAt(s * S), TBlockStatus::BadSector) << s;
        }
    EXPECT_EQ(bad, damage.Sectors());
    ExpectCopyMatchesMap(*map);

    const TRun listed = RunProgram("ddrescuelog", {"-b", "2048", "-l-", Target + ".map"});
    ASSERT_EQ(listed.ExitCode, 0) << listed.Err.toStdString();
    EXPECT_EQ(listed.Out.trimmed().split('\n').size(), 28);
    const TRun totals = RunProgram("ddrescuelog", {"-t", Target + ".map"});
    ASSERT_EQ(totals.ExitCode, 0) << totals.Err.toStdString();
    EXPECT_TRUE(totals.Out.simplified().contains("bad-sector: 57344 B, in 3 area(s)"))
        << totals.Out.toStdString();

    layer.SetBad("");
    const qint64 before = layer.BytesRead();
    const TRun second = Image(layer.Disc(), Target);
    ASSERT_EQ(second.ExitCode, 0) << second.Err.toStdString();
    EXPECT_EQ(RunProgram("cmp", {Original, Target}).ExitCode, 0);
    // Only what was missing, and the two sectors that tell whether the image is of this disc.
    EXPECT_LE(layer.BytesRead() - before, (28 + 2) * S);
    EXPECT_EQ(MapOf(Target + ".map")->BytesNotFinished(), 0);
}

// A map that does not belong to the image or the disc is refused by name, and nothing is written.
TEST_F(ImageCopy, MapThatDoesNotBelongIsRefusedAndNothingChanges) {
    const QByteArray original = ReadAll(Original);
    QByteArray otherDisc = original;
    otherDisc[16 * S + 40] = 'X'; // another volume name
    const QByteArray wholeMap = TRescueMap(original.size()).Text("", "").replace(" ?\n", " +\n");
    const struct {
        const char* Name;
        QByteArray Map;
        std::optional<QByteArray> Image;
        const char* Says;
    } cases[] = {
        {"map of a larger disc", TRescueMap(original.size() + S).Text("", ""), original,
         "belongs to another disc"},
        {"map that is no map", "this is not a map\n", original, "is not a map"},
        {"map without its image", TRescueMap(original.size()).Text("", ""), std::nullopt,
         "which is not there"},
        {"image of another size", TRescueMap(original.size()).Text("", ""),
         original.left(original.size() - S), "do not belong together"},
        {"image of another disc", wholeMap, otherDisc, "holds another disc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(Root.filePath("out")).removeRecursively();
        QDir().mkpath(Root.filePath("out"));
        QFile map(Target + ".map");
        ASSERT_TRUE(map.open(QIODevice::WriteOnly));
        map.write(c.Map);
        map.close();
        if (c.Image) {
            QFile image(Target);
            ASSERT_TRUE(image.open(QIODevice::WriteOnly));
            image.write(*c.Image);
        }
        const TRun run = Image(Original, Target);
        EXPECT_EQ(run.ExitCode, 2) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(c.Says)) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(QFile::encodeName(c.Image ? Target : Target + ".map")))
            << run.Err.toStdString();
        EXPECT_EQ(ReadAll(Target + ".map"), c.Map);
        EXPECT_EQ(QFileInfo::exists(Target), c.Image.has_value());
        if (c.Image) {
            EXPECT_TRUE(ReadAll(Target) == *c.Image);
        }
        EXPECT_EQ(QDir(Root.filePath("out")).entryList(QDir::Files | QDir::Hidden).size(), c.Image ? 2 : 1);
    }
}

TEST_F(ImageCopy, WhatIsNoDiscOrNoNewFileIsRefused) {
    QFile existing(Target);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("a file of the user's");
    existing.close();
    const struct {
        QString Disc, Target;
        const char* Says;
    } cases[] = {
        {Original, Target, "exists and has no map"},
        {SampleDiscDir("pal"), Root.filePath("out/new.iso"), "is a folder"},
        {Original, Root.filePath("out"), "is a folder"},
        {Original, Original, "is the disc itself"},
        {Root.filePath("missing.iso"), Root.filePath("out/new.iso"), "missing.iso"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Says);
        const TRun run = Image(c.Disc, c.Target);
        EXPECT_EQ(run.ExitCode, 2) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(c.Says)) << run.Err.toStdString();
    }
    EXPECT_EQ(ReadAll(Target), "a file of the user's");
    EXPECT_EQ(QDir(Root.filePath("out")).entryList(QDir::Files).size(), 1);
    for (const QStringList& bad : {QStringList{"--retries", "x"}, QStringList{"--retries", "99"},
                                   QStringList{"--read-timeout", "0"}, QStringList{"--frobnicate"}})
        EXPECT_EQ(Image(Original, Root.filePath("out/new.iso"), bad).ExitCode, 2)
            << bad.join(' ').toStdString();
}

// A copy stopped half way (Ctrl+C) or killed keeps a map that claims only what the image holds; the same
// command then goes on from it to the whole image without reading again what it had.
TEST_F(ImageCopy, StoppedOrKilledCopyGoesOnWhereItWas) {
    REQUIRE_FUSE();
    for (const int signal : {SIGINT, SIGKILL}) {
        SCOPED_TRACE(signal);
        QFile::remove(Target);
        QFile::remove(Target + ".map");
        TDamagedDiscLayer layer(Original, {.Bad = "", .Delay = 0, .ReadDelay = 0.1});
        ASSERT_TRUE(layer.Ready()) << layer.Why().toStdString();
        QProcess copy;
        copy.start(ProgramBinDir() + "/velloric-cli", {"image", layer.Disc(), Target});
        ASSERT_TRUE(copy.waitForStarted());
        const QDeadlineTimer deadline(60000);
        while (layer.BytesRead() < 5 * 64 * S && !deadline.hasExpired())
            QThread::msleep(50);
        QThread::msleep(1200); // a map has been written since
        ::kill(pid_t(copy.processId()), signal);
        ASSERT_TRUE(copy.waitForFinished(10000));
        if (signal == SIGINT) {
            EXPECT_EQ(copy.exitCode(), 130) << copy.readAllStandardError().toStdString();
        }
        const std::optional<TRescueMap> map = MapOf(Target + ".map");
        ASSERT_TRUE(map);
        const qint64 had = map->BytesWith(TBlockStatus::Finished);
        EXPECT_GT(had, 0);
        EXPECT_GT(map->BytesNotFinished(), 0);
        ExpectCopyMatchesMap(*map, signal == SIGKILL);

        QThread::msleep(500); // a read the stopped copy left under way is counted by now
        const qint64 before = layer.BytesRead();
        const TRun rest = Image(layer.Disc(), Target);
        ASSERT_EQ(rest.ExitCode, 0) << rest.Err.toStdString();
        EXPECT_EQ(RunProgram("cmp", {Original, Target}).ExitCode, 0);
        EXPECT_LE(layer.BytesRead() - before, Sectors * S - had + 2 * S);
    }
}

// A long damaged stretch (half the disc) costs a few dozen failed reads, not one per sector.
TEST_F(ImageCopy, LongDamagedStretchCostsBoundedFailedReads) {
    REQUIRE_FUSE();
    const TDamage damage{{{Sectors / 4, Sectors / 2}}};
    TDamagedDiscLayer layer(Original, {.Bad = damage.Ranges()});
    ASSERT_TRUE(layer.Ready()) << layer.Why().toStdString();
    const TRun run = Image(layer.Disc(), Target);
    ASSERT_EQ(run.ExitCode, 4) << run.Err.toStdString();
    EXPECT_LE(layer.FailedReads(), 70);
    const std::optional<TRescueMap> map = MapOf(Target + ".map");
    ASSERT_TRUE(map);
    EXPECT_EQ(map->BytesNotFinished(), Sectors / 2 * S);
    ExpectCopyMatchesMap(*map);
}

// A drive that hangs in a read, one that goes away, and a disc of which nothing reads each end the copy
// with a message that says so; what was read is kept, but for the copy that read nothing.
TEST_F(ImageCopy, HungGoneOrUnreadableDriveEndsTheCopy) {
    REQUIRE_FUSE();
    {
        SCOPED_TRACE("hung");
        TDamagedDiscLayer layer(Original, {.Bad = QString::number(Sectors / 2), .Delay = 600});
        ASSERT_TRUE(layer.Ready()) << layer.Why().toStdString();
        const TRun run = Image(layer.Disc(), Target, {"--read-timeout", "1"});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_TRUE(run.Err.contains("did not answer a read at sector")) << run.Err.toStdString();
        EXPECT_GT(MapOf(Target + ".map")->BytesWith(TBlockStatus::Finished), 0);
        layer.SetBad(""); // the read under way ends
    }
    QFile::remove(Target);
    QFile::remove(Target + ".map");
    {
        SCOPED_TRACE("gone");
        TDamagedDiscLayer layer(Original, {.Bad = "", .Delay = 0, .ReadDelay = 0.1});
        ASSERT_TRUE(layer.Ready()) << layer.Why().toStdString();
        QProcess copy;
        copy.start(ProgramBinDir() + "/velloric-cli", {"image", layer.Disc(), Target});
        ASSERT_TRUE(copy.waitForStarted());
        const QDeadlineTimer deadline(60000);
        while (layer.BytesRead() < 5 * 64 * S && !deadline.hasExpired())
            QThread::msleep(20);
        layer.Kill();
        ASSERT_TRUE(copy.waitForFinished(20000));
        EXPECT_EQ(copy.exitCode(), 1);
        const QByteArray err = copy.readAllStandardError();
        EXPECT_TRUE(err.contains("can no longer be read")) << err.toStdString();
        EXPECT_TRUE(err.contains(QFile::encodeName(layer.Disc()))) << err.toStdString();
        EXPECT_GT(MapOf(Target + ".map")->BytesWith(TBlockStatus::Finished), 0);
    }
    QFile::remove(Target);
    QFile::remove(Target + ".map");
    {
        SCOPED_TRACE("nothing reads");
        TDamagedDiscLayer layer(Original, {.Bad = "0-99999999"});
        ASSERT_TRUE(layer.Ready()) << layer.Why().toStdString();
        const TRun run = Image(layer.Disc(), Target);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_TRUE(run.Err.contains("No sector of")) << run.Err.toStdString();
        EXPECT_LE(layer.FailedReads(), 30);
        EXPECT_FALSE(QFileInfo::exists(Target));
        EXPECT_FALSE(QFileInfo::exists(Target + ".map"));
    }
}

TEST_F(ImageCopy, ScrambledDiscIsCopiedAsItIsAndSaidToStaySo) {
    const QString scrambled = MakeScrambledCopy(SampleDiscDir("pal"), Root.filePath("scrambled"));
    ASSERT_FALSE(scrambled.isEmpty());
    const QString image = Root.filePath("scrambled.iso");
    ASSERT_EQ(
        RunProgram("genisoimage", {"-quiet", "-dvd-video", "-o", image, Root.filePath("scrambled")}).ExitCode,
        0);
    const TRun run = Image(image, Target);
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains("is scrambled (CSS)")) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains("still scrambled")) << run.Err.toStdString();
    EXPECT_EQ(RunProgram("cmp", {image, Target}).ExitCode, 0);

    const TRun plain = Image(Original, Root.filePath("out/plain.iso"));
    ASSERT_EQ(plain.ExitCode, 0) << plain.Err.toStdString();
    EXPECT_FALSE(plain.Err.contains("scrambled")) << plain.Err.toStdString();
}

} // namespace

namespace {

// The sectors of the image that hold a copy of bytes, each place they are found.
std::vector<qint64> SectorsHolding(const QByteArray& image, const QByteArray& bytes) {
    std::vector<qint64> found;
    for (qsizetype at = image.indexOf(bytes); at >= 0; at = image.indexOf(bytes, at + 1))
        if (at % S == 0)
            found.push_back(at / S);
    return found;
}

} // namespace

// A title set whose information file and its backup cannot be read leaves the disc's other titles listed,
// with a note that names it; the menu's unreadable too, the disc is refused by name.
TEST_F(ImageCopy, AnUnreadableTitleSetLeavesTheOtherTitlesListed) {
    REQUIRE_FUSE();
    const QByteArray image = ReadAll(Original);
    const QByteArray ifo = ReadAll(SampleDiscDir("pal") + "/VIDEO_TS/VTS_02_0.IFO");
    const std::vector<qint64> copies = SectorsHolding(image, ifo.left(S));
    ASSERT_EQ(copies.size(), 2u); // the .IFO and the .BUP
    const qint64 count = ifo.size() / S;
    TDamagedDiscLayer layer(Original, {.Bad = QStringLiteral("%1+%2,%3+%2").arg(copies[0]).arg(count).arg(copies[1])});
    ASSERT_TRUE(layer.Ready()) << layer.Why().toStdString();

    const TRun listed = RunProgram(ProgramBinDir() + "/velloric-cli", {"list", layer.Disc()});
    ASSERT_EQ(listed.ExitCode, 0) << listed.Err.toStdString();
    EXPECT_TRUE(listed.Err.contains("the information file of title set 2 (VTS_02_0.IFO, and its backup) cannot be "
                                    "read"))
        << listed.Err.toStdString();
    const QByteArray out = listed.Out;
    EXPECT_TRUE(out.contains("\"Title01\"") || out.contains("Title01")) << out.toStdString();
    EXPECT_TRUE(out.contains("Chapter")) << out.toStdString(); // title set 1's titles keep their chapters

    const QByteArray menu = ReadAll(SampleDiscDir("pal") + "/VIDEO_TS/VIDEO_TS.IFO");
    const std::vector<qint64> menus = SectorsHolding(image, menu.left(S));
    ASSERT_EQ(menus.size(), 2u);
    layer.SetBad(QStringLiteral("%1+%2,%3+%2").arg(menus[0]).arg(menu.size() / S).arg(menus[1]));
    const TRun refused = RunProgram(ProgramBinDir() + "/velloric-cli", {"list", layer.Disc()});
    EXPECT_EQ(refused.ExitCode, 2) << refused.Err.toStdString();
    EXPECT_TRUE(refused.Err.contains("VIDEO_TS")) << refused.Err.toStdString();
}
