/*
 * Builds the strip above the queue list and keeps its label and buttons in step with the queue
 * model and with two flags set from outside. The list view shows the queue model directly. Any
 * insert, removal, move or reset in the model, and any change of the current row, calls Refresh.
 * Refresh works out visibility, text and enabled states from the count, the current row and the
 * flags. Remove, Up and Down act on the current row and then set the current index again, so
 * repeated clicks keep acting on the same place.
 */
#include "QueuePanel.h"

#include "queue/DiscQueue.h"
#include "ui/WidgetNames.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

TQueuePanel::TQueuePanel(TDiscQueue& queue, QWidget* parent) : QWidget(parent), FQueue(queue) {
    setObjectName("panQueue");
    btnAddToQueue = Named(new QPushButton("Add to &Queue", this), "btnAddToQueue");
    btnAddToQueue->setToolTip("Adds the checked rows of the listed disc, with their choices, the profile and "
                              "the output folder, to the queue. Another disc can then be opened and added.");
    labQueue = Named(new QLabel(this), "labQueue");
    btnRemove = Named(new QPushButton("&Remove", this), "btnQueueRemove");
    btnUp = Named(new QPushButton("Up", this), "btnQueueUp");
    btnDown = Named(new QPushButton("Down", this), "btnQueueDown");
    lvQueue = Named(new QTreeView(this), "lvQueue");
    lvQueue->setModel(&FQueue);
    lvQueue->setRootIsDecorated(false);
    lvQueue->setUniformRowHeights(true);
    lvQueue->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvQueue->setSelectionMode(QAbstractItemView::SingleSelection);
    lvQueue->header()->setStretchLastSection(true);
    lvQueue->setColumnWidth(TDiscQueue::ColDisc, 140);
    lvQueue->setColumnWidth(TDiscQueue::ColRows, 220);
    // Four entries show at once; more scroll.
    lvQueue->setFixedHeight(lvQueue->header()->sizeHint().height() + 4 * lvQueue->fontMetrics().height() * 3 / 2 + 4);

    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(0, 0, 0, 0);
    strip->addWidget(btnAddToQueue);
    strip->addWidget(labQueue, 1);
    strip->addWidget(btnUp);
    strip->addWidget(btnDown);
    strip->addWidget(btnRemove);
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(3);
    rows->addLayout(strip);
    rows->addWidget(lvQueue);

    // The panel adds nothing itself: the click is passed on as AddRequested.
    connect(btnAddToQueue, &QPushButton::clicked, this, &TQueuePanel::AddRequested);
    connect(btnRemove, &QPushButton::clicked, this, [this] {
        const int row = CurrentEntry();
        FQueue.Remove(row);
        // After a removal the focus goes to the entry that took the removed one's place, or to the
        // new last entry: removing row 3 of 4 leaves 3 entries and focuses row min(3, 2) = 2.
        if (FQueue.Count() > 0)
            lvQueue->setCurrentIndex(FQueue.index(std::min(row, FQueue.Count() - 1), 0));
    });
    connect(btnUp, &QPushButton::clicked, this, [this] { MoveCurrent(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { MoveCurrent(1); });
    // Every change to the model's rows, and every change of the current row, recomputes the
    // strip's text and buttons.
    connect(&FQueue, &QAbstractItemModel::rowsInserted, this, &TQueuePanel::Refresh);
    connect(&FQueue, &QAbstractItemModel::rowsRemoved, this, &TQueuePanel::Refresh);
    connect(&FQueue, &QAbstractItemModel::rowsMoved, this, &TQueuePanel::Refresh);
    connect(&FQueue, &QAbstractItemModel::modelReset, this, &TQueuePanel::Refresh);
    connect(lvQueue->selectionModel(), &QItemSelectionModel::currentChanged, this, &TQueuePanel::Refresh);
    // Runs once so the empty state shows before any change arrives.
    Refresh();
}

int TQueuePanel::CurrentEntry() const {
    const QModelIndex current = lvQueue->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TQueuePanel::MoveCurrent(int by) {
    const int row = CurrentEntry();
    const int to = row + by;
    // Moves past either end are ignored: Up on row 0 gives to = -1, and Down on the last row gives
    // to = Count().
    if (row < 0 || to < 0 || to >= FQueue.Count())
        return;
    FQueue.Move(row, to);
    // The current index follows the moved entry, so the next click moves it again.
    lvQueue->setCurrentIndex(FQueue.index(to, 0));
}

void TQueuePanel::SetConverting(bool converting) {
    FConverting = converting;
    Refresh();
}

void TQueuePanel::SetDiscListed(bool listed) {
    FDiscListed = listed;
    Refresh();
}

void TQueuePanel::Refresh() {
    const int count = FQueue.Count();
    const int row = CurrentEntry();
    lvQueue->setVisible(count > 0);
    labQueue->setText(count == 0 ? QStringLiteral("The queue is empty: Start converts the listed disc.")
                      : count == 1
                          ? QStringLiteral("1 disc in the queue: Start converts the queue.")
                          : QStringLiteral("%1 discs in the queue: Start converts them in order.").arg(count));
    // Adding needs a listed disc and no run. The other three buttons are hidden while the queue is
    // empty and disabled during a run.
    btnAddToQueue->setEnabled(FDiscListed && !FConverting);
    btnRemove->setVisible(count > 0);
    btnUp->setVisible(count > 0);
    btnDown->setVisible(count > 0);
    btnRemove->setEnabled(!FConverting && row >= 0);
    // Up needs a row above and Down a row below: with 3 entries and row 2 current, Down is off
    // because 2 < 2 fails.
    btnUp->setEnabled(!FConverting && row > 0);
    btnDown->setEnabled(!FConverting && row >= 0 && row < count - 1);
}
