#pragma once

#include "TaskNode.h"
#include "TimeText.h"

// A stretch of a title, seconds from the title's start.
struct TRowRange {
    double Start = 0, End = 0;
    double Seconds() const { return End - Start; }
};

// The part of its title a row converts. A row shows whole seconds; an end the user left as it was lies where
// the row's cells begin or end, to the picture, and a trimmed one where its text puts it.
inline TRowRange RangeOf(const TTaskNode& item) {
    const bool known = item.ExactEnd > item.ExactStart;
    return {known && item.CurStartText == item.FullStartText ? item.ExactStart : TimeTextToSeconds(item.CurStartText),
            known && item.CurEndText == item.FullEndText ? item.ExactEnd : TimeTextToSeconds(item.CurEndText)};
}
