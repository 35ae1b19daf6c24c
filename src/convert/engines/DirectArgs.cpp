#include "DirectArgs.h"

#include "convert/encoders/CommandLine.h"
#include "convert/pictures/DisplayAspect.h"
#include "convert/pictures/FieldChoice.h"
#include "convert/checks/KeptStreams.h"
#include "profiles/ArgumentBuilder.h"
#include "profiles/IniText.h"

#include <algorithm>
#include <cmath>

namespace {

QString Seconds3(double seconds) {
    return QString::number(seconds, 'f', 3);
}

QString Hex(int id) {
    return "0x" + QString::number(id, 16);
}

// The picture scaled to the target width at its display aspect and padded to the target size, as stage
// one's scale and expand filters do it; empty without a custom size.
QString SizeFilter(const TMencOutputSettings& settings, const QString& titleAspect) {
    int width = 0, height = 0;
    if (settings.Size.isEmpty() || !TextToInt(settings.Width, width) || !TextToInt(settings.Height, height) ||
        width <= 0 || height <= 0)
        return {};
    const double ratio = ScalingRatio(settings, titleAspect);
    const long long scaled = std::min<long long>(height, std::llrint(width / ratio));
    return QStringLiteral("scale=%1:%2,pad=%1:%3:(ow-iw)/2:(oh-ih)/2,setsar=1")
        .arg(width)
        .arg(scaled)
        .arg(height);
}

} // namespace

QStringList BuildDirectArguments(const TDirectArgsInput& in) {
    // The profile's own video filter joins the one chain; everything else it says is passed on as it is.
    QStringList profile = WithFieldFilter(SplitCommandLine(in.StageTwoText), in.FieldFilter);
    const bool copyVideo = CopiesVideo(profile);
    profile = WithoutEncoderOptions(profile);
    QString profileFilter;
    for (qsizetype i = 0; i < profile.size();) {
        if (profile[i] == "-vf" && i + 1 < profile.size()) {
            profileFilter = profile[i + 1];
            profile.remove(i, 2);
        } else {
            ++i;
        }
    }
    const bool video = !profile.contains("-vn"), audio = !profile.contains("-an");

    QStringList args{"-n"}; // the partial file is made afresh: nothing is ever written over
    // A copied picture cannot have a subtitle laid on it.
    const bool subtitle = video && !copyVideo && in.SubtitleStreamId >= 0;
    const QString palette = PaletteArgument(in.Palette);
    if ((subtitle || !in.SubtitleTracks.empty()) && !palette.isEmpty())
        args << "-palette" << palette;
    if (!in.SubtitleTracks.empty() && !in.CanvasSize.isEmpty())
        args << "-canvas_size" << in.CanvasSize;
    // A copied picture can only start at a group of pictures: the copy starts at the one that holds the
    // range's start, every stream with it, and runs on to the range's end. The sound stamped before that
    // picture (the end of what precedes the range) is cut away. FFmpeg keeps a copied picture by its
    // decoding time, which is up to a picture ahead of its showing time: a cut past it would drop the whole
    // group, so the cut lies a picture (and a rounding) ahead of the group's start.
    const double lead = copyVideo ? std::max(0.0, in.GroupLeadSeconds) : 0;
    const double cut =
        copyVideo ? std::floor(std::max(0.0, in.OffsetSeconds - lead - in.FrameSeconds) * 1000) / 1000
                  // Written to the millisecond and rounded down: rounded up, the cut could pass the range's
                  // first picture, and FFmpeg drops a picture stamped before the cut.
                  : std::floor(in.OffsetSeconds * 1000) / 1000;
    const double behind = in.OffsetSeconds - cut; // where the range starts in the output
    const double length = in.LengthSeconds > 0 ? behind + in.LengthSeconds : 0;
    // A copied picture needs every packet stamped: the disc stamps only some.
    if (copyVideo)
        args << "-fflags"
             << "+genpts";
    // With a second input FFmpeg reads each on a thread of its own and naps whenever the stream's queue is
    // empty: a small queue made a copy ten times slower than the disc could be read.
    if (!in.Chapters.empty())
        args << "-thread_queue_size"
             << "512";
    args << "-f"
         << "mpeg"
         << "-i" << in.Input;
    // FFmpeg moves the chapters back by the output's start (-ss): they are given where they lie in the input.
    // The first covers what a copy holds before the range's start.
    std::vector<TChapterMark> marks = in.Chapters;
    for (size_t i = 1; i < marks.size(); ++i)
        marks[i].Start += behind;
    args << ChapterInputArguments(marks, length, cut);
    if (video && copyVideo) {
        args << "-map"
             << "0:v:0";
    } else if (video) {
        const QString size = SizeFilter(in.Settings, in.TitleAspect);
        if (subtitle) {
            // Deinterlacing comes before the subtitle is laid on, the size after it.
            args << "-filter_complex"
                 << QStringLiteral("[0:v:0]%1[in];[in][0:i:%2]overlay[over];[over]%3[video]")
                        .arg(profileFilter.isEmpty() ? "null" : profileFilter, Hex(in.SubtitleStreamId),
                             size.isEmpty() ? "null" : size)
                 << "-map"
                 << "[video]";
        } else {
            args << "-map"
                 << "0:v:0";
            const QString chain =
                profileFilter.isEmpty() || size.isEmpty() ? profileFilter + size : profileFilter + "," + size;
            if (!chain.isEmpty())
                args << "-vf" << chain;
        }
    }
    if (audio && in.AudioStreams.empty())
        args << "-map" << (in.AudioStreamId >= 0 ? "0:i:" + Hex(in.AudioStreamId) : QStringLiteral("0:a:0?"));
    // A container that keeps no time for its sound plays it on without a break: a gap in the stream (a part
    // of the disc that could not be read) is filled with silence, so the sound after it stays with its picture.
    const TContainer container = ContainerOf(in.OutputPath);
    if (audio && !CopiesAudio(profile) &&
        (container == TContainer::Mp3 || container == TContainer::Avi || container == TContainer::Other))
        profile = WithAudioFilter(profile, "aresample=async=1:min_hard_comp=0.02");
    // An AVI file keeps no times, only each picture's place: FFmpeg would move every stream later by the
    // sound encoder's delay (MP3's 23 ms of priming, stamped before 0), which puts the pictures after the
    // first one place later, 40 ms behind their sound. The pictures keep their places from 0 instead.
    if (video && container == TContainer::Avi)
        profile << "-avoid_negative_ts"
                << "disabled";
    args << profile;
    TKeptStreams kept;
    if (audio)
        kept.Audio = in.AudioStreams;
    kept.Subtitles = in.SubtitleTracks;
    kept.Palette = palette;
    kept.Container = container;
    kept.CopyAudio = CopiesAudio(profile);
    // A copied picture keeps the subtitles as the disc has them too.
    kept.CopySubtitles = copyVideo && container == TContainer::Matroska;
    kept.FrameSize = in.CanvasSize;
    // Matroska leaves the picture without the default flag once the other tracks set theirs.
    if (video && (!kept.Audio.empty() || !kept.Subtitles.empty()))
        args << "-disposition:v:0"
             << "default";
    args << KeptStreamArguments(kept);
    // The profile's size (-s) would be the subtitles' as well, and a sub-picture lower on the disc's frame
    // than the output is high fails their encoder: they keep the frame they lie on, which players fit to
    // the picture they show.
    if (!kept.Subtitles.empty() && !kept.CopySubtitles && !in.CanvasSize.isEmpty())
        args << "-s:s" << in.CanvasSize;
    args << ChapterMapArguments(in.Chapters, 1);
    if (cut > 0)
        args << "-ss" << Seconds3(cut);
    if (length > 0)
        args << "-t" << Seconds3(length);
    TMencOutputSettings shape = in.Settings;
    if (copyVideo) // the picture keeps its size
        shape.Size.clear();
    const QString aspect = video ? OutputDisplayAspect(shape, in.TitleAspect) : QString();
    if (!aspect.isEmpty())
        args << "-aspect" << aspect;
    args << in.OutputPath;
    return args;
}
