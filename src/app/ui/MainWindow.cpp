/*
 * The program's main window. It builds the toolbar, the start screen and task tree, the queue
 * panel, the bottom panel, and the profile grids with the preview on a splitter. It owns the
 * context, the task model, the queue, the disc opener and the two run controllers, and wires them
 * together. Focus, track choices and profile changes go between the widgets and the model. Opener
 * and run signals switch which controls work. The constructor restores the window's placement, the
 * first show restores the saved profile and output folder and reports start-up problems, and
 * closing writes them back. DiscInserted acts on a disc that UDisks reports, as the preferences
 * choose, and waits while a run is going.
 */
#include "MainWindow.h"

#include "AboutForm.h"
#include "BottomPanel.h"
#include "DiscOpener.h"
#include "ui/Dialogs.h"
#include "EditDVDVolumeForm.h"
#include "HintPanel.h"
#include "MainToolBar.h"
#include "PanelSplitter.h"
#include "Pictures.h"
#include "QueuePanel.h"
#include "QueueRun.h"
#include "StartScreen.h"
#include "TaskTree.h"
#include "WindowPlacement.h"
#include "WindowRun.h"
#include "ui/WidgetNames.h"
#include "app/HelpLinks.h"
#include "app/UDisksWatcher.h"
#include "tasks/RowRules.h"
#include "tasks/ProductInfo.h"
#include "dvd/DiscLoader.h"
#include "dvd/ui/OpenDVDForm.h"
#include "dvd/ui/SaveImageDialog.h"
#include "preview/VlcPlayback.h"
#include "preview/ui/EditTimeForm.h"
#include "profiles/IniFile.h"
#include "profiles/IniText.h"
#include "profiles/Preferences.h"
#include "profiles/ProfileModel.h"
#include "profiles/ui/ParamPanel.h"
#include "profiles/ui/SizeForm.h"
#include "queue/DiscQueue.h"
#include "queue/QueueRows.h"
#include "shelf/ShelfPlan.h"
#include "tasks/NameTemplate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

TMainForm::TMainForm(QWidget* parent, std::unique_ptr<TPowerControl> power, const QString& programDir,
                     const TDriveSources& drives, std::unique_ptr<TDvdPlayback> playback,
                     std::unique_ptr<TDesktopSignals> desktop)
    : QMainWindow(parent) {
    setObjectName("MainForm");
    // An empty programDir falls back to the executable's folder. Either way the path ends with a
    // separator.
    FContext.SetProgramDir(
        IncludeTrailingSeparator(programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir));
    // An installed program keeps the user's files in folders of their own, made before anything is written.
    FContext.Paths.MakeUserFolders(&FStartProblem);
    // No disc is listed at start. Save as Image gets an empty disc path until a disc opens.
    FContext.DVDInformation.DiscPath.clear();
    // The version in the caption comes from the preferences file, with "2.0" when the key is
    // missing.
    const QString version = TIniFile(FContext.Paths.PreferencesFile()).ReadString("Main", "Version", "2.0");
    FCaption = QStringLiteral("%1 V%2").arg(kProductTitle, version);
    setWindowTitle(FCaption);
    setWindowIcon(Pictures::Load("open-dvd", {48, 48}));
    resize(798, 544);
    // The default size is centred on the primary screen; RestorePlacement below may move it to the
    // saved place.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    setAcceptDrops(true);

    FTasks = new TTaskListModel(FContext, this);
    // The model calls Pump during long work so the window keeps painting.
    FTasks->Pump = [] { QCoreApplication::processEvents(); };
    FQueue = new TDiscQueue(FContext.Paths.QueueFile(), this);
    // A queue that fails to load leaves its text in FQueueProblem, which showEvent reports once
    // the window is visible.
    FQueue->Load(FQueueProblem);
    // The preview's player comes before the panel that shows it.
    FPlayback = playback ? playback.release() : new TVlcPlayback({}, this);
    FPlayback->setParent(this);
    ToolBar1 = new TMainToolBar(this);
    addToolBar(ToolBar1);
    ConnectToolBar();

    auto* central = new QWidget(this);
    auto* columns = new QHBoxLayout(central);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    auto* panLeft = Named(new QWidget(central), "panLeft");
    panLeft->setFixedWidth(kLeftMargin);
    columns->addWidget(panLeft);
    FSplitter = new TPanelSplitter(central);
    FSplitter->addWidget(BuildMainPanel());
    FSplitter->addWidget(BuildProfilePanel());
    FSplitter->handle(1)->setObjectName("panSplitter");
    FSplitter->setStretchFactor(0, 1);
    FSplitter->setStretchFactor(1, 0);
    // With the default width of 798, the profile side gets 200 and the task side the rest after
    // the left margin and the splitter bar.
    FSplitter->setSizes({798 - kLeftMargin - TPanelSplitter::BarWidth - 200, 200});
    columns->addWidget(FSplitter, 1);
    setCentralWidget(central);
    const TWindowPlacement placement = TWindowPlacement::Read(FContext.Paths.PreferencesFile());
    // This must come after the splitter and panProfile exist, because the saved panel width is
    // checked against them.
    RestorePlacement(placement);

    connect(ltvTask->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { FTasks->SetFocusedRow(TTaskListModel::NodeOf(current)); });
    // The pointer check keeps the tree from setting an index it already shows, which would send
    // currentChanged back to the model.
    connect(FTasks, &TTaskListModel::FocusedRowChanged, this, [this](TTaskNode* node) {
        const QModelIndex index = FTasks->IndexOf(node);
        if (index.isValid() && ltvTask->currentIndex().internalPointer() != node)
            ltvTask->setCurrentIndex(index);
    });
    // The preview's time labels show the focused row until something plays.
    connect(FTasks, &TTaskListModel::FocusedRowChanged, panPreview, &TPreviewPanel::ShowRowTimes);
    connect(FTasks, &TTaskListModel::ChoicesChanged, this, &TMainForm::ShowChoices);
    // No row focused (a new disc listed): the lists show no other disc's tracks.
    connect(FTasks, &TTaskListModel::FocusedRowChanged, this, [this](TTaskNode* node) {
        if (!node)
            ShowChoices({});
    });
    // Makes one slot per pick method. It ignores activations while ShowChoices refills the lists,
    // and ignores index -1.
    const auto onPick = [this](void (TTaskListModel::*pick)(int)) {
        return [this, pick](int index) {
            if (!FShowingChoices && index >= 0)
                (FTasks->*pick)(index);
        };
    };
    // activated comes only from the user, so refilling a list never counts as a pick.
    connect(cmbAudio, &QComboBox::activated, this, onPick(&TTaskListModel::PickAudio));
    connect(cmbSub, &QComboBox::activated, this, onPick(&TTaskListModel::PickSubtitle));
    connect(cmbAngle, &QComboBox::activated, this, onPick(&TTaskListModel::PickAngle));
    // currentIndexChanged, unlike activated, fires for the programmatic selection in showEvent,
    // which is how the saved profile gets loaded.
    connect(cmbProfile, &QComboBox::currentIndexChanged, this, &TMainForm::cmbProfileChange);
    connect(cmbAudio, &QComboBox::activated, this, &TMainForm::UpdateTrackHint);
    connect(cmbSub, &QComboBox::activated, this, &TMainForm::UpdateTrackHint);
    connect(cmbProfile, &QComboBox::currentIndexChanged, this, &TMainForm::UpdateTrackHint);
    connect(ltvTask, &TTaskTree::OpenDirRequested, this, &TMainForm::tbtnOpenDirClick);
    connect(ltvTask, &TTaskTree::OpenImageRequested, this, &TMainForm::tbtnOpenImageClick);
    connect(ltvTask, &TTaskTree::TrimRequested, this, &TMainForm::TrimRequested);
    connect(ltvTask, &TTaskTree::PlayRequested, this, &TMainForm::ltvTaskDblClick);
    connect(this, &TMainForm::PlayRequested, panPreview, &TPreviewPanel::bbtnPlayClick);
    connect(this, &TMainForm::StopPreviewRequested, panPreview, &TPreviewPanel::Stop);
    connect(this, &TMainForm::TrimRequested, this, &TMainForm::tbtnTrimClick);

    const QStringList profiles = FContext.Paths.ProfileNames();
    // Called only for its problem text, which explains why the shipped folder listed no profiles;
    // the names it returns are not used.
    if (profiles.isEmpty()) // why the shipped folder gives none
        ProfileNames(FContext.Paths.ShareDir(), &FProfilesProblem);
    {
        // Blocked, so filling the list and clearing its selection does not load a profile before
        // the window is shown.
        const QSignalBlocker quiet(cmbProfile); // the saved profile is loaded once, when the window shows
        cmbProfile->addItems(profiles);
        cmbProfile->setCurrentIndex(-1);
    }

    // The dialogs, in the order the program has always made them.
    FOpenDVDForm = new TOpenDVDForm(this, drives);
    // The opener needs the hint panel and the drive dialog, so it is made after BuildMainPanel and
    // FOpenDVDForm.
    FOpener = std::make_unique<TDiscOpener>(FContext, *FTasks, *PanHint, *FOpenDVDForm, *this, placement.LastFolder);
    connect(FOpener.get(), &TDiscOpener::Opening, this, &TMainForm::StopPreviewRequested);
    // During a load the toolbar, the task tree and the choices page are disabled, so nothing can
    // act on the list while it is replaced.
    connect(FOpener.get(), &TDiscOpener::Loading, this, [this](bool loading) {
        ToolBar1->SetLoading(loading);
        ltvTask->setEnabled(!loading);
        panBottom->panBottomCenter->setEnabled(!loading);
    });
    connect(FOpener.get(), &TDiscOpener::Opened, this, &TMainForm::ShowOpenedDisc);
    // FRun is made further down; this lambda only uses it when a load fails.
    connect(FOpener.get(), &TDiscOpener::Failed, this,
            [this](const QString& text) { FRun->ReportError(kProductTitle, text); });
    connect(ltvTask, &TTaskTree::OpenDVDRequested, this, &TMainForm::tbtnOpenDVDClick);
    FSettingForm = new TSettingForm(FContext, *this, profiles, this);
    // The hint depends on the engine saved in Settings, so it is worked out again whenever the
    // dialog closes.
    connect(FSettingForm, &QDialog::finished, this, &TMainForm::UpdateTrackHint);
    FEditDVDVolumeForm = new TEditDVDVolumeForm(this);
    FEditTimeForm = new TEditTimeForm(*FTasks, this);
    FAboutForm = new TAboutForm(FContext.Paths, HomePage(FContext.Paths.HelpFile()), this);
    FSizeForm = new TSizeForm(panParams->Grid(TParamGrids::Video), this);
    ConnectCustomSizeHandOff(panParams->Grid(TParamGrids::Video), FSizeForm);
    connect(ltvTask, &TTaskTree::DVDVolumeRequested, this, &TMainForm::pmiDVDVolumeClick);
    connect(FEditDVDVolumeForm, &TEditDVDVolumeForm::PrefixChosen, this, [this](const QString& prefix) {
        FContext.DVDInformation.OutputPrefix = prefix;
        FTasks->RefreshTexts();
    });
    // The run gets the views it updates, and takes over the power and desktop objects.
    FRun = std::make_unique<TWindowRun>(
        FContext, *FTasks, TRunViews{this, panBottom, panParams, PanHint, panPreview, FSettingForm},
        std::move(power), std::move(desktop));
    connect(FRun.get(), &TWindowRun::Converting, this, &TMainForm::SetConverting);
    FQueueRun = std::make_unique<TQueueRun>(FContext, *FQueue, *FRun);
    // The two runs refer to each other: the single run learns of the queue run that drives it.
    FRun->SetQueue(FQueueRun.get());
    connect(FQueueRun.get(), &TQueueRun::Converting, this, &TMainForm::SetConverting);
    connect(FQueue, &TDiscQueue::SaveFailed, this, [this](const QString& text) { FRun->ReportError(kProductTitle, text); });
    connect(panQueue, &TQueuePanel::AddRequested, this, &TMainForm::btnAddToQueueClick);
    // A queue can be started with no disc listed.
    const auto queueStarts = [this] {
        if (!FRun->Busy() && !FQueue->IsEmpty())
            ToolBar1->tbtnStart->setEnabled(true);
    };
    connect(FQueue, &QAbstractItemModel::rowsInserted, this, queueStarts);
    queueStarts();
    // Escape stops a run once the user has said so; the Stop button stops it at once.
    FEscape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape works only while a run is going; SetConverting switches it on and off.
    FEscape->setEnabled(false);
    connect(FEscape, &QShortcut::activated, this, [this] { FRun->AskToStop(); });
}

TMainForm::~TMainForm() = default;

QTreeView* TMainForm::TaskView() const {
    return ltvTask;
}

// The toolbar's buttons press the window's handlers.
void TMainForm::ConnectToolBar() {
    connect(ToolBar1->tbtnOpenDVD, &QAction::triggered, this, &TMainForm::tbtnOpenDVDClick);
    connect(ToolBar1->tbtnOpenDir, &QAction::triggered, this, &TMainForm::tbtnOpenDirClick);
    connect(ToolBar1->tbtnOpenImage, &QAction::triggered, this, &TMainForm::tbtnOpenImageClick);
    connect(ToolBar1->tbtnSaveImage, &QAction::triggered, this, [this] {
        ShowSaveImageForm(this, FContext.Paths.PreferencesFile(), FContext.DVDInformation.DiscPath);
    });
    connect(ToolBar1->tbtnStart, &QAction::triggered, this, &TMainForm::tbtnStartClick);
    connect(ToolBar1->tbtnStop, &QAction::triggered, this, &TMainForm::tbtnStopClick);
    connect(ToolBar1->tbtnTrim, &QAction::triggered, this, &TMainForm::TrimRequested);
    connect(ToolBar1->tbtnSetting, &QAction::triggered, this, [this] { FSettingForm->ShowGeneralPage(); });
    connect(ToolBar1->tbtnAbout, &QAction::triggered, this, &TMainForm::tbtnAboutClick);
    connect(ToolBar1->tbtnHelp, &QAction::triggered, this, &TMainForm::tbtnHelpClick);
    connect(ToolBar1->tbtnWebsite, &QAction::triggered, this, &TMainForm::tbtnWebsiteClick);
}

QWidget* TMainForm::BuildMainPanel() {
    auto* panMain = Named(new QWidget, "panMain");
    auto* rows = new QVBoxLayout(panMain);
    rows->setContentsMargins(0, 6, 0, 0);
    rows->setSpacing(4);
    // The start screen covers the task list until the first disc is opened; the hint panel slides up
    // over the bottom of both.
    panTaskArea = Named(new QStackedWidget(panMain), "panTaskArea");
    ltvTask = new TTaskTree(FTasks, panTaskArea);
    panbg = new TStartScreen(HomePageLinkText(), panTaskArea);
    connect(panbg, &TStartScreen::labLinkClick, this, &TMainForm::labLinkClick);
    panTaskArea->addWidget(ltvTask);
    panTaskArea->addWidget(panbg);
    panTaskArea->setCurrentWidget(panbg);
    rows->addWidget(panTaskArea, 1);
    PanHint = new THintPanel(panTaskArea);
    panQueue = new TQueuePanel(*FQueue, panMain);
    rows->addWidget(panQueue);
    rows->addWidget(BuildBottomPanel());
    return panMain;
}

QWidget* TMainForm::BuildProfilePanel() {
    panProfile = Named(new QWidget, "panProfile");
    panProfile->setMinimumWidth(kProfileLeast);
    auto* rows = new QVBoxLayout(panProfile);
    rows->setContentsMargins(0, 6, kProfileMargin, 0);
    rows->setSpacing(4);
    panParams = new TParamPanel(95, false, panProfile);
    panParams->setObjectName("panParams");
    rows->addWidget(panParams, 1);
    panPreview = new TPreviewPanel(*FPlayback, *this, FContext.Paths.PreferencesFile(), panProfile);
    rows->addWidget(panPreview);
    return panProfile;
}

QWidget* TMainForm::BuildBottomPanel() {
    panBottom = new TBottomPanel;
    cmbAudio = panBottom->cmbAudio;
    cmbAudioLanguage = panBottom->cmbAudioLanguage;
    cmbSub = panBottom->cmbSub;
    cmbAngle = panBottom->cmbAngle;
    labTrackHint = panBottom->labTrackHint;
    cmbProfile = panBottom->cmbProfile;
    edtOutputDir = panBottom->edtOutputDir;
    connect(panBottom->bbtnSetting, &QPushButton::clicked, this, [this] { FSettingForm->ShowProfilesPage(); });
    connect(panBottom->bbtnBrowser, &QPushButton::clicked, this, &TMainForm::bbtnBrowserClick);
    connect(panBottom->bbtnOpen, &QPushButton::clicked, this, &TMainForm::bbtnOpenClick);
    return panBottom;
}

// The place, size and panel width the window had when it last closed, where they still fit a screen.
void TMainForm::RestorePlacement(const TWindowPlacement& saved) {
    // A saved frame that fits no screen comes back null, and the window keeps its centred default.
    const QRect frame = OnSomeScreen(saved.Frame);
    if (!frame.isNull()) {
        // A saved size smaller than the layout needs is grown to the minimum size hint.
        resize(frame.size().expandedTo(minimumSizeHint()));
        move(frame.topLeft());
    }
    // Both sides keep at least the width they need.
    const int panels = width() - kLeftMargin - TPanelSplitter::BarWidth;
    const int mainLeast = FSplitter->widget(0)->minimumSizeHint().width();
    if (saved.PanelWidth >= panProfile->minimumWidth() && saved.PanelWidth <= panels - mainLeast)
        FSplitter->setSizes({panels - saved.PanelWidth, saved.PanelWidth});
    if (saved.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TMainForm::SavePlacement() {
    if (!FShownOnce) // never laid out: nothing of it is worth keeping
        return;
    TWindowPlacement placement;
    // A maximized window stores its normal place and size, so it can be restored un-maximized
    // there.
    placement.Maximized = isMaximized();
    // A maximized window keeps the place it will go back to; the frame's offset is the same for both.
    const QRect normal = placement.Maximized ? normalGeometry() : geometry();
    // geometry() excludes the frame and pos() includes it, so their difference is the frame
    // offset. With pos (100,80) and geometry at (101,110), the offset is (1,30), and a normal
    // geometry at (201,130) is stored as a frame at (200,100).
    placement.Frame = QRect(normal.topLeft() - (geometry().topLeft() - pos()), normal.size());
    placement.PanelWidth = panProfile->width();
    placement.LastFolder = FOpener->LastFolder();
    placement.Write(FContext.Paths.PreferencesFile());
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only the first show restores the settings and reports problems; later shows, such as after
    // minimizing, do nothing here.
    if (FShownOnce)
        return;
    FShownOnce = true;
    const TIniFile ini(FContext.Paths.PreferencesFile());
    if (cmbProfile->count() > 0) {
        const int index = ini.ReadInteger("Main", "Profile", 0);
        // A saved index outside the list leaves no profile selected. Otherwise the change signal
        // loads the saved profile.
        cmbProfile->setCurrentIndex(index >= 0 && index < cmbProfile->count() ? index : -1);
    }
    edtOutputDir->setText(ini.ReadString("Main", "Output Path", FContext.Paths.DefaultOutputDir()));
    if (!FStartProblem.isEmpty())
        FRun->ReportError(kProductTitle, FStartProblem);
    if (!FProfilesProblem.isEmpty())
        FRun->ReportError(kProductTitle, FProfilesProblem);
    if (!FQueueProblem.isEmpty())
        FRun->ReportError(kProductTitle, FQueueProblem);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // A run that may not be left refuses the close, and the window stays open.
    if (!FRun->MayClose()) {
        event->ignore();
        return;
    }
    FRun->StopOnClose();
    // A write error is shown, but the window still closes.
    try {
        TIniFile ini(FContext.Paths.PreferencesFile());
        ini.WriteInteger("Main", "Profile", cmbProfile->currentIndex());
        ini.WriteString("Main", "Output Path", edtOutputDir->text());
        SavePlacement();
    } catch (const EIniWriteError& e) {
        Dialogs::Message(this, kProductTitle, QString::fromStdString(e.what()), Dialogs::TIcon::Critical);
    }
    // The modeless dialogs are closed together with the window.
    FSettingForm->close();
    FSizeForm->close();
    event->accept();
}

void TMainForm::cmbProfileChange() {
    const QString path = FContext.Paths.ProfilePath(cmbProfile->currentText());
    // A fresh set of grids, so no row of the previous profile survives.
    TParamGrids grids; // the load replaces every row
    const TProfileLoad load = LoadProfileRows(path, grids);
    // A profile that did not load leaves the extension, grids and panel as they were. One that
    // loaded with an error is still shown, and the error is reported after.
    if (!load.Loaded)
        return;
    // A profile of type mp4 gives the outputs the extension ".mp4".
    FContext.OutputExt = "." + load.Type;
    panParams->ShowRows(grids);
    FitProfilePanel();
    FTasks->RefreshTexts();
    if (!load.Error.isEmpty())
        FRun->ReportError(kProductTitle, load.Error);
}

// The right-hand panel is never narrower than its grids' keys and values need (a profile's values, such
// as Keep Original's "Copy (original)", decide it), so the window's smallest size cuts none of them.
void TMainForm::FitProfilePanel() {
    panParams->updateGeometry();
    // The grids' column is fitted to the panel again: rows that need less leave it no wider than the panel.
    QEvent fit(QEvent::LayoutRequest);
    // The layout request is sent directly, so the grids are laid out now and minimumSizeHint below
    // reflects the new rows.
    QCoreApplication::sendEvent(panParams, &fit);
    // The needed width is the larger of the profile panel's floor and the grids' minimum plus the
    // panel's right margin.
    const int needed = std::max(kProfileLeast, panParams->minimumSizeHint().width() + kProfileMargin);
    panProfile->setMinimumWidth(needed);
    if (panProfile->width() > 0 && panProfile->width() < needed) {
        const QList<int> sizes = FSplitter->sizes();
        // The profile side grows to what it needs, and the task side gives up the difference:
        // sizes {500, 200} with 260 needed become {440, 260}.
        FSplitter->setSizes({sizes[0] - (needed - sizes[1]), needed});
    }
}

void TMainForm::ShowChoices(const TChoiceLists& choices) {
    // Raised while the lists are refilled, so onPick treats nothing here as the user's choice.
    FShowingChoices = true;
    const auto fill = [](QComboBox* box, const QStringList& items, int selected) {
        box->clear();
        box->addItems(items);
        // An index past the end selects nothing. An audio index of 3 with two tracks leaves the
        // list blank. The language list is shown at the audio list's index.
        box->setCurrentIndex(selected < items.size() ? selected : -1);
    };
    fill(cmbAudio, choices.AudioTracks, choices.AudioIndex);
    fill(cmbAudioLanguage, choices.AudioLanguages, choices.AudioIndex);
    fill(cmbSub, choices.Subtitles, choices.SubtitleIndex);
    fill(cmbAngle, choices.Angles, choices.AngleIndex);
    FShowingChoices = false;
    // The hint follows the lists' new selections.
    UpdateTrackHint();
}

void TMainForm::UpdateTrackHint() {
    // The preferences are read from file on every call, so an engine changed in Settings counts as
    // soon as the dialog closes.
    const TPreferences saved = ReadPreferences(FContext.Paths.PreferencesFile(),
                                               {FContext.Paths.DefaultOutputDir(), FContext.Paths.DefaultWorkDir()});
    // The selected profile's "Keep Streams" key decides the first hint; a missing key counts as
    // false.
    const bool keepsAll =
        TIniFile(FContext.Paths.ProfilePath(cmbProfile->currentText())).ReadBool("Main", "Keep Streams", false);
    QStringList said;
    // Only the Two stages engine gets hints. With any other engine the list stays empty, which
    // hides the line.
    if (saved.Engine == TPreferences::TwoStages) {
        if (keepsAll)
            said << "This profile copies the disc's streams: it needs the Direct engine (Settings).";
        if (cmbAudio->currentText() == kAllAudioTracksText)
            said << "The Two stages engine keeps only the first audio track; the Direct engine keeps all.";
        if (cmbSub->currentText() == kSubtitleTracksText)
            said << "The Two stages engine cannot keep subtitle tracks; the Direct engine can.";
        if (cmbSub->currentText() == kSubtitleTextText)
            said << "The Two stages engine cannot read subtitles into text; the Direct engine can.";
    }
    panBottom->ShowTrackHint(said);
}

const TTaskNode* TMainForm::PreviewRow() const {
    return FTasks->FocusedRow();
}

QString TMainForm::DiscPath() const {
    return FContext.DVDInformation.DiscPath;
}

int TMainForm::SubtitleEntry() const {
    // Every subtitle kept as a track: the preview shows the first.
    if (cmbSub->currentText() == kSubtitleTracksText || cmbSub->currentText() == kSubtitleTextText)
        return 1;
    // Otherwise the list's index is returned, with an empty list's -1 raised to 0.
    return qMax(0, cmbSub->currentIndex());
}

void TMainForm::ShowHintPanel(const QString& text) {
    PanHint->ShowHint(text);
}

void TMainForm::HideHintPanel() {
    PanHint->HideHint();
}

void TMainForm::OpenDiscFolder(const QString& path) {
    FOpener->OpenDiscFolder(path);
}

void TMainForm::OpenCommandLine(const QStringList& arguments) {
    FOpener->OpenCommandLine(arguments);
}

bool TMainForm::OpenDroppedItems(const QList<QUrl>& urls) {
    return FOpener->OpenDroppedItems(urls);
}

void TMainForm::ShowOpenedDisc() {
    // The caption names the disc the list shows: an image or a drive by its path, a folder by its own.
    setWindowTitle(FTasks->IsEmpty() ? FCaption
                                     : FCaption + " - " + ExcludeTrailingSeparator(FContext.DVDInformation.DiscPath));
    // With rows, the start screen gives way to the tree, which is fitted and scrolled to the first
    // row, and Start and Trim become available.
    if (!FTasks->IsEmpty()) {
        panTaskArea->setCurrentWidget(ltvTask);
        ltvTask->FitToRows();
        ltvTask->scrollTo(FTasks->index(0, 0), QAbstractItemView::PositionAtCenter);
        ToolBar1->DiscListed();
    }
    // The queue panel learns whether a disc can be added.
    panQueue->SetDiscListed(!FTasks->IsEmpty());
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    // The opener decides: a local first item is accepted even during a run, so the drop can say
    // why nothing opens.
    if (FOpener->AcceptsDrop(event->mimeData()->urls()))
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
    // The drop is finished first, so the file manager is not kept waiting while the disc loads.
    const QList<QUrl> urls = event->mimeData()->urls();
    event->acceptProposedAction();
    // The zero timer runs the load after dropEvent has returned.
    QTimer::singleShot(0, this, [this, urls] { OpenDroppedItems(urls); });
}

void TMainForm::tbtnOpenDVDClick() {
    FOpener->OpenDrive();
}

void TMainForm::tbtnOpenDirClick() {
    // The preview stops before the chooser opens. A drive open goes through the dialog and stops
    // the preview on the opener's Opening signal instead.
    emit StopPreviewRequested();
    FOpener->OpenDirectory();
}

void TMainForm::tbtnOpenImageClick() {
    emit StopPreviewRequested();
    FOpener->OpenImage();
}

void TMainForm::bbtnBrowserClick() {
    const QString dir = Dialogs::ChooseFolder(this, "Please specify a DVD-ROM");
    // Only an existing folder replaces the output path, with a trailing separator.
    if (!dir.isEmpty() && QFileInfo(dir).isDir())
        edtOutputDir->setText(IncludeTrailingSeparator(dir));
}

void TMainForm::bbtnOpenClick() {
    const QString path = edtOutputDir->text();
    // A path that is not an existing folder is reported rather than opened.
    if (!QFileInfo(path).isDir())
        FRun->ReportError(kProductTitle, "This folder does not exist:\n\n" + path);
    else
        FRun->OpenFolder(path);
}

void TMainForm::pmiDVDVolumeClick() {
    // The dialog starts from the current prefix. Its PrefixChosen signal, connected in the
    // constructor, writes the new one back and refreshes the rows.
    FEditDVDVolumeForm->Edit(FContext.DVDInformation.OutputPrefix);
}

void TMainForm::tbtnHelpClick() {
    Dialogs::OpenExternally(this, kProductTitle, QUrl::fromLocalFile(FContext.Paths.HelpFile()), "the manual");
}

void TMainForm::tbtnWebsiteClick() {
    const QUrl page = HomePage(FContext.Paths.HelpFile());
    Dialogs::OpenExternally(this, kProductTitle, page, HomePageKind(page));
}

void TMainForm::tbtnAboutClick() {
    FAboutForm->show();
}

void TMainForm::ltvTaskDblClick() {
    emit PlayRequested();
}

void TMainForm::tbtnTrimClick() {
    // The trim dialog works on the focused row of the list.
    FEditTimeForm->tbtnTrimClick(FTasks->FocusedRow());
}

TConversionDriver& TMainForm::Driver() {
    return FRun->Driver();
}

void TMainForm::tbtnStartClick() {
    // With discs in the queue Start converts them; the listed disc's rows only once they are added.
    if (FQueue->IsEmpty())
        FRun->Start();
    else
        FQueueRun->Start();
}

void TMainForm::btnAddToQueueClick() {
    // With nothing checked, the user is told and nothing is added.
    if (FTasks->CheckedRows().empty()) {
        FRun->Inform("No Title or Chapter checked", "Please check the titles or chapters to add to the queue.");
        return;
    }
    FQueue->Add(ListedDiscEntry());
    // The entry just added is the last one, and it is selected.
    panQueue->lvQueue->setCurrentIndex(FQueue->index(FQueue->Count() - 1, 0));
}

TQueueEntry TMainForm::ListedDiscEntry() const {
    TQueueEntry entry;
    entry.Disc = FContext.DVDInformation.DiscPath;
    entry.Name = DiscLabel(FContext);
    // The fingerprint is taken as given, and its error text is not used here.
    QString error; // a disc whose files cannot be read again is caught when its turn comes
    entry.Fingerprint = DiscFingerprint(entry.Disc, error);
    entry.OutputPrefix = FContext.DVDInformation.OutputPrefix;
    entry.Profile = cmbProfile->currentText();
    entry.OutputDir = edtOutputDir->text();
    entry.Grids = panParams->Rows();
    // The queued entry holds copies of the profile name, the output folder, the grid rows and the
    // rows' choices as they are now, so later changes in the window do not alter it.
    entry.Rows = QueuedRowsOf(*FTasks);
    return entry;
}

void TMainForm::WatchDiscs(std::unique_ptr<TUDisksWatcher> watcher) {
    FWatcher = std::move(watcher);
    connect(FWatcher.get(), &TUDisksWatcher::DiscInserted, this, &TMainForm::DiscInserted);
    // The queue run ejects a finished disc through the watcher.
    FQueueRun->Eject = [this](const QString& drive) { FWatcher->Eject(drive); };
    // Said in the disc's entry rather than in a message, which would hold up the queue until it is answered.
    connect(FWatcher.get(), &TUDisksWatcher::EjectFailed, this, [this](const QString& drive, const QString& error) {
        // Entries are searched from the newest back. The first one for that drive that is no
        // longer waiting gets "not ejected: " and the error added after any note it has, separated
        // by "; ".
        for (int row = FQueue->Count() - 1; row >= 0; --row)
            if (FQueue->Entry(row).Drive == drive && FQueue->Entry(row).State != TQueueEntry::Waiting) {
                const TQueueEntry& entry = FQueue->Entry(row);
                FQueue->SetState(row, entry.State,
                                 (entry.Note.isEmpty() ? QString() : entry.Note + "; ") + "not ejected: " + error);
                return;
            }
    });
    FQueueRun->EjectWhenDone = [this] {
        // The preference is read again each time the queue asks, so a change in Settings counts
        // for the next disc.
        return ReadPreferences(FContext.Paths.PreferencesFile(), FContext.Paths.DefaultOutputDir()).EjectWhenDone;
    };
}

void TMainForm::DiscInserted(const QString& device, const QString& drive) {
    const TPreferences prefs = ReadPreferences(FContext.Paths.PreferencesFile(), FContext.Paths.DefaultOutputDir());
    // With the "do nothing" choice the watcher's reports are ignored.
    if (prefs.OnDiscInsert == TPreferences::InsertNothing)
        return;
    // Only the latest disc is kept; SetConverting replays it when the run ends.
    if (FRun->Busy()) { // the disc waits for the run to end; a newer one takes its place
        FPendingInsert = {device, drive};
        return;
    }
    bool opened = false;
    // The connection notes a successful load during the synchronous open and is removed right
    // after, so the lambda never outlives the local flag it sets.
    const QMetaObject::Connection listed = connect(FOpener.get(), &TDiscOpener::Opened, this, [&] { opened = true; });
    FOpener->OpenDiscFolder(device);
    disconnect(listed);
    // A failed open, or a preference to open only, ends here with the disc listed.
    if (!opened || prefs.OnDiscInsert != TPreferences::InsertOpenAndConvert)
        return;
    TRowRule rule;
    QString error;
    // A rule that does not parse is reported with the preferences key it came from, and nothing is
    // queued.
    if (!ParseRowRule(prefs.InsertRows, rule, error)) {
        FRun->ReportError(kProductTitle, "[Main] Insert Rows in Preferences.ini: " + error);
        return;
    }
    // Every row is unchecked first, so only the titles the rule picks are converted.
    for (TTaskNode* row : FTasks->Rows())
        FTasks->SetChecked(row, false);
    for (TTaskNode* title : TitlesByRule(*FTasks, rule))
        FTasks->SetChecked(title, true);
    // A rule that matches no title is reported, and no queue run starts.
    if (FTasks->CheckedRows().empty()) {
        FRun->ReportError(kProductTitle, device + ": no title of the disc is what the rule \"" + prefs.InsertRows +
                                             "\" picks, so nothing is converted.");
        return;
    }
    TQueueEntry entry = ListedDiscEntry();
    // The drive lets the queue run eject this disc and lets EjectFailed find its entry.
    entry.Drive = drive;
    FQueue->Add(entry);
    // The disc just added is converted through the queue run, together with any entries already
    // waiting.
    FQueueRun->Start();
}

void TMainForm::tbtnStopClick() {
    FRun->Stop();
}

void TMainForm::SetConverting(bool converting) {
    ToolBar1->SetConverting(converting);
    FOpener->SetConverting(converting);
    // Escape is live only during a run, and the opener refuses drops while it lasts.
    FEscape->setEnabled(converting);
    ltvTask->setEnabled(!converting);
    panProfile->setEnabled(!converting);
    panQueue->SetConverting(converting);
    if (!converting && !FPendingInsert.isEmpty()) {
        // The pending disc is cleared before the replay, so a replay that finds a new run busy can
        // store it again.
        const QStringList insert = std::exchange(FPendingInsert, {});
        // The zero timer replays the disc after this call and the Converting signal that caused it
        // have returned.
        QTimer::singleShot(0, this, [this, insert] { DiscInserted(insert[0], insert[1]); });
    }
}

QString TMainForm::OutputDirText() const {
    return edtOutputDir->text();
}
void TMainForm::SetOutputDirText(const QString& text) {
    edtOutputDir->setText(text);
}
QString TMainForm::SelectedProfileText() const {
    return cmbProfile->currentText();
}
int TMainForm::SelectedProfileIndex() const {
    return cmbProfile->currentIndex();
}
