#pragma once

#include "convert/engines/RowJob.h"
#include "convert/run/RunResult.h"

#include <functional>
#include <vector>

class TEngine;
class TProgressTracker;

// Rows converted side by side: each row in flight is converted by the engine on a thread of its own with
// encoders of its own, while the run's thread asks the questions, shows the figures and gathers the outcomes.
class TRowScheduler {
public:
    // progress: the run's own, which shows the rows in flight together.
    TRowScheduler(TRunServices& run, TEngine& engine, TProgressTracker& progress)
        : FRun(run), FEngine(engine), FProgress(progress) {}

    // The row's output path as the overwrite policy leaves it, and whether it may replace a file there;
    // false: the row is skipped. Asked on the run's thread, one row at a time, before the row starts.
    std::function<bool(const TTaskNode& item, QString& output, bool& mayReplace)> OutputOf;
    std::function<TRowJob(const TTaskNode& item, TRowWork& work)> MakeJob;

    // Converts the rows, up to rowsAtOnce at once, until all have ended, Stop, or an encoder that cannot be
    // started (launchFailed). The result holds the rows' outcomes in their order.
    TRunResult Run(const std::vector<TTaskNode*>& items, int rowsAtOnce, bool& launchFailed);

private:
    TRunServices& FRun;
    TEngine& FEngine;
    TProgressTracker& FProgress;
};

// How many rows go side by side: asked 0 is Auto, one more than the cores for whole rows, a row to each share
// of the cores that the pieces of a row leave; a number asked is kept, but never beyond that share once a
// row is cut in pieces.
int RowsAtOnce(int asked, int cores, int piecesPerRow);
