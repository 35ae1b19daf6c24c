#pragma once

// The facts of a row that every engine reads.
#include "tasks/TaskNode.h"
#include "tasks/TimeText.h"

inline const TTaskNode& TitleOf(const TTaskNode& item) {
    return item.IsTitle() ? item : *item.Parent;
}

// The current range's length, from the texts the row shows.
inline double ItemSeconds(const TTaskNode& item) {
    return TimeTextToSeconds(item.CurEndText) - TimeTextToSeconds(item.CurStartText);
}
