#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <unistd.h>

// A folder nothing can be written in, as a file system mounted read-only is. Root writes past permission
// bits, so for root the folder is a read-only bind mount of itself, taken away with the object; Made is
// false where that cannot be done (no mount rights), and the test skips.
struct TReadOnlyFolder {
    QTemporaryDir Dir;
    QString Path = Dir.path() + "/read-only";
    bool Made = false;
    bool Mounted = false;

    TReadOnlyFolder() {
        QDir().mkpath(Path);
        if (::geteuid() != 0) {
            Made = QFile::setPermissions(Path, QFile::ReadOwner | QFile::ExeOwner);
            return;
        }
        Mounted = QProcess::execute("mount", {"--bind", Path, Path}) == 0;
        Made = Mounted && QProcess::execute("mount", {"-o", "remount,ro,bind", Path}) == 0;
    }
    ~TReadOnlyFolder() {
        if (Mounted)
            QProcess::execute("umount", {Path});
        else
            QFile::setPermissions(Path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};
