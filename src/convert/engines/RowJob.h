#pragma once

#include "convert/engines/RowStream.h"
#include "convert/engines/RowWork.h"
#include "convert/stream/DamagedReads.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>
#include <utility>

struct TAppContext;
struct TTaskNode;
class TConversionFrontEnd;
class TDiscView;
class TDvdStreamReader;

// What a run reads at its start (from the preferences, or as set for it) and its engines follow.
struct TRunChoices {
    // Seconds without progress after which an encoder is ended as stalled; the preparatory pass, which
    // reports none, is given PreparatoryStallSeconds in all.
    double StallSeconds = 120;
    double PreparatoryStallSeconds = 30;
    // Milliseconds of silence after which a stage one that has reported the end of its range is ended.
    int EndOfRangeSilenceMs = 5000;
    bool Overlap = false;  // the two stages at once, through a named pipe
    int Pieces = 0;        // what a row is cut in: 0 Auto, 1 one pass, else that many
    int ParallelRows = 0;  // rows side by side: 0 Auto, else that many
    int Cores = 1;         // what Auto shares out
    TOutputOptions Output; // chapter marks, every stream kept
    TReadPolicy Reading;   // what a sector that cannot be read does
    double TextPictureSeconds = 3; // a subtitle picture's text reading is given up after this long
};

// What the run gives its engines and rows: the program and the disc, its choices, the front end, Stop, and
// the notes and messages rows add from any thread.
class TRunServices {
public:
    TRunServices(TAppContext& context, TConversionFrontEnd& frontEnd) : Context(context), FrontEnd(frontEnd) {}

    TAppContext& Context;
    TConversionFrontEnd& FrontEnd;
    TRunChoices Choices;
    std::atomic<bool> StopRequested{false};
    // The run's view of the disc's good information files, for the length of a run; none: the disc as it is.
    const TDiscView* View = nullptr;
    // Shows the run's figures; called on the run's own thread only.
    std::function<void()> ShowProgress;

    QString StageOneExe() const;
    QString StageTwoExe() const;
    // The folder (or image, or drive) the encoders and readers read the disc from.
    QString DiscDevice() const;
    // Opens reader on the row's range as the encoder is to read it (from intoRange seconds into it). False,
    // with problem set, when the disc cannot be read there (an encrypted title says so in its own words).
    bool OpenStream(TDvdStreamReader& reader, const TTaskNode& item, QString& problem,
                    double intoRange = 0) const;

    // The run's notes, each once.
    void AddNotes(const QStringList& notes);
    QStringList Notes() const;
    void ClearNotes();
    // A row converted with damaged stretches: noted for the run's report and the row's mark.
    struct TDamagedItem {
        const TTaskNode* Item = nullptr;
        TDamagedRow Row;
    };
    void AddDamage(const TTaskNode& item, const QString& output, const std::vector<TDamagedStretch>& stretches);
    std::vector<TDamagedItem> Damage() const;
    // A message box a row on a thread of its own asks for, shown by the run between its waits; with it, the
    // damaged rows that ended since, told to the front end.
    void QueueReport(const QString& caption, const QString& text);
    void ShowQueuedReports();

private:
    mutable std::mutex FLock;
    QStringList FNotes;
    std::vector<TDamagedItem> FDamage;
    std::vector<TDamagedRow> FDamageUntold;
    QList<std::pair<QString, QString>> FReports;
};

enum class TRowOutcome { Done, Failed, Cancelled, LaunchFailed };

// One row as an engine converts it.
struct TRowJob {
    TRowJob(TRunServices& run, const TTaskNode& item, TRowWork& work) : Run(run), Item(item), Work(work) {}

    TRunServices& Run;
    const TTaskNode& Item;
    TRowWork& Work;
    QString StageOneText; // the profile's arguments for each stage, for this run
    QString StageTwoText;
    QString Output;  // where the file is to go; where it went, once made
    QString Hint;    // what the hint panel says while the row is converted
    QString Problem; // why the row failed
    std::vector<TDamagedStretch> Damage; // what its readers could not read, each stretch once
    bool OwnThread = false; // a row side by side, on a thread of its own

    bool Cancelled() const { return Run.StopRequested; }
    // What the row came to: one whose engine gave up because Stop ended a wait (a read of the disc) was
    // stopped, not failed.
    TRowOutcome Settled(TRowOutcome outcome) const {
        return outcome == TRowOutcome::Failed && Cancelled() ? TRowOutcome::Cancelled : outcome;
    }
    // Handles pending events: the window's on the run's thread, the row's own encoders' on a row's thread.
    void Pump();
    // The figures and the hint: from the run's thread; a row on its own thread has them gathered by the run.
    void Show();
    void ShowHint();
    // The row's bars once it has ended: a converted row's show it finished; a failed or stopped row's stay
    // where its encoders got to.
    void ShowEnd(bool converted);
    // A message box: at once from the run's thread, else by the run between its waits.
    void Report(const QString& caption, const QString& text);
    void AddNotes(const QStringList& notes) { Run.AddNotes(notes); }
    // Takes in what a reader of the row could not read; a stretch two readers met counts once.
    void AddDamage(const std::vector<TDamagedStretch>& stretches);
};
