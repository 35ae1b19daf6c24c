/*
 * Drives the main window end to end: each slot builds a fresh program folder and a TMainForm on
 * it, opens a sample disc, then checks the task tree, the track lists and their hint, the profile
 * and preferences, or a whole conversion. TScriptedDialogs records every message the window asks
 * and answers it from its Answers queue. tbtnStartClick returns only once the run has ended and
 * its closing message is answered, so anything that must happen during a run is set up beforehand
 * on a timer. The FAKE_STAGE1 and FAKE_STAGE2 environment variables steer how the encoder stages
 * behave; each test sets them before Start and unsets them after, so later cases start plain.
 */
#include "app/ui/MainWindow.h"
#include "profiles/IniFile.h"
#include "profiles/ui/ParamPanel.h"
#include "support/ProgramFolder.h"
#include "support/ReadOnlyFolder.h"
#include "support/ScriptedDialogs.h"
#include "support/TestPaths.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolTip>
#include <QTreeView>
#include <QtTest>

namespace {

// Counts power-off requests instead of acting on them, so a run can be checked never to have asked
// for one.
class TFakePower : public TPowerControl {
public:
    // Points at the caller's counter, which must outlive this object.
    int* Calls;
    explicit TFakePower(int* calls) : Calls(calls) {}
    void PowerOffComputer() override { ++*Calls; }
};

// Notes what the progress panel shows while each message is up: its labels' texts by name.
struct TFiguresAtMessage : TScriptedDialogs {
    // Must be set before the first message, since every listed label is looked up and dereferenced
    // without a null check.
    QWidget* Window = nullptr;
    // One map per message, in the order the messages came.
    QList<QMap<QString, QString>> Seen;
    // The labels are read before the base answers, so the figures are what stood on screen while
    // the message was up, not after the window reacts to the answer.
    Dialogs::TAnswer Message(const Dialogs::TRequest& request) override {
        QMap<QString, QString> figures;
        for (const char* name : {"labCurProgress", "labTotalProgress", "labFrame", "labElapsed", "labRemaining"})
            figures[name] = Window->findChild<QLabel*>(name)->text();
        Seen << figures;
        return TScriptedDialogs::Message(request);
    }
};

// The frames counted so far of a "done / all" text, and all of them.
std::pair<int, int> Frames(const QString& text) {
    // Splits on the exact " / " separator, so "120 / 300" gives {120, 300}.
    const QStringList parts = text.split(" / ");
    // Any other shape gives {-1, -1}, which fails every caller's done > 0 check instead of passing
    // by chance.
    return parts.size() == 2 ? std::pair{parts[0].toInt(), parts[1].toInt()} : std::pair{-1, -1};
}

} // namespace

// Each slot builds its own window and folders and leaves nothing behind, so the slots can run in
// any order.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void OpensTheSampleDiscAndFollowsTheFocus() {
        TProgramFolder folder;
        TMainForm window(nullptr, nullptr, folder.Path);
        window.show();
        // The first title alone is checked once the disc opens.
        window.OpenCommandLine({SampleDiscDir("pal") + "/VIDEO_TS/VIDEO_TS.IFO"}); // a file opens its folder
        TTaskListModel& tasks = window.Tasks();
        QCOMPARE(tasks.TitleCount(), 3);
        QCOMPARE(window.Context().DVDInformation.DiscPath, SampleDiscDir("pal") + "/VIDEO_TS/");
        // Focusing a title fills the audio and subtitle lists from that row.
        QCOMPARE(tasks.CheckedRows(), std::vector<TTaskNode*>{tasks.Title(0)});

        auto* audio = window.findChild<QComboBox*>("cmbAudio");
        auto* subs = window.findChild<QComboBox*>("cmbSub");
        QVERIFY(audio && subs);
        QTreeView* tree = window.TaskView();
        tree->setCurrentIndex(tasks.IndexOf(tasks.Title(0)));
        QCOMPARE(audio->count(), 3); // and "All tracks"
        // The saved engine (two stages) cannot keep them all, and the window says so beside the lists.
        auto* hint = window.findChild<QLabel*>("labTrackHint");
        QVERIFY(hint && hint->isHidden());
        // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so
        // the test emits it to reach the window's handler.
        audio->setCurrentIndex(2);
        emit audio->activated(2);
        // The choice made on the title shows on its third child row, which now asks for every
        // audio track.
        QCOMPARE(tasks.Title(0)->Children[2]->AudioIndex, int(TTaskNode::AllAudioTracks));
        // The hint was hidden before the choice and appears only once a track choice exceeds what
        // the engine keeps.
        QVERIFY(!hint->isHidden());
        QVERIFY(hint->text().contains("only the first audio track"));
        // With a second line the band under the list grows: both lines show whole, at a width that wraps them.
        window.resize(700, window.height());
        subs->setCurrentIndex(subs->findText(kSubtitleTracksText));
        emit subs->activated(subs->currentIndex());
        // One newline means the hint now has two lines, one for audio and one for subtitles.
        QCOMPARE(hint->text().count('\n'), 1);
        // Lets the layout apply the new text and width before heights are compared.
        QCoreApplication::processEvents();
        // A label shorter than heightForWidth at its width would cut the wrapped text.
        QVERIFY(hint->height() >= hint->heightForWidth(hint->width()));
        // The hint's bottom edge must not reach below panBottom's bottom edge, or its last line
        // would be clipped by the band.
        QVERIFY(hint->mapTo(&window, QPoint(0, hint->height())).y() <=
                window.findChild<QWidget*>("panBottom")->mapTo(&window, QPoint(0, window.findChild<QWidget*>("panBottom")->height())).y());
        // Putting subtitles back to the first entry and audio to the second leaves the child with
        // audio track index 1.
        subs->setCurrentIndex(0);
        emit subs->activated(0);
        audio->setCurrentIndex(1);
        emit audio->activated(1);
        QCOMPARE(tasks.Title(0)->Children[2]->AudioIndex, 1);

        // Focusing the child row shows that row's own audio choice, not the title's.
        tree->setCurrentIndex(tasks.IndexOf(tasks.Title(0)->Children[2].get()));
        QCOMPARE(audio->currentText(), QStringLiteral("Deutsch AC3 2ch"));
        QCOMPARE(subs->count(), 4); // and "All as tracks", "All as text"

        // The third title has a single audio track, so the list holds just that entry.
        tree->setCurrentIndex(tasks.IndexOf(tasks.Title(2)));
        QCOMPARE(audio->count(), 1);
        QCOMPARE(audio->currentText(), QStringLiteral("French AC3 2ch"));
    }

    // Title03 of this disc plays Title01 and Title02; Title04 plays Title01's cell again.
    void MarksRepeatedTitlesAndChecksTheLongestOfItsOwn() {
        TProgramFolder folder;
        TMainForm window(nullptr, nullptr, folder.Path);
        window.show();
        window.OpenDiscFolder(SampleDiscDir("playall-pal"));
        TTaskListModel& tasks = window.Tasks();
        QCOMPARE(tasks.TitleCount(), 4);
        // Only the first title is checked, although other titles on this disc play the same cells.
        QCOMPARE(tasks.CheckedRows(), std::vector<TTaskNode*>{tasks.Title(0)});

        QTreeView* tree = window.TaskView();
        // Reads the display role the tree shows, which carries the tag that DisplayText leaves
        // out.
        const auto text = [&](int i) { return tasks.IndexOf(tasks.Title(i)).data().toString(); };
        const auto tip = [&](int i) {
            return tasks.IndexOf(tasks.Title(i)).data(Qt::ToolTipRole).toString();
        };
        QCOMPARE(text(0), QStringLiteral("Title01 [MPEG2 720x576 PAL 4:3]"));
        QCOMPARE(text(2), QStringLiteral("Title03 (play all) [MPEG2 720x576 PAL 4:3]"));
        QCOMPARE(text(3), QStringLiteral("Title04 (same as Title01) [MPEG2 720x576 PAL 4:3]"));
        // A title with no tag has an empty tooltip.
        QVERIFY(tip(0).isEmpty());
        QCOMPARE(tip(2),
                 QStringLiteral("Title03 is a \"play all\" title: it plays Title01 and Title02 one after "
                                "the other."));
        QVERIFY(tip(3).contains("the same video as Title01"));
        // Child rows give no tooltip at all: a null variant, not an empty string.
        QVERIFY(tasks.IndexOf(tasks.Title(2)->Children[0].get()).data(Qt::ToolTipRole).isNull());
        // The output name and the JSON keep the plain text; only the tree adds the tag.
        QCOMPARE(tasks.Title(2)->DisplayText, QStringLiteral("Title03 [MPEG2 720x576 PAL 4:3]"));

        // Hovering the tag shows its explanation.
        const QRect rect = tree->visualRect(tasks.IndexOf(tasks.Title(2)));
        // An invalid rectangle would mean the row is not laid out, and the hover below would land
        // nowhere.
        QVERIFY(rect.isValid());
        // Qt views handle tooltip events on their viewport, so the event carries viewport-local
        // and global positions of the row's centre.
        QHelpEvent hover(QEvent::ToolTip, rect.center(), tree->viewport()->mapToGlobal(rect.center()));
        QApplication::sendEvent(tree->viewport(), &hover);
        // The tooltip appears through the event loop, so the check waits for it.
        QTRY_VERIFY(QToolTip::isVisible());
        // endsWith allows the shown text to begin with more than the row's tooltip.
        QVERIFY2(QToolTip::text().endsWith(tip(2)), qPrintable(QToolTip::text()));
        // Hiding it stops the tooltip from lingering into later slots.
        QToolTip::hideText();
    }

    void TmpListOpensEveryEntryAndShowsTheLast() {
        TProgramFolder folder;
        QTemporaryDir dir;
        // A .TMP file given on the command line is read as a list of folders, one per line.
        const QString list = dir.filePath("folders.TMP");
        QFile f(list);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The second entry names the VIDEO_TS folder itself, and both forms must open.
        f.write((SampleDiscDir("pal") + "\n" + SampleDiscDir("ntsc") + "/VIDEO_TS\n").toLocal8Bit());
        f.close();
        TMainForm window(nullptr, nullptr, folder.Path);
        window.OpenCommandLine({list});
        // Every entry is opened in turn; the last, the NTSC disc, is the one left showing.
        QCOMPARE(window.Context().DVDInformation.Standard, QStringLiteral("NTSC"));
        QCOMPARE(window.Tasks().TitleCount(), 3);
    }

    void ProfilesPreferencesAndAConversionFromTheWindow() {
        TProgramFolder folder;
        QTemporaryDir out;
        // Written before the window is built so that its construction reads profile 4.
        TIniFile(folder.Path + "Preferences.ini").WriteInteger("Main", "Profile", 4); // "H.264 AAC (MP4)"
        TScriptedDialogs dialogs;
        int powerCalls = 0;
        {
            // The block scope ends the window's life before the preferences file is read back
            // below.
            TMainForm window(nullptr, std::make_unique<TFakePower>(&powerCalls), folder.Path);
            window.show();
            auto* profile = window.findChild<QComboBox*>("cmbProfile");
            auto* output = window.findChild<QLineEdit*>("edtOutputDir");
            QCOMPARE(profile->currentText(), QStringLiteral("H.264 AAC (MP4)"));
            QCOMPARE(output->text(), folder.Path);
            QCOMPARE(window.Params()->Grid(TParamGrids::Video)->RowText("Video Codec"),
                     QStringLiteral("H.264"));
            // Picking profile 3 changes the output extension at once, without a restart.
            profile->setCurrentIndex(3); // "H.264 AAC (MKV)"
            QCOMPARE(window.Context().OutputExt, QStringLiteral(".mkv"));

            window.OpenDiscFolder(SampleDiscDir("pal"));
            // The output column of an opened title follows the chosen profile's extension.
            QCOMPARE(window.Tasks().CellText(*window.Tasks().Title(0), TTaskListModel::ColOutput),
                     QStringLiteral("Title01.mkv"));
            output->setText(out.path());
            // Blocks until the run ends and its single message is answered.
            window.tbtnStartClick();
            QCOMPARE(dialogs.Asked.size(), 1);
            QCOMPARE(dialogs.Asked[0].Caption, QStringLiteral("Complete"));
            // Then the run's notes (what the automatic deinterlacing chose).
            QCOMPARE(dialogs.Asked[0].Text.section("\n\n", 0, 0), QStringLiteral("The conversion is completed successfully."));
            QVERIFY(QFile::exists(out.filePath("Title01.mkv")));
            // After the run Start is enabled again, Stop is disabled and the tree can be used.
            QVERIFY(window.findChild<QAction*>("tbtnStart")->isEnabled());
            QVERIFY(!window.findChild<QAction*>("tbtnStop")->isEnabled());
            QVERIFY(window.TaskView()->isEnabled());
            auto* bottom = window.findChild<QStackedWidget*>("panBottom");
            QCOMPARE(bottom->currentWidget()->objectName(), QStringLiteral("panBottomCenter"));
            QCOMPARE(window.findChild<QLabel*>("labTotalProgress")->text(), QStringLiteral("100%"));
            window.close();
        }
        // Closing saved the profile and the output folder.
        const TIniFile prefs(folder.Path + "Preferences.ini");
        QCOMPARE(prefs.ReadInteger("Main", "Profile", -9), 3);
        QCOMPARE(prefs.ReadString("Main", "Output Path", ""), out.path());
        // A successful run with no power-off setting never calls PowerOffComputer.
        QCOMPARE(powerCalls, 0);
    }

    void NoTimeRemainsOnceARunIsOver() {
        // However the run ends, its remaining time is cleared before the closing message; the elapsed time
        // stays.
        const struct {
            const char* Caption;
            // At 0.05 s a step, 40 steps take about 2 s and 400 steps about 20 s.
            const char* Steps; // of the stand-in first stage, 0.05 s each
            int StopAfterMs;
        } endings[] = {{"Complete", "40", 0}, {"Cancel", "400", 1500}};
        for (const auto& ending : endings) {
            TProgramFolder folder;
            QTemporaryDir out;
            // Set before Start so that the run started by this case picks it up.
            qputenv("FAKE_STAGE1", "slow");
            qputenv("FAKE_STAGE1_STEPS", ending.Steps);
            TFiguresAtMessage dialogs;
            TMainForm window(nullptr, nullptr, folder.Path);
            dialogs.Window = &window;
            window.show();
            window.OpenDiscFolder(SampleDiscDir("pal"));
            window.findChild<QLineEdit*>("edtOutputDir")->setText(out.path());
            // Armed before the blocking Start call, so the stop fires from the event loop while
            // the run is going.
            if (ending.StopAfterMs)
                QTimer::singleShot(ending.StopAfterMs, &window,
                                   [&] { window.findChild<QAction*>("tbtnStop")->trigger(); });
            window.tbtnStartClick();
            // Cleared at once so neither the next case nor the next slot inherits a slow stage.
            qunsetenv("FAKE_STAGE1");
            qunsetenv("FAKE_STAGE1_STEPS");
            QCOMPARE(dialogs.Asked.size(), 1);
            QCOMPARE(dialogs.Asked[0].Caption, QString(ending.Caption));
            // A second went by, so a remaining time was shown during the run.
            QVERIFY2(!dialogs.Seen[0]["labElapsed"].isEmpty(), ending.Caption);
            // At the closing message the remaining time is already empty, while labElapsed above
            // is not.
            QCOMPARE(dialogs.Seen[0]["labRemaining"], QString());
            QCOMPARE(window.findChild<QLabel*>("labRemaining")->text(), QString());
        }
    }

    void ARunWhereEveryItemFailedIsWordedAsAFailure() {
        // The stand-in second stage fails for every row, or for the rows whose name holds FailOn.
        const struct {
            const char* Stage2;
            const char* FailOn;
            int Titles; // checked, from the first
            const char* Caption;
            const char* Opening;
        } cases[] = {
            {"fail", "", 1, "Conversion failed", "The conversion failed: the file could not be made:\n\nTitle01.mp4: "},
            {"fail", "", 2, "Conversion failed",
             "The conversion failed: none of the 2 files could be made:\n\nTitle01.mp4: "},
            {"ok", "Title02", 2, "Complete",
             "The conversion is completed, but 1 of 2 files could not be made:\n\nTitle02.mp4: "},
        };
        for (const auto& c : cases) {
            TProgramFolder folder;
            QTemporaryDir out;
            qputenv("FAKE_STAGE2", c.Stage2);
            qputenv("FAKE_STAGE2_FAIL_ON", c.FailOn);
            TScriptedDialogs dialogs;
            TMainForm window(nullptr, nullptr, folder.Path);
            window.show();
            window.OpenDiscFolder(SampleDiscDir("pal"));
            // Starts at 1 because the first title is checked already when the disc opens.
            for (int title = 1; title < c.Titles; ++title)
                window.Tasks().SetChecked(window.Tasks().Title(title), true);
            window.findChild<QLineEdit*>("edtOutputDir")->setText(out.path());
            window.tbtnStartClick();
            qunsetenv("FAKE_STAGE2");
            qunsetenv("FAKE_STAGE2_FAIL_ON");
            QCOMPARE(dialogs.Asked.size(), 1);
            QCOMPARE(dialogs.Asked[0].Caption, QString(c.Caption));
            // Only the opening is compared; the reason given for each file follows it.
            QVERIFY2(dialogs.Asked[0].Text.startsWith(c.Opening), qPrintable(dialogs.Asked[0].Text));
        }
    }

    void AFailedItemsBarsAndFramesShowWhatWasDone() {
        // The stand-in first stage gets through the title, slowly so that its progress is read; the second
        // fails at once.
        TProgramFolder folder;
        QTemporaryDir out;
        qputenv("FAKE_STAGE1", "slow");
        qputenv("FAKE_STAGE2", "fail");
        TFiguresAtMessage dialogs;
        TMainForm window(nullptr, nullptr, folder.Path);
        dialogs.Window = &window;
        window.show();
        window.OpenDiscFolder(SampleDiscDir("pal"));
        window.findChild<QLineEdit*>("edtOutputDir")->setText(out.path());
        window.tbtnStartClick();
        qunsetenv("FAKE_STAGE1");
        qunsetenv("FAKE_STAGE2");
        QCOMPARE(dialogs.Asked.size(), 1);
        const QMap<QString, QString>& seen = dialogs.Seen[0];
        // chopped(1) drops the trailing percent sign, so "63%" reads as 63.
        const int bar = seen["labCurProgress"].chopped(1).toInt();
        // Strictly between 0 and 100: the bar stays where the failed item stopped, neither reset
        // nor filled.
        QVERIFY2(bar > 0 && bar < 100, qPrintable(seen["labCurProgress"]));
        const auto [done, all] = Frames(seen["labFrame"]);
        // The frames done stay below the total, showing how far the failed item got.
        QVERIFY2(done > 0 && done < all, qPrintable(seen["labFrame"]));
        QCOMPARE(seen["labTotalProgress"], seen["labCurProgress"]); // the only item
    }

    void TheClosingMessageListsSkippedFilesAndNotes() {
        // Title02's file exists and the user keeps it; Title01 asks for every audio track, which the
        // two-stage engine cannot keep. Both end the closing message, whether the run succeeded or failed.
        const struct {
            const char* Stage2;
            const char* Opening;
        } cases[] = {{"ok", "The conversion is completed successfully."},
                     {"fail", "The conversion failed: the file could not be made:"}};
        for (const auto& c : cases) {
            TProgramFolder folder;
            QTemporaryDir out;
            // An empty Title02.mp4 makes the run ask whether to overwrite it.
            QFile existing(out.filePath("Title02.mp4"));
            QVERIFY(existing.open(QIODevice::WriteOnly));
            existing.close();
            qputenv("FAKE_STAGE2", c.Stage2);
            TScriptedDialogs dialogs;
            // The only answer, No, keeps the existing file, so Title02 is skipped.
            dialogs.Answers = {Dialogs::TAnswer::No};
            TMainForm window(nullptr, nullptr, folder.Path);
            window.show();
            window.OpenDiscFolder(SampleDiscDir("pal"));
            TTaskListModel& tasks = window.Tasks();
            tasks.SetChecked(tasks.Title(1), true);
            // Focusing Title01 and choosing "All tracks" brings the note about the two-stage
            // engine.
            window.TaskView()->setCurrentIndex(tasks.IndexOf(tasks.Title(0)));
            auto* audio = window.findChild<QComboBox*>("cmbAudio");
            audio->setCurrentIndex(2);
            emit audio->activated(2); // "All tracks"
            window.findChild<QLineEdit*>("edtOutputDir")->setText(out.path());
            window.tbtnStartClick();
            qunsetenv("FAKE_STAGE2");
            // The last message is the closing one; the overwrite question came first.
            const QString text = dialogs.Asked.last().Text;
            QVERIFY2(text.startsWith(c.Opening), qPrintable(text));
            QVERIFY2(text.contains("\n\nSkipped, as the files exist: Title02.mp4\n\nNote: Title01: the two-stage "
                                   "engine keeps one audio track, the title's first; the direct engine keeps them "
                                   "all."),
                     qPrintable(text));
        }
    }

    void ClosingDuringARunAsksThenStopsItQuietly() {
        TProgramFolder folder;
        QTemporaryDir out;
        qputenv("FAKE_STAGE1", "slow");
        qputenv("FAKE_STAGE1_STEPS", "400");
        TScriptedDialogs dialogs;
        // Answers are used in order: No to the first close, Yes to the second.
        dialogs.Answers = {Dialogs::TAnswer::No, Dialogs::TAnswer::Yes};
        TMainForm window(nullptr, nullptr, folder.Path);
        window.show();
        window.OpenDiscFolder(SampleDiscDir("pal"));
        window.findChild<QLineEdit*>("edtOutputDir")->setText(out.path());
        // No: the window stays and the run goes on; Yes: it closes and the run stops.
        bool stayed = false;
        // Both closes must happen during the run, so they are queued on timers before the blocking
        // Start call.
        QTimer::singleShot(300, &window, [&] {
            window.close();
            // Read right after close returns: the No answer must have left the window visible and
            // still converting.
            stayed = window.isVisible() && window.Driver().ConvertState() == TConversionDriver::Converting;
            QTimer::singleShot(300, &window, [&] { window.close(); });
        });
        window.tbtnStartClick();
        qunsetenv("FAKE_STAGE1");
        qunsetenv("FAKE_STAGE1_STEPS");
        QVERIFY(stayed);
        QVERIFY(!window.isVisible());
        // Quitting during the run shows no closing message after the two questions.
        QCOMPARE(dialogs.Asked.size(), 2); // the two questions, and nothing after
        for (const Dialogs::TRequest& asked : dialogs.Asked) {
            QCOMPARE(asked.Text, QStringLiteral("A conversion is running. Stop it and quit?"));
            QCOMPARE(asked.Icon, Dialogs::TIcon::Question);
        }
        // Stopping on quit leaves no work file behind.
        QVERIFY(!QFile::exists(window.Driver().WorkFilePath()));
        QVERIFY(!window.Driver().Running());
    }

    void NoToTheOnlyOverwriteQuestionSaysNothingWasConverted() {
        TProgramFolder folder;
        QTemporaryDir out;
        QFile existing(out.filePath("Title01.mp4"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        TScriptedDialogs dialogs;
        dialogs.Answers = {Dialogs::TAnswer::No};
        TMainForm window(nullptr, nullptr, folder.Path);
        window.show();
        window.OpenDiscFolder(SampleDiscDir("pal"));
        window.findChild<QLineEdit*>("edtOutputDir")->setText(out.path());
        window.tbtnStartClick();
        // Two messages: the overwrite question, then the one saying nothing was converted.
        QCOMPARE(dialogs.Asked.size(), 2);
        QCOMPARE(dialogs.Asked[0].Caption, QStringLiteral("Output File Exists"));
        QCOMPARE(dialogs.Asked[1].Caption, QStringLiteral("Nothing converted"));
        QCOMPARE(dialogs.Asked[1].Text,
                 QStringLiteral("Nothing was converted: the output file already exists, and you chose to keep it."
                                "\n\nSkipped, as the files exist: Title01.mp4"));
        // No encoder ever starts, so encoders.log is never written.
        QVERIFY(!QFile(folder.Path + "encoders.log").exists());
    }

    void StopLeavesTheBarsWhereTheRunWas() {
        // Stopped during the second stage, past half the item.
        TProgramFolder folder;
        QTemporaryDir out;
        qputenv("FAKE_STAGE2", "slow");
        TFiguresAtMessage dialogs;
        TMainForm window(nullptr, nullptr, folder.Path);
        dialogs.Window = &window;
        window.show();
        window.OpenDiscFolder(SampleDiscDir("pal"));
        window.findChild<QLineEdit*>("edtOutputDir")->setText(out.path());
        // Polls encoders.log every 20 ms for the first line the second stage writes.
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, &window, [&] {
            QFile log(folder.Path + "encoders.log");
            // Once a "stage2\t" line appears the polling stops and Stop is fired 400 ms later, so
            // it lands inside the second stage.
            if (log.open(QIODevice::ReadOnly) && log.readAll().contains("stage2\t")) {
                watch.stop();
                QTimer::singleShot(400, &window, [&] { window.findChild<QAction*>("tbtnStop")->trigger(); });
            }
        });
        watch.start();
        window.tbtnStartClick();
        qunsetenv("FAKE_STAGE2");
        QCOMPARE(dialogs.Asked.size(), 1);
        QCOMPARE(dialogs.Asked[0].Caption, QStringLiteral("Cancel"));
        const QMap<QString, QString>& seen = dialogs.Seen[0];
        const int bar = seen["labCurProgress"].chopped(1).toInt();
        // Stopped within the second stage, the item's bar already stands at 50% or more, short of
        // full.
        QVERIFY2(bar >= 50 && bar < 100, qPrintable(seen["labCurProgress"]));
        const auto [done, all] = Frames(seen["labFrame"]);
        QVERIFY2(done > 0 && done < all, qPrintable(seen["labFrame"]));
        // After the message the bar still shows what it showed when the run stopped.
        QCOMPARE(window.findChild<QLabel*>("labCurProgress")->text(), seen["labCurProgress"]);
    }

    void StartRefusesAFolderItCannotWriteAndOffersToMakeAMissingOne() {
        TProgramFolder folder;
        QTemporaryDir out;
        TScriptedDialogs dialogs;
        TMainForm window(nullptr, nullptr, folder.Path);
        window.show();
        window.OpenDiscFolder(SampleDiscDir("pal"));
        auto* output = window.findChild<QLineEdit*>("edtOutputDir");
        // Counts the first-stage starts logged so far; with no log yet the count is 0.
        const auto stageOnes = [&] {
            QFile log(folder.Path + "encoders.log");
            return log.open(QIODevice::ReadOnly) ? log.readAll().count("stage1\t") : 0;
        };

        // A missing folder: No makes nothing and starts nothing; Yes makes it and converts into it.
        const QString missing = out.filePath("new/films");
        output->setText(missing);
        dialogs.Answers = {Dialogs::TAnswer::No};
        window.tbtnStartClick();
        QCOMPARE(dialogs.Asked.size(), 1);
        QCOMPARE(dialogs.Asked[0].Caption, QStringLiteral("Output path does not exist"));
        QCOMPARE(dialogs.Asked[0].Text, "The output folder " + missing + " does not exist. Do you want it made?");
        // No leaves the missing folder unmade and starts no encoder.
        QVERIFY(!QFileInfo::exists(missing));
        QCOMPARE(stageOnes(), 0);
        // Cleared so the next checks see only the messages of the next Start.
        dialogs.Asked.clear();
        dialogs.Answers = {Dialogs::TAnswer::Yes};
        window.tbtnStartClick();
        // The folder question comes first, so the closing message is the last one asked.
        QCOMPARE(dialogs.Asked.last().Caption, QStringLiteral("Complete"));
        QVERIFY(QFileInfo(missing + "/Title01.mp4").size() > 0);

        // A read-only output folder, then a read-only work folder: refused by name before any encoder starts.
        TReadOnlyFolder readOnly;
        // Some environments cannot make a folder read-only; the remaining checks are skipped
        // there.
        if (!readOnly.Made)
            QSKIP("no read-only folder can be made here");
        // The earlier run logged first-stage lines; refusals must add none to this count.
        const int before = stageOnes();
        const struct {
            const char* Caption;
            const char* What;
        } refusals[] = {{"Output path cannot be written", "output folder"},
                        {"Work folder cannot be written", "work folder"}};
        for (const auto& r : refusals) {
            dialogs.Asked.clear();
            // Chooses the case: the work folder is refused while the output folder stays writable,
            // and the other way round.
            const bool work = QByteArray(r.What) == "work folder";
            output->setText(work ? out.path() : readOnly.Path);
            // The work folder is taken from the window's context, so it is set there directly.
            if (work)
                window.Context().WorkDir = readOnly.Path;
            window.tbtnStartClick();
            QCOMPARE(dialogs.Asked.size(), 1);
            QCOMPARE(dialogs.Asked[0].Caption, QString(r.Caption));
            // The message names the kind of folder and its path before the reason.
            QVERIFY2(dialogs.Asked[0].Text.startsWith(QStringLiteral("The %1 %2 cannot be written: ").arg(r.What, readOnly.Path)),
                     qPrintable(dialogs.Asked[0].Text));
            QCOMPARE(stageOnes(), before);
            // After a refusal Start stays enabled for another try.
            QVERIFY(window.findChild<QAction*>("tbtnStart")->isEnabled());
        }
    }
};

// Builds the application the widgets need and runs every private slot; the moc include supplies
// the Q_OBJECT code for a class defined in a .cpp file.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
