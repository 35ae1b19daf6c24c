/*
 * Turns a row's subtitle pictures into text alongside its conversion. StartFor starts a
 * TSubtitleTextJob over the row's range when the row asks for text subtitles. While the encoders
 * run, HoldProgress folds the job's reading position into the row's progress. Once the partial
 * output exists, AddTo waits for the reading and writes each stream's cues, and its forced cues
 * again, as SRT files. When the container takes no text track, the files are kept for PlaceBeside,
 * which renames them beside job.Output. Otherwise stage two's executable joins them into a copy,
 * which is renamed over the partial.
 */
#include "TextTrackPart.h"

#include "convert/checks/Mp4ForcedText.h"
#include "convert/encoders/EncoderReading.h"
#include "convert/engines/EncoderReports.h"
#include "convert/engines/OutputPlacing.h"
#include "convert/engines/RowFacts.h"
#include "convert/engines/RowJob.h"
#include "convert/media/MediaLibrary.h"
#include "convert/encoders/StallWatch.h"
#include "convert/engines/TextTracks.h"
#include "tasks/AppContext.h"
#include "tasks/RunLeftovers.h"

#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// The subtitle tracks a finished file holds already (kept bitmap tracks); -1 when it cannot be opened.
int SubtitleTracksIn(const QString& path) {
    // The error text is not used here: a library that will not load and a file that will not open
    // both give -1.
    QString error;
    const TMediaLibrary* av = MediaLibrary(error);
    AVFormatContext* format = nullptr;
    if (!av || av->OpenInput(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return -1;
    int count = 0;
    // Only subtitle streams are counted; AddTo passes the count on to TextTrackArguments as the
    // tracks already kept.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        count += format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE;
    av->CloseInput(&format);
    return count;
}

bool WriteText(const QString& path, const QByteArray& text, QString& error) {
    // QSaveFile replaces path only on commit, so a short write or a failed commit leaves no
    // half-written file behind.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit())
        return true;
    error = path + ": " + file.errorString();
    return false;
}

} // namespace

bool TTextTrackPart::Wanted(const TRowJob& job) {
    return job.Item.SubtitleIndex == TTaskNode::TextSubtitleTracks;
}

// Null for a row that does not want text subtitles.
std::unique_ptr<TTextTrackPart> TTextTrackPart::StartFor(const TRowJob& job, TTextPackSource source) {
    const TTaskNode& item = job.Item;
    if (!Wanted(job))
        return nullptr;
    const TTaskNode& title = TitleOf(item);
    const TRowRange range = RangeOf(item);
    auto part = std::make_unique<TTextTrackPart>();
    part->FReading = std::make_unique<TSubtitleTextJob>();
    // Read as the encoder's stream is: through the run's checked view of the disc.
    part->FReading->Start({job.Run.DiscDevice(), title.Number, item.AngleIndex, range.Start,
                           ReadingEnd(item, range.End), range.Seconds(), job.Run.Choices.TextPictureSeconds,
                           std::move(source)});
    return part;
}

void TTextTrackPart::HoldProgress(TRowWork& work) const {
    if (!FReading)
        return;
    // Position is refreshed from the stage-one position after the text reading is fed in, so the
    // run sees the row move while it waits on the text.
    work.Progress.TextReadTo(FReading->ReadSeconds());
    work.Position = work.Progress.StageOnePosition();
}

bool TTextTrackPart::AddTo(TRowJob& job, const TOwnedFile& partial) {
    if (!FReading)
        return true;
    const TTaskNode& item = job.Item;
    const QString& outputPath = job.Output;
    QString& problem = job.Problem;
    // Polls every 20 ms, keeping the figures and events live; Stop ends the loop.
    while (FReading->Running() && !job.Cancelled()) {
        HoldProgress(job.Work);
        job.Show();
        job.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Cancel is sent only on Stop, but Wait runs either way, so the job has finished before it is
    // released.
    if (job.Cancelled())
        FReading->Cancel();
    FReading->Wait();
    // FReading is moved out, so a later HoldProgress does nothing and a second AddTo returns true
    // at once.
    const std::unique_ptr<TSubtitleTextJob> reading = std::move(FReading);
    if (job.Cancelled())
        return false;
    if (!reading->Succeeded()) {
        problem = "The subtitles could not be read as text: " + reading->ErrorText();
        return false;
    }
    QStringList notes;
    for (const QString& note : reading->Notes())
        notes << item.OutputName + ": " + note + ".";
    if (reading->Streams().empty())
        notes << item.OutputName + ": the title has no subtitles to read as text.";

    // Each stream's lines, and its forced lines again in a track of their own.
    const TContainer container = ContainerOf(outputPath);
    // An empty codec name means the container holds no text track, so the files go beside the
    // output instead of into it.
    const bool beside = TextTrackCodec(container).isEmpty();
    std::vector<std::unique_ptr<TOwnedFile>> texts; // each removes its file when the row ends
    std::vector<TTextTrackFile> files;
    QHash<QString, int> perLanguage;
    // Side texts left from an earlier call are dropped before this one fills the list.
    FSideTexts.clear();
    for (const TTextStream& stream : reading->Streams()) {
        notes << item.OutputName + ": " + ReadingNote(stream);
        // A stream with no cues still gets its reading note, but no file.
        if (stream.Cues.empty())
            continue;
        std::vector<TTextCue> forced;
        for (const TTextCue& cue : stream.Cues)
            if (cue.Forced)
                forced.push_back(cue);
        // Numbered from 0 within each language: two English streams get 0 and 1, a French one 0. A
        // stream's forced file shares its number.
        const int number = perLanguage[stream.Stream.Language]++;
        for (const bool forcedOnly : {false, true}) {
            if (forcedOnly && forced.empty())
                continue;
            // Beside the partial output and named as a run's partial files are, so that a later start
            // removes what a killed run left of them.
            auto file = std::make_unique<TOwnedFile>();
            const QFileInfo planned(outputPath);
            QString error;
            // On failure FSideTexts is cleared, so PlaceBeside finds no file from this call.
            if (!file->Create(planned.absolutePath(),
                              RunLeftovers::PartialFilePattern(planned.completeBaseName(), ".srt"), error) ||
                !WriteText(file->Path(), SubRipText(forcedOnly ? forced : stream.Cues), error)) {
                problem = "The subtitles read as text cannot be written: " + error;
                FSideTexts.clear();
                return false;
            }
            if (beside) {
                FSideTexts.push_back({std::move(file), stream.Stream.Language, forcedOnly, number});
                continue;
            }
            files.push_back({file->Path(), stream.Stream.Language, forcedOnly});
            texts.push_back(std::move(file));
        }
    }
    job.AddNotes(notes);
    // Everything went beside, or no stream had cues: the partial output is left as it is.
    if (files.empty())
        return true;

    // -1 here means the partial could not be opened, and the message then names the partial rather
    // than the copy.
    const int kept = SubtitleTracksIn(partial.Path());
    TOwnedFile joined;
    QString error;
    // The copy is made in the output's folder under the partial-file pattern, like the SRT files.
    if (kept < 0 || !joined.Create(QFileInfo(outputPath).absolutePath(),
                                   PartialPattern(outputPath, job.Run.Context.OutputExt), error)) {
        problem = "The output file cannot be written: " + (kept < 0 ? partial.Path() : error);
        return false;
    }
    // The copy replaces the empty file made for its name: FFmpeg is told never to replace one.
    QFile::remove(joined.Path());
    TStallWatch watch(job.Run.Choices.StallSeconds);
    const QStringList args = TextTrackArguments(partial.Path(), kept, files, container, joined.Path());
    TEncoderSlot& helper = job.Work.StageOne;
    if (!helper.Launch(job.Run.StageTwoExe(), args)) {
        problem = kStageTwo + " could not be started: " + helper.StartError();
        return false;
    }
    const bool ended =
        ReadEncoder(helper, watch, [&job] { return job.Cancelled(); }, [](const QString&, int) {});
    // ended is false when the read was stopped or stalled; either way counts as a failure unless
    // the run was stopped.
    const bool exitedWell = ended && helper.ExitStatus() == QProcess::NormalExit && helper.ExitCode() == 0;
    // Terminated whatever the outcome, so the slot is left without a running process.
    helper.Terminate();
    if (job.Cancelled())
        return false;
    if (!exitedWell) {
        problem = WithTail(kStageTwo + " could not add the subtitles read as text", helper);
        return false;
    }
    int marked = 0;
    // Only MP4 gets the forced marking. A failure there is a note and does not fail the row.
    if (container == TContainer::Mp4 && !MarkForcedTextTracks(joined.Path(), kForcedTrackName, marked, error))
        job.AddNotes({job.Item.OutputName + ": its forced lines' track is not marked forced where players look (" +
                      error + ")."});
    if (std::rename(QFile::encodeName(joined.Path()).constData(), QFile::encodeName(partial.Path()).constData()) !=
        0) {
        problem = "The output file cannot be put in place: " + partial.Path();
        return false;
    }
    // Released only after the rename, so its owner does not treat the file now at the partial's
    // path as its own.
    joined.Release();
    return true;
}

bool TTextTrackPart::PlaceBeside(TRowJob& job) {
    for (TSideText& text : FSideTexts) {
        // As the encoder's partial file takes the output's place: a file of the name is replaced.
        const QString path = SideTextFileName(job.Output, text.Language, text.Forced, text.Number);
        // rename replaces any file already at path.
        if (std::rename(QFile::encodeName(text.File->Path()).constData(),
                        QFile::encodeName(path).constData()) != 0) {
            job.Problem = "The subtitles read as text cannot be put in place: " + path + ": " +
                          QString::fromLocal8Bit(std::strerror(errno));
            // Files renamed before this one were released and stay; clearing drops the owners of
            // the rest.
            FSideTexts.clear();
            return false;
        }
        // Released once renamed, so its owner no longer treats the placed file as its own.
        text.File->Release();
    }
    FSideTexts.clear();
    return true;
}
