/*
 * Builds the names a row's output passes through and moves the finished file onto its name.
 * ReplaceFile renames in one step, replacing or not; PlaceAtFreeName first tries the target
 * without replacing, then, while the failure is EEXIST, names from FreeNameBeside.
 */
#include "OutputPlacing.h"

#include "tasks/RunLeftovers.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

QString PartialPattern(const QString& outputPath, const QString& extension) {
    QString name = QFileInfo(outputPath).fileName();
    // The extension is cut only where the name ends with it: "Title01.mp4" with ".mp4" gives
    // "Title01".
    if (!extension.isEmpty() && name.endsWith(extension))
        name.chop(extension.size());
    return RunLeftovers::PartialFilePattern(name, extension);
}

QString FreeNameBeside(const QString& output, const QString& extension) {
    const QString stem = (output.endsWith(extension) ? output.chopped(extension.size()) : output) + "-" +
                         QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss-zzz");
    QString name = stem + extension;
    // A dangling symlink does not count as existing, so it is checked apart; numbering starts at
    // 2, as "name-<time>-2.mp4".
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = stem + "-" + QString::number(n) + extension;
    return name;
}

bool NonEmptyFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

bool ReplaceFile(const QString& source, const QString& target, QString& error, bool replace) {
    const QByteArray from = QFile::encodeName(source), to = QFile::encodeName(target);
    int done = -1;
    if (replace) {
        done = std::rename(from.constData(), to.constData());
    } else {
        done = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (done != 0 && (errno == EINVAL || errno == ENOSYS)) { // a filesystem without the flag
            // EEXIST stands for a taken target here, so the caller's retry loop behaves as with
            // renameat2.
            errno = EEXIST;
            done = QFileInfo::exists(target) ? -1 : std::rename(from.constData(), to.constData());
        }
    }
    if (done == 0)
        return true;
    error = target + ": " + QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

bool PlaceAtFreeName(const QString& source, const QString& target, const QString& extension, QString& placed,
                     QString& error) {
    if (ReplaceFile(source, target, error, false)) {
        placed = target;
        return true;
    }
    // Only a taken name is retried, at most 100 times; any other error ends the loop at once.
    for (int attempt = 0; attempt < 100 && errno == EEXIST; ++attempt) {
        const QString free = FreeNameBeside(target, extension);
        if (ReplaceFile(source, free, error, false)) {
            placed = free;
            return true;
        }
    }
    return false;
}
