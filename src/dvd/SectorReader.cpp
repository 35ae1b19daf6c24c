#include "SectorReader.h"
#include "ReadingChild.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kCapacity = TDiscRescue::kBlockSectors * TDiscRescue::kSector;

struct TRequest {
    qint64 Pos;
    qint64 Bytes;
};

bool IsMediaError(int error) {
    // What a drive answers for a sector it cannot read; anything else means the source itself went away.
    return error == EIO || error == EILSEQ || error == EBADMSG;
}

QString ErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The child: reads what it is asked into the shared buffer and answers with the error number (0 when all
// was read), until the parent goes. Only system calls here: the child of a process with threads may not
// take a lock another thread held at the fork.
[[noreturn]] void ServeReads(int disc, int socket, char* buffer) {
    for (;;) {
        TRequest request{};
        if (!TransferAll(socket, &request, sizeof request, false))
            ::_exit(0);
        int error = 0;
        for (qint64 done = 0; done < request.Bytes;) {
            const ssize_t n =
                ::pread(disc, buffer + done, size_t(request.Bytes - done), off_t(request.Pos + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                error = n < 0 ? errno : ENODATA;
                break;
            }
            done += n;
        }
        if (!TransferAll(socket, &error, sizeof error, true))
            ::_exit(0);
    }
}

// Closes every descriptor the child took over from the program but the two it needs.
void CloseAllBut(int a, int b) {
    const unsigned low = unsigned(std::min(a, b)), high = unsigned(std::max(a, b));
    const auto closeRange = [](unsigned from, unsigned to) {
        return from > to || ::close_range(from, to, 0) == 0;
    };
    if ((low == 0 || closeRange(0, low - 1)) && closeRange(low + 1, high - 1) && closeRange(high + 1, ~0U))
        return;
    for (int fd = 0; fd < 65536; ++fd)
        if (fd != a && fd != b)
            ::close(fd);
}

} // namespace

std::unique_ptr<TSectorReader> TSectorReader::Open(const QString& path, std::chrono::milliseconds bound,
                                                   const std::atomic<bool>& stop, QString* why) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) {
        *why = path + ": " + ErrorText(errno);
        return nullptr;
    }
    const bool device = S_ISBLK(info.st_mode);
    int fd = device ? ::open(name.constData(), O_RDONLY | O_DIRECT | O_CLOEXEC) : -1;
    if (fd < 0)
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *why = path + ": " + ErrorText(errno);
        return nullptr;
    }
    qint64 size = info.st_size;
    unsigned long long bytes = 0;
    if (device && ::ioctl(fd, BLKGETSIZE64, &bytes) != 0) {
        *why = path + ": the size of the disc cannot be read (" + ErrorText(errno) + ")";
        ::close(fd);
        return nullptr;
    }
    if (device)
        size = qint64(bytes);

    int pair[2];
    void* buffer =
        ::mmap(nullptr, size_t(kCapacity), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (buffer == MAP_FAILED || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        *why = path + ": no reader can be started (" + ErrorText(errno) + ")";
        if (buffer != MAP_FAILED)
            ::munmap(buffer, size_t(kCapacity));
        ::close(fd);
        return nullptr;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        TakeReadingChildSignals();
        CloseAllBut(fd, pair[1]);
        ServeReads(fd, pair[1], static_cast<char*>(buffer));
    }
    const int forkError = errno;
    ::close(fd);
    ::close(pair[1]);
    if (child < 0) {
        *why = path + ": no reader can be started (" + ErrorText(forkError) + ")";
        ::close(pair[0]);
        ::munmap(buffer, size_t(kCapacity));
        return nullptr;
    }
    std::unique_ptr<TSectorReader> reader(new TSectorReader);
    reader->FPath = path;
    reader->FSize = size;
    reader->FBound = bound;
    reader->FStop = &stop;
    reader->FChild = child;
    reader->FSocket = pair[0];
    reader->FBuffer = static_cast<char*>(buffer);
    return reader;
}

TSectorReader::~TSectorReader() {
    // An idle child ends when its socket closes; one still in a read is ended (Abandon). Either is waited
    // for off this thread, as a child in a drive's read goes only when the read does.
    if (!FBroken)
        ::close(FSocket);
    else
        FSocket = -1;
    ReapWhenGone(FChild);
    ::munmap(FBuffer, size_t(kCapacity));
}

void TSectorReader::Abandon() {
    FBroken = true;
    ::kill(FChild, SIGKILL);
    ::close(FSocket);
}

TReadOutcome TSectorReader::Read(qint64 pos, qint64 bytes, char* into) {
    if (FBroken)
        return TReadOutcome::Stopped;
    // O_DIRECT reads whole aligned blocks: the end of the disc, a part of a sector, is read as a whole one.
    const qint64 whole = (bytes + TDiscRescue::kSector - 1) / TDiscRescue::kSector * TDiscRescue::kSector;
    TRequest request{pos, std::min({kCapacity, whole, FSize - pos})};
    int error = 0;
    if (!TransferAll(FSocket, &request, sizeof request, true)) {
        FLastError = errno ? errno : EPIPE;
        Abandon();
        return TReadOutcome::Gone;
    }
    const auto deadline = std::chrono::steady_clock::now() + FBound;
    for (;;) {
        if (FStop->load() || std::chrono::steady_clock::now() >= deadline) {
            FLastError = 0;
            const bool stopped = FStop->load();
            Abandon();
            return stopped ? TReadOutcome::Stopped : TReadOutcome::TimedOut;
        }
        pollfd answer{FSocket, POLLIN, 0};
        const int ready = ::poll(&answer, 1, 50);
        if (ready > 0)
            break;
        if (ready < 0 && errno != EINTR) {
            FLastError = errno;
            Abandon();
            return TReadOutcome::Gone;
        }
    }
    if (!TransferAll(FSocket, &error, sizeof error, false)) {
        FLastError = EPIPE; // the reading child is gone
        Abandon();
        return FStop->load() ? TReadOutcome::Stopped : TReadOutcome::Gone;
    }
    FLastError = error;
    if (error == 0) {
        std::memcpy(into, FBuffer, size_t(bytes));
        return TReadOutcome::Read;
    }
    if (!IsMediaError(error))
        return TReadOutcome::Gone;
    // An unplugged drive answers its last reads with EIO before its node goes: a source that is no longer
    // there is gone, not damaged.
    struct stat info {};
    if (::stat(QFile::encodeName(FPath).constData(), &info) != 0)
        return TReadOutcome::Gone;
    return TReadOutcome::Failed;
}
