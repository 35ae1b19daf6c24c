#pragma once

#include <QStringList>

// velloric-cli convert PATH [options]: converts rows of the disc at PATH with the window's driver.
// Returns the exit code: 0 all converted, 1 an item failed, 2 bad arguments or disc, 3 standard output or
// error closed, 4 converted with parts of the disc unreadable, 128 + the signal's number when a signal
// stopped it. why, when given, gets what went wrong (the bad argument, each failed row's problem).
int RunConvertCommand(const QStringList& args, const QString& programDir, QString* why = nullptr);

extern const char* const kConvertUsage;
