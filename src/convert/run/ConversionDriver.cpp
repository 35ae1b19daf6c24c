/*
 * Drives a conversion run. Start checks the settings, removes what killed runs left behind, builds
 * the two stage command texts, reads the choices that pick an engine, and passes the checked rows
 * to ConvertCheckedItems. That runs the rows one at a time on FRow, or side by side through a
 * TRowScheduler when the engine allows it and more than one row is checked. Both ways end in
 * Cancel or Complete, which tell the user and set the outcome. Stop only sets flags and ends the
 * running stages, and the loops see the flag at their next turn. FServices carries the choices,
 * notes, damage and stop flag that every row shares.
 */
#include "ConversionDriver.h"

#include "tasks/AppContext.h"
#include "tasks/OutputFileName.h"
#include "tasks/ProductInfo.h"
#include "tasks/RunLeftovers.h"
#include "tasks/TaskListModel.h"
#include "convert/checks/FolderAccess.h"
#include "convert/engines/OutputPlacing.h"
#include "convert/engines/RowFacts.h"
#include "convert/run/RowScheduler.h"
#include "convert/encoders/CommandLine.h"
#include "convert/engines/PiecePlan.h"
#include "dvd/DiscLoader.h"
#include "dvd/DiscSource.h"
#include "dvd/DiscView.h"
#include "profiles/ArgumentBuilder.h"
#include "profiles/IniFile.h"
#include "profiles/OutputSize.h"
#include "profiles/Preferences.h"

#include <QFileInfo>
#include <QThread>

namespace {

// What heads the list of a run's damaged stretches, in its closing message and in a row's tooltip.
const QString kDamagedPartsText =
    QStringLiteral("Parts of the disc could not be read; there the picture is held and the sound is silent:");

// A prefix of up to 18 characters is shown whole, a longer one cut to 15 and "...".
QString ShortPrefix(const QString& prefix) {
    // Example: a 20-character prefix becomes its first 15 characters plus "...", 18 in all, while
    // a prefix of exactly 18 characters is kept whole.
    return prefix.size() <= 18 ? prefix : prefix.left(15) + "...";
}

} // namespace

TConversionDriver::TConversionDriver(TAppContext& context, TTaskListModel& tasks,
                                     TConversionFrontEnd& frontEnd, TPowerControl* power)
    : FContext(context), FTasks(tasks), FFrontEnd(frontEnd), FPower(power), FServices(context, frontEnd) {
    // Once a second the single row's progress is ticked and redrawn, so the figures move even
    // while an encoder prints nothing.
    FTimerTime.setInterval(1000);
    QObject::connect(&FTimerTime, &QTimer::timeout, [this] {
        FRow.Progress.Tick();
        Show();
    });
    // Both stages call the front end's event pump while they wait.
    const auto pump = [this] { FFrontEnd.PumpEvents(); };
    FRow.StageOne.Pump = pump;
    FRow.StageTwo.Pump = pump;
    // Progress shown through the services goes through the same Show, so the row-name fallback
    // applies there too.
    FServices.ShowProgress = [this] { Show(); };
}

TConversionDriver::~TConversionDriver() = default;

QString TConversionDriver::WorkFilePath() const {
    // The live engine's work file comes first, then the last run's remembered one, and the pattern
    // only when neither is known.
    if (FEngine && !FEngine->WorkFile().isEmpty())
        return FEngine->WorkFile();
    return FLastWorkFile.isEmpty() ? IncludeTrailingSeparator(FContext.WorkDir) + "temp-XXXXXX.avi" : FLastWorkFile;
}

// The run's own thread shows the figures; a side-by-side row's are gathered from its position.
void TConversionDriver::Show() {
    TProgressFigures figures = FRow.Progress.Figures();
    // A one-at-a-time run fills no per-row figures, so its single row is built from the current
    // bar under FRowName; the side-by-side path never sets FRowName.
    if (figures.Rows.empty() && !FRowName.isEmpty())
        figures.Rows = {{FRowName, figures.CurrentBar, figures.FrameText}};
    FFrontEnd.ShowProgress(figures);
}

bool TConversionDriver::CheckStart(const TRunSettings& settings) {
    if (FTasks.CheckedRows().empty()) {
        FFrontEnd.Inform("No Title or Chapter checked",
                         "Please have Titles and Chapters you want to convert checked.");
        return false;
    }
    // The empty text gets its own message, as there is no folder name to put in it.
    if (!QFileInfo(IncludeTrailingSeparator(settings.OutputDirText)).isDir() ||
        settings.OutputDirText.isEmpty()) {
        FFrontEnd.Inform("Output path does not exist",
                         settings.OutputDirText.isEmpty()
                             ? QStringLiteral("The output path does not exist. Please specify another one.")
                             : "The output folder " + settings.OutputDirText +
                                   " does not exist. Please specify another one.");
        FFrontEnd.FocusOutputPath();
        return false;
    }
    // Found out here rather than by an encoder after a stage of work.
    if (const QString problem = FolderWriteProblem(settings.OutputDirText, "output folder"); !problem.isEmpty()) {
        FFrontEnd.ReportError("Output path cannot be written", problem);
        FFrontEnd.FocusOutputPath();
        return false;
    }
    // This is checked in two steps: a missing profile file asks the user to choose one, and a
    // profile that is present but cannot be used reports the reason.
    if (!QFileInfo(FContext.Paths.ProfilePath(settings.ProfileName)).isFile()) {
        FFrontEnd.Inform("Profile", "Please select a valid output profile.");
        FFrontEnd.FocusProfileList();
        return false;
    }
    if (QString problem; !CheckProfileUsable(FContext.Paths.ProfilePath(settings.ProfileName), problem, &settings.Grids)) {
        FFrontEnd.ReportError("Profile", problem);
        FFrontEnd.FocusProfileList();
        return false;
    }
    return true;
}

void TConversionDriver::ReadChoices(const QString& profileName) {
    const TPreferences saved =
        ReadPreferences(FContext.Paths.PreferencesFile(),
                        {FContext.Paths.DefaultOutputDir(), FContext.Paths.DefaultWorkDir()});
    bool ok = false;
    // A value that does not parse leaves both limits as they were set on the driver. Example: 120
    // gives 120 and 30, and 10 gives 10 and 10, while 0 or less goes to both unchanged.
    const double stall =
        TIniFile(FContext.Paths.PreferencesFile()).ReadString("Main", "Stall Seconds", "").toDouble(&ok);
    if (ok) {
        StallSeconds = stall;
        PreparatoryStallSeconds = stall > 0 ? std::min(stall, 30.0) : stall;
    }
    // A subtitle picture whose text takes longer than this to read is given up (a test's seam, and a
    // slow machine's way out).
    if (const double most = TIniFile(FContext.Paths.PreferencesFile())
                                .ReadString("Main", "Text Picture Seconds", "")
                                .toDouble(&ok);
        ok && most > 0)
        FServices.Choices.TextPictureSeconds = most;
    // Each choice set on the driver wins, and value_or falls back to what ReadPreferences found in
    // the file.
    FEngineKind = EngineChoice.value_or(saved.Engine);
    // Said in the run's report (each note once); a run of its own choice of engine needs no word on the
    // saved one.
    if (!EngineChoice)
        FServices.AddNotes(saved.Notes);
    TRunChoices& choices = FServices.Choices;
    choices.StallSeconds = StallSeconds;
    choices.PreparatoryStallSeconds = PreparatoryStallSeconds;
    choices.EndOfRangeSilenceMs = EndOfRangeSilenceMs;
    // Overlap applies only to the two-stage engine; for any other engine it is false whatever was
    // chosen.
    choices.Overlap = FEngineKind == TPreferences::TwoStages && OverlapChoice.value_or(saved.OverlapStages);
    choices.Pieces = PiecesChoice.value_or(saved.Pieces);
    choices.ParallelRows = ParallelRowsChoice.value_or(saved.ParallelRows);
    // Zero or less means QThread's ideal thread count.
    choices.Cores = Cores > 0 ? Cores : QThread::idealThreadCount();
    choices.Output.ChapterMarks = ChapterMarksChoice.value_or(saved.ChapterMarks);
    choices.Reading.Retries = saved.ReadRetries;
    choices.Reading.SkipDamage = SkipReadErrorsChoice.value_or(saved.SkipReadErrors);
    choices.Reading.MostSecondsLost = MostSecondsLostChoice.value_or(saved.MostSecondsLost);
    // With no choice set, the hung-read time keeps whatever Choices already holds rather than a
    // saved preference.
    choices.Reading.HungSeconds = ReadTimeoutChoice.value_or(choices.Reading.HungSeconds);
    choices.Output.KeepAllStreams =
        TIniFile(FContext.Paths.ProfilePath(profileName)).ReadBool("Main", "Keep Streams", false);
}

TRunResult TConversionDriver::Start(const TRunSettings& settings) {
    // A refused start returns a default result without locking the interface or removing
    // leftovers.
    if (FRunning || !CheckStart(settings))
        return {};
    FRunning = true;
    FServices.ClearNotes();
    FTasks.ClearDamageTexts();
    FFrontEnd.LockInterface();
    // What runs that were killed left behind goes first: their partial files and folders of links.
    RunLeftovers::RemoveViewLeftovers();
    RunLeftovers::RemovePartialLeftovers(settings.OutputDirText);
    // The encoder would read a damaged .IFO where the list was read from its .BUP.
    // An image goes to the encoder as it is.
    if (IsDiscFile(FContext.DVDInformation.DiscPath))
        FDiscView.reset();
    else
        FDiscView = std::make_unique<TDiscView>(IncludeTrailingSeparator(FContext.DVDInformation.DiscPath));
    // The services see the view only for the length of the run; it is unset and destroyed after
    // EndRun below.
    FServices.View = FDiscView.get();
    const QString profile = FContext.Paths.ProfilePath(settings.ProfileName);
    FStageOneText = BuildStageOneArgs(profile, settings.Grids, FContext.MencOutputSettings);
    FStageTwoText = BuildStageTwoArgs(profile, settings.Grids);
    ReadChoices(settings.ProfileName);
    // A new engine is made for each run and kept after it, so WorkFilePath can still name its work
    // file.
    FEngine = MakeEngine(FEngineKind, FServices);
    TRunResult result;
    int width = 0, height = 0;
    QString sizeProblem;
    // A size the encoders cannot take (saved in a profile) would fail only at the end of the first item.
    if (!FContext.MencOutputSettings.Size.isEmpty() &&
        !ReadOutputSize(QString(FContext.MencOutputSettings.Size).replace(':', 'x'), width, height,
                        sizeProblem)) {
        FFrontEnd.ReportError("Video Size", "The output size is not one an encoder can take: " + sizeProblem +
                                                ". Please choose another Video Size.");
        result.Outcome = TRunResult::LaunchFailed;
    } else if (const QString refusal = FEngine->Refusal(settings.ProfileName); !refusal.isEmpty()) {
        FFrontEnd.ReportError("Profile", refusal);
        result.Outcome = TRunResult::Refused;
    } else {
        // The work folder falls back to the default one before anything is started in it.
        if (!QFileInfo(IncludeTrailingSeparator(FContext.WorkDir)).isDir())
            FContext.WorkDir = FContext.Paths.DefaultWorkDir();
        RunLeftovers::RemoveWorkLeftovers(FContext.WorkDir); // of runs that were killed
        // Only the two stages write in the work folder.
        const QString workProblem = FEngineKind == TPreferences::TwoStages
                                        ? FolderWriteProblem(FContext.WorkDir, "work folder")
                                        : QString();
        if (!workProblem.isEmpty()) {
            FFrontEnd.ReportError("Work folder cannot be written", workProblem);
            result.Outcome = TRunResult::Refused;
        } else if (!FEngine->BeginRun()) {
            result.Outcome = TRunResult::LaunchFailed;
        } else {
            // An engine without a work file leaves the previous run's name in place.
            if (!FEngine->WorkFile().isEmpty())
                FLastWorkFile = FEngine->WorkFile();
            result = ConvertCheckedItems(settings);
        }
    }
    // This runs on every path out of Start, refusals included, so the interface never stays
    // locked.
    FFrontEnd.UnlockInterface();
    FEngine->EndRun();
    // Cancel does not fill Notes, so this line fills them for every outcome, including notes added
    // during Cancel or Complete.
    result.Notes = FServices.Notes();
    FServices.View = nullptr;
    FDiscView.reset();
    FRunning = false;
    return result;
}

void TConversionDriver::Stop() {
    if (FState != Converting)
        return;
    // Only a converting run can be cancelled; each loop sees CancelRequested or StopRequested at
    // its next turn and stops starting rows.
    FState = CancelRequested;
    FServices.StopRequested = true; // rows side by side end their encoders when they see it
    // Both stages are ended, since either one may be the one running.
    FRow.StageOne.Terminate();
    FRow.StageTwo.Terminate();
}

QString TConversionDriver::OutputPathOf(const TTaskNode& item, const QString& outputDir) const {
    // Example: prefix "Disc", row "Title01" and OutputExt ".mkv" give outputDir +
    // "Disc-Title01.mkv", and an empty prefix drops the dash.
    const QString prefix = SafeFileNamePart(FContext.DVDInformation.OutputPrefix);
    return outputDir + (prefix.isEmpty() ? QString() : prefix + "-") + item.OutputName + FContext.OutputExt;
}

std::vector<TItemCommands> TConversionDriver::Plan(const TRunSettings& settings) {
    const QString profile = FContext.Paths.ProfilePath(settings.ProfileName);
    // Building the arguments goes through the shared context, so its output settings are saved
    // here and put back below. The engine is local, and FEngine is left as it was.
    TMencOutputSettings saved = FContext.MencOutputSettings;
    const QString stageOneText = BuildStageOneArgs(profile, settings.Grids, FContext.MencOutputSettings);
    const QString stageTwoText = BuildStageTwoArgs(profile, settings.Grids);
    ReadChoices(settings.ProfileName);
    const std::unique_ptr<TEngine> engine = MakeEngine(FEngineKind, FServices);
    std::vector<TItemCommands> plan;
    for (const TTaskNode* item : FTasks.CheckedRows())
        plan.push_back(engine->Plan(*item, OutputPathOf(*item, IncludeTrailingSeparator(settings.OutputDirText)),
                                    stageOneText, stageTwoText));
    FContext.MencOutputSettings = saved;
    return plan;
}

QStringList TConversionDriver::OutputPaths(const TRunSettings& settings) const {
    QStringList paths;
    for (const TTaskNode* item : FTasks.CheckedRows())
        paths << OutputPathOf(*item, IncludeTrailingSeparator(settings.OutputDirText));
    return paths;
}

bool TConversionDriver::ApplyOverwritePolicy(QString& output) {
    // A path with no file behind it is returned unchanged, and no question is asked.
    if (!QFileInfo::exists(output))
        return true;
    switch (FFrontEnd.OverwritePolicy()) {
    case TPreferences::Ask:
        return FFrontEnd.AskYesNo("Output File Exists",
                                  "The output file " + QFileInfo(output).fileName() +
                                      " is already existent." + "\n\r" +
                                      "Click \"Yes\" to overwrite it. Click \"No\" to skip this file");
    // Rename changes the path the caller will write to.
    case TPreferences::Rename:
        output = FreeNameBeside(output, FContext.OutputExt);
        return true;
    case TPreferences::Overwrite:
        return true;
    }
    // This is reached only with a policy value outside the three cases.
    return true;
}

TRowJob TConversionDriver::MakeJob(const TTaskNode& item, TRowWork& work) {
    TRowJob job(FServices, item, work);
    job.StageOneText = FStageOneText;
    job.StageTwoText = FStageTwoText;
    // The prefix is shortened for the hint only; the real output name uses SafeFileNamePart
    // instead.
    job.Hint = "Converting: " + ShortPrefix(FContext.DVDInformation.OutputPrefix) + "-" + item.OutputName +
               FContext.OutputExt;
    return job;
}

TRunResult TConversionDriver::ConvertCheckedItems(const TRunSettings& settings) {
    TRunResult result;
    const std::vector<TTaskNode*> items = FTasks.CheckedRows();
    std::vector<double> lengths;
    // Every checked row's length is gathered before anything starts, to size the run's total
    // progress. Events are pumped between rows.
    for (const TTaskNode* item : items) {
        FFrontEnd.PumpEvents();
        lengths.push_back(ItemSeconds(*item));
    }
    FRow.Progress.StartRun(lengths);
    Show();
    FFrontEnd.ShowProgressPanel(true);
    FState = Converting;
    FServices.StopRequested = false;
    const QString outputDir = IncludeTrailingSeparator(settings.OutputDirText);
    FTimerTime.start();
    // Rows go side by side only if the engine agrees for these lengths. With whole rows, Auto (0
    // or less) gives cores + 1, e.g. 5 on four cores; a positive number asked for is used as it
    // is.
    const int rowsAtOnce =
        FEngine->RowsSideBySide(lengths) ? RowsAtOnce(FServices.Choices.ParallelRows, FServices.Choices.Cores, 1) : 1;
    // A single checked row always takes the one-at-a-time path.
    if (rowsAtOnce > 1 && items.size() > 1) {
        TRowScheduler scheduler(FServices, *FEngine, FRow.Progress);
        scheduler.OutputOf = [&](const TTaskNode& item, QString& output, bool& mayReplace) {
            output = OutputPathOf(item, outputDir);
            // Asked here, one row at a time, before the row starts: never two questions at once.
            if (!ApplyOverwritePolicy(output))
                return false;
            // Only a file the policy has let go is replaced: one that appears meanwhile (another run's) is kept.
            mayReplace = QFileInfo::exists(output) || FFrontEnd.OverwritePolicy() == TPreferences::Overwrite;
            return true;
        };
        // The rows share the cores, each encoder its share of threads as a piece has: left to choose, each
        // would start a thread per core, and their threads would only take turns at a cost.
        const QString threads = PieceThreadOptions(SplitCommandLine(FStageTwoText), FServices.Choices.Cores,
                                                   std::min(rowsAtOnce, int(items.size())))
                                    .join(' ');
        scheduler.MakeJob = [this, threads](const TTaskNode& item, TRowWork& work) {
            TRowJob job = MakeJob(item, work);
            if (!threads.isEmpty())
                job.StageTwoText += " " + threads;
            return job;
        };
        bool launchFailed = false;
        result = scheduler.Run(items, rowsAtOnce, launchFailed);
        // Cancel is checked before a launch failure, so a stopped run is reported as Cancelled
        // even if a row also failed to launch.
        if (FState == CancelRequested)
            return Cancel(result);
        if (launchFailed) {
            // A launch failure ends the run without Complete's messages or notes.
            EndProgress();
            FFrontEnd.ShowProgressPanel(false);
            result.Outcome = TRunResult::LaunchFailed;
            return result;
        }
        return Complete(result, settings.OutputDirText);
    }

    for (const TTaskNode* item : items) {
        FFrontEnd.PumpEvents();
        // Checked before each row, so a Stop between rows ends the run before the next row's
        // output is chosen.
        if (FState == CancelRequested)
            return Cancel(result);
        // The row's bar is started before the overwrite question, so a skipped row is also shown
        // briefly.
        FRow.Progress.StartItem(ItemSeconds(*item), FContext.DVDInformation.FrameRate, FEngine->ProgressMode());
        Show();

        FRowName = item->OutputName;
        QString output = OutputPathOf(*item, outputDir);
        if (!ApplyOverwritePolicy(output)) {
            result.Skipped << QFileInfo(output).fileName();
            continue;
        }
        // Only a file the policy has let go is replaced: one that appears meanwhile (another run's) is kept.
        FRow.MayReplaceOutput =
            QFileInfo::exists(output) || FFrontEnd.OverwritePolicy() == TPreferences::Overwrite;
        TRowJob job = MakeJob(*item, FRow);
        job.Output = output;
        const TRowOutcome outcome = job.Settled(FEngine->Convert(job));
        // Reports the row queued are shown here, between rows, on the run's thread.
        FServices.ShowQueuedReports();
        // The engine may have changed the path, so the reported name is taken from the job.
        output = job.Output;
        switch (outcome) {
        case TRowOutcome::Cancelled:
            return Cancel(result);
        case TRowOutcome::LaunchFailed:
            // A launch failure ends the whole run at once and later rows are not tried, unlike an
            // ordinary failure, after which the next row goes on.
            result.Failures.push_back({QFileInfo(output).fileName(), job.Problem});
            EndProgress();
            FFrontEnd.ShowProgressPanel(false);
            result.Outcome = TRunResult::LaunchFailed;
            return result;
        case TRowOutcome::Done:
            result.Outputs << output;
            FRow.Progress.ItemFinished();
            break;
        case TRowOutcome::Failed:
            result.Failures.push_back({QFileInfo(output).fileName(), job.Problem});
            FRow.Progress.ItemFailed();
            break;
        }
    }
    return Complete(result, settings.OutputDirText);
}

void TConversionDriver::EndProgress() {
    // The timer stops before the last redraw, so no tick comes after the run has ended.
    FTimerTime.stop();
    FRowName.clear();
    FRow.Progress.RunEnded();
    Show();
}

// What the run left out and could not check, as the end of its closing message.
QString TConversionDriver::RunReportTail(const TRunResult& result) const {
    // When the front end lists the report itself, the message gets no tail.
    if (FFrontEnd.ListsRunReport())
        return {};
    QString text;
    if (!result.Skipped.isEmpty())
        text += "\n\nSkipped, as the files exist: " + result.Skipped.join(", ");
    if (!result.Damaged.empty()) {
        text += "\n\n" + kDamagedPartsText;
        for (const TDamagedRow& row : result.Damaged)
            for (const QString& line : DamagedStretchNotes(row.Output, row.Stretches))
                text += "\n" + line;
    }
    for (const QString& note : FServices.Notes())
        text += "\n\nNote: " + note;
    return text;
}

void TConversionDriver::MarkDamagedRows(TRunResult& result) {
    // Cleared first, because Cancel and Complete each rebuild the list from the services' damage.
    result.Damaged.clear();
    for (const TRunServices::TDamagedItem& damaged : FServices.Damage()) {
        result.Damaged.push_back(damaged.Row);
        QStringList lines{kDamagedPartsText};
        for (const TDamagedStretch& stretch : damaged.Row.Stretches)
            lines << DamagedStretchText(stretch);
        // The row's tooltip gets the same heading as the closing message, followed by one line for
        // each damaged stretch.
        FTasks.SetDamageText(damaged.Item, lines.join('\n'));
    }
}

TRunResult TConversionDriver::Cancel(TRunResult result) {
    MarkDamagedRows(result);
    EndProgress();
    if (FEngine)
        FEngine->EndRun();
    FFrontEnd.Inform("Cancel", "The conversion is canceled." + RunReportTail(result));
    FFrontEnd.ShowProgressPanel(false);
    // Cancel unlocks the interface itself, and Start unlocks it again after Cancel returns.
    FFrontEnd.UnlockInterface();
    result.Outcome = TRunResult::Cancelled;
    return result;
}

TRunResult TConversionDriver::Complete(TRunResult result, const QString& outputDirText) {
    if (result.Failures.empty()) // the total reaches 100 only when every item was made (or skipped)
        FRow.Progress.RunCompleted();
    EndProgress();
    if (FEngine)
        FEngine->EndRun();
    // A Stop that came too late to cancel any row leaves the state at CancelRequested, and then
    // the hint is kept.
    if (FState == Converting)
        FFrontEnd.HideHint();
    FServices.ShowQueuedReports(); // the damaged rows not told yet
    result.Notes = FServices.Notes();
    MarkDamagedRows(result);
    // Set before RunEnded so the front end sees the outcome; the branches below set the same value
    // again.
    result.Outcome = result.Failures.empty() ? TRunResult::Completed : TRunResult::CompletedWithFailures;
    FFrontEnd.RunEnded(result);
    if (!result.Failures.empty()) {
        // Failures are reported whatever the completion choices: no turning off, no exit over a report.
        const bool allFailed = result.AllFailed();
        // Example: 2 failures and 3 outputs give "2 of 5 files". When all rows failed, a single
        // failure and several failures each have their own wording.
        QString text =
            !allFailed ? QStringLiteral("The conversion is completed, but %1 of %2 files could not be made:")
                             .arg(result.Failures.size())
                             .arg(result.Failures.size() + size_t(result.Outputs.size()))
            : result.Failures.size() == 1
                ? QStringLiteral("The conversion failed: the file could not be made:")
                : QStringLiteral("The conversion failed: none of the %1 files could be made:")
                      .arg(result.Failures.size());
        for (const TItemFailure& f : result.Failures)
            text += "\n\n" + f.Output + ": " + f.Problem;
        FFrontEnd.ReportError(allFailed ? "Conversion failed" : "Complete", text + RunReportTail(result));
        FState = Idle;
        FFrontEnd.ShowProgressPanel(false);
        result.Outcome = TRunResult::CompletedWithFailures;
        return result;
    }
    result.Outcome = TRunResult::Completed;
    if (!result.Damaged.empty()) {
        // Told whatever the completion choices, as a failure is: the files lack what the disc would not give.
        FFrontEnd.Warn("Complete",
                       "The conversion is completed, but parts of the disc could not be read." + RunReportTail(result));
        FState = Idle;
        FFrontEnd.ShowProgressPanel(false);
        return result;
    }
    // Reached only with no failures and no damage, when every row was skipped.
    if (result.Outputs.isEmpty() && !result.Skipped.isEmpty()) {
        // Every row was skipped at the user's word: nothing to turn off or exit over, and no success to tell.
        FFrontEnd.Inform("Nothing converted",
                         (result.Skipped.size() == 1
                              ? QStringLiteral("Nothing was converted: the output file already exists, and you "
                                               "chose to keep it.")
                              : QStringLiteral("Nothing was converted: the output files already exist, and you "
                                               "chose to keep them.")) +
                             RunReportTail(result));
        FState = Idle;
        FFrontEnd.ShowProgressPanel(false);
        return result;
    }
    // Turning off comes before auto-exit. Both close the window without a success message and
    // leave FState unchanged.
    if (FFrontEnd.TurnOffChecked()) {
        FFrontEnd.SetHintText("Conversion is completed. Turning off the computer...");
        // Without power control the window still closes.
        if (FPower)
            FPower->PowerOffComputer();
        FFrontEnd.CloseWindow();
        return result;
    }
    if (FFrontEnd.AutoExit()) {
        FFrontEnd.CloseWindow();
        return result;
    }
    FFrontEnd.Inform("Complete", "The conversion is completed successfully." + RunReportTail(result));
    // The folder is opened only after the success message has been dismissed, as Inform comes
    // first.
    if (FFrontEnd.AutoOpenDir())
        FFrontEnd.OpenFolder(outputDirText);
    FState = Idle;
    FFrontEnd.ShowProgressPanel(false);
    return result;
}
