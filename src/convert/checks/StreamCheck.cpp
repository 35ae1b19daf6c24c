/*
 * Checks a finished output against the range it was cut from. MeasureStreamLengths opens the file
 * through the loaded media library and fills a TStreamLengths. KeptCounts reads from the final
 * encoder's arguments which streams ought to be there. The ShortStreamProblem overloads and
 * MissingSubtitleNote compare the two and turn each shortfall into text for the user, where empty
 * means nothing is wrong, and every length is measured against ShortestAllowed rather than the
 * range itself.
 */
#include "StreamCheck.h"

#include <QFile>
#include <algorithm>
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

#include "convert/media/MediaLibrary.h"

#include "tasks/TimeText.h"

namespace {

// "12.040000" or, from Matroska's tag, "00:00:12.040000000"; -1 when neither.
double SecondsOf(const QString& text) {
    // A plain number of seconds is tried first; only text that is not one goes to the clock-time
    // reading, and any negative result from that becomes -1.
    bool ok = false;
    const double plain = text.toDouble(&ok);
    if (ok)
        return plain;
    const double timed = TimeTextToSeconds(text);
    return timed >= 0 ? timed : -1;
}

QString AvError(const TMediaLibrary& av, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av.ErrorText(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

QString Seconds2(double seconds) {
    return QString::number(seconds, 'f', 2);
}

} // namespace

// The margin is 0.5 s until 1 % grows past it at a 50 s range: 10 s must reach 9.5 s, and 60 s
// must reach 59.4 s.
double ShortestAllowed(double rangeSeconds) {
    return rangeSeconds - std::max(0.5, rangeSeconds * 0.01);
}

bool MeasureStreamLengths(const QString& file, TStreamLengths& lengths, QString& error) {
    lengths = {};
    const TMediaLibrary* av = MediaLibrary(error);
    if (!av) {
        error = "the media library cannot be loaded: " + error;
        return false;
    }
    AVFormatContext* raw = nullptr;
    const QByteArray path = QFile::encodeName(file);
    if (const int code = av->OpenInput(&raw, path.constData(), nullptr, nullptr); code < 0) {
        error = file + ": " + AvError(*av, code);
        return false;
    }
    const auto close = [av](AVFormatContext* c) { av->CloseInput(&c); };
    const std::unique_ptr<AVFormatContext, decltype(close)> input(raw, close);
    // A length the headers do not hold is estimated from the stream itself (its last packets, or its bit
    // rate), which costs reading and decoding some of it: only then.
    const auto headerSeconds = [av](const AVStream* s) {
        if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
            return s->duration * av_q2d(s->time_base);
        // Matroska and WebM keep it as a tag
        const AVDictionaryEntry* tag = av->DictGet(s->metadata, "DURATION", nullptr, 0);
        return tag ? SecondsOf(QString::fromUtf8(tag->value)) : -1.0;
    };
    // A file with no streams counts as not known, so it goes through FindStreamInfo before it is
    // refused below.
    bool known = input->nb_streams > 0;
    for (unsigned i = 0; i < input->nb_streams; ++i)
        known = known && headerSeconds(input->streams[i]) >= 0 &&
                input->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_UNKNOWN;
    if (!known)
        if (const int code = av->FindStreamInfo(input.get(), nullptr); code < 0) {
            error = file + ": " + AvError(*av, code);
            return false;
        }
    // The file's own length in seconds, or 0 where the container gives none; a stream with no
    // length of its own gets this, so such a stream may come out as 0 s.
    const double whole =
        input->duration != AV_NOPTS_VALUE && input->duration > 0 ? double(input->duration) / AV_TIME_BASE : 0;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* s = input->streams[i];
        double seconds = headerSeconds(s);
        if (seconds < 0)
            seconds = whole;
        const AVMediaType type = s->codecpar->codec_type;
        // Only the first video stream that is not a cover picture, and the first audio stream,
        // fill Video and Audio; later ones show up only in AudioTracks or in the subtitle count.
        if (type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC) && lengths.Video < 0)
            lengths.Video = seconds;
        else if (type == AVMEDIA_TYPE_AUDIO && lengths.Audio < 0)
            lengths.Audio = seconds;
        if (type == AVMEDIA_TYPE_AUDIO)
            lengths.AudioTracks.push_back(seconds);
        else if (type == AVMEDIA_TYPE_SUBTITLE)
            ++lengths.SubtitleTracks;
    }
    if (input->nb_streams == 0) {
        error = file + ": no streams";
        return false;
    }
    return true;
}

bool KeepsVideo(const QStringList& stageTwoArguments) {
    return !stageTwoArguments.contains("-vn");
}

bool KeepsAudio(const QStringList& stageTwoArguments) {
    return !stageTwoArguments.contains("-an");
}

QString ShortStreamProblem(const TStreamLengths& lengths, double rangeSeconds, bool video, bool audio) {
    const double shortest = ShortestAllowed(rangeSeconds);
    QStringList faults;
    const auto check = [&](bool kept, double seconds, const QString& name) {
        if (!kept)
            return;
        if (seconds < 0)
            faults << "it has no " + name + " stream";
        else if (seconds < shortest)
            faults << "its " + name + " is " + Seconds2(seconds) + " s long";
    };
    check(video, lengths.Video, "video");
    check(audio, lengths.Audio, "audio");
    if (faults.isEmpty())
        return {};
    return "The output is incomplete: " + faults.join(" and ") + ", but the range is " +
           Seconds2(rangeSeconds) +
           " s. The disc may be damaged, the work or output folder may have run out of space, or an encoder "
           "could not decode the stream.";
}

TKeptCounts KeptCounts(const QStringList& arguments, bool titleHasAudio) {
    TKeptCounts kept;
    kept.Video = KeepsVideo(arguments);
    bool mapped = false;
    // Stops one short of the end so that every -map has a value after it. "0:i:20" reads its id as
    // hexadecimal, 0x20, and counts as a subtitle; an id from 0x80 up, or a "0:a..." map, counts
    // as audio; any other map is not counted.
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] != "-map")
            continue;
        mapped = true;
        const QString map = arguments[i + 1];
        bool ok = false;
        const int id = map.startsWith("0:i:") ? map.mid(4).toInt(&ok, 16) : -1;
        if (ok && id >= 0x20 && id <= 0x3f)
            ++kept.Subtitles;
        else if ((ok && id >= 0x80) || map.startsWith("0:a"))
            ++kept.Audio;
    }
    // Without any -map the encoder keeps one audio stream by itself, unless -an is given.
    if (!mapped)
        kept.Audio = KeepsAudio(arguments) ? 1 : 0;
    if (!KeepsAudio(arguments) || !titleHasAudio)
        kept.Audio = 0;
    return kept;
}

QString ShortStreamProblem(const TStreamLengths& lengths, double rangeSeconds, const TKeptCounts& kept) {
    QString problem = ShortStreamProblem(lengths, rangeSeconds, kept.Video, kept.Audio > 0);
    // Checking track by track is only needed when more than one audio stream is kept; a missing or
    // short first audio stream has already been reported by the plain check.
    if (!problem.isEmpty() || kept.Audio <= 1)
        return problem;
    const double shortest = ShortestAllowed(rangeSeconds);
    QStringList faults;
    // Fewer audio streams than kept ones is reported as a count, as in "it has 2 of its 3 audio
    // tracks", and every track present is still measured on its own.
    if (int(lengths.AudioTracks.size()) < kept.Audio)
        faults << QStringLiteral("it has %1 of its %2 audio tracks").arg(lengths.AudioTracks.size()).arg(kept.Audio);
    for (size_t k = 0; k < lengths.AudioTracks.size(); ++k)
        if (lengths.AudioTracks[k] < shortest)
            faults << QStringLiteral("its audio track %1 is %2 s long").arg(k + 1).arg(Seconds2(lengths.AudioTracks[k]));
    if (faults.isEmpty())
        return {};
    return "The output is incomplete: " + faults.join(" and ") + ", but the range is " + Seconds2(rangeSeconds) +
           " s. The disc may be damaged, or an encoder could not decode the stream.";
}

QString MissingSubtitleNote(const TStreamLengths& lengths, const TKeptCounts& kept) {
    // More subtitle streams than kept ones gives no note either; with 3 kept and 1 found, the note
    // says 2 of 3 were left out.
    if (lengths.SubtitleTracks >= kept.Subtitles)
        return {};
    return QStringLiteral("%1 of its %2 subtitle tracks had no picture within the range and were left out")
        .arg(kept.Subtitles - lengths.SubtitleTracks)
        .arg(kept.Subtitles);
}
