#pragma once

#include "convert/encoders/WorkFile.h"
#include "subtitles/SubtitleTextJob.h"

#include <QString>
#include <memory>
#include <vector>

struct TRowJob;
struct TRowWork;

// The part a row adds when it asks for its subtitles as text: the reading starts beside the row's encoder;
// once the encoder has made the partial file, the text goes into it as tracks, or beside the output in files
// of its own where the container takes none. Those wait under partial names until the output is in place,
// then take its final name; a row that fails removes them with the part.
class TTextTrackPart {
public:
    // The part, reading, when the row asks for its subtitles as text; none otherwise. It reads the packs
    // source hands it, where there is one (the row's own stream, so that the disc is read once), else the
    // disc itself.
    static std::unique_ptr<TTextTrackPart> StartFor(const TRowJob& job, TTextPackSource source = {});
    // Whether the row asks for its subtitles as text.
    static bool Wanted(const TRowJob& job);

    // The row's progress held back to how far the text has been read (the encoder may be ahead of it).
    void HoldProgress(TRowWork& work) const;
    // Waits for the reading, then adds its text to the partial file. False, with the row's problem set, when
    // the text could not be added (or the run was stopped meanwhile).
    bool AddTo(TRowJob& job, const TOwnedFile& partial);
    // The text files of a container that takes no text tracks take their names beside the row's output.
    bool PlaceBeside(TRowJob& job);

private:
    struct TSideText {
        std::unique_ptr<TOwnedFile> File;
        QString Language;
        bool Forced = false;
        int Number = 0; // of the streams of its language
    };

    std::unique_ptr<TSubtitleTextJob> FReading;
    std::vector<TSideText> FSideTexts;
};
