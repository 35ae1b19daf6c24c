#pragma once

#include "convert/engines/Engine.h"
#include "convert/stream/DvdStreamReader.h"

#include <memory>

class TFinalEncoder;
class TStallWatch;

// The direct engine: the program reads the row's cells from the disc itself and streams them into one
// FFmpeg, which writes the output; no work file, no second encoder. A long row may be made in pieces side by
// side (TPiecesRow); a row whose picture is copied (Keep Original) is a row like any other.
class TDirectEngine : public TEngine {
public:
    explicit TDirectEngine(TRunServices& run) : FRun(run) {}

    TProgressTracker::TMode ProgressMode() const override { return TProgressTracker::OneEncoder; }
    // Rows go side by side unless one is cut in pieces: the pieces keep the cores busy by themselves.
    bool RowsSideBySide(const std::vector<double>& lengths) const override;
    TItemCommands Plan(const TTaskNode& item, const QString& output, const QString& stageOneText,
                       const QString& stageTwoText) override;
    TRowOutcome Convert(TRowJob& job) override;

    // The row in one pass: the disc's stream fed into the one encoder. opening: what readers of the row
    // have read of it already.
    TRowOutcome OnePass(TRowJob& job, std::shared_ptr<TDvdStreamReader::TOpeningPacks> opening = {});
    // The end of a row made in one pass or joined from its pieces: the text tracks go in, the output is
    // measured and takes its name, its text files theirs beside it. encoderName: how a failure names it.
    TRowOutcome FinishRow(TRowJob& job, TFinalEncoder& encoder, bool ended, const TStallWatch& watch,
                          const QString& encoderName);
    // How many pieces a row of that length is cut in (1: one pass).
    int PiecesFor(double seconds) const;

private:
    TRunServices& FRun;
};
