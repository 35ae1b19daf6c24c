#pragma once

// A disc image served through tests/tools/damaged-disc-fs.py with chosen sectors unreadable: a scratched
// disc without a drive. Mounted in a temporary folder of its own, unmounted and its process ended (only
// that one, by its id) when it goes.
//
//   TDamagedDiscLayer layer(image, {.Bad = "1000-1005,2000+40", .Delay = 0.5});
//   if (!layer.Ready()) GTEST_SKIP() << layer.Why();   // see REQUIRE_FUSE
//   ... read layer.Disc() ...;  layer.SetBad("");  // healed;   layer.FailedReads()
#include "TestPaths.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <sys/stat.h>

struct TLayerOptions {
    QString Bad;          // unreadable sectors, changeable later with SetBad: "N", "A-B", "A+COUNT", ...
    double Delay = 0;     // seconds before a read fails
    double ReadDelay = 0; // seconds before every read
};

class TDamagedDiscLayer {
public:
    TDamagedDiscLayer(const QString& image, const TLayerOptions& options = {}) {
        if (!FRoot.isValid()) {
            FWhy = "no temporary folder";
            return;
        }
        FMount = FRoot.filePath("disc");
        QDir().mkpath(FMount);
        SetBad(options.Bad);
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess.start("/usr/bin/python3",
                       {QStringLiteral(VELLORIC_SOURCE_DIR) + "/tests/tools/damaged-disc-fs.py", image,
                        FMount, "--bad-file", BadFile(), "--stats", StatsFile(), "--delay",
                        QString::number(options.Delay), "--read-delay", QString::number(options.ReadDelay)});
        if (!FProcess.waitForStarted(10000)) {
            FWhy = "/usr/bin/python3 does not start: " + FProcess.errorString();
            return;
        }
        // Mounted once the layer has written its first counts.
        const QDeadlineTimer deadline(15000);
        while (!QFileInfo::exists(StatsFile()) && FProcess.state() == QProcess::Running &&
               !deadline.hasExpired())
            QThread::msleep(20);
        if (!QFileInfo::exists(StatsFile())) {
            FWhy = "the layer did not mount (is fuse3 with python3-fusepy installed, and /dev/fuse there?)";
            Stop();
            return;
        }
        FDisc = FMount + "/" + QFileInfo(image).fileName();
    }
    ~TDamagedDiscLayer() { Stop(); }

    bool Ready() const { return !FDisc.isEmpty(); }
    const QString& Why() const { return FWhy; }
    // The damaged disc: the image's name in the mounted folder.
    const QString& Disc() const { return FDisc; }
    qint64 ProcessId() const { return FProcess.processId(); }

    // Makes these sectors the unreadable ones ("" heals the disc); the layer reads the file again at its
    // next read, and a failed read waiting out its delay ends at once.
    void SetBad(const QString& ranges) {
        QSaveFile file(BadFile());
        if (file.open(QIODevice::WriteOnly)) {
            file.write(ranges.toUtf8() + "\n");
            file.commit();
        }
    }

    // The counts the layer keeps: "reads", "failed_reads", "bytes_read" (of the reads that succeeded).
    qint64 Count(const QString& name) const {
        QFile file(StatsFile());
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith(name.toUtf8() + " "))
                return line.mid(name.size() + 1).toLongLong();
        return -1;
    }
    qint64 FailedReads() const { return Count("failed_reads"); }
    qint64 BytesRead() const { return Count("bytes_read"); }

    // Unmounts and waits for the layer to end; ends it (by its id) if it does not.
    void Stop() {
        if (FProcess.state() != QProcess::NotRunning) {
            QProcess::execute("fusermount3", {"-u", "-q", FMount});
            if (!FProcess.waitForFinished(5000)) {
                ::kill(pid_t(FProcess.processId()), SIGTERM);
                if (!FProcess.waitForFinished(3000)) {
                    FProcess.kill();
                    FProcess.waitForFinished(3000);
                }
            }
        }
        // A layer that died leaves its mount behind, unusable: taken away without waiting for its users.
        if (!FMount.isEmpty())
            QProcess::execute("fusermount3", {"-u", "-z", "-q", FMount});
        FDisc.clear();
    }

    // Ends the layer's process at once, as a drive that is unplugged: reads of the disc then fail.
    void Kill() {
        FProcess.kill();
        FProcess.waitForFinished(3000);
    }

private:
    QString BadFile() const { return FRoot.filePath("bad-sectors"); }
    QString StatsFile() const { return FRoot.filePath("stats"); }

    QTemporaryDir FRoot;
    QString FMount, FDisc, FWhy;
    QProcess FProcess;
};

// A test on the layer is skipped where FUSE is missing, except under CI=true: CI runs every test, and a
// missing /dev/fuse fails it.
#define REQUIRE_FUSE()                                                                                       \
    if (!QFileInfo::exists("/dev/fuse")) {                                                                   \
        if (qEnvironmentVariable("CI") == "true")                                                            \
            FAIL() << "/dev/fuse is missing under CI: the damaged-disc tests need FUSE";                     \
        GTEST_SKIP() << "/dev/fuse is missing: the damaged-disc tests need FUSE";                            \
    }
