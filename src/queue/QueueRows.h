#pragma once

#include "QueueEntry.h"

#include <vector>

class TTaskListModel;

// The checked rows of a list with their choices (tracks, angle, trimmed range), as a queue keeps them.
std::vector<TQueuedRow> QueuedRowsOf(const TTaskListModel& tasks);

// Checks exactly the queued rows in a list of the same disc, loaded afresh, and gives them their choices
// again. An empty text when every row was found and its choices fit; else what does not, and nothing is
// left checked.
QString RestoreQueuedRows(TTaskListModel& tasks, const std::vector<TQueuedRow>& rows);
