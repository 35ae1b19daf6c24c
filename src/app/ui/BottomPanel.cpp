/*
 * Builds a two-page stacked band: the choices grid (track, subtitle and angle lists, profile,
 * output folder and their buttons, plus a wrapping hint line) and the progress grid (two bars with
 * percentage labels, then frames and times). The choices page is added first, so it shows at
 * start. ShowProgressPanel swaps the pages, ShowFigures copies precomputed numbers and texts into
 * the widgets, and ShowTrackHint sets the hint. Both ShowTrackHint and width changes call
 * FitHeight, which fixes the band's height to what the choices layout needs at the current width,
 * never less than BaseHeight.
 */
#include "BottomPanel.h"

#include "ui/WidgetNames.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>

TBottomPanel::TBottomPanel(QWidget* parent) : QStackedWidget(parent) {
    setObjectName("panBottom");
    // The band starts at its base height; FitHeight raises it only when the hint needs more.
    setFixedHeight(BaseHeight);

    panBottomCenter = Named(new QWidget(this), "panBottomCenter");
    auto* g = new QGridLayout(panBottomCenter);
    // Puts a caption at the given column and its list in the next one. The three lists at columns
    // 0, 2 and 4 fill row 0's columns 0 to 5.
    const auto choice = [&](const char* caption, const char* name, int row, int column) {
        g->addWidget(new QLabel(caption, panBottomCenter), row, column);
        auto* box = Named(new QComboBox(panBottomCenter), name);
        g->addWidget(box, row, column + 1);
        return box;
    };
    cmbAudio = choice("Audio Track:", "cmbAudio", 0, 0);
    cmbSub = choice("Sub Title:", "cmbSub", 0, 2);
    cmbAngle = choice("Angle:", "cmbAngle", 0, 4);
    // A track's name is shown whole: the lists are never narrower than their entries.
    for (QComboBox* box : {cmbAudio, cmbSub, cmbAngle})
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Hidden until ShowTrackHint gets lines. Word wrap gives the layout a height for each width,
    // which FitHeight relies on.
    labTrackHint = Named(new QLabel(panBottomCenter), "labTrackHint");
    labTrackHint->setWordWrap(true);
    labTrackHint->hide();
    // Under the rows, across the panel: a sentence stays whole and the boxes keep their widths.
    g->addWidget(labTrackHint, 3, 0, 1, 6);
    // Parented to the choices page but never placed in the grid and kept hidden. The window's
    // ShowChoices still fills it alongside the audio list.
    cmbAudioLanguage = Named(new QComboBox(panBottomCenter), "cmbAudioLanguage");
    cmbAudioLanguage->hide();
    g->addWidget(new QLabel("Profile:", panBottomCenter), 1, 0);
    cmbProfile = Named(new QComboBox(panBottomCenter), "cmbProfile");
    // The profile list spans columns 1 to 4, so the Settings button lines up with Open below, in
    // column 5.
    g->addWidget(cmbProfile, 1, 1, 1, 4);
    bbtnSetting = Named(new QPushButton("&Settings", panBottomCenter), "bbtnSetting");
    g->addWidget(bbtnSetting, 1, 5);
    g->addWidget(new QLabel("Output Path:", panBottomCenter), 2, 0);
    edtOutputDir = Named(new QLineEdit(panBottomCenter), "edtOutputDir");
    // The folder edit spans columns 1 to 3, leaving columns 4 and 5 for Browse and Open.
    g->addWidget(edtOutputDir, 2, 1, 1, 3);
    bbtnBrowser = Named(new QPushButton("&Browse", panBottomCenter), "bbtnBrowser");
    bbtnOpen = Named(new QPushButton("&Open", panBottomCenter), "bbtnOpen");
    g->addWidget(bbtnBrowser, 2, 4);
    g->addWidget(bbtnOpen, 2, 5);
    // Extra width goes to columns 1 and 3 only, so the lists and the edit widen while the captions
    // and buttons keep their sizes.
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    panBottomLeft = Named(new QWidget(this), "panBottomLeft");
    auto* p = new QGridLayout(panBottomLeft);
    // The pointer references let one lambda fill both the member bar and the member label of a
    // row.
    const auto bar = [&](const char* caption, QProgressBar*& progress, const char* barName, QLabel*& label,
                         const char* labelName, int row) {
        p->addWidget(new QLabel(caption, panBottomLeft), row, 0);
        progress = Named(new QProgressBar(panBottomLeft), barName);
        // Values are whole percentages from 0 to 100. The bar's own text is off because the label
        // beside it shows the percentage.
        progress->setRange(0, 100);
        progress->setTextVisible(false);
        p->addWidget(progress, row, 1, 1, 4);
        label = Named(new QLabel("0%", panBottomLeft), labelName);
        p->addWidget(label, row, 5);
    };
    bar("Current Progress:", pgbCurrent, "pgbCurrent", labCurProgress, "labCurProgress", 0);
    bar("Total Progress:", pgbTotal, "pgbTotal", labTotalProgress, "labTotalProgress", 1);
    // All three figures go on row 2, as caption and value pairs in columns 0–1, 2–3 and 4–5.
    const auto figure = [&](const char* caption, QLabel*& label, const char* name, int column) {
        p->addWidget(new QLabel(caption, panBottomLeft), 2, column);
        label = Named(new QLabel(panBottomLeft), name);
        p->addWidget(label, 2, column + 1);
    };
    figure("Frames:", labFrame, "labFrame", 0);
    figure("Time Elapsed:", labElapsed, "labElapsed", 2);
    figure("Time Remaining:", labRemaining, "labRemaining", 4);
    p->setColumnStretch(1, 1);


    // The order sets the page indexes: the choices page is index 0 and so is current at start.
    addWidget(panBottomCenter);
    addWidget(panBottomLeft);
}

void TBottomPanel::ShowProgressPanel(bool shown) {
    setCurrentWidget(shown ? panBottomLeft : panBottomCenter);
}

void TBottomPanel::ShowFigures(const TProgressFigures& f) {
    pgbCurrent->setValue(f.CurrentBar);
    pgbTotal->setValue(f.TotalBar);
    labCurProgress->setText(f.CurrentLabel);
    labTotalProgress->setText(f.TotalLabel);
    labFrame->setText(f.FrameText);
    labElapsed->setText(f.ElapsedText);
    labRemaining->setText(f.RemainingText);
}

void TBottomPanel::ShowTrackHint(const QStringList& lines) {
    // An empty list gives empty text and hides the label, so the panel shrinks back in FitHeight.
    labTrackHint->setText(lines.join('\n'));
    labTrackHint->setVisible(!lines.isEmpty());
    FitHeight();
}

void TBottomPanel::resizeEvent(QResizeEvent* event) {
    QStackedWidget::resizeEvent(event);
    // Only a width change can rewrap the hint. FitHeight's own setFixedHeight changes only the
    // height, so the resize it causes does not call it again.
    if (event->size().width() != event->oldSize().width()) // the hint wraps anew
        FitHeight();
}

void TBottomPanel::FitHeight() {
    QLayout* choices = panBottomCenter->layout();
    // Activating first makes the layout take in the new hint text and visibility before it is
    // asked for a height.
    choices->activate();
    // With the wrapping hint shown, the layout gives the height it needs at the panel's width.
    // Without it, the size hint is used. If the answer is below 109, the panel stays at 109.
    const int wanted = choices->hasHeightForWidth() ? choices->totalHeightForWidth(width())
                                                    : choices->totalSizeHint().height();
    setFixedHeight(std::max(BaseHeight, wanted));
}
