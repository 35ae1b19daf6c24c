#pragma once

#include <QString>

struct TRowJob;
class TFinalEncoder;

// Both stages of a row at once: stage one writes the work file, a named pipe, while stage two reads it.
// Either side failing leaves the other blocked on the pipe or running on, so both are watched as one, the
// other is ended and the first failure reported.
class TStagesAtOnce {
public:
    TStagesAtOnce(TRowJob& job, TFinalEncoder& stageTwo, const QString& pipe)
        : FJob(job), FStageTwo(stageTwo), FPipe(pipe) {}
    // Stage one is running and stage two started: until both have ended and the output is in place.
    bool Run();
    // How far stage one reported it had read the range (seconds); -1 before it said.
    double StageOneReached() const { return FReached; }

private:
    // A stage two still waiting in open() for a writer that never came sees the end of its input instead.
    void EndPipeWait();

    TRowJob& FJob;
    TFinalEncoder& FStageTwo;
    QString FPipe;
    double FReached = -1;
};
