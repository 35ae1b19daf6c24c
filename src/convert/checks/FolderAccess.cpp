/*
 * Tests whether a folder takes new files by making a uniquely named file with mkstemp and
 * unlinking it at once. If the create fails, its errno becomes the user's message.
 */
#include "FolderAccess.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

QString FolderWriteProblem(const QString& folder, const QString& what) {
    QByteArray probe = QFile::encodeName(QDir(folder).absoluteFilePath(".velloric-write-check-XXXXXX"));
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        const int error = errno;
        return QStringLiteral("The %1 %2 cannot be written: %3. Please choose another one.")
            .arg(what, QDir::toNativeSeparators(folder), QString::fromLocal8Bit(std::strerror(error)));
    }
    ::close(fd);
    ::unlink(probe.constData());
    return {};
}
