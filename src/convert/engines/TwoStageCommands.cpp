#include "TwoStageCommands.h"

#include "convert/engines/ChapterMarks.h"
#include "convert/checks/KeptStreams.h"
#include "convert/encoders/CommandLine.h"
#include "convert/engines/RowFacts.h"
#include "convert/engines/RowJob.h"
#include "convert/pictures/DisplayAspect.h"
#include "profiles/ArgumentBuilder.h"
#include "dvd/DiscView.h"
#include "convert/stream/DvdStreamReader.h"
#include "convert/pictures/FieldChoice.h"
#include "dvd/DiscLoader.h"
#include "dvd/DiscSource.h"
#include "tasks/AppContext.h"
#include "tasks/TimeText.h"

namespace {

// The sound's gain: 10 dB, its peaks held at -1 dBFS, which leaves the encoders room to overshoot a little
// without reaching full scale. The limiter looks 5 ms ahead and its delay is taken back out.
const QString kStageTwoGain = QStringLiteral("volume=10dB,alimiter=limit=0.891:level=false:latency=true");

// How much stage one reads past the row's end, for stage two to cut at its exact end.
constexpr double kStageOneMargin = 1.0;

QString Seconds3(double seconds) {
    return QString::number(seconds, 'f', 3);
} // "." whatever the locale

} // namespace

TFieldLook TwoStageFieldLook(const TDvdStreamReader& reader) {
    return FieldLookWithin(reader.RangePacks() / 40);
}

std::shared_ptr<TDvdStreamReader::TOpeningPacks> TwoStageOpening() {
    auto opening = std::make_shared<TDvdStreamReader::TOpeningPacks>();
    opening->Size = kFieldLookPacks;
    return opening;
}

QStringList TTwoStageCommands::StageOneArguments(const TTaskNode& item, const QString& stageOneText) const {
    const TTaskNode& title = TitleOf(item);
    const double start = TimeTextToSeconds(item.CurStartText);
    const double end = TimeTextToSeconds(item.CurEndText);
    const QString disc = FRun.DiscDevice();
    QStringList args{"dvd://" + QString::number(title.Number), "-dvd-device", disc};
    const TStageOneStart from = StageOneStart(item);
    if (from.Byte >= 0)
        args << "-sb" << QString::number(from.Byte);
    else
        args << "-ss" << Seconds3(start);
    // MEncoder does not exit when its input ends before -endpos: a range that reaches the end of the title
    // is read to the end instead, as is one that ends too close to it for the margin stage two cuts.
    if (from.Byte < 0 && end < title.FullEnd)
        args << "-endpos" << Seconds3(end - start);
    else if (from.Byte >= 0 && end + 2 * kStageOneMargin < title.FullEnd)
        args << "-endpos" << Seconds3(from.Lead + end - start + kStageOneMargin);
    args << SplitCommandLine(stageOneText);
    // MEncoder's default AC3 decoder loses most of some streams (a mono track came out a fraction of a
    // second long); liba52 decodes them whole, and the trailing comma leaves the others for other formats.
    args << "-ac"
         << "a52,";
    const int audio = item.AudioLanguageIndex;
    const QString language =
        audio >= 0 && audio < title.AudioLanguages.size() ? title.AudioLanguages[audio] : QString();
    if (!language.isEmpty()) // a stream without a language code: the encoder takes the title's first audio
        args << "-alang" << language;
    args << SplitCommandLine(ScalingFilterText(FRun.Context.MencOutputSettings, title.AspectText));
    // Without a choice the encoder would burn in a subtitle of its own accord: "None" says so outright.
    if (item.SubtitleIndex > 0)
        args << "-sid" << QString::number(item.SubtitleIndex - 1);
    else
        args << "-nosub";
    args << "-o" << FWorkFile;
    return args;
}

QStringList TTwoStageCommands::StageTwoArguments(const TTaskNode& item, const QString& stageTwoText,
                                                 const QString& outputPath, QStringList* notes) const {
    // The work file's pixels are square whatever the title's shape: the output is told its display aspect.
    const QString aspect = OutputDisplayAspect(FRun.Context.MencOutputSettings, TitleOf(item).AspectText);
    QStringList inputs, outputs;
    Extras(item, ContainerOf(outputPath), inputs, outputs);
    QStringList profile = WithoutEncoderOptions(SplitCommandLine(stageTwoText));
    if (AsksForAutoFields(profile)) {
        const QString note = FieldFilter(item, profile);
        if (notes)
            *notes << item.OutputName + ": " + note + ".";
    }
    // The sound is raised by 10 dB here rather than in stage one: MEncoder hands its encoder 16-bit samples
    // and cuts off every peak the gain lifts past full scale (soft clipping or not), where FFmpeg's limiter
    // holds them under it. A copied sound is the work file's, as it is.
    if (!profile.contains("-an") && !CopiesAudio(profile))
        profile = WithAudioFilter(profile, kStageTwoGain);
    // Stage one read from before the row's start, or past its end: the row is cut out here.
    const TStageOneStart from = StageOneStart(item);
    if (from.Byte >= 0)
        outputs << "-ss" << Seconds3(from.Lead) << "-t" << Seconds3(ListedSeconds(item));
    // -n: the encoder makes the partial file afresh and writes over nothing, whatever the profile says.
    return QStringList{"-n", "-i", FWorkFile} + inputs + profile +
           (aspect.isEmpty() ? QStringList() : QStringList{"-aspect", aspect}) + outputs +
           QStringList{outputPath};
}

bool TTwoStageCommands::OpenReader(TDvdStreamReader& reader, const TTaskNode& item) const {
    // Read from the run's view of the good information files, as stage one reads (the library can crash on
    // a damaged copy); an image or a drive as it is.
    const QString& disc = FRun.Context.DVDInformation.DiscPath;
    std::unique_ptr<TDiscView> planView;
    if (!FRun.View && !IsDiscFile(disc))
        planView = std::make_unique<TDiscView>(IncludeTrailingSeparator(disc));
    const TDiscView* view = FRun.View ? FRun.View : planView.get();
    if (view && !view->IsValid())
        return false; // stage one reports the disc's problem
    reader.ShareOpening(FOpening);
    // Opened as the row's other readers open it (the same sub-pictures wanted), so that all begin alike.
    return OpenRowStream(reader, view ? view->Path() : disc, item, FRun.Choices.Output);
}

TTwoStageCommands::TStageOneStart TTwoStageCommands::StageOneStart(const TTaskNode& item) const {
    if (TimeTextToSeconds(item.CurStartText) <= 0)
        return {};
    TDvdStreamReader reader;
    uint32_t sector = 0;
    double lead = 0;
    // Stage one plays the angle MEncoder picks: a title with several is sought by time.
    if (!OpenReader(reader, item) || reader.AngleCount() > 1 || !reader.VobuBefore(sector, lead))
        return {};
    // Read from a VOBU's start, MEncoder's first picture is one it could not decode whole, and it shows the
    // next one twice to keep the sound in step: the VOBU's first picture is the work file's third.
    const double rate = FRun.Context.DVDInformation.FrameRate > 0 ? FRun.Context.DVDInformation.FrameRate : 25;
    return {qint64(sector) * TDvdStreamReader::kSectorBytes, lead + 2 / rate};
}

void TTwoStageCommands::Extras(const TTaskNode& item, TContainer container, QStringList& inputs,
                               QStringList& outputs) const {
    inputs.clear();
    outputs.clear();
    TDvdStreamReader reader;
    if (!OpenReader(reader, item))
        return;
    const TTitleOutline& outline = reader.Outline();
    // The work file holds the chosen audio track, or the title's first.
    const int audio = item.AudioLanguageIndex;
    if (!outline.Audio.empty())
        outputs << "-metadata:s:a:0"
                << "language=" +
                       ContainerLanguage(
                           outline.Audio[audio >= 0 && size_t(audio) < outline.Audio.size() ? size_t(audio) : 0]
                               .Language,
                           container);
    // Matroska and WebM mark no track as the one to play unless told: the picture and the sound are.
    if (container == TContainer::Matroska || container == TContainer::WebM) {
        outputs << "-disposition:v:0" << "default";
        if (!outline.Audio.empty())
            outputs << "-disposition:a:0" << "default";
    }
    if (!FRun.Choices.Output.ChapterMarks)
        return;
    const std::vector<TChapterMark> marks = ChapterMarksInRange(
        outline.ProgramStarts, TimeTextToSeconds(item.CurStartText), TimeTextToSeconds(item.CurEndText));
    // FFmpeg moves the chapters back by the output's start (-ss): they are given where they lie in the input.
    inputs = ChapterInputArguments(marks, ListedSeconds(item), StageOneStart(item).Lead);
    outputs << ChapterMapArguments(marks, 1);
}

QStringList TTwoStageCommands::Notes(const TTaskNode& item) const {
    QStringList notes;
    if (item.AudioLanguageIndex == TTaskNode::AllAudioTracks || FRun.Choices.Output.KeepAllStreams)
        notes
            << item.OutputName +
                   ": the two-stage engine keeps one audio track, the title's first; the direct engine keeps "
                   "them all.";
    if (item.SubtitleIndex == TTaskNode::KeepSubtitleTracks || FRun.Choices.Output.KeepAllStreams)
        notes << item.OutputName +
                     ": the two-stage engine can only burn a subtitle in, so none is kept; the direct engine "
                     "keeps them as tracks.";
    if (item.SubtitleIndex == TTaskNode::TextSubtitleTracks)
        notes << item.OutputName +
                     ": the two-stage engine can only burn a subtitle in, so none is read as text; the direct "
                     "engine reads them.";
    return notes;
}

QString TTwoStageCommands::FieldFilter(const TTaskNode& item, QStringList& profile) const {
    TDvdStreamReader reader;
    QString problem;
    reader.ShareOpening(FOpening);
    if (!FRun.OpenStream(reader, item, problem)) {
        profile = WithFieldFilter(profile, {});
        return "the picture could not be looked at, so it is not deinterlaced (" + problem + ")";
    }
    const TFieldChoice choice = ChooseFieldTreatment(reader, TwoStageFieldLook(reader));
    QString filter;
    // Stage one's frames carry no field flags, so every frame is deinterlaced. Film comes out of stage one
    // at the disc's rate with the pulled-down repeats left out as gaps in its times: filled back in, the
    // repeat in each five frames is dropped again (setting the rate alone kept 154 of 186 film frames).
    // Stage one's scaling mixes the lines of the two fields, so woven-in pulldown can no longer be taken
    // apart: such film is deinterlaced at the disc's rate, and the note says so.
    if (choice.Treatment == TFieldTreatment::Interlaced || choice.Treatment == TFieldTreatment::HardFilm)
        filter = QStringLiteral("bwdif=mode=send_frame:parity=%1:deint=all")
                     .arg(choice.TopFieldFirst ? "tff" : "bff");
    else if (choice.Treatment == TFieldTreatment::Film)
        filter = "fps=30000/1001,decimate";
    profile = WithFieldFilter(profile, filter);
    if (choice.Treatment == TFieldTreatment::HardFilm)
        return "the picture is film telecined into interlaced pictures; the two-stage engine cannot rebuild its "
               "film frames, so it is deinterlaced at 29.97 frames a second (the direct engine rebuilds them)";
    return choice.Description;
}
