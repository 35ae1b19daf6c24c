#pragma once

// Putting a row's finished file in place: beside the output under a partial name while it is made, then
// under the output's name in one step, or the next free name beside it.
#include <QString>

// "Title01.partial-XXXXXX.mp4": beside the final file, with its extension, which tells FFmpeg the format.
QString PartialPattern(const QString& outputPath, const QString& extension);

// The name the Rename policy gives an output whose name is taken: the time to the millisecond after the
// name, and a number after that where the name is taken too.
QString FreeNameBeside(const QString& output, const QString& extension);

bool NonEmptyFile(const QString& path);

// Replaces target with source in one step (rename(2) replaces an existing target). Without replace, a file
// at target stays and the call fails with EEXIST (errno); a filesystem that cannot promise that is asked
// beforehand.
bool ReplaceFile(const QString& source, const QString& target, QString& error, bool replace = true);

// Moves source to target without replacing a file there; where target is taken, to the next free name
// beside it, as the Rename policy names one. placed is where the file went.
bool PlaceAtFreeName(const QString& source, const QString& target, const QString& extension, QString& placed,
                     QString& error);
