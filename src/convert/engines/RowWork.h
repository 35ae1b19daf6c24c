#pragma once

#include "convert/encoders/EncoderSlot.h"
#include "convert/encoders/ProgressTracker.h"
#include "convert/engines/TextTrackPart.h"

#include <atomic>
#include <memory>

// What one row holds while it is converted: its encoders, its progress, its subtitles being read into
// text. Rows converted side by side each have their own; a run of one row at a time uses the run's.
struct TRowWork {
    TEncoderSlot StageOne; // also the helpers of the row's end (text tracks)
    TEncoderSlot StageTwo; // the final encoder, then the output's measuring
    TProgressTracker Progress;
    std::unique_ptr<TTextTrackPart> Text; // the row's subtitles read into text, while they are
    bool MayReplaceOutput = true; // the row's output may take the place of a file of its name
    std::atomic<double> Position{0}; // seconds of the row done, read by the run while the row goes on
};
