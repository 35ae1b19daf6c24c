// Takes pictures of reading subtitles into text in the window, on a real X display (run it under Xvfb):
//   velloric_text_shots OUTPUT_DIR PROGRAM_DIR SUBTITLE_DISC
// writes subtitle-choice.png (the subtitle list open on "All as text") and text-notes.png (the closing
// message of a run of the disc's title with the direct engine). PROGRAM_DIR must hold the profiles and
// the encoders; a copy of it is used so the real one keeps its preferences.
#include "profiles/Preferences.h"
#include "support/WindowShots.h"
#include "tasks/TaskListModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: velloric_text_shots OUTPUT_DIR PROGRAM_DIR SUBTITLE_DISC\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    const QString disc = QString::fromLocal8Bit(argv[3]);
    TShotWindow shots(QString::fromLocal8Bit(argv[2]));
    TMainForm& window = *shots.Window;
    const QTemporaryDir& output = shots.Output;
    if (!OpenFirstTitle(window, disc, output.path(), "H.264 AAC (MKV)")) {
        std::fprintf(stderr, "the disc lists no title\n");
        return 1;
    }

    auto* subtitles = window.findChild<QComboBox*>("cmbSub");
    const int text = subtitles->findText(kSubtitleTextText);
    if (text < 0) {
        std::fprintf(stderr, "the subtitle list has no \"%s\"\n", qPrintable(kSubtitleTextText));
        return 1;
    }
    subtitles->setCurrentIndex(text);
    emit subtitles->activated(text);
    subtitles->showPopup();
    subtitles->view()->setCurrentIndex(subtitles->model()->index(text, 0));
    bool ok = ShootWindowArea(window, outDir + "/subtitle-choice.png");
    subtitles->hidePopup();

    // The run's closing message, the real one: shot, then closed.
    ok = ShootRunMessage(window, outDir + "/text-notes.png") && ok;
    window.close();
    return ok ? 0 : 1;
}
