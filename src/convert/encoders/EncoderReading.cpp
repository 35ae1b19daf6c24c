/*
 * Drives TEncoderSlot's reading loop and its silence callback through one check that ends the
 * encoder on a stop request or on a stall.
 */
#include "EncoderReading.h"

#include "convert/encoders/EncoderSlot.h"
#include "convert/encoders/StallWatch.h"

bool ReadEncoder(TEncoderSlot& slot, TStallWatch& watch, const std::function<bool()>& stopRequested,
                 const std::function<void(const QString&, int)>& onChunk,
                 const std::function<void(qint64)>& onSilence) {
    bool stalled = false;
    const auto endIfStalled = [&] {
        if (stopRequested()) // a row side by side is not ended by Stop itself
            slot.Terminate();
        if (!stalled && watch.Stalled()) {
            stalled = true;
            slot.Terminate();
        }
    };
    // Watch captures this call's locals by reference, so it is cleared before returning.
    slot.Watch = [&](qint64 silentMs) {
        if (onSilence)
            onSilence(silentMs);
        endIfStalled();
    };
    QString chunk;
    for (int read = 0; slot.ReadChunk(chunk); ++read) {
        onChunk(chunk, read);
        endIfStalled();
    }
    slot.Watch = nullptr;
    // A stop request on its own still returns true; only a stall gives false.
    return !stalled;
}
