#include "MainToolBar.h"

#include "Pictures.h"

#include <QAction>

TMainToolBar::TMainToolBar(QWidget* parent) : QToolBar(parent) {
    setWindowTitle("ToolBar1");
    setObjectName("ToolBar1");
    setMovable(false);
    setFloatable(false);
    setIconSize({48, 48});
    setFixedHeight(76);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setStyleSheet("QToolBar#ToolBar1 { border: none; spacing: 2px; padding: 10px 6px;"
                  " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfeff,"
                  " stop:1 #dfe7f1); border-bottom: 1px solid #b9c6d6; }"
                  "QToolBar#ToolBar1 QToolButton { border: 1px solid transparent; border-radius: 4px; }"
                  "QToolBar#ToolBar1 QToolButton:hover { border-color: #8fb1d9; background: #eaf3fd; }"
                  "QToolBar#ToolBar1 QToolButton:pressed { background: #d4e6fa; }");
    tbtnOpenDVD = AddButton("open-dvd", "Open a DVD", "tbtnOpenDVD");
    tbtnOpenDir = AddButton("open-dir", "Open a Directory", "tbtnOpenDir");
    tbtnOpenImage = AddButton("open-image", "Open a Disc Image (.iso)", "tbtnOpenImage");
    tbtnSaveImage = AddButton("save-image", "Save as Image...", "tbtnSaveImage");
    addSeparator();
    tbtnStart = AddButton("start", "Start to rip", "tbtnStart");
    tbtnStop = AddButton("stop", "Stop ripping", "tbtnStop");
    addSeparator();
    tbtnTrim = AddButton("trim", "Specify the Start and End Time for ripping", "tbtnTrim");
    tbtnSetting = AddButton("setting", "Preference & Settings", "tbtnSetting");
    addSeparator();
    tbtnAbout = AddButton("about", "About", "tbtnAbout");
    tbtnHelp = AddButton("help", "Help", "tbtnHelp");
    tbtnWebsite = AddButton("website", "Visit our website", "tbtnWebsite");
    tbtnStart->setEnabled(false);
    tbtnStop->setEnabled(false);
    tbtnTrim->setEnabled(false);
}

QAction* TMainToolBar::AddButton(const char* picture, const char* hint, const char* name) {
    QAction* action = addAction(Pictures::ToolIcon(picture), hint);
    action->setObjectName(name);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    widgetForAction(action)->setFixedSize(67, 54);
    widgetForAction(action)->setObjectName(QStringLiteral("%1Button").arg(name));
    return action;
}

void TMainToolBar::DiscListed() {
    tbtnStart->setEnabled(true);
    tbtnTrim->setEnabled(true);
}

void TMainToolBar::SetConverting(bool converting) {
    for (QAction* action : {tbtnOpenDVD, tbtnOpenDir, tbtnOpenImage, tbtnStart, tbtnTrim, tbtnSetting})
        action->setEnabled(!converting);
    tbtnStop->setEnabled(converting);
}
