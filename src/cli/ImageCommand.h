#pragma once

#include <QStringList>

// velloric-cli image DISC FILE.iso [options]: saves the disc as an image file with a map of what could
// not be read. Returns the exit code: 0 the image is whole, 4 saved with sectors missing, 1 the copy could
// not go on, 2 bad arguments or a map that does not belong, 3 standard error closed, 128 + the signal's
// number when a signal stopped it.
int RunImageCommand(const QStringList& args, const QString& programDir);

extern const char* const kImageUsage;
