/*
 * Builds the three group bars and their grids once, filled from TParamGrids::Initial(). It keeps
 * them in FGrids and FButtons under the same group number as TParamGrids::Groups, and ShowRows and
 * Rows copy rows in and out by that number. A group's collapsed state is held only in its button's
 * text: "-" when open, "+" when collapsed.
 */
#include "ParamPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

TParamPanel::TParamPanel(int keyColumnWidth, bool collapsible, QWidget* parent) : QScrollArea(parent) {
    static const char* const captions[] = {"      Video", "      Audio", "      Advanced"};
    static const char* const gridNames[] = {"vleVideo", "vleAudio", "vleAdvanced"};
    static const char* const buttonNames[] = {"btnVideo", "btnAudio", "btnAdvanced"};

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const TParamGrids initial = TParamGrids::Initial();
    for (int g = 0; g < TParamGrids::GroupCount; ++g) {
        auto* bar = new QFrame(content);
        bar->setFixedHeight(18);
        bar->setAutoFillBackground(true);
        bar->setBackgroundRole(QPalette::Button);
        auto* barLayout = new QHBoxLayout(bar);
        barLayout->setContentsMargins(3, 0, 0, 0);
        barLayout->setSpacing(0);
        auto* button = new QToolButton(bar);
        button->setObjectName(buttonNames[g]);
        button->setText("-");
        button->setFixedSize(12, 12);
        auto* caption = new QLabel(captions[g], bar);
        QFont bold = caption->font();
        bold.setBold(true);
        caption->setFont(bold);
        barLayout->addWidget(button);
        barLayout->addWidget(caption, 1);
        column->addWidget(bar);

        auto* grid = new TValueListEditor(keyColumnWidth, content);
        grid->setObjectName(gridNames[g]);
        // Each grid is filled and sized from the start, so the panel has its full height before
        // any profile is shown.
        grid->SetRows(initial.Groups[size_t(g)]);
        grid->FitHeightToRows();
        column->addWidget(grid);
        FGrids[size_t(g)] = grid;
        FButtons[size_t(g)] = button;
        // Without collapsible, the buttons are shown but do nothing.
        if (collapsible)
            connect(button, &QToolButton::clicked, this, [this, g] { ToggleGroup(g); });
        // A longer value widens the panel rather than being cut.
        connect(grid, &TValueListEditor::StringsChanged, this, [this] { updateGeometry(); });
        // Only the focused grid marks its current key, so a press anywhere repaints all three.
        connect(grid, &TValueListEditor::MousePressed, this, [this] {
            for (TValueListEditor* each : FGrids)
                each->viewport()->update();
        });
    }
    column->addStretch(1);
    setWidget(content);
    setWidgetResizable(true);
    // Horizontal scrolling is off, so the panel's width has to come from minimumSizeHint below.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TParamPanel::ShowRows(const TParamGrids& grids) {
    for (int g = 0; g < TParamGrids::GroupCount; ++g) {
        FGrids[size_t(g)]->SetRows(grids.Groups[size_t(g)]);
        FGrids[size_t(g)]->FitHeightToRows();
    }
}

QSize TParamPanel::minimumSizeHint() const {
    QSize size = QScrollArea::minimumSizeHint();
    int grids = 0;
    for (const TValueListEditor* grid : FGrids)
        grids = std::max(grids, grid->minimumSizeHint().width());
    // The widest grid, plus both frame edges, plus the vertical scroll bar. A widest grid of 300
    // with a 1-pixel frame and a 17-pixel bar asks for 320.
    size.setWidth(std::max(size.width(), grids + 2 * frameWidth() + verticalScrollBar()->sizeHint().width()));
    return size;
}

TParamGrids TParamPanel::Rows() const {
    TParamGrids grids;
    for (int g = 0; g < TParamGrids::GroupCount; ++g)
        grids.Groups[size_t(g)] = FGrids[size_t(g)]->Rows();
    return grids;
}

void TParamPanel::ToggleGroup(int group) {
    TValueListEditor* grid = FGrids[size_t(group)];
    QToolButton* button = FButtons[size_t(group)];
    if (button->text() != "+") {
        grid->setFixedHeight(1);
        button->setText("+");
    } else {
        // Expanding gives each row 17 pixels plus one more, then adds 1: 5 rows give 5*17+5+1 =
        // 91. An empty grid counts as one row and gets 19.
        const int rows = std::max(1, grid->RowCount());
        grid->setFixedHeight(rows * 17 + rows + 1);
        button->setText("-");
    }
}
