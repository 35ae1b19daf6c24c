#pragma once

#include <QString>

// A WebM file tells its picture's display shape only as a display width and height in pixels, which FFmpeg
// writes as the frame's height and the width that height gives, rounded: 853x480 (1.7771) for a 16:9 picture
// 480 lines high. Matroska can say 16:9 itself; WebM may not.

// The display aspect "W:H" or "1.7778" as a fraction in lowest terms; false when the text is neither.
bool AspectFraction(const QString& aspect, qint64& num, qint64& den);

// Rewrites, in place, the display width and height of the WebM file's first video track to a multiple of
// num:den as near its height as the bytes FFmpeg gave them hold (848x477 for 16:9 where 853x480 stood), so
// that the file's shape is exactly num:den. Nothing else in the file moves. False, with error set, when the
// file cannot be read or written or holds no display size to mend; true when it needs no mending.
bool MendWebmDisplaySize(const QString& path, qint64 num, qint64 den, QString& error);
