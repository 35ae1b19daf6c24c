/*
 * Ties a conversion run to the main window: it owns a conversion driver and serves as that
 * driver's front end. The driver's messages, questions and progress become dialogs, hint-panel
 * text, bottom-panel figures and a task-bar progress value. Start reads the output folder, profile
 * and parameter rows from the panels, offers to make a missing folder, and hands the three to the
 * driver. Stop, AskToStop and StopOnClose act on a registered queue first while it runs, else on
 * the driver. FClosing, set by StopOnClose, silences every later message and notification, and
 * FRunCloses, set when the run closes the window itself, lets MayClose pass without asking.
 */
#include "WindowRun.h"

#include "BottomPanel.h"
#include "HintPanel.h"
#include "QueueRun.h"
#include "app/LogindPower.h"
#include "preview/ui/PreviewPanel.h"
#include "profiles/ui/ParamPanel.h"
#include "profiles/ui/SettingForm.h"
#include "tasks/ProductInfo.h"
#include "tasks/TaskListModel.h"
#include "ui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QUrl>
#include <QWidget>

// A null power control or desktop falls back to the login-manager and freedesktop implementations.
// Members are built in declaration order, and FPower comes before FDriver, so the pointer handed
// to the driver is already set; the driver gets this object as its front end.
TWindowRun::TWindowRun(TAppContext& context, TTaskListModel& tasks, const TRunViews& views,
                       std::unique_ptr<TPowerControl> power, std::unique_ptr<TDesktopSignals> desktop)
    : FViews(views), FPower(power ? std::move(power) : std::make_unique<TLogindPower>()),
      FDesktop(desktop ? std::move(desktop) : std::make_unique<TFreedesktopSignals>()),
      FDriver(std::make_unique<TConversionDriver>(context, tasks, *this, FPower.get())), FTasks(tasks) {}

// Members are destroyed in reverse declaration order, so the driver goes before the power control
// it holds a pointer to.
TWindowRun::~TWindowRun() = default;

void TWindowRun::Start() {
    // The folder is taken as typed; an empty one skips the existence check and is left to the
    // driver.
    const QString folder = FViews.Bottom->edtOutputDir->text();
    // The run's own checks come first where nothing is checked; a folder that is a file is refused by them.
    if (!folder.isEmpty() && !QFileInfo::exists(folder) && !FTasks.CheckedRows().empty()) {
        // Declining puts focus back on the folder field and starts nothing.
        if (!AskYesNo("Output path does not exist",
                      "The output folder " + folder + " does not exist. Do you want it made?")) {
            FocusOutputPath();
            return;
        }
        // mkpath makes every missing parent folder too; a failure is reported and nothing starts.
        if (!QDir().mkpath(folder)) {
            ReportError("Output path does not exist",
                        "The output folder " + folder + " cannot be made. Please specify another one.");
            FocusOutputPath();
            return;
        }
    }
    // Only a launch failure is reported from here, through RunEnded; for every other outcome only
    // the task-bar progress is hidden.
    const TRunResult result =
        FDriver->Start({folder, FViews.Bottom->cmbProfile->currentText(), FViews.Params->Rows()});
    if (result.Outcome == TRunResult::LaunchFailed)
        RunEnded(result);
    else
        HideTaskBarProgress(); // left showing by a cancelled run
}

bool TWindowRun::Busy() const {
    // FQueue stays null until SetQueue is called, so the queue counts only once one is registered.
    return FDriver->Running() || (FQueue && FQueue->Running());
}

void TWindowRun::Stop() {
    // When the queue is running it is the one stopped, and the driver is not touched directly.
    if (FQueue && FQueue->Running())
        FQueue->Stop();
    else
        FDriver->Stop();
}

void TWindowRun::AskToStop() {
    // A running queue is always asked about; the driver is asked about only in its Converting
    // state, so Escape in any other state does nothing.
    if (FQueue && FQueue->Running()) {
        if (AskYesNo(kProductTitle, "Stop the queue? The discs converted so far are kept; the file being made "
                                    "is not."))
            Stop();
        return;
    }
    if (FDriver->ConvertState() == TConversionDriver::Converting &&
        AskYesNo(kProductTitle, "Stop the conversion? The files converted so far are kept; the one being made "
                                "is not."))
        Stop();
}

bool TWindowRun::MayClose() {
    // FRunCloses means the run itself is closing the window after completion (exit or turning
    // off), so no question is asked.
    if (!Busy() || FRunCloses)
        return true;
    return AskYesNo(kProductTitle, "A conversion is running. Stop it and quit?");
}

void TWindowRun::StopOnClose() {
    // FClosing is set only when something is running; closing an idle window leaves messages
    // enabled.
    if (FQueue && FQueue->Running()) {
        FClosing = true;
        FQueue->StopOnClose();
    } else if (FDriver->Running()) {
        FClosing = true;
        FDriver->Stop();
    }
}

void TWindowRun::QueueEnded(int done, const QStringList& problems, bool stopped, const QString& outputDir) {
    // The task-bar progress is cleared before the closing check, so it goes even when nothing else
    // is shown.
    HideTaskBarProgress();
    if (FClosing)
        return;
    // Example: problems {"A failed", "B skipped"} give "\n\nA failed\nB skipped", a paragraph
    // under the message; no problems give an empty text.
    const QString list = problems.isEmpty() ? QString() : "\n\n" + problems.join("\n");
    if (stopped) {
        Inform("Cancel", "The queue is stopped." + list);
        return;
    }
    // A desktop notification is sent only when the window is not the active one; the dialogs below
    // follow either way.
    if (!FViews.Window->isActiveWindow())
        FDesktop->Notify(problems.isEmpty() ? "Queue completed" : "Queue finished with failures",
                         QStringLiteral("%1 of the queue's discs converted.").arg(done) + list, !problems.isEmpty());
    if (!problems.isEmpty()) { // told whatever the completion choices, as a failed run is
        ReportError("Queue", QStringLiteral("The queue is over: %1 disc(s) converted, %2 not:")
                                 .arg(done)
                                 .arg(problems.size()) +
                                 list);
        return;
    }
    // The checkbox is the hint panel's, reset from the settings by LockInterface when the run
    // began.
    if (TurnOffChecked()) {
        SetHintText("Conversion is completed. Turning off the computer...");
        FPower->PowerOffComputer();
        // CloseWindow sets FRunCloses first, so MayClose lets this close through.
        CloseWindow();
        return;
    }
    if (AutoExit()) {
        CloseWindow();
        return;
    }
    Inform("Complete", QStringLiteral("Every disc of the queue is converted (%1).").arg(done));
    // The folder is opened only after the completion message and only when an output folder was
    // passed.
    if (AutoOpenDir() && !outputDir.isEmpty())
        OpenFolder(outputDir);
}

void TWindowRun::RunEnded(const TRunResult& result) {
    HideTaskBarProgress();
    NotifyRunEnd(result);
}

void TWindowRun::HideTaskBarProgress() {
    // FTaskBarPercent of -1 means nothing is shown, so the desktop is told only once per run.
    if (FTaskBarPercent >= 0) {
        FDesktop->SetTaskBarProgress(0, false);
        FTaskBarPercent = -1;
    }
}

void TWindowRun::NotifyRunEnd(const TRunResult& result) {
    // Nothing is notified while the user looks at the window or while it is closing.
    if (FViews.Window->isActiveWindow() || FClosing)
        return;
    // Paths are reduced to file names, one per line: {"/out/a.mp4", "/out/b.mp4"} gives
    // "a.mp4\nb.mp4".
    const auto names = [](const QStringList& paths) {
        QStringList shown;
        for (const QString& path : paths)
            shown << QFileInfo(path).fileName();
        return shown.join('\n');
    };
    QStringList failed;
    // The failed list holds each failure's output path, shown by file name.
    for (const TItemFailure& failure : result.Failures)
        failed << failure.Output;
    switch (result.Outcome) {
    case TRunResult::Completed:
        FDesktop->Notify(
            "Conversion completed",
            result.Outputs.isEmpty() ? QStringLiteral("No file was written.") : names(result.Outputs), false);
        break;
    case TRunResult::CompletedWithFailures:
        FDesktop->Notify(
            result.AllFailed() ? "Conversion failed" : "Conversion finished with failures",
            "Failed:\n" + names(failed) +
                (result.Outputs.isEmpty() ? QString() : "\nConverted:\n" + names(result.Outputs)),
            true);
        break;
    case TRunResult::LaunchFailed:
        FDesktop->Notify("Conversion failed",
                         failed.isEmpty() ? QStringLiteral("An encoder could not be started.")
                                          : "Failed:\n" + names(failed),
                         true);
        break;
    case TRunResult::Refused:
    case TRunResult::Cancelled: // the user's own doing, or a message already waits in the window
        break;
    }
}

void TWindowRun::Inform(const QString& caption, const QString& text) {
    // Inform, Warn and ReportError show nothing once the window is closing; AskYesNo still asks.
    if (!FClosing)
        Dialogs::Message(FViews.Window, caption, text, Dialogs::TIcon::Information);
}

void TWindowRun::Warn(const QString& caption, const QString& text) {
    if (!FClosing)
        Dialogs::Message(FViews.Window, caption, text, Dialogs::TIcon::Warning);
}

void TWindowRun::ReportError(const QString& caption, const QString& text) {
    if (!FClosing)
        Dialogs::Message(FViews.Window, caption, text, Dialogs::TIcon::Critical);
}

bool TWindowRun::AskYesNo(const QString& caption, const QString& text) {
    // Only the Yes button counts as yes; any other way the dialog ends counts as no.
    return Dialogs::Message(FViews.Window, caption, text, Dialogs::TIcon::Question,
                            Dialogs::TButtons::YesNo) == Dialogs::TAnswer::Yes;
}

void TWindowRun::FocusOutputPath() {
    FViews.Bottom->edtOutputDir->setFocus();
}
void TWindowRun::FocusProfileList() {
    FViews.Bottom->cmbProfile->setFocus();
}

void TWindowRun::LockInterface() {
    // The preview is stopped before the window disables its controls through the Converting
    // signal.
    FViews.Preview->Stop();
    emit Converting(true);
    FViews.Hint->ShowHint("Preparing to convert. Please wait...");
    // The turn-off box is reset from the settings at each start, so a tick from an earlier run
    // does not carry over.
    FViews.Hint->chkTurnoff->setChecked(FViews.Settings->AutoTurnOff());
    FViews.Hint->chkTurnoff->show();
}

void TWindowRun::UnlockInterface() {
    emit Converting(false);
    HideHint();
}

void TWindowRun::ShowProgressPanel(bool shown) {
    FViews.Bottom->ShowProgressPanel(shown);
}

void TWindowRun::SetHintText(const QString& text) {
    FViews.Hint->SetText(text);
}
void TWindowRun::HideHint() {
    FViews.Hint->HideHint();
}

void TWindowRun::ShowProgress(const TProgressFigures& f) {
    // The task bar is updated only while a run is busy and only when the whole-run percentage
    // changed: 42 is sent as 0.42. The bottom panel gets every figure set.
    if (Busy() && f.TotalBar != FTaskBarPercent) {
        FTaskBarPercent = f.TotalBar;
        FDesktop->SetTaskBarProgress(f.TotalBar / 100.0, true);
    }
    FViews.Bottom->ShowFigures(f);
}

TPreferences::TOverwritePolicy TWindowRun::OverwritePolicy() {
    return FViews.Settings->Policy();
}
bool TWindowRun::AutoExit() {
    return FViews.Settings->AutoExit();
}
bool TWindowRun::AutoOpenDir() {
    return FViews.Settings->AutoOpenDir();
}
bool TWindowRun::TurnOffChecked() {
    return FViews.Hint->chkTurnoff->isChecked();
}
void TWindowRun::CloseWindow() {
    // The flag is set before close() so that MayClose lets this close through without asking.
    FRunCloses = true;
    FViews.Window->close();
}
void TWindowRun::OpenFolder(const QString& path) {
    if (!FClosing)
        Dialogs::OpenExternally(FViews.Window, kProductTitle, QUrl::fromLocalFile(path), "the folder");
}
void TWindowRun::PumpEvents() {
    // Handles pending Qt events so the window keeps drawing and reacting while the driver works in
    // this thread.
    QCoreApplication::processEvents();
}
