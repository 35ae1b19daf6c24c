#pragma once

#include <cstddef>
#include <functional>
#include <sys/types.h>

// What the program's reading children share: a child process reads the disc for a parent that waits for
// each read within a bound. A child rather than a thread: a process whose thread waits in a read the drive
// never answers cannot end until the read does, which would hang the program's exit.

// Sends or receives size bytes over a socket whole; false when the other end is gone.
bool TransferAll(int socket, void* data, size_t size, bool sending);
// In the child: the terminal's signals are the program's to answer (it stops the run and ends the child);
// a plain kill ends it.
void TakeReadingChildSignals();
// Waits for child off this thread (it goes only when the kernel lets its read go), then calls then.
void ReapWhenGone(pid_t child, std::function<void()> then = {});
