#include "ReadTurns.h"

#include <algorithm>

uint64_t TReadTurns::Bit(int rank) {
    return uint64_t(1) << std::clamp(rank, 0, 63);
}

void TReadTurns::Want(int rank, bool wants) {
    {
        const std::lock_guard lock(FMutex);
        const uint64_t wanting = wants ? FWanting | Bit(rank) : FWanting & ~Bit(rank);
        if (wanting == FWanting)
            return; // a reader that reads on says so before each read: nobody is to be woken for that
        FWanting = wanting;
    }
    FChanged.notify_all();
}

bool TReadTurns::Waits(int rank) {
    const std::lock_guard lock(FMutex);
    return (FWaiting & Bit(rank)) != 0;
}

TReadTurns::TTurn::TTurn(TReadTurns* turns, int rank) : FTurns(turns) {
    if (!FTurns)
        return;
    const uint64_t bit = Bit(rank);
    std::unique_lock lock(FTurns->FMutex);
    FTurns->FWaiting |= bit;
    // Waits while the disc is being read, or an earlier reader (a lower bit) wants it too.
    FTurns->FChanged.wait(lock, [&] {
        return !FTurns->FBusy && ((FTurns->FWanting | FTurns->FWaiting) & (bit - 1)) == 0;
    });
    FTurns->FWaiting &= ~bit;
    FTurns->FBusy = true;
}

TReadTurns::TTurn::~TTurn() {
    if (!FTurns)
        return;
    {
        const std::lock_guard lock(FTurns->FMutex);
        FTurns->FBusy = false;
    }
    FTurns->FChanged.notify_all();
}
