#pragma once

#include "DiscRescue.h"

#include <QString>
#include <chrono>
#include <memory>

// Reads a drive (a block device) or an image file for a copy. The reads are made by a child process and
// waited for within a bound: a drive that hangs in a read (some do, for minutes, on a bad disc) ends the
// copy after the bound instead of hanging it, and Stop is answered while a slow read is under way. A read
// given up that way is left to the child, which is ended (it goes when the kernel lets its read go); the
// reader takes no more reads after it. A child rather than a thread: a process whose thread waits in such
// a read cannot end until the read does, which would hang the program's exit after the copy has said why
// it ended.
//
// A drive is read with O_DIRECT where it allows, so the kernel's read-ahead neither widens a failure
// (one bad sector failing the pages around it) nor serves a later run from its cache.
class TSectorReader : public TSectorSource {
public:
    // Opens path; nothing, and why (naming it), when it cannot be opened or its size cannot be learnt.
    static std::unique_ptr<TSectorReader> Open(const QString& path, std::chrono::milliseconds bound,
                                               const std::atomic<bool>& stop, QString* why);
    ~TSectorReader() override;

    qint64 Size() const override { return FSize; }
    TReadOutcome Read(qint64 pos, qint64 bytes, char* into) override;
    // The error number of the last read that did not read (EIO, ENODEV, ...); 0 for a timeout or a stop.
    int LastError() const { return FLastError; }

private:
    TSectorReader() = default;
    void Abandon();

    QString FPath;
    qint64 FSize = 0;
    std::chrono::milliseconds FBound{0};
    const std::atomic<bool>* FStop = nullptr;
    int FChild = -1;         // the reading process
    int FSocket = -1;        // requests to it, answers from it
    char* FBuffer = nullptr; // shared with the child; aligned for O_DIRECT
    bool FBroken = false;
    int FLastError = 0;
};
