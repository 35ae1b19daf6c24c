#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <sys/types.h>

// Makes a disc's reads in a child process of their own and waits for each within a bound, so that a drive
// that never answers a read holds its reader up for no longer than that. Nothing ends a read the kernel
// waits on: the child is then left to it (it goes when the read does), and the disc is taken as hung, by
// this reader and by every other one of the program, until then. While a read is waited for, the caller's
// events may go on being handled, and Stop ends the wait.
class TBoundedReads {
public:
    // Runs in the child, on the state the program had when the child was made: it may use what was open
    // then (the library's files), and only system calls and memory of its own.
    using TRead = std::function<bool(uint32_t sector, int count, unsigned char* into)>;

    TBoundedReads() = default;
    ~TBoundedReads() { End(); }
    TBoundedReads(const TBoundedReads&) = delete;
    TBoundedReads& operator=(const TBoundedReads&) = delete;

    void SetBound(std::chrono::milliseconds bound) { FBound = bound; }
    std::chrono::milliseconds Bound() const { return FBound; }
    // The disc the reads are of (its path): a disc found hung before is not read again. base: where the
    // sectors read lie on the disc, for telling them.
    void SetDisc(const QString& disc, uint32_t base = 0) {
        FDisc = disc;
        FBase = base;
    }
    // pump: called every few hundredths of a second while a read is waited for (the window's events);
    // stop: a wait ends when it is set.
    void SetWaiting(std::function<void()> pump, const std::atomic<bool>* stop) {
        FPump = std::move(pump);
        FStop = stop;
    }

    // Reads count sectors at sector into into through read, which the first read hands to the child (it
    // must stay the same until End): false when they could not be read, when the disc is hung or when Stop
    // ended the wait.
    bool Read(const TRead& read, uint32_t sector, int count, unsigned char* into);

    // The disc's sector where the read began that was not answered within the bound (by this reader or,
    // for the same disc, another one); -1 while none was.
    int64_t HungAt() const { return FHungAt; }
    bool Stopped() const { return FStopped; }
    // Ends the child (before what it reads is closed) and forgets a hung or stopped read.
    void End();

    // The disc's sector of the unanswered read of the disc at path, -1 when none is left waiting.
    static int64_t HungSector(const QString& disc);

private:
    bool Start(const TRead& read);
    bool ReadPart(uint32_t sector, int count, unsigned char* into);
    void GiveUp();

    pid_t FChild = -1;
    int FSocket = -1;
    unsigned char* FBuffer = nullptr; // shared with the child
    std::chrono::milliseconds FBound{std::chrono::seconds(60)};
    QString FDisc;
    uint32_t FBase = 0;
    std::function<void()> FPump;
    const std::atomic<bool>* FStop = nullptr;
    int64_t FHungAt = -1;
    bool FStopped = false;
};

// ": the drive did not answer a read at sector N within S s, ...": why a reading was ended.
QString HungReadText(int64_t sector, std::chrono::milliseconds bound);
