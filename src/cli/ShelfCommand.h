#pragma once

#include <QStringList>

// velloric-cli shelf plan|run|status: many discs planned as rows in a file, made each once by as many
// processes (or a cluster's tasks) as are run on the plan, resumed where they stopped.
int RunShelfCommand(const QStringList& args, const QString& programDir);

extern const char* const kShelfUsage;
