/*
 * Keeps the queued discs in a vector and shows them to Qt views as a three-column table. Each
 * change (Add, Remove, Move, SetState) first tells the views through the matching begin/end calls
 * or dataChanged. It then writes the whole list back through SaveQueueFile. Load replaces the list
 * with what LoadQueueFile reads. A failed save is not returned but emitted as SaveFailed, and the
 * list in memory keeps the change.
 */
#include "DiscQueue.h"

#include "QueueFile.h"

#include <QFile>

TDiscQueue::TDiscQueue(const QString& file, QObject* parent) : QAbstractTableModel(parent), FFile(file) {}

bool TDiscQueue::Load(QString& error) {
    std::vector<TQueueEntry> entries;
    const bool loaded = LoadQueueFile(FFile, entries, error);
    if (!loaded) {
        const QString aside = FFile + ".damaged";
        // An older copy already set aside is removed first, since rename does not replace an
        // existing file; if the rename still fails, error is left as LoadQueueFile gave it.
        QFile::remove(aside);
        if (QFile::rename(FFile, aside))
            error += QStringLiteral(". It was kept as %1.").arg(aside);
    }
    // The model is reset even on failure, when entries is empty, so views show an empty queue
    // rather than the old one.
    beginResetModel();
    FEntries = std::move(entries);
    endResetModel();
    return loaded;
}

void TDiscQueue::Add(const TQueueEntry& entry) {
    beginInsertRows({}, Count(), Count());
    FEntries.push_back(entry);
    endInsertRows();
    Save();
}

void TDiscQueue::Remove(int row) {
    if (row < 0 || row >= Count())
        return;
    beginRemoveRows({}, row, row);
    FEntries.erase(FEntries.begin() + row);
    endRemoveRows();
    Save();
}

void TDiscQueue::Move(int from, int to) {
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to)
        return;
    // Qt counts the destination before the move: one further down when moving down.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    // Example: from 1 to 3 in five rows, Qt is told 4; after the erase, the entry is inserted at
    // 3, where it was asked to go.
    TQueueEntry entry = std::move(FEntries[size_t(from)]);
    FEntries.erase(FEntries.begin() + from);
    FEntries.insert(FEntries.begin() + to, std::move(entry));
    endMoveRows();
    Save();
}

void TDiscQueue::SetState(int row, TQueueEntry::TState state, const QString& note) {
    if (row < 0 || row >= Count())
        return;
    FEntries[size_t(row)].State = state;
    FEntries[size_t(row)].Note = note;
    // Only the state column shows State and Note, so only that cell is reported changed.
    emit dataChanged(index(row, ColState), index(row, ColState));
    Save();
}

int TDiscQueue::NextToConvert(int row) const {
    // A negative row starts the search at 0. Failed, skipped and stopped entries are converted
    // again; -1 when every entry from row on is done.
    for (int i = std::max(0, row); i < Count(); ++i)
        if (FEntries[size_t(i)].State != TQueueEntry::Done)
            return i;
    return -1;
}

void TDiscQueue::Save() {
    if (FFile.isEmpty())
        return;
    QString error;
    // Errors go out as SaveFailed because the mutating methods return nothing; the change stays in
    // memory either way.
    if (!SaveQueueFile(FFile, FEntries, error))
        emit SaveFailed(error);
}

int TDiscQueue::rowCount(const QModelIndex& parent) const {
    // A flat table: only the root has rows and columns.
    return parent.isValid() ? 0 : Count();
}

int TDiscQueue::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TDiscQueue::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Count())
        return {};
    const TQueueEntry& e = Entry(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case ColDisc:
            // The name when there is one, else the disc's path.
            return e.Name.isEmpty() ? e.Disc : e.Name;
        case ColRows:
            return e.RowsText();
        case ColState:
            return e.StateText();
        }
    }
    if (role == Qt::ToolTipRole) {
        if (index.column() == ColDisc)
            return e.Disc;
        if (index.column() == ColRows)
            return QStringLiteral("%1\nProfile: %2\nOutput: %3").arg(e.RowsText(), e.Profile, e.OutputDir);
        // The state column, and any column not named above, shows the state with its note.
        return e.StateText();
    }
    return {};
}

QVariant TDiscQueue::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ColDisc:
        return QStringLiteral("Disc");
    case ColRows:
        return QStringLiteral("Rows");
    case ColState:
        return QStringLiteral("State");
    }
    return {};
}
