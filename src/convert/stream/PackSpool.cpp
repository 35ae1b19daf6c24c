/*
 * Keeps the sound and sub-picture packs that several pieces read side by side, each piece in its
 * own file in the folder, and hands them out as one stream, piece after piece, to one or more
 * readers, each with its own cursor. Add writes outside the lock and only then raises the piece's
 * Written count under FGuard, so Read can pread everything below Written without holding the lock.
 * End lets a cursor move on to the next piece once it has handed out all of the current one. The
 * first error is kept, and Read then returns -1 once reader 0's prefix is used up.
 */
#include "PackSpool.h"

#include "convert/stream/ProgramStreamPacks.h"

#include <QtGlobal>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The opening packs of the first piece that keep their pictures: what the encoder looks at to find the
// stream's start, as TDvdStreamReader's lead is measured.
constexpr int kOpeningVideoPacks = 512;

// write may take fewer bytes than asked, so the loop goes on from where it stopped; a signal's
// interruption is retried, while an error or a write of nothing gives false.
bool WriteWhole(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        const ssize_t wrote = ::write(fd, data, size);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        data += wrote;
        size -= size_t(wrote);
    }
    return true;
}

} // namespace

// Negative parts gives no pieces; readers is raised to at least 1, so reader 0's cursor always
// exists. Files are named from 1 (sound-1.mpg for piece 0) and truncated. A file that cannot be
// opened keeps Fd at -1, so Add reports a failure for that piece.
TPackSpool::TPackSpool(const QString& folder, int parts, int readers)
    : FParts(size_t(std::max(parts, 0))), FCursors(size_t(std::max(readers, 1))) {
    for (size_t k = 0; k < FParts.size(); ++k) {
        const QByteArray path = (folder + QStringLiteral("/sound-%1.mpg").arg(k + 1)).toLocal8Bit();
        FParts[k].Fd = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (FParts[k].Fd < 0)
            Fail(QString::fromLocal8Bit(path) + ": " + qt_error_string(errno));
    }
    // Only the first piece keeps any picture packs; every later piece starts with none left and
    // drops them all.
    if (!FParts.empty())
        FParts[0].VideoPacksLeft = kOpeningVideoPacks;
}

TPackSpool::~TPackSpool() {
    for (const TPart& part : FParts)
        if (part.Fd >= 0)
            ::close(part.Fd);
}

// Only the first error is kept, so later ones cannot hide the cause.
void TPackSpool::Fail(const QString& error) {
    if (FError.isEmpty())
        FError = "the sound of the pieces cannot be kept: " + error;
}

// An unknown piece or a count of 0 or less is ignored.
void TPackSpool::Add(int part, const unsigned char* packs, int count) {
    if (part < 0 || size_t(part) >= FParts.size() || count <= 0)
        return;
    TPart& p = FParts[size_t(part)];
    // Only this part's reader writes its file, one call after the other: the lock guards the counts.
    qint64 added = 0;
    bool ok = p.Fd >= 0;
    int error = 0;
    // Neighbouring kept packs go out in one write. For sound, picture (none left), sound: a run of
    // 1 is written, a run of 0 skips the picture, then the last pack is written alone.
    for (int i = 0; i < count && ok;) {
        int run = 0; // packs kept, one after the other
        while (i + run < count) {
            const bool picture = CarriesPicture(packs + qsizetype(i + run) * kPackBytes);
            if (picture && p.VideoPacksLeft <= 0)
                break;
            if (picture)
                --p.VideoPacksLeft;
            ++run;
        }
        if (run > 0) {
            ok = WriteWhole(p.Fd, packs + qsizetype(i) * kPackBytes, size_t(run) * kPackBytes);
            if (ok)
                added += qint64(run) * kPackBytes;
            else
                error = errno;
        }
        // A run of 0 means the pack at i is a dropped picture: stepping by 1 passes it.
        i += std::max(run, 1);
    }
    // Written is raised only after the bytes are in the file, and only by the runs that were
    // written.
    std::lock_guard<std::mutex> lock(FGuard);
    if (!ok)
        Fail(QStringLiteral("writing piece %1's sound: %2").arg(part + 1).arg(qt_error_string(error)));
    p.Written += added;
    FChanged.notify_all();
}

void TPackSpool::End(int part) {
    std::lock_guard<std::mutex> lock(FGuard);
    if (part >= 0 && size_t(part) < FParts.size())
        FParts[size_t(part)].Ended = true;
    FChanged.notify_all();
}

qint64 TPackSpool::Read(char* into, qint64 maxBytes, const std::atomic<bool>& stop, int reader) {
    std::unique_lock<std::mutex> lock(FGuard);
    if (reader < 0 || size_t(reader) >= FCursors.size())
        return 0;
    // The prefix comes before everything else, a piece at a time, as maxBytes allows.
    if (reader == 0 && !FPrefix.isEmpty()) {
        const qint64 size = std::min<qint64>(maxBytes, FPrefix.size());
        std::memcpy(into, FPrefix.constData(), size_t(size));
        FPrefix.remove(0, size);
        return size;
    }
    TCursor& cursor = FCursors[size_t(reader)];
    for (;;) {
        if (!FError.isEmpty())
            return -1;
        // A cursor past the last piece means every piece has ended and been handed out.
        if (stop || cursor.Part >= FParts.size())
            return 0;
        TPart& part = FParts[cursor.Part];
        if (part.Written > cursor.HandedOut) {
            const qint64 size = std::min(maxBytes, part.Written - cursor.HandedOut);
            const int fd = part.Fd;
            const qint64 at = cursor.HandedOut;
            lock.unlock(); // the bytes up to Written are in the file: the writer only adds after them
            const ssize_t got = ::pread(fd, into, size_t(size), at);
            lock.lock();
            // A read of 0 bytes means the file holds fewer bytes than Written counts.
            if (got <= 0) {
                Fail(QStringLiteral("reading piece %1's sound back: %2")
                         .arg(cursor.Part + 1)
                         .arg(got < 0 ? qt_error_string(errno) : QStringLiteral("the file is short")));
                return -1;
            }
            cursor.HandedOut += got;
            return got;
        }
        // The next piece is begun only after this one has ended and all its bytes are handed out,
        // which keeps the pieces in order.
        if (part.Ended) {
            ++cursor.Part;
            cursor.HandedOut = 0;
            continue;
        }
        // The timed wait lets stop be seen even when nothing notifies.
        FChanged.wait_for(lock, std::chrono::milliseconds(50));
    }
}

QString TPackSpool::ErrorText() const {
    std::lock_guard<std::mutex> lock(FGuard);
    return FError;
}

qint64 TPackSpool::BytesAdded() const {
    std::lock_guard<std::mutex> lock(FGuard);
    qint64 total = 0;
    for (const TPart& part : FParts)
        total += part.Written;
    return total;
}
