/*
 * Filters a stream's packs on the feeder's thread into chunks of whole packs and queues them for
 * one reader, which takes them in order.
 */
#include "SubPictureQueue.h"

#include "convert/stream/ProgramStreamPacks.h"

#include <chrono>
#include <cstring>

void TSubPictureQueue::Add(const unsigned char* packs, int count) {
    QByteArray kept;
    bool timed = false;
    for (int i = 0; i < count; ++i) {
        const unsigned char* pack = packs + qsizetype(i) * kPackBytes;
        int64_t earliest = -1, video = -1;
        // The first pack that carries a time counts only once per Add call, and FirstTimestamps is
        // no longer called after it. While opening packs remain, they are kept without testing.
        const bool keep = FOpeningLeft > 0 || CarriesSubPicture(pack) ||
                          (!timed && (timed = FirstTimestamps(pack, 1, earliest, video)));
        if (FOpeningLeft > 0)
            --FOpeningLeft;
        if (keep)
            kept.append(reinterpret_cast<const char*>(pack), kPackBytes);
    }
    if (kept.isEmpty())
        return;
    std::lock_guard lock(FGuard);
    FChunks.push_back(std::move(kept));
    FChanged.notify_all();
}

void TSubPictureQueue::End() {
    std::lock_guard lock(FGuard);
    FEnded = true;
    FChanged.notify_all();
}

qint64 TSubPictureQueue::Read(char* into, qint64 maxBytes, const std::atomic<bool>& stop) {
    std::unique_lock lock(FGuard);
    for (;;) {
        if (stop)
            return 0;
        if (!FChunks.empty()) {
            const QByteArray& front = FChunks.front();
            // Rounded down to whole packs, so 5000 bytes asked gives at most 4096. Chunks are
            // whole packs, so FFrontRead always stays on a pack boundary.
            const qint64 size = std::min<qint64>(maxBytes / kPackBytes * kPackBytes, front.size() - FFrontRead);
            std::memcpy(into, front.constData() + FFrontRead, size_t(size));
            FFrontRead += size;
            if (FFrontRead >= front.size()) {
                FChunks.pop_front();
                FFrontRead = 0;
            }
            return size;
        }
        if (FEnded)
            return 0;
        FChanged.wait_for(lock, std::chrono::milliseconds(50));
    }
}
