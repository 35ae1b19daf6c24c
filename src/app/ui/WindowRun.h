#pragma once

#include "app/DesktopSignals.h"
#include "convert/run/ConversionDriver.h"

#include <QObject>
#include <memory>

class QWidget;
class TBottomPanel;
class THintPanel;
class TParamPanel;
class TPreviewPanel;
class TQueueRun;
class TSettingForm;

// The parts of the window a run reads its choices from and shows itself in.
struct TRunViews {
    QWidget* Window = nullptr; // the parent of messages; closed by the run when asked to
    TBottomPanel* Bottom = nullptr;
    TParamPanel* Params = nullptr;
    THintPanel* Hint = nullptr;
    TPreviewPanel* Preview = nullptr;
    TSettingForm* Settings = nullptr;
};

// A conversion as the window runs it: Start and Stop, the driver's messages and questions, the hint panel
// and the progress bars in the bottom panel while it runs, the task bar's progress, and how it ended told
// to the desktop when the user is looking elsewhere.
class TWindowRun : public QObject, public TConversionFrontEnd {
    Q_OBJECT
public:
    // power: what turns the computer off after a run, the login manager when none is given; desktop: where
    // the end of a run and its progress are told, the freedesktop services when none is given.
    TWindowRun(TAppContext& context, TTaskListModel& tasks, const TRunViews& views,
               std::unique_ptr<TPowerControl> power, std::unique_ptr<TDesktopSignals> desktop);
    ~TWindowRun() override;

    TConversionDriver& Driver() { return *FDriver; }
    // The window's queue of discs: Stop, Escape and closing act on it while it runs.
    void SetQueue(TQueueRun* queue) { FQueue = queue; }
    // A conversion goes on: the listed disc's or the queue's.
    bool Busy() const;
    // Converts the checked rows with the bottom panel's output folder and profile and the parameter rows. An
    // output folder that is not there is offered to be made first.
    void Start();
    void Stop();
    // Escape: asks whether to stop the run going on, and stops it when the user says so.
    void AskToStop();
    // Whether the window may close now: at once when no run goes on or the run itself closes it, else when
    // the user agrees to stop the run.
    bool MayClose();
    // The window is closing: a running conversion is stopped (the driver then removes the work file), and
    // from then on nothing more is shown.
    void StopOnClose();
    // The queue is over: done discs, and a line for each one that failed, was skipped or stopped. Said in one
    // message; with nothing gone wrong, the end of a task does what the Settings ask (turn off, exit, open the
    // last output folder).
    void QueueEnded(int done, const QStringList& problems, bool stopped, const QString& outputDir);

    // TConversionFrontEnd
    void Inform(const QString& caption, const QString& text) override;
    void ReportError(const QString& caption, const QString& text) override;
    void Warn(const QString& caption, const QString& text) override;
    bool AskYesNo(const QString& caption, const QString& text) override;
    void FocusOutputPath() override;
    void FocusProfileList() override;
    void LockInterface() override;
    void UnlockInterface() override;
    void ShowProgressPanel(bool shown) override;
    void SetHintText(const QString& text) override;
    void HideHint() override;
    void ShowProgress(const TProgressFigures& figures) override;
    TPreferences::TOverwritePolicy OverwritePolicy() override;
    bool AutoExit() override;
    bool AutoOpenDir() override;
    bool TurnOffChecked() override;
    void CloseWindow() override;
    void OpenFolder(const QString& path) override;
    void PumpEvents() override;
    void RunEnded(const TRunResult& result) override;

signals:
    // A run begins (true) or is over (false): the window disables and enables its controls.
    void Converting(bool converting);

private:
    void HideTaskBarProgress();
    // Tells the desktop how a run ended, when the user is looking elsewhere.
    void NotifyRunEnd(const TRunResult& result);

    TRunViews FViews;
    std::unique_ptr<TPowerControl> FPower;
    std::unique_ptr<TDesktopSignals> FDesktop;
    int FTaskBarPercent = -1; // what the task bar entry shows; -1 nothing
    std::unique_ptr<TConversionDriver> FDriver;
    TTaskListModel& FTasks;
    bool FClosing = false;
    bool FRunCloses = false; // the run's completion closes the window (exit, turning off)
    TQueueRun* FQueue = nullptr;
};
