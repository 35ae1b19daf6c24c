#pragma once

#include <QString>
#include <map>
#include <memory>

// What became of a plan's rows, kept beside the plan ("shelf.json.outcomes", a line of JSON for each row
// that ended), and which rows are being made now ("shelf.json.locks/", a lock a process holds on each row
// it makes). Processes that run one plan at once (several on one machine, a cluster's tasks over a shared
// folder) take a row only by its lock and look at its outcome once they hold it, so that each row is made
// once; a process that dies lets go of its locks with it.
struct TShelfOutcome {
    enum TState { Done, Damaged, Failed }; // Damaged: made, with parts of the disc that could not be read
    int Row = 0;
    TState State = Done;
    QString Why; // what went wrong, or what a made row lacks
    QString At;  // when it ended (ISO 8601, UTC)
};

class TShelfLedger {
public:
    explicit TShelfLedger(const QString& planPath);

    // The last outcome recorded for each row; rows without one are still to be made. A line that is not
    // whole (a process killed as it wrote) is passed over.
    std::map<int, TShelfOutcome> Outcomes() const;
    // Appends the outcome in one write under the file's lock, and makes it durable before returning.
    bool Record(TShelfOutcome outcome, QString& error);

    // A row's lock, held until it is destroyed.
    class THold {
    public:
        explicit THold(int fd) : FFd(fd) {}
        ~THold();
        THold(const THold&) = delete;
        THold& operator=(const THold&) = delete;

    private:
        int FFd;
    };
    // Takes the row's lock: wait for it, or give none back (and no error) when another process holds it.
    // None, with error set, when the lock file cannot be made.
    std::unique_ptr<THold> Hold(int row, bool wait, QString& error) const;

    QString OutcomesPath() const { return FOutcomes; }

private:
    QString FOutcomes, FLocks;
};

QString StateName(TShelfOutcome::TState state);
