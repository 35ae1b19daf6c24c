#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QTreeView;
class TDiscQueue;

// The queue under the task list: "Add to Queue" for the listed disc's checked rows, and the discs
// waiting, each with its rows and state, which can be removed or moved. While the queue is empty only
// the button and a line saying so show: Start converts the listed disc, as ever.
class TQueuePanel : public QWidget {
    Q_OBJECT
public:
    TQueuePanel(TDiscQueue& queue, QWidget* parent = nullptr);

    // A run goes on: the queue is shown but cannot be changed.
    void SetConverting(bool converting);
    // A disc lists rows: they can be added.
    void SetDiscListed(bool listed);
    // The entry the list's focus is on, -1 when none.
    int CurrentEntry() const;

    QPushButton* btnAddToQueue = nullptr;
    QPushButton* btnRemove = nullptr;
    QPushButton* btnUp = nullptr;
    QPushButton* btnDown = nullptr;
    QLabel* labQueue = nullptr;
    QTreeView* lvQueue = nullptr;

signals:
    void AddRequested();

private:
    void Refresh();
    void MoveCurrent(int by);

    TDiscQueue& FQueue;
    bool FConverting = false;
    bool FDiscListed = false;
};
