#pragma once

#include "QueueEntry.h"

#include <QAbstractTableModel>
#include <vector>

// The discs waiting to be converted one after the other, as a list model (disc, rows, state). Each change
// is written to the queue's file at once, so the queue is there again after a restart or a crash.
class TDiscQueue : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { ColDisc, ColRows, ColState, ColumnCount };

    // file: where the queue is kept; empty keeps it in memory only.
    explicit TDiscQueue(const QString& file = QString(), QObject* parent = nullptr);

    // Reads the queue's file. One that cannot be read is moved aside (".damaged" added to its name), so
    // the next save does not destroy it; false with error saying why.
    bool Load(QString& error);

    const std::vector<TQueueEntry>& Entries() const { return FEntries; }
    const TQueueEntry& Entry(int row) const { return FEntries[size_t(row)]; }
    int Count() const { return int(FEntries.size()); }
    bool IsEmpty() const { return FEntries.empty(); }

    void Add(const TQueueEntry& entry);
    void Remove(int row);
    // Moves the entry at from to the place to (both in the list as it is).
    void Move(int from, int to);
    void SetState(int row, TQueueEntry::TState state, const QString& note = QString());
    // The first entry, from row on, that Start converts: every one that is not done.
    int NextToConvert(int row = 0) const;

    // QAbstractItemModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // The queue could not be written to its file: what went wrong, for a message.
    void SaveFailed(const QString& text);

private:
    void Save();

    QString FFile;
    std::vector<TQueueEntry> FEntries;
};
