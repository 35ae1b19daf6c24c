/*
 * Draws and drives the task list. It is a tree view over the task model, with a delegate for
 * fixed-height rows, row pictures and cut-text tooltips, and a popup menu whose commands become
 * model calls or signals. Width handling has two steps. FitToRows runs after a load and sets the
 * Title column's floor and the view's minimum width from the rows' texts. FitTitle runs on every
 * resize and at the end of FitToRows, and sets the Title width from the viewport. Drawing replaces
 * the style's branches with dotted lines and plus or minus boxes, and adds grid lines to each row.
 */
#include "TaskTree.h"

#include "Pictures.h"
#include "TaskHeader.h"
#include "tasks/TaskListModel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>

namespace {

// Rows of a fixed height, with the row's picture in the Title column.
class TTaskDelegate : public QStyledItemDelegate {
public:
    // The picture list is held by reference, so it must outlive the delegate; the tree passes its
    // own ImageList1 and is the delegate's parent.
    TTaskDelegate(const QVector<QPixmap>& images, QObject* parent)
        : QStyledItemDelegate(parent), FImages(images) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Every row gets RowHeight, whatever its font or content; only the width comes from the
        // base delegate.
        return {QStyledItemDelegate::sizeHint(option, index).width(), TTaskTree::RowHeight};
    }

    // A cell whose text is cut shows the whole text as its tooltip; one that shows it all needs none. A
    // cell the model explains (a repeated title) shows the explanation, after the text where that is cut.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        // Other help events and invalid indexes get the default handling.
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        QStyleOptionViewItem cell = option;
        // The option is filled as for painting, icon included, so the text room measured below
        // already has the picture's space taken off.
        initStyleOption(&cell, index);
        const QStyle* style = view->style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        // The room is the style's text rectangle less the focus frame margin plus one pixel on
        // each side; text wider than this is drawn cut short.
        const int room = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, view).width() - 2 * margin;
        const bool cut = !cell.text.isEmpty() && cell.fontMetrics.horizontalAdvance(cell.text) > room;
        const QString explained = index.data(Qt::ToolTipRole).toString();
        // There are four cases: cut and explained shows the text and then the explanation; cut
        // alone shows the text; not cut shows the explanation, which may be empty.
        const QString tip = cut && !explained.isEmpty() ? cell.text + "\n" + explained
                            : cut                       ? cell.text
                                                        : explained;
        // An empty tip hides any tooltip still showing from another cell. Returning true keeps the
        // default handler from showing the model's tooltip text on its own.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(event->globalPos(), tip, view, option.rect);
        return true;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant image = index.data(TTaskListModel::ImageIndexRole);
        // The image index must fall inside the picture list; a missing, negative or too large
        // index leaves the cell without a picture.
        if (image.isValid() && image.toInt() >= 0 && image.toInt() < FImages.size()) {
            option->features |= QStyleOptionViewItem::HasDecoration;
            option->icon = QIcon(FImages[image.toInt()]);
            option->decorationSize = QSize(16, 16);
        }
        // An output that lacks parts of the disc carries a warning mark; its tooltip says which.
        if (index.data(TTaskListModel::DamageRole).isValid()) {
            // Any damage value replaces the row picture set just above with the style's warning
            // icon.
            const QStyle* style = option->widget ? option->widget->style() : QApplication::style();
            option->features |= QStyleOptionViewItem::HasDecoration;
            option->icon = style->standardIcon(QStyle::SP_MessageBoxWarning);
            option->decorationSize = QSize(16, 16);
        }
    }

private:
    const QVector<QPixmap>& FImages;
};

const QColor kLineColour(0xc8, 0xd1, 0xdc);
// One width per column, indexed by column number; the constructor reads ColumnCount entries from
// it, and the Title entry also serves as the Title column's first floor.
const int kColumnWidths[] = {175, 80, 80, 200, 10};

} // namespace

TTaskTree::TTaskTree(TTaskListModel* model, QWidget* parent)
    : QTreeView(parent), FTasks(model), FHeader(new TTaskHeader(this)) {
    setObjectName("ltvTask");
    // The order matters: entries 1 and 2 become the header pictures below.
    ImageList1 = {Pictures::Load("task-title", {16, 16}), Pictures::Load("task-chapter", {16, 16}),
                  Pictures::Load("task-clock", {16, 16})};
    setHeader(FHeader);
    setModel(model);
    setItemDelegate(new TTaskDelegate(ImageList1, this));
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAllColumnsShowFocus(true);
    setExpandsOnDoubleClick(false); // a double click plays the row
    setIndentation(18);
    setIconSize({16, 16});
    FHeader->setStretchLastSection(false);
    FHeader->setSectionsMovable(false);
    FHeader->setFixedHeight(22);
    FHeader->setMinimumSectionSize(10);
    for (int column = 0; column < TTaskListModel::ColumnCount; ++column)
        FHeader->resizeSection(column, kColumnWidths[column]);
    // Until the user drags the column, both the wanted width and the floor start at the default
    // Title width.
    FTitleWanted = FTitleFloor = kColumnWidths[TTaskListModel::ColTitle];
    // sectionResized also fires for FitTitle's own resizes; FFittingTitle tells those apart, so
    // only a drag by the user counts.
    connect(FHeader, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (column == TTaskListModel::ColTitle && !FFittingTitle) { // the user's choice
            FTitleChosen = true;
            FTitleWanted = size;
            // A drag below the default lowers the floor to the dragged width: dragging from 175 to
            // 120 lets the column follow down to 120, while a wider drag sets the floor to 175.
            FTitleFloor = std::min(size, kColumnWidths[TTaskListModel::ColTitle]);
        }
    });
    FHeader->SetSectionPicture(TTaskListModel::ColTitle, ImageList1[1]);
    FHeader->SetSectionPicture(TTaskListModel::ColStart, ImageList1[2]);
    // Only a double click on a row asks to play; one on empty space gives an invalid index and
    // does nothing.
    connect(this, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit PlayRequested();
    });
    BuildMenu();
}

// Creates the popup menu's named actions and wires them: the open, trim and volume entries leave
// as signals, and the check entries run on the model.
void TTaskTree::BuildMenu() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    const auto entry = [this](QMenu* menu, const char* caption, const char* name) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        return action;
    };
    pmiOpenDVD = entry(PopupMenu1, "Open DVD", "pmiOpenDVD");
    pmiOpenDir = entry(PopupMenu1, "Open Directory", "pmiOpenDir");
    pmiOpenImage = entry(PopupMenu1, "Open Image", "pmiOpenImage");
    PopupMenu1->addSeparator();
    QMenu* check = PopupMenu1->addMenu("Check");
    // The Check submenu's own action stands for the whole submenu, so disabling it greys all of
    // its commands.
    pmiCheckAll = check->menuAction();
    pmiCheckAll->setObjectName("pmiCheckAll");
    pmiCheckTitleChapter = entry(check, "All Titles and Chapters", "pmiCheckTitleChapter");
    check->addSeparator();
    pmiCheckTitle = entry(check, "All Titles", "pmiCheckTitle");
    pmiCheckChapter = entry(check, "All Chapters", "pmiCheckChapter");
    pmiUncheck = entry(PopupMenu1, "Uncheck All", "pmiUncheck");
    PopupMenu1->addSeparator();
    // The doubled ampersand shows a literal "&" instead of marking a shortcut letter.
    pmiTrimTime = entry(PopupMenu1, "Edit Start && End Time", "pmiTrimTime");
    pmiDVDVolume = entry(PopupMenu1, "Change DVD Volume", "pmiDVDVolume");

    connect(pmiOpenDVD, &QAction::triggered, this, &TTaskTree::OpenDVDRequested);
    connect(pmiOpenDir, &QAction::triggered, this, &TTaskTree::OpenDirRequested);
    connect(pmiOpenImage, &QAction::triggered, this, &TTaskTree::OpenImageRequested);
    connect(pmiTrimTime, &QAction::triggered, this, &TTaskTree::TrimRequested);
    connect(pmiDVDVolume, &QAction::triggered, this, &TTaskTree::DVDVolumeRequested);
    const auto command = [this](QAction* action, TCheckCommand which) {
        connect(action, &QAction::triggered, this, [this, which] {
            FTasks->RunCheckCommand(which);
            // The viewport is repainted right away so the changed boxes show.
            viewport()->update();
        });
    };
    command(pmiCheckTitleChapter, TCheckCommand::AllTitlesAndChapters);
    command(pmiCheckTitle, TCheckCommand::AllTitles);
    command(pmiCheckChapter, TCheckCommand::AllChapters);
    command(pmiUncheck, TCheckCommand::UncheckAll);
    // Enabled states are refreshed each time the menu opens.
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TTaskTree::UpdateMenuStates);
}

// Commands that act on rows are off while the list is empty; the open commands and trim stay
// enabled.
void TTaskTree::UpdateMenuStates() {
    const bool rows = !FTasks->IsEmpty();
    pmiCheckAll->setEnabled(rows);
    pmiUncheck->setEnabled(rows);
    pmiDVDVolume->setEnabled(rows);
}

// The menu opens wherever the right click falls, on a row or not.
void TTaskTree::contextMenuEvent(QContextMenuEvent* event) {
    PopupMenu1->popup(event->globalPos());
}

void TTaskTree::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    FitTitle();
}

// The Title column takes the width the other columns leave, whatever size the window opens at; once the
// user has dragged it, it takes what the list gains and gives it back from the width chosen. It narrows no
// further than its floor: its first width or what its rows need, or the narrower width the user chose.
void TTaskTree::FitTitle() {
    // The frame's resizes come here as well as the viewport's: the columns share the viewport.
    const int width = viewport()->width();
    // After a drag, the Title width moves by the viewport's change since the last fit: chosen 300
    // at width 700, a viewport grown to 760 gives 360, and shrinking back to 700 returns 300.
    if (FTitleChosen) {
        if (FLastWidth > 0 && width != FLastWidth)
            FTitleWanted += width - FLastWidth;
    } else {
        // Otherwise the Title takes what the other columns leave: a viewport of 700 and other
        // columns summing to 370 give 330.
        int others = 0;
        for (int column = TTaskListModel::ColStart; column < TTaskListModel::ColumnCount; ++column)
            others += FHeader->sectionSize(column);
        FTitleWanted = width - others;
    }
    // The flag stays set only for this resize, so the sectionResized handler does not take it for
    // a user drag.
    const QScopedValueRollback<bool> fitting(FFittingTitle, true);
    // The floor wins over a smaller wanted width, while FTitleWanted keeps the unclamped value so
    // widening later restores it: wanted 150 with floor 175 gives 175.
    FHeader->resizeSection(TTaskListModel::ColTitle, std::max(FTitleFloor, FTitleWanted));
    FLastWidth = width;
}

void TTaskTree::FitToRows() {
    // The need starts at the default Title width, so this method never lowers the floor below it.
    int needed = kColumnWidths[TTaskListModel::ColTitle];
    for (TTaskNode* row : FTasks->Rows()) {
        const QModelIndex index = FTasks->IndexOf(row);
        const int depth = row->Parent ? 2 : 1; // the branch lines' room, a chapter's under its title's
        // Each row needs its text width plus one indentation step per level plus 4 pixels: a
        // chapter with text width 150 and indentation 18 needs 150 + 36 + 4 = 190.
        needed = std::max(needed, sizeHintForIndex(index).width() + depth * indentation() + 4);
    }
    // A width the user chose keeps its floor; only a column never dragged takes the rows' need.
    if (!FTitleChosen)
        FTitleFloor = needed;
    int others = 0;
    for (int column = TTaskListModel::ColStart; column < TTaskListModel::ColumnCount; ++column)
        others += FHeader->sectionSize(column);
    // The minimum is the floor plus the other columns, both frame edges and a scroll bar's width;
    // the scroll bar's room is kept even when none shows.
    setMinimumWidth(FTitleFloor + others + 2 * frameWidth() + verticalScrollBar()->sizeHint().width());
    FitTitle();
}

void TTaskTree::keyPressEvent(QKeyEvent* event) {
    // Space flips the focused row's box whichever cell of the row has the focus.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && currentIndex().isValid()) {
        // The key is consumed here, so the base view does not handle the space as well.
        FTasks->ClickCheckBox(TTaskListModel::NodeOf(currentIndex()));
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TTaskTree::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
    QTreeView::drawRow(painter, option, index);
    // Grid lines: below the row and right of each column.
    painter->save();
    painter->setPen(kLineColour);
    const QRect row = option.rect;
    painter->drawLine(row.left(), row.bottom(), row.right(), row.bottom());
    for (int column = 0; column < TTaskListModel::ColumnCount; ++column) {
        // x is the last pixel of each column in viewport coordinates, so the lines move with the
        // columns when the view scrolls sideways.
        const int x = FHeader->sectionViewportPosition(column) + FHeader->sectionSize(column) - 1;
        painter->drawLine(x, row.top(), x, row.bottom());
    }
    painter->restore();
}

void TTaskTree::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
    painter->save();
    // The base branch drawing is replaced, so a selected row's branch area is filled with the
    // highlight, active or inactive by focus.
    if (selectionModel()->isSelected(index))
        painter->fillRect(
            rect, palette().brush(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
    const int step = indentation();
    const int midY = rect.top() + rect.height() / 2;
    // rect ends at this row's own indentation column, so its centre lies about half a step in from
    // the right edge: right 35 with step 18 gives 35 - 18 + 9 + 1 = 27.
    const int x = rect.right() - step + step / 2 + 1; // centre of this row's own indentation column
    const bool hasNext = index.sibling(index.row() + 1, 0).isValid();
    // The first top-level row starts its vertical line at its middle, and a row with no sibling
    // below ends its line there, which gives the L shape of the last branch.
    const bool isTopFirst = !index.parent().isValid() && index.row() == 0;
    QPen dotted(QColor(0x8c, 0x99, 0xab), 1, Qt::DotLine);
    painter->setPen(dotted);
    painter->drawLine(x, isTopFirst ? midY : rect.top(), x, hasNext ? rect.bottom() : midY);
    painter->drawLine(x, midY, rect.right(), midY);
    // For a chapter, the line in its title's column carries on down when that title has a sibling
    // below it.
    if (index.parent().isValid() && index.parent().sibling(index.parent().row() + 1, 0).isValid())
        painter->drawLine(x - step, rect.top(), x - step, rect.bottom()); // the title's line runs on
    // A row with children gets an 8 by 8 box with a minus stroke; a collapsed row adds the
    // vertical stroke, which makes a plus.
    if (model()->hasChildren(index)) {
        const QRect box(x - 4, midY - 4, 8, 8);
        painter->setPen(QColor(0x7f, 0x93, 0xb0));
        painter->setBrush(Qt::white);
        painter->drawRect(box);
        painter->setPen(QColor(0x1f, 0x3f, 0x66));
        painter->drawLine(box.left() + 2, midY, box.right() - 2, midY);
        if (!isExpanded(index))
            painter->drawLine(x, box.top() + 2, x, box.bottom() - 2);
    }
    painter->restore();
}
