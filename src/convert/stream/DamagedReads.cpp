/*
 * Wraps a block reader for damaged discs and words what it lost. Every attempt goes through Try,
 * which counts failures and calls FailedRead. Read retries as the policy says, and ReadSparing
 * zero-fills what stays unreadable. The searches bisect (FirstUnreadable, LastUnreadable,
 * NarrowBack) or probe in doubling steps (FirstReadableVobu, ProbeForVobu), so a long stretch of
 * damage costs few failed reads. FindResume ties them together over the VOBU starts from
 * VobusAhead and the cell spans. The text helpers build the notes and problems that describe the
 * damage.
 */
#include "DamagedReads.h"

#include "convert/stream/ProgramStreamPacks.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <dvdread/nav_types.h>

QString DamagePlaceText(double seconds) {
    // Rounded to tenths first, negatives clamped to zero, so 2472.34 s gives 24723 tenths, whole
    // 2472, and "00:41:12.3".
    const long long tenths = std::llround(std::max(0.0, seconds) * 10);
    const long long whole = tenths / 10;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(whole / 3600, 2, 10, QChar('0'))
        .arg(whole / 60 % 60, 2, 10, QChar('0'))
        .arg(whole % 60, 2, 10, QChar('0'))
        .arg(tenths % 10);
}

QString DamagedStretchText(const TDamagedStretch& stretch) {
    // One sector is named alone; otherwise the stretch is shown as a first-last range.
    const QString sectors =
        stretch.FirstSector == stretch.LastSector
            ? QStringLiteral("sector %1").arg(stretch.FirstSector)
            : QStringLiteral("sectors %1-%2").arg(stretch.FirstSector).arg(stretch.LastSector);
    return QStringLiteral("at %1, %2 s of picture lost (%3)")
        .arg(DamagePlaceText(stretch.AtSeconds), QString::number(stretch.LostSeconds, 'f', 1), sectors);
}

QStringList DamagedStretchNotes(const QString& output, const std::vector<TDamagedStretch>& stretches) {
    QStringList notes;
    for (const TDamagedStretch& stretch : stretches)
        notes << output + ": the disc could not be read " + DamagedStretchText(stretch);
    return notes;
}

double SecondsLost(const std::vector<TDamagedStretch>& stretches) {
    double lost = 0;
    for (const TDamagedStretch& stretch : stretches)
        lost += stretch.LostSeconds;
    return lost;
}

// FRead is called only here, so FFailedReads counts every failed attempt, retries and searches
// included.
bool TDamagedReads::Try(uint32_t sector, int count, unsigned char* into) {
    if (FRead(sector, count, into))
        return true;
    ++FFailedReads;
    if (FailedRead)
        FailedRead();
    return false;
}

// The whole read is tried with retries first. Only then are 64-sector chunks tried once each, so
// 150 sectors go as 64, 64 and 22. This returns false even when every chunk then reads.
bool TDamagedReads::ReadSparing(uint32_t first, int count, unsigned char* into) {
    if (Read(first, count, into))
        return true;
    constexpr int kChunk = 64;
    for (int at = 0; at < count; at += kChunk) {
        const int n = std::min(kChunk, count - at);
        unsigned char* part = into + size_t(at) * kPackBytes;
        if (!Try(first + uint32_t(at), n, part))
            std::memset(part, 0, size_t(n) * kPackBytes);
    }
    return false;
}

bool TDamagedReads::Read(uint32_t sector, int count, unsigned char* into) {
    // Retries 3 gives up to four tries; a negative count still gives one.
    for (int attempt = 0; attempt <= std::max(0, FPolicy.Retries); ++attempt)
        if (Try(sector, count, into))
            return true;
    return false;
}

// The read of [sector, sector+count) is taken as failed, so high starts unreadable unread. With
// sector 100 and count 8, middle is 104: if 100-103 read, low becomes 104, and so on. A count of 0
// or less returns sector.
uint32_t TDamagedReads::FirstUnreadable(uint32_t sector, int count) {
    // [low, high): the first unreadable sector lies in it
    uint32_t low = sector, high = sector + uint32_t(std::max(count, 1));
    std::vector<unsigned char> packs;
    while (high - low > 1) {
        const uint32_t middle = low + (high - low) / 2;
        packs.resize(size_t(middle - low) * kPackBytes);
        if (Try(low, int(middle - low), packs.data()))
            low = middle;
        else
            high = middle;
    }
    return low;
}

// Single-sector bisection between a known-bad and a known-good sector, assuming one unbroken
// stretch between them.
uint32_t TDamagedReads::LastUnreadable(uint32_t bad, uint32_t good) {
    unsigned char pack[kPackBytes];
    while (good - bad > 1) {
        const uint32_t middle = bad + (good - bad) / 2;
        if (Try(middle, 1, pack))
            good = middle;
        else
            bad = middle;
    }
    return bad;
}

bool TDamagedReads::IsVobuStart(uint32_t sector) {
    unsigned char pack[kPackBytes];
    return Try(sector, 1, pack) && IsNavPack(pack);
}

int TDamagedReads::FirstReadableVobu(const std::vector<uint32_t>& starts) {
    // Growing steps: the 1st, 2nd, 4th, 8th... start after the damage, so a long stretch costs few reads.
    int failed = -1, found = -1;
    // The indices tried are 0, 1, 3, 7 and 15, since step doubles after each move.
    for (size_t step = 1, at = 0; at < starts.size(); at += step, step *= 2) {
        if (IsVobuStart(starts[at])) {
            found = int(at);
            break;
        }
        failed = int(at);
    }
    if (found < 0) // the last one too, before giving up
        return !starts.empty() && failed != int(starts.size()) - 1 && IsVobuStart(starts.back())
                   ? NarrowBack(starts, failed, int(starts.size()) - 1)
                   : -1;
    return NarrowBack(starts, failed, found);
}

// Bisects between an index known to fail (or -1) and one known to read. If found is 0 and failed
// is -1, it returns 0 at once.
int TDamagedReads::NarrowBack(const std::vector<uint32_t>& starts, int failed, int found) {
    while (found - failed > 1) {
        const int middle = failed + (found - failed) / 2;
        if (IsVobuStart(starts[size_t(middle)]))
            found = middle;
        else
            failed = middle;
    }
    return found;
}

bool TDamagedReads::ProbeForVobu(uint32_t from, uint32_t last, uint32_t& nav) {
    constexpr int kChunk = 32;
    std::vector<unsigned char> packs(size_t(kChunk) * kPackBytes);
    while (from <= last) {
        // a readable sector, in growing steps, then back to the first one after the last that failed
        uint32_t failed = from - 1, readable = 0;
        bool found = false;
        // at is 64-bit so that the doubling step cannot wrap past last.
        for (uint64_t step = 1, at = from; at <= last; at += step, step *= 2) {
            if (Try(uint32_t(at), 1, packs.data())) {
                readable = uint32_t(at);
                found = true;
                break;
            }
            failed = uint32_t(at);
        }
        // The last sector is tried too, so probing never gives up without touching the end of the
        // range.
        if (!found && failed != last && Try(last, 1, packs.data())) {
            readable = last;
            found = true;
        }
        if (!found)
            return false;
        if (readable - failed > 1) // the probes are from sectors known unreadable: failed is one
            readable = LastUnreadable(failed, readable) + 1;
        // the navigation pack that begins the next VOBU, read forward through good sectors
        for (uint32_t at = readable; at <= last;) {
            const int count = int(std::min<uint32_t>(kChunk, last - at + 1));
            if (!Try(at, count, packs.data())) {
                // A chunk that fails restarts the probe from the sector after its first unreadable
                // one.
                from = FirstUnreadable(at, count) + 1;
                break;
            }
            for (int i = 0; i < count; ++i)
                if (IsNavPack(packs.data() + size_t(i) * kPackBytes)) {
                    nav = at + uint32_t(i);
                    return true;
                }
            at += uint32_t(count);
            if (at > last)
                return false;
        }
    }
    return false;
}

bool TDamagedReads::FindResume(uint32_t bad, const std::vector<uint32_t>& ahead,
                               const std::vector<TSpan>& spans, size_t& span, uint32_t& resume) {
    if (spans.empty())
        return false;
    // Only starts past the bad sector and within the damaged cell are used.
    std::vector<uint32_t> starts;
    for (uint32_t start : ahead)
        if (start > bad && start <= spans[0].Last)
            starts.push_back(start);
    const int k = FirstReadableVobu(starts);
    if (k >= 0) {
        span = 0;
        resume = starts[size_t(k)];
        return true;
    }
    // Past the starts that failed: the sectors after the last of them are the ones not tried yet.
    uint32_t from = bad + 1;
    // Probing begins after the last start already tried, so none of those is read twice.
    if (!starts.empty() && starts.back() + 1 > from)
        from = starts.back() + 1;
    for (size_t s = 0; s < spans.size(); ++s) {
        if (s > 0) {
            // Each following cell is first checked for a navigation pack at its first sector, then
            // probed from the next one.
            if (IsVobuStart(spans[s].First)) {
                span = s;
                resume = spans[s].First;
                return true;
            }
            from = spans[s].First + 1;
        }
        if (from <= spans[s].Last && ProbeForVobu(from, spans[s].Last, resume)) {
            span = s;
            return true;
        }
    }
    return false;
}

// The starts of the VOBUs ahead of the one whose navigation pack at sector holds dsi, as far as its search
// information tells (up to 240 VOBUs, within the cell), rising.
std::vector<uint32_t> VobusAhead(uint32_t sector, const dsi_t& dsi) {
    std::vector<uint32_t> ahead;
    const auto add = [&](uint32_t link) {
        // The low 30 bits are the sector offset. Offsets of 0 and SRI_END_OF_CELL add nothing.
        const uint32_t step = link & 0x3fffffff;
        if (step != 0 && step != SRI_END_OF_CELL)
            ahead.push_back(sector + step);
    };
    add(dsi.vobu_sri.next_vobu);
    for (uint32_t link : dsi.vobu_sri.fwda)
        add(link);
    // next_vobu and the forward links may name the same start, hence the sort and the dedup.
    std::sort(ahead.begin(), ahead.end());
    ahead.erase(std::unique(ahead.begin(), ahead.end()), ahead.end());
    return ahead;
}

QString TooMuchLostText(double lost, double most) {
    return QStringLiteral("%1 s of the picture could not be read, more than the %2 s a row may lose "
                          "([Main] Most Seconds Lost)")
        .arg(lost, 0, 'f', 1)
        .arg(most);
}

QString DiscGoneProblem(const QString& path) {
    // An empty path, or one that still exists, yields an empty string, which callers can take to
    // mean the disc is still there.
    if (path.isEmpty() || QFileInfo::exists(path))
        return {};
    return QStringLiteral(
               ": the disc is gone (%1 is no longer there: a drive unplugged or opened, or its image's "
               "file system gone)")
        .arg(path);
}
