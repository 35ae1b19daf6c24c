// The Settings dialog's layout and keys: every choice at its natural size (this test runs again at 200 %
// scaling), Enter and Escape, and the Pieces choice.
#include "profiles/IniFile.h"
#include "profiles/ui/SettingForm.h"
#include "support/ScriptedDialogs.h"
#include "tasks/AppContext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A main window as far as the Settings dialog sees it.
class THost : public TSettingsHost {
public:
    QString OutputDirText() const override { return OutputDir; }
    void SetOutputDirText(const QString& text) override { OutputDir = text; }
    QString SelectedProfileText() const override { return {}; }
    int SelectedProfileIndex() const override { return -1; }
    void ReloadProfile() override {}
    // Starts at "/main/out/", so a test can tell whether the dialog wrote back: Escape and Cancel
    // must leave this text, while Enter and OK replace it with the edit's text through
    // SetOutputDirText.
    QString OutputDir = "/main/out/";
};

// Replaces the whole file, so each case starts from exactly these bytes; a failed open is recorded
// as a test failure and returns from this helper only.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// Each slot makes its own temporary program folder, so its Preferences.ini starts absent or as
// that slot writes it, and no slot sees another's settings.
class SettingsDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Every choice of the General page keeps its natural size, at 100 % and (as a test of its own) at
    // 200 % scaling: where the screen has room the dialog opens showing them all, where it has not the
    // page scrolls. The dialog can grow, and shrinks by scrolling, never by squeezing.
    void SettingsShowEveryChoiceInFull() {
        QTemporaryDir dir;
        TAppContext context;
        context.SetProgramDir(dir.path() + "/");
        THost host;
        // Collects any message box into Asked, so a slot can require that nothing was asked, or
        // exactly one message with a given caption and text.
        TScriptedDialogs dialogs;
        TSettingForm form(context, host, {});
        form.ShowGeneralPage();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QList<QWidget*> choices{form.rdbAsk,       form.rdbOverWrite, form.rdbRename,  form.chkOpenDir,
                                      form.chkExit,      form.chkTurnoff,   form.chkOverlap, form.chkChapters,
                                      form.cmbEngine,    form.cmbSyn,       form.spnRows,    form.spnPieces,
                                      form.edtOutputDir, form.edtWorkDir,   form.cmbReadErrors,
                                      form.spnRetries,   form.spnMostLost,  form.cmbDiscInsert,
                                      form.cmbInsertRows, form.chkEject};
        // Each choice must be visible, have a non-empty size hint, and be at least that wide and
        // tall; the failure text names the moment and the widget, e.g. "grown cmbEngine: 80x24,
        // natural 96x24".
        const auto checkNatural = [&](const char* when) {
            for (QWidget* w : choices) {
                const QSize natural = w->sizeHint();
                const QString what = QStringLiteral("%1 %2: %3x%4, natural %5x%6")
                                         .arg(when, w->objectName())
                                         .arg(w->width())
                                         .arg(w->height())
                                         .arg(natural.width())
                                         .arg(natural.height());
                QVERIFY2(w->isVisible() && !natural.isEmpty(), qPrintable(what));
                QVERIFY2(w->width() >= natural.width() && w->height() >= natural.height(), qPrintable(what));
            }
        };
        checkNatural("opened");
        const QRect room = form.screen()->availableGeometry();
        QVERIFY(form.width() <= room.width() && form.height() <= room.height());
        auto* page = qobject_cast<QScrollArea*>(form.Pages->currentWidget());
        QVERIFY(page);
        // Only where the size hint leaves a 40 by 80 pixel margin on the screen must every choice
        // lie inside the scroll area's viewport; on a smaller screen the page may scroll, so that
        // check is skipped.
        if (form.sizeHint().width() < room.width() - 40 && form.sizeHint().height() < room.height() - 80) {
            for (QWidget* w : choices) {
                // The widget's origin is mapped into viewport coordinates, so both rectangles are
                // compared in one frame.
                const QRect shown(w->mapTo(page->viewport(), QPoint(0, 0)), w->size());
                QVERIFY2(page->viewport()->rect().contains(shown), qPrintable(w->objectName()));
            }
        }

        QVERIFY(form.isSizeGripEnabled());
        const QSize opened = form.size();
        form.resize(opened + QSize(120, 90));
        // QTRY waits for the resize to take effect; the dialog must accept exactly 120x90 more.
        QTRY_COMPARE(form.size(), opened + QSize(120, 90));
        checkNatural("grown");
        // Asking for the minimum size (at least 1x1) must shrink at least one side, yet
        // checkNatural still passes: the page scrolls instead of squeezing its choices.
        form.resize(form.minimumSize().expandedTo(QSize(1, 1)));
        QTRY_VERIFY(form.width() < opened.width() || form.height() < opened.height());
        checkNatural("shrunk");
        form.btnCancelClick();
    }

    void SettingsEnterIsOkAndEscapeIsCancel() {
        QTemporaryDir dir;
        TAppContext context;
        context.SetProgramDir(dir.path() + "/");
        THost host;
        TScriptedDialogs dialogs;
        TSettingForm form(context, host, {});

        form.ShowGeneralPage();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.chkExit->setChecked(true);
        form.edtOutputDir->setText("/escaped/");
        form.edtOutputDir->setFocus();
        // Escape closes the dialog and puts the check box back, and the host's folder text stays
        // unchanged.
        QTest::keyClick(form.edtOutputDir, Qt::Key_Escape);
        QVERIFY(!form.isVisible());
        QVERIFY(!form.chkExit->isChecked()); // put back, as Cancel does
        QCOMPARE(host.OutputDir, QStringLiteral("/main/out/"));

        form.ShowGeneralPage();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.edtOutputDir->setText("/entered/");
        form.cmbEngine->setCurrentText(kEngineDirect);
        form.spnPieces->setValue(3);
        // What a scratched disc does: fail the row, two retries, at most 4.5 s of picture lost.
        form.cmbReadErrors->setCurrentIndex(1);
        form.spnRetries->setValue(2);
        form.spnMostLost->setValue(4.5);
        form.spnPieces->setFocus();
        // Return in the spin box acts as OK, so every value set above is saved.
        QTest::keyClick(form.spnPieces, Qt::Key_Return);
        QVERIFY(!form.isVisible());
        QCOMPARE(host.OutputDir, QStringLiteral("/entered/"));
        const TIniFile saved(dir.filePath("Preferences.ini"));
        QCOMPARE(saved.ReadString("Main", "Pieces", ""), QStringLiteral("3"));
        // The second read-error choice (index 1) is saved as the word "Fail", not as its index.
        QCOMPARE(saved.ReadString("Main", "Read Errors", ""), QStringLiteral("Fail"));
        QCOMPARE(saved.ReadString("Main", "Read Retries", ""), QStringLiteral("2"));
        QCOMPARE(saved.ReadString("Main", "Most Seconds Lost", ""), QStringLiteral("4.5"));
        // Showing the page again reads the saved file back into the controls.
        form.ShowGeneralPage(); // and shown again as saved
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.cmbReadErrors->currentIndex(), 1);
        QCOMPARE(form.spnRetries->value(), 2);
        QCOMPARE(form.spnMostLost->value(), 4.5);
        form.close();

        // Enter on the Cancel button is that button's.
        form.ShowGeneralPage();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.edtOutputDir->setText("/not kept/");
        auto* cancel = form.findChild<QPushButton*>("btnCancel");
        cancel->setFocus();
        // Return on a focused Cancel is Cancel, not the default OK, so the host keeps "/entered/"
        // from the previous OK.
        QTest::keyClick(cancel, Qt::Key_Return);
        QVERIFY(!form.isVisible());
        QCOMPARE(host.OutputDir, QStringLiteral("/entered/"));
        QVERIFY(dialogs.Asked.isEmpty());
    }

    // Pieces sits beside Parallel Rows: "Auto" or a number, for the direct engine only.
    void SettingsPiecesBesideParallelRows() {
        QTemporaryDir dir;
        TAppContext context;
        context.SetProgramDir(dir.path() + "/");
        THost host;
        TScriptedDialogs dialogs;
        const QString ini = dir.filePath("Preferences.ini");
        // Each case gives the file's bytes, the value and text expected in the spin box, and
        // whether Pieces and Parallel Rows are enabled: "many" falls back to 0 shown as "Auto", 40
        // is held to kMostPieces, and the two-stage engine keeps 2 but disables both.
        const struct {
            QByteArray File;
            int Pieces;
            QString Shown;
            bool Enabled;
        } cases[] = {
            {"[Main]\r\nEngine=Direct\r\nPieces=4\r\n", 4, "4", true},
            {"[Main]\r\nEngine=Direct\r\nPieces=Auto\r\n", 0, "Auto", true},
            {"[Main]\r\nEngine=Direct\r\nPieces=many\r\n", 0, "Auto", true},
            {"[Main]\r\nEngine=Direct\r\nPieces=40\r\n", kMostPieces, QString::number(kMostPieces), true},
            {"[Main]\r\nEngine=Two stages\r\nPieces=2\r\n", 2, "2", false},
        };
        for (const auto& c : cases) {
            WriteAll(ini, c.File);
            // A fresh form for each case, so it reads the file just written.
            TSettingForm form(context, host, {});
            QCOMPARE(form.spnPieces->value(), c.Pieces);
            QCOMPARE(form.spnPieces->text(), c.Shown);
            QCOMPARE(form.spnPieces->isEnabled(), c.Enabled);
            QCOMPARE(form.spnRows->isEnabled(), c.Enabled);
            // Same parent widget: Pieces sits beside Parallel Rows.
            QCOMPARE(form.spnPieces->parentWidget(), form.spnRows->parentWidget());
        }
        TSettingForm form(context, host, {});
        form.cmbEngine->setCurrentText(kEngineDirect);
        QVERIFY(form.spnPieces->isEnabled());
        form.spnPieces->setValue(5);
        form.btnOKClick();
        QCOMPARE(TIniFile(ini).ReadString("Main", "Pieces", ""), QStringLiteral("5"));
        form.spnPieces->setValue(0);
        // A value of 0 is saved as kPiecesAuto, not as "0".
        form.btnOKClick();
        QCOMPARE(TIniFile(ini).ReadString("Main", "Pieces", ""), kPiecesAuto);
        QVERIFY(dialogs.Asked.isEmpty());
    }

    // What a disc put in does: read from and written to [Main]; a rule for its rows that is none is refused
    // at OK, and the rows and eject choices wait for "Open and Convert".
    void DiscInsertChoicesRoundTrip() {
        QTemporaryDir dir;
        TAppContext context;
        context.SetProgramDir(dir.path() + "/");
        const QString ini = dir.filePath("Preferences.ini");
        // The file's values are in lower case, yet they are shown in the combo box's own spelling,
        // "Open and Convert".
        WriteAll(ini, "[Main]\r\nOn Disc Insert=open and convert\r\nInsert Rows=episodes\r\nEject When Done=1\r\n");
        THost host;
        TScriptedDialogs dialogs;
        TSettingForm form(context, host, {});
        QCOMPARE(form.cmbDiscInsert->currentText(), QStringLiteral("Open and Convert"));
        QCOMPARE(form.cmbInsertRows->currentText(), QStringLiteral("episodes"));
        QVERIFY(form.chkEject->isChecked());
        // Plain Open disables the rows rule and the eject choice, which only matter for Open and
        // Convert.
        form.cmbDiscInsert->setCurrentIndex(1); // Open
        QVERIFY(!form.chkEject->isEnabled() && !form.cmbInsertRows->isEnabled());
        form.cmbDiscInsert->setCurrentIndex(2);
        form.cmbInsertRows->setCurrentText("longest");
        form.ShowGeneralPage();
        // "longest" is refused at OK: one message, and the dialog stays open with its choices.
        form.btnOKClick();
        QCOMPARE(dialogs.Asked.size(), 1);
        QVERIFY2(dialogs.Asked[0].Text.startsWith("Rows a disc put in converts: "), qPrintable(dialogs.Asked[0].Text));
        QVERIFY(form.isVisible());
        form.cmbInsertRows->setCurrentText("longer-than=40");
        form.chkEject->setChecked(false);
        // "longer-than=40" is accepted, and the dialog closes and saves.
        form.btnOKClick();
        QVERIFY(!form.isVisible());
        const TIniFile saved(ini);
        QCOMPARE(saved.ReadString("Main", "On Disc Insert", ""), QStringLiteral("Open and Convert"));
        QCOMPARE(saved.ReadString("Main", "Insert Rows", ""), QStringLiteral("longer-than=40"));
        // The default passed is true, so reading false shows the unchecked box was written out.
        QCOMPARE(saved.ReadBool("Main", "Eject When Done", true), false);
        // An unknown choice in the file is Nothing.
        WriteAll(ini, "[Main]\r\nOn Disc Insert=Burn\r\n");
        // "Burn" is no known choice, so ReadPreferences reads it as InsertNothing.
        QCOMPARE(ReadPreferences(ini, dir.path()).OnDiscInsert, TPreferences::InsertNothing);
    }
};

// QTEST_MAIN builds main, which runs each private slot in the order declared.
QTEST_MAIN(SettingsDialogTest)
#include "SettingsDialogTest.moc"
