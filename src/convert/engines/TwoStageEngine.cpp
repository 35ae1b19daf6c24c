// The stages of a row: the preparatory pass, stage one into the work file, stage two into a file of its own.
#include "TwoStageEngine.h"

#include "tasks/AppContext.h"
#include "tasks/RunLeftovers.h"
#include "convert/checks/FreeSpace.h"
#include "convert/checks/StreamCheck.h"
#include "convert/encoders/CommandLine.h"
#include "convert/encoders/EncoderReading.h"
#include "convert/encoders/StallWatch.h"
#include "convert/engines/ConversionFrontEnd.h"
#include "convert/engines/EncoderReports.h"
#include "convert/engines/FinalEncoder.h"
#include "convert/engines/OutputPlacing.h"
#include "convert/engines/RowFacts.h"
#include "convert/engines/DirectEngine.h"
#include "convert/engines/RowJob.h"
#include "convert/engines/StagesAtOnce.h"
#include "convert/media/MediaLibrary.h"
#include "convert/pictures/FieldChoice.h"
#include "convert/stream/DvdStreamReader.h"
#include "dvd/DiscLoader.h"
#include "profiles/IniFile.h"

#include <QFileInfo>

QString TTwoStageEngine::Refusal(const QString& profileName) const {
    if (!FRun.Choices.Output.KeepAllStreams)
        return {};
    return "The profile \"" + profileName +
           "\" copies the disc's streams, which only the Direct engine can do. "
           "Please choose it on the Settings dialog's General page.";
}

QString TTwoStageEngine::CurrentWorkFile() const {
    return FWorkFile.Owned() ? FWorkFile.Path()
                             : IncludeTrailingSeparator(FRun.Context.WorkDir) + "temp-XXXXXX.avi";
}

TTwoStageCommands TTwoStageEngine::Commands() const {
    return TTwoStageCommands(FRun, CurrentWorkFile(), FOpening);
}

// The work file of overlapped stages is a named pipe; where none can be made (a filesystem without them)
// the stages run one after the other, and the run says so.
bool TTwoStageEngine::MakeWorkPipe() {
    QString error;
    if (FWorkFile.CreatePipe(FRun.Context.WorkDir, RunLeftovers::WorkFilePattern(), error))
        return true;
    FOverlap = false;
    FRun.AddNotes({"The stages ran one after the other: no named pipe can be made in the work folder (" + error +
                   ")."});
    return false;
}

bool TTwoStageEngine::BeginRun() {
    FOverlap = FRun.Choices.Overlap;
    if (FOverlap && MakeWorkPipe())
        return true;
    QString error;
    if (FWorkFile.Create(FRun.Context.WorkDir, RunLeftovers::WorkFilePattern(), error))
        return true;
    FRun.FrontEnd.ReportError(kProductTitle, "The work file cannot be created.\n" + error);
    return false;
}

TItemCommands TTwoStageEngine::Plan(const TTaskNode& item, const QString& output, const QString& stageOneText,
                                    const QString& stageTwoText) {
    const TTwoStageCommands commands = Commands();
    QStringList notes;
    return {output, commands.StageOneArguments(item, stageOneText),
            commands.StageTwoArguments(item, stageTwoText, output, &notes), notes + commands.Notes(item)};
}

TRowOutcome TTwoStageEngine::Convert(TRowJob& job) {
    const TTaskNode& item = job.Item;
    QString& problem = job.Problem;
    const double seconds = ListedSeconds(item);
    FOpening = TwoStageOpening();
    const TTwoStageCommands commands = Commands();
    job.AddNotes(commands.Notes(item));
    problem = SpaceProblem(
        FRun.Context.WorkDir, FOverlap ? 0 : WorkFileBytes(FRun.Context.MencOutputSettings, seconds),
        QFileInfo(job.Output).absolutePath(), OutputFileBytes(SplitCommandLine(job.StageTwoText), seconds));
    if (!problem.isEmpty())
        return TRowOutcome::Failed;

    // MEncoder reads the disc itself and would encode scrambled packs as they are: such a range is refused
    // before anything starts. Its opening packs are checked as it opens, every cell's opening and spots
    // spread over it here. A drive found not to answer is not handed to it either.
    {
        TDvdStreamReader reader;
        reader.ShareOpening(FOpening);
        const bool opened = FRun.OpenStream(reader, item, problem);
        if (!opened && (reader.Encrypted() || reader.DiscHung()))
            return TRowOutcome::Failed;
        // The spots are the field look's, which finds them read.
        if (opened && !reader.SpotCheckScrambling(TwoStageFieldLook(reader).Spots, kFieldLookPacks)) {
            problem = reader.Encrypted() ? reader.ErrorText() : "The disc cannot be read: " + reader.ErrorText();
            return TRowOutcome::Failed;
        }
    }
    problem.clear();
    const bool opened = RunPreparatoryPass(job, TitleOf(item).Number);
    if (job.Cancelled()) // Stop before stage one: it is not started
        return TRowOutcome::Cancelled;
    if (!opened)
        return TRowOutcome::Failed;

    const QStringList stageOne = commands.StageOneArguments(item, job.StageOneText);
    job.Work.StageTwo.Terminate();
    if (!FOverlap)
        FWorkFile.Truncate(); // what an earlier item left must not pass for this one's
    if (!job.Work.StageOne.Launch(FRun.StageOneExe(), stageOne)) {
        job.Report(kProductTitle, ReinstallText() + "\n" + job.Work.StageOne.StartError());
        problem = kStageOne + " could not be started: " + job.Work.StageOne.StartError();
        return TRowOutcome::LaunchFailed;
    }
    // The output is measured with the media libraries at the end. They load meanwhile, beside stage one,
    // which keeps one core busy, rather than beside stage two's encoder, which keeps them all.
    PreloadMediaLibrary();
    job.ShowHint();
    bool converted = false;
    if (FOverlap) {
        TFinalEncoder stageTwo(job);
        if (!StartStageTwo(job, stageTwo)) {
            job.Work.StageOne.Terminate(); // it waits for a reader that will not come
        } else {
            TStagesAtOnce stages(job, stageTwo, CurrentWorkFile());
            converted = stages.Run();
            // As below: a stage one that stopped short at a damaged part hands the row on.
            if (const double reached = stages.StageOneReached();
                !converted && !job.Cancelled() && reached < seconds - 1.5 &&
                DamagedFrom(job, std::max(0.0, reached - 10)))
                return HandToDirect(job);
        }
    } else {
        const bool stageOneDone = RunStageOne(job);
        if (job.Cancelled())
            return TRowOutcome::Cancelled;
        // MEncoder ends where the disc cannot be read as if the title ended there: a stage one that stopped
        // short at a damaged part hands the row to the direct engine, which reads past it.
        if (const double reached = WorkFileShortAt(seconds);
            reached >= 0 && DamagedFrom(job, std::max(0.0, reached - 10))) {
            FWorkFile.Truncate();
            return HandToDirect(job);
        }
        converted = stageOneDone && RunStageTwo(job);
    }
    job.ShowEnd(converted);
    if (job.Cancelled())
        return TRowOutcome::Cancelled;
    return converted ? TRowOutcome::Done : TRowOutcome::Failed;
}

bool TTwoStageEngine::RunPreparatoryPass(TRowJob& job, int titleNumber) {
    const QString disc = FRun.DiscDevice();
    TEncoderSlot& stageOne = job.Work.StageOne;
    stageOne.Terminate();
    // It opens the disc and ends: what it writes is not read. It runs in the work folder and names the run's
    // own work file, so that whatever it might write can only land there.
    const QFileInfo work(CurrentWorkFile());
    if (!stageOne.Launch(
            FRun.StageOneExe(),
            {"dvd://" + QString::number(titleNumber), "-dvd-device", disc, "-o", work.fileName()},
            work.absolutePath())) {
        job.Report(kProductTitle, ReinstallText() + "\n" + stageOne.StartError());
        return true; // stage one follows and reports for itself
    }
    TStallWatch watch(FRun.Choices.PreparatoryStallSeconds);
    const bool ended =
        ReadEncoder(stageOne, watch, [&job] { return job.Cancelled(); }, [](const QString&, int) {});
    stageOne.Terminate();
    if (!ended)
        job.Problem = WithTail(kStageOne + " did not finish opening the disc within " +
                               QString::number(watch.LimitSeconds()) + " s, so it was ended (stalled)",
                               stageOne);
    return ended;
}

bool TTwoStageEngine::RunStageOne(TRowJob& job) {
    TEncoderSlot& stageOne = job.Work.StageOne;
    const double length = ListedSeconds(job.Item);
    double lastPosition = -1;
    bool endedAtRangeEnd = false;
    TStallWatch watch(FRun.Choices.StallSeconds);
    // A stage one that has reported the end of its range and then falls silent is stuck there: end it.
    const auto atRangeEnd = [&](qint64 silentMs) {
        if (lastPosition >= length - 1.5 && lastPosition >= 0 && silentMs >= FRun.Choices.EndOfRangeSilenceMs) {
            endedAtRangeEnd = true;
            stageOne.Terminate();
        }
    };
    const bool ended = ReadEncoder(
        stageOne, watch, [&job] { return job.Cancelled(); },
        [&](const QString& chunk, int read) {
            double position = 0;
            if (LastStageOnePosition(chunk, position)) {
                lastPosition = position;
                watch.Progress(position);
            }
            job.Work.Progress.StageOneChunk(chunk, read);
            job.Show();
        },
        atRangeEnd);
    job.Pump();
    const bool exitedWell =
        stageOne.ExitStatus() == QProcess::NormalExit && stageOne.ExitCode() == 0;
    stageOne.Terminate();
    if (!ended) {
        job.Problem = Stalled(stageOne, kStageOne, watch);
        return false;
    }
    if ((exitedWell || endedAtRangeEnd) && NonEmptyFile(CurrentWorkFile()))
        return true;
    job.Problem = Describe(stageOne, kStageOne);
    return false;
}

// How far the work file reaches (seconds) when it falls short of the range; -1 when it holds the range, or
// cannot be measured (a named pipe).
double TTwoStageEngine::WorkFileShortAt(double seconds) const {
    TStreamLengths lengths;
    QString error;
    if (FOverlap || !MeasureStreamLengths(CurrentWorkFile(), lengths, error))
        return -1;
    return lengths.Video < ShortestAllowed(seconds) ? std::max(0.0, lengths.Video) : -1;
}

bool TTwoStageEngine::DamagedFrom(TRowJob& job, double intoRange) {
    TDvdStreamReader reader;
    QString problem;
    if (!FRun.OpenStream(reader, job.Item, problem, intoRange))
        return false;
    // Read on to the first damaged part (a failure on its own that is not damage reads to the range's end).
    std::vector<char> buffer(256 * TDvdStreamReader::kSectorBytes);
    qint64 got = 0;
    for (int k = 0; reader.Damage().empty() && !job.Cancelled() && reader.ErrorText().isEmpty(); ++k) {
        got = reader.Read(buffer.data(), qint64(buffer.size()));
        if (got <= 0)
            break;
        if (k % 8 == 0)
            job.Pump();
    }
    // Told to fail at damage, the reader stops at the first unreadable sector and says so.
    return !reader.Damage().empty() || (got < 0 && !FRun.Choices.Reading.SkipDamage);
}

TRowOutcome TTwoStageEngine::HandToDirect(TRowJob& job) {
    job.Problem.clear();
    job.AddNotes({job.Item.OutputName + ": parts of the disc cannot be read, where " + kStageOne +
                  " stops; the direct engine made the row, reading past them."});
    return TDirectEngine(FRun).Convert(job);
}

// Stage two writes to a file of its own beside the output and replaces the output only when it succeeded.
bool TTwoStageEngine::RunStageTwo(TRowJob& job) {
    TFinalEncoder stageTwo(job);
    if (!StartStageTwo(job, stageTwo))
        return false;
    TStallWatch watch(FRun.Choices.StallSeconds);
    const bool ended = stageTwo.Read(watch);
    if (job.Cancelled())
        return false;
    if (!ended) {
        job.Work.StageTwo.Terminate();
        job.Problem = Stalled(job.Work.StageTwo, kStageTwo, watch);
        return false;
    }
    return stageTwo.Finish(kStageTwo);
}

bool TTwoStageEngine::StartStageTwo(TRowJob& job, TFinalEncoder& encoder) {
    job.Work.Progress.StartStageTwo();
    const TTwoStageCommands commands = Commands();
    return encoder.Start([&](const QString& path) {
        QStringList notes;
        const QStringList args = commands.StageTwoArguments(job.Item, job.StageTwoText, path, &notes);
        job.AddNotes(notes);
        return args;
    });
}
