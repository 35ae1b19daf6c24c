#include "FinalEncoder.h"

#include "tasks/AppContext.h"
#include "convert/checks/KeptStreams.h"
#include "convert/checks/MatroskaSubtitles.h"
#include "convert/checks/StreamCheck.h"
#include "convert/checks/WebmDisplaySize.h"
#include "convert/encoders/EncoderReading.h"
#include "convert/encoders/StallWatch.h"
#include "convert/engines/ConversionFrontEnd.h"
#include "convert/engines/EncoderReports.h"
#include "convert/engines/OutputPlacing.h"
#include "convert/engines/RowFacts.h"
#include "convert/engines/RowJob.h"
#include "convert/engines/TextTrackPart.h"
#include "convert/media/MediaLibrary.h"
#include "convert/stream/ProgramStreamPacks.h"

#include <QFileInfo>
#include <cerrno>
#include <cstring>

bool TFinalEncoder::Start(const std::function<QStringList(const QString&)>& argumentsFor, int inputFd) {
    QString error;
    const QString& output = FJob.Output;
    if (!FPartial.Create(QFileInfo(output).absolutePath(), PartialPattern(output, FJob.Run.Context.OutputExt),
                         error)) {
        FJob.Problem = "The output file cannot be written: " + error;
        return false;
    }
    FPartial.FreeName();
    FArguments = argumentsFor(FPartial.Path());
    TEncoderSlot& slot = FJob.Work.StageTwo;
    if (!slot.Launch(FJob.Run.StageTwoExe(), FArguments, QString(), inputFd)) {
        FJob.Report(kProductTitle, "Error\n" + slot.StartError());
        FJob.Problem = kStageTwo + " could not be started: " + slot.StartError();
        FLaunchFailed = true;
        return false;
    }
    return true;
}

bool TFinalEncoder::Read(TStallWatch& watch) {
    // The output is measured with it once the encoder ends. Loading it holds the loader's lock for a while,
    // which starting a thread waits for: by now the encoder and what feeds it run.
    PreloadMediaLibrary();
    TRowWork& work = FJob.Work;
    return ReadEncoder(work.StageTwo, watch, [this] { return FJob.Cancelled(); },
                       [&](const QString& chunk, int read) {
                           work.Progress.StageTwoChunk(chunk, read);
                           work.Position = work.Progress.StageOnePosition();
                           if (work.Text)
                               work.Text->HoldProgress(work);
                           watch.Progress(work.Progress.StageTwoTime());
                           if (Tick)
                               Tick(watch);
                           FJob.Show();
                       },
                       [&](qint64) {
                           if (Tick)
                               Tick(watch);
                       });
}

bool TFinalEncoder::Finish(const QString& encoder) {
    TEncoderSlot& slot = FJob.Work.StageTwo;
    QString& problem = FJob.Problem;
    QString& outputPath = FJob.Output;
    const QString& extension = FJob.Run.Context.OutputExt;
    const bool exitedWell = slot.ExitStatus() == QProcess::NormalExit && slot.ExitCode() == 0;
    slot.Terminate();
    if (!exitedWell || !NonEmptyFile(FPartial.Path())) {
        problem = Describe(slot, encoder);
        return false;
    }
    const QStringList& asked = CheckedArguments.isEmpty() ? FArguments : CheckedArguments;
    if (ContainerOf(outputPath) == TContainer::Matroska && !MendSubtitleTracks())
        return false;
    const bool whole = CheckStreamLengths(asked);
    if (FJob.Cancelled())
        return false;
    if (extension.compare(".webm", Qt::CaseInsensitive) == 0)
        MendDisplaySize(asked);
    QString error, placed;
    if (!whole) {
        // The file is kept for the user to judge, under the output's name unless that holds a file (which a
        // failed item never replaces): then under the next free name.
        if (PlaceAtFreeName(FPartial.Path(), outputPath, extension, placed, error))
            FPartial.Release();
        problem += " The file is kept as " + (FPartial.Owned() ? FPartial.Path() : placed) + ".";
        return false;
    }
    if (ReplaceFile(FPartial.Path(), outputPath, error, FJob.Work.MayReplaceOutput)) {
        FPartial.Release();
        return true;
    }
    if (errno != EEXIST || !PlaceAtFreeName(FPartial.Path(), outputPath, extension, placed, error)) {
        problem = "The output file cannot be put in place: " + error;
        return false;
    }
    FPartial.Release();
    // Another run put a file at the output's name meanwhile. Rename takes the next free name, as it does
    // when the name is taken at the start; otherwise the item fails, and both files are kept.
    if (FJob.Run.FrontEnd.OverwritePolicy() == TPreferences::Rename) {
        outputPath = placed;
        return true;
    }
    problem = "The output file cannot be put in place: " + outputPath + ": " +
              QString::fromLocal8Bit(std::strerror(EEXIST)) + ". The file is kept as " + placed + ".";
    return false;
}

// A WebM file's display size is whole pixels, as FFmpeg rounds it: it is given the exact shape asked for.
void TFinalEncoder::MendDisplaySize(const QStringList& arguments) {
    const qsizetype at = arguments.lastIndexOf("-aspect");
    qint64 num = 0, den = 0;
    QString error;
    if (at >= 0 && at + 1 < arguments.size() && AspectFraction(arguments[at + 1], num, den) &&
        !MendWebmDisplaySize(FPartial.Path(), num, den, error))
        FJob.AddNotes({FJob.Item.OutputName + ": its display shape is as FFmpeg rounded it (" + error + ")."});
}

// Matroska's subtitle tracks: a copied one is given its codec data, one with nothing in the range is taken
// out (the lengths' check then says so, as for MP4, which leaves such a track out itself).
bool TFinalEncoder::MendSubtitleTracks() {
    QString error;
    if (MendMatroskaSubtitles(FPartial.Path(), BlankSubPictureUnit(), error))
        return true;
    FJob.Problem = "The output's subtitle tracks could not be completed: " + error + ".";
    return false;
}

// Measures each stream the profile keeps: encoders exit with success when their writes fail or the disc is
// damaged, and only the lengths tell.
bool TFinalEncoder::CheckStreamLengths(const QStringList& arguments) {
    const TTaskNode& item = FJob.Item;
    TStreamLengths lengths;
    QString error;
    if (!MeasureStreamLengths(FPartial.Path(), lengths, error)) {
        FJob.Problem = "The output file could not be measured: " + error + ".";
        return false;
    }
    const TKeptCounts kept = KeptCounts(arguments, !TitleOf(item).AudioTracks.isEmpty());
    const QString note = MissingSubtitleNote(lengths, kept);
    if (!note.isEmpty())
        FJob.AddNotes({item.OutputName + ": " + note + "."});
    // What the disc could not give may be missing, at the range's end; nothing else.
    FJob.Problem = ShortStreamProblem(lengths, ItemSeconds(item) - SecondsLost(FJob.Damage), kept);
    return FJob.Problem.isEmpty();
}
