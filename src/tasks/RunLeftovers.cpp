#include "RunLeftovers.h"

#include "RunLock.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace RunLeftovers {

namespace {

const QString kUnique = QStringLiteral("[A-Za-z0-9]{6}");

// The names a run of that token makes in a folder, each with what may be inside it.
struct TMadeNames {
    QRegularExpression Files;      // work files and partial files: regular files or named pipes
    QRegularExpression Pieces;     // folders of a row's pieces
    QRegularExpression LinkFolder; // folders of links to a disc's files
    QRegularExpression CopyFolder; // folders of copies of a disc's information files
};

TMadeNames MadeNames(const QString& token) {
    const QString mark = RunLock::Mark(token);
    return {QRegularExpression("^(temp-" + mark + "-" + kUnique + "\\.avi|.+\\.partial-" + mark + "-" +
                               kUnique + "(\\.[A-Za-z0-9]+)?)$"),
            QRegularExpression("^\\..+\\.pieces-" + mark + "-" + kUnique + "$"),
            QRegularExpression("^velloric-view-" + token + "-" + kUnique + "$"),
            QRegularExpression("^velloric-info-" + token + "-" + kUnique + "$")};
}

bool IsFileOrPipe(int folder, const QByteArray& name) {
    struct stat st {};
    return ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode));
}

bool IsLink(int folder, const QByteArray& name) {
    struct stat st {};
    return ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// Empties the run's folder named name inside parent of what made() says the run put there, and removes it
// when that leaves it empty. The folder is opened without following a link: a link in its place, or one
// put there meanwhile, is never entered.
bool ClearFolder(int parent, const QByteArray& name,
                 const std::function<bool(int, const QByteArray&)>& made) {
    const int folder = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    const int listing = ::dup(folder);
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0)
            ::close(listing);
        ::close(folder);
        return false;
    }
    QList<QByteArray> entries;
    while (const dirent* entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            entries << QByteArray(entry->d_name);
    ::closedir(dir);
    for (const QByteArray& entry : entries)
        if (made(folder, entry))
            ::unlinkat(folder, entry.constData(), 0);
    ::close(folder);
    return ::unlinkat(parent, name.constData(), AT_REMOVEDIR) == 0;
}

// Everything of the run of token in dir; its lock is held meanwhile.
QStringList RemoveThingsOf(const QDir& dir, const QString& token) {
    QStringList removed;
    const TMadeNames names = MadeNames(token);
    const int parent = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return removed;
    // The pieces, the sound gathered from them, the rest of the row and the list of the pieces; a folder
    // holding anything else stays.
    static const QRegularExpression pieces("^((piece-\\d+|rest)(\\.[A-Za-z0-9]+)?|sound-\\d+\\.mpg|pieces\\.txt)$");
    static const QRegularExpression copies("^(VIDEO_TS|VTS_\\d\\d_0)\\.(IFO|BUP)$");
    const QStringList entries =
        dir.entryList({"*" + token + "*"},
                      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QString& name : entries) {
        const QByteArray native = QFile::encodeName(name);
        bool gone = false;
        if (names.Files.match(name).hasMatch())
            gone = IsFileOrPipe(parent, native) && ::unlinkat(parent, native.constData(), 0) == 0;
        else if (names.Pieces.match(name).hasMatch())
            gone = ClearFolder(parent, native, [](int folder, const QByteArray& entry) {
                return pieces.match(QFile::decodeName(entry)).hasMatch() && IsFileOrPipe(folder, entry);
            });
        else if (names.LinkFolder.match(name).hasMatch())
            // Only links to the disc's files: the links go, never what they point at.
            gone = ClearFolder(parent, native,
                               [](int folder, const QByteArray& entry) { return IsLink(folder, entry); });
        else if (names.CopyFolder.match(name).hasMatch())
            gone = ClearFolder(parent, native, [](int folder, const QByteArray& entry) {
                return copies.match(QFile::decodeName(entry)).hasMatch() &&
                       (IsFileOrPipe(folder, entry) || IsLink(folder, entry));
            });
        if (gone)
            removed << dir.filePath(name);
    }
    ::close(parent);
    return removed;
}

} // namespace

QString WorkFilePattern() {
    return "temp-" + RunLock::Mark(RunLock::Token()) + "-XXXXXX.avi";
}

QString PartialFilePattern(const QString& stem, const QString& extension) {
    return stem + ".partial-" + RunLock::Mark(RunLock::Token()) + "-XXXXXX" + extension;
}

QString PiecesFolderTemplate(const QString& folder, const QString& stem) {
    RunLock::HoldWhile(folder, MadeNames(RunLock::Token()).Pieces.pattern());
    return folder + "/." + stem + ".pieces-" + RunLock::Mark(RunLock::Token()) + "-XXXXXX";
}

QString ViewFolderTemplate() {
    return QDir::tempPath() + "/velloric-view-" + RunLock::Token() + "-XXXXXX";
}

QString InfoFolderTemplate() {
    return QDir::tempPath() + "/velloric-info-" + RunLock::Token() + "-XXXXXX";
}

QStringList RemoveLeftovers(const QString& folder) {
    RunLock::Sweep();
    QStringList removed;
    if (folder.isEmpty())
        return removed;
    const QDir dir(folder);
    static const QRegularExpression lockName("^\\.velloric-run-([a-z0-9]{12})\\.lock$");
    for (const QString& name :
         dir.entryList({".velloric-run-*.lock"}, QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort)) {
        const QRegularExpressionMatch match = lockName.match(name);
        if (!match.hasMatch() || match.captured(1) == RunLock::Token())
            continue;
        const QString lock = dir.filePath(name);
        int fd = -1;
        if (!RunLock::TakeGoneRunsLock(lock, fd))
            continue; // a live run's, or not ours to judge
        removed += RemoveThingsOf(dir, match.captured(1));
        // What is left of that run's names is not the run's to remove: nothing marks it any more.
        RunLock::Forget(lock, fd);
        removed << lock;
    }
    return removed;
}

QStringList RemoveWorkLeftovers(const QString& workFolder) {
    return RemoveLeftovers(workFolder);
}

QStringList RemovePartialLeftovers(const QString& outputFolder) {
    return RemoveLeftovers(outputFolder);
}

QStringList RemoveViewLeftovers() {
    return RemoveLeftovers(QDir::tempPath());
}

} // namespace RunLeftovers
