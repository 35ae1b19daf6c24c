#pragma once

#include "tasks/AppContext.h"
#include "app/DesktopSignals.h"
#include "app/SleepLock.h"
#include "tasks/TaskListModel.h"
#include "convert/run/ConversionDriver.h"
#include "dvd/OpticalDrives.h"
#include "preview/DvdPlayback.h"
#include "preview/ui/PreviewPanel.h"
#include "profiles/ui/SettingForm.h"

#include <QMainWindow>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QShortcut;
class QStackedWidget;
class QTreeView;
class QWidget;
class TAboutForm;
class TBottomPanel;
class TDiscOpener;
class TEditTimeForm;
class TEditDVDVolumeForm;
class TOpenDVDForm;
class THintPanel;
class TMainToolBar;
class TPanelSplitter;
class TDiscQueue;
class TQueuePanel;
class TQueueRun;
class TParamPanel;
class TSizeForm;
class TStartScreen;
class TTaskTree;
class TWindowRun;
class TUDisksWatcher;
struct TQueueEntry;
struct TWindowPlacement;

// The program's window: the task list of the opened disc, the row choices, the profile with its
// parameter grids, the output folder, and the conversion with its progress. Opening a disc (TDiscOpener)
// and a run (TWindowRun) have classes of their own; the window lays out their views and wires them.
class TMainForm : public QMainWindow, public TSettingsHost, public TPreviewHost {
    Q_OBJECT
public:
    // power: what turns the computer off after a run, the login manager when none is given; programDir:
    // the program folder (encoders, profiles, preferences), the executable's folder when empty; playback:
    // the preview's player, libVLC's when none is given; desktop: where the end of a run and its progress
    // are told, the freedesktop services when none is given.
    explicit TMainForm(QWidget* parent = nullptr, std::unique_ptr<TPowerControl> power = nullptr,
                       const QString& programDir = QString(), const TDriveSources& drives = {},
                       std::unique_ptr<TDvdPlayback> playback = nullptr,
                       std::unique_ptr<TDesktopSignals> desktop = nullptr);
    ~TMainForm() override;

    // Loads a disc folder (a VIDEO_TS folder or one that holds it) into the task list.
    void OpenDiscFolder(const QString& path);
    // Opens each command-line entry in turn (folders, files inside them, or one .tmp list of them).
    void OpenCommandLine(const QStringList& arguments);
    // Opens what the first of the dropped items names (a folder, or a file's folder); while a conversion
    // runs, says that no disc can be opened. True when a folder was opened.
    bool OpenDroppedItems(const QList<QUrl>& urls);

    TAppContext& Context() { return FContext; }
    TTaskListModel& Tasks() { return *FTasks; }
    QTreeView* TaskView() const;
    TTaskTree* TaskTree() const { return ltvTask; }
    THintPanel* HintPanel() const { return PanHint; }
    // The preview player below the parameter grids, and the time editor.
    TPreviewPanel* PreviewPanel() const { return panPreview; }
    TDvdPlayback& Playback() const { return *FPlayback; }
    TEditTimeForm* EditTimeForm() const { return FEditTimeForm; }
    TSettingForm* SettingForm() const { return FSettingForm; }
    TEditDVDVolumeForm* EditDVDVolumeForm() const { return FEditDVDVolumeForm; }
    TOpenDVDForm* OpenDVDForm() const { return FOpenDVDForm; }
    TAboutForm* AboutForm() const { return FAboutForm; }
    TStartScreen* StartScreen() const { return panbg; }
    // The queue of discs under the task list, and its run.
    TDiscQueue& Queue() const { return *FQueue; }
    TQueuePanel* QueuePanel() const { return panQueue; }
    TQueueRun& QueueRun() const { return *FQueueRun; }

    // Keeps the computer from sleeping for as long as the window lives.
    void HoldSleepLock(std::unique_ptr<TSleepLock> lock) { FSleepLock = std::move(lock); }
    const TSleepLock* SleepLock() const { return FSleepLock.get(); }
    // Follows the discs put in the drives: [Main] "On Disc Insert" says whether one is opened, or opened and
    // converted through the queue (the rows "Insert Rows" picks), and "Eject When Done" ejects it afterwards.
    void WatchDiscs(std::unique_ptr<TUDisksWatcher> watcher);
    // A disc was put in the drive (the watcher's signal): what the Settings ask for.
    void DiscInserted(const QString& device, const QString& drive);
    TParamPanel* Params() const { return panParams; }
    TConversionDriver& Driver();

    void tbtnStartClick();
    void tbtnStopClick();
    // "Add to Queue": the listed disc's checked rows with their choices, the profile and its parameter rows,
    // and the output folder go to the end of the queue.
    void btnAddToQueueClick();
    void cmbProfileChange();
    void tbtnOpenDVDClick();
    void tbtnOpenDirClick();
    void tbtnOpenImageClick();
    void bbtnBrowserClick();
    void bbtnOpenClick();
    // A double click on a row: presses the preview's Play (PlayRequested).
    void ltvTaskDblClick();
    // The Trim button and the popup entry (TrimRequested): the time editor on the focused row.
    void tbtnTrimClick();
    void pmiDVDVolumeClick();
    void tbtnHelpClick();
    void tbtnWebsiteClick();
    void labLinkClick() { tbtnWebsiteClick(); }
    void tbtnAboutClick();

    // TPreviewHost
    const TTaskNode* PreviewRow() const override;
    QString DiscPath() const override;
    int SubtitleEntry() const override;
    void ShowHintPanel(const QString& text) override;
    void HideHintPanel() override;

    // TSettingsHost
    QString OutputDirText() const override;
    void SetOutputDirText(const QString& text) override;
    QString SelectedProfileText() const override;
    int SelectedProfileIndex() const override;
    void ReloadProfile() override { cmbProfileChange(); }

signals:
    // A double click on a row, and a disc about to be opened; the preview player follows them.
    void PlayRequested();
    void StopPreviewRequested();
    // The Trim button and the popup's "Edit Start & End Time"; the time editor connects to it.
    void TrimRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void ConnectToolBar();
    QWidget* BuildMainPanel();
    QWidget* BuildBottomPanel();
    QWidget* BuildProfilePanel();
    // The load is over: the caption names the disc, and its rows can be converted.
    void ShowOpenedDisc();
    void ShowChoices(const TChoiceLists& choices);
    void FitProfilePanel();
    // Says beside the audio and subtitle choices when the saved engine cannot keep every track.
    void UpdateTrackHint();
    void SetConverting(bool converting);
    // The listed disc's checked rows as a queue entry, with the window's choices.
    TQueueEntry ListedDiscEntry() const;
    void RestorePlacement(const TWindowPlacement& saved);
    // Throws EIniWriteError.
    void SavePlacement();

    TAppContext FContext;
    TTaskListModel* FTasks = nullptr;
    std::unique_ptr<TDiscOpener> FOpener;
    std::unique_ptr<TWindowRun> FRun;
    TDiscQueue* FQueue = nullptr;
    std::unique_ptr<TQueueRun> FQueueRun;
    TQueuePanel* panQueue = nullptr;
    QString FQueueProblem; // why the saved queue could not be read
    TSettingForm* FSettingForm = nullptr;
    TSizeForm* FSizeForm = nullptr;
    TOpenDVDForm* FOpenDVDForm = nullptr;
    TEditDVDVolumeForm* FEditDVDVolumeForm = nullptr;
    TEditTimeForm* FEditTimeForm = nullptr;
    TDvdPlayback* FPlayback = nullptr; // a child of the window
    TAboutForm* FAboutForm = nullptr;
    std::unique_ptr<TSleepLock> FSleepLock;
    std::unique_ptr<TUDisksWatcher> FWatcher;
    QStringList FPendingInsert; // device and drive of a disc put in during a run, taken up when it is over
    bool FShowingChoices = false;
    bool FShownOnce = false;
    QString FProfilesProblem; // why the profile list is empty when its folder is missing or unreadable
    QString FStartProblem;    // a user folder that could not be made
    static constexpr int kLeftMargin = 10; // the strip left of the task list
    static constexpr int kProfileLeast = 160, kProfileMargin = 6; // the right-hand panel's

    TMainToolBar* ToolBar1 = nullptr;
    QShortcut* FEscape = nullptr; // enabled during a run
    QString FCaption; // the window's caption while no disc is listed
    TPanelSplitter* FSplitter = nullptr;
    QStackedWidget* panTaskArea = nullptr;
    TStartScreen* panbg = nullptr;
    TTaskTree* ltvTask = nullptr;
    QWidget* panProfile = nullptr;
    TParamPanel* panParams = nullptr;
    TPreviewPanel* panPreview = nullptr;
    TBottomPanel* panBottom = nullptr;
    THintPanel* PanHint = nullptr;
    QComboBox* cmbAudio = nullptr;
    QComboBox* cmbAudioLanguage = nullptr;
    QComboBox* cmbSub = nullptr;
    QLabel* labTrackHint = nullptr;
    QComboBox* cmbAngle = nullptr;
    QComboBox* cmbProfile = nullptr;
    QLineEdit* edtOutputDir = nullptr;
};
