/*
 * Implements the run's shared services and a row job's helpers. TRunServices gives engines the
 * encoder paths and the disc device, opens readers with the wait and Stop wired in, and gathers
 * notes, damaged rows and queued message boxes under one lock, so rows on threads of their own can
 * add them. ShowQueuedReports, on the run's thread, empties the queues and tells the front end.
 * TRowJob sends pumping, figures, hints and messages either straight to the front end (run's
 * thread) or through the run (own thread).
 */
#include "RowJob.h"

#include "tasks/AppContext.h"
#include "tasks/TaskNode.h"
#include "convert/engines/ConversionFrontEnd.h"
#include "dvd/DiscLoader.h"
#include "dvd/DiscView.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <algorithm>

QString TRunServices::StageOneExe() const {
    return Context.Paths.StageOneEncoder();
}

QString TRunServices::StageTwoExe() const {
    return Context.Paths.StageTwoEncoder();
}

QString TRunServices::DiscDevice() const {
    // A valid checked view gives its own path; otherwise the context's disc path is used, without
    // its trailing separator.
    return View && View->IsValid() ? View->Path() : ExcludeTrailingSeparator(Context.DVDInformation.DiscPath);
}

bool TRunServices::OpenStream(TDvdStreamReader& reader, const TTaskNode& item, QString& problem,
                              double intoRange) const {
    // The library reads the disc as the list was read: through the view, whose information files passed the
    // checks, so a damaged .IFO with a good .BUP is never handed to it. Messages name the disc itself.
    reader.ShowDiscAs(Context.DVDInformation.DiscPath);
    reader.SetReadPolicy(Choices.Reading);
    // A read waited for on the window's thread leaves the window live; Stop ends the wait.
    const bool windowThread =
        QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    // Only the window's thread is given a pump; a row's own thread waits without one. Both still
    // watch StopRequested.
    reader.SetWaiting(windowThread ? std::function<void()>([this] { FrontEnd.PumpEvents(); }) : nullptr,
                      &StopRequested);
    if (OpenRowStream(reader, DiscDevice(), item, Choices.Output, intoRange))
        return true;
    // An encrypted disc's error text stands alone; any other failure is prefixed so the message
    // says the disc could not be read.
    problem = reader.Encrypted() ? reader.ErrorText() : "The disc cannot be read: " + reader.ErrorText();
    return false;
}

void TRunServices::AddDamage(const TTaskNode& item, const QString& output,
                             const std::vector<TDamagedStretch>& stretches) {
    // A row with no damaged stretches adds nothing to the report or the untold list.
    if (stretches.empty())
        return;
    const std::lock_guard lock(FLock);
    FDamage.push_back({&item, {QFileInfo(output).fileName(), stretches}});
    // The same row goes to both lists: FDamage stays for the run's report, while FDamageUntold is
    // emptied by ShowQueuedReports once the front end has been told.
    FDamageUntold.push_back(FDamage.back().Row);
}

std::vector<TRunServices::TDamagedItem> TRunServices::Damage() const {
    const std::lock_guard lock(FLock);
    return FDamage;
}

void TRowJob::AddDamage(const std::vector<TDamagedStretch>& stretches) {
    for (const TDamagedStretch& stretch : stretches) {
        // Stretches match on first sector only, and a match keeps the larger loss: a known stretch
        // at sector 100 losing 2 s is replaced by a new one at 100 losing 3 s, not joined by it.
        const auto same = std::find_if(Damage.begin(), Damage.end(), [&](const TDamagedStretch& known) {
            return known.FirstSector == stretch.FirstSector;
        });
        if (same == Damage.end())
            Damage.push_back(stretch);
        else if (stretch.LostSeconds > same->LostSeconds)
            *same = stretch;
    }
    // Re-sorted on every call, so Damage stays in playing order whatever order the readers
    // reported in.
    std::sort(Damage.begin(), Damage.end(),
              [](const TDamagedStretch& a, const TDamagedStretch& b) { return a.AtSeconds < b.AtSeconds; });
}

void TRunServices::AddNotes(const QStringList& notes) {
    const std::lock_guard lock(FLock);
    // Each note is kept once, at the place it was first added.
    for (const QString& note : notes)
        if (!FNotes.contains(note))
            FNotes << note;
}

QStringList TRunServices::Notes() const {
    const std::lock_guard lock(FLock);
    return FNotes;
}

// Queued reports are left alone; only the notes and both damage lists are emptied.
void TRunServices::ClearNotes() {
    const std::lock_guard lock(FLock);
    FNotes.clear();
    FDamage.clear();
    FDamageUntold.clear();
}

void TRunServices::QueueReport(const QString& caption, const QString& text) {
    const std::lock_guard lock(FLock);
    FReports.push_back({caption, text});
}

void TRunServices::ShowQueuedReports() {
    QList<std::pair<QString, QString>> reports;
    std::vector<TDamagedRow> damaged;
    {
        const std::lock_guard lock(FLock);
        // The swap takes both queues under the lock, and the front end is called after it, so rows
        // adding notes or damage meanwhile are not held up by those calls.
        reports.swap(FReports);
        damaged.swap(FDamageUntold);
    }
    // Damaged rows are told before any message box is shown.
    for (const TDamagedRow& row : damaged)
        FrontEnd.RowDamaged(row);
    for (const auto& [caption, text] : reports)
        FrontEnd.ReportError(caption, text);
}

void TRowJob::Pump() {
    if (OwnThread)
        QCoreApplication::processEvents(); // this thread's own: its encoders' output
    else
        Run.FrontEnd.PumpEvents();
}

void TRowJob::Show() {
    // ShowProgress may be unset; a row on its own thread never calls it.
    if (!OwnThread && Run.ShowProgress)
        Run.ShowProgress();
}

void TRowJob::ShowHint() {
    if (!OwnThread)
        Run.FrontEnd.SetHintText(Hint);
}

void TRowJob::ShowEnd(bool converted) {
    if (converted) {
        Work.Progress.ItemConverted();
        Show();
    }
}

void TRowJob::Report(const QString& caption, const QString& text) {
    if (OwnThread)
        Run.QueueReport(caption, text);
    else
        Run.FrontEnd.ReportError(caption, text);
}
