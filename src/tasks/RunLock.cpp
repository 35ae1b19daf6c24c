#include "RunLock.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RunLock {

namespace {

struct TLock {
    int Fd = -1;
    int Holds = 0;
    QStringList While; // name patterns that keep the lock while an entry matches
};

QString KeyOf(const QString& folder) {
    return QDir::cleanPath(QDir(folder).absolutePath());
}

QByteArray LockPath(const QString& key) {
    return QFile::encodeName(key + "/" + LockFileName(Token()));
}

// Whether fd is the regular file at path, not one that took its name since.
bool IsFileAt(int fd, const QByteArray& path) {
    struct stat held {
    }, named{};
    return ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 && S_ISREG(named.st_mode) &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Creates and locks this run's lock file in the folder. A run that clears leftovers may hold it for a
// moment, having opened it between its creation and its locking here: it then removes the file, and the
// next attempt makes a new one.
bool Acquire(const QString& key, TLock& lock, QString& error) {
    const QByteArray path = LockPath(key);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            error = QFile::decodeName(path) + ": " + QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        // A filesystem without locks (ENOLCK) gets the file unlocked: no run can lock it, so none takes
        // anything of this one.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR)) {
            ::close(fd);
            ::usleep(10000);
            continue;
        }
        if (IsFileAt(fd, path)) {
            lock.Fd = fd;
            return true;
        }
        ::close(fd);
    }
    error = QFile::decodeName(path) + ": another process keeps it locked";
    return false;
}

void Drop(const QString& key, TLock& lock) {
    if (lock.Fd < 0)
        return;
    const QByteArray path = LockPath(key);
    if (IsFileAt(lock.Fd, path))
        ::unlink(path.constData());
    ::close(lock.Fd);
    lock.Fd = -1;
}

// Whether the lock file is still there as made: someone may have removed the folder or the file.
bool Intact(const QString& key, const TLock& lock) {
    return lock.Fd >= 0 && IsFileAt(lock.Fd, LockPath(key));
}

bool Ensure(const QString& key, TLock& lock, QString& error) {
    if (Intact(key, lock))
        return true;
    if (lock.Fd >= 0)
        ::close(lock.Fd);
    lock.Fd = -1;
    return Acquire(key, lock, error);
}

struct TRegistry {
    std::mutex Mutex;
    std::map<QString, TLock> Locks;
    // At the end of the program: whatever is still held goes with it.
    ~TRegistry() {
        for (auto& [key, lock] : Locks)
            Drop(key, lock);
    }
};

TRegistry& Registry() {
    static TRegistry registry;
    return registry;
}

bool AnyEntryLike(const QString& folder, const QStringList& patterns) {
    const QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QString& pattern : patterns) {
        const QRegularExpression like(pattern);
        for (const QString& name : names)
            if (like.match(name).hasMatch())
                return true;
    }
    return false;
}

} // namespace

QString Token() {
    static std::mutex mutex;
    static pid_t owner = 0;
    static QString token;
    const std::lock_guard<std::mutex> guard(mutex);
    // A forked child is another process: it draws its own.
    if (owner != ::getpid()) {
        static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        token.clear();
        for (int i = 0; i < 12; ++i)
            token += QChar(kLetters[QRandomGenerator::system()->bounded(36)]);
        owner = ::getpid();
    }
    return token;
}

QString LockFileName(const QString& token) {
    return ".velloric-run-" + token + ".lock";
}

QString Mark(const QString& token) {
    return "velloric-" + token;
}

void HoldWhile(const QString& folder, const QString& pattern) {
    TRegistry& registry = Registry();
    const std::lock_guard<std::mutex> guard(registry.Mutex);
    const QString key = KeyOf(folder);
    TLock& lock = registry.Locks[key];
    QString error;
    if (!Ensure(key, lock, error)) {
        if (lock.Holds == 0 && lock.While.isEmpty())
            registry.Locks.erase(key);
        return; // what the folder was wanted for cannot be made there either
    }
    if (!lock.While.contains(pattern))
        lock.While << pattern;
}

void Sweep() {
    TRegistry& registry = Registry();
    const std::lock_guard<std::mutex> guard(registry.Mutex);
    for (auto it = registry.Locks.begin(); it != registry.Locks.end();) {
        TLock& lock = it->second;
        if (!lock.While.isEmpty() && !AnyEntryLike(it->first, lock.While))
            lock.While.clear();
        if (lock.Holds <= 0 && lock.While.isEmpty()) {
            Drop(it->first, lock);
            it = registry.Locks.erase(it);
        } else {
            ++it;
        }
    }
}

bool TakeGoneRunsLock(const QString& path, int& fd) {
    const QByteArray native = QFile::encodeName(path);
    // Opened for writing: NFS takes an exclusive lock only on such a file. Another user's lock file cannot
    // be opened so, and is not ours to judge.
    fd = ::open(native.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && IsFileAt(fd, native))
        return true;
    ::close(fd);
    fd = -1;
    return false;
}

void Forget(const QString& path, int fd) {
    const QByteArray native = QFile::encodeName(path);
    if (IsFileAt(fd, native))
        ::unlink(native.constData());
    ::close(fd);
}

} // namespace RunLock

TRunHold::TRunHold(const QString& folder) {
    using namespace RunLock;
    TRegistry& registry = Registry();
    const std::lock_guard<std::mutex> guard(registry.Mutex);
    const QString key = KeyOf(folder);
    TLock& lock = registry.Locks[key];
    if (!Ensure(key, lock, FError)) {
        if (lock.Holds == 0 && lock.While.isEmpty())
            registry.Locks.erase(key);
        return;
    }
    ++lock.Holds;
    FFolder = key;
}

TRunHold::TRunHold(TRunHold&& other) noexcept
    : FFolder(std::move(other.FFolder)), FError(std::move(other.FError)) {
    other.FFolder.clear();
}

TRunHold& TRunHold::operator=(TRunHold&& other) noexcept {
    if (this != &other) {
        Release();
        FFolder = std::move(other.FFolder);
        FError = std::move(other.FError);
        other.FFolder.clear();
    }
    return *this;
}

void TRunHold::Release() {
    using namespace RunLock;
    if (FFolder.isEmpty())
        return;
    {
        TRegistry& registry = Registry();
        const std::lock_guard<std::mutex> guard(registry.Mutex);
        const auto found = registry.Locks.find(FFolder);
        if (found != registry.Locks.end() && --found->second.Holds <= 0 && found->second.While.isEmpty()) {
            Drop(found->first, found->second);
            registry.Locks.erase(found);
        }
    }
    FFolder.clear();
    Sweep();
}
