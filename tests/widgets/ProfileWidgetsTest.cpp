/*
 * Exercises the profile-editing widgets end to end: the value-list grid, the collapsible parameter
 * panel, the size dialog and the Settings dialog. Each test builds real widgets, drives them
 * through their slots and child controls, and checks visible state, colours, heights and what
 * lands on disk. TScriptedDialogs records each question in Asked and answers from the queued
 * Answers and Paths, so no dialog waits for a user. THost plays the main window, and QTemporaryDir
 * program folders hold the Preferences.ini and .apf files that the Settings dialog reads and
 * writes.
 */
#include "tasks/AppContext.h"
#include "profiles/IniFile.h"
#include "profiles/ProfileModel.h"
#include "profiles/ui/ParamPanel.h"
#include "profiles/ui/SettingForm.h"
#include "profiles/ui/SizeForm.h"
#include "support/ScriptedDialogs.h"
#include "support/TestPaths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QRadioButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// Three rows, one of each kind the tests tell apart: "Video Size" is a list row with three choices
// edited through a drop-down, "Bit Rate" is a free row that can be typed into, and "Video Codec"
// is a fixed row shown in silver and not editable.
std::vector<TGridRow> SampleRows() {
    return {{"Video Size", "Original Size", true, true, {"Original Size", "Custom Size", "640x480"}},
            {"Bit Rate", "800", false, false, {}},
            {"Video Codec", "MPEG-4", true, false, {}}};
}

// A main window as far as the Settings dialog sees it.
class THost : public TSettingsHost {
public:
    // Each override reads or writes a public field, so a test can set what the dialog sees and
    // check afterwards what it changed.
    QString OutputDirText() const override { return OutputDir; }
    void SetOutputDirText(const QString& text) override { OutputDir = text; }
    QString SelectedProfileText() const override { return Profile; }
    int SelectedProfileIndex() const override { return ProfileIndex; }
    // Counts reload requests so tests can tell whether OK reloaded the main window's grids; it
    // rises only when the saved profile is the one named by Profile.
    void ReloadProfile() override { ++Reloads; }
    // Kept with its trailing slash so the Cancel checks can compare the exact text put back.
    QString OutputDir = "/main/out/";
    QString Profile;
    int ProfileIndex = 0;
    int Reloads = 0;
};

// Reads a whole file as bytes so tests can compare profiles byte for byte before and after an
// action.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// QFile's WriteOnly mode truncates, so keys from an earlier case do not survive into the next.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// QtTest runs each private slot as a separate test; every slot builds its own widgets, contexts
// and folders, so no state carries from one to the next.
class ProfileWidgetsTest : public QObject {
    Q_OBJECT
private slots:
    void GridLookupsAndRowKinds() {
        TValueListEditor grid(95);
        // RowCount counts data rows while QTableWidget::rowCount counts table rows, hence 0
        // against 1 on an empty grid.
        QCOMPARE(grid.RowCount(), 0);
        QCOMPARE(grid.rowCount(), 1); // an empty grid still shows one empty row
        grid.SetRows(SampleRows());
        QCOMPARE(grid.RowCount(), 3);
        // Lookups ignore case, so "bit rate" finds "Bit Rate"; an unknown key yields a null
        // QString rather than failing.
        QCOMPARE(grid.RowText("bit rate"), QStringLiteral("800"));
        QCOMPARE(grid.RowText("Missing"), QString());
        QCOMPARE(grid.RowChoices("VIDEO SIZE"), (QStringList{"Original Size", "Custom Size", "640x480"}));
        // Setting an unknown key appends a new row at the end instead of being ignored, taking the
        // count from 3 to 4.
        grid.SetRowText("Extra", "x");
        QCOMPARE(grid.RowCount(), 4);
        QCOMPARE(grid.Rows().back().Key, QStringLiteral("Extra"));

        // Keys never editable; fixed rows not editable; list rows edited through a drop-down without typing.
        QVERIFY(!(grid.item(0, 0)->flags() & Qt::ItemIsEditable));
        QVERIFY(!(grid.item(2, 1)->flags() & Qt::ItemIsEditable));
        QVERIFY(grid.item(1, 1)->flags() & Qt::ItemIsEditable);
        grid.show();
        grid.setCurrentCell(0, 1); // opens the row's editor
        // Only the list row's editor is a QComboBox child at this point; it is not editable, so
        // only its three choices can be picked.
        auto* box = grid.findChild<QComboBox*>();
        QVERIFY(box);
        QVERIFY(!box->isEditable());
        QCOMPARE(box->count(), 3);
        QCOMPARE(box->currentText(), QStringLiteral("Original Size"));

        // Clearing the rows still leaves the one empty table row, so the fitted height is a single
        // row's 18, the same the Audio grid gets in CollapseAndExpand.
        grid.SetRows({});
        QCOMPARE(grid.RowCount(), 0);
        grid.FitHeightToRows();
        QCOMPARE(grid.height(), 18);
    }

    // Checks CellColours, the colours the grid paints each cell with, for fixed rows, the current
    // row and keyboard focus.
    void GridColours() {
        TValueListEditor grid(95);
        grid.SetRows(SampleRows());
        grid.FitHeightToRows();
        // Fitted to its rows and given a fixed width before showing, so the grab later covers a
        // known layout.
        grid.resize(200, grid.height());
        grid.show();
        const QColor base = grid.palette().color(QPalette::Base);
        const QColor text = grid.palette().color(QPalette::Text);
        const QColor silver(192, 192, 192);
        // Shorthand for the colours of one cell, looked up through its model index.
        const auto colours = [&](int row, int column) {
            return grid.CellColours(grid.model()->index(row, column));
        };

        QCOMPARE(colours(2, 1).Text, silver); // a fixed row's value
        QCOMPARE(colours(1, 1).Text, text);
        QCOMPARE(colours(0, 1).Text, text); // a list row is read-only but not fixed

        // With focus cleared, being the current row changes neither background: both cells keep
        // the base colour, and the key text is black.
        grid.setCurrentCell(2, 0);
        grid.clearFocus();
        QCOMPARE(colours(2, 1).Text, silver); // silver also as the current row
        QCOMPARE(colours(2, 1).Background, base);
        QCOMPARE(colours(2, 0).Background, base);
        QCOMPARE(colours(2, 0).Text, QColor(Qt::black));

        // Window activation and focus arrive through the event loop, so QTRY_VERIFY waits until
        // the grid really has focus before the focused colours are checked.
        grid.setCurrentCell(1, 0);
        grid.activateWindow();
        grid.setFocus();
        QTRY_VERIFY(grid.hasFocus());
        // With focus, only the key cell of the current row gets the highlight background; its
        // value cell stays on base with black text, and other rows are untouched.
        QCOMPARE(colours(1, 0).Background, QColor(49, 106, 197));
        QCOMPARE(colours(1, 0).Text, text);
        QCOMPARE(colours(1, 1).Background, base);
        QCOMPARE(colours(1, 1).Text, QColor(Qt::black));
        QCOMPARE(colours(0, 0).Background, base);
        // Grabbing the rendered widget checks that painting uses the same highlight colour
        // CellColours reports, not only the method's return value.
        const QImage shot = grid.grab().toImage();
        QCOMPARE(QColor(shot.pixel(88, 18 + 9)), QColor(49, 106, 197)); // right of the key text
    }

    // Checks the group button's collapse and expand, and how loading rows interacts with a
    // collapsed group.
    void CollapseAndExpand() {
        // Built with true, the Video grid starts 108 high; one click collapses it to 1 and turns
        // the button to "+".
        TParamPanel panel(160, true);
        TValueListEditor* video = panel.Grid(TParamGrids::Video);
        QToolButton* button = panel.GroupButton(TParamGrids::Video);
        QCOMPARE(video->height(), 108);
        button->click();
        QCOMPARE(button->text(), QStringLiteral("+"));
        QCOMPARE(video->height(), 1);
        TParamGrids rows;
        rows.Groups[TParamGrids::Video] = SampleRows();
        panel.ShowRows(rows); // a load opens the grid without changing the button
        // ShowRows gives the grid a height of 54 for the three sample rows while the button keeps
        // "+".
        QCOMPARE(video->height(), 54);
        QCOMPARE(button->text(), QStringLiteral("+"));
        // The next click expands from the loaded state: 3 * 17 + 3 + 1 = 55, and the button turns
        // to "-"; a further click collapses back to 1.
        button->click();
        QCOMPARE(video->height(), 3 * 17 + 3 + 1);
        QCOMPARE(button->text(), QStringLiteral("-"));
        button->click();
        QCOMPARE(video->height(), 1);
        QCOMPARE(panel.Grid(TParamGrids::Audio)->height(), 18); // no Audio rows: one empty row

        // A panel built with false reaches 108 after one click on its Video button, the height the
        // first panel started at.
        TParamPanel mainPanel(95, false);
        mainPanel.GroupButton(TParamGrids::Video)->click();
        QCOMPARE(mainPanel.Grid(TParamGrids::Video)->height(), 108);
    }

    // Runs the size dialog over a table of inputs; each case gets a fresh grid with Video Size on
    // Custom Size, so a failed case cannot leak into the next.
    void SizeDialogChecksAndWrites() {
        // Only a size an encoder can take passes: positive, even, at most 4096 a side.
        struct Case {
            // Why is a fragment the dialog text must contain; an empty Why matches any text, since
            // contains("") is true.
            QString Width, Height, Message, Row, Why;
        };
        // Width is checked before height and only the first failure is reported, so "0","0" yields
        // only Incorrect Width. Boundaries: 4096x2 passes, 4098 fails. A leading space is
        // accepted, and "$280" with "0x1E0" give 640x480, so hexadecimal with either prefix is
        // read.
        const Case cases[] = {
            {"", "480", "Incorrect Width", "Custom Size", ""},
            {"640", "4x0", "Incorrect Height", "Custom Size", ""},
            {"abc", "x", "Incorrect Width", "Custom Size", ""},
            {"640", "480", "", "640x480", ""},
            {"0", "0", "Incorrect Width", "Custom Size", "it must be more than 0 (it is 0)"},
            {"-640", "480", "Incorrect Width", "Custom Size", "it must be more than 0 (it is -640)"},
            {"640", "0", "Incorrect Height", "Custom Size", "it must be more than 0 (it is 0)"},
            {"641", "480", "Incorrect Width", "Custom Size", "it must be even (it is 641)"},
            {"640", "481", "Incorrect Height", "Custom Size", "it must be even"},
            {"4098", "480", "Incorrect Width", "Custom Size", "it must be at most 4096 (it is 4098)"},
            {"4096", "2", "", "4096x2", ""},
            {" 640", "480", "", "640x480", ""},
            {"$280", "0x1E0", "", "640x480", ""},
        };
        for (const Case& c : cases) {
            TValueListEditor grid(95);
            grid.SetRows(SampleRows());
            grid.SetRowText("Video Size", "Custom Size");
            TSizeForm form(&grid);
            TScriptedDialogs dialogs;
            form.show();
            form.edtWidth->setText(c.Width);
            form.edtHeight->setText(c.Height);
            // Calls the OK slot directly, so checking and writing run without a click or an event
            // loop.
            form.btnOKClick();
            // On success no dialog is shown, the form hides and the row holds WIDTHxHEIGHT; on
            // failure exactly one Information box appears, the form stays open and the row keeps
            // Custom Size.
            if (c.Message.isEmpty()) {
                QVERIFY(dialogs.Asked.isEmpty());
                QVERIFY(!form.isVisible());
            } else {
                QCOMPARE(dialogs.Asked.size(), 1);
                QCOMPARE(dialogs.Asked[0].Caption, c.Message);
                QVERIFY2(dialogs.Asked[0].Text.contains(c.Why), qPrintable(dialogs.Asked[0].Text));
                QCOMPARE(dialogs.Asked[0].Icon, Dialogs::TIcon::Information);
                QVERIFY(form.isVisible());
            }
            QCOMPARE(grid.RowText("Video Size"), c.Row);
        }
    }

    // Checks ConnectCustomSizeHandOff, which opens the size form when Video Size becomes Custom
    // Size on the current row.
    void CustomSizeHandOff() {
        TValueListEditor grid(95);
        grid.SetRows(SampleRows());
        TSizeForm form(&grid);
        ConnectCustomSizeHandOff(&grid, &form);
        grid.show();
        grid.setCurrentCell(1, 1);
        grid.SetRowText("Video Size", "Custom Size"); // not the current row: nothing opens
        QVERIFY(!form.isVisible());
        // Reset first so the next SetRowText is again a change to Custom Size, this time with row
        // 0 current.
        grid.SetRowText("Video Size", "Original Size");
        grid.setCurrentCell(0, 1);
        grid.SetRowText("Video Size", "Custom Size");
        QVERIFY(form.isVisible());
        form.edtWidth->setText("320");
        form.close(); // the close box: no size, the row goes back
        QVERIFY(!form.isVisible());
        QCOMPARE(grid.RowText("Video Size"), QStringLiteral("Original Size"));
        // Reopening does not clear the boxes: the width typed before the close is still there, so
        // only the height is needed.
        grid.SetRowText("Video Size", "Custom Size");
        QVERIFY(form.isVisible());
        QCOMPARE(form.edtWidth->text(), QStringLiteral("320")); // the texts stay from last time
        form.edtHeight->setText("240");
        form.btnOKClick();
        QCOMPARE(grid.RowText("Video Size"), QStringLiteral("320x240"));
        QVERIFY(!form.isVisible());
    }

    // Checks a first run on an empty program folder, then how the Ask and Overwrite keys in
    // Preferences.ini select the overwrite policy.
    void SettingsFreshInstallAndPolicies() {
        QTemporaryDir dir;
        TAppContext context;
        context.SetProgramDir(dir.path() + "/");
        THost host;
        TScriptedDialogs dialogs;
        {
            TSettingForm form(context, host, {});
            // With no Preferences.ini, both folders default to the program folder, synchronisation
            // to Auto and the policy to Ask; the constructor also sets context.WorkDir and writes
            // the file.
            QCOMPARE(form.edtOutputDir->text(), context.ProgramDir);
            QCOMPARE(form.edtWorkDir->text(), context.ProgramDir);
            QCOMPARE(form.cmbSyn->currentText(), QStringLiteral("Auto"));
            QVERIFY(form.chkOpenDir->isChecked());
            QVERIFY(!form.chkExit->isChecked());
            QVERIFY(!form.chkTurnoff->isChecked());
            QVERIFY(form.rdbAsk->isChecked());
            QCOMPARE(context.WorkDir, context.ProgramDir);
            QVERIFY(QFile::exists(dir.filePath("Preferences.ini")));
        }
        const QString ini = dir.filePath("Preferences.ini");
        struct Case {
            QByteArray File;
            TPreferences::TOverwritePolicy Policy;
        };
        // Overwrite=1 wins over Ask=1; with Overwrite=0, Ask=1 gives Ask and Ask=0 gives Rename.
        for (const Case& c : {Case{"[Main]\r\nAsk=1\r\nOverwrite=1\r\n", TPreferences::Overwrite},
                              Case{"[Main]\r\nAsk=0\r\nOverwrite=0\r\n", TPreferences::Rename},
                              Case{"[Main]\r\nAsk=1\r\nOverwrite=0\r\nSyn Mode=7\r\n", TPreferences::Ask}}) {
            WriteAll(ini, c.File);
            TSettingForm form(context, host, {});
            QCOMPARE(form.Policy(), c.Policy);
        }
        // Built after the last case, so the file still holds Syn Mode=7, a value with no entry in
        // cmbSyn.
        TSettingForm form(context, host, {});
        QCOMPARE(form.cmbSyn->currentIndex(), -1); // out of range: no selection
        // None of these loads raised a dialog, odd values included.
        QVERIFY(dialogs.Asked.isEmpty());
    }

    // Walks one Settings dialog through Cancel, the browse buttons, Load Default, OK on two
    // profiles and Save as, in that order, since each step starts from the state the previous one
    // left.
    void SettingsOkCancelAndDefaults() {
        QTemporaryDir dir;
        const QString programDir = dir.path() + "/";
        QDir().mkpath(programDir + "Profiles");
        // A profile with a free row (Bit Rate, List=0) and a list row (Aspect, two choices, Index
        // 0), written to both A.apf and B.apf.
        const QByteArray profile =
            "[Main]\r\nType=mp4\r\nPara=2\r\n0=Bit Rate\r\n1=Aspect\r\n"
            "[Bit Rate]\r\nSort=1\r\ncmd=-b\r\nList=0\r\nCaption=800\r\nValue=800\r\n"
            "[Aspect]\r\nSort=1\r\ncmd=-aspect\r\nCaption=4:3,16:9,\r\nValue=4:3,16:9,\r\n"
            "Index=0\r\n";
        WriteAll(programDir + "Profiles/A.apf", profile);
        WriteAll(programDir + "Profiles/B.apf", profile);
        // The Default section is what Load Default reads; Main has no policy keys, so the form
        // starts on Ask.
        WriteAll(
            programDir + "Preferences.ini",
            "[Main]\r\nOutput Path=/saved/\r\n[Default]\r\nWork Dir=/def/work\r\nAsk=0\r\nOverwrite=1\r\n");
        TAppContext context;
        context.SetProgramDir(programDir);
        THost host;
        host.Profile = "A";
        TScriptedDialogs dialogs;
        TSettingForm form(context, host, {"A", "B"});

        // Cancel puts the General page back and leaves the main window's folder alone.
        form.ShowGeneralPage();
        // The General page shows the host's folder, not the saved /saved/ path.
        QCOMPARE(form.edtOutputDir->text(), QStringLiteral("/main/out/"));
        form.edtOutputDir->setText("/changed/");
        form.chkExit->setChecked(true);
        form.btnCancelClick();
        QCOMPARE(host.OutputDir, QStringLiteral("/main/out/"));
        QCOMPARE(form.edtOutputDir->text(), QStringLiteral("/main/out/"));
        QVERIFY(!form.chkExit->isChecked());

        // The browse buttons put the chosen folder, with "/" added, into their box; Cancel changes nothing.
        form.ShowGeneralPage();
        // One answer per folder picker: the output browse gets /chosen/out, the work-folder browse
        // gets an empty string, which leaves its box unchanged.
        dialogs.Paths = {"/chosen/out", ""};
        form.findChild<QToolButton*>("sbtnBrowse")->click();
        QCOMPARE(form.edtOutputDir->text(), QStringLiteral("/chosen/out/"));
        form.findChild<QToolButton*>("SpeedButton1")->click();
        QCOMPARE(form.edtWorkDir->text(), programDir);
        QCOMPARE(dialogs.Asked.last().Caption, QStringLiteral("Select the output directory."));
        form.btnCancelClick();
        // Cleared so the Load Default questions below are recorded from index 0.
        dialogs.Asked.clear();

        // Load Default: No changes nothing, Yes loads section Default (nothing written until OK).
        dialogs.Answers = {Dialogs::TAnswer::No, Dialogs::TAnswer::Yes};
        form.btnDefaultClick();
        QVERIFY(form.rdbAsk->isChecked());
        // The second answer is Yes: the Default section's Overwrite=1 selects rdbOverWrite and its
        // Work Dir fills the box.
        form.btnDefaultClick();
        QCOMPARE(dialogs.Asked[1].Text, QStringLiteral("Are you sure to load the default preferences?"));
        QVERIFY(form.rdbOverWrite->isChecked());
        QCOMPARE(form.edtWorkDir->text(), QStringLiteral("/def/work"));
        // Load Default updates context.WorkDir at once, with a trailing slash added, while the box
        // shows the value as stored.
        QCOMPARE(context.WorkDir, QStringLiteral("/def/work/"));
        // Checks the file bytes directly: no Overwrite key follows [Main], so the loaded defaults
        // exist only in the form.
        QVERIFY(!ReadAll(programDir + "Preferences.ini").contains("[Main]\r\nOverwrite"));

        // OK on the main window's profile: preferences and the edited free row are saved, the main window
        // takes the output folder and reloads its grids.
        form.ShowProfilesPage();
        // Opening the Profiles page selects the host's profile and fills the grids from A.apf.
        QCOMPARE(form.cmbProfile->currentText(), QStringLiteral("A"));
        QCOMPARE(form.Params->Grid(TParamGrids::Video)->RowText("Bit Rate"), QStringLiteral("800"));
        form.Params->Grid(TParamGrids::Video)->SetRowText("Bit Rate", "1500");
        // Aspect is a list row and 16:9 is its second choice, so saving should store Index 1.
        form.Params->Grid(TParamGrids::Video)->SetRowText("Aspect", "16:9");
        form.edtOutputDir->setText("/new/out/");
        QCOMPARE(form.cmbEngine->currentText(), QStringLiteral("Direct")); // the default, and listed first
        QCOMPARE(form.cmbEngine->itemText(0), QStringLiteral("Direct"));
        QVERIFY(!form.chkOverlap->isEnabled()); // the direct engine has no stages to overlap
        form.cmbEngine->setCurrentText("Two stages");
        QVERIFY(form.chkOverlap->isEnabled());
        // Overlap is checked while enabled; switching back to Direct disables it without clearing
        // it, so OK saves Overlap Stages as true.
        form.chkOverlap->setChecked(true);
        form.cmbEngine->setCurrentText("Direct");
        QVERIFY(!form.chkOverlap->isEnabled());
        QVERIFY(form.chkChapters->isChecked()); // chapter marks are on by default
        form.chkChapters->setChecked(false);
        // OK saves the preferences and profile A, hands the output folder to the host and, since A
        // is the host's profile, reloads it once.
        form.btnOKClick();
        QCOMPARE(host.OutputDir, QStringLiteral("/new/out/"));
        QCOMPARE(host.Reloads, 1);
        QCOMPARE(context.WorkDir, QStringLiteral("/def/work/"));
        TIniFile saved(programDir + "Profiles/A.apf");
        // The free row writes its text to both Caption and Value; the list row writes its index:
        // "16:9" is choice 1 of "4:3,16:9,".
        QCOMPARE(saved.ReadString("Bit Rate", "Caption", ""), QStringLiteral("1500"));
        QCOMPARE(saved.ReadString("Bit Rate", "Value", ""), QStringLiteral("1500"));
        QCOMPARE(saved.ReadInteger("Aspect", "Index", 0), 1);
        TIniFile prefs(programDir + "Preferences.ini");
        QCOMPARE(prefs.ReadString("Main", "Output Path", ""), QStringLiteral("/new/out/"));
        // The loaded defaults now land in Main: Overwrite true, Ask false, and Work Dir stored
        // without the slash that context.WorkDir carries.
        QCOMPARE(prefs.ReadBool("Main", "Overwrite", false), true);
        QCOMPARE(prefs.ReadBool("Main", "Ask", true), false);
        QCOMPARE(prefs.ReadString("Main", "Work Dir", ""), QStringLiteral("/def/work"));
        QCOMPARE(prefs.ReadString("Main", "Engine", ""), QStringLiteral("Direct"));
        QCOMPARE(prefs.ReadBool("Main", "Overlap Stages", false), true);
        QCOMPARE(prefs.ReadBool("Main", "Chapter Marks", true), false);

        // Another profile than the main window's: saved, but the main window is not reloaded.
        form.ShowProfilesPage();
        // Index 1 is B; switching loads B's rows into the grid before the edit.
        form.cmbProfile->setCurrentIndex(1);
        form.Params->Grid(TParamGrids::Video)->SetRowText("Bit Rate", "999");
        form.btnOKClick();
        // Reloads stays at 1 because B is not the host's profile, yet B.apf is written.
        QCOMPARE(host.Reloads, 1);
        QCOMPARE(TIniFile(programDir + "Profiles/B.apf").ReadString("Bit Rate", "Value", ""),
                 QStringLiteral("999"));

        // Save as copies the shown profile with the rows, and leaves the source alone.
        const QByteArray before = ReadAll(programDir + "Profiles/B.apf");
        form.Params->Grid(TParamGrids::Video)->SetRowText("Bit Rate", "2500");
        // The chosen path goes through elsewhere/.., so that folder is made first; the copy lands
        // as Copy.apf in the temporary folder, with the extension added.
        dialogs.Paths = {dir.filePath("elsewhere/../Copy")};
        QDir().mkpath(dir.filePath("elsewhere"));
        form.btnSaveAsClick();
        QCOMPARE(TIniFile(dir.filePath("Copy.apf")).ReadString("Bit Rate", "Caption", ""),
                 QStringLiteral("2500"));
        QCOMPARE(ReadAll(programDir + "Profiles/B.apf"), before);
    }

    // OK on the General page, with the Profiles page never opened, writes the preferences and no profile.
    void OkOnTheGeneralPageLeavesEveryProfileAlone() {
        // The profile set is copied from the source tree's share/Profiles, at least six files, so
        // any profile write shows up as a byte difference.
        QTemporaryDir dir;
        const QString programDir = dir.path() + "/";
        QDir().mkpath(programDir + "Profiles");
        const QString shipped = QStringLiteral(VELLORIC_SOURCE_DIR) + "/share/Profiles/";
        QMap<QString, QByteArray> before;
        for (const QString& name : QDir(shipped).entryList({"*.apf"})) {
            QVERIFY(QFile::copy(shipped + name, programDir + "Profiles/" + name));
            before[name] = ReadAll(programDir + "Profiles/" + name);
        }
        QVERIFY(before.size() >= 6);
        TAppContext context;
        context.SetProgramDir(programDir);
        THost host;
        // The host names the first copied profile, so a form that saved the host's profile would
        // change that file.
        host.Profile = QFileInfo(before.firstKey()).completeBaseName();
        TScriptedDialogs dialogs;
        TSettingForm form(context, host, ProfileNames(programDir));
        // Nothing is selected in cmbProfile before the Profiles page is opened.
        QCOMPARE(form.cmbProfile->currentIndex(), -1);
        form.ShowGeneralPage();
        form.edtWorkDir->setText(""); // an empty work folder is the program folder, not "/"
        form.btnOKClick();
        QVERIFY(!form.isVisible());
        // The empty box becomes the program folder in context.WorkDir but is saved as an empty
        // Work Dir: the "x" fallback is not returned, so the key exists and is empty.
        QCOMPARE(context.WorkDir, programDir);
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(ReadAll(programDir + "Profiles/" + it.key()), it.value());
        QVERIFY(dialogs.Asked.isEmpty());
        QCOMPARE(TIniFile(programDir + "Preferences.ini").ReadString("Main", "Work Dir", "x"), QString());
    }

    // The values of Keep Original's grids ("Copy (original)") show in full in the narrow panel of the
    // main window: the key column gives way, and the panel asks for the width its grids need.
    void GridValuesAreNotCut() {
        TParamGrids grids;
        const QString keep = QStringLiteral(VELLORIC_SOURCE_DIR) + "/share/Profiles/Keep Original (MKV).apf";
        // An empty Error means the profile loaded.
        QVERIFY(LoadProfileRows(keep, grids).Error.isEmpty());
        TParamPanel panel(95, false);
        panel.ShowRows(grids);
        // Low enough for the scroll bar to show, which takes its width from the grids.
        panel.resize(panel.minimumSizeHint().width(), 80);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // Adding the column index adds 1 for each value cell and 0 for each key cell, so this
        // counts the value cells checked.
        int values = 0;
        for (int g = 0; g < TParamGrids::GroupCount; ++g) {
            TValueListEditor* grid = panel.Grid(g);
            for (int r = 0; r < grid->RowCount(); ++r)
                for (int column : {0, 1}) {
                    const QTableWidgetItem* cell = grid->item(r, column);
                    // The item view draws the text inside a focus frame's margin and a pixel on either side.
                    const int margin =
                        grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
                    // Text width plus the margin on both sides is the room a cell needs to show
                    // its text uncut.
                    const int text = grid->fontMetrics().horizontalAdvance(cell->text()) + 2 * margin;
                    // What the panel shows of the cell, across: the grid may be wider than the panel.
                    const QRect cellRect = grid->visualItemRect(cell).intersected(grid->viewport()->rect());
                    const QRect inPanel(grid->viewport()->mapTo(panel.viewport(), cellRect.topLeft()),
                                        cellRect.size());
                    const QRect across(0, inPanel.top(), panel.viewport()->width(), inPanel.height());
                    const QRect shown = inPanel.intersected(across);
                    QVERIFY2(
                        shown.width() >= text,
                        qPrintable(QString("%1: %2 of %3").arg(cell->text()).arg(shown.width()).arg(text)));
                    values += column;
                }
        }
        // At least three value cells were checked, so an empty load cannot pass for want of cells.
        QVERIFY(values >= 3);
        QCOMPARE(panel.Grid(TParamGrids::Video)->RowText("Video Codec"), QStringLiteral("Copy (original)"));
    }

    // "Custom Size" picked on the Profiles page asks for the size, and the profile keeps it.
    void CustomSizeOnTheProfilesPageIsSavedWithItsSize() {
        QTemporaryDir dir;
        const QString programDir = dir.path() + "/";
        QDir().mkpath(programDir + "Profiles");
        const QString path = programDir + "Profiles/P.apf";
        // A one-row profile: Video Size is a list row with Original Size and Custom Size, empty
        // values and Index 0.
        WriteAll(path, "[Main]\r\nPara=1\r\n0=Video Size\r\n[Video Size]\r\nSort=1\r\ncmd=-s\r\n"
                       "Caption=Original Size,Custom Size,\r\nValue=,,\r\nIndex=0\r\n");
        TAppContext context;
        context.SetProgramDir(programDir);
        THost host;
        host.Profile = "P";
        TScriptedDialogs dialogs;
        TSettingForm form(context, host, {"P"});
        form.ShowProfilesPage();
        TValueListEditor* video = form.Params->Grid(TParamGrids::Video);
        // Row 0 must be current for the hand-off to open the size form, as in CustomSizeHandOff.
        video->setCurrentCell(0, 1);
        video->SetRowText("Video Size", "Custom Size");
        QVERIFY(form.SizeForm->isVisible());
        form.SizeForm->edtWidth->setText("640");
        form.SizeForm->edtHeight->setText("480");
        form.SizeForm->btnOKClick();
        QCOMPARE(video->RowText("Video Size"), QStringLiteral("640x480"));
        form.btnOKClick();
        // 1 is Custom Size's position in Caption; reloading shows 640x480, so the profile keeps
        // the size as well as the choice.
        QCOMPARE(TIniFile(path).ReadInteger("Video Size", "Index", -9), 1);
        TParamGrids grids;
        LoadProfileRows(path, grids);
        QCOMPARE(grids.RowText(TParamGrids::Video, "Video Size"), QStringLiteral("640x480"));
    }
};

// QTEST_MAIN builds the application object and runs the private slots; the .moc include supplies
// the meta-object code for a Q_OBJECT class declared in a .cpp file.
QTEST_MAIN(ProfileWidgetsTest)
#include "ProfileWidgetsTest.moc"
