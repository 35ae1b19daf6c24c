#include "SectorReader.h"

#include <QFile>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// The state the copy and the reading thread share; the thread keeps it alive while a read given up runs on.
struct TSectorReader::TShared {
    std::mutex Lock;
    std::condition_variable Changed;
    int Fd = -1;
    char* Buffer = nullptr; // aligned for O_DIRECT
    qint64 Capacity = 0;
    qint64 Pos = 0, Bytes = 0;
    bool Asked = false, Answered = false, Quit = false;
    int Error = 0; // of the answer: 0 read, else errno (ENODATA for the end of the file before the size)

    ~TShared() {
        if (Fd >= 0)
            ::close(Fd);
        std::free(Buffer);
    }

    void Serve() {
        std::unique_lock<std::mutex> hold(Lock);
        for (;;) {
            Changed.wait(hold, [this] { return Asked || Quit; });
            if (Quit)
                return;
            Asked = false;
            const qint64 pos = Pos, bytes = Bytes;
            hold.unlock();
            int error = 0;
            for (qint64 done = 0; done < bytes;) {
                const ssize_t n = ::pread(Fd, Buffer + done, size_t(bytes - done), off_t(pos + done));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    error = n < 0 ? errno : ENODATA;
                    break;
                }
                done += n;
            }
            hold.lock();
            Error = error;
            Answered = true;
            Changed.notify_all();
        }
    }
};

namespace {

constexpr qint64 kAlign = 4096;

bool IsMediaError(int error) {
    // What a drive answers for a sector it cannot read; anything else means the source itself went away.
    return error == EIO || error == EILSEQ || error == EBADMSG;
}

} // namespace

std::unique_ptr<TSectorReader> TSectorReader::Open(const QString& path, std::chrono::milliseconds bound,
                                                   const std::atomic<bool>& stop, QString* why) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) {
        *why = path + ": " + QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    const bool device = S_ISBLK(info.st_mode);
    int fd = device ? ::open(name.constData(), O_RDONLY | O_DIRECT | O_CLOEXEC) : -1;
    if (fd < 0)
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *why = path + ": " + QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    qint64 size = info.st_size;
    if (device) {
        unsigned long long bytes = 0;
        if (::ioctl(fd, BLKGETSIZE64, &bytes) != 0) {
            *why = path + ": the size of the disc cannot be read (" + QString::fromLocal8Bit(std::strerror(errno)) +
                   ")";
            ::close(fd);
            return nullptr;
        }
        size = qint64(bytes);
    }
    std::unique_ptr<TSectorReader> reader(new TSectorReader);
    reader->FPath = path;
    reader->FSize = size;
    reader->FBound = bound;
    reader->FStop = &stop;
    reader->FShared = std::make_shared<TShared>();
    reader->FShared->Fd = fd;
    reader->FShared->Capacity = TDiscRescue::kBlockSectors * TDiscRescue::kSector;
    reader->FShared->Buffer = static_cast<char*>(std::aligned_alloc(kAlign, size_t(reader->FShared->Capacity)));
    std::thread([shared = reader->FShared] { shared->Serve(); }).detach();
    return reader;
}

TSectorReader::~TSectorReader() {
    if (!FShared)
        return;
    const std::lock_guard<std::mutex> hold(FShared->Lock);
    FShared->Quit = true; // a read under way finishes first; the thread then ends and the file is closed
    FShared->Changed.notify_all();
}

TReadOutcome TSectorReader::Read(qint64 pos, qint64 bytes, char* into) {
    if (FBroken)
        return TReadOutcome::Stopped;
    TShared& s = *FShared;
    // O_DIRECT reads whole aligned blocks: the end of the disc, a part of a sector, is read as a whole one.
    const qint64 asked = std::min(s.Capacity, (bytes + TDiscRescue::kSector - 1) / TDiscRescue::kSector *
                                                  TDiscRescue::kSector);
    std::unique_lock<std::mutex> hold(s.Lock);
    s.Pos = pos;
    s.Bytes = std::min(asked, FSize - pos);
    s.Asked = true;
    s.Answered = false;
    s.Changed.notify_all();
    const auto deadline = std::chrono::steady_clock::now() + FBound;
    while (!s.Answered) {
        if (FStop->load() || std::chrono::steady_clock::now() >= deadline) {
            // The read cannot be called back: it is left to its thread, and this reader is done.
            FBroken = true;
            s.Quit = true;
            FLastError = 0;
            return FStop->load() ? TReadOutcome::Stopped : TReadOutcome::TimedOut;
        }
        s.Changed.wait_for(hold, std::chrono::milliseconds(50));
    }
    FLastError = s.Error;
    if (s.Error == 0) {
        std::memcpy(into, s.Buffer, size_t(bytes));
        return TReadOutcome::Read;
    }
    if (!IsMediaError(s.Error))
        return TReadOutcome::Gone;
    // An unplugged drive answers its last reads with EIO before its node goes: a source that is no longer
    // there is gone, not damaged.
    struct stat info {};
    if (::stat(QFile::encodeName(FPath).constData(), &info) != 0)
        return TReadOutcome::Gone;
    return TReadOutcome::Failed;
}
