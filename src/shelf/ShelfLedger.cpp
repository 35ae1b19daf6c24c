/*
 * Keeps a plan's outcomes as an append-only file of JSON lines, and its rows' locks as one file
 * per row in a folder, both taken with flock. Outcomes reads the whole file and keeps each row's
 * last line. Record appends one line under an exclusive lock and syncs it. Hold takes a row's lock
 * and hands the descriptor to a THold, whose destruction closes it and so releases the lock.
 */
#include "ShelfLedger.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString SystemError() {
    // Reads errno, so it must be called right after the failing call, before anything else can
    // change it.
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool StateOf(const QString& name, TShelfOutcome::TState& state) {
    // Maps names back through StateName, so both directions use the same texts.
    for (const auto s : {TShelfOutcome::Done, TShelfOutcome::Damaged, TShelfOutcome::Failed})
        if (StateName(s) == name) {
            state = s;
            return true;
        }
    return false;
}

} // namespace

QString StateName(TShelfOutcome::TState state) {
    switch (state) {
    case TShelfOutcome::Done:
        return "done";
    case TShelfOutcome::Damaged:
        return "damaged";
    case TShelfOutcome::Failed:
        return "failed";
    }
    return {};
}

TShelfLedger::TShelfLedger(const QString& planPath)
    : FOutcomes(planPath + ".outcomes"), FLocks(planPath + ".locks/") {}

TShelfLedger::THold::~THold() {
    if (FFd >= 0)
        ::close(FFd); // lets go of the lock
}

std::map<int, TShelfOutcome> TShelfLedger::Outcomes() const {
    std::map<int, TShelfOutcome> outcomes;
    QFile file(FOutcomes);
    // A missing or unreadable file means no outcomes yet.
    if (!file.open(QIODevice::ReadOnly))
        return outcomes;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        TShelfOutcome outcome;
        // Blank lines, from the newline each record starts with, and lines cut short parse to
        // empty objects and are skipped; JSON numbers are doubles, hence isDouble.
        if (o.isEmpty() || !o["row"].isDouble() || !StateOf(o["state"].toString(), outcome.State))
            continue;
        outcome.Row = o["row"].toInt();
        outcome.Why = o["why"].toString();
        outcome.At = o["at"].toString();
        // A later line for the same row replaces the earlier one.
        outcomes[outcome.Row] = outcome;
    }
    return outcomes;
}

bool TShelfLedger::Record(TShelfOutcome outcome, QString& error) {
    if (outcome.At.isEmpty())
        outcome.At = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    QJsonObject o{{"row", outcome.Row}, {"state", StateName(outcome.State)}, {"at", outcome.At}};
    if (!outcome.Why.isEmpty())
        o["why"] = outcome.Why;
    // A line cut short by a crash before it is not joined to this one: each begins on a line of its own.
    const QByteArray line = "\n" + QJsonDocument(o).toJson(QJsonDocument::Compact) + "\n";
    // O_APPEND puts each write at the file's end, the exclusive flock keeps writers in other
    // processes from interleaving their lines, and fsync makes the line durable.
    const int fd = ::open(QFile::encodeName(FOutcomes).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    bool written = fd >= 0 && ::flock(fd, LOCK_EX) == 0 &&
                   ::write(fd, line.constData(), size_t(line.size())) == line.size() && ::fsync(fd) == 0;
    if (!written)
        error = FOutcomes + ": " + SystemError();
    // Closing the descriptor also releases the flock.
    if (fd >= 0)
        ::close(fd);
    return written;
}

std::unique_ptr<TShelfLedger::THold> TShelfLedger::Hold(int row, bool wait, QString& error) const {
    if (!QDir().mkpath(FLocks)) {
        error = FLocks + ": the folder of the rows' locks cannot be made";
        return nullptr;
    }
    const QString path = FLocks + QStringLiteral("row-%1.lock").arg(row);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = path + ": " + SystemError();
        return nullptr;
    }
    int locked;
    // Only a waiting lock is retried when a signal interrupts it.
    do
        locked = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    while (locked != 0 && errno == EINTR && wait);
    if (locked != 0) {
        // EWOULDBLOCK means another process holds the row: none is given back, with error left
        // untouched.
        if (errno != EWOULDBLOCK)
            error = path + ": " + SystemError();
        ::close(fd);
        return nullptr;
    }
    // The THold owns the descriptor from here on.
    return std::make_unique<THold>(fd);
}
