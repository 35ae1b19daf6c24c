#pragma once

#include "convert/pictures/FieldChoice.h"

#include "convert/stream/DvdStreamReader.h"

#include <QString>
#include <QStringList>

struct TMencOutputSettings;
struct TTaskNode;

// A row's stream read from the disc, and the one FFmpeg command that makes the row's output of it.

// What an output keeps beyond the row's own choices.
// The fields of a row's pictures, looked at once for all the encoders of the row (its pieces).
struct TFieldsOnce {
    bool Known = false;
    TFieldChoice Choice;
};

struct TOutputOptions {
    bool ChapterMarks = true;
    bool KeepAllStreams = false; // every audio and subtitle track, whatever the row chose (a lossless copy)
    bool PictureOnly = false;    // no audio or subtitle track, whatever the row chose (a piece of a row)
    TFieldsOnce* Fields = nullptr; // shared by a row's encoders: the first looks, the others take what it found
};

// Opens reader on the row's title (a chapter: its title), angle and current range, from intoRange seconds
// into it. discPath is the folder that holds VIDEO_TS.IFO. Each subtitle stream the output keeps as a track
// is announced, so that the encoder finds it even in a range where it shows nothing.
bool OpenRowStream(TDvdStreamReader& reader, const QString& discPath, const TTaskNode& row,
                   const TOutputOptions& options = {}, double intoRange = 0);

// FFmpeg's arguments for the row, reading the stream from its standard input: the profile's stage-two
// text and the output settings of the run, the reader's stream ids, languages, palette and offset, the
// row's range and its chapters. notes (when given) receives what the user should know of the choices
// that could not be met as asked: a listed audio stream missing from the disc's data, an empty palette,
// a container without subtitle tracks.
QStringList DirectArguments(const TDvdStreamReader& reader, const TTaskNode& row, const QString& stageTwoText,
                            const TMencOutputSettings& settings, const QString& outputPath,
                            const TOutputOptions& options = {}, QStringList* notes = nullptr);
