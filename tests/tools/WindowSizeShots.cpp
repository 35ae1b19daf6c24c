// Takes pictures of the window at the size of the screen it runs on (run it under Xvfb at 1024x700 and at
// 1920x1080): velloric_window_size_shots OUTPUT_DIR PROGRAM_DIR SAMPLE_DISC NAME
// writes, each ending in -NAME.png:
//   window-start: the start screen, the window filling the screen;
//   window-loaded: a disc listed, the Title column taking the free width, the engine's two hint lines
//     under the choices (the two-stage engine with every audio track and every subtitle kept);
//   window-smallest: the window at the smallest size it allows, with Keep Original's grids;
//   window-no-folder, window-read-only: Start with an output folder that is not there (the offer to make
//     it), and with one that cannot be written (the refusal);
//   window-close-question: closing the window during a run.
#include "app/ui/MainWindow.h"
#include "profiles/IniFile.h"
#include "profiles/Preferences.h"
#include "support/ReadOnlyFolder.h"
#include "support/WindowShots.h"
#include "tasks/TaskListModel.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <functional>

namespace {

void Choose(TMainForm& window, const char* list, const QString& text) {
    auto* box = window.findChild<QComboBox*>(list);
    const int index = box->findText(text);
    box->setCurrentIndex(index);
    emit box->activated(index);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: velloric_window_size_shots OUTPUT_DIR PROGRAM_DIR SAMPLE_DISC NAME\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]) + "/";
    const QString disc = QString::fromLocal8Bit(argv[3]);
    const QString name = QString::fromLocal8Bit(argv[4]);
    QDir().mkpath(out);
    TShotWindow shot(QString::fromLocal8Bit(argv[2]));
    TMainForm& window = *shot.Window;
    // The two-stage engine, which cannot keep every track: the window says so under the choices.
    TIniFile(shot.Program.Path + "Preferences.ini").WriteString("Main", "Engine", kEngineTwoStages);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    window.setGeometry(screen.adjusted(0, 30, 0, 0)); // room for a frame's title bar
    Wait(300);
    bool ok = ShootWindowArea(window, out + "window-start-" + name + ".png");

    TTaskNode* title = OpenFirstTitle(window, disc, shot.Output.path(), "H.264 AAC (MKV)");
    if (!title)
        return 1;
    window.TaskView()->expand(window.Tasks().IndexOf(title));
    Choose(window, "cmbAudio", kAllAudioTracksText);
    Choose(window, "cmbSub", kSubtitleTracksText);
    ok = ShootWindowArea(window, out + "window-loaded-" + name + ".png") && ok;

    // The missing folder's offer, and the read-only folder's refusal.
    const QString missing = shot.Output.path() + "/films/new";
    window.findChild<QLineEdit*>("edtOutputDir")->setText(missing);
    ok = ShootMessage(window, out + "window-no-folder-" + name + ".png", [&] { window.tbtnStartClick(); }) && ok;
    TReadOnlyFolder readOnly;
    if (readOnly.Made) {
        window.findChild<QLineEdit*>("edtOutputDir")->setText(readOnly.Path);
        ok = ShootMessage(window, out + "window-read-only-" + name + ".png", [&] { window.tbtnStartClick(); }) && ok;
    }

    // Closing during a run: the question, answered No; then the run is stopped.
    window.findChild<QLineEdit*>("edtOutputDir")->setText(shot.Output.path());
    Choose(window, "cmbAudio", window.findChild<QComboBox*>("cmbAudio")->itemText(0));
    Choose(window, "cmbSub", "None");
    TIniFile(shot.Program.Path + "Preferences.ini").WriteString("Main", "Engine", kEngineDirect);
    // Every title, so the run is still going when the question comes.
    window.Tasks().RunCheckCommand(TCheckCommand::AllTitlesAndChapters);
    bool asked = false;
    QTimer::singleShot(1000, &window, [&] {
        ok = ShootMessage(window, out + "window-close-question-" + name + ".png", [&] { window.close(); }) && ok;
        asked = true;
        window.tbtnStopClick();
    });
    QTimer closer; // the run's closing message, once the question was shot
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* message = QApplication::activeModalWidget(); message && asked)
            message->close();
    });
    closer.start(200);
    window.tbtnStartClick();
    closer.stop();
    if (!asked)
        ok = false;

    // The smallest window, with Keep Original's grids.
    window.findChild<QComboBox*>("cmbProfile")->setCurrentText("Keep Original (MKV)");
    window.TaskView()->setCurrentIndex(window.Tasks().IndexOf(title));
    window.showNormal();
    window.resize(window.minimumSizeHint());
    window.move(screen.topLeft() + QPoint(0, 30));
    Wait(500);
    ok = ShootWindowArea(window, out + "window-smallest-" + name + ".png") && ok;
    std::fprintf(stderr, "smallest: %dx%d\n", window.width(), window.height());
    return ok ? 0 : 1;
}
