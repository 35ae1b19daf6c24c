#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include <dvdread/ifo_types.h>
#include <dvdread/nav_types.h>

// What a reading of the disc does at a sector it cannot read.
struct TReadPolicy {
    int Retries = 3;             // a failed read is tried again this often before it counts as damage
    bool SkipDamage = true;      // false: the first unreadable sector ends the reading
    double MostSecondsLost = 10; // more picture than this lost in a row: the reading ends
    double HungSeconds = 60;     // a read the drive has not answered after this long ends the reading
};

// A stretch of the disc that could not be read.
struct TDamagedStretch {
    uint32_t FirstSector = 0, LastSector = 0; // the unreadable sectors, in the title set's video files
    double AtSeconds = 0;                     // where the picture stops, in the title's time
    double LostSeconds = 0;                   // how much of the picture is missing there
};

// A row converted with parts of the disc that could not be read: its output's file name and the stretches.
struct TDamagedRow {
    QString Output;
    std::vector<TDamagedStretch> Stretches;
};

// "00:41:12.3": a place in the title.
QString DamagePlaceText(double seconds);
// "at 00:41:12.3, 1.5 s of picture lost (sectors 3970-3975)", for a row's notes.
QString DamagedStretchText(const TDamagedStretch& stretch);
// The notes of a row's damaged stretches, each naming the output.
QStringList DamagedStretchNotes(const QString& output, const std::vector<TDamagedStretch>& stretches);
double SecondsLost(const std::vector<TDamagedStretch>& stretches);
// ": the disc is gone (...)" when the disc at path (a drive, an image, a folder) is no longer there; empty
// while it is.
QString DiscGoneProblem(const QString& path);
// Why a reading ended that lost more of the picture than the policy allows.
QString TooMuchLostText(double lost, double most);

// The starts of the VOBUs ahead of the one whose navigation pack at sector holds dsi, as far as its search
// information tells (up to 240 VOBUs, within the cell), rising.
std::vector<uint32_t> VobusAhead(uint32_t sector, const dsi_t& dsi);

// Reads sectors and, where they fail, finds out which fail and where reading may go on, in a bounded
// number of failed reads: a drive may take seconds over each.
class TDamagedReads {
public:
    // Reads count sectors at sector into into: true when every one was read.
    using TReadBlocks = std::function<bool(uint32_t sector, int count, unsigned char* into)>;

    explicit TDamagedReads(TReadBlocks read) : FRead(std::move(read)) {}
    void SetPolicy(const TReadPolicy& policy) { FPolicy = policy; }
    const TReadPolicy& Policy() const { return FPolicy; }

    // A read tried again as the policy says when it fails: a drive's passing hiccup is not damage.
    bool Read(uint32_t sector, int count, unsigned char* into);
    // count sectors from first, for a look at the stream: a stretch that cannot be read is left zero.
    // True when every sector read.
    bool ReadSparing(uint32_t first, int count, unsigned char* into);
    // One try, for the searches below.
    bool Try(uint32_t sector, int count, unsigned char* into);
    // The first unreadable sector of count sectors at sector, whose read failed: halving the stretch.
    uint32_t FirstUnreadable(uint32_t sector, int count);
    // The last unreadable sector from bad (unreadable) up to good (read), the damage taken as one stretch.
    uint32_t LastUnreadable(uint32_t bad, uint32_t good);
    // Of VOBU starts ahead of the damage (rising), the first one whose navigation pack reads: tried in
    // growing steps, then narrowed back between the last that failed and the first that read. -1: none.
    int FirstReadableVobu(const std::vector<uint32_t>& starts);
    // Probes from from (from - 1 unreadable) to last in growing steps for a readable sector, narrows back to
    // the first one, then looks from there for a navigation pack. False when none is found up to last.
    bool ProbeForVobu(uint32_t from, uint32_t last, uint32_t& nav);

    // Where reading goes on after the unreadable sector bad of spans[0] (the cells from the damaged one
    // on, each its first and last sector): the first readable VOBU, found among ahead (the VOBU starts the
    // last navigation pack read points to), else by probing the rest of the cell, else at or after the
    // start of a following cell. False when nothing of the spans reads again.
    struct TSpan {
        uint32_t First = 0, Last = 0;
    };
    bool FindResume(uint32_t bad, const std::vector<uint32_t>& ahead, const std::vector<TSpan>& spans,
                    size_t& span, uint32_t& resume);

    int FailedReads() const { return FFailedReads; }
    // Called at each read that fails (on the reading thread).
    std::function<void()> FailedRead;
    // Where the sectors read lie on the disc, for telling them (0: as they are read).
    uint32_t SectorBase = 0;

private:
    bool IsVobuStart(uint32_t sector);
    int NarrowBack(const std::vector<uint32_t>& starts, int failed, int found);

    TReadBlocks FRead;
    TReadPolicy FPolicy;
    int FFailedReads = 0;
};
