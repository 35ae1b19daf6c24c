#pragma once

#include "DiscRescue.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>

// "[Main] Read Retries" of Preferences.ini: how often a read that fails where the disc read well is tried
// again.
inline const QString kReadRetriesKey = QStringLiteral("Read Retries");
constexpr int kDefaultReadRetries = 3;
constexpr int kMostReadRetries = 20;

struct TImageCopySettings {
    QString Disc;   // a drive (/dev/sr0, a loop device) or an image file
    QString Target; // FILE.iso; its map is FILE.iso.map
    int Retries = kDefaultReadRetries;
    std::chrono::milliseconds ReadBound{std::chrono::seconds(60)}; // a read that takes longer ends the copy
    QString CommandLine;                                           // for the map's heading
};

struct TImageCopyResult {
    enum TOutcome {
        Whole,      // every sector is in the image
        Incomplete, // the copy went through, but sectors could not be read: zeros in the image, '-' in the
                    // map
        Stopped,    // stopped by the user; what was read is kept
        Refused,    // nothing was done: the disc, the target or its map is not what it must be
        Failed,     // the copy could not go on (a drive gone or hung, a target that cannot be written)
    };
    TOutcome Outcome = Failed;
    QString Message;           // what happened, in a sentence or two, naming the files
    qint64 MissingSectors = 0; // sectors not in the image
    int FailedReads = 0;       // reads the drive failed in this run
    qint64 ScrambledPacks = 0; // CSS-scrambled video and audio packs read in this run
    QString ScrambledNote;     // said when ScrambledPacks is not 0
};

// The map of an image: FILE.iso.map.
QString MapPathOf(const QString& image);

// Copies a disc, sector by sector, to an image file with a GNU ddrescue map beside it (see DiscRescue.h for
// how it reads). With the map present, reads only what it says is not read yet, into the same image.
// Refuses (and changes nothing) when the map does not belong to the image or the disc, when the target
// exists without a map, and when the disc is a folder.
class TDiscImageCopy {
public:
    explicit TDiscImageCopy(TImageCopySettings settings) : FSettings(std::move(settings)) {}

    // progress may be called from the thread that runs this, some ten times a second.
    TImageCopyResult Run(const std::function<void(const TRescueProgress&)>& progress,
                         const std::atomic<bool>& stop);

private:
    TImageCopySettings FSettings;
};

// "45.2% of 4.38 GB, 12.3 MB/s, 3 sectors unreadable (7 failed reads)" and the like, for a progress line.
QString ProgressText(const TRescueProgress& p, double bytesPerSecond);

// The speed of a copy over its last few seconds, from the running total of bytes read.
class TSpeedMeter {
public:
    double Add(qint64 totalBytes);

private:
    std::deque<std::pair<qint64, qint64>> FSamples; // milliseconds, bytes
};
