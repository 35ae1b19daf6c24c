#pragma once

#include <QByteArray>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

// The sub-pictures of a row's stream, handed from the reader that feeds the encoder to the reading of the
// subtitles as text beside it, so that the disc is read once. Of the packs it is given it keeps the stream's
// opening ones whole (they tell where the stream's time begins), then the sub-picture packs and, of each
// stretch, the first pack that carries a time (it tells how far the reading has got): a small part of the
// disc, so the reading of the text may fall behind without holding up the encoder.
class TSubPictureQueue {
public:
    // From the reader's thread: count packs the stream passes on.
    void Add(const unsigned char* packs, int count);
    // No more packs come (the stream has ended, however).
    void End();
    // What was kept, in order, a whole number of packs at a time: waits until there is some, the stream has
    // ended (0) or stop (0).
    qint64 Read(char* into, qint64 maxBytes, const std::atomic<bool>& stop);

private:
    std::mutex FGuard;
    std::condition_variable FChanged;
    std::deque<QByteArray> FChunks;
    qsizetype FFrontRead = 0; // of the first chunk's bytes
    int FOpeningLeft = 64;    // opening packs still kept whole
    bool FEnded = false;
};
