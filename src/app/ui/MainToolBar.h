#pragma once

#include <QKeySequence>
#include <QList>
#include <QPair>
#include <QToolBar>

class QAction;

// The row of big buttons along the top of the window: the three ways to open a disc, Start and Stop, Trim,
// the settings and the help. Which of them can be pressed follows the disc and the run.
class TMainToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit TMainToolBar(QWidget* parent = nullptr);

    // A disc lists rows: they can be converted and trimmed.
    void DiscListed();
    // During a run only Stop and the help buttons can be pressed; afterwards all but Stop.
    void SetConverting(bool converting);
    // While a disc loads nothing that opens, converts or changes the list can be pressed; afterwards each
    // button is as it was.
    void SetLoading(bool loading);
    // All the buttons: the window is never so narrow that some hide behind an extension arrow.
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAction* tbtnOpenDVD = nullptr;
    QAction* tbtnOpenDir = nullptr;
    QAction* tbtnOpenImage = nullptr;
    QAction* tbtnSaveImage = nullptr;
    QAction* tbtnStart = nullptr;
    QAction* tbtnStop = nullptr;
    QAction* tbtnTrim = nullptr;
    QAction* tbtnSetting = nullptr;
    QAction* tbtnAbout = nullptr;
    QAction* tbtnHelp = nullptr;
    QAction* tbtnWebsite = nullptr;

private:
    // A button with its picture, its hint (tooltip and status text), its object name and its key; the
    // tooltip names the key. The button widget is named after it with "Button" added.
    QAction* AddButton(const char* picture, const char* hint, const char* name, const QKeySequence& key = {});

    QList<QPair<QAction*, bool>> FBeforeLoading; // the buttons a load disabled, and whether they were enabled
};
