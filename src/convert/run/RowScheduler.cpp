#include "RowScheduler.h"

#include "tasks/AppContext.h"
#include "tasks/TaskListModel.h"
#include "convert/engines/ConversionFrontEnd.h"
#include "convert/engines/Engine.h"
#include "convert/engines/RowFacts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>

namespace {

struct TRowInFlight {
    size_t Index = 0;
    const TTaskNode* Item = nullptr;
    QString Output;
    std::unique_ptr<TRowWork> Work = std::make_unique<TRowWork>(); // made and ended on the row's thread
    std::mutex WorkLock;     // over the ending of Work
    double Position = 0;     // where the row got to, once Work has ended
    std::unique_ptr<QThread> Thread;
    std::atomic<bool> Ended{false};
    TRowOutcome Outcome = TRowOutcome::Failed;
    QString Problem;
};

// What a row came to, kept in the order of the rows.
struct TRowEnd {
    enum { NotRun, Done, Failed, Skipped } Kind = NotRun;
    QString Output;
    QString Problem;
};

} // namespace

int RowsAtOnce(int asked, int cores, int piecesPerRow) {
    const int share = std::max(1, cores / std::max(1, piecesPerRow));
    // Auto: one row more than the cores when rows are whole. An encoder leaves its core idle while it starts,
    // waits for its reader and writes its file's index, and the run's last row would otherwise run alone
    // beside an idle core; a third row on two cores took 0.94x the time of two.
    if (asked <= 0)
        return piecesPerRow > 1 || cores <= 0 ? share : cores + 1;
    return piecesPerRow > 1 ? std::min(asked, share) : asked;
}

TRunResult TRowScheduler::Run(const std::vector<TTaskNode*>& items, int rowsAtOnce, bool& launchFailed) {
    const double frameRate = FRun.Context.DVDInformation.FrameRate;
    std::vector<TRowEnd> ends(items.size());
    std::list<TRowInFlight> flight; // a list: a row's thread holds on to its entry
    size_t next = 0;
    launchFailed = false;
    QString hint;
    // A row that ends wakes the run's thread at once, so that the next row starts without waiting out a
    // period of the figures' refresh.
    std::mutex endLock;
    std::condition_variable rowEnded;

    const auto startRow = [&](size_t index) {
        const TTaskNode& item = *items[index];
        QString output;
        bool mayReplace = true;
        if (!OutputOf(item, output, mayReplace)) {
            ends[index] = {TRowEnd::Skipped, QFileInfo(output).fileName(), {}};
            return;
        }
        TRowInFlight& row = flight.emplace_back();
        row.Index = index;
        row.Item = &item;
        row.Output = output;
        row.Work->MayReplaceOutput = mayReplace;
        row.Work->Progress.StartRun({ItemSeconds(item)});
        row.Work->Progress.StartItem(ItemSeconds(item), frameRate, FEngine.ProgressMode());
        TRowJob job = MakeJob(item, *row.Work);
        job.Output = output;
        job.OwnThread = true;
        row.Thread.reset(QThread::create([this, &row, &endLock, &rowEnded, job]() mutable {
            row.Outcome = job.Settled(FEngine.Convert(job));
            row.Output = job.Output;
            row.Problem = job.Problem;
            {
                // Its encoders' processes belong to this thread: they end here.
                const std::lock_guard lock(row.WorkLock);
                row.Position = row.Work->Position;
                row.Work.reset();
            }
            {
                const std::lock_guard lock(endLock);
                row.Ended = true;
            }
            rowEnded.notify_all();
        }));
        row.Thread->start();
    };
    const auto endRow = [&](TRowInFlight& row) {
        row.Thread->wait();
        TRowEnd& end = ends[row.Index];
        end.Output = row.Output;
        end.Problem = row.Problem;
        switch (row.Outcome) {
        case TRowOutcome::Done:
            end.Kind = TRowEnd::Done;
            FProgress.RowEnded(ItemSeconds(*row.Item));
            break;
        case TRowOutcome::LaunchFailed:
            launchFailed = true;
            [[fallthrough]];
        case TRowOutcome::Failed:
            end.Kind = TRowEnd::Failed;
            FProgress.RowEnded(row.Position);
            break;
        case TRowOutcome::Cancelled:
            break;
        }
    };
    const auto showFlight = [&] {
        std::vector<TRowProgress> rows;
        QStringList names;
        for (TRowInFlight& row : flight) {
            const std::lock_guard lock(row.WorkLock);
            rows.push_back({row.Item->OutputName, row.Work ? row.Work->Position.load() : row.Position,
                            ItemSeconds(*row.Item)});
            names << QFileInfo(row.Output).fileName();
        }
        FProgress.ShowRows(rows, frameRate);
        FRun.ShowProgress();
        if (!names.isEmpty() && "Converting: " + names.join(", ") != hint) {
            hint = "Converting: " + names.join(", ");
            FRun.FrontEnd.SetHintText(hint);
        }
    };

    for (;;) {
        // The rows that ended make room first, for the next ones to start in the same round.
        for (auto row = flight.begin(); row != flight.end();) {
            if (!row->Ended) {
                ++row;
                continue;
            }
            endRow(*row);
            row = flight.erase(row);
        }
        while (!FRun.StopRequested && !launchFailed && flight.size() < size_t(rowsAtOnce) &&
               next < items.size())
            startRow(next++);
        FRun.ShowQueuedReports();
        const bool starting = !FRun.StopRequested && !launchFailed && next < items.size();
        if (flight.empty() && !starting)
            break;
        showFlight();
        FRun.FrontEnd.PumpEvents();
        std::unique_lock lock(endLock);
        rowEnded.wait_for(lock, std::chrono::milliseconds(20), [&] {
            return std::any_of(flight.begin(), flight.end(),
                               [](const TRowInFlight& row) { return row.Ended.load(); });
        });
    }

    TRunResult result;
    for (const TRowEnd& end : ends) {
        if (end.Kind == TRowEnd::Done)
            result.Outputs << end.Output;
        else if (end.Kind == TRowEnd::Failed)
            result.Failures.push_back({QFileInfo(end.Output).fileName(), end.Problem});
        else if (end.Kind == TRowEnd::Skipped)
            result.Skipped << end.Output;
    }
    return result;
}
