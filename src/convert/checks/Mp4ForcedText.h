#pragma once

#include <QString>

// An MP4 timed-text track says that its lines are forced ones (shown even with subtitles off) in its sample
// description, the display flags of its "tx3g" entry, which is where players and inspectors look. FFmpeg
// writes those flags as zero: a forced track is otherwise known only by its name and its role.

// Sets "some samples are forced" and "all samples are forced" in the display flags of every timed-text track
// of the MP4 file whose handler is named handlerName, in place; nothing else in the file moves. count gets
// how many tracks were marked. False, with error set, when the file cannot be read or written or its track
// list cannot be found.
bool MarkForcedTextTracks(const QString& path, const QString& handlerName, int& count, QString& error);
