// The "Save as Image" dialog: a copy of a slow, damaged disc runs while the dialog keeps answering (its
// progress moves, Stop is taken mid-copy), and Start again goes on to the image as far as the disc reads.
#include "dvd/RescueMap.h"
#include "dvd/ui/SaveImageDialog.h"
#include "profiles/IniFile.h"
#include "support/DamagedDiscLayer.h"
#include "support/ScriptedDialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

class SaveImageFormTest : public QObject {
    Q_OBJECT

private slots:
    void CopiesADamagedDiscWhileTheWindowAnswers() {
        if (!QFileInfo::exists("/dev/fuse")) {
            if (qEnvironmentVariable("CI") == "true")
                QFAIL("/dev/fuse is missing under CI: the damaged-disc tests need FUSE");
            QSKIP("/dev/fuse is missing: the damaged-disc tests need FUSE");
        }
        QTemporaryDir dir;
        const QString original = dir.filePath("film.iso");
        QProcess make;
        make.start("genisoimage", {"-quiet", "-dvd-video", "-o", original, SampleDiscDir("pal")});
        QVERIFY(make.waitForFinished(60000) && make.exitCode() == 0);
        const qint64 sectors = QFileInfo(original).size() / 2048;
        TDamagedDiscLayer layer(
            original, {.Bad = QStringLiteral("%1+5").arg(sectors / 2), .Delay = 0, .ReadDelay = 0.1});
        QVERIFY2(layer.Ready(), qPrintable(layer.Why()));
        TIniFile(dir.filePath("Preferences.ini")).WriteInteger("Main", "Read Retries", 5);
        TScriptedDialogs dialogs;

        TSaveImageForm form(nullptr, dir.filePath("Preferences.ini"), {}, layer.Disc());
        form.show();
        QCOMPARE(form.spnRetries->value(), 5);
        QCOMPARE(form.cmbDisc->currentText(), layer.Disc()); // the window's disc comes first
        const QString target = dir.filePath("copy.iso");
        form.edtTarget->setText(target);
        QSignalSpy finished(&form, &TSaveImageForm::CopyFinished);

        // While the copy runs the dialog takes its events: the progress moves, and Stop is clicked.
        QTest::mouseClick(form.btnStart, Qt::LeftButton);
        QVERIFY(form.Copying());
        QVERIFY(!form.btnStart->isEnabled());
        QSet<QString> shown;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] { shown.insert(form.labProgress->text()); });
        watch.start(20);
        QTRY_VERIFY_WITH_TIMEOUT(shown.size() >= 3, 20000);
        QVERIFY(form.Copying());
        QTest::mouseClick(form.btnStop, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(finished.takeFirst().at(0).toInt(), int(TImageCopyResult::Stopped));
        QVERIFY(form.labResult->text().contains("What was read is kept"));
        QVERIFY(form.btnStart->isEnabled());
        QString why;
        const std::optional<TRescueMap> map = TRescueMap::Parse(
            [&] {
                QFile f(target + ".map");
                return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            }(),
            &why);
        QVERIFY2(map, qPrintable(why));
        QVERIFY(map->BytesNotFinished() > 0);

        // Start again: on from where it stopped, to the image with the damaged sectors counted.
        QTest::mouseClick(form.btnStart, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 120000);
        QCOMPARE(finished.takeFirst().at(0).toInt(), int(TImageCopyResult::Incomplete));
        QCOMPARE(form.labUnreadable->text(), QStringLiteral("Unreadable sectors: 5"));
        QVERIFY(form.labResult->text().contains("but 5 sectors could not be read"));
        QVERIFY(dialogs.Asked.isEmpty()); // told in the dialog, not in a box over it
    }

    void RefusalIsShownInTheDialog() {
        QTemporaryDir dir;
        TSaveImageForm form(nullptr, dir.filePath("Preferences.ini"));
        QCOMPARE(form.spnRetries->value(), 3);
        form.cmbDisc->setCurrentText(SampleDiscDir("pal"));
        form.edtTarget->setText(dir.filePath("copy.iso"));
        QSignalSpy finished(&form, &TSaveImageForm::CopyFinished);
        form.btnStartClick();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.takeFirst().at(0).toInt(), int(TImageCopyResult::Refused));
        QVERIFY(form.labResult->text().contains("is a folder"));
        QVERIFY(!QFileInfo::exists(dir.filePath("copy.iso")));
    }
};

QTEST_MAIN(SaveImageFormTest)
#include "SaveImageFormTest.moc"
