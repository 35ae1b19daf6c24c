// The window's queue of discs: discs added with their rows and choices, converted in order by Start,
// kept across restarts, and the discs that are gone or swapped when their turn comes skipped.
#include "app/ui/MainWindow.h"
#include "app/ui/QueuePanel.h"
#include "app/ui/QueueRun.h"
#include "dvd/DiscLoader.h"
#include "profiles/ui/ParamPanel.h"
#include "queue/DiscQueue.h"
#include "queue/QueueFile.h"
#include "support/ProgramFolder.h"
#include "support/ScriptedDialogs.h"
#include "support/TestPaths.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

namespace {

// The stand-in encoders' log: each row's output folder (named after its disc), title, start and audio
// language, in the order they ran.
QStringList StageOneRuns(const QString& programDir) {
    QFile log(programDir + "encoders.log");
    if (!log.open(QIODevice::ReadOnly))
        return {};
    QStringList runs, folders;
    for (const QString& line : QString::fromLocal8Bit(log.readAll()).split('\n')) {
        const QStringList args = line.split('\t');
        if (args.value(0) == "stage2")
            folders << QFileInfo(args.last()).dir().dirName();
        if (args.value(0) != "stage1")
            continue;
        QString run = args.value(1); // dvd://N
        for (int i = 1; i + 1 < args.size(); ++i)
            if ((args[i] == "-ss" && args[i + 1] != "0.000") || args[i] == "-sb" || args[i] == "-endpos" ||
                args[i] == "-alang")
                run += " " + args[i] + " " + args[i + 1];
        runs << run;
    }
    for (int i = 0; i < runs.size(); ++i)
        runs[i] = folders.value(i) + ": " + runs[i];
    return runs;
}

// Copies a sample disc's folder, so that a test may take it away or put another disc in its place.
bool CopyDisc(const QString& from, const QString& to) {
    return QProcess::execute("cp", {"-R", from, to}) == 0;
}

} // namespace

class QueueTest : public QObject {
    Q_OBJECT

    // Opens the disc, checks exactly the titles given (numbers from 1), sets the output folder and adds it.
    static void AddDisc(TMainForm& window, const QString& disc, const QList<int>& titles, const QString& outDir) {
        window.OpenDiscFolder(disc);
        TTaskListModel& tasks = window.Tasks();
        for (TTaskNode* row : tasks.Rows())
            tasks.SetChecked(row, false);
        for (int t : titles)
            tasks.SetChecked(tasks.Title(t - 1), true);
        window.findChild<QLineEdit*>("edtOutputDir")->setText(outDir);
        window.QueuePanel()->btnAddToQueue->click();
    }

private slots:
    void ThreeDiscsConvertInTheQueuesOrderWithTheirChoices() {
        TProgramFolder folder;
        QTemporaryDir out;
        TScriptedDialogs dialogs;
        TMainForm window(nullptr, nullptr, folder.Path);
        window.show();
        QVERIFY(window.QueuePanel()->lvQueue->isHidden()); // an empty queue shows only its button
        QVERIFY(!window.QueuePanel()->btnAddToQueue->isEnabled());

        // The first disc with a trimmed title and its second audio track.
        window.OpenDiscFolder(SampleDiscDir("pal"));
        TTaskListModel& tasks = window.Tasks();
        TTaskNode* first = tasks.Title(0);
        window.TaskView()->setCurrentIndex(tasks.IndexOf(first));
        tasks.PickAudio(1);
        tasks.SetTrimmedTexts(first, "00:00:02", "00:00:05");
        window.findChild<QLineEdit*>("edtOutputDir")->setText(out.filePath("pal"));
        window.QueuePanel()->btnAddToQueue->click();
        AddDisc(window, SampleDiscDir("ntsc"), {2}, out.filePath("ntsc"));
        AddDisc(window, SampleDiscDir("mono-ac3"), {1}, out.filePath("mono"));
        QCOMPARE(window.Queue().Count(), 3);
        QVERIFY(!window.QueuePanel()->lvQueue->isHidden());
        QCOMPARE(window.Queue().Entry(0).RowsText(), QStringLiteral("Title01 [00:00:02 - 00:00:05]"));

        // The last disc goes first; the first one to the end.
        TQueuePanel* panel = window.QueuePanel();
        panel->lvQueue->setCurrentIndex(window.Queue().index(2, 0));
        panel->btnUp->click();
        panel->btnUp->click();
        QVERIFY(!panel->btnUp->isEnabled());
        panel->lvQueue->setCurrentIndex(window.Queue().index(1, 0));
        panel->btnDown->click();
        QCOMPARE(window.Queue().Entry(0).Name, QStringLiteral("mono-ac3"));
        QCOMPARE(window.Queue().Entry(1).Name, QStringLiteral("ntsc"));
        QCOMPARE(window.Queue().Entry(2).Name, QStringLiteral("pal"));

        // Another disc is listed meanwhile; Start converts the queue, not the listed rows.
        window.OpenDiscFolder(SampleDiscDir("angle-pal"));
        window.tbtnStartClick();
        const QStringList runs = StageOneRuns(folder.Path);
        QCOMPARE(runs.mid(0, 2), QStringList({"mono: dvd://1 -alang it", "ntsc: dvd://2 -alang en"}));
        // The first disc's title as it was trimmed (3 s from a place past its start), with its audio track.
        QVERIFY2(runs.value(2).startsWith("pal: dvd://1 -sb ") && runs.value(2).endsWith(" -endpos 4.280 -alang de"),
                 qPrintable(runs.value(2)));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(window.Queue().Entry(i).StateText(), QStringLiteral("Done"));
        QVERIFY(!QDir(out.filePath("mono")).isEmpty());
        QVERIFY(!QDir(out.filePath("ntsc")).isEmpty());
        QVERIFY(!QDir(out.filePath("pal")).isEmpty());
        // One message for the whole queue.
        QCOMPARE(dialogs.Asked.size(), 1);
        QCOMPARE(dialogs.Asked[0].Caption, QStringLiteral("Complete"));
        QVERIFY(dialogs.Asked[0].Text.startsWith("Every disc of the queue is converted (3)"));
        QVERIFY(window.findChild<QAction*>("tbtnStart")->isEnabled());

        // A second Start converts nothing again: every disc is done.
        dialogs.Asked.clear();
        window.tbtnStartClick();
        QCOMPARE(StageOneRuns(folder.Path).size(), 3);
    }

    void TheQueueIsKeptAcrossRestarts() {
        TProgramFolder folder;
        QTemporaryDir out;
        TScriptedDialogs dialogs;
        {
            TMainForm window(nullptr, nullptr, folder.Path);
            window.show();
            AddDisc(window, SampleDiscDir("pal"), {1, 3}, out.filePath("a"));
            window.findChild<QComboBox*>("cmbProfile")->setCurrentIndex(3);
            window.Params()->Grid(TParamGrids::Video)->SetRowText("Video Bitrate", "1234000");
            AddDisc(window, SampleDiscDir("ntsc"), {2}, out.filePath("b"));
            window.QueuePanel()->lvQueue->setCurrentIndex(window.Queue().index(1, 0));
            window.QueuePanel()->btnUp->click();
            window.close();
        }
        // The program ended during a disc's conversion: the file says so.
        {
            std::vector<TQueueEntry> entries;
            QString error;
            QVERIFY(LoadQueueFile(folder.Path + "Queue.json", entries, error));
            entries[1].State = TQueueEntry::Converting;
            QVERIFY(SaveQueueFile(folder.Path + "Queue.json", entries, error));
        }
        TMainForm window(nullptr, nullptr, folder.Path);
        window.show();
        QCOMPARE(window.Queue().Count(), 2);
        const TQueueEntry& ntsc = window.Queue().Entry(0);
        QCOMPARE(ntsc.Name, QStringLiteral("ntsc"));
        QCOMPARE(ntsc.Profile, window.findChild<QComboBox*>("cmbProfile")->itemText(3));
        QCOMPARE(ntsc.Grids.RowText(TParamGrids::Video, "Video Bitrate"), QStringLiteral("1234000"));
        QCOMPARE(ntsc.OutputDir, out.filePath("b"));
        const TQueueEntry& pal = window.Queue().Entry(1);
        QCOMPARE(pal.RowsText(), QStringLiteral("Title01, Title03"));
        QCOMPARE(pal.StateText(), QStringLiteral("Stopped: the program ended during its conversion"));
        QVERIFY(dialogs.Asked.isEmpty());
        // With no disc listed the queue can be started.
        QVERIFY(window.findChild<QAction*>("tbtnStart")->isEnabled());
        window.tbtnStartClick();
        QCOMPARE(StageOneRuns(folder.Path), QStringList({"b: dvd://2 -alang en", "a: dvd://1 -alang en", "a: dvd://3 -alang fr"}));
        QVERIFY(QFileInfo(out.filePath("b")).isDir());
    }

    void AQueueFileThatCannotBeReadIsKeptAsideAndSaid() {
        TProgramFolder folder;
        QFile file(folder.Path + "Queue.json");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"version\": 1, \"entries\": [ {\"disc\": ");
        file.close();
        TScriptedDialogs dialogs;
        TMainForm window(nullptr, nullptr, folder.Path);
        window.show();
        QVERIFY(window.Queue().IsEmpty());
        QCOMPARE(dialogs.Asked.size(), 1);
        QVERIFY2(dialogs.Asked[0].Text.contains("is not a queue"), qPrintable(dialogs.Asked[0].Text));
        QVERIFY(QFile::exists(folder.Path + "Queue.json.damaged"));
    }

    // Each disc in the middle of a queue of three, and what its turn makes of it; the others convert.
    void ADiscThatIsNotThereWhenItsTurnComesIsSkipped() {
        const struct {
            const char* Case;
            const char* State;
        } cases[] = {
            {"gone", "Skipped: the disc is no longer there"},
            {"swapped", "Skipped: another disc is in its place"},
            {"title gone", "Failed: the disc has no Title09"},
            {"encoder fails", "Failed: 1 of 1 rows failed: "},
            {"profile gone", "Failed: there is no profile \"Queue Test\" any more"},
        };
        for (const auto& c : cases) {
            const QString what = c.Case;
            TProgramFolder folder;
            QTemporaryDir out, discs;
            const QString middle = discs.filePath("middle");
            QVERIFY(CopyDisc(SampleDiscDir("pal"), middle));
            TScriptedDialogs dialogs;
            TMainForm window(nullptr, nullptr, folder.Path);
            window.show();
            AddDisc(window, SampleDiscDir("ntsc"), {1}, out.filePath("1"));
            if (what == "profile gone") { // a profile of the user's that is removed before the run
                QFile::copy(folder.Path + "Profiles/" + window.findChild<QComboBox*>("cmbProfile")->currentText() +
                                ".apf",
                            folder.Path + "Profiles/Queue Test.apf");
                window.findChild<QComboBox*>("cmbProfile")->addItem("Queue Test");
                window.findChild<QComboBox*>("cmbProfile")->setCurrentText("Queue Test");
            }
            AddDisc(window, middle, {3}, out.filePath("2"));
            window.findChild<QComboBox*>("cmbProfile")->setCurrentIndex(0);
            AddDisc(window, SampleDiscDir("mono-ac3"), {1}, out.filePath("3"));
            if (what == "gone") {
                QVERIFY(QDir(middle).removeRecursively());
            } else if (what == "swapped") {
                QVERIFY(QDir(middle).removeRecursively());
                QVERIFY(CopyDisc(SampleDiscDir("ntsc"), middle));
            } else if (what == "title gone") {
                // The same disc, but the entry asks for a title it lacks (a queue file edited by hand).
                TQueueEntry changed = window.Queue().Entry(1);
                changed.Rows[0].Title = 9;
                window.Queue().Remove(1);
                window.Queue().Add(changed);
                window.Queue().Move(2, 1);
            } else if (what == "encoder fails") {
                qputenv("FAKE_STAGE2_FAIL_ON", "Title03");
            } else if (what == "profile gone") {
                QVERIFY(QFile::remove(folder.Path + "Profiles/Queue Test.apf"));
            }
            window.tbtnStartClick();
            qunsetenv("FAKE_STAGE2_FAIL_ON");
            QCOMPARE(window.Queue().Entry(0).StateText(), QStringLiteral("Done"));
            QVERIFY2(window.Queue().Entry(1).StateText().startsWith(c.State),
                     qPrintable(what + ": " + window.Queue().Entry(1).StateText()));
            QCOMPARE(window.Queue().Entry(2).StateText(), QStringLiteral("Done"));
            // One message names the disc that was not converted.
            QCOMPARE(dialogs.Asked.size(), 1);
            QCOMPARE(dialogs.Asked[0].Caption, QStringLiteral("Queue"));
            QVERIFY2(dialogs.Asked[0].Text.contains("middle: " + window.Queue().Entry(1).StateText()),
                     qPrintable(dialogs.Asked[0].Text));
        }
    }

    void StopStopsTheWholeQueue() {
        TProgramFolder folder;
        QTemporaryDir out;
        TScriptedDialogs dialogs;
        TMainForm window(nullptr, nullptr, folder.Path);
        window.show();
        AddDisc(window, SampleDiscDir("pal"), {1}, out.filePath("1"));
        AddDisc(window, SampleDiscDir("ntsc"), {1}, out.filePath("2"));
        AddDisc(window, SampleDiscDir("mono-ac3"), {1}, out.filePath("3"));
        qputenv("FAKE_STAGE1", "slow");
        qputenv("FAKE_STAGE1_STEPS", "400");
        QTimer poll;
        connect(&poll, &QTimer::timeout, &window, [&] {
            if (!StageOneRuns(folder.Path).isEmpty()) {
                poll.stop();
                QVERIFY(window.findChild<QAction*>("tbtnStop")->isEnabled());
                QVERIFY(!window.QueuePanel()->btnAddToQueue->isEnabled());
                window.findChild<QAction*>("tbtnStop")->trigger();
            }
        });
        poll.start(100);
        window.tbtnStartClick();
        qunsetenv("FAKE_STAGE1");
        qunsetenv("FAKE_STAGE1_STEPS");
        QCOMPARE(StageOneRuns(folder.Path).size(), 1);
        QCOMPARE(window.Queue().Entry(0).StateText(), QStringLiteral("Stopped"));
        QCOMPARE(window.Queue().Entry(1).StateText(), QStringLiteral("Waiting"));
        QCOMPARE(window.Queue().Entry(2).StateText(), QStringLiteral("Waiting"));
        QCOMPARE(dialogs.Asked.size(), 1);
        QCOMPARE(dialogs.Asked[0].Caption, QStringLiteral("Cancel"));
    }
};

QTEST_MAIN(QueueTest)
#include "QueueTest.moc"
