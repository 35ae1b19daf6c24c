/*
 * A modal settings dialog with a General page that shows TPreferences and a Profiles page that
 * shows one profile's rows in a TParamPanel. The constructor builds both pages and loads section
 * "Main". Each showEvent takes the host's output folder and snapshots the page in FCancelCopy,
 * which Cancel puts back. OK checks the disc-insert rule, then writes the preferences, and writes
 * the profile only when it is the one whose rows loaded without error (FLoadedProfile).
 * FContext.WorkDir follows each load and each OK.
 */
#include "SettingForm.h"

#include "ParamPanel.h"
#include "SizeForm.h"
#include "dvd/DiscLoader.h"
#include "profiles/IniText.h"
#include "tasks/AppContext.h"
#include "tasks/ProductInfo.h"
#include "tasks/RowRules.h"
#include "ui/Dialogs.h"
#include "ui/WidgetNames.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char* const kBrowseCaption = "Select the output directory.";

// The General page scrolls rather than squeezing its controls when the dialog is smaller than they need
// (a small screen at a large scale); its size hint is its whole content, so the dialog opens showing all.
class TWholePageScroll : public QScrollArea {
public:
    explicit TWholePageScroll(QWidget* page) {
        setWidget(page);
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
    }
    QSize sizeHint() const override {
        const QSize content = widget()->sizeHint();
        // The width leaves room for the vertical scroll bar, so a page that needs the bar still
        // gets its whole width beside it.
        return {content.width() + verticalScrollBar()->sizeHint().width(), content.height()};
    }
};

} // namespace

TSettingForm::TSettingForm(TAppContext& context, TSettingsHost& host, const QStringList& profileNames,
                           QWidget* parent)
    : QDialog(parent), FContext(context), FHost(host) {
    setObjectName("SettingForm");
    setWindowTitle("Settings");
    setSizeGripEnabled(true);
    setWindowModality(Qt::WindowModal); // the main window is disabled while the dialog is open

    Pages = new QTabWidget(this);
    Pages->addTab(new TWholePageScroll(BuildGeneralPage()), "     General     ");

    auto* profiles = new QWidget;
    auto* p = new QVBoxLayout(profiles);
    auto* top = new QHBoxLayout;
    cmbProfile = Named(new QComboBox(profiles), "cmbProfile");
    cmbProfile->addItems(profileNames);
    cmbProfile->setCurrentIndex(-1); // nothing selected, and nothing loaded, until the user or the host picks
    auto* saveAs = Named(new QPushButton("&Save as...", profiles), "btnSaveAs");
    top->addWidget(cmbProfile, 1);
    top->addWidget(saveAs);
    p->addLayout(top);
    auto* description = new QLabel("Description:", profiles);
    description->hide();
    // Keys get a 160-pixel column, and here the group buttons collapse and expand their grids.
    Params = new TParamPanel(160, true, profiles);
    p->addWidget(Params, 1);
    Pages->addTab(profiles, "     Profiles     ");
    // The size dialog works on the Video grid only.
    SizeForm = new TSizeForm(Params->Grid(TParamGrids::Video), this);
    ConnectCustomSizeHandOff(Params->Grid(TParamGrids::Video), SizeForm);

    auto* buttons = new QHBoxLayout;
    auto* loadDefault = Named(new QPushButton("&Load Default", this), "btnDefault");
    auto* ok = Named(new QPushButton("&OK", this), "btnOK");
    auto* cancel = Named(new QPushButton("&Cancel", this), "btnCancel");
    ok->setDefault(true); // Enter anywhere but on another button is OK
    buttons->addWidget(loadDefault);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages, 1);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &TSettingForm::btnOKClick);
    connect(cancel, &QPushButton::clicked, this, &TSettingForm::btnCancelClick);
    connect(loadDefault, &QPushButton::clicked, this, &TSettingForm::btnDefaultClick);
    connect(saveAs, &QPushButton::clicked, this, &TSettingForm::btnSaveAsClick);
    // Connected only after the items are added and the selection is cleared, so building the
    // dialog loads no profile.
    connect(cmbProfile, &QComboBox::currentIndexChanged, this, &TSettingForm::cmbProfileChange);

    // The page starts from section "Main"; a write error here shows a message while the dialog is
    // still being built.
    LoadPreferences(false);
}

namespace {

// A control in a grid's row with its label before it, which names it (Alt with its underlined letter).
void AddLabelled(QGridLayout* grid, int row, const char* caption, QWidget* control) {
    auto* label = new QLabel(caption, grid->parentWidget());
    label->setBuddy(control);
    grid->addWidget(label, row, 0);
    grid->addWidget(control, row, 1, Qt::AlignLeft);
}

} // namespace

// Folders above; the conversion's choices on the left beside what happens to an existing output and at
// the end of a task on the right. Every control keeps its natural size: the page scrolls before it squeezes.
QWidget* TSettingForm::BuildGeneralPage() {
    auto* general = new QWidget;
    auto* folders = new QGridLayout;
    // Each call fills the member pointer passed as edit, so edtOutputDir and edtWorkDir both exist
    // once the two rows are built.
    const auto folderRow = [&](int row, const char* caption, QLineEdit*& edit, const char* editName,
                               const char* buttonName) {
        auto* label = new QLabel(caption, general);
        edit = Named(new QLineEdit(general), editName);
        // At least 30 widths of "x" in the edit's own font.
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString(30, 'x')));
        label->setBuddy(edit);
        auto* browse = Named(new QToolButton(general), buttonName);
        browse->setText("...");
        folders->addWidget(label, row, 0);
        folders->addWidget(edit, row, 1);
        folders->addWidget(browse, row, 2);
        QLineEdit* target = edit;
        connect(browse, &QToolButton::clicked, this, [this, target] {
            const QString folder = Dialogs::ChooseFolder(this, kBrowseCaption);
            // A cancelled choice returns an empty text and leaves the edit as it was; a chosen
            // folder gains a trailing separator.
            if (!folder.isEmpty())
                target->setText(IncludeTrailingSeparator(folder));
        });
    };
    folderRow(0, "Default Output Path:", edtOutputDir, "edtOutputDir", "sbtnBrowse");
    folderRow(1, "Work (temp) Directory:", edtWorkDir, "edtWorkDir", "SpeedButton1");
    folders->setColumnStretch(1, 1);

    auto* conversion = new QGroupBox("Conversion", general);
    auto* c = new QGridLayout(conversion);
    const auto labelled = [&](int row, const char* caption, QWidget* control) {
        AddLabelled(c, row, caption, control);
    };
    cmbEngine = Named(new QComboBox(conversion), "cmbEngine");
    cmbEngine->addItems({kEngineDirect, kEngineTwoStages}); // in the order of TPreferences::TEngine
    labelled(0, "Conversion &Engine:", cmbEngine);
    chkOverlap = Named(new QCheckBox("Run both stages at once (two stages only).", conversion), "chkOverlap");
    c->addWidget(chkOverlap, 1, 0, 1, 2);
    spnRows = Named(new QSpinBox(conversion), "spnRows");
    // 0 shows as "Auto", matching the 0 that TPreferences reads from "Auto"; the spin box goes up
    // to 64 rows.
    spnRows->setRange(0, 64);
    spnRows->setSpecialValueText(kParallelRowsAuto);
    spnRows->setToolTip(
        "Auto: one more than the processor's cores. 1 converts the rows one after the other.");
    labelled(2, "&Rows converted at once (direct engine):", spnRows);
    spnPieces = Named(new QSpinBox(conversion), "spnPieces");
    spnPieces->setRange(0, kMostPieces);
    spnPieces->setSpecialValueText(kPiecesAuto);
    spnPieces->setToolTip(
        "Auto: a row of a minute or more is cut in one piece per core, each at least 30 "
        "seconds, and the pieces are converted side by side. 1 converts a row in one pass.");
    labelled(3, "&Pieces of a row (direct engine):", spnPieces);
    chkChapters =
        Named(new QCheckBox("Mark the disc's chapters in the output files.", conversion), "chkChapters");
    c->addWidget(chkChapters, 4, 0, 1, 2);
    cmbSyn = Named(new QComboBox(conversion), "cmbSyn");
    cmbSyn->addItems({"Auto", "Force Mode", "Progressive Mode"});
    labelled(5, "Synchronization Mode:", cmbSyn);
    // Connected only after chkOverlap, spnRows and spnPieces exist, since ShowEngineChoices sets
    // them.
    connect(cmbEngine, &QComboBox::currentIndexChanged, this, &TSettingForm::ShowEngineChoices);

    // What a part of the disc that cannot be read (a scratch) does to a row.
    auto* damage = new QGroupBox("Damaged Discs", general);
    auto* d = new QGridLayout(damage);
    const auto damageRow = [&](int row, const char* caption, QWidget* control) {
        AddLabelled(d, row, caption, control);
    };
    cmbReadErrors = Named(new QComboBox(damage), "cmbReadErrors");
    // Index 0 is Skip and 1 is Fail; PageValues and ShowPageValues rely on this order.
    cmbReadErrors->addItems({"Read on past it", "Fail the row"});
    cmbReadErrors->setToolTip(
        "Read on: the picture is held and the sound silent where the disc cannot be read, "
        "and the row's notes say where. Fail: the row ends there and leaves nothing.");
    damageRow(0, "At a part that cannot be read:", cmbReadErrors);
    spnRetries = Named(new QSpinBox(damage), "spnRetries");
    spnRetries->setRange(0, kMostRetries);
    spnRetries->setToolTip("How often a read that fails is tried again before the part counts as damaged.");
    damageRow(1, "Tries again after a failed read:", spnRetries);
    spnMostLost = Named(new QDoubleSpinBox(damage), "spnMostLost");
    // From 0 up to a whole day in seconds, in tenths.
    spnMostLost->setRange(0, 24 * 3600);
    spnMostLost->setDecimals(1);
    spnMostLost->setSuffix(" s");
    spnMostLost->setToolTip("A row that would lose more of its picture than this fails instead.");
    damageRow(2, "Most picture a row may lose:", spnMostLost);

    // What a disc put in a drive does: nothing, open it, or open it and convert the rows a rule picks.
    auto* insert = new QGroupBox("Disc Insert", general);
    auto* n = new QGridLayout(insert);
    cmbDiscInsert = Named(new QComboBox(insert), "cmbDiscInsert");
    // Listed in the order of TDiscInsert, so the combo index is the enum value.
    cmbDiscInsert->addItems(kDiscInsertTexts);
    cmbDiscInsert->setToolTip("Open: the disc is listed. Open and Convert: its rows are added to the queue "
                              "with the profile and output folder of the window, and the queue is started.");
    AddLabelled(n, 0, "When a &disc is put in:", cmbDiscInsert);
    cmbInsertRows = Named(new QComboBox(insert), "cmbInsertRows");
    // Editable, so any rule may be typed; OK refuses the text when ParseRowRule cannot read it.
    cmbInsertRows->setEditable(true);
    cmbInsertRows->addItems({"main", "titles", "episodes", "longer-than=20"});
    cmbInsertRows->setToolTip("main: the longest title; titles: every title; episodes: the titles of about one "
                              "length; longer-than=MINUTES: every title longer than that.");
    AddLabelled(n, 1, "&Rows it converts:", cmbInsertRows);
    chkEject = Named(new QCheckBox("&Eject the disc when its conversion is done.", insert), "chkEject");
    n->addWidget(chkEject, 2, 0, 1, 2);
    // The rule and the eject choice count only for Open and Convert, so they are disabled
    // otherwise.
    connect(cmbDiscInsert, &QComboBox::currentIndexChanged, this, [this](int index) {
        cmbInsertRows->setEnabled(index == TPreferences::InsertOpenAndConvert);
        chkEject->setEnabled(index == TPreferences::InsertOpenAndConvert);
    });

    auto* overwrite = new QGroupBox("Output File Overwrite", general);
    auto* o = new QVBoxLayout(overwrite);
    rdbAsk = Named(new QRadioButton("Ask Me", overwrite), "rdbAsk");
    rdbOverWrite = Named(new QRadioButton("Overwrite", overwrite), "rdbOverWrite");
    rdbRename =
        Named(new QRadioButton("Not overwrite (Rename to <Filename> + Index", overwrite), "rdbRename");
    o->addWidget(rdbAsk);
    o->addWidget(rdbOverWrite);
    o->addWidget(rdbRename);
    chkOpenDir =
        Named(new QCheckBox("Open the output directory when the task is completed. ", general), "chkOpenDir");
    chkExit = Named(new QCheckBox("Exit the program when the task is completed.", general), "chkExit");
    chkTurnoff =
        Named(new QCheckBox("Turn off the computer when the task is completed.", general), "chkTurnoff");
    auto* right = new QVBoxLayout;
    right->addWidget(overwrite);
    right->addSpacing(6);
    right->addWidget(chkOpenDir);
    right->addWidget(chkExit);
    right->addWidget(chkTurnoff);
    right->addStretch(1);

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(conversion);
    left->addWidget(damage);
    left->addWidget(insert);
    left->addStretch(1);
    columns->addLayout(left);
    columns->addLayout(right);
    auto* page = new QVBoxLayout(general);
    page->addLayout(folders);
    page->addSpacing(6);
    page->addLayout(columns);
    page->addStretch(1);
    return general;
}

// Overlapping stages is a choice of the two-stage engine; rows side by side and pieces of the direct one.
void TSettingForm::ShowEngineChoices() {
    // Compares the combo index with the enum, which works because the items were added in enum
    // order.
    const bool direct = cmbEngine->currentIndex() == TPreferences::Direct;
    chkOverlap->setEnabled(!direct);
    spnRows->setEnabled(direct);
    spnPieces->setEnabled(direct);
}

QString TSettingForm::PreferencesFile() const {
    return FContext.Paths.PreferencesFile();
}

TDefaultFolders TSettingForm::DefaultFolders() const {
    return {FContext.Paths.DefaultOutputDir(), FContext.Paths.DefaultWorkDir()};
}

QString TSettingForm::ProfilePathOf(const QString& name) const {
    return FContext.Paths.ProfilePath(name);
}

void TSettingForm::ShowError(const QString& text) {
    Dialogs::Message(this, kProductTitle, text, Dialogs::TIcon::Critical);
}

void TSettingForm::LoadPreferences(bool useDefaults) {
    QString writeError;
    // Calls the global LoadPreferences, not this member of the same name. The work dir is then
    // resolved against the default work folder, and an error from writing the file is shown only
    // after the page is filled.
    const TPreferences values =
        ::LoadPreferences(PreferencesFile(), useDefaults, DefaultFolders(), &writeError);
    ShowPageValues(values);
    FContext.WorkDir = WorkDirOf(values.WorkDir, FContext.Paths.DefaultWorkDir());
    if (!writeError.isEmpty())
        ShowError(writeError);
}

// Reads every control back into a TPreferences; Notes stays empty.
TPreferences TSettingForm::PageValues() const {
    TPreferences v;
    v.OutputPath = edtOutputDir->text();
    v.WorkDir = edtWorkDir->text();
    v.SynMode = cmbSyn->currentIndex();
    v.AutoOpenDir = chkOpenDir->isChecked();
    v.AutoExit = chkExit->isChecked();
    v.AutoTurnOff = chkTurnoff->isChecked();
    v.Policy = Policy();
    v.Engine =
        cmbEngine->currentIndex() == TPreferences::Direct ? TPreferences::Direct : TPreferences::TwoStages;
    v.OverlapStages = chkOverlap->isChecked();
    v.ChapterMarks = chkChapters->isChecked();
    v.ParallelRows = spnRows->value();
    v.Pieces = spnPieces->value();
    v.SkipReadErrors = cmbReadErrors->currentIndex() == 0;
    v.ReadRetries = spnRetries->value();
    v.MostSecondsLost = spnMostLost->value();
    // No selection (-1) reads as InsertNothing.
    v.OnDiscInsert = TPreferences::TDiscInsert(std::max(0, cmbDiscInsert->currentIndex()));
    v.InsertRows = cmbInsertRows->currentText().trimmed();
    v.EjectWhenDone = chkEject->isChecked();
    return v;
}

void TSettingForm::ShowPageValues(const TPreferences& v) {
    edtOutputDir->setText(v.OutputPath);
    edtWorkDir->setText(v.WorkDir);
    // A mode outside the three items leaves the combo blank (-1).
    cmbSyn->setCurrentIndex(v.SynMode >= 0 && v.SynMode < cmbSyn->count() ? v.SynMode : -1);
    chkOpenDir->setChecked(v.AutoOpenDir);
    chkExit->setChecked(v.AutoExit);
    chkTurnoff->setChecked(v.AutoTurnOff);
    cmbEngine->setCurrentIndex(v.Engine);
    chkOverlap->setChecked(v.OverlapStages);
    chkChapters->setChecked(v.ChapterMarks);
    spnRows->setValue(v.ParallelRows);
    // The file's value has no upper bound, so 40 is shown as 16 to fit the spin box.
    spnPieces->setValue(std::min(v.Pieces, kMostPieces));
    cmbReadErrors->setCurrentIndex(v.SkipReadErrors ? 0 : 1);
    spnRetries->setValue(v.ReadRetries);
    spnMostLost->setValue(v.MostSecondsLost);
    cmbDiscInsert->setCurrentIndex(v.OnDiscInsert);
    cmbInsertRows->setCurrentText(v.InsertRows);
    chkEject->setChecked(v.EjectWhenDone);
    // Set here as well because setCurrentIndex emits no signal when the index does not change, so
    // the handler might not run.
    cmbInsertRows->setEnabled(v.OnDiscInsert == TPreferences::InsertOpenAndConvert);
    chkEject->setEnabled(v.OnDiscInsert == TPreferences::InsertOpenAndConvert);
    // Called for the same reason, for the engine's choices.
    ShowEngineChoices();
    (v.Policy == TPreferences::Overwrite ? rdbOverWrite
     : v.Policy == TPreferences::Ask     ? rdbAsk
                                         : rdbRename)
        ->setChecked(true);
}

// With no button checked, this gives Rename.
TPreferences::TOverwritePolicy TSettingForm::Policy() const {
    return rdbOverWrite->isChecked() ? TPreferences::Overwrite
           : rdbAsk->isChecked()     ? TPreferences::Ask
                                     : TPreferences::Rename;
}
bool TSettingForm::AutoOpenDir() const {
    return chkOpenDir->isChecked();
}
bool TSettingForm::AutoExit() const {
    return chkExit->isChecked();
}
bool TSettingForm::AutoTurnOff() const {
    return chkTurnoff->isChecked();
}

void TSettingForm::ShowGeneralPage() {
    Pages->setCurrentIndex(0);
    show();
}

void TSettingForm::ShowProfilesPage() {
    Pages->setCurrentIndex(1);
    show();
    // The host's selection is applied with signals blocked, and cmbProfileChange is then called
    // directly, so the rows are reloaded exactly once even when the index is unchanged. An index
    // past the list clears the selection.
    const int index = FHost.SelectedProfileIndex();
    const QSignalBlocker quiet(cmbProfile);
    cmbProfile->setCurrentIndex(index < cmbProfile->count() ? index : -1);
    cmbProfileChange();
}

void TSettingForm::showEvent(QShowEvent* event) {
    if (!FSized) {
        // The first opening shows the whole page where the screen has room for it: a window's own first
        // size would be at most two thirds of the screen.
        FSized = true;
        const QSize room = screen()->availableGeometry().size() - QSize(40, 80); // the frame and title bar
        resize(sizeHint().expandedTo(minimumSizeHint()).boundedTo(room));
    }
    QDialog::showEvent(event);
    // The host's output folder replaces the page's each time the dialog shows, and the snapshot is
    // taken after it. So Cancel brings back the page as it was opened, not as it was last saved.
    edtOutputDir->setText(FHost.OutputDirText());
    FCancelCopy = PageValues();
}

// Escape is Cancel, which puts the page back; the close box only closes, as before.
void TSettingForm::keyPressEvent(QKeyEvent* event) {
    // Only a bare Escape is caught: QDialog's own Escape handling would reject without putting the
    // page back.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        btnCancelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TSettingForm::btnOKClick() {
    TRowRule rule;
    QString ruleError;
    // A rule that does not parse stops OK before anything is applied or saved, and puts the focus
    // on the rule.
    if (!ParseRowRule(cmbInsertRows->currentText().trimmed(), rule, ruleError)) {
        ShowError("Rows a disc put in converts: " + ruleError);
        cmbInsertRows->setFocus();
        return;
    }
    // The output folder and work dir are applied before the files are written, so they stay
    // applied even when a write fails and the dialog stays open.
    FHost.SetOutputDirText(edtOutputDir->text());
    FContext.WorkDir = WorkDirOf(edtWorkDir->text(), FContext.Paths.DefaultWorkDir());
    try {
        // A throw from either save ends OK with a message and leaves the dialog open.
        SavePreferences(PreferencesFile(), PageValues());
        const QString path = ProfilePathOf(cmbProfile->currentText());
        // The grids are saved only into the profile they were loaded from without error, and only
        // if that file still exists; otherwise OK leaves profiles untouched.
        if (path == FLoadedProfile && QFileInfo(path).isFile())
            SaveProfile(path, Params->Rows());
    } catch (const EIniWriteError& e) {
        ShowError(QString::fromStdString(e.what()));
        return;
    }
    // The host reloads its profile when it is the one just shown, so the main window takes the
    // saved rows.
    if (FHost.SelectedProfileText() == cmbProfile->currentText())
        FHost.ReloadProfile();
    accept();
}

void TSettingForm::btnCancelClick() {
    // The dialog is hidden first, then the General page is put back from the snapshot; the profile
    // grids are not put back.
    reject();
    ShowPageValues(FCancelCopy);
}

void TSettingForm::btnDefaultClick() {
    // Reads section "Default" into the page and sets the work dir at once; the page only shows
    // these values until OK saves them to "Main".
    if (Dialogs::Message(this, "Load Default", "Are you sure to load the default preferences?",
                         Dialogs::TIcon::Question, Dialogs::TButtons::YesNo) == Dialogs::TAnswer::Yes)
        LoadPreferences(true);
}

void TSettingForm::cmbProfileChange() {
    const QString path = ProfilePathOf(cmbProfile->currentText());
    // A name with no file leaves the grids and FLoadedProfile as they were.
    if (!QFileInfo(path).isFile())
        return;
    TParamGrids grids;
    // Cleared before loading and set only at the end, so a load that fails or throws leaves no
    // profile for OK to save into.
    FLoadedProfile.clear();
    try {
        const TProfileLoad load = LoadProfileRowsWithStore(path, grids);
        // The rows are shown even when load.Error is set.
        Params->ShowRows(grids);
        if (!load.Error.isEmpty()) {
            ShowError(load.Error);
            return;
        }
    } catch (const EIniWriteError& e) {
        // A file the store could not read or rewrite would not take the rows either: they are shown only.
        Params->ShowRows(grids);
        ShowError(QString::fromStdString(e.what()));
        return;
    }
    FLoadedProfile = path;
}

void TSettingForm::btnSaveAsClick() {
    const QString target =
        Dialogs::ChooseSaveFile(this, "Save as...", "Profiles (*.apf)", "apf",
                                FContext.Paths.ProfileWritePath(cmbProfile->currentText()));
    if (target.isEmpty())
        return;
    try {
        const QString source = ProfilePathOf(cmbProfile->currentText());
        const TParamGrids rows = Params->Rows();
        // Rows that are not this profile's would overwrite the copy's choices: it is then copied as it is.
        SaveProfileAs(source, target, source == FLoadedProfile ? &rows : nullptr);
    } catch (const EIniWriteError& e) {
        ShowError(QString::fromStdString(e.what()));
    }
}
