// What a run leaves when it is killed, with another run of the program in a process of its own
// (tests/tools/RunHolder.cpp) that makes what a run makes through the same code: its work file and named
// pipe, a partial output whose name was freed for the encoder, a folder of pieces, a folder of links and one
// of copies of the information files.
#include "tasks/RunLeftovers.h"
#include "convert/encoders/WorkFile.h"
#include "support/TestPaths.h"
#include "tasks/RunLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace {

class Leftovers : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Root.isValid());
        for (const char* folder : {"work", "out", "tmp", "mine"})
            QDir().mkpath(Root.filePath(folder));
        SavedTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", Temp.toLocal8Bit());
    }
    void TearDown() override {
        if (SavedTemp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", SavedTemp);
    }

    struct TRun {
        QString Token;
        QStringList Made;
    };
    // Starts another run; its token and what it made once it says it is ready.
    TRun StartRun(QProcess& run) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", Temp);
        run.setProcessEnvironment(env);
        run.start(VELLORIC_RUN_HOLDER, {Work, Output, SampleDiscDir("pal") + "/VIDEO_TS/"});
        TRun made;
        QByteArray out;
        while (!out.endsWith("ready\n") && run.waitForReadyRead(30000))
            out += run.readAllStandardOutput();
        for (const QString& line : QString::fromLocal8Bit(out).split('\n', Qt::SkipEmptyParts))
            if (line.startsWith("token "))
                made.Token = line.mid(6);
            else if (line != "ready")
                made.Made << line;
        EXPECT_EQ(made.Made.size(), 6) << out.toStdString() << run.readAllStandardError().toStdString();
        return made;
    }
    QStringList RemoveAll() const {
        return RunLeftovers::RemoveWorkLeftovers(Work) + RunLeftovers::RemovePartialLeftovers(Output) +
               RunLeftovers::RemoveViewLeftovers();
    }
    // Every entry under the three folders, links not followed.
    QStringList Everything() const {
        QStringList all;
        for (const QString& folder : {Work, Output, Temp}) {
            QStringList pending{folder};
            while (!pending.isEmpty()) {
                const QString at = pending.takeFirst();
                for (const QFileInfo& entry : QDir(at).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                                     QDir::System | QDir::NoDotAndDotDot)) {
                    all << entry.filePath();
                    if (entry.isDir() && !entry.isSymLink())
                        pending << entry.filePath();
                }
            }
        }
        all.sort();
        return all;
    }
    static bool Make(const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("the user's") == 10;
    }

    QTemporaryDir Root;
    QString Work = Root.filePath("work"), Output = Root.filePath("out"), Temp = Root.filePath("tmp");
    QByteArray SavedTemp;
};

} // namespace

// A live run's files stay, whatever its process id says; once it is killed, the next run removes them all
// and its lock files; the user's files whose names look like a run's stay, and nothing behind a link named
// like a killed run's folder of pieces is touched.
TEST_F(Leftovers, OnlyAGoneRunsOwnFilesAreRemoved) {
    const QStringList users{
        Output + "/Holiday.partial-2023-backup.mkv", Output + "/.Film.pieces-4343-mydat2/piece-7.mkv",
        Work + "/temp-2024-holida.avi",
        // The run's own form, but no lock file says which run made it: not provably a run's.
        Output + "/Film.partial-velloric-abcdefghijkl-AbCdEf.mkv",
        Temp + "/velloric-view-abcdefghijkl-AbCdEf/notes.txt"};
    for (const QString& path : users)
        ASSERT_TRUE(Make(path)) << path.toStdString();

    QProcess live;
    const TRun run = StartRun(live);
    ASSERT_EQ(run.Made.size(), 6);
    EXPECT_EQ(RemoveAll(), QStringList{});
    for (const QString& path : run.Made + users)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    const QStringList whileAlive = Everything();

    ::kill(pid_t(live.processId()), SIGKILL);
    ASSERT_TRUE(live.waitForFinished(10000));
    EXPECT_EQ(Everything(), whileAlive) << "a killed run leaves its files";
    // A link named like the killed run's folder of pieces, to a folder of the user's with the names a folder
    // of pieces holds.
    const QString mine = Root.filePath("mine");
    for (const char* name : {"piece-1.mkv", "sound-1.mpg", "rest.mkv", "pieces.txt"})
        ASSERT_TRUE(Make(mine + "/" + name));
    const QString link = Work + "/.Film.pieces-velloric-" + run.Token + "-LiNkEd";
    ASSERT_TRUE(QFile::link(mine, link));
    // This process's own file, named as the run's are.
    TOwnedFile own;
    QString error;
    ASSERT_TRUE(own.Create(Output, RunLeftovers::PartialFilePattern("Own", ".mkv"), error))
        << error.toStdString();

    const QStringList removed = RemoveAll();
    for (const QString& path : run.Made)
        EXPECT_TRUE(removed.contains(path) && !QFileInfo::exists(path)) << path.toStdString();
    for (const QString& folder : {Work, Output, Temp})
        EXPECT_TRUE(QFileInfo::exists(folder + "/" + RunLock::LockFileName(RunLock::Token())) ==
                    (folder == Output))
            << folder.toStdString();
    QStringList expected = users + QStringList{link, own.Path(), Output + "/.Film.pieces-4343-mydat2",
                                               Temp + "/velloric-view-abcdefghijkl-AbCdEf",
                                               Output + "/" + RunLock::LockFileName(RunLock::Token())};
    expected.sort();
    EXPECT_EQ(Everything(), expected);
    for (const char* name : {"piece-1.mkv", "rest.mkv", "pieces.txt"})
        EXPECT_TRUE(QFileInfo::exists(mine + "/" + name)) << name;
    own.Remove();
    EXPECT_FALSE(QFileInfo::exists(Output + "/" + RunLock::LockFileName(RunLock::Token())));
}

// A run that ends takes everything it made away with it, its lock files too.
TEST_F(Leftovers, ARunThatEndsLeavesNothing) {
    QProcess run;
    ASSERT_EQ(StartRun(run).Made.size(), 6);
    run.closeWriteChannel();
    ASSERT_TRUE(run.waitForFinished(10000));
    EXPECT_EQ(run.exitCode(), 0);
    EXPECT_EQ(Everything(), QStringList{});
}
