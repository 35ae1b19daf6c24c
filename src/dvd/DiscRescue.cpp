/*
 * Copies a disc sector by sector from a TSectorSource into a TRescueSink, keeping a TRescueMap of
 * what is finished, failed or untried and saving it through the sink as it goes. Run makes one
 * forward pass over every unfinished run, skipping ever further past failures. It then narrows
 * each unfinished block from both ends to its first and last bad sector and probes the inside
 * within a budget of failed reads. Every read goes through ReadSpan, which records the first
 * ending (stop, sink failure, drive gone, timeout) in FEnd. From then on every later read returns
 * End, so each nested loop unwinds to Run, which saves the map and reports once more.
 */
#include "DiscRescue.h"

#include "ScrambledPacks.h"

#include <QElapsedTimer>
#include <algorithm>

namespace {

// Size of one large read, and of FBuffer; every span read is at most this long.
constexpr qint64 kBlock = TDiscRescue::kBlockSectors * TDiscRescue::kSector;

// Milliseconds since the first call, from one monotonic clock kept for the process, used to pace
// saves and reports.
qint64 Now() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// The middle of [a, b) on a sector boundary, a sector at least from a.
qint64 Middle(qint64 a, qint64 b) {
    // Half the span in whole sectors, but at least one: for a span of 10 sectors from a it gives a
    // + 5 sectors; for one sector it gives b.
    return a + std::max<qint64>(1, (b - a) / TDiscRescue::kSector / 2) * TDiscRescue::kSector;
}

} // namespace

// A negative retry count is taken as none.
TDiscRescue::TDiscRescue(TSectorSource& source, TRescueSink& sink, TRescueMap& map, int retries)
    : FSource(source), FSink(sink), FMap(map), FRetries(std::max(0, retries)) {}

TDiscRescue::TEnd TDiscRescue::Run(const std::function<void(const TRescueProgress&)>& progress,
                                   const std::atomic<bool>& stop) {
    FStop = &stop;
    FProgress = &progress;
    FBuffer.assign(size_t(kBlock), 0);
    // Every exit goes through finish, so the map is saved and a last report sent however the run
    // ends.
    const auto finish = [this] {
        Save(true);
        Report(true);
        return FEnd;
    };
    FMap.CurrentStatus = '?';
    if (FirstPass() == TTry::End)
        return finish();
    // After the first pass, a disc of nonzero size with no finished byte ends the run before any
    // narrowing; an empty map goes on.
    if (FMap.Size() > 0 && FMap.BytesWith(TBlockStatus::Finished) == 0) {
        FEnd = TEnd::NothingReads;
        return finish();
    }
    for (const TMapBlock& damaged : FMap.Unfinished())
        if (Narrow(damaged.Pos, damaged.End()) == TTry::End)
            return finish();
    // Narrowing is over: progress no longer shows a sector, and the map is marked dirty so the
    // final save writes the finished status.
    FNarrowing = -1;
    FMap.CurrentStatus = '+';
    FDirty = true;
    return finish();
}

TDiscRescue::TTry TDiscRescue::ReadSpan(qint64 pos, qint64 bytes) {
    // An ending already recorded makes every later read fail at once, so the callers' loops stop
    // without reading.
    if (FEnd != TEnd::Done)
        return TTry::End;
    if (FStop->load()) {
        FEnd = TEnd::Stopped;
        return TTry::End;
    }
    FMap.CurrentPos = pos;
    // FBuffer holds kBlock bytes, so bytes must not exceed kBlock here.
    switch (FSource.Read(pos, bytes, FBuffer.data())) {
    case TReadOutcome::Read:
        if (!FSink.Write(pos, FBuffer.data(), bytes)) {
            FEnd = TEnd::SinkFailed;
            return TTry::End;
        }
        // Counts each whole sector of the read that IsScrambledPack flags; a trailing partial
        // sector is not counted.
        for (qint64 at = 0; at + kSector <= bytes; at += kSector)
            FScrambled +=
                IsScrambledPack(reinterpret_cast<const unsigned char*>(FBuffer.data() + at)) ? 1 : 0;
        FReadThisRun += bytes;
        Mark(pos, bytes, TBlockStatus::Finished);
        // Save(false) writes the map at most once a second while reading goes well.
        if (!Save(false))
            return TTry::End;
        Report(false);
        return TTry::Read;
    case TReadOutcome::Failed:
        ++FFailedReads;
        Report(false);
        return TTry::Failed;
    case TReadOutcome::Gone:
        FEnd = TEnd::Gone;
        break;
    case TReadOutcome::TimedOut:
        FEnd = TEnd::TimedOut;
        break;
    case TReadOutcome::Stopped:
        FEnd = TEnd::Stopped;
        break;
    }
    // Only the source's own ending outcomes reach here; the position it ended at is kept in
    // FLastPos.
    FLastPos = pos;
    return TTry::End;
}

TDiscRescue::TTry TDiscRescue::FirstPass() {
    const std::vector<TMapBlock> todo = FMap.Unfinished();
    // FAhead is the byte count the first pass has yet to pass over; Report subtracts it to show
    // what lies behind the pass.
    FAhead = 0;
    for (const TMapBlock& run : todo)
        FAhead += run.Size;
    // The largest skip past a failing area is a thirty-second of the disc, rounded down to a
    // sector and held between one block and 1 GiB.
    const qint64 maxSkip = std::clamp<qint64>(FMap.Size() / 32 / kSector * kSector, kBlock, qint64(1) << 30);
    const auto nothingReads = [this] {
        return FFailedReads >= kNothingReadsAfter && FMap.BytesWith(TBlockStatus::Finished) == 0;
    };
    for (const TMapBlock& run : todo) {
        qint64 pos = run.Pos, skip = kBlock;
        bool failing = false;
        while (pos < run.End()) {
            const qint64 len = std::min(kBlock, run.End() - pos);
            // Retries are tried only for the first failure after good reads, and not once the disc
            // looks wholly unreadable.
            TTry t = ReadSpan(pos, len);
            // Where the disc read well just before, a failure may pass: it is tried again.
            for (int retry = 0; t == TTry::Failed && !failing && retry < FRetries && !nothingReads(); ++retry)
                t = ReadSpan(pos, len);
            if (t == TTry::End)
                return t;
            if (t == TTry::Read) {
                failing = false;
                skip = kBlock;
                FAhead -= len;
                pos += len;
                continue;
            }
            failing = true;
            Mark(pos, len, TBlockStatus::NonTrimmed);
            // Skipped bytes keep their old status for narrowing; skips double on each failure in a
            // row (one block, two, four...) and reset to one block after a good read.
            const qint64 next = std::min(run.End(), pos + len + skip);
            FAhead -= next - pos;
            pos = next;
            skip = std::min(skip * 2, maxSkip);
            if (!Save(true))
                return TTry::End;
            if (nothingReads()) {
                FEnd = TEnd::NothingReads;
                return TTry::End;
            }
        }
    }
    FAhead = 0;
    return TTry::Read;
}

TDiscRescue::TTry TDiscRescue::Narrow(qint64 start, qint64 end) {
    // The sector where narrowing begins, for the progress report.
    FNarrowing = start / kSector;
    FMap.CurrentStatus = '*';
    qint64 first = -1, last = -1;
    if (FindFirstBad(start, end, first) == TTry::End)
        return TTry::End;
    if (first < 0)
        return TTry::Read; // it all reads now
    // The backward search starts one sector past first, so that sector is not found twice; when
    // nothing after first fails, last is first and the probe span is empty.
    if (FindLastBad(first + kSector, end, last) == TTry::End)
        return TTry::End;
    if (last < 0)
        last = first;
    FMap.CurrentStatus = '/';
    // The part strictly between first and last is probed; its budget counts from the failures made
    // so far. The NonTrimmed blocks wholly inside [first, last] are then re-marked over a copy of
    // the block list, since Mark changes the map.
    if (Probe(first + kSector, last, FFailedReads) == TTry::End)
        return TTry::End;
    // What failed in a large read and has its edges found is "not scraped"; what was skipped stays untried.
    for (const TMapBlock& b : std::vector<TMapBlock>(FMap.Blocks()))
        if (b.Status == TBlockStatus::NonTrimmed && b.Pos >= first && b.End() <= last)
            Mark(b.Pos, b.Size, TBlockStatus::NonScraped);
    return Save(true) ? TTry::Read : TTry::End;
}

// The first unreadable sector of [start, end), read forward in blocks; bad is -1 when it all reads.
TDiscRescue::TTry TDiscRescue::FindFirstBad(qint64 start, qint64 end, qint64& bad) {
    bad = -1;
    qint64 pos = start;
    while (pos < end) {
        const qint64 len = std::min(kBlock, end - pos);
        TTry t = ReadSpan(pos, len);
        if (t == TTry::End)
            return t;
        if (t == TTry::Read) {
            pos += len;
            continue;
        }
        qint64 found = -1;
        if (Bisect(pos, pos + len, true, found) == TTry::End)
            return TTry::End;
        // A found sector not marked BadSector read when tried alone, and the search goes on past
        // it.
        if (found >= 0 && FMap.StatusAt(found) == TBlockStatus::BadSector) {
            bad = found;
            return TTry::Read;
        }
        pos = found >= 0 ? found + kSector : pos + len; // the failure passed: on after it
    }
    return TTry::Read;
}

// The last unreadable sector of [start, end), read backward in blocks; bad is -1 when it all reads.
TDiscRescue::TTry TDiscRescue::FindLastBad(qint64 start, qint64 end, qint64& bad) {
    bad = -1;
    qint64 q = end;
    while (q > start) {
        const qint64 len = std::min(kBlock, q - start), p = q - len;
        TTry t = ReadSpan(p, len);
        if (t == TTry::End)
            return t;
        if (t == TTry::Read) {
            q = p;
            continue;
        }
        qint64 found = -1;
        if (Bisect(p, q, false, found) == TTry::End)
            return TTry::End;
        if (found >= 0 && FMap.StatusAt(found) == TBlockStatus::BadSector) {
            bad = found;
            return TTry::Read;
        }
        // Going backward, the next search ends at the sector that read after all, or at the start
        // of the failed block.
        q = found >= 0 ? found : p;
    }
    return TTry::Read;
}

// [a, b) failed as a whole: halves it to the first (or last) sector that fails on its own, and marks it.
// A sector only inferred is read once more: where it reads after all, bad is that sector, now read.
TDiscRescue::TTry TDiscRescue::Bisect(qint64 a, qint64 b, bool first, qint64& bad) {
    // A span of one sector has already failed as a whole, so it counts as proven bad without
    // another read.
    bool proven = b - a <= kSector;
    while (b - a > kSector) {
        const qint64 m = Middle(a, b);
        const TTry t = first ? ReadSpan(a, m - a) : ReadSpan(m, b - m);
        if (t == TTry::End)
            return t;
        // Searching for the first bad sector, a readable lower half moves the search up; for the
        // last, a failing upper half does. Example from [0, 4) for the first: [0, 2) reads, so a =
        // 2; [2, 3) fails, so b = 3 and sector 2 is proven.
        if ((t == TTry::Read) == first)
            a = m;
        else
            b = m;
        // Proven only when the read just made failed on exactly the one sector left; a sector
        // reached by elimination is read again below.
        proven = t == TTry::Failed && b - a <= kSector;
    }
    bad = a;
    if (!proven) {
        const TTry t = ReadSpan(a, b - a);
        // Read or End passes back with bad set, and the sector is not marked bad.
        if (t != TTry::Failed)
            return t;
    }
    Mark(a, b - a, TBlockStatus::BadSector);
    return Save(true) ? TTry::Read : TTry::End;
}

// The inside of a damaged part, [a, b), between two unreadable sectors: probed from the middle out, holes
// of a few sectors read one by one, until the part has cost kProbeBudget failed reads since failedBefore.
TDiscRescue::TTry TDiscRescue::Probe(qint64 a, qint64 b, int failedBefore) {
    std::vector<std::pair<qint64, qint64>> holes;
    const auto push = [&holes](qint64 from, qint64 to) {
        if (to > from) {
            holes.emplace_back(from, to);
            // The holes form a max-heap by length, so the largest hole is probed next.
            std::push_heap(holes.begin(), holes.end(),
                           [](auto& x, auto& y) { return x.second - x.first < y.second - y.first; });
        }
    };
    const auto budgetLeft = [&] { return FFailedReads - failedBefore < kProbeBudget; };
    push(a, b);
    while (!holes.empty() && budgetLeft()) {
        std::pop_heap(holes.begin(), holes.end(),
                      [](auto& x, auto& y) { return x.second - x.first < y.second - y.first; });
        const auto [from, to] = holes.back();
        holes.pop_back();
        // Holes of up to kScrapeSectors sectors are tried whole first, except a single sector;
        // when that fails, each sector is read on its own and those that fail are marked bad.
        if (to - from <= kScrapeSectors * kSector) {
            TTry t = to - from > kSector ? ReadSpan(from, to - from) : TTry::Failed;
            for (qint64 s = from; t == TTry::Failed && s < to && budgetLeft(); s += kSector) {
                const TTry one = ReadSpan(s, std::min(kSector, to - s));
                if (one == TTry::End)
                    return one;
                if (one == TTry::Failed)
                    Mark(s, std::min(kSector, to - s), TBlockStatus::BadSector);
            }
            if (t == TTry::End || !Save(true))
                return TTry::End;
            continue;
        }
        const qint64 m = Middle(from, to);
        // A larger hole is split at its middle sector: a failure there leaves two holes, a success
        // an island to read outward from.
        const TTry t = ReadSpan(m, kSector);
        if (t == TTry::End)
            return t;
        if (t == TTry::Failed) {
            Mark(m, kSector, TBlockStatus::BadSector);
            if (!Save(true))
                return TTry::End;
            push(from, m);
            push(m + kSector, to);
            continue;
        }
        // A readable island: read out from it both ways to the damage around it.
        qint64 after = -1, before = -1;
        // The island is read forward and backward to the nearest bad sectors; only the stretches
        // beyond them stay holes, and a side that reads to the end leaves none.
        if (FindFirstBad(m + kSector, to, after) == TTry::End || FindLastBad(from, m, before) == TTry::End)
            return TTry::End;
        if (after >= 0)
            push(after + kSector, to);
        if (before >= 0)
            push(from, before);
    }
    return TTry::Read;
}

void TDiscRescue::Mark(qint64 pos, qint64 bytes, TBlockStatus status) {
    FMap.Set(pos, bytes, status);
    FDirty = true;
}

bool TDiscRescue::Save(bool now) {
    // A clean map is never written; outside the forced saves, the map is written at most once a
    // second.
    if (!FDirty || (!now && Now() - FLastSave < 1000))
        return true;
    if (!FSink.SaveMap(FMap)) {
        FEnd = TEnd::SinkFailed;
        return false;
    }
    FDirty = false;
    FLastSave = Now();
    return true;
}

void TDiscRescue::Report(bool now) {
    // Without a callback nothing is reported; otherwise at most one report per 100 ms unless now
    // is set.
    if (!*FProgress || (!now && Now() - FLastReport < 100))
        return;
    FLastReport = Now();
    TRescueProgress p;
    p.DiscSize = FMap.Size();
    p.Finished = FMap.BytesWith(TBlockStatus::Finished);
    p.Passed = FMap.Size() - FAhead;
    p.Unreadable = FMap.BytesNotFinished() - FAhead;
    p.ReadThisRun = FReadThisRun;
    p.FailedReads = FFailedReads;
    p.NarrowingAt = FNarrowing;
    (*FProgress)(p);
}
