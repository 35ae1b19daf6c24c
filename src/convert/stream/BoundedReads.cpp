#include "BoundedReads.h"
#include "dvd/ReadingChild.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kSectorBytes = 2048;
constexpr int kMostSectors = 2048; // the shared buffer's size: a longer read is made in parts
constexpr size_t kBufferBytes = size_t(kMostSectors) * kSectorBytes;
constexpr int kSliceMs = 40; // how often a wait looks at Stop and the events

struct TRequest {
    uint32_t Sector;
    int32_t Count;
};

// The discs with a read left unanswered, and that read's sector. Never destroyed: a child's read may come
// back while the program ends, and its reaping thread still looks here.
std::mutex HungGuard;
std::map<QString, int64_t>& HungDiscs() {
    static auto* discs = new std::map<QString, int64_t>;
    return *discs;
}

// In the child: the pipes and sockets it took over from the program are closed, so that none is held open
// by it (an encoder, or whoever reads the program's output, would wait for their end for as long as the child
// waits in a read). Its files (the library's) stay open; standard input and output become /dev/null.
void CloseStreamsBut(int keep) {
    if (const int null = ::open("/dev/null", O_RDWR); null >= 0) {
        for (int fd = 0; fd <= 2; ++fd)
            ::dup2(null, fd);
        if (null > 2)
            ::close(null);
    }
    const int folder = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    int found[1024];
    int count = 0;
    char entries[4096];
    for (long n; (n = ::syscall(SYS_getdents64, folder, entries, sizeof entries)) > 0;)
        for (long at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const char*>(entries + at);
            const unsigned short length = *reinterpret_cast<const unsigned short*>(entry + 16);
            const char* name = entry + 19;
            if (name[0] >= '0' && name[0] <= '9' && count < 1024)
                found[count++] = std::atoi(name);
            at += length;
        }
    ::close(folder);
    for (int k = 0; k < count; ++k) {
        struct stat info {};
        if (found[k] > 2 && found[k] != keep && found[k] != folder && ::fstat(found[k], &info) == 0 &&
            (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)))
            ::close(found[k]);
    }
}

// The child: reads what it is asked into the shared buffer and answers whether all was read, until the
// parent goes.
[[noreturn]] void ServeReads(const TBoundedReads::TRead& read, int socket, unsigned char* buffer) {
    for (;;) {
        TRequest request{};
        if (!TransferAll(socket, &request, sizeof request, false))
            ::_exit(0);
        int32_t answer = read(request.Sector, request.Count, buffer) ? 1 : 0;
        if (!TransferAll(socket, &answer, sizeof answer, true))
            ::_exit(0);
    }
}

} // namespace

int64_t TBoundedReads::HungSector(const QString& disc) {
    const std::lock_guard lock(HungGuard);
    const auto found = HungDiscs().find(disc);
    return found == HungDiscs().end() ? -1 : found->second;
}

bool TBoundedReads::Start(const TRead& read) {
    void* buffer = ::mmap(nullptr, kBufferBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    int pair[2];
    if (buffer == MAP_FAILED)
        return false;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        ::munmap(buffer, kBufferBytes);
        return false;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        TakeReadingChildSignals();
        ::close(pair[0]);
        CloseStreamsBut(pair[1]);
        ServeReads(read, pair[1], static_cast<unsigned char*>(buffer));
    }
    ::close(pair[1]);
    if (child < 0) {
        ::close(pair[0]);
        ::munmap(buffer, kBufferBytes);
        return false;
    }
    FChild = child;
    FSocket = pair[0];
    FBuffer = static_cast<unsigned char*>(buffer);
    return true;
}

void TBoundedReads::End() {
    if (FChild > 0) {
        // An idle child ends as its socket closes (one left in a read was given up before: GiveUp).
        ::close(FSocket);
        ::munmap(FBuffer, kBufferBytes);
        ReapWhenGone(FChild);
    }
    FChild = -1;
    FSocket = -1;
    FBuffer = nullptr;
    FHungAt = -1;
    FStopped = false;
}

// Leaves the child to its read: a read stopped is ended where it can be; one not answered is left to come
// back, and the child then ends, finding its socket closed.
void TBoundedReads::GiveUp() {
    const bool hung = FHungAt >= 0;
    if (!hung)
        ::kill(FChild, SIGKILL);
    ::close(FSocket);
    ::munmap(FBuffer, kBufferBytes);
    const QString disc = FDisc;
    ReapWhenGone(FChild, [disc, hung] { // the read came back: the disc answers again
        if (!hung)
            return;
        const std::lock_guard lock(HungGuard);
        HungDiscs().erase(disc);
    });
    FChild = -1;
    FSocket = -1;
    FBuffer = nullptr;
}

bool TBoundedReads::Read(const TRead& read, uint32_t sector, int count, unsigned char* into) {
    if (FHungAt >= 0 || FStopped || count <= 0)
        return false;
    if (const int64_t hung = HungSector(FDisc); hung >= 0) {
        FHungAt = hung;
        return false;
    }
    if (FChild < 0 && !Start(read))
        return read(sector, count, into); // no child can be made: the read is made here, unbounded
    for (int done = 0; done < count;) {
        const int part = std::min(count - done, kMostSectors);
        if (!ReadPart(sector + uint32_t(done), part, into + size_t(done) * kSectorBytes))
            return false;
        done += part;
    }
    return true;
}

bool TBoundedReads::ReadPart(uint32_t sector, int count, unsigned char* into) {
    TRequest request{sector, count};
    if (!TransferAll(FSocket, &request, sizeof request, true)) {
        End(); // the child is gone; the next read makes another
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + FBound;
    for (;;) {
        pollfd answer{FSocket, POLLIN, 0};
        const int ready = ::poll(&answer, 1, kSliceMs);
        if (ready > 0)
            break;
        if (ready < 0 && errno != EINTR) {
            End();
            return false;
        }
        if (FStop && *FStop) {
            FStopped = true;
            GiveUp();
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            FHungAt = int64_t(sector) + FBase;
            {
                const std::lock_guard lock(HungGuard);
                HungDiscs().emplace(FDisc, FHungAt);
            }
            GiveUp();
            return false;
        }
        if (FPump)
            FPump();
    }
    int32_t read = 0;
    if (!TransferAll(FSocket, &read, sizeof read, false)) {
        End();
        return false;
    }
    if (read)
        std::memcpy(into, FBuffer, size_t(count) * kSectorBytes);
    return read != 0;
}

QString HungReadText(int64_t sector, std::chrono::milliseconds bound) {
    return QStringLiteral(": the drive did not answer a read at sector %1 within %2 s, so the reading was ended "
                          "(the drive may need to be taken out and put back)")
        .arg(sector)
        .arg(double(bound.count()) / 1000);
}
