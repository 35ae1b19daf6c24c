#pragma once

#include <QString>

// A run's presence in a folder. Everything a run makes for itself carries its mark in its name (the
// program's tag and a random token the process draws once), and in each folder where it makes something
// the run holds an exclusive lock (flock) on a file of its own, ".velloric-run-<token>.lock", for as long
// as anything of it may be there. Another run takes a run's leftovers only once it holds that lock itself:
// while the run lives, in whatever process-id namespace, container or machine, the lock is taken, and the
// kernel (or the file server) frees it when the run dies, however it dies.
//
// The lock is released and its file removed when the last hold on the folder goes. The encoders make some
// of the run's files themselves (FFmpeg creates the output under a name the run has just freed; a named
// pipe cannot be opened without changing what its two ends see), so the lock is on one file per folder,
// never on the files themselves: it is held from before the first of them is made until after the last is
// gone.
//
// On NFS, flock is carried out as a byte-range lock by the server (NFSv4, or NFSv3 with the lock manager):
// runs on other machines see each other's locks. A share mounted with "nolock" keeps locks on each client
// only, so a run on another machine looks gone there; a filesystem that takes no locks at all (ENOLCK)
// makes every run's files look held, and nothing is removed from it.
namespace RunLock {

// This process's token: 12 lower-case letters and digits, drawn from the system's random source.
QString Token();
// ".velloric-run-<token>.lock"
QString LockFileName(const QString& token);
// The fixed part of every mark: "velloric-<token>".
QString Mark(const QString& token);

// Keeps this run's lock in folder for as long as an entry of the folder matches pattern (a regular
// expression on names): for folders an encoder fills, which the program itself does not hold. Looked at
// whenever a hold is released and before leftovers are looked for.
void HoldWhile(const QString& folder, const QString& pattern);

// Lets go of the folders whose HoldWhile pattern matches nothing any more.
void Sweep();

// Whether the run whose lock file is at path is gone: its lock can be taken. When it can, the lock is kept
// (fd is set) until Forget, so that the run's things can be removed while no one else takes them.
bool TakeGoneRunsLock(const QString& path, int& fd);
// Removes the lock file (when it is still the one locked) and lets go of the lock.
void Forget(const QString& path, int fd);

} // namespace RunLock

// One hold on this run's lock in a folder. The first hold creates and locks the lock file, the last one
// releases the lock and removes the file.
class TRunHold {
public:
    TRunHold() = default;
    // Takes a hold on folder; Held() is false, with Error() naming the lock file and the reason, when the
    // lock file cannot be made.
    explicit TRunHold(const QString& folder);
    ~TRunHold() { Release(); }
    TRunHold(const TRunHold&) = delete;
    TRunHold& operator=(const TRunHold&) = delete;
    TRunHold(TRunHold&& other) noexcept;
    TRunHold& operator=(TRunHold&& other) noexcept;

    bool Held() const { return !FFolder.isEmpty(); }
    const QString& Error() const { return FError; }
    void Release();

private:
    QString FFolder;
    QString FError;
};
