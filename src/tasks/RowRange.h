#pragma once

#include "TaskNode.h"
#include "TimeText.h"

// A stretch of a title, seconds from the title's start.
struct TRowRange {
    double Start = 0, End = 0;
    double Seconds() const { return End - Start; }
};

// Where the row's cells begin and end, to the picture; the listed range where nothing told the loader.
inline TRowRange CellsOf(const TTaskNode& item) {
    return item.ExactEnd > item.ExactStart ? TRowRange{item.ExactStart, item.ExactEnd}
                                           : TRowRange{item.FullStart, item.FullEnd};
}

// The part of its title a row converts. A row shows whole seconds; an end the user left as it was lies where
// the row's cells begin or end, to the picture, and a trimmed one where its text puts it.
inline TRowRange RangeOf(const TTaskNode& item) {
    const TRowRange cells = CellsOf(item);
    return {item.CurStartText == item.FullStartText ? cells.Start : TimeTextToSeconds(item.CurStartText),
            item.CurEndText == item.FullEndText ? cells.End : TimeTextToSeconds(item.CurEndText)};
}
