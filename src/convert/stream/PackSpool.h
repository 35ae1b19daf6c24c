#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

// The sound and sub-pictures of a row made in pieces, gathered from the pieces' own readers as they read
// the disc, so that the disc is read once: each piece's packs go to a file of its own in a folder, and one
// stream hands them out in the pieces' order, a piece's packs as they come, then the next piece's. Packs
// that carry a picture are left out (they are most of the disc), but for the first piece's opening ones,
// which tell the encoder the stream's start as the disc's does.
class TPackSpool {
public:
    // parts: how many pieces add packs; readers: how many read the stream, each at its own pace (the
    // sound's encoder, the reading of the subtitles as text). ErrorText() tells of a file that could not
    // be made.
    TPackSpool(const QString& folder, int parts, int readers = 1);
    ~TPackSpool();
    TPackSpool(const TPackSpool&) = delete;
    TPackSpool& operator=(const TPackSpool&) = delete;

    // What the stream begins with, before any disc pack. Set before reading.
    void SetPrefix(const QByteArray& prefix) { FPrefix = prefix; }
    // From the reader of piece part, on its feeder's thread: count packs passed on to its encoder.
    void Add(int part, const unsigned char* packs, int count);
    // Piece part has no more packs to add (its reading has ended, whatever the outcome).
    void End(int part);

    // The stream as reader (from 0) reads it: waits until there is something to hand out, every part has
    // ended (0), or stop (0). -1 when a part's file could not be written or read: ErrorText() says why. The
    // prefix goes to reader 0 alone.
    qint64 Read(char* into, qint64 maxBytes, const std::atomic<bool>& stop, int reader = 0);
    QString ErrorText() const;
    qint64 BytesAdded() const; // the bytes kept so far, every part's

private:
    struct TPart {
        int Fd = -1;
        qint64 Written = 0;
        bool Ended = false;
        int VideoPacksLeft = 0; // opening packs of a picture still kept
    };
    void Fail(const QString& error);

    mutable std::mutex FGuard;
    std::condition_variable FChanged;
    std::vector<TPart> FParts;
    struct TCursor {
        size_t Part = 0;      // the part being handed out
        qint64 HandedOut = 0; // of its bytes
    };
    QByteArray FPrefix;
    std::vector<TCursor> FCursors; // each reader's
    QString FError;
};
