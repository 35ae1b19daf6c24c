#pragma once

#include "DiscRescue.h"

#include <QString>
#include <chrono>
#include <memory>

// Reads a drive (a block device) or an image file for a copy. Each read is made on a thread of its own
// and waited for within a bound: a drive that hangs in a read (some do, for minutes, on a bad disc) ends
// the copy after the bound instead of hanging it, and Stop is answered while a slow read is under way. A
// read given up that way is left to finish on its thread, which then closes its own copy of the file; the
// reader takes no more reads after it.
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

    struct TShared;

private:
    TSectorReader() = default;
    QString FPath;
    qint64 FSize = 0;
    std::chrono::milliseconds FBound{0};
    const std::atomic<bool>* FStop = nullptr;
    std::shared_ptr<TShared> FShared;
    bool FBroken = false;
    int FLastError = 0;
};
