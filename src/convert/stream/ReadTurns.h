#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

// The readers of one row that read the disc side by side (a row made in pieces) take turns at it, one read
// at a time, the earliest part of the range first: a reader waits while the disc is being read, or while one
// before it in the range wants it (it reads on, or waits for its turn). A reader that waits for its encoder
// instead gives up its claim until it reads again. The first piece's reader so has the disc for as long as
// its encoder takes what it reads, and a later one reads while the earlier ones wait for their encoders: a
// drive is read from one place at a time rather than from all by turns (where every turn is a seek), an
// early part of the row is read early (the row's sound, made in order, goes on with it), and where the
// encoders are slower than the disc, every reader still gets the disc whenever it is free.
class TReadTurns {
public:
    // Holds the disc for one read of the reader of rank (0 the first part of the range, up to 63) for as long
    // as it lives. No turns: reads as it would alone.
    class TTurn {
    public:
        TTurn(TReadTurns* turns, int rank);
        ~TTurn();
        TTurn(const TTurn&) = delete;
        TTurn& operator=(const TTurn&) = delete;

    private:
        TReadTurns* FTurns;
    };

    // The reader of rank reads on (claims the disc before the later ones), or not: it waits for its encoder,
    // or has ended.
    void Want(int rank, bool wants);
    // Whether the reader of rank waits for its turn now.
    bool Waits(int rank);

private:
    static uint64_t Bit(int rank);

    std::mutex FMutex;
    std::condition_variable FChanged;
    bool FBusy = false;
    uint64_t FWanting = 0; // a bit for each rank that reads on
    uint64_t FWaiting = 0; // a bit for each rank that waits for its turn
};
