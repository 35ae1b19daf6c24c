#pragma once

#include "convert/stream/DvdStreamReader.h"

#include <QString>
#include <atomic>
#include <functional>
#include <thread>

class TPackSpool;

// Feeds the reader's stream into the encoder's standard input from a thread of its own, writing straight
// into the pipe the encoder reads, so that the window's thread copies nothing. Made before the encoder: the
// encoder's standard input is InputFd(). Start() once it runs. The pipe is closed when the stream ends, so
// the encoder sees the end of its input; the writing also ends when the encoder closes its input (it has
// ended) and soon after Stop(), even when the encoder reads nothing.
class TDirectFeeder {
public:
    explicit TDirectFeeder(TDvdStreamReader& reader);
    explicit TDirectFeeder(TPackSpool& spool); // the sound of a row's pieces
    ~TDirectFeeder(); // stops and waits for the writing
    TDirectFeeder(const TDirectFeeder&) = delete;
    TDirectFeeder& operator=(const TDirectFeeder&) = delete;

    int InputFd() const { return FReadEnd; } // -1 when the pipe could not be made: ErrorText() says why
    void Start();
    void Stop();
    bool Writing() const { return FWriting; } // the thread has not ended yet (a read may hold it up)
    void Finish(); // waits for the writing to end
    bool Failed() const { return FFailed; } // the disc could not be read: ErrorText() says where
    QString ErrorText() const { return FError; }
    // What the row's failure says: where the disc cannot be read, or that its packs are scrambled.
    QString Problem() const;

    // Set before Start. ReadOn: once the encoder has all it wants, the stream is still read to its end
    // (its packs are wanted elsewhere too). Ended: called on the writing thread once it is done.
    bool ReadOn = false;
    std::function<void()> Ended;

private:
    // Writes the rest of the stream to fd until it ends, stop becomes true or the far end closes the pipe.
    // False on a read error or a failed write other than a closed pipe. A descriptor that does not block is
    // waited on, so that stop ends the writing soon even while the far end reads nothing.
    bool WriteAll(int fd, const std::atomic<bool>& stop);

    void MakePipe();

    std::function<qint64(char*, qint64)> FRead;
    std::function<void(bool)> FReadsOn; // the reader reads on, or waits for the encoder or has ended
    std::function<QString()> FReadError;
    std::function<bool()> FReadEncrypted;
    int FReadEnd = -1, FWriteEnd = -1;
    std::atomic<bool> FStop = false, FWriting = false;
    std::thread FThread;
    bool FFailed = false;
    bool FEncrypted = false; // the stream met a scrambled pack
    QString FError;
};
