// Takes pictures of the queue of discs and of the insert-and-go settings, on a real X display (run it
// under Xvfb):
//   velloric_queue_shots OUTPUT_DIR PROGRAM_DIR DISC1 DISC2 DISC3
// Writes queue-running.png (three discs queued, the second converting, with the real encoders),
// queue-done.png (the queue's closing message) and settings-disc-insert.png (the General page with
// "Open and Convert"). PROGRAM_DIR must hold the profiles and the encoders; a copy of it is used.
#include "app/ui/QueuePanel.h"
#include "profiles/ui/SettingForm.h"
#include "queue/DiscQueue.h"
#include "support/WindowShots.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 6) {
        std::fprintf(stderr, "usage: velloric_queue_shots OUTPUT_DIR PROGRAM_DIR DISC1 DISC2 DISC3\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    TShotWindow shots(QString::fromLocal8Bit(argv[2]));
    TMainForm& window = *shots.Window;
    window.resize(1000, 680);
    for (int i = 3; i < 6; ++i) {
        const QString disc = QString::fromLocal8Bit(argv[i]);
        if (!OpenFirstTitle(window, disc, shots.Output.filePath(QString::number(i - 2)), "H.264 AAC (MKV)")) {
            std::fprintf(stderr, "%s lists no title\n", argv[i]);
            return 1;
        }
        window.QueuePanel()->btnAddToQueue->click();
    }
    bool ok = true, running = false, done = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Halfway through the second disc: the first done, the third waiting.
        if (!running && window.Queue().Entry(1).State == TQueueEntry::Converting &&
            window.findChild<QWidget*>("panBottom")->findChild<QWidget*>("panBottomLeft")->isVisible() &&
            !window.findChild<QLabel*>("labFrame")->text().startsWith("0 ")) {
            running = true;
            ok = ShootWindowArea(window, outDir + "/queue-running.png") && ok;
        }
        if (QWidget* message = QApplication::activeModalWidget(); message && !done) {
            done = true;
            ok = ShootWindowArea(window, outDir + "/queue-done.png") && ok;
            message->close();
        }
    });
    poll.start(100);
    window.tbtnStartClick();
    while (!done)
        Wait(200);
    poll.stop();
    ok = ok && running;

    TSettingForm& settings = *window.SettingForm();
    settings.ShowGeneralPage();
    settings.cmbDiscInsert->setCurrentIndex(TPreferences::InsertOpenAndConvert);
    settings.cmbInsertRows->setCurrentText("episodes");
    settings.chkEject->setChecked(true);
    Wait(500);
    const QRect area = settings.frameGeometry();
    ok = SaveShot(QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()),
                  outDir + "/settings-disc-insert.png") &&
         ok;
    settings.btnCancelClick();
    window.close();
    return ok ? 0 : 1;
}
