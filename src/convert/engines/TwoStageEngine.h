#pragma once

#include "convert/encoders/WorkFile.h"
#include "convert/engines/Engine.h"
#include "convert/engines/TwoStageCommands.h"

class TFinalEncoder;

// The two stages: MEncoder reads the disc into the run's work file, then FFmpeg makes the output of it; one
// after the other, or at once with the work file a named pipe (TStagesAtOnce). The run's rows share its one
// work file, so they go one after the other.
class TTwoStageEngine : public TEngine {
public:
    explicit TTwoStageEngine(TRunServices& run) : FRun(run) {}

    // Its work file holds one picture and one sound, encoded: nothing of the disc's own streams is left.
    QString Refusal(const QString& profileName) const override;
    // Makes the run's work file (a named pipe when the stages go at once and the folder can hold one).
    bool BeginRun() override;
    void EndRun() override { FWorkFile.Remove(); }
    QString WorkFile() const override { return FWorkFile.Owned() ? FWorkFile.Path() : QString(); }

    TProgressTracker::TMode ProgressMode() const override {
        return FOverlap ? TProgressTracker::Overlapped : TProgressTracker::Sequential;
    }
    TItemCommands Plan(const TTaskNode& item, const QString& output, const QString& stageOneText,
                       const QString& stageTwoText) override;
    TRowOutcome Convert(TRowJob& job) override;

    // Starts stage two on the work file, into a partial file beside the row's output.
    bool StartStageTwo(TRowJob& job, TFinalEncoder& encoder);

private:
    TTwoStageCommands Commands() const;
    QString CurrentWorkFile() const;
    bool MakeWorkPipe();
    bool RunPreparatoryPass(TRowJob& job, int titleNumber);
    bool RunStageOne(TRowJob& job);
    double WorkFileShortAt(double seconds) const;
    // Whether the row's range holds a part of the disc that cannot be read, from intoRange seconds on.
    bool DamagedFrom(TRowJob& job, double intoRange);
    TRowOutcome HandToDirect(TRowJob& job);
    bool RunStageTwo(TRowJob& job);

    TRunServices& FRun;
    TOwnedFile FWorkFile;
    bool FOverlap = false; // this run's work file is a named pipe
    // The row's first packs, read once for all the looks the program takes at the row (MEncoder reads the
    // disc itself).
    std::shared_ptr<TDvdStreamReader::TOpeningPacks> FOpening;
};
