#pragma once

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
    // A button with its picture, its hint (tooltip and status text) and its object name; the button widget
    // is named after it with "Button" added.
    QAction* AddButton(const char* picture, const char* hint, const char* name);
};
