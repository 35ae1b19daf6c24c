// A disc image opens in the window by every route a folder does: the command line, Open Image, a drop
// and the Open-DVD dialog (a mounted medium that holds an image); the caption and the outputs name it.
#include "app/ui/MainWindow.h"
#include "app/ui/TaskTree.h"
#include "dvd/ui/OpenDVDForm.h"
#include "tasks/TaskListModel.h"
#include "support/ProgramFolder.h"
#include "support/ScriptedDialogs.h"

#include <QComboBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

namespace {

// Sends a drag-enter and then a drop with the urls straight to the target, both at the same point.
// sendEvent delivers each event at once, so no event loop has to run between them.
void Drop(QWidget* target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
}

} // namespace

class DiscRoutesTest : public QObject {
    Q_OBJECT

private slots:
    // Builds an ISO of the PAL sample disc with genisoimage inside a folder named media, then
    // opens that image by four routes and checks the result after each one.
    void AnImageOpensByEveryRoute() {
        QTemporaryDir dir;
        const QString media = dir.filePath("media");
        QDir().mkpath(media);
        // The name holds a space and a mixed-case extension ".Iso", so each route has to match the
        // extension without regard to case, and the output prefix has to keep the space.
        const QString image = media + "/Holiday Film.Iso";
        QProcess make;
        make.start("genisoimage", {"-quiet", "-dvd-video", "-o", image, SampleDiscDir("pal")});
        QVERIFY(make.waitForFinished(60000) && make.exitCode() == 0);
        const QString mounts = dir.filePath("mounts");
        QFile m(mounts);
        QVERIFY(m.open(QIODevice::WriteOnly));
        // Writes a mounts table in which /dev/sr0 is mounted on the media folder; spaces in the
        // path are written as \040, the escape the mounts format uses.
        m.write(("/dev/sr0 " + media.toLocal8Bit().replace(" ", "\\040") + " iso9660 ro 0 0\n"));
        m.close();
        // The window reads drives from these sources: a fixed cdrom info file, the table above, a
        // by-label folder that does not exist, and a label reader that gives USB_STICK for
        // /dev/sr0 alone.
        TDriveSources sources;
        sources.CdromInfoPath = QStringLiteral(VELLORIC_SOURCE_DIR) + "/tests/data/drives/cdrom-info-two";
        sources.MountsPath = mounts;
        sources.ByLabelDir = dir.filePath("none");
        sources.ReadLabel = [](const QString& device) {
            return device == "/dev/sr0" ? std::optional<QString>("USB_STICK") : std::nullopt;
        };

        TProgramFolder folder;
        TScriptedDialogs dialogs;
        TMainForm window(nullptr, nullptr, folder.Path, sources);
        window.show();
        const QString caption = window.windowTitle();
        TTaskListModel& tasks = window.Tasks();
        // A route counts as opened only if the disc path is the image, three titles are listed,
        // and the caption is the starting caption plus " - " and the image path; otherwise it logs
        // what was opened.
        const auto opened = [&](const char* route) {
            if (window.Context().DVDInformation.DiscPath != image || tasks.TitleCount() != 3) {
                qWarning("%s: %s, %d titles", route, qPrintable(window.Context().DVDInformation.DiscPath),
                         tasks.TitleCount());
                return false;
            }
            return window.windowTitle() == caption + " - " + image;
        };
        // Between routes the NTSC sample folder is opened, so a route passes only if it replaces
        // that disc with the image.
        const auto reset = [&] { window.OpenDiscFolder(SampleDiscDir("ntsc")); };

        window.OpenCommandLine({image});
        QVERIFY(opened("command line"));
        QCOMPARE(window.Context().DVDInformation.OutputPrefix, QStringLiteral("Holiday Film"));
        QCOMPARE(tasks.CellText(*tasks.Title(0), TTaskListModel::ColOutput),
                 QStringLiteral("Holiday Film-Title01.mp4"));

        // Each disc names its own outputs: a folder after the image gives no prefix, as its listing has none.
        reset();
        QCOMPARE(window.Context().DVDInformation.OutputPrefix, QString());
        QCOMPARE(tasks.CellText(*tasks.Title(0), TTaskListModel::ColOutput), QStringLiteral("Title01.mp4"));

        // Paths is the answer the scripted open dialog gives the next time it is asked.
        dialogs.Paths = {image};
        window.findChild<QAction*>("tbtnOpenImage")->trigger();
        QVERIFY(opened("Open Image"));
        QCOMPARE(dialogs.Asked.last().Kind, QStringLiteral("open"));
        QVERIFY(dialogs.Asked.last().Text.contains("*.[iI][sS][oO]"));
        // A file that is no image is refused by name; the list stays.
        dialogs.Paths = {SampleDiscDir("pal") + "/VIDEO_TS/VTS_01_0.IFO"};
        // The task tree's own Open Image menu item; the refused file must leave the image opened
        // earlier in place.
        window.findChild<TTaskTree*>()->pmiOpenImage->trigger();
        QVERIFY(dialogs.Asked.last().Text.endsWith("VTS_01_0.IFO: not a DVD image (neither an .iso file nor a UDF volume)"));
        QVERIFY(opened("after a refused file"));

        reset();
        Drop(&window, {QUrl::fromLocalFile(image)});
        QTRY_VERIFY(opened("drop"));

        reset();
        window.findChild<QAction*>("tbtnOpenDVD")->trigger();
        TOpenDVDForm* form = window.OpenDVDForm();
        // The drive list names the mount point, with the label read from its device in brackets.
        QCOMPARE(form->cmbDrive->itemText(0), media + "/ [USB_STICK]");
        form->cmbDrive->setCurrentIndex(0);
        form->btnOpen->click();
        QVERIFY(!form->isVisible());
        QVERIFY(opened("Open-DVD dialog"));
        // The image on the medium names the outputs rather than the medium's label.
        QCOMPARE(window.Context().DVDInformation.OutputPrefix, QStringLiteral("Holiday Film"));
    }
};

QTEST_MAIN(DiscRoutesTest)
#include "DiscRoutesTest.moc"
