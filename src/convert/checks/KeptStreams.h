#pragma once

#include "convert/stream/TitleOutline.h"

#include <QString>
#include <QStringList>
#include <vector>

// The output's container, told by the output file's extension.
enum class TContainer { Matroska, WebM, Mp4, Mp3, Avi, Other };
TContainer ContainerOf(const QString& outputPath);
// The language code a container's track is given: MP4 takes the ISO 639-2 terminology codes ("deu"),
// Matroska and WebM keep the bibliographic ones the disc's codes become ("ger").
QString ContainerLanguage(const QString& iso6392, TContainer container);

// Matroska and MP4 take DVD bitmap subtitles as tracks; WebM and AVI do not.
bool TakesSubtitleTracks(TContainer container);
// An MP3 file holds one sound.
bool TakesOneAudioTrackOnly(TContainer container);

// Whether the profile's arguments copy the picture or the sound as the disc has it ("copy" as the codec).
bool CopiesVideo(const QStringList& profile);
bool CopiesAudio(const QStringList& profile);

// The profile's arguments without the options that only an encoder takes (bit rate, size, rate, filters,
// speed), for each kind of stream that is copied; FFmpeg refuses a filter on a copied stream.
QStringList WithoutEncoderOptions(QStringList profile);

// The audio and subtitle tracks an output keeps besides its picture.
struct TKeptStreams {
    std::vector<TListedStream> Audio;     // in this order; the first is the default track
    std::vector<TListedStream> Subtitles; // as switchable tracks, none of them shown by default
    QString Palette;                      // FFmpeg's "rrggbb,..." colours; empty: FFmpeg's own
    TContainer Container = TContainer::Other;
    bool CopyAudio = false; // the profile copies the sound: LPCM, which no container takes, goes to FLAC
    // The subtitles' packets are copied as the disc has them (Matroska only: the file is mended after for
    // the codec data a copy lacks), rather than decoded and written again.
    bool CopySubtitles = false;
    QString FrameSize; // the frame the sub-pictures lie on, "720x576"
};

// The encoder's arguments that keep them: a -map of each stream by its id, the subtitles' and the copied
// LPCM's codecs, each track's language and which tracks are the default ones; in Matroska each subtitle
// track is named with its mark (MatroskaSubtitles.h). Given after the profile's arguments, so that a
// stream's own codec wins over the profile's.
QStringList KeptStreamArguments(const TKeptStreams& kept);
