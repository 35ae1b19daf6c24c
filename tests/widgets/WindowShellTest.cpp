// The window as a user meets it: start-up, opening discs, the task tree and its menu, the prefix and
// Open-DVD dialogs, drag and drop, help and About, and the enabled states through real conversions.
#include "app/DesktopSignals.h"
#include "app/LogindSleepLock.h"
#include "tasks/TaskListModel.h"
#include "app/ui/AboutForm.h"
#include "app/ui/EditDVDVolumeForm.h"
#include "app/ui/HintPanel.h"
#include "app/ui/MainWindow.h"
#include "app/ui/StartScreen.h"
#include "app/ui/TaskHeader.h"
#include "app/ui/TaskTree.h"
#include "dvd/ui/OpenDVDForm.h"
#include "preview/ui/EditTimeForm.h"
#include "profiles/IniFile.h"
#include "profiles/Preferences.h"
#include "profiles/ui/ParamPanel.h"
#include "profiles/ui/ValueListEditor.h"
#include "support/FakePlayback.h"
#include "support/ProgramFolder.h"
#include "support/ScriptedDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDBusUnixFileDescriptor>
#include <QDesktopServices>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolTip>
#include <QtTest>
#include <functional>
#include <poll.h>
#include <unistd.h>

namespace {

// Stands in for the window's sleep lock. It reports itself held for its whole life and signals its
// own destruction through the test's bool, so a test can tell when the window drops the lock it
// was handed.
class TFakeSleepLock : public TSleepLock {
public:
    // Points at a bool owned by the test. The bool must outlive this object, because the
    // destructor writes through it.
    bool* Released;
    explicit TFakeSleepLock(bool* released) : Released(released) {}
    ~TFakeSleepLock() override { *Released = true; }
    bool Held() const override { return true; }
};

// Catches what the window hands to the desktop (help, home page, output folder) instead of opening it.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL that QDesktopServices::openUrl hands over for the three schemes, in the order of
    // the calls.
    QList<QUrl> Opened;
    // Registers this object for file, http and https. QDesktopServices calls the handler method by
    // the name given, so Open must stay a public slot of that name taking one QUrl.
    TUrlCatcher() {
        for (const char* scheme : {"file", "http", "https"})
            QDesktopServices::setUrlHandler(scheme, this, "Open");
    }
    // Unsets the three schemes so later tests reach the desktop's usual handling. This removes
    // whatever handler is registered for them at that moment.
    ~TUrlCatcher() override {
        for (const char* scheme : {"file", "http", "https"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
public slots:
    void Open(const QUrl& url) { Opened << url; }
};

// The login manager's Inhibit on a private bus: records the call and hands out the write end of a pipe,
// whose read end sees the end of file once every copy of the lock is closed.
class TFakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    // The arguments of the last Inhibit call, in the order what, who, why, mode.
    QStringList Call;
    // Read end of the pipe made by the last successful Inhibit call, or -1 before any. The
    // destructor closes it.
    int ReadEnd = -1;
    ~TFakeLogind() override {
        if (ReadEnd >= 0)
            ::close(ReadEnd);
    }
public slots:
    // Exported over D-Bus under the interface named in Q_CLASSINFO, so a client calling Inhibit on
    // that interface reaches this slot. If the pipe cannot be made, the call is still recorded and
    // an invalid descriptor is returned, with ReadEnd left as it was.
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode) {
        Call = {what, who, why, mode};
        int ends[2];
        if (::pipe(ends) != 0)
            return {};
        ReadEnd = ends[0];
        // Because the reply holds its own descriptor, closing ends[1] next leaves the one sent to
        // the caller as the only open write end. The read end then reaches end of file exactly
        // when the receiving side closes it.
        QDBusUnixFileDescriptor lock(ends[1]); // a copy of its own
        ::close(ends[1]);
        return lock;
    }
};

// Records what the window tells the desktop.
class TFakeDesktop : public TDesktopSignals {
public:
    QStringList Notes;                // "summary|body|failed"
    QList<QPair<int, bool>> Progress; // percent, shown
    // Joins the three arguments with '|'. The failed flag goes through arg as a number, so a
    // success reads like "Conversion completed|Title02-Chapter01.mp4|0".
    void Notify(const QString& summary, const QString& body, bool failed) override {
        Notes << QStringLiteral("%1|%2|%3").arg(summary, body).arg(failed);
    }
    // Stores the fraction as a rounded percent, paired with the shown flag: 0.456 becomes 46, 1.0
    // becomes 100.
    void SetTaskBarProgress(double fraction, bool shown) override {
        Progress << qMakePair(qRound(fraction * 100), shown);
    }
};

// True once nothing holds the pipe's write end any more.
bool WriteEndClosed(int readEnd) {
    // A zero timeout makes poll report the present state without waiting.
    pollfd p{readEnd, POLLIN, 0};
    char byte;
    // Readable plus a zero-byte read means end of file, which a pipe reports only after every
    // write end is closed. A still-open writer with nothing written is not readable, so the result
    // is false.
    return ::poll(&p, 1, 0) == 1 && ::read(readEnd, &byte, 1) == 0;
}

// Finds the action by object name and gives null for an unknown name. States uses the result
// without a check, so each name it lists must exist on the window.
QAction* Action(const TMainForm& window, const char* name) {
    return window.findChild<QAction*>(name);
}

// Enabled states of the toolbar, the tree and the right-hand panel, as "name=0/1" texts.
QStringList States(const TMainForm& window) {
    // Names are listed in the same order as in Expected, so the two lists compare entry by entry.
    QStringList states;
    for (const char* name : {"tbtnOpenDVD", "tbtnOpenDir", "tbtnOpenImage", "tbtnStart", "tbtnStop", "tbtnTrim", "tbtnSetting",
                             "tbtnAbout", "tbtnHelp", "tbtnWebsite"})
        states << QStringLiteral("%1=%2").arg(name).arg(Action(window, name)->isEnabled());
    states << QStringLiteral("ltvTask=%1").arg(window.TaskView()->isEnabled());
    states << QStringLiteral("panProfile=%1").arg(window.findChild<QWidget*>("panProfile")->isEnabled());
    return states;
}

QStringList Expected(const QString& enabled) {
    QStringList states;
    // Splits on single spaces; any name missing from the text comes out as 0. For example,
    // Expected("tbtnStop") gives "tbtnStop=1" and "=0" for the other eleven names.
    const QStringList on = enabled.split(' ');
    for (const char* name : {"tbtnOpenDVD", "tbtnOpenDir", "tbtnOpenImage", "tbtnStart", "tbtnStop", "tbtnTrim", "tbtnSetting",
                             "tbtnAbout", "tbtnHelp", "tbtnWebsite", "ltvTask", "panProfile"})
        states << QStringLiteral("%1=%2").arg(name).arg(on.contains(name));
    return states;
}

// No disc listed: everything except Start, Stop and Trim, with the task tree and the right-hand
// panel usable.
const QString kIdle = "tbtnOpenDVD tbtnOpenDir tbtnOpenImage tbtnSetting tbtnAbout tbtnHelp tbtnWebsite ltvTask panProfile";
// A listed disc adds Start and Trim to the idle set; Stop stays off.
const QString kLoaded = kIdle + " tbtnStart tbtnTrim";
// During a run only Stop, About, Help and Website stay on; the tree and the right-hand panel are
// off as well.
const QString kConverting = "tbtnStop tbtnAbout tbtnHelp tbtnWebsite";

// Reads the Output column as the model presents it, so prefix, blank and extension handling show
// exactly as the user sees them.
QString OutputText(TMainForm& window, const TTaskNode* node) {
    return window.Tasks().CellText(*node, TTaskListModel::ColOutput);
}

// Sends enter, move and drop one after another at the same point with the same data, in the order
// a real drag produces them. sendEvent returns only after each event is handled, so the stack-held
// mime data lives long enough for all three.
void Drop(QWidget* target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
}

// Opening with WriteOnly creates the file or empties an existing one. The bytes are flushed when
// the QFile closes at the end of scope.
void WriteFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

// QtTest runs each private slot as its own case, in declaration order. Most cases build their own
// temporary program folder and window, so no state carries between them.
class WindowShellTest : public QObject {
    Q_OBJECT
private slots:
    // Preferences are written before the window exists, because the window reads them while it is
    // being built.
    void StartUpReadsThePreferencesAndShowsTheStartScreen() {
        TProgramFolder folder;
        TIniFile prefs(folder.Path + "Preferences.ini");
        prefs.WriteString("Main", "Version", "3.1");
        prefs.WriteInteger("Main", "Profile", 2);
        prefs.WriteString("Main", "Output Path", "/no/such/folder/");
        bool released = false;
        {
            // Built on the temporary program folder, so the window reads the Preferences.ini just
            // written.
            TMainForm window(nullptr, nullptr, folder.Path);
            // The window takes ownership of the fake lock; released stays false until the window
            // is destroyed at the end of this block.
            window.HoldSleepLock(std::make_unique<TFakeSleepLock>(&released));
            window.show();
            QCOMPARE(window.windowTitle(), QStringLiteral("Velloric DVD Converter V3.1"));
            auto* profile = window.findChild<QComboBox*>("cmbProfile");
            QStringList names;
            for (int i = 0; i < profile->count(); ++i)
                names << profile->itemText(i);
            // File names in alphabetical order, capitals or not.
            QCOMPARE(names, QStringList({"Any Player - MPEG-4 (MP4)", "Audio Only - MP3", "AVI - MPEG-4 Xvid",
                                         "H.264 AAC (MKV)", "H.264 AAC (MP4)", "Keep Original (MKV)",
                                         "WebM - VP8 Vorbis"}));
            // Saved index 2 picks the third name in the case-insensitive order ("any" < "aud" <
            // "avi"), which is "AVI - MPEG-4 Xvid", with the output extension ".avi".
            QCOMPARE(profile->currentIndex(), 2);
            QCOMPARE(window.Context().OutputExt, QStringLiteral(".avi"));
            // A folder that does not exist is still shown exactly as saved, trailing slash
            // included.
            QCOMPARE(window.findChild<QLineEdit*>("edtOutputDir")->text(),
                     QStringLiteral("/no/such/folder/"));

            QCOMPARE(States(window), Expected(kIdle));
            // With no disc, the task area shows its background page and the hint panel stays
            // hidden.
            QCOMPARE(window.findChild<QStackedWidget*>("panTaskArea")->currentWidget()->objectName(),
                     QStringLiteral("panbg"));
            QVERIFY(!window.HintPanel()->isVisible());
            QCOMPARE(window.findChild<QStackedWidget*>("panBottom")->currentWidget()->objectName(),
                     QStringLiteral("panBottomCenter"));
            // The buttons in order, with separators between the groups.
            QStringList toolbar;
            for (QAction* action : window.findChild<QToolBar*>("ToolBar1")->actions())
                toolbar << (action->isSeparator() ? QStringLiteral("|") : action->objectName());
            QCOMPARE(toolbar,
                     QStringList({"tbtnOpenDVD", "tbtnOpenDir", "tbtnOpenImage", "tbtnSaveImage", "|", "tbtnStart", "tbtnStop", "|", "tbtnTrim",
                                  "tbtnSetting", "|", "tbtnAbout", "tbtnHelp", "tbtnWebsite"}));
            QCOMPARE(Action(window, "tbtnTrim")->toolTip(),
                     QStringLiteral("Specify the Start and End Time for ripping"));
            // Normal and disabled pixmaps at 48 by 48 must differ, so a disabled Start button
            // looks different from an enabled one.
            const QIcon icon = Action(window, "tbtnStart")->icon();
            QVERIFY(!icon.pixmap(48, 48, QIcon::Normal).isNull());
            QVERIFY(icon.pixmap(48, 48, QIcon::Normal).toImage() !=
                    icon.pixmap(48, 48, QIcon::Disabled).toImage());
            QVERIFY(!released);
        }
        QVERIFY(released); // the lock goes with the window

        // A saved index beyond the list selects no profile; closing writes -1 back.
        prefs.WriteInteger("Main", "Profile", 7);
        {
            // With seven profiles (indices 0 to 6), a saved 7 leaves the combo box with no
            // selection.
            TMainForm window(nullptr, nullptr, folder.Path);
            window.show();
            QCOMPARE(window.findChild<QComboBox*>("cmbProfile")->currentIndex(), -1);
            window.close();
        }
        // The fallback 9 differs from -1, so this check fails if closing wrote no Profile key at
        // all.
        QCOMPARE(TIniFile(folder.Path + "Preferences.ini").ReadInteger("Main", "Profile", 9), -1);
    }

    void CommandLineAndLoadingTheSampleDisc() {
        TProgramFolder folder;
        TMainForm window(nullptr, nullptr, folder.Path);
        window.show();
        window.OpenCommandLine({SampleDiscDir("ntsc") + "/VIDEO_TS"}); // a folder without its "/"
        // The disc path gains the trailing "/" that the command-line entry lacked.
        QCOMPARE(window.Context().DVDInformation.DiscPath, SampleDiscDir("ntsc") + "/VIDEO_TS/");
        QCOMPARE(window.findChild<QStackedWidget*>("panTaskArea")->currentWidget(), window.TaskView());
        TTaskListModel& tasks = window.Tasks();
        QCOMPARE(tasks.TitleCount(), 3);
        // After loading, exactly one row is checked: the first title.
        QCOMPARE(tasks.CheckedRows(), std::vector<TTaskNode*>{tasks.Title(0)}); // the longest title
        QCOMPARE(States(window), Expected(kLoaded));
        QTRY_VERIFY(!window.HintPanel()->isVisible()); // shrunk away after the load

        // An entry that names nothing leaves the list as it is.
        window.OpenCommandLine({"/no/such/disc"});
        QCOMPARE(tasks.TitleCount(), 3);
    }

    void HintPanelSlidesWithoutHoldingTheWindow() {
        TProgramFolder folder;
        TMainForm window(nullptr, nullptr, folder.Path);
        window.show();
        THintPanel* hint = window.HintPanel();
        // ShowHintPanel returns while the panel is still growing. The growth runs on the event
        // loop, which QTRY_COMPARE keeps spinning until the panel reaches full height.
        window.ShowHintPanel("Opening the DVD.   Please wait....");
        QVERIFY(hint->isVisible());
        QVERIFY(hint->height() < THintPanel::FullHeight); // returned before the panel was grown
        // The turn-off check box stays hidden for this message.
        QVERIFY(!hint->chkTurnoff->isVisible());
        QTRY_COMPARE(hint->height(), THintPanel::FullHeight);
        QCOMPARE(hint->labHint->text(), QStringLiteral("Opening the DVD.   Please wait...."));
        const QWidget* area = hint->parentWidget();
        // geometry().bottom() is top plus height minus one, so matching the area's height minus
        // one puts the panel's lower edge on the area's lower edge.
        QCOMPARE(hint->geometry().bottom(), area->height() - 1);
        // Centred horizontally: a panel 400 wide in an area 800 wide sits at x 200, and integer
        // halving rounds an odd gap down.
        QCOMPARE(hint->x(), (area->width() - hint->width()) / 2);
        window.HideHintPanel();
        // Hiding animates too, so the panel stays visible until the shrink has finished.
        QVERIFY(hint->isVisible());
        QTRY_VERIFY(!hint->isVisible());
    }

    void TreeColumnsCheckBoxesAndPopupMenu() {
        TProgramFolder folder;
        TScriptedDialogs dialogs;
        auto player = std::make_unique<TFakePlayback>();
        TFakePlayback& playback = *player;
        // The window owns the fake player from here on. The playback reference reads its calls and
        // state and stays valid while the window lives.
        TMainForm window(nullptr, nullptr, folder.Path, {}, std::move(player));
        window.show();
        TTaskTree* tree = window.TaskTree();
        QCOMPARE(tree->header()->count(), 5);
        // Widths of the five tree columns at start, from Title to the last one.
        const int widths[] = {175, 80, 80, 200, 10};
        for (int c = 0; c < 5; ++c)
            QCOMPARE(tree->header()->sectionSize(c), widths[c]);

        // An empty list: the check entries and the prefix entry are disabled, the rest enabled.
        tree->UpdateMenuStates();
        for (QAction* a : {tree->pmiCheckAll, tree->pmiUncheck, tree->pmiDVDVolume})
            QVERIFY(!a->isEnabled());
        for (QAction* a : {tree->pmiOpenDVD, tree->pmiOpenDir, tree->pmiOpenImage, tree->pmiTrimTime})
            QVERIFY(a->isEnabled());
        // In an action text, "&&" shows as a single "&" instead of marking a shortcut letter.
        QCOMPARE(tree->pmiTrimTime->text(), QStringLiteral("Edit Start && End Time"));

        window.OpenDiscFolder(SampleDiscDir("pal") + "/");
        TTaskListModel& tasks = window.Tasks();
        tree->UpdateMenuStates();
        for (QAction* a : {tree->pmiCheckAll, tree->pmiUncheck, tree->pmiDVDVolume})
            QVERIFY(a->isEnabled());
        // Rows are drawn at the tree's fixed row height.
        QCOMPARE(tree->visualRect(tasks.IndexOf(tasks.Title(0))).height(), TTaskTree::RowHeight);

        // Lists checked rows in model order: a chapter as "Title/Chapter", a title by its bare
        // name.
        const auto checked = [&] {
            QStringList names;
            for (TTaskNode* node : tasks.CheckedRows())
                names << (node->Parent ? node->Parent->ShortName + "/" : QString()) + node->ShortName;
            return names;
        };
        tree->pmiCheckChapter->trigger(); // also chapters of collapsed titles
        QCOMPARE(checked().size(), 1 + 4 + 2 + 3);
        tree->pmiUncheck->trigger();
        QVERIFY(checked().isEmpty());
        // Titles only; no chapter row is checked.
        tree->pmiCheckTitle->trigger();
        QCOMPARE(checked(), QStringList({"Title01", "Title02", "Title03"}));
        tree->pmiCheckTitleChapter->trigger();
        QCOMPARE(checked().size(), 3 + 4 + 2 + 3);
        tree->pmiUncheck->trigger();

        // Space flips the focused row's box from any column, and focuses the lists on it.
        tree->setFocus();
        // The current cell is in the Output column, not the check-box column, to show that Space
        // acts on the whole row.
        tree->setCurrentIndex(tasks.IndexOf(tasks.Title(1)->Children[1].get(), TTaskListModel::ColOutput));
        QTest::keyClick(tree, Qt::Key_Space);
        QCOMPARE(checked(), QStringList({"Title02/Chapter02"}));
        QTest::keyClick(tree, Qt::Key_Space);
        QVERIFY(checked().isEmpty());
        // A click on a box checks that row and makes it the focused one.
        const QModelIndex title3 = tasks.IndexOf(tasks.Title(2));
        const QRect row = tree->visualRect(title3);
        QStyleOptionViewItem option;
        option.initFrom(tree);
        option.rect = row;
        option.features = QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, box.center());
        QCOMPARE(checked(), QStringList({"Title03"}));
        // The click also moves the focus, and the audio list then shows the third title's tracks.
        QCOMPARE(tasks.FocusedRow(), tasks.Title(2));
        QCOMPARE(window.findChild<QComboBox*>("cmbAudio")->currentText(), QStringLiteral("French AC3 2ch"));

        // A double click on a row plays it in the preview below the grids, after the first-use notice.
        QVERIFY(window.PreviewPanel()->isVisible());
        // The preview widget sits inside the right-hand panel.
        QCOMPARE(window.PreviewPanel()->parentWidget(), window.findChild<QWidget*>("panProfile"));
        // Clears earlier dialog and playback records, so the counts below cover only this double
        // click.
        dialogs.Asked.clear();
        playback.Take();
        QSignalSpy play(&window, &TMainForm::PlayRequested);
        const QPoint row1 =
            tree->visualRect(tasks.IndexOf(tasks.Title(0), TTaskListModel::ColOutput)).center();
        // The single click waits 500 ms before it is sent, so it is not paired with the earlier
        // box click. The double click that follows then lands on the first title's row.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, row1, 500);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, row1);
        // Exactly one play request, with exactly one first-use notice shown before playing.
        QCOMPARE(play.count(), 1);
        QCOMPARE(dialogs.Asked.size(), 1);
        QVERIFY(dialogs.Asked[0].Text.startsWith("This product is not designed for playing DVD movies"));
        const QStringList calls = playback.Take();
        // The player renders the disc's VIDEO_TS.IFO and plays title 1, the number of the first
        // title.
        QVERIFY2(calls.contains("Render " + window.DiscPath() + "VIDEO_TS.IFO"), qPrintable(calls.join('|')));
        QVERIFY2(calls.contains("PlayTitle 1"), qPrintable(calls.join('|')));
        QVERIFY(calls.contains("Subpictures off")); // the subtitle list shows "None"
        QCOMPARE(playback.State(), TDvdPlayback::Playing);

        // Trim and the popup entry open the time editor on the focused row.
        QSignalSpy trim(&window, &TMainForm::TrimRequested);
        // The popup entry opens the time editor on the focused row, which is the first title after
        // the double click.
        tree->pmiTrimTime->trigger();
        QVERIFY(window.EditTimeForm()->isVisible());
        QCOMPARE(window.EditTimeForm()->Row(), tasks.Title(0));
        window.EditTimeForm()->reject();
        tree->setCurrentIndex(tasks.IndexOf(tasks.Title(1)->Children[1].get()));
        // The toolbar button reaches the same editor for the newly focused chapter. Both routes
        // emit TrimRequested, which is why the count is 2.
        Action(window, "tbtnTrim")->trigger();
        QCOMPARE(trim.count(), 2);
        QCOMPARE(window.EditTimeForm()->Row(), tasks.Title(1)->Children[1].get());
        window.EditTimeForm()->reject();

        // Opening a disc stops the preview first.
        window.OpenDiscFolder(SampleDiscDir("pal") + "/");
        QCOMPARE(playback.State(), TDvdPlayback::Stopped);
    }

    void HeaderBackgroundIsTheTileShiftedOnePixel() {
        // Each pixel gets its own colour from x and y, so every compared pixel identifies the one
        // tile pixel it came from.
        QImage tile(16, 17, QImage::Format_ARGB32);
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 16; ++x)
                tile.setPixel(x, y, qRgb(x * 10, y * 10, 100));
        const QImage cell = TTaskHeader::TiledBackground(QPixmap::fromImage(tile), {40, 22});
        QCOMPARE(cell.size(), QSize(40, 22));
        // The tiling is shifted one pixel to the right, so cell x maps to tile x (x - 1) mod 16.
        // Cell x 1 gives tile x 0, x 17 gives 0, and x 16 gives 15.
        QCOMPARE(cell.pixel(1, 0), tile.pixel(0, 0));
        QCOMPARE(cell.pixel(17, 3), tile.pixel(0, 3));
        QCOMPARE(cell.pixel(16, 5), tile.pixel(15, 5));
        QCOMPARE(cell.pixel(5, 17), tile.pixel(4, 0)); // the second row of tiles starts at the top again
        // At x 0 the shift wraps around to the tile's last column, because (0 - 1) mod 16 is 15.
        QCOMPARE(cell.pixel(0, 2), tile.pixel(15, 2));
    }

    void TitleColumnTakesTheWidthGainedAndCutTextsShowWhole() {
        TProgramFolder folder;
        TMainForm window(nullptr, nullptr, folder.Path);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The folder is given without a trailing slash, unlike in the tree test.
        window.OpenDiscFolder(SampleDiscDir("pal"));
        TTaskTree* tree = window.TaskTree();
        QHeaderView* header = tree->header();
        TTaskListModel& tasks = window.Tasks();
        QTRY_VERIFY(tree->isVisible());
        const int height = window.height();
        // The fixed widths of the four columns after Title, 370 pixels in all.
        const int others = 80 + 80 + 200 + 10;
        // At the smallest width the window allows with this disc, no title is cut.
        QCoreApplication::processEvents();
        // Asking for 100 pixels leaves the window at its minimum width, which is then read back as
        // least.
        window.resize(100, height); // held at the smallest it allows
        QCoreApplication::processEvents();
        const int least = window.width();
        QVERIFY(least > 100);
        const TTaskNode* title = tasks.Title(0);
        // The title needs its own size hint plus the tree's indentation for its row.
        const int titleNeeds = tree->sizeHintForIndex(tasks.IndexOf(title)).width() + tree->indentation();
        QVERIFY2(header->sectionSize(TTaskListModel::ColTitle) >= titleNeeds,
                 qPrintable(QStringLiteral("%1 < %2").arg(header->sectionSize(TTaskListModel::ColTitle)).arg(titleNeeds)));
        // The header fits in the viewport, so nothing scrolls sideways even at the minimum width.
        QVERIFY(tree->viewport()->width() >= header->length());
        // Nor a value of Keep Original's grids, whose "Copy (original)" is the longest a profile shows.
        window.findChild<QComboBox*>("cmbProfile")->setCurrentText("Keep Original (MKV)");
        window.resize(100, height);
        QCoreApplication::processEvents();
        TValueListEditor* video = window.Params()->Grid(TParamGrids::Video);
        // The grids scroll inside the panel: what shows of the value column holds the text.
        QWidget* shown = window.Params()->viewport();
        // Maps the value column's left edge from the Video grid into the panel's scrolled
        // viewport, then clips its right edge to what that viewport shows. The visible part must
        // be wider than the longest value text.
        const int valuesFrom =
            video->viewport()->mapTo(shown, QPoint(video->columnViewportPosition(1), 0)).x();
        const int valuesTo = std::min(valuesFrom + video->columnWidth(1), shown->width());
        QVERIFY2(valuesTo - valuesFrom > video->fontMetrics().horizontalAdvance("Copy (original)"),
                 qPrintable(QStringLiteral("%1 px shown").arg(valuesTo - valuesFrom)));
        // Going back to the first profile lets the minimum width fall back to what the disc alone
        // needs.
        window.findChild<QComboBox*>("cmbProfile")->setCurrentIndex(0);
        window.resize(100, height);
        QCoreApplication::processEvents();
        QCOMPARE(window.width(), least);

        // The Title column takes the width the other columns leave; the other columns keep theirs.
        for (const int gain : {300, 120, 0, 40}) {
            window.resize(least + gain, height);
            QTRY_COMPARE(window.width(), least + gain);
            QCoreApplication::processEvents();
            QCOMPARE(header->sectionSize(TTaskListModel::ColTitle), tree->viewport()->width() - others);
            for (const auto& [column, width] : {std::pair{1, 80}, {2, 80}, {3, 200}, {4, 10}})
                QCOMPARE(header->sectionSize(column), width);
        }
        // A width the user drags the column to is the one that follows the window from then on.
        header->resizeSection(TTaskListModel::ColTitle, 250);
        const int dragged = tree->width();
        window.resize(least + 140, height);
        QTRY_COMPARE(window.width(), least + 140);
        QCoreApplication::processEvents();
        QCOMPARE(header->sectionSize(TTaskListModel::ColTitle), 250 + tree->width() - dragged);

        // A window that opens large (as a restart at the size it was closed at) fills the row at once.
        TMainForm large(nullptr, nullptr, folder.Path);
        large.resize(1300, 820);
        large.show();
        QVERIFY(QTest::qWaitForWindowExposed(&large));
        large.OpenDiscFolder(SampleDiscDir("pal"));
        QCoreApplication::processEvents();
        QCOMPARE(large.TaskTree()->header()->sectionSize(TTaskListModel::ColTitle),
                 large.TaskTree()->viewport()->width() - others);

        // A text cut where the user narrowed the column shows whole in its tooltip; a text that fits has none.
        const auto hover = [&](const TTaskNode* row) {
            const QPoint at = tree->visualRect(tasks.IndexOf(row)).center();
            QHelpEvent help(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(tree->viewport(), &help);
        };
        // Expanded so the first chapter row is on screen to hover over.
        tree->expand(tasks.IndexOf(title));
        const QString whole = tasks.CellText(*title, TTaskListModel::ColTitle);
        window.resize(least, height);
        QTRY_COMPARE(window.width(), least);
        // At the minimum width, 170 pixels cut the title's text while the chapter row still fits,
        // as the hover table expects.
        header->resizeSection(TTaskListModel::ColTitle, 170);
        const struct {
            int Gain;
            const TTaskNode* Row;
            bool Shown;
        } hovers[] = {{0, title, true}, {0, title->Children[0].get(), false}, {300, title, false}};
        for (const auto& h : hovers) {
            window.resize(least + h.Gain, height);
            QTRY_COMPARE(window.width(), least + h.Gain);
            QCoreApplication::processEvents();
            hover(h.Row);
            if (h.Shown) {
                QTRY_VERIFY(QToolTip::isVisible());
                QCOMPARE(QToolTip::text(), whole);
            } else {
                QTRY_VERIFY(!QToolTip::isVisible());
            }
        }
    }

    void PrefixDialogOkAndCancel() {
        TProgramFolder folder;
        TMainForm window(nullptr, nullptr, folder.Path);
        window.show();
        window.OpenDiscFolder(SampleDiscDir("pal"));
        // The third chapter of the first title; its Output text carries the prefix.
        TTaskNode* chapter = window.Tasks().Title(0)->Children[2].get();
        TEditDVDVolumeForm* form = window.EditDVDVolumeForm();
        QCOMPARE(form->windowTitle(), QStringLiteral("Edit the DVD Volume"));
        struct Step {
            const char* Typed;
            bool Ok;
            const char* Shown; // the Output File text afterwards
        };
        const Step steps[] = {
            {"MOVIE", true, "MOVIE-Title01-Chapter03.mp4"},
            {"OTHER", false, "MOVIE-Title01-Chapter03.mp4"}, // Cancel leaves the prefix
            {"", true, "Title01-Chapter03.mp4"},             // empty: no leading "-"
            {" ", true, " -Title01-Chapter03.mp4"},          // a blank is kept
            {"AC/DC", true, "AC_DC-Title01-Chapter03.mp4"},  // no "/" can reach a file name
        };
        // The prefix last accepted with OK, which the dialog must offer again when it reopens.
        QString previous;
        // Each step opens the dialog from the popup, checks that it is modal and shows the prefix
        // in force, then types and confirms or cancels.
        for (const Step& step : steps) {
            window.TaskTree()->pmiDVDVolume->trigger();
            QVERIFY(form->isVisible());
            QVERIFY(form->isModal());
            QCOMPARE(form->edtDVDVolume->text(), previous); // the prefix in force
            form->edtDVDVolume->setText(step.Typed);
            (step.Ok ? form->btnOK : form->btnCancel)->click();
            QVERIFY(!form->isVisible());
            QCOMPARE(OutputText(window, chapter), QString(step.Shown));
            if (step.Ok)
                previous = step.Typed;
        }
        QCOMPARE(window.Context().DVDInformation.OutputPrefix, QStringLiteral("AC/DC")); // kept as typed
    }

    void OpenDvdDialogOnFixtureFiles() {
        TProgramFolder folder;
        QTemporaryDir dir;
        // sr0 holds the sample disc, mounted; sr1 is empty.
        const QString mounts = dir.filePath("mounts");
        // Writes one mounts-table line where a space in the mount point is written as the octal
        // escape \040, so a sample path containing spaces still reads back whole.
        WriteFile(mounts,
                  ("/dev/sr0 " + SampleDiscDir("pal").replace(" ", "\\040") + " udf ro 0 0\n").toLocal8Bit());
        TDriveSources sources;
        // A drive-list fixture naming the two drives sr0 and sr1.
        sources.CdromInfoPath = QStringLiteral(VELLORIC_SOURCE_DIR) + "/tests/data/drives/cdrom-info-two";
        sources.MountsPath = mounts;
        // A folder that does not exist.
        sources.ByLabelDir = dir.filePath("none");
        QString label = "MY_DISC";
        // label is captured by reference, so changing it later changes what the next read returns.
        // Only /dev/sr0 has a label; every other device gets none.
        sources.ReadLabel = [&label](const QString& device) {
            return device == "/dev/sr0" ? std::optional<QString>(label) : std::nullopt;
        };
        TScriptedDialogs dialogs;
        TMainForm window(nullptr, nullptr, folder.Path, sources);
        window.show();
        TOpenDVDForm* form = window.OpenDVDForm();
        Action(window, "tbtnOpenDVD")->trigger();
        QVERIFY(form->isVisible());
        QCOMPARE(form->windowTitle(), QStringLiteral("Open a DVD"));
        QCOMPARE(form->cmbDrive->count(), 2);
        // A mounted drive is listed by its mount point plus "/" and its label in brackets. A drive
        // with nothing mounted is listed by device, with "[No Disc]".
        QCOMPARE(form->cmbDrive->itemText(0), SampleDiscDir("pal") + "/ [MY_DISC]");
        QCOMPARE(form->cmbDrive->itemText(1), QStringLiteral("/dev/sr1 [No Disc]"));
        QCOMPARE(form->cmbDrive->currentIndex(), 0);

        // The empty drive: the dialog says so and stays open.
        form->cmbDrive->setCurrentIndex(1);
        // Open on sr1 looks for the device path followed by "/VIDEO_TS/", fails, says so, and
        // keeps the form open for another choice.
        form->btnOpen->click();
        QCOMPARE(dialogs.Asked.size(), 1);
        QCOMPARE(dialogs.Asked[0].Caption, QStringLiteral("No DVD Detected."));
        QCOMPARE(dialogs.Asked[0].Text,
                 QStringLiteral("/dev/sr1/VIDEO_TS/ is not found. Please insert a DVD disc."));
        QVERIFY(form->isVisible());

        // Refresh sees a changed label; Open closes the dialog, sets the prefix and loads the disc.
        label = "HOLIDAY [2019]";
        // Refresh reads the labels again, so the new label, brackets and all, appears inside the
        // outer brackets.
        form->btnRefresh->click();
        QCOMPARE(form->cmbDrive->itemText(0), SampleDiscDir("pal") + "/ [HOLIDAY [2019]]");
        form->btnOpen->click();
        QVERIFY(!form->isVisible());
        // The label becomes the output prefix unchanged, and the disc loads from the mount point's
        // VIDEO_TS.
        QCOMPARE(window.Context().DVDInformation.OutputPrefix, QStringLiteral("HOLIDAY [2019]"));
        QCOMPARE(window.Context().DVDInformation.DiscPath, SampleDiscDir("pal") + "/VIDEO_TS/");
        QCOMPARE(OutputText(window, window.Tasks().Title(0)), QStringLiteral("HOLIDAY [2019]-Title01.mp4"));

        // Opening a folder afterwards sets the prefix afresh: a folder gives none.
        window.OpenDiscFolder(SampleDiscDir("ntsc"));
        QCOMPARE(window.Context().DVDInformation.OutputPrefix, QString());
        QCOMPARE(OutputText(window, window.Tasks().Title(0)), QStringLiteral("Title01.mp4"));

        // No drive at all: the list says so and Open cannot be pressed; pressed anyway, it says the same.
        sources.CdromInfoPath = dir.filePath("absent");
        // A separate form built from the same sources, now pointing at a drive-list file that does
        // not exist.
        TOpenDVDForm bare(nullptr, sources);
        bare.show();
        QCOMPARE(bare.cmbDrive->count(), 0);
        QCOMPARE(bare.cmbDrive->placeholderText(), QStringLiteral("No optical drive found"));
        QVERIFY(!bare.btnOpen->isEnabled());
        // Calls the handler directly, because a disabled button cannot be clicked.
        bare.btnOpenClick();
        QCOMPARE(dialogs.Asked.last().Text,
                 QStringLiteral("No optical drive was found. Open a folder or a disc image instead."));
        // A drive that appears is offered at the next Refresh.
        sources.CdromInfoPath = QStringLiteral(VELLORIC_SOURCE_DIR) + "/tests/data/drives/cdrom-info-two";
        // A new form reads the restored drive list when it is built, and so enables Open.
        TOpenDVDForm later(nullptr, sources);
        later.show();
        QVERIFY(later.btnOpen->isEnabled());
    }

    void AFailedOpenLeavesTheListedDiscAsItWas() {
        TProgramFolder folder;
        TScriptedDialogs dialogs;
        TMainForm window(nullptr, nullptr, folder.Path);
        window.show();
        window.OpenDiscFolder(SampleDiscDir("pal"));
        TTaskListModel& tasks = window.Tasks();
        // Checked, trimmed and with a track chosen.
        tasks.SetChecked(tasks.Title(1), true);
        TTaskNode* chapter = tasks.Title(0)->Children[1].get();
        // Moves each end of the chapter's full range inward by one, so its start and end texts
        // differ from the untrimmed ones.
        tasks.SetTrimmedRange(chapter, chapter->FullStart + 1, chapter->FullEnd - 1);
        window.TaskView()->setCurrentIndex(tasks.IndexOf(tasks.Title(0)));
        auto* audio = window.findChild<QComboBox*>("cmbAudio");
        audio->setCurrentIndex(1);
        // setCurrentIndex emits no activated signal, since Qt sends that only for user choices. It
        // is emitted here so the window takes the track as chosen.
        emit audio->activated(1);
        // A snapshot of everything a failed open must leave alone: disc path, window title, audio
        // choice and count, and each row's output name, check and trim texts.
        const auto listed = [&] {
            QStringList state{window.Context().DVDInformation.DiscPath, window.windowTitle(),
                              audio->currentText(), QString::number(audio->count())};
            for (const TTaskNode* row : tasks.Rows())
                state << QStringLiteral("%1 %2 %3-%4").arg(row->OutputName).arg(row->Checked).arg(row->CurStartText, row->CurEndText);
            return state;
        };
        const QStringList before = listed();
        // Two rows are checked before the failed opens.
        QCOMPARE(tasks.CheckedRows().size(), size_t(2));

        // A folder without a disc, and one whose information files are not a disc's.
        QTemporaryDir empty, broken;
        // The broken folder holds the three file names a disc uses, each filled with 4096 'x'
        // bytes. The files exist but are not disc information.
        QDir().mkpath(broken.filePath("VIDEO_TS"));
        for (const char* name : {"VIDEO_TS.IFO", "VTS_01_0.IFO", "VTS_01_1.VOB"})
            WriteFile(broken.filePath(QStringLiteral("VIDEO_TS/") + name), QByteArray(4096, 'x'));
        for (const QString& path : {empty.path(), broken.path()}) {
            dialogs.Asked.clear();
            window.OpenDiscFolder(path);
            QCOMPARE(dialogs.Asked.size(), 1); // why, in a message
            QCOMPARE(listed(), before);
            QCOMPARE(States(window), Expected(kLoaded));
            // The focused row is kept as well.
            QCOMPARE(tasks.FocusedRow(), tasks.Title(0));
        }
        // Asked is cleared before each folder, so Asked[0] is now the broken folder's message, and
        // it must name that folder's path.
        QVERIFY(dialogs.Asked[0].Text.contains(broken.path()));

        // A disc that opens replaces the list, and the lists show no track of the old one.
        window.OpenDiscFolder(SampleDiscDir("ntsc"));
        QCOMPARE(window.Context().DVDInformation.Standard, QStringLiteral("NTSC"));
        // A newly opened disc clears the focus, and the audio list stays empty until a row is
        // focused.
        QCOMPARE(tasks.FocusedRow(), nullptr);
        QCOMPARE(audio->count(), 0);
    }

    void DragAndDropOpensTheFirstItemUnlessConverting() {
        TProgramFolder folder;
        TMainForm window(nullptr, nullptr, folder.Path);
        window.show();
        // Three items are dropped and only the first one is opened.
        Drop(&window, {QUrl::fromLocalFile(SampleDiscDir("ntsc")), QUrl::fromLocalFile(SampleDiscDir("pal")),
                       QUrl::fromLocalFile("/tmp")});
        QTRY_COMPARE(window.Context().DVDInformation.Standard, QStringLiteral("NTSC"));
        // A short wait, so an open of a later item would show up before the check.
        QTest::qWait(50);
        QCOMPARE(window.Context().DVDInformation.DiscPath, SampleDiscDir("ntsc") + "/VIDEO_TS/");
        // A dropped file opens its folder; something that is not there is ignored.
        Drop(&window, {QUrl::fromLocalFile(SampleDiscDir("pal") + "/VIDEO_TS/VTS_01_0.IFO")});
        QTRY_COMPARE(window.Context().DVDInformation.Standard, QStringLiteral("PAL"));
        // The first item does not exist, and the valid NTSC folder after it is not opened either.
        Drop(&window, {QUrl::fromLocalFile("/no/such/folder"), QUrl::fromLocalFile(SampleDiscDir("ntsc"))});
        QTest::qWait(50);
        QCOMPARE(window.Context().DVDInformation.Standard, QStringLiteral("PAL"));

        // While a conversion runs, a drop opens nothing and says why.
        QTemporaryDir out;
        // Read by the fake first stage: a slow run of 60 steps, long enough for the timer below to
        // fire during it.
        qputenv("FAKE_STAGE1", "slow");
        qputenv("FAKE_STAGE1_STEPS", "60");
        TScriptedDialogs dialogs;
        window.findChild<QLineEdit*>("edtOutputDir")->setText(out.path());
        bool dropped = false;
        // tbtnStartClick returns only when the run is over, so the drop is scheduled on the event
        // loop to fire while the conversion is running.
        QTimer::singleShot(300, &window, [&] {
            QVERIFY(window.Driver().Running());
            Drop(&window, {QUrl::fromLocalFile(SampleDiscDir("ntsc"))});
            QTimer::singleShot(100, &window, [&] { dropped = true; });
        });
        window.tbtnStartClick();
        qunsetenv("FAKE_STAGE1");
        qunsetenv("FAKE_STAGE1_STEPS");
        // Shows that the timer really fired during the run.
        QVERIFY(dropped);
        QTest::qWait(50);
        QCOMPARE(window.Context().DVDInformation.Standard, QStringLiteral("PAL"));
        // Two messages: the refusal of the drop, then the completion notice.
        QCOMPARE(dialogs.Asked.size(), 2);
        QCOMPARE(dialogs.Asked[0].Text, QStringLiteral("A disc cannot be opened while a conversion runs. Stop it, or "
                                                       "wait until it is over, and drop the disc again."));
        QCOMPARE(dialogs.Asked.last().Text.section("\n\n", 0, 0), QStringLiteral("The conversion is completed successfully."));
    }

    void ToolbarKeysWithTheirTooltipsAndEscapeAsksBeforeItStops() {
        TProgramFolder folder;
        TScriptedDialogs dialogs;
        TMainForm window(nullptr, nullptr, folder.Path);
        window.show();
        // Key sequences are sent to the window only once it is active, so the test waits for that.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.OpenDiscFolder(SampleDiscDir("pal"));
        // Nothing is checked, so Ctrl+Return ends at the "No Title or Chapter checked" message
        // instead of starting a run.
        window.Tasks().RunCheckCommand(TCheckCommand::UncheckAll);
        // Caption of the last message, or empty when none was shown.
        const auto asked = [&] { return dialogs.Asked.isEmpty() ? QString() : dialogs.Asked.last().Caption; };
        const struct {
            const char* Action;
            const char* Tip;
            QKeySequence Key;
            std::function<bool()> Done; // what the key did
        } keys[] = {
            {"tbtnOpenDir", "Open a Directory (Ctrl+O)", QKeySequence("Ctrl+O"),
             [&] { return asked() == "Please specify a DVD-ROM"; }},
            {"tbtnOpenImage", "Open a Disc Image (.iso) (Ctrl+I)", QKeySequence("Ctrl+I"),
             [&] { return asked() == "Please specify a DVD image"; }},
            {"tbtnStart", "Start to rip (Ctrl+Return)", QKeySequence("Ctrl+Return"),
             [&] { return asked() == "No Title or Chapter checked"; }},
            {"tbtnHelp", "Help (F1)", QKeySequence(Qt::Key_F1),
             [&] { return dialogs.Opened.size() == 1 && dialogs.Opened[0].toLocalFile() == window.Context().Paths.HelpFile(); }},
            {"tbtnSetting", "Preference & Settings (Ctrl+,)", QKeySequence("Ctrl+,"),
             [&] { return window.SettingForm()->isVisible(); }},
        };
        // For each action, the tooltip must name its key, and the key must do what Done checks,
        // with both dialog records cleared first.
        for (const auto& k : keys) {
            QCOMPARE(Action(window, k.Action)->toolTip(), QString(k.Tip));
            dialogs.Asked.clear();
            dialogs.Opened.clear();
            QTest::keySequence(&window, k.Key);
            QVERIFY2(k.Done(), k.Action);
        }
        // The settings form took the activation; the window is made active again so Escape reaches
        // it.
        window.SettingForm()->close();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(Action(window, "tbtnStop")->toolTip(), QStringLiteral("Stop ripping (Esc)"));

        // Escape outside a run does nothing; during one it asks, and stops only on Yes.
        dialogs.Asked.clear();
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(dialogs.Asked.isEmpty());
        QTemporaryDir out;
        window.findChild<QLineEdit*>("edtOutputDir")->setText(out.path());
        window.Tasks().SetChecked(window.Tasks().Title(0), true);
        qputenv("FAKE_STAGE1", "slow");
        // 400 steps keep the run going past both Escape presses, at 300 and 600 ms.
        qputenv("FAKE_STAGE1_STEPS", "400");
        // The first stop question gets No, the second Yes.
        dialogs.Answers = {Dialogs::TAnswer::No, Dialogs::TAnswer::Yes};
        bool runningAfterNo = false;
        QTimer::singleShot(300, &window, [&] {
            QTest::keyClick(&window, Qt::Key_Escape);
            // Read right after the No answer: the run must still be converting.
            runningAfterNo = window.Driver().ConvertState() == TConversionDriver::Converting;
            QTimer::singleShot(300, &window, [&] { QTest::keyClick(&window, Qt::Key_Escape); });
        });
        window.tbtnStartClick();
        qunsetenv("FAKE_STAGE1");
        qunsetenv("FAKE_STAGE1_STEPS");
        QVERIFY(runningAfterNo);
        // Two stop questions with the same text, then the cancel notice.
        QCOMPARE(dialogs.Asked.size(), 3);
        QVERIFY(dialogs.Asked[0].Text.startsWith("Stop the conversion?"));
        QCOMPARE(dialogs.Asked[1].Text, dialogs.Asked[0].Text);
        QCOMPARE(dialogs.Asked[2].Caption, QStringLiteral("Cancel"));
    }

    void SplitterMovesTheButtonsWithTheSettingsPanel() {
        TProgramFolder folder;
        TMainForm window(nullptr, nullptr, folder.Path);
        window.resize(900, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* splitter = window.findChild<QSplitter*>("panSplitterHost");
        QWidget* profile = window.findChild<QWidget*>("panProfile");
        QCOMPARE(splitter->handle(1)->objectName(), QStringLiteral("panSplitter"));
        // The designed 200 pixels, or what the profile's grids need where that is more.
        const int first = profile->width();
        QVERIFY(first >= 200 && first <= 220);
        // Left edge of a named widget in window coordinates.
        const auto x = [&](const char* name) {
            QWidget* w = window.findChild<QWidget*>(name);
            return w->mapTo(&window, QPoint(0, 0)).x();
        };
        const int setting = x("bbtnSetting"), browse = x("bbtnBrowser"), open = x("bbtnOpen");
        QCOMPARE(setting, open); // the right-hand buttons line up
        // The bar dragged 20 pixels to the left.
        QWidget* bar = splitter->handle(1);
        const QPoint grip(bar->width() / 2, bar->height() / 2);
        QTest::mousePress(bar, Qt::LeftButton, {}, grip);
        // A move event that holds LeftButton among its buttons but has no button change of its
        // own. It is sent straight to the handle, so the splitter drags while the press is held.
        QMouseEvent move(QEvent::MouseMove, QPointF(grip - QPoint(20, 0)),
                         bar->mapToGlobal(QPointF(grip - QPoint(20, 0))), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &move);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, grip - QPoint(20, 0));
        // Moving the handle 20 pixels left widens the right-hand panel by 20 and shifts its three
        // buttons left by the same amount.
        QCOMPARE(profile->width(), first + 20);
        QCOMPARE(x("bbtnSetting"), setting - 20);
        QCOMPARE(x("bbtnBrowser"), browse - 20);
        QCOMPARE(x("bbtnOpen"), open - 20);
        // A wider window goes to the task list; the right-hand panel keeps its width.
        window.resize(1000, 600);
        // The extra 100 pixels all go to panMain, while the panel keeps first + 20.
        QTRY_COMPARE(window.findChild<QWidget*>("panMain")->width(), 1000 - 10 - 10 - (first + 20));
        QCOMPARE(profile->width(), first + 20);
    }

    void HelpWebsiteLinkAndAbout() {
        // The real program folder, which holds the help files.
        TProgramFolder folder(TProgramFolder::Real);
        TUrlCatcher urls;
        TMainForm window(nullptr, nullptr, folder.Path);
        window.show();
        Action(window, "tbtnHelp")->trigger();
        Action(window, "tbtnWebsite")->trigger();
        // Emitted directly, as if the start screen's link were clicked.
        emit window.StartScreen()->labLink->linkActivated("home");
        // All three requests are caught by the URL handler instead of opening anything.
        QCOMPARE(urls.Opened.size(), 3);
        QCOMPARE(urls.Opened[0], QUrl::fromLocalFile(folder.Path + "help/index.html"));
        QCOMPARE(urls.Opened[1], urls.Opened[0]); // no home page was given to the build: the manual
        QCOMPARE(urls.Opened[2], urls.Opened[0]);
        QVERIFY(QFile::exists(ProgramBinDir() + "/help/index.html")); // the build ships it

        TAboutForm* about = window.AboutForm();
        // Encoders are looked up after the dialog shows, and the spy waits up to ten seconds for
        // the result.
        QSignalSpy found(about, &TAboutForm::EncodersFound);
        Action(window, "tbtnAbout")->trigger();
        QVERIFY(about->isVisible());
        QVERIFY(found.wait(10000));
        QCOMPARE(about->labProduct->text(), QStringLiteral("Velloric DVD Converter"));
        QVERIFY2(about->labLibraries->text().startsWith("libdvdread 6."),
                 qPrintable(about->labLibraries->text()));
        // qVersion gives the Qt version in use at run time.
        QVERIFY(about->labLibraries->text().contains(QStringLiteral("Qt ") + qVersion()));
        QVERIFY2(about->labStageOne->text().startsWith("MEncoder"), qPrintable(about->labStageOne->text()));
        QVERIFY2(about->labStageTwo->text().startsWith("ffmpeg version"),
                 qPrintable(about->labStageTwo->text()));
    }

    void HelpWebsiteAndOpenSaySoWhenNoProgramOpensThem() {
        TProgramFolder folder;
        QTemporaryDir out;
        TScriptedDialogs dialogs;
        TMainForm window(nullptr, nullptr, folder.Path);
        window.show();
        window.findChild<QLineEdit*>("edtOutputDir")->setText(out.path());
        // The manual's path, which the first three cases must name.
        const QString manual = window.Context().Paths.HelpFile();
        // Clicks the push button with this object name.
        const auto press = [&](const char* name) { window.findChild<QPushButton*>(name)->click(); };
        const struct {
            std::function<void()> Press;
            bool Opens;        // a program takes it
            const char* What;  // the message's, when none does
            QString Path;      // what the message names
        } cases[] = {
            {[&] { Action(window, "tbtnHelp")->trigger(); }, false, "the manual", manual},
            {[&] { Action(window, "tbtnWebsite")->trigger(); }, false, "the manual", manual},
            {[&] { emit window.AboutForm()->findChild<QLabel*>("labHomePage")->linkActivated("home"); }, false,
             "the manual", manual},
            {[&] { press("bbtnOpen"); }, false, "the folder", out.path()},
            {[&] { press("bbtnOpen"); }, true, "", out.path()},
        };
        // Each case clears the records and sets whether the scripted desktop reports success. One
        // open request is made each time; a failure adds one warning, such as "No program could be
        // found to open the folder:" followed by a blank line and the output path.
        for (const auto& c : cases) {
            dialogs.Asked.clear();
            dialogs.Opened.clear();
            dialogs.Opens = c.Opens;
            c.Press();
            QCOMPARE(dialogs.Opened.size(), 1);
            QCOMPARE(dialogs.Opened[0].toLocalFile(), c.Path);
            if (c.Opens) {
                QVERIFY(dialogs.Asked.isEmpty());
                continue;
            }
            QCOMPARE(dialogs.Asked.size(), 1);
            QCOMPARE(dialogs.Asked[0].Icon, Dialogs::TIcon::Warning);
            QCOMPARE(dialogs.Asked[0].Text,
                     QStringLiteral("No program could be found to open %1:\n\n%2").arg(c.What, c.Path));
        }
        // A folder that is not there is not handed on: the message says so.
        dialogs.Asked.clear();
        dialogs.Opened.clear();
        // A subfolder that does not exist.
        window.findChild<QLineEdit*>("edtOutputDir")->setText(out.path() + "/gone");
        press("bbtnOpen");
        QVERIFY(dialogs.Opened.isEmpty());
        QCOMPARE(dialogs.Asked.size(), 1);
        QCOMPARE(dialogs.Asked[0].Text, "This folder does not exist:\n\n" + out.path() + "/gone");
    }

    void PlaceSizePanelAndLastFolderAreKeptAndDamagedOnesIgnored() {
        TProgramFolder folder;
        TScriptedDialogs dialogs;
        const QString ini = folder.Path + "Preferences.ini";
        // Width of the right-hand panel.
        const auto panel = [](const TMainForm& window) { return window.findChild<QWidget*>("panProfile")->width(); };
        QSize firstSize;
        QPoint firstPlace;
        int firstPanel = 0;
        {
            TMainForm window(nullptr, nullptr, folder.Path);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // The values of a first start, for the damaged cases to fall back to.
            firstSize = window.size();
            firstPlace = window.pos();
            firstPanel = panel(window);
            window.resize(980, 560);
            window.move(30, 40);
            auto* splitter = window.findChild<QSplitter*>("panSplitterHost");
            QTRY_COMPARE(splitter->width(), 980 - 10); // the strip left of it
            // Sizes of 700 and 260 fill the 960 pixels left over, so the panel ends up 260 wide.
            splitter->setSizes({980 - 20 - 260, 260});
            QTRY_COMPARE(panel(window), 260);
            // The scripted folder dialog returns the PAL sample folder, which becomes the last
            // folder.
            dialogs.Paths = {SampleDiscDir("pal")};
            window.tbtnOpenDirClick();
            // On a first start the dialog opens on no folder.
            QCOMPARE(dialogs.Asked.last().Start, QString()); // nothing chosen before
            window.close();
        }
        QFile kept(ini);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The file as the first window left it, restored before each case.
        const QByteArray good = kept.readAll();
        kept.close();

        // Each damaged value alone: its part starts as on a first start, the others as they were left.
        const struct {
            const char* Key;
            const char* Value;
            bool FrameKept, PanelKept, FolderKept;
        } cases[] = {
            {"", "", true, true, true},
            {"Width", "7OO", false, true, true},
            {"Width", "0", false, true, true},
            {"Height", "", false, true, true},
            {"Top", "-100000000", false, true, true},
            {"Left", "5000", false, true, true}, // off every screen
            {"Settings Panel Width", "5", true, false, true},
            {"Settings Panel Width", "700", true, false, true}, // too little room left for the task list
            {"Last Folder", "/no/such/folder", true, true, false},
        };
        for (const auto& c : cases) {
            QFile reset(ini);
            QVERIFY(reset.open(QIODevice::WriteOnly | QIODevice::Truncate));
            reset.write(good);
            reset.close();
            // Only the damaged key is written; the others stay as in good.
            if (*c.Key)
                TIniFile(ini).WriteString("Window", c.Key, c.Value);
            TMainForm window(nullptr, nullptr, folder.Path);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // A damaged frame value brings back both the size and the place of a first start.
            QCOMPARE(window.size(), c.FrameKept ? QSize(980, 560) : firstSize);
            QCOMPARE(window.pos(), c.FrameKept ? QPoint(30, 40) : firstPlace);
            QTRY_COMPARE(panel(window), c.PanelKept ? 260 : firstPanel);
            // No folder is chosen, so the dialog only records the folder it started in.
            dialogs.Paths = {};
            window.tbtnOpenDirClick();
            QCOMPARE(dialogs.Asked.last().Start, c.FolderKept ? SampleDiscDir("pal") : QString());
        }
    }

    void SleepLockWithoutALoginManagerRunsOn() {
        // A bus that is not there: no lock, no error, no wait.
        TLogindSleepLock lock("Velloric DVD Converter", "test",
                              QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "velloric-none"));
        // Answered reports whether the lock was granted. It arrives within a second even when no
        // bus can be reached.
        QSignalSpy answered(&lock, &TLogindSleepLock::Answered);
        QVERIFY(answered.wait(1000));
        // First argument of the first emission.
        QCOMPARE(answered.first().first().toBool(), false);
        QVERIFY(!lock.Held());
    }

    void SleepLockAsksTheLoginManagerAndHoldsItsLock() {
        // A private bus with a stand-in login manager; nothing here reaches the real one.
        QProcess daemon;
        // Starts a separate bus. --print-address=1 writes its address to standard output, which is
        // read next.
        daemon.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        if (!daemon.waitForStarted(5000)) { // CI installs it (scripts/install-deps.sh): there it must run
            QVERIFY2(qEnvironmentVariable("CI") != "true", "no dbus-daemon under CI");
            QSKIP("no dbus-daemon");
        }
        QVERIFY(daemon.waitForReadyRead(5000));
        // The first output line is the bus address, with the line break removed.
        const QString address = QString::fromLocal8Bit(daemon.readLine()).trimmed();
        TFakeLogind logind;
        {
            QDBusConnection service = QDBusConnection::connectToBus(address, "fake-logind");
            // Takes the login manager's well-known name on the private bus and exports the fake
            // under its object path with every slot callable.
            QVERIFY(service.registerService("org.freedesktop.login1"));
            QVERIFY(
                service.registerObject("/org/freedesktop/login1", &logind, QDBusConnection::ExportAllSlots));
            // A client on its own named connection to the same bus, which asks for the lock when
            // it is created.
            auto lock =
                std::make_unique<TLogindSleepLock>("Velloric DVD Converter", "A conversion must not stop",
                                                   QDBusConnection::connectToBus(address, "lock-client"));
            QSignalSpy answered(lock.get(), &TLogindSleepLock::Answered);
            QVERIFY(answered.wait(5000));
            QCOMPARE(answered.first().first().toBool(), true);
            QVERIFY(lock->Held());
            // The four values as passed, with sleep blocked.
            QCOMPARE(logind.Call,
                     QStringList({"sleep", "Velloric DVD Converter", "A conversion must not stop", "block"}));
            // A short pause, so the pipe check sees the settled state.
            QTest::qWait(50);
            QVERIFY(!WriteEndClosed(logind.ReadEnd)); // held while the lock lives
            // Destroying the lock closes its descriptor, the only write end, so the read end then
            // reports end of file.
            lock.reset();
            QTRY_VERIFY(WriteEndClosed(logind.ReadEnd)); // and released with it
        }
        // The named connections are dropped after the scope that held their handles, then the bus
        // process is stopped.
        QDBusConnection::disconnectFromBus("fake-logind");
        QDBusConnection::disconnectFromBus("lock-client");
        daemon.kill();
        daemon.waitForFinished(3000);
    }

    void EnabledStatesThroughRealConversions() {
        TProgramFolder folder(TProgramFolder::Real);
        // The two stages take long enough on the sample disc to look at the window midway and to stop it.
        TIniFile(folder.Path + "Preferences.ini").WriteString("Main", "Engine", kEngineTwoStages);
        QTemporaryDir out;
        TScriptedDialogs dialogs;
        TUrlCatcher urls; // the run may open the output folder at the end
        auto player = std::make_unique<TFakePlayback>();
        TFakePlayback& playback = *player;
        auto signals_ = std::make_unique<TFakeDesktop>();
        TFakeDesktop& desktop = *signals_;
        // The window owns the fake player and the fake desktop; the references stay valid while
        // the window lives.
        TMainForm window(nullptr, nullptr, folder.Path, {}, std::move(player), std::move(signals_));
        window.show();
        window.OpenDiscFolder(SampleDiscDir("pal"));
        TTaskListModel& tasks = window.Tasks();
        tasks.RunCheckCommand(TCheckCommand::UncheckAll);
        TTaskNode* chapter = tasks.Title(1)->Children[0].get(); // 4 seconds
        tasks.SetChecked(chapter, true);
        // The chapter is both the only checked row and the focused one, so the double click plays
        // it.
        tasks.SetFocusedRow(chapter);
        window.ltvTaskDblClick(); // a preview plays when the run starts
        QCOMPARE(playback.State(), TDvdPlayback::Playing);
        dialogs.Asked.clear();
        QWidget elsewhere; // the user looks at another window while the run goes on
        elsewhere.show();
        elsewhere.activateWindow();
        // The run finishes while another window is active, the case in which the desktop is told
        // about it.
        QTRY_VERIFY(!window.isActiveWindow());
        // The output folder is given with a trailing "/".
        window.findChild<QLineEdit*>("edtOutputDir")->setText(out.path() + "/");
        auto* bottom = window.findChild<QStackedWidget*>("panBottom");

        QStringList during;
        QString panelDuring;
        bool hintDuring = false;
        TDvdPlayback::TState previewDuring = TDvdPlayback::Playing;
        // Fires 400 ms into the run, from the event loop that tbtnStartClick spins, and records
        // the window as it is at that moment.
        QTimer::singleShot(400, &window, [&] {
            previewDuring = playback.State();
            during = States(window);
            panelDuring = bottom->currentWidget()->objectName();
            hintDuring = window.HintPanel()->isVisible();
        });
        window.tbtnStartClick();
        // Starting the run stopped the preview.
        QCOMPARE(previewDuring, TDvdPlayback::Stopped);
        QCOMPARE(during, Expected(kConverting));
        QCOMPARE(panelDuring, QStringLiteral("panBottomLeft"));
        QVERIFY(hintDuring);
        QCOMPARE(dialogs.Asked.last().Text.section("\n\n", 0, 0), QStringLiteral("The conversion is completed successfully."));
        QVERIFY(QFileInfo(out.filePath("Title02-Chapter01.mp4")).size() > 0);
        QCOMPARE(States(window), Expected(kLoaded));
        QCOMPARE(bottom->currentWidget()->objectName(), QStringLiteral("panBottomCenter"));
        QTRY_VERIFY(!window.HintPanel()->isVisible());
        // The desktop was told: one notification naming the output, the progress shown and hidden at the end.
        QCOMPARE(desktop.Notes, QStringList({"Conversion completed|Title02-Chapter01.mp4|0"}));
        QVERIFY(desktop.Progress.size() >= 2);
        // The last report hides the progress, at 0.
        QCOMPARE(desktop.Progress.last(), qMakePair(0, false));
        // Every report but the last must be shown and larger than the one before, and the one just
        // before the last must be 100.
        for (qsizetype i = 0; i + 1 < desktop.Progress.size(); ++i) {
            QVERIFY(desktop.Progress[i].second);
            QVERIFY(i == 0 || desktop.Progress[i].first > desktop.Progress[i - 1].first);
        }
        QCOMPARE(desktop.Progress[desktop.Progress.size() - 2].first, 100);

        // While the window is the active one, nothing is told.
        window.activateWindow();
        QTRY_VERIFY(window.isActiveWindow());
        desktop.Notes.clear();

        // Again: the file exists, and "No" skips it without touching it.
        const QDateTime written = QFileInfo(out.filePath("Title02-Chapter01.mp4")).lastModified();
        dialogs.Asked.clear();
        // The overwrite question is answered No.
        dialogs.Answers = {Dialogs::TAnswer::No};
        window.tbtnStartClick();
        QCOMPARE(dialogs.Asked.first().Caption, QStringLiteral("Output File Exists"));
        QVERIFY(dialogs.Asked.first().Text.startsWith(
            "The output file Title02-Chapter01.mp4 is already existent."));
        QCOMPARE(QFileInfo(out.filePath("Title02-Chapter01.mp4")).lastModified(), written);
        QCOMPARE(States(window), Expected(kLoaded));
        QVERIFY(desktop.Notes.isEmpty());

        // Stop during the whole first title: cancelled, nothing left behind, the window usable again.
        tasks.SetChecked(chapter, false);
        tasks.SetChecked(tasks.Title(0), true);
        dialogs.Asked.clear();
        // Stop is triggered through its action from the event loop, 1.2 seconds after the start.
        QTimer::singleShot(1200, &window, [&] { Action(window, "tbtnStop")->trigger(); });
        window.tbtnStartClick();
        QCOMPARE(dialogs.Asked.last().Caption, QStringLiteral("Cancel"));
        QCOMPARE(dialogs.Asked.last().Text, QStringLiteral("The conversion is canceled."));
        // After the cancel, neither the output file nor the driver's work file remains.
        QVERIFY(!QFile::exists(out.filePath("Title01.mp4")));
        QVERIFY(!QFile::exists(window.Driver().WorkFilePath()));
        QCOMPARE(States(window), Expected(kLoaded));
    }
};

// QTEST_MAIN creates the application object and runs the private slots as tests. The moc include
// below is needed because this .cpp file declares Q_OBJECT classes.
QTEST_MAIN(WindowShellTest)
#include "WindowShellTest.moc"
