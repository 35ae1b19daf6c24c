#pragma once

#include "convert/engines/ConversionFrontEnd.h"
#include "convert/engines/Engine.h"
#include "convert/engines/RowJob.h"
#include "convert/run/RunResult.h"

#include <QStringList>
#include <QTimer>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

struct TAppContext;
struct TTaskNode;
class TTaskListModel;
class TDiscView;

// The run: converts the checked rows through the engine chosen, one after the other or side by side (a
// TRowScheduler), and owns what every row shares: the checks before Start, the overwrite policy, progress
// and Stop, the notes, and the completion actions.
class TConversionDriver {
public:
    enum TState { Idle = 0, Converting = 1, CancelRequested = 2 };

    TConversionDriver(TAppContext& context, TTaskListModel& tasks, TConversionFrontEnd& frontEnd,
                      TPowerControl* power = nullptr);
    ~TConversionDriver();

    TRunResult Start(const TRunSettings& settings); // tbtnStartClick
    void Stop();                                    // tbtnStopClick
    TState ConvertState() const { return FState; }
    bool Running() const { return FRunning; }

    // The commands a run would start for the checked rows, without starting anything.
    std::vector<TItemCommands> Plan(const TRunSettings& settings);
    // Where the checked rows' outputs go, without reading the disc as Plan does.
    QStringList OutputPaths(const TRunSettings& settings) const;

    // The run's own work file while a run goes on, else the last run's; before any run, the pattern its
    // name is made from.
    QString WorkFilePath() const;

    // Seconds without output after which a stage one that has reported the end of its range is ended.
    int EndOfRangeSilenceMs = 5000;
    // Seconds without progress after which a stage is ended as stalled (the preparatory pass reports no
    // progress: it is given this long in all). Key "Stall Seconds" of [Main] in Preferences.ini sets both,
    // the pass's at most 30.
    double StallSeconds = 120;
    double PreparatoryStallSeconds = 30;

    // Unset: the keys of [Main] in Preferences.ini, read at Start: "Engine", "Overlap Stages", "Chapter
    // Marks", "Pieces" (how many pieces the direct engine makes a row in, 0: Auto, 1: one pass) and "Parallel
    // Rows" (how many rows the direct engine converts at once, 0: Auto).
    std::optional<TPreferences::TEngine> EngineChoice;
    std::optional<bool> OverlapChoice;
    std::optional<bool> ChapterMarksChoice;
    std::optional<int> PiecesChoice;
    std::optional<int> ParallelRowsChoice;
    // "Read Errors": past an unreadable part of the disc (true), or the row fails there.
    std::optional<bool> SkipReadErrorsChoice;
    std::optional<double> MostSecondsLostChoice; // "Most Seconds Lost"
    std::optional<double> ReadTimeoutChoice;     // seconds a read of the disc may take before it is given up
    // The cores Auto shares out among pieces and rows; 0: the machine's.
    int Cores = 0;

private:
    bool CheckStart(const TRunSettings& settings);
    // The engine and what it follows, from the preferences and the choices set above.
    void ReadChoices(const QString& profileName);
    TRunResult ConvertCheckedItems(const TRunSettings& settings);
    TRowJob MakeJob(const TTaskNode& item, TRowWork& work);
    // The row's output path as the overwrite policy leaves it; false: the row is skipped.
    bool ApplyOverwritePolicy(QString& output);
    QString OutputPathOf(const TTaskNode& item, const QString& outputDir) const;
    void Show();
    // Stops the clock and clears the remaining time, which means nothing once the run is over.
    void EndProgress();
    QString RunReportTail(const TRunResult& result) const;
    TRunResult Cancel(TRunResult result);
    // Takes the rows made with damaged parts into the result, and marks them in the list.
    void MarkDamagedRows(TRunResult& result);
    TRunResult Complete(TRunResult result, const QString& outputDirText);

    TAppContext& FContext;
    TTaskListModel& FTasks;
    TConversionFrontEnd& FFrontEnd;
    TPowerControl* FPower;
    std::atomic<TState> FState = Idle;
    bool FRunning = false; // inside Start: a second Start is refused
    TRunServices FServices;
    std::unique_ptr<TEngine> FEngine; // the run's, kept to the next for the work file's name
    TPreferences::TEngine FEngineKind = TPreferences::Direct;
    TRowWork FRow; // the row of a run that converts one at a time
    QTimer FTimerTime;
    QString FLastWorkFile;
    QString FStageOneText, FStageTwoText; // the profile's, for this run
    QString FRowName; // the row going on, for a run of one row at a time
    std::unique_ptr<TDiscView> FDiscView; // for the length of a run
};
