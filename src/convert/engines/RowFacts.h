#pragma once

// The facts of a row that every engine reads.
#include "tasks/RowRange.h"
#include "tasks/TaskNode.h"
#include "tasks/TimeText.h"

inline const TTaskNode& TitleOf(const TTaskNode& item) {
    return item.IsTitle() ? item : *item.Parent;
}

// The length of the part converted.
inline double ItemSeconds(const TTaskNode& item) {
    return RangeOf(item).Seconds();
}

// The range's length as the row's texts give it, to the whole second: what the two stages convert.
inline double ListedSeconds(const TTaskNode& item) {
    return TimeTextToSeconds(item.CurEndText) - TimeTextToSeconds(item.CurStartText);
}

// The end a reader of the title is given for a range ending at end: 0, to the end of the title's last cell,
// when the range reaches it.
inline double ReadingEnd(const TTaskNode& item, double end) {
    return end < CellsOf(TitleOf(item)).End ? end : 0;
}
