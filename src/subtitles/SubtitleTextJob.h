#pragma once

#include "convert/stream/TitleOutline.h"
#include "subtitles/TextCues.h"

#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The text read from one subtitle stream of a row.
struct TTextStream {
    TListedStream Stream;    // its id and ISO 639-2 language
    QString ReaderLanguage;  // the language data it was read with
    std::vector<TTextCue> Cues;
    int Pictures = 0;        // sub-pictures that showed something
    int Unread = 0;          // of them, those whose text could not be read
    int GivenUp = 0;         // of those, the ones whose reading took too long and was given up
};

// The packs another reader of the row passes on (the one that feeds the encoder), so that the disc is read
// once, with what that reader knows of the row. Read hands out a whole number of packs a call, 0 at the
// end or once stop is set, -1 when they cannot be had (ErrorText says why).
struct TTextPackSource {
    std::function<qint64(char* into, qint64 maxBytes, const std::atomic<bool>& stop)> Read;
    std::function<QString()> ErrorText;
    double OffsetSeconds = 0;
    std::array<uint32_t, 16> Palette{};
    std::vector<TListedStream> Subtitles;
};

// What the job reads: the row's title, angle and range as the direct engine reads them; from Source where
// it has one, else from the disc.
struct TTextJobInput {
    QString DiscPath;
    int Title = 1, Angle = 0;
    double Start = 0, End = 0; // End <= 0: to the title's end
    double Length = 0;         // the output's length in seconds
    double MostSecondsAPicture = 3; // a picture's reading is given up after this long
    TTextPackSource Source;
};

// Reads every subtitle stream of a row into text beside the encoder: a thread reads the disc with its own
// reader and decodes the sub-pictures with FFmpeg's decoder; each stream's pictures are read on a thread of
// the stream's own, with one text reader loaded as the job starts.
class TSubtitleTextJob {
public:
    TSubtitleTextJob() = default;
    ~TSubtitleTextJob(); // cancels and waits
    TSubtitleTextJob(const TSubtitleTextJob&) = delete;
    TSubtitleTextJob& operator=(const TSubtitleTextJob&) = delete;

    void Start(const TTextJobInput& input);
    bool Running() const { return FRunning; }
    void Cancel() { FCancel = true; }
    void Wait();

    // After Wait(): false, with ErrorText() set, when the disc could not be read.
    bool Succeeded() const { return FError.isEmpty(); }
    QString ErrorText() const { return FError; }
    const std::vector<TTextStream>& Streams() const { return FStreams; }
    QStringList Notes() const { return FNotes; } // a language read with English data, damaged units
    // How far into the output (seconds) every stream's text has been read; the output's length once the job
    // has ended. Any thread.
    double ReadSeconds() const;

private:
    struct TStreamWork;
    void Run(const TTextJobInput& input);

    std::thread FThread;
    std::atomic<bool> FRunning = false, FCancel = false;
    double FLength = 0;
    mutable std::mutex FWorksLock;
    std::vector<TStreamWork*> FWorks;     // while the job runs
    std::atomic<double> FDiscSeconds = 0; // how far the disc has been read, on the output's time line
    QString FError;
    QStringList FNotes;
    std::vector<TTextStream> FStreams;
};
