#pragma once

#include "RescueMap.h"

#include <QString>
#include <atomic>
#include <functional>

// How one read of a disc ended.
enum class TReadOutcome {
    Read,     // every byte asked for
    Failed,   // the drive answered with an error: damage
    Gone,     // the drive or the file is no longer there (unplugged, tray opened, file system gone)
    TimedOut, // the drive did not answer within the bound
    Stopped,  // the user stopped the copy while the read was under way
};

// Where the sectors come from: a drive or an image file (SectorReader.h), or a test's stand-in.
class TSectorSource {
public:
    virtual ~TSectorSource() = default;
    virtual qint64 Size() const = 0;
    // Reads bytes bytes at pos (both whole sectors but for the end of the disc) into into.
    virtual TReadOutcome Read(qint64 pos, qint64 bytes, char* into) = 0;
};

// Where what was read goes: the image, and the map that says what of it is read.
class TRescueSink {
public:
    virtual ~TRescueSink() = default;
    // False when it cannot be written (the copy then ends; why is the sink's to say).
    virtual bool Write(qint64 pos, const char* data, qint64 bytes) = 0;
    // Writes the map: false when it cannot be written.
    virtual bool SaveMap(const TRescueMap& map) = 0;
};

struct TRescueProgress {
    qint64 DiscSize = 0;
    qint64 Finished = 0;    // bytes read, now or by an earlier run
    qint64 Passed = 0;      // bytes the first pass is past: read, or given up for now
    qint64 Unreadable = 0;  // bytes tried and not read, so far
    qint64 ReadThisRun = 0; // bytes read by this run
    int FailedReads = 0;
    qint64 NarrowingAt = -1; // the sector of the damaged part being narrowed; -1 in the first pass
};

// Copies what is not read yet of a disc, as a map says, and keeps the map up to date.
//
// The first pass reads in large blocks. A read that fails where the disc read well just before is tried
// again (retries times: a drive's passing hiccup); one that still fails marks its block and the pass skips
// ahead in growing steps, so a long damaged stretch costs a few failed reads, not one per sector. Then each
// damaged part is narrowed: its first and last unreadable sectors are found by halving the failed blocks
// from both edges, and its inside is probed from the middle out within a budget of failed reads, a small
// hole read sector by sector. What is left untried inside a long damaged stretch stays marked as such, for
// a later run (or ddrescue) to go on from.
class TDiscRescue {
public:
    enum class TEnd { Done, Stopped, SinkFailed, Gone, TimedOut, NothingReads };

    static constexpr qint64 kSector = 2048;
    static constexpr qint64 kBlockSectors = 64;  // 128 KiB, the size of the first pass's reads
    static constexpr int kProbeBudget = 32;      // failed reads inside one damaged part
    static constexpr qint64 kScrapeSectors = 16; // a hole this small is read sector by sector
    static constexpr int kNothingReadsAfter =
        24; // failed reads before a disc of which nothing reads is given up

    TDiscRescue(TSectorSource& source, TRescueSink& sink, TRescueMap& map, int retries);

    // progress is called often but not more than some ten times a second; stop is looked at between reads.
    TEnd Run(const std::function<void(const TRescueProgress&)>& progress, const std::atomic<bool>& stop);

    int FailedReads() const { return FFailedReads; }
    // The position of the read that ended the run (a drive gone or hung); -1 otherwise.
    qint64 LastPos() const { return FLastPos; }
    // Bytes read by this run, and the video and audio packs among them that are scrambled (CSS).
    qint64 ReadThisRun() const { return FReadThisRun; }
    qint64 ScrambledPacks() const { return FScrambled; }

private:
    enum class TTry { Read, Failed, End };
    TTry ReadSpan(qint64 pos, qint64 bytes);
    TTry FirstPass();
    TTry Narrow(qint64 start, qint64 end);
    TTry FindFirstBad(qint64 start, qint64 end, qint64& bad);
    TTry FindLastBad(qint64 start, qint64 end, qint64& bad);
    TTry Bisect(qint64 a, qint64 b, bool first, qint64& bad);
    TTry Probe(qint64 a, qint64 b, int failedBefore);
    void Mark(qint64 pos, qint64 bytes, TBlockStatus status);
    bool Save(bool now);
    void Report(bool now);

    TSectorSource& FSource;
    TRescueSink& FSink;
    TRescueMap& FMap;
    int FRetries;
    const std::atomic<bool>* FStop = nullptr;
    const std::function<void(const TRescueProgress&)>* FProgress = nullptr;
    std::vector<char> FBuffer;
    TEnd FEnd = TEnd::Done;
    int FFailedReads = 0;
    qint64 FLastPos = -1;
    qint64 FReadThisRun = 0, FScrambled = 0;
    qint64 FAhead = 0; // bytes the first pass has still to reach
    qint64 FNarrowing = -1;
    qint64 FLastSave = 0, FLastReport = 0;
    bool FDirty = false;
};
