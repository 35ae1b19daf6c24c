// Takes pictures of a run on a scratched disc in the window, on a real X display (run it under Xvfb):
//   velloric_damaged_shots OUTPUT_DIR PROGRAM_DIR DISC
// DISC is a disc with parts that cannot be read (an image served through tests/tools/damaged-disc-fs.py).
// Writes damaged-notes.png (the closing message of a run of its first title with the direct engine, which
// lists the damaged stretches) and damaged-mark.png (the row's output with its warning mark and tooltip).
// PROGRAM_DIR must hold the profiles and the encoders; a copy of it is used so the real one keeps its
// preferences.
#include "profiles/Preferences.h"
#include "support/WindowShots.h"
#include "tasks/TaskListModel.h"

#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: velloric_damaged_shots OUTPUT_DIR PROGRAM_DIR DISC\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    const QString disc = QString::fromLocal8Bit(argv[3]);
    TShotWindow shots(QString::fromLocal8Bit(argv[2]));
    TMainForm& window = *shots.Window;
    const QTemporaryDir& output = shots.Output;
    TTaskNode* title = OpenFirstTitle(window, disc, output.path(), "H.264 AAC (MKV)");
    if (!title) {
        std::fprintf(stderr, "the disc lists no title\n");
        return 1;
    }
    // The run's closing message, the real one: shot, then closed.
    bool ok = ShootRunMessage(window, outDir + "/damaged-notes.png");
    Wait(300);

    // The mark on the row's output, and its tooltip as the pointer rests on it.
    QTreeView* view = window.TaskView();
    const QModelIndex cell = window.Tasks().IndexOf(title, TTaskListModel::ColOutput);
    if (!cell.data(TTaskListModel::DamageRole).isValid()) {
        std::fprintf(stderr, "the row carries no damage mark\n");
        return 1;
    }
    const QPoint at = view->visualRect(cell).center();
    QHelpEvent hover(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &hover);
    Wait(400); // the tooltip may reach past the window: the screen is shot
    ok = SaveShot(QGuiApplication::primaryScreen()->grabWindow(0), outDir + "/damaged-mark.png") && ok;
    window.close();
    return ok ? 0 : 1;
}
