/*
 * Shows parameter rows in a two-column table and lets them be edited in place. Each row's flags
 * (read-only, pick list, choices) are kept as item data on its key cell, and the delegate reads
 * them from there to choose between no editor, a drop-down or a plain line editor. The FFilling
 * flag keeps itemChanged from emitting StringsChanged while rows are built; Clear and AppendRow
 * emit it once themselves. Column widths are refitted after each change and each resize.
 */
#include "ValueListEditor.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

// Custom data roles stored on the key cell. Qt::UserRole itself marks the cells of the placeholder
// row.
enum TRole { ReadOnlyRole = Qt::UserRole + 1, PickListRole, ChoicesRole };

const QColor kSilver(192, 192, 192);
const QColor kFocusedKey(49, 106, 197);

// A row is fixed only when it is read-only and has no pick list. A read-only pick-list row can
// still be changed through its drop-down.
bool IsFixed(const QModelIndex& index) {
    const QModelIndex key = index.siblingAtColumn(0);
    return key.data(ReadOnlyRole).toBool() && !key.data(PickListRole).toBool();
}

// Draws the colours of the grid and gives list rows a drop-down of their choices.
class TParamDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const auto* grid = qobject_cast<const TValueListEditor*>(o.widget);
        // Clearing the selected and focus states stops the style from drawing its own highlight,
        // so CellColours alone decides the colours.
        o.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        if (grid) {
            const TValueListEditor::TCellColours colours = grid->CellColours(index);
            painter->fillRect(o.rect, colours.Background);
            o.backgroundBrush = colours.Background;
            o.palette.setColor(QPalette::Text, colours.Text);
        }
        QStyledItemDelegate::paint(painter, o, index);
    }

    // Column 1 of the placeholder row never opens an editor, and neither does a fixed row or any
    // key cell.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        const QModelIndex key = index.siblingAtColumn(0);
        if (index.column() != 1 || IsFixed(index) || key.data(Qt::UserRole).toBool())
            return nullptr;
        if (key.data(PickListRole).toBool()) {
            auto* box = new QComboBox(parent);
            box->addItems(key.data(ChoicesRole).toStringList());
            // Committing and closing on activation makes a pick take effect at once, without the
            // user having to leave the cell. The const_cast is needed because these signals cannot
            // be emitted through a const this.
            connect(box, &QComboBox::activated, this, [this, box] {
                auto* self = const_cast<TParamDelegate*>(this);
                emit self->commitData(box);
                emit self->closeEditor(box);
            });
            return box;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            // MatchFixedString compares without regard to case. Text that is not among the choices
            // gives -1, which leaves the box with nothing selected.
            const int at = box->findText(index.data().toString(), Qt::MatchFixedString);
            box->setCurrentIndex(at);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            // With nothing selected the model keeps its old text, so opening and closing the box
            // over an unknown value does not blank it.
            if (box->currentIndex() >= 0)
                model->setData(index, box->currentText());
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }
};

} // namespace

TValueListEditor::TValueListEditor(int keyColumnWidth, QWidget* parent)
    : QTableWidget(0, 2, parent), FKeyColumnWidth(keyColumnWidth) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(RowHeight);
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    horizontalHeader()->resizeSection(0, keyColumnWidth);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // With CurrentChanged, moving onto a value cell opens its editor straight away.
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setItemDelegate(new TParamDelegate(this));
    connect(this, &QTableWidget::itemChanged, this, [this] {
        updateGeometry();
        FitColumns();
        // Rows built by AppendRow or Clear emit StringsChanged once themselves, so only user edits
        // are reported here.
        if (!FFilling)
            emit StringsChanged();
    });
    EnsurePlaceholder();
    FitHeightToRows();
}

// The placeholder cells are only enabled, so they cannot be selected or edited.
void TValueListEditor::EnsurePlaceholder() {
    if (rowCount() > 0)
        return;
    FFilling = true;
    insertRow(0);
    for (int c = 0; c < 2; ++c) {
        auto* item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled);
        item->setData(Qt::UserRole, true); // the empty row of an empty grid
        setItem(0, c, item);
    }
    FPlaceholder = true;
    FFilling = false;
}

void TValueListEditor::Clear() {
    FFilling = true;
    // Rows are removed from the last one down, so the indices still to be removed stay valid.
    for (int r = rowCount() - 1; r >= 0; --r) // last row first
        removeRow(r);
    FPlaceholder = false;
    EnsurePlaceholder();
    FFilling = false;
    updateGeometry();
    FitColumns();
    emit StringsChanged();
}

void TValueListEditor::AppendRow(const TGridRow& row) {
    FFilling = true;
    // The placeholder has to go first, so that the new row lands at index 0 and RowCount counts
    // it.
    if (FPlaceholder) {
        removeRow(0);
        FPlaceholder = false;
    }
    const int r = rowCount();
    insertRow(r);
    auto* key = new QTableWidgetItem(row.Key);
    key->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    key->setData(ReadOnlyRole, row.ReadOnly);
    key->setData(PickListRole, row.PickList);
    key->setData(ChoicesRole, row.Choices);
    setItem(r, 0, key);
    auto* value = new QTableWidgetItem(row.Text);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The value cell is editable for free rows and for pick-list rows, even a read-only pick-list
    // row.
    if (row.PickList || !row.ReadOnly)
        flags |= Qt::ItemIsEditable;
    value->setFlags(flags);
    setItem(r, 1, value);
    FFilling = false;
    updateGeometry();
    FitColumns();
    emit StringsChanged();
}

void TValueListEditor::SetRows(const std::vector<TGridRow>& rows) {
    Clear();
    for (const TGridRow& row : rows)
        AppendRow(row);
}

std::vector<TGridRow> TValueListEditor::Rows() const {
    std::vector<TGridRow> rows;
    // RowCount leaves out the placeholder, so an empty grid gives an empty vector.
    for (int r = 0; r < RowCount(); ++r) {
        const QTableWidgetItem* key = item(r, 0);
        rows.push_back({key->text(), item(r, 1)->text(), key->data(ReadOnlyRole).toBool(),
                        key->data(PickListRole).toBool(), key->data(ChoicesRole).toStringList()});
    }
    return rows;
}

int TValueListEditor::RowCount() const {
    return FPlaceholder ? 0 : rowCount();
}

int TValueListEditor::FindRow(const QString& key) const {
    // A linear scan that stops at the first key equal to the given one without regard to case.
    // Later duplicates are never found.
    for (int r = 0; r < RowCount(); ++r)
        if (item(r, 0)->text().compare(key, Qt::CaseInsensitive) == 0)
            return r;
    return -1;
}

QString TValueListEditor::RowText(const QString& key) const {
    const int r = FindRow(key);
    return r < 0 ? QString() : item(r, 1)->text();
}

void TValueListEditor::SetRowText(const QString& key, const QString& text) {
    const int r = FindRow(key);
    if (r < 0)
        AppendRow({key, text, false, false, {}});
    else
        item(r, 1)->setText(text); // itemChanged tells StringsChanged
}

QStringList TValueListEditor::RowChoices(const QString& key) const {
    const int r = FindRow(key);
    return r < 0 ? QStringList() : item(r, 0)->data(ChoicesRole).toStringList();
}

QString TValueListEditor::CurrentKey() const {
    const int r = currentRow();
    // When the placeholder is current, RowCount is 0, so the result is empty.
    return r < 0 || r >= RowCount() ? QString() : item(r, 0)->text();
}

void TValueListEditor::FitHeightToRows() {
    // For example, 3 rows give 54 pixels. An empty grid still gets 18 pixels for its placeholder
    // row.
    setFixedHeight(RowHeight * std::max(1, RowCount()));
}

int TValueListEditor::ColumnWidthNeeded(int column) const {
    // The item delegate leaves a focus frame's margin and a pixel on either side of the text.
    const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 2;
    int widest = 0;
    for (int r = 0; r < RowCount(); ++r)
        if (const QTableWidgetItem* cell = item(r, column)) // a row being filled may lack it yet
            widest = std::max(widest, fontMetrics().horizontalAdvance(cell->text()));
    return widest + margins;
}

QSize TValueListEditor::minimumSizeHint() const {
    // The key column may shrink to its widest key, but never beyond FKeyColumnWidth.
    const int keys = std::min(FKeyColumnWidth, ColumnWidthNeeded(0));
    return {keys + ColumnWidthNeeded(1) + 2 * frameWidth(), QTableWidget::minimumSizeHint().height()};
}

void TValueListEditor::FitColumns() {
    const int room = viewport()->width() - ColumnWidthNeeded(1);
    // The lower bound is never above the upper one, which std::clamp requires. Example with
    // FKeyColumnWidth 120, widest key needing 80 and values needing 200: a 300 px viewport leaves
    // 100, so keys get 100; a 250 px viewport leaves 50, clamped up to 80; a 400 px viewport
    // leaves 200, clamped down to 120.
    const int keys = std::clamp(room, std::min(FKeyColumnWidth, ColumnWidthNeeded(0)), FKeyColumnWidth);
    if (horizontalHeader()->sectionSize(0) != keys)
        horizontalHeader()->resizeSection(0, keys);
}

void TValueListEditor::resizeEvent(QResizeEvent* event) {
    QTableWidget::resizeEvent(event);
    FitColumns();
}

TValueListEditor::TCellColours TValueListEditor::CellColours(const QModelIndex& index) const {
    TCellColours c{palette().color(QPalette::Base), palette().color(QPalette::Text)};
    const bool current = currentIndex().isValid() && currentIndex().row() == index.row();
    if (index.column() == 1) {
        // A fixed row's silver is set after the black, so it wins even when that row is current.
        if (current)
            c.Text = Qt::black;
        if (IsFixed(index))
            c.Text = kSilver;
    } else if (current) {
        if (hasFocus())
            c.Background = kFocusedKey;
        else
            c.Text = Qt::black;
    }
    return c;
}

void TValueListEditor::mousePressEvent(QMouseEvent* event) {
    // The signal comes after the base handler, so listeners already see the new current cell.
    QTableWidget::mousePressEvent(event);
    emit MousePressed();
}

void TValueListEditor::focusInEvent(QFocusEvent* event) {
    QTableWidget::focusInEvent(event);
    // Key cell colours depend on hasFocus, so the viewport is repainted whenever focus comes or
    // goes.
    viewport()->update();
}

void TValueListEditor::focusOutEvent(QFocusEvent* event) {
    QTableWidget::focusOutEvent(event);
    viewport()->update();
}
