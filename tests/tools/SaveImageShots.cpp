// Takes the README's picture of the "Save as Image" dialog half way through copying a damaged disc, on a
// real X display (run it under Xvfb, as root with FUSE: the disc is served by damaged-disc-fs.py):
//   velloric_save_image_shots OUTPUT_DIR SAMPLE_DISC
// writes save-image.png.
#include "dvd/ui/SaveImageDialog.h"
#include "support/DamagedDiscLayer.h"
#include "support/ScreenShots.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: velloric_save_image_shots OUTPUT_DIR SAMPLE_DISC\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);
    QTemporaryDir dir;
    const QString image = dir.filePath("Holiday.iso");
    if (QProcess::execute("genisoimage",
                          {"-quiet", "-dvd-video", "-o", image, QString::fromLocal8Bit(argv[2])}) != 0)
        return 1;
    const qint64 sectors = QFileInfo(image).size() / 2048;
    // Two damaged places before the middle of the disc, each read failing after a while, as a drive's do.
    TDamagedDiscLayer layer(image, {.Bad = QStringLiteral("%1+12,%2+3").arg(sectors / 5).arg(sectors / 3),
                                    .Delay = 0.2,
                                    .ReadDelay = 0.12});
    if (!layer.Ready()) {
        std::fprintf(stderr, "%s\n", qPrintable(layer.Why()));
        return 1;
    }
    TSaveImageForm form(nullptr, dir.filePath("Preferences.ini"), {}, layer.Disc());
    form.edtTarget->setText(dir.filePath("Holiday copy.iso"));
    form.show();
    form.btnStartClick();
    // Past both damaged places, still copying.
    const QDeadlineTimer deadline(120000);
    while (!deadline.hasExpired() && form.Copying() && form.pbCopy->value() < 450)
        Wait(100);
    Wait(300);
    const bool ok =
        form.Copying() && SaveShot(form.screen()->grabWindow(form.winId()), outDir + "/save-image.png");
    form.btnStopClick();
    Wait(500);
    return ok ? 0 : 1;
}
