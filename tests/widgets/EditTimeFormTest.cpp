/*
 * Tests the trim editor that sets a row's start and end times. Each test builds a rig with one
 * title and three chapters, and opens the form on a chapter. Chapter 2 runs from 600 to 900 s. A
 * test then types into the two time boxes, clicks the arrow buttons, or moves the range slider. It
 * checks the slider's bounds and thumb positions, the Length label or error text, and what OK or
 * Cancel leaves on the row. The last test loads the real sample disc, trims a chapter and converts
 * it with the real encoders.
 */
#include "preview/ui/EditTimeForm.h"
#include "tasks/AppContext.h"
#include "tasks/TaskListModel.h"
#include "tasks/TimeText.h"
#include "convert/run/ConversionDriver.h"
#include "dvd/DiscLoader.h"
#include "dvd/DvdAccess.h"
#include "preview/ui/RangeSlider.h"
#include "support/MediaProbe.h"
#include "support/RecordingFrontEnd.h"
#include "support/ScriptedDialogs.h"
#include "support/TestPaths.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// Gives the node equal full and current ranges, with texts made from the seconds, so the row
// starts untrimmed.
void SetRange(TTaskNode& n, double start, double end) {
    n.FullStart = n.CurStart = start;
    n.FullEnd = n.CurEnd = end;
    n.FullStartText = n.CurStartText = SecondsToTimeText(start);
    n.FullEndText = n.CurEndText = SecondsToTimeText(end);
}

// Title 1 with chapter 1 from 00:00:00 to 00:10:00, chapter 2 from 00:10:00 to 00:15:00 and
// chapter 3 from 00:20:00 to 00:25:00, and the editor over them.
struct TEditorRig {
    // Members are built in declaration order: Tasks needs Context, and Form needs Tasks, so this
    // order must stay.
    TAppContext Context;
    TTaskListModel Tasks{Context};
    TTaskNode* Title = nullptr;
    TTaskNode* Chapters[3] = {};
    TScriptedDialogs Dialogs;
    TEditTimeForm Form{Tasks};

    // Adds title 1 (0 to 1500 s) and then its three chapters under it, keeping the node pointers
    // the model returns.
    TEditorRig() {
        auto title = std::make_unique<TTaskNode>();
        title->Number = 1;
        title->DisplayText = "Title01";
        SetRange(*title, 0, 1500);
        Title = Tasks.AddTitle(std::move(title));
        // A gap from 900 to 1200 s lies between chapters 2 and 3.
        const double ranges[3][2] = {{0, 600}, {600, 900}, {1200, 1500}};
        for (int j = 0; j < 3; ++j) {
            auto c = std::make_unique<TTaskNode>();
            c->Kind = TTaskNode::KindChapter;
            c->Number = j + 1;
            c->DisplayText = QStringLiteral("Chapter%1").arg(j + 1, 2, 10, QChar('0'));
            SetRange(*c, ranges[j][0], ranges[j][1]);
            Chapters[j] = Tasks.AddChapter(Title, std::move(c));
        }
    }
    // Formats the slider as "Min..Max [MinPosition MaxPosition]"; an untouched chapter 2 reads
    // "600..900 [600 900]".
    QString Slider() const {
        const TmkRangeSlider* s = Form.tkbTime;
        return QString("%1..%2 [%3 %4]")
            .arg(s->Min())
            .arg(s->Max())
            .arg(s->MinPosition())
            .arg(s->MaxPosition());
    }
    QString Boxes() const { return Form.edtStartTime->text() + " " + Form.edtEndTime->text(); }
    // Clears the box and types key by key, so the form reacts to each edit as it would to a user.
    void Type(QLineEdit* box, const QString& text) {
        box->clear();
        QTest::keyClicks(box, text);
    }
};

} // namespace

class EditTimeFormTest : public QObject {
    Q_OBJECT
private slots:
    void OpeningChecks() {
        TEditorRig rig;
        // A null row and a row whose start equals its end are each refused with their own dialog,
        // and the form stays hidden.
        QVERIFY(!rig.Form.tbtnTrimClick(nullptr));
        TTaskNode empty;
        QVERIFY(!rig.Form.tbtnTrimClick(&empty)); // 00:00:00 to 00:00:00
        QCOMPARE(rig.Dialogs.Asked.size(), 2);
        QCOMPARE(rig.Dialogs.Asked[0].Caption, "No Title/Chapter selected");
        QCOMPARE(rig.Dialogs.Asked[0].Text, "Please select a Title/Chapter firstly.");
        QCOMPARE(rig.Dialogs.Asked[1].Caption, "Time can not be edited");
        QCOMPARE(rig.Dialogs.Asked[1].Text, "The Start Time is equal to the End Time.");
        QVERIFY(!rig.Form.isVisible());

        // The slider's bounds are the chapter's full range, so the times can be narrowed but never
        // widened past 600..900.
        QVERIFY(rig.Form.tbtnTrimClick(rig.Chapters[1]));
        QVERIFY(rig.Form.isVisible());
        QCOMPARE(rig.Form.windowTitle(), "Edit the Start & End Time");
        QCOMPARE(rig.Slider(), "600..900 [600 900]");
        QCOMPARE(rig.Form.labStartTime->text(), "00:10:00");
        QCOMPARE(rig.Form.labEndTime->text(), "00:15:00");
        QCOMPARE(rig.Boxes(), "00:10:00 00:15:00");
        QCOMPARE(rig.Form.labLength->text(), "Length:00:05:00");
    }

    // Each row types into one box of chapter 2. The label column holds either the Length or the
    // error text, and the slider column shows the thumbs, which stay put when the text is refused.
    void TypedTimes_data() {
        QTest::addColumn<bool>("startBox");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("slider");
        QTest::newRow("start at the end") << true << "00:15:00"
                                          << "Invalid Start Time."
                                          << "600..900 [600 900]";
        // 00:14:59 is 899 s, one second before the end at 900, so it is the latest start accepted.
        QTest::newRow("start a second before") << true << "00:14:59"
                                               << "Length:00:00:01"
                                               << "600..900 [899 900]";
        QTest::newRow("start before Min") << true << "00:09:59"
                                          << "Invalid Start Time."
                                          << "600..900 [600 900]";
        // "0:11:5" reads as 0 h 11 min 5 s = 665 s; 900 − 665 = 235 s, shown as 00:03:55.
        QTest::newRow("short form") << true << "0:11:5"
                                    << "Length:00:03:55"
                                    << "600..900 [665 900]";
        // 750.5 s puts the thumb at 750, the even neighbour, and the Length shows 900 − 750 = 150
        // s as 00:02:30.
        QTest::newRow("half second to even") << true << "00:12:30.5"
                                             << "Length:00:02:30"
                                             << "600..900 [750 900]";
        QTest::newRow("not a time") << true << "abc"
                                    << "Invalid Start Time."
                                    << "600..900 [600 900]";
        QTest::newRow("end at the start") << false << "00:10:00"
                                          << "Invalid End Time"
                                          << "600..900 [600 900]";
        QTest::newRow("end beyond Max") << false << "00:15:01"
                                        << "Invalid End Time"
                                        << "600..900 [600 900]";
        // A text with a single colon is not read as a time.
        QTest::newRow("one colon only") << false << "12:00"
                                        << "Invalid End Time"
                                        << "600..900 [600 900]";
        QTest::newRow("end narrowed") << false << "00:12:00"
                                      << "Length:00:02:00"
                                      << "600..900 [600 720]";
    }
    // Whether the text is accepted or refused, the box must keep exactly what was typed.
    void TypedTimes() {
        QFETCH(bool, startBox);
        QFETCH(QString, text);
        QFETCH(QString, label);
        QFETCH(QString, slider);
        TEditorRig rig;
        rig.Form.tbtnTrimClick(rig.Chapters[1]);
        QLineEdit* box = startBox ? rig.Form.edtStartTime : rig.Form.edtEndTime;
        rig.Type(box, text);
        QCOMPARE(rig.Form.labLength->text(), label);
        QCOMPARE(rig.Slider(), slider);
        QCOMPARE(box->text(), text); // the box keeps what was typed
    }

    // Whatever order the boxes are typed in, the slider and the Length show the range OK then applies:
    // a box typed while the other was invalid counts as soon as the two make a range.
    void WhatItShowsIsWhatItApplies_data() {
        // Each step is "S " or "E " followed by the text typed into that box, in order.
        QTest::addColumn<QStringList>("typed"); // "S text" for the start box, "E text" for the end box
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("slider");
        QTest::addColumn<QString>("applied"); // the row's range after OK, or "refused"
        // S 840 s, then E 780 s is refused because it lies before the start; S 720 s then makes
        // 720..780 a valid range, so the earlier end now counts.
        QTest::newRow("an end before the start, then an earlier start")
            << QStringList{"S 00:14:00", "E 00:13:00", "S 00:12:00"} << "Length:00:01:00"
            << "600..900 [720 780]"
            << "720 780";
        QTest::newRow("an end past the row, then a start past the old end, then a valid end")
            << QStringList{"E 00:12:00", "E 00:16:00", "S 00:13:00", "E 00:14:00"} << "Length:00:01:00"
            << "600..900 [780 840]"
            << "780 840";
        // S 880 s is taken against the end at 900; E 870 s lies before it, so the thumbs stay at
        // 880 900 and OK refuses.
        QTest::newRow("a start past the end waits for the end")
            << QStringList{"S 00:14:40", "E 00:14:30"} << "Invalid End Time"
            << "600..900 [880 900]"
            << "refused";
        QTest::newRow("the other box still wrong")
            << QStringList{"E 00:09:00", "S 00:11:00"} << "Invalid End Time"
            << "600..900 [600 900]"
            << "refused";
        // 599.6 s would round to 600, but it lies before the chapter's start, so it is refused
        // rather than rounded in.
        QTest::newRow("a start that rounds into the row but lies before it")
            << QStringList{"S 00:09:59.6"} << "Invalid Start Time."
            << "600..900 [600 900]"
            << "refused";
        QTest::newRow("hours too large for a number")
            << QStringList{"S 99999999999999999999:10:30"} << "Invalid Start Time."
            << "600..900 [600 900]"
            << "refused";
        // The thumbs sit at 630 and 660, and the Length shows 30.25 s as 00:00:30, but OK stores
        // the exact fractions.
        QTest::newRow("a fraction: the slider rounds, OK keeps it")
            << QStringList{"S 00:10:30.25", "E 00:11:00.5"} << "Length:00:00:30"
            << "600..900 [630 660]"
            << "630.25 660.5";
    }
    void WhatItShowsIsWhatItApplies() {
        QFETCH(QStringList, typed);
        QFETCH(QString, label);
        QFETCH(QString, slider);
        QFETCH(QString, applied);
        TEditorRig rig;
        TTaskNode* row = rig.Chapters[1];
        rig.Form.tbtnTrimClick(row);
        for (const QString& step : typed)
            rig.Type(step.startsWith('S') ? rig.Form.edtStartTime : rig.Form.edtEndTime, step.mid(2));
        QCOMPARE(rig.Form.labLength->text(), label);
        QCOMPARE(rig.Slider(), slider);
        rig.Form.btnOKClick();
        // A refusal shows one dialog, keeps the form open and leaves the row's range as it was.
        if (applied == "refused") {
            QCOMPARE(rig.Dialogs.Asked.size(), 1);
            QVERIFY(rig.Form.isVisible());
            QCOMPARE(row->CurStart, 600.0);
            QCOMPARE(row->CurEnd, 900.0);
            return;
        }
        QVERIFY(rig.Dialogs.Asked.isEmpty());
        QCOMPARE(QString("%1 %2").arg(row->CurStart).arg(row->CurEnd), applied);
    }

    // OK stores the start text as typed, fraction included, and the model's start cell shows it
    // after "[ ".
    void OkStoresTheTextsAsTyped() {
        TEditorRig rig;
        TTaskNode* row = rig.Chapters[1];
        rig.Form.tbtnTrimClick(row);
        rig.Type(rig.Form.edtStartTime, "00:12:30.5");
        QTest::mouseClick(rig.Form.btnOK, Qt::LeftButton);
        QVERIFY(!rig.Form.isVisible());
        QCOMPARE(row->CurStartText, "00:12:30.5");
        QCOMPARE(row->CurStart, 750.5);
        QCOMPARE(row->CurEndText, "00:15:00");
        QCOMPARE(row->CurEnd, 900.0);
        QCOMPARE(rig.Tasks.CellText(*row, TTaskListModel::ColStart), "[ 00:12:30.5");

        // Opened again, the boxes show the stored texts, so a plain OK keeps the fraction.
        rig.Form.tbtnTrimClick(row);
        QCOMPARE(rig.Boxes(), "00:12:30.5 00:15:00");
        rig.Form.btnOKClick();
        QCOMPARE(row->CurStart, 750.5);
    }

    // The boxes are set with setText, and OK alone must catch each impossible range; messages are
    // matched by part of their text.
    void OkRefusesImpossibleRanges_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("message");
        QTest::newRow("start not a time") << "ten"
                                          << "00:15:00"
                                          << "Invalid Start Time"
                                          << "\"ten\" is not a time";
        QTest::newRow("start empty") << ""
                                     << "00:15:00"
                                     << "Invalid Start Time"
                                     << "\"\" is not a time";
        QTest::newRow("end beyond the row")
            << "00:10:00"
            << "00:20:00"
            << "Invalid End Time"
            << "00:20:00 lies outside Chapter02, which runs from 00:10:00 to 00:15:00";
        QTest::newRow("start rounds in, lies out") << "00:09:59.6"
                                                   << "00:15:00"
                                                   << "Invalid Start Time"
                                                   << "lies outside Chapter02";
        QTest::newRow("end before start") << "00:14:00"
                                          << "00:12:00"
                                          << "Invalid End Time"
                                          << "The End Time 00:12:00 must be after the Start Time 00:14:00.";
        QTest::newRow("empty range") << "00:12:00"
                                     << "00:12:00"
                                     << "Invalid End Time"
                                     << "must be after";
    }
    void OkRefusesImpossibleRanges() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, caption);
        QFETCH(QString, message);
        TEditorRig rig;
        TTaskNode* row = rig.Chapters[1];
        rig.Form.tbtnTrimClick(row);
        rig.Form.edtStartTime->setText(start);
        rig.Form.edtEndTime->setText(end);
        rig.Form.btnOKClick();
        QCOMPARE(rig.Dialogs.Asked.size(), 1);
        QCOMPARE(rig.Dialogs.Asked[0].Caption, caption);
        QVERIFY2(rig.Dialogs.Asked[0].Text.contains(message), qPrintable(rig.Dialogs.Asked[0].Text));
        QVERIFY(rig.Form.isVisible());
        QCOMPARE(row->CurStartText, "00:10:00");
        QCOMPARE(row->CurEndText, "00:15:00");
        QCOMPARE(row->CurStart, 600.0);
        QCOMPARE(row->CurEnd, 900.0);
    }

    // Each arrow click moves its thumb one second outward. At Min or Max nothing moves; 660 and
    // 840 become 659 and 841, so the Length is 182 s, shown as 00:03:02.
    void ArrowButtonsWidenTheRange() {
        TEditorRig rig;
        rig.Form.tbtnTrimClick(rig.Chapters[1]);
        rig.Form.sbtnStartTime->click(); // the start at Min, the end at Max: nothing
        rig.Form.sbtnEndTime->click();
        QCOMPARE(rig.Slider(), "600..900 [600 900]");
        rig.Type(rig.Form.edtStartTime, "00:11:00");
        rig.Type(rig.Form.edtEndTime, "00:14:00");
        rig.Form.sbtnStartTime->click();
        rig.Form.sbtnEndTime->click();
        QCOMPARE(rig.Slider(), "600..900 [659 841]");
        QCOMPARE(rig.Boxes(), "00:10:59 00:14:01");
        QCOMPARE(rig.Form.labLength->text(), "Length:00:03:02");
    }

    // Right moves the start thumb from 600 to 601, and Ctrl+Left moves the end thumb from 900 to
    // 899; 298 s shows as 00:04:58.
    void TheSliderMovesTheBoxes() {
        TEditorRig rig;
        rig.Form.tbtnTrimClick(rig.Chapters[1]);
        QVERIFY(QTest::qWaitForWindowExposed(&rig.Form));
        rig.Form.tkbTime->setFocus();
        QTest::keyClick(rig.Form.tkbTime, Qt::Key_Right);
        QTest::keyClick(rig.Form.tkbTime, Qt::Key_Left, Qt::ControlModifier);
        QCOMPARE(rig.Boxes(), "00:10:01 00:14:59");
        QCOMPARE(rig.Form.labLength->text(), "Length:00:04:58");
        // A drag of the end picture grabs the end thumb beneath it.
        const QRect end = rig.Form.tkbTime->Core().ThumbRect(TmkRangeSliderCore::EndThumb);
        // The end point is the end thumb's centre shifted by the pixel distance from position 899
        // to position 720, so the drag should leave that thumb at 720.
        const QPoint to =
            end.center() +
            QPoint(rig.Form.tkbTime->PositionToPixel(720) - rig.Form.tkbTime->PositionToPixel(899), 0);
        QTest::mousePress(rig.Form.tkbTime, Qt::LeftButton, {}, end.center());
        QTest::mouseMove(rig.Form.tkbTime, to);
        QTest::mouseRelease(rig.Form.tkbTime, Qt::LeftButton, {}, to);
        QCOMPARE(rig.Form.tkbTime->MaxPosition(), 720);
        QCOMPARE(rig.Form.edtEndTime->text(), SecondsToTimeText(rig.Form.tkbTime->MaxPosition()));
    }

    // Chapters 1 and 3 are trimmed first. 1300 s and 1400 s read 00:21:40 and 00:23:20.
    void EachOpeningShowsItsRowAndCancelKeepsIt() {
        TEditorRig rig;
        rig.Tasks.SetTrimmedRange(rig.Chapters[0], 100, 200);
        rig.Tasks.SetTrimmedRange(rig.Chapters[2], 1300, 1400);
        rig.Form.tbtnTrimClick(rig.Chapters[0]);
        QCOMPARE(rig.Slider(), "0..600 [100 200]");
        rig.Form.reject();
        rig.Form.tbtnTrimClick(rig.Chapters[2]);
        QCOMPARE(rig.Slider(), "1200..1500 [1300 1400]");
        QCOMPARE(rig.Boxes(), "00:21:40 00:23:20");
        // The slider and the end box are changed and then cancelled, so the reopened form must
        // show the stored range again.
        rig.Form.tkbTime->SetMinPosition(1250);
        rig.Type(rig.Form.edtEndTime, "00:24:00");
        rig.Form.btnCancel->click();
        QVERIFY(!rig.Form.isVisible());
        QCOMPARE(rig.Chapters[2]->CurStart, 1300.0);
        QCOMPARE(rig.Chapters[2]->CurEndText, "00:23:20");
        rig.Form.tbtnTrimClick(rig.Chapters[2]);
        QCOMPARE(rig.Slider(), "1200..1500 [1300 1400]");
    }

    // The editor trims chapter 2 of the sample disc's first title, and the real encoders convert that
    // range and no more.
    void ATrimmedChapterConvertsToItsRange() {
        // Loads the real sample disc, where chapter 2 of title 1 runs from 6 to 12 s, and then
        // trims it through the form.
        QTemporaryDir work;
        TAppContext context;
        context.SetProgramDir(ProgramBinDir() + "/");
        context.WorkDir = work.path() + "/";
        TTaskListModel tasks(context);
        auto library = CreateDvdReadAccess();
        QVERIFY(LoadDisc(SampleDiscDir("pal") + "/", context, tasks, *library).LibraryOpened);
        TTaskNode* chapter = tasks.Title(0)->Children.at(1).get();
        QCOMPARE(chapter->FullStartText + " " + chapter->FullEndText, "00:00:06 00:00:12");

        TScriptedDialogs dialogs;
        TEditTimeForm form(tasks);
        QVERIFY(form.tbtnTrimClick(chapter));
        // The end is typed as 10.5 s, so the range is 7 to 10.5 s and the Length shows 00:00:03.
        QTest::keyClick(form.tkbTime, Qt::Key_Right); // the start to 7 s
        form.edtEndTime->clear();
        QTest::keyClicks(form.edtEndTime, "00:00:10.5");
        QCOMPARE(form.labLength->text(), "Length:00:00:03");
        form.btnOKClick();
        QVERIFY(dialogs.Asked.isEmpty());
        QCOMPARE(chapter->CurStart, 7.0);
        QCOMPARE(chapter->CurEnd, 10.5);

        // Only this chapter is checked, so the run converts one output with the MP4 profile; the
        // output extension comes from the profile's type.
        tasks.SetChecked(chapter, true);
        TRunSettings settings;
        settings.OutputDirText = work.path() + "/";
        settings.ProfileName = "Any Player - MPEG-4 (MP4)";
        const TProfileLoad profile =
            LoadProfileRows(ProfilePath(context.ProgramDir, settings.ProfileName), settings.Grids);
        QVERIFY(profile.Error.isEmpty());
        context.OutputExt = "." + profile.Type;
        TRecordingFrontEnd frontEnd;
        TConversionDriver driver(context, tasks, frontEnd);
        const TRunResult result = driver.Start(settings);
        QCOMPARE(result.Outcome, TRunResult::Completed);
        QCOMPARE(result.Outputs.size(), 1);
        const QJsonObject probe = Probe(result.Outputs[0]);
        qInfo("output %s: %.3f s for the range 7 to 10.5 s", qPrintable(result.Outputs[0]), Duration(probe));
        // The probed duration must lie within one second of the 3.5 s range, and the output must
        // hold both a video and an audio stream.
        QVERIFY2(std::abs(Duration(probe) - 3.5) < 1.0, qPrintable(QString::number(Duration(probe))));
        QVERIFY(!Stream(probe, "video").isEmpty());
        QVERIFY(!Stream(probe, "audio").isEmpty());
    }
};

QTEST_MAIN(EditTimeFormTest)
#include "EditTimeFormTest.moc"
