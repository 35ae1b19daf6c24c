#pragma once

#include <QString>

// Whether a switch takes a filter graph for its value: -vf, -af, -filter (with a stream specifier or
// not), -filter_complex and -lavfi.
bool TakesFilterGraph(const QString& bareSwitch);

// Why FFmpeg's filter graph text would read, write or open anything (a file, a device, a plugin, a
// network port); empty when every filter in it is one that only works on the pictures and sounds it is
// given. The filters a profile may use are listed by name: many others open files through their options
// (a "file", "filename", "stats_file", "model", "fontfile", ... ), or are sources that open them ("movie").
// Quotes and escapes are refused: without them the text splits exactly into its filters.
QString FilterGraphProblem(const QString& graph);
