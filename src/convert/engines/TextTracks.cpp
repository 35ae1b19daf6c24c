/*
 * Gathers what putting read subtitle text into an output needs: the container's text codec,
 * FFmpeg's remux arguments that add SubRip files as tracks, side file names for when that codec is
 * empty, and a note on how a stream's reading went. TextTrackArguments takes its codec from
 * TextTrackCodec and each track's language from ContainerLanguage.
 */
#include "TextTracks.h"

#include <QFileInfo>
#include <QLocale>

QString TextTrackCodec(TContainer container) {
    switch (container) {
    case TContainer::Matroska:
        return "srt";
    case TContainer::Mp4:
        return "mov_text";
    case TContainer::WebM:
        return "webvtt";
    default:
        return {};
    }
}

QStringList TextTrackArguments(const QString& input, int subtitleTracks, const std::vector<TTextTrackFile>& files,
                               TContainer container, const QString& output) {
    QStringList args{"-nostdin", "-hide_banner", "-loglevel", "error", "-i", input};
    for (const TTextTrackFile& file : files)
        args << "-f" << "srt" << "-i" << file.Path;
    // Only what the input holds as picture, sound and subtitles: an MP4's chapter text stays a chapter list.
    args << "-map" << "0:v?" << "-map" << "0:a?" << "-map" << "0:s?";
    // Input 0 is the main file, so text file i is input i+1 and its only stream is mapped as
    // "i+1:0", after the input's own subtitle tracks.
    for (size_t i = 0; i < files.size(); ++i)
        args << "-map" << QString::number(i + 1) + ":0";
    args << "-map_metadata" << "0" << "-map_chapters" << "0" << "-c" << "copy";
    const QString codec = TextTrackCodec(container);
    for (size_t i = 0; i < files.size(); ++i) {
        // The added tracks are numbered on from the input's own: with 2 subtitle tracks already
        // there, the first file becomes s:2 and the second s:3.
        const QString track = "s:" + QString::number(subtitleTracks + int(i));
        args << "-c:" + track << codec << "-metadata:s:" + track
             << "language=" + ContainerLanguage(files[i].Language, container);
        // MP4 names a track by its handler.
        if (files[i].Forced)
            args << "-metadata:s:" + track << (container == TContainer::Mp4 ? "handler_name=" : "title=") + kForcedTrackName
                 << "-disposition:" + track << "forced";
        else
            args << "-disposition:" + track << "0";
    }
    // -n makes FFmpeg stop rather than write over an existing output.
    args << "-n" << output;
    return args;
}

QString SideTextFileName(const QString& outputPath, const QString& language, bool forced, int number) {
    const QFileInfo output(outputPath);
    QString name = output.completeBaseName() + "." + language;
    // For "My.Film.mkv", "eng", forced, number 2: "My.Film.eng.2.forced.srt" in the output's
    // folder, since completeBaseName drops only the last suffix.
    if (number > 0)
        name += "." + QString::number(number);
    if (forced)
        name += ".forced";
    return output.absolutePath() + "/" + name + ".srt";
}

QString ReadingNote(const TTextStream& stream) {
    const QLocale::Language language = QLocale::codeToLanguage(stream.Stream.Language, QLocale::ISO639Part2);
    // A code Qt cannot resolve, or the C locale, gives the plain "Subtitles".
    const bool named = language != QLocale::AnyLanguage && language != QLocale::C;
    QString note = QStringLiteral("%1 (stream 0x%2): ")
                       .arg(named ? QLocale::languageToString(language) + " subtitles" : "Subtitles")
                       .arg(stream.Stream.Id, 0, 16);
    if (stream.Pictures == 0)
        return note + "no pictures to read.";
    note += QStringLiteral("%1 lines of text; ").arg(stream.Cues.size());
    if (stream.Unread == 0)
        return note + "every picture was read.";
    note += QStringLiteral("%1 of %2 pictures could not be read").arg(stream.Unread).arg(stream.Pictures);
    if (stream.GivenUp > 0)
        note += QStringLiteral(" (%1 of them given up, as reading each took too long)").arg(stream.GivenUp);
    return note + ".";
}
