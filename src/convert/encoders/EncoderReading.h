#pragma once

#include <QString>
#include <functional>

class TEncoderSlot;
class TStallWatch;

// Reads an encoder's output to its end, handing each chunk on (with how many were read before it). An
// encoder whose progress stalls (the watch says so) is ended, and the result is false; one is also ended as
// soon as stopRequested says so. onSilence is told, while the encoder says nothing, for how long it has not.
bool ReadEncoder(TEncoderSlot& slot, TStallWatch& watch, const std::function<bool()>& stopRequested,
                 const std::function<void(const QString&, int)>& onChunk,
                 const std::function<void(qint64)>& onSilence = nullptr);
