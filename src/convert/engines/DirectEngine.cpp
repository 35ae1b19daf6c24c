// An item of the direct engine: the program reads the row's cells from the disc and feeds them into the one
// encoder, which writes the output file as stage two would.
#include "DirectEngine.h"

#include "convert/stream/SubPictureQueue.h"
#include "tasks/AppContext.h"
#include "convert/checks/FreeSpace.h"
#include "convert/encoders/CommandLine.h"
#include "convert/encoders/StallWatch.h"
#include "convert/engines/ConversionFrontEnd.h"
#include "convert/engines/EncoderReports.h"
#include "convert/engines/FinalEncoder.h"
#include "convert/engines/PiecePlan.h"
#include "convert/engines/PiecesRow.h"
#include "convert/engines/RowFacts.h"
#include "convert/engines/RowJob.h"
#include "convert/stream/DirectFeeder.h"

#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <thread>

int TDirectEngine::PiecesFor(double seconds) const {
    return PieceCount(FRun.Choices.Pieces, FRun.Choices.Cores, seconds);
}

bool TDirectEngine::RowsSideBySide(const std::vector<double>& lengths) const {
    return std::none_of(lengths.begin(), lengths.end(), [&](double seconds) { return PiecesFor(seconds) > 1; });
}

TItemCommands TDirectEngine::Plan(const TTaskNode& item, const QString& output, const QString& stageOneText,
                                  const QString& stageTwoText) {
    Q_UNUSED(stageOneText);
    TDvdStreamReader reader;
    QString problem;
    QStringList notes;
    return {output,
            {},
            FRun.OpenStream(reader, item, problem)
                ? DirectArguments(reader, item, stageTwoText, FRun.Context.MencOutputSettings, output,
                                  FRun.Choices.Output, &notes)
                : QStringList{"#", problem},
            notes};
}

TRowOutcome TDirectEngine::Convert(TRowJob& job) {
    job.ShowHint();
    return TPiecesRow(*this, job).Convert();
}

TRowOutcome TDirectEngine::OnePass(TRowJob& job, std::shared_ptr<TDvdStreamReader::TOpeningPacks> opening) {
    const TTaskNode& item = job.Item;
    const double seconds = ItemSeconds(item);
    job.Problem = SpaceProblem(FRun.Context.WorkDir, 0, QFileInfo(job.Output).absolutePath(),
                               OutputFileBytes(SplitCommandLine(job.StageTwoText), seconds));
    if (!job.Problem.isEmpty())
        return TRowOutcome::Failed;
    TDvdStreamReader reader;
    reader.ShareOpening(std::move(opening));
    if (!FRun.OpenStream(reader, item, job.Problem))
        return TRowOutcome::Failed;
    if (job.Cancelled())
        return TRowOutcome::Cancelled;

    // Subtitles read as text are read from the packs the stream passes on, not from the disc again: the
    // stream is then read to its end, whenever the encoder has all it wants.
    std::shared_ptr<TSubPictureQueue> subPictures;
    if (TTextTrackPart::Wanted(job)) {
        subPictures = std::make_shared<TSubPictureQueue>();
        reader.SetTap([subPictures](const unsigned char* packs, int count) { subPictures->Add(packs, count); });
    }
    TDirectFeeder feeder(reader);
    if (feeder.InputFd() < 0) {
        job.Problem = feeder.Problem();
        return TRowOutcome::Failed;
    }
    job.Work.Progress.StartStageTwo();
    if (subPictures) {
        feeder.ReadOn = true;
        feeder.Ended = [subPictures] { subPictures->End(); };
        job.Work.Text = TTextTrackPart::StartFor(
            job, {[subPictures](char* into, qint64 maxBytes, const std::atomic<bool>& stop) {
                      return subPictures->Read(into, maxBytes, stop);
                  },
                  {}, reader.OffsetSeconds(), reader.Palette(), reader.Outline().Subtitles});
    }
    if (job.Work.Text) // the progress waits for the text from the start
        job.Work.Text->HoldProgress(job.Work);
    TFinalEncoder encoder(job);
    const auto argumentsFor = [&](const QString& path) {
        QStringList notes;
        const QStringList args = DirectArguments(reader, item, job.StageTwoText, FRun.Context.MencOutputSettings,
                                                 path, FRun.Choices.Output, &notes);
        job.AddNotes(notes);
        return args;
    };
    if (!encoder.Start(argumentsFor, feeder.InputFd()))
        return encoder.LaunchFailed() ? TRowOutcome::LaunchFailed : TRowOutcome::Failed; // no encoder: the run stops
    // Reading past a damaged part of the disc may take a while (each failed read can take seconds on a
    // drive): the status says so, and the encoder waiting for its input meanwhile is not stalled.
    bool damageShown = false;
    encoder.Tick = [&](TStallWatch& stallWatch) {
        const double at = reader.DamagedPartAt();
        if (at >= 0)
            stallWatch.StillWorking();
        if ((at >= 0) == damageShown || job.OwnThread)
            return;
        damageShown = at >= 0;
        job.Run.FrontEnd.SetHintText(damageShown ? "Reading past a damaged part of the disc at " +
                                                       DamagePlaceText(at).left(8) + "..."
                                                 : job.Hint);
    };
    // The feeder writes on its own thread while the output is read here; it ends with the stream, or when
    // the encoder ends (Stop, a stall, a failure) and closes its input.
    feeder.Start();
    TStallWatch watch(FRun.Choices.StallSeconds);
    const bool ended = encoder.Read(watch);
    if (!ended)
        job.Work.StageTwo.Terminate();
    feeder.Stop();
    // A read from a slow or damaged drive may take a while to return: the window stays live meanwhile.
    while (feeder.Writing()) {
        job.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    feeder.Finish();
    job.AddDamage(reader.Damage());
    if (feeder.Failed() && !job.Cancelled()) {
        job.Work.StageTwo.Terminate();
        job.Problem = feeder.Problem();
        return TRowOutcome::Failed;
    }
    return FinishRow(job, encoder, ended, watch, kStageTwo);
}

TRowOutcome TDirectEngine::FinishRow(TRowJob& job, TFinalEncoder& encoder, bool ended, const TStallWatch& watch,
                                     const QString& encoderName) {
    TEncoderSlot& slot = job.Work.StageTwo;
    bool converted = false;
    if (job.Cancelled()) {
        slot.Terminate();
    } else if (!ended) {
        slot.Terminate();
        job.Problem = Stalled(slot, encoderName, watch);
    } else if (slot.ExitStatus() == QProcess::NormalExit && slot.ExitCode() == 0 && job.Work.Text &&
               !job.Work.Text->AddTo(job, encoder.Partial())) {
        slot.Terminate();
    } else {
        converted = encoder.Finish(encoderName) && (!job.Work.Text || job.Work.Text->PlaceBeside(job));
    }
    job.Work.Text.reset(); // a reading still going (Stop, a failure) ends here, and the text files of a row that failed
    if (converted)
        job.Run.AddDamage(job.Item, job.Output, job.Damage);
    job.ShowEnd(converted);
    if (job.Cancelled())
        return TRowOutcome::Cancelled;
    return converted ? TRowOutcome::Done : TRowOutcome::Failed;
}
