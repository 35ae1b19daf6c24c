/*
 * Tells the container from the output's extension and turns kept audio and subtitle streams into
 * FFmpeg arguments. Each stream is mapped by its id and given a language code the container takes,
 * a disposition and, where needed, a codec. It also reads a profile's arguments to see whether
 * video or audio is copied, and strips the options only an encoder takes from copied streams.
 */
#include "KeptStreams.h"

#include "convert/checks/MatroskaSubtitles.h"
#include "dvd/LanguageCodes.h"

#include <QFileInfo>

namespace {

QString Hex(int id) {
    return "0x" + QString::number(id, 16);
}

// The last matching switch counts: '-c:v libx264 -vcodec copy' reads as copy.
QString CodecOf(const QStringList& profile, const QStringList& switches) {
    QString codec;
    for (qsizetype i = 0; i + 1 < profile.size(); ++i)
        if (switches.contains(profile[i]))
            codec = profile[i + 1];
    return codec;
}

} // namespace

TContainer ContainerOf(const QString& outputPath) {
    // Compared in lower case, so 'Film.MKV' is Matroska. Any extension not listed is Other.
    const QString ext = QFileInfo(outputPath).suffix().toLower();
    if (ext == "mkv" || ext == "mka")
        return TContainer::Matroska;
    if (ext == "webm")
        return TContainer::WebM;
    if (ext == "mp4" || ext == "m4v" || ext == "mov")
        return TContainer::Mp4;
    if (ext == "mp3")
        return TContainer::Mp3;
    if (ext == "avi")
        return TContainer::Avi;
    return TContainer::Other;
}

bool TakesSubtitleTracks(TContainer container) {
    return container == TContainer::Matroska || container == TContainer::Mp4;
}

bool TakesOneAudioTrackOnly(TContainer container) {
    return container == TContainer::Mp3;
}

bool CopiesVideo(const QStringList& profile) {
    return CodecOf(profile, {"-vcodec", "-c:v", "-codec:v"}) == "copy";
}

bool CopiesAudio(const QStringList& profile) {
    return CodecOf(profile, {"-acodec", "-c:a", "-codec:a"}) == "copy";
}

QStringList WithoutEncoderOptions(QStringList profile) {
    QStringList dropped;
    if (CopiesVideo(profile))
        dropped << "-b"
                << "-b:v"
                << "-s"
                << "-r"
                << "-vf"
                << "-preset"
                << "-crf";
    if (CopiesAudio(profile))
        dropped << "-ab"
                << "-b:a"
                << "-ar"
                << "-ac"
                << "-af";
    // Removes each dropped switch with its value and keeps i in place after a removal: '-b 800k -s
    // 720x576' loses all four entries.
    for (qsizetype i = 0; i + 1 < profile.size();) {
        if (dropped.contains(profile[i]))
            profile.remove(i, 2);
        else
            ++i;
    }
    return profile;
}

QString ContainerLanguage(const QString& iso6392, TContainer container) {
    return container == TContainer::Mp4 ? TerminologyLanguage(iso6392) : iso6392;
}

QStringList KeptStreamArguments(const TKeptStreams& kept) {
    QStringList args;
    for (size_t k = 0; k < kept.Audio.size(); ++k) {
        const QString index = QString::number(k);
        args << "-map"
             << "0:i:" + Hex(kept.Audio[k].Id);
        // Of copied audio, only LPCM is encoded again, as FLAC.
        if (kept.CopyAudio && kept.Audio[k].Lpcm)
            args << "-c:a:" + index << "flac";
        args << "-metadata:s:a:" + index << "language=" + ContainerLanguage(kept.Audio[k].Language, kept.Container);
        // Only the first audio track is the default; every other track has its disposition
        // cleared.
        args << "-disposition:a:" + index << (k == 0 ? "default" : "0");
    }
    for (size_t k = 0; k < kept.Subtitles.size(); ++k) {
        const QString index = QString::number(k);
        args << "-map"
             << "0:i:" + Hex(kept.Subtitles[k].Id);
        args << "-metadata:s:s:" + index
             << "language=" + ContainerLanguage(kept.Subtitles[k].Language, kept.Container);
        args << "-disposition:s:" + index << "0";
        // The mark says which stream the track holds, so that a track with nothing in the range can be
        // taken out once the file is written, and what a copied track lacks.
        if (kept.Container == TContainer::Matroska)
            args << "-metadata:s:s:" + index
                 << "title=" + SubtitleTrackMark(kept.Subtitles[k].Id,
                                                 kept.CopySubtitles ? VobSubCodecData(kept.FrameSize, kept.Palette)
                                                                    : QByteArray());
    }
    if (kept.Subtitles.empty())
        return args;
    // Packets are copied only into Matroska. MP4 gets dvdsub even when CopySubtitles is set.
    if (kept.CopySubtitles && kept.Container == TContainer::Matroska) {
        args << "-c:s"
             << "copy";
    } else {
        // Decoded and written again as DVD bitmaps, so that the output carries the disc's colours.
        args << "-c:s"
             << "dvdsub";
        // With an empty palette, FFmpeg's own colours stand.
        if (!kept.Palette.isEmpty())
            args << "-palette:s" << kept.Palette;
    }
    // Matroska would otherwise make the first subtitle a default track, shown on every play.
    if (kept.Container == TContainer::Matroska)
        args << "-default_mode"
             << "infer_no_subs";
    return args;
}
