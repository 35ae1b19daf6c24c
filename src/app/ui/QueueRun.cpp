/*
 * Runs the disc queue one entry at a time, giving each its own freshly loaded task list and
 * conversion driver, and serves as that driver's front end. Start calls NextToConvert until none
 * is left or a stop is asked for, so entries added while the loop runs are reached too.
 * ConvertEntry checks the disc, loads it, restores the saved rows and parameter texts, runs the
 * driver and turns the outcome into the entry's state. Messages the driver would show are kept in
 * FMessage for the state note, while questions, hints and progress pass on to the window's run.
 */
#include "QueueRun.h"

#include "WindowRun.h"
#include "convert/run/ConversionDriver.h"
#include "dvd/DiscLoader.h"
#include "dvd/DvdAccess.h"
#include "dvd/IfoReader.h"
#include "queue/DiscQueue.h"
#include "queue/QueueRows.h"
#include "shelf/ShelfPlan.h"
#include "tasks/AppContext.h"
#include "tasks/TaskListModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// Takes the first non-empty line of a possibly multi-line message, trimmed, so a queue note stays
// on one line.
QString FirstLine(const QString& text) {
    return text.section('\n', 0, 0, QString::SectionSkipEmpty).trimmed();
}

} // namespace

TQueueRun::TQueueRun(TAppContext& window, TDiscQueue& queue, TWindowRun& run, QObject* parent)
    : QObject(parent), FWindow(window), FQueue(queue), FRun(run) {}

TQueueRun::~TQueueRun() = default;

void TQueueRun::Start() {
    // A second Start while the loop runs returns at once; the event pumping inside each run could
    // otherwise enter it again.
    if (FRunning)
        return;
    FRunning = true;
    FStopping = false;
    emit Converting(true);
    FRun.LockInterface();
    QStringList outputDirs;
    // NextToConvert is asked again after each entry, starting from the row after it, so an entry
    // appended meanwhile is picked up. A stop ends the loop only after the entry in hand.
    for (int row = FQueue.NextToConvert(0); row >= 0 && !FStopping; row = FQueue.NextToConvert(row + 1)) {
        ConvertEntry(row);
        if (FQueue.Entry(row).State == TQueueEntry::Done)
            outputDirs << FQueue.Entry(row).OutputDir;
    }
    FRun.ShowProgressPanel(false);
    FRun.UnlockInterface();
    FRunning = false;
    emit Converting(false);
    if (!FClosing)
        Finish(outputDirs);
}

void TQueueRun::ConvertEntry(int row) {
    const TQueueEntry entry = FQueue.Entry(row); // a copy: the queue's list may grow while this one runs
    FQueue.SetState(row, TQueueEntry::Converting);
    // The hint counts from 1 against the queue's current size: row 0 of 3 entries reads "1 of 3".
    FRun.SetHintText(QStringLiteral("Opening %1 (%2 of %3).   Please wait....")
                         .arg(entry.Name.isEmpty() ? entry.Disc : entry.Name)
                         .arg(row + 1)
                         .arg(FQueue.Count()));
    // Each skip stores its reason as the entry's note; returning the void call ends ConvertEntry
    // at once.
    const auto skip = [&](const QString& why) { FQueue.SetState(row, TQueueEntry::Skipped, why); };
    if (!QFileInfo::exists(entry.Disc))
        return skip("the disc is no longer there");
    QString error;
    const QString fingerprint = DiscFingerprint(entry.Disc, error);
    if (fingerprint.isEmpty())
        return skip("the disc cannot be read: " + FirstLine(error));
    // An entry stored without a fingerprint accepts whatever disc is at its path; one with a
    // fingerprint needs that same disc.
    if (!entry.Fingerprint.isEmpty() && fingerprint != entry.Fingerprint)
        return skip("another disc is in its place");

    // The disc loads into a list and a disc record of its own, as the window opens one.
    TAppContext context = FWindow.WithoutDisc();
    // The task list and context live only for this entry and are discarded on every return below.
    TTaskListModel tasks(context);
    auto library = CreateDvdReadAccess();
    try {
        // Loading keeps the event loop turning through PumpEvents, so Stop may be called
        // meanwhile; hence the FStopping check right after.
        const TLoadResult load = LoadDisc(entry.Disc, context, tasks, *library, [this] { PumpEvents(); });
        if (!load.LibraryOpened)
            return skip("the disc cannot be opened: " + FirstLine(load.LibraryError));
    } catch (const EIfoError& e) {
        // An IFO read error is treated like a library that fails to open: the entry is skipped
        // with the error's first line.
        return skip("the disc cannot be opened: " + FirstLine(QString::fromStdString(e.what())));
    }
    if (FStopping)
        return FQueue.SetState(row, TQueueEntry::Stopped);
    // If the saved rows cannot be checked again in the freshly loaded list, the entry fails with
    // that problem as its note.
    if (const QString problem = RestoreQueuedRows(tasks, entry.Rows); !problem.isEmpty())
        return FQueue.SetState(row, TQueueEntry::Failed, problem);
    context.DVDInformation.OutputPrefix = entry.OutputPrefix;

    // The profile as it is now, with the parameter rows as the window showed them when the disc was added.
    TRunSettings settings{entry.OutputDir, entry.Profile, {}};
    // The profile's parameter rows are read fresh into settings.Grids. Each saved row whose key
    // still exists then overwrites its text; saved keys the profile no longer has are dropped, and
    // new keys keep the profile's value.
    const TProfileLoad profile = LoadProfileRows(context.Paths.ProfilePath(entry.Profile), settings.Grids);
    if (!profile.Loaded)
        return FQueue.SetState(row, TQueueEntry::Failed, "there is no profile \"" + entry.Profile + "\" any more");
    for (int g = 0; g < TParamGrids::GroupCount; ++g)
        for (const TGridRow& saved : entry.Grids.Groups[size_t(g)])
            if (settings.Grids.Find(g, saved.Key))
                settings.Grids.SetRowText(g, saved.Key, saved.Text);
    context.OutputExt = "." + profile.Type;
    if (!entry.OutputDir.isEmpty() && !QFileInfo::exists(entry.OutputDir))
        QDir().mkpath(entry.OutputDir); // the run's own checks say it when this fails

    TConversionDriver driver(context, tasks, *this);
    // FDriver is set only while driver.Start runs, so Stop can reach the running driver. It is
    // cleared before the local driver goes out of scope.
    FDriver = &driver;
    FMessage.clear();
    const TRunResult result = driver.Start(settings);
    FDriver = nullptr;
    switch (result.Outcome) {
    case TRunResult::Completed:
        // A completed run stays Done even when parts were unreadable or nothing was written; those
        // cases only add a note.
        FQueue.SetState(row, TQueueEntry::Done,
                        !result.Damaged.empty() ? QStringLiteral("parts of the disc could not be read")
                        : result.Outputs.isEmpty() ? QStringLiteral("nothing was written")
                                                   : QString());
        break;
    case TRunResult::CompletedWithFailures:
        // The note counts failures against the entry's saved rows, for example "1 of 4 rows
        // failed: " followed by the first failure's first line.
        FQueue.SetState(row, TQueueEntry::Failed,
                        QStringLiteral("%1 of %2 rows failed: %3")
                            .arg(result.Failures.size())
                            .arg(entry.Rows.size())
                            .arg(FirstLine(result.Failures.front().Problem)));
        break;
    case TRunResult::Cancelled:
        FQueue.SetState(row, TQueueEntry::Stopped);
        FStopping = true; // a run cancelled from within (a question answered No) stops the queue too
        return;
    case TRunResult::Refused:
    case TRunResult::LaunchFailed:
        // A refusal or a failed launch gives its reason only in a message the driver sent, so the
        // note takes that message's first line.
        FQueue.SetState(row, TQueueEntry::Failed, FirstLine(FMessage));
        break;
    }
    // Ejecting needs a drive, both callbacks set, and the preference callback answering yes.
    // Skipped and cancelled entries returned earlier and are never ejected.
    if (!entry.Drive.isEmpty() && EjectWhenDone && EjectWhenDone() && Eject)
        Eject(entry.Drive);
}

void TQueueRun::Finish(const QStringList& outputDirs) {
    QStringList lines;
    int done = 0;
    bool stopped = false;
    // Counts the Done entries and notes whether any was Stopped. Every entry that is neither done
    // nor still waiting gets a line with its name, or its disc path when unnamed, followed by its
    // state text.
    for (const TQueueEntry& e : FQueue.Entries()) {
        done += e.State == TQueueEntry::Done;
        stopped = stopped || e.State == TQueueEntry::Stopped;
        if (e.State != TQueueEntry::Done && e.State != TQueueEntry::Waiting)
            lines << (e.Name.isEmpty() ? e.Disc : e.Name) + ": " + e.StateText();
    }
    // The last folder written goes along; it is empty when no entry finished.
    FRun.QueueEnded(done, lines, stopped, outputDirs.isEmpty() ? QString() : outputDirs.last());
}

void TQueueRun::Stop() {
    FStopping = true;
    if (FDriver)
        FDriver->Stop();
}

// Only a running queue is marked as closing, which makes Start skip the summary; when the queue is
// idle nothing happens.
void TQueueRun::StopOnClose() {
    if (FRunning) {
        FClosing = true;
        Stop();
    }
}

// No message is shown per entry: each one replaces the previous, and the last becomes the note for
// a refused or failed launch.
void TQueueRun::Inform(const QString&, const QString& text) {
    FMessage = text;
}
void TQueueRun::ReportError(const QString&, const QString& text) {
    FMessage = text;
}
void TQueueRun::Warn(const QString&, const QString& text) {
    FMessage = text;
}
// Questions go straight to the window; an answer that cancels the run also stops the queue, as the
// Cancelled case shows.
bool TQueueRun::AskYesNo(const QString& caption, const QString& text) {
    return FRun.AskYesNo(caption, text);
}
void TQueueRun::ShowProgressPanel(bool shown) {
    FRun.ShowProgressPanel(shown);
}
void TQueueRun::SetHintText(const QString& text) {
    FRun.SetHintText(text);
}
void TQueueRun::ShowProgress(const TProgressFigures& figures) {
    FRun.ShowProgress(figures);
}
TPreferences::TOverwritePolicy TQueueRun::OverwritePolicy() {
    return FRun.OverwritePolicy();
}
void TQueueRun::PumpEvents() {
    QCoreApplication::processEvents();
}
