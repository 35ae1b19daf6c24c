#pragma once

#include <QString>
#include <QStringList>

// The arguments of a command line text: blanks separate them, and a stretch in double quotes is one
// argument without its quotes (so "a b" stays whole and "" is an empty argument).
QStringList SplitCommandLine(const QString& text);

// The profile's arguments with filter joined to the end of its audio filter chain (-af or -filter:a), or
// given as one.
QStringList WithAudioFilter(QStringList profile, const QString& filter);
