// Where an output goes: the free name the Rename policy gives beside a taken one, and the messages for a
// folder without room and for one that cannot be written.
#include "convert/engines/OutputPlacing.h"
#include "convert/checks/FreeSpace.h"
#include "convert/checks/FolderAccess.h"
#include "support/ReadOnlyFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Takes "<stem>-<time><suffix>.mp4" for every millisecond of the next span: whatever moment the name is
// made at within it, that name is taken. Returns the span's end.
QDateTime TakeNamesOfTheNext(int ms, const QString& stem, const QString& suffix) {
    const QDateTime from = QDateTime::currentDateTime();
    for (int i = 0; i < ms; ++i) {
        QFile taken(stem + "-" + from.addMSecs(i).toString("yyyyMMdd-HHmmss-zzz") + suffix + ".mp4");
        EXPECT_TRUE(taken.open(QIODevice::WriteOnly));
    }
    return from.addMSecs(ms);
}

} // namespace

// The name after the time to the millisecond; where that is taken too, the first free number from 2.
TEST(OutputFolder, RenameTakesTheTimeAndThenTheFirstFreeNumber) {
    QTemporaryDir dir;
    const QString time = "-\\d{8}-\\d{6}-\\d{3}";
    const QString free = FreeNameBeside(dir.filePath("Title01.mp4"), ".mp4");
    EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(dir.filePath("Title01")) + time + "\\.mp4$")
                    .match(free)
                    .hasMatch())
        << free.toStdString();
    struct Case {
        const char* Taken; // also taken beside each time's own name
        const char* Number;
    };
    for (const Case& c : {Case{"", "-2"}, Case{"-2", "-3"}}) {
        SCOPED_TRACE(c.Number);
        QTemporaryDir folder;
        const QString stem = folder.filePath("Title01"), output = stem + ".mp4";
        // A busy machine may take longer than the span to get there: the names are then taken again.
        QString name;
        for (int attempt = 0; attempt < 5 && name.isEmpty(); ++attempt) {
            const QDateTime end = TakeNamesOfTheNext(3000, stem, "");
            if (*c.Taken)
                TakeNamesOfTheNext(3000, stem, c.Taken);
            name = FreeNameBeside(output, ".mp4");
            if (QDateTime::currentDateTime() >= end)
                name.clear();
        }
        ASSERT_FALSE(name.isEmpty()) << "the machine is too busy to make a name within 3 s";
        EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(stem) + time + c.Number + "\\.mp4$")
                        .match(name)
                        .hasMatch())
            << name.toStdString();
        EXPECT_FALSE(QFile::exists(name));
        // The names without a number are all taken: the one made is one of them.
        EXPECT_TRUE(QFile::exists(name.chopped(4 + QByteArray(c.Number).size()) + ".mp4")) << name.toStdString();
    }
}

// The message gives the sizes in MB of 1024 * 1024 bytes.
TEST(OutputFolder, NotEnoughRoomSaysHowMuchIsNeededAndFree) {
    QTemporaryDir dir;
    const qint64 needed = qint64(1) << 60; // no disc has room for it
    const QString problem = SpaceProblem(dir.path(), needed / 2, dir.path(), needed / 2);
    const QRegularExpressionMatch m =
        QRegularExpression("^There is not enough free space in the work and output folder " +
                           QRegularExpression::escape(dir.path()) + ": about ([0-9.]+) MB is needed, ([0-9.]+) MB is free\\.$")
            .match(problem);
    ASSERT_TRUE(m.hasMatch()) << problem.toStdString();
    EXPECT_EQ(m.captured(1), "1099511627776.0");
    const double free = double(QStorageInfo(dir.path()).bytesAvailable()) / (1 << 20);
    EXPECT_NEAR(m.captured(2).toDouble(), free, std::max(64.0, free / 100)) << problem.toStdString();
}

// A folder is tried by making a file in it: one on a file system mounted read-only is refused by name and
// why, however its permission bits read; one that can be written is left as it was.
TEST(OutputFolder, AFolderThatCannotBeWrittenIsNamedWithWhy) {
    QTemporaryDir writable;
    EXPECT_EQ(FolderWriteProblem(writable.path(), "output folder"), QString());
    EXPECT_TRUE(QDir(writable.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    TReadOnlyFolder readOnly;
    if (!readOnly.Made)
        GTEST_SKIP() << "no read-only folder can be made here";
    const QString problem = FolderWriteProblem(readOnly.Path, "work folder");
    EXPECT_TRUE(problem == "The work folder " + readOnly.Path +
                               " cannot be written: Read-only file system. Please choose another one." ||
                problem == "The work folder " + readOnly.Path +
                               " cannot be written: Permission denied. Please choose another one.")
        << problem.toStdString();
}
