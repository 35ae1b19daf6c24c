/*
 * Builds the window's top row of large icon buttons, one QAction each, through AddButton, and
 * styles them with a sheet keyed to the toolbar's object name. Start, Stop and Trim begin
 * disabled. DiscListed, SetConverting and SetLoading then set which buttons can be pressed,
 * following the window's disc and run signals. SetLoading records the state of the buttons it
 * disables and restores exactly that state afterwards.
 */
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
    // The selectors name ToolBar1, the object name set above, so the style reaches only this
    // toolbar and its buttons.
    setStyleSheet("QToolBar#ToolBar1 { border: none; spacing: 2px; padding: 10px 6px;"
                  " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfeff,"
                  " stop:1 #dfe7f1); border-bottom: 1px solid #b9c6d6; }"
                  "QToolBar#ToolBar1 QToolButton { border: 1px solid transparent; border-radius: 4px; }"
                  "QToolBar#ToolBar1 QToolButton:hover { border-color: #8fb1d9; background: #eaf3fd; }"
                  "QToolBar#ToolBar1 QToolButton:pressed { background: #d4e6fa; }");
    tbtnOpenDVD = AddButton("open-dvd", "Open a DVD", "tbtnOpenDVD");
    tbtnOpenDir = AddButton("open-dir", "Open a Directory", "tbtnOpenDir", QKeySequence("Ctrl+O"));
    tbtnOpenImage = AddButton("open-image", "Open a Disc Image (.iso)", "tbtnOpenImage", QKeySequence("Ctrl+I"));
    tbtnSaveImage = AddButton("save-image", "Save as Image...", "tbtnSaveImage");
    addSeparator();
    tbtnStart = AddButton("start", "Start to rip", "tbtnStart", QKeySequence("Ctrl+Return"));
    // Escape asks before it stops (the window's own key, TMainForm); the button stops at once.
    tbtnStop = AddButton("stop", "Stop ripping", "tbtnStop");
    // Replaces the tooltip AddButton gave, to name Escape even though this action has no shortcut.
    // The key belongs to the window's own shortcut.
    tbtnStop->setToolTip(QStringLiteral("Stop ripping (%1)").arg(QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText)));
    addSeparator();
    tbtnTrim = AddButton("trim", "Specify the Start and End Time for ripping", "tbtnTrim");
    tbtnSetting = AddButton("setting", "Preference & Settings", "tbtnSetting", QKeySequence("Ctrl+,"));
    addSeparator();
    tbtnAbout = AddButton("about", "About", "tbtnAbout");
    tbtnHelp = AddButton("help", "Help", "tbtnHelp", QKeySequence(Qt::Key_F1));
    tbtnWebsite = AddButton("website", "Visit our website", "tbtnWebsite");
    // Nothing to convert or trim yet. Stop waits for a run.
    tbtnStart->setEnabled(false);
    tbtnStop->setEnabled(false);
    tbtnTrim->setEnabled(false);
}

QAction* TMainToolBar::AddButton(const char* picture, const char* hint, const char* name, const QKeySequence& key) {
    // The hint is also the action's text, which the icon-only style does not show.
    QAction* action = addAction(Pictures::ToolIcon(picture), hint);
    action->setObjectName(name);
    action->setShortcut(key);
    // The key works wherever the focus is in the window, not only on the toolbar.
    action->setShortcutContext(Qt::WindowShortcut);
    // A button with a key shows it in its tooltip: "Open a Directory" with Ctrl+O gives "Open a
    // Directory (Ctrl+O)" in the platform's key notation.
    action->setToolTip(key.isEmpty() ? QString(hint)
                                     : QStringLiteral("%1 (%2)").arg(hint, key.toString(QKeySequence::NativeText)));
    action->setStatusTip(hint);
    // The button widget exists once the action is added. The fixed 67 by 54 size frames the
    // 48-pixel icon the same way for every button.
    widgetForAction(action)->setFixedSize(67, 54);
    widgetForAction(action)->setObjectName(QStringLiteral("%1Button").arg(name));
    return action;
}

void TMainToolBar::DiscListed() {
    tbtnStart->setEnabled(true);
    tbtnTrim->setEnabled(true);
}

void TMainToolBar::SetConverting(bool converting) {
    // Save as Image, About, Help and Website are not in this list, so they keep whatever state
    // they had.
    for (QAction* action : {tbtnOpenDVD, tbtnOpenDir, tbtnOpenImage, tbtnStart, tbtnTrim, tbtnSetting})
        action->setEnabled(!converting);
    tbtnStop->setEnabled(converting);
}

void TMainToolBar::SetLoading(bool loading) {
    if (loading) {
        // The record is rebuilt on each load, so it holds only the state from just before this
        // load.
        FBeforeLoading.clear();
        for (QAction* action : {tbtnOpenDVD, tbtnOpenDir, tbtnOpenImage, tbtnSaveImage, tbtnStart, tbtnTrim, tbtnSetting}) {
            FBeforeLoading.append({action, action->isEnabled()});
            action->setEnabled(false);
        }
        return;
    }
    // Loading(false) comes before Opened, so DiscListed's enabling of Start and Trim happens after
    // this restore and is kept. A button that was disabled before the load, such as Start with no
    // disc, comes back disabled.
    for (const auto& [action, enabled] : FBeforeLoading)
        action->setEnabled(enabled);
    FBeforeLoading.clear();
}
