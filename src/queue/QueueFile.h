#pragma once

#include "QueueEntry.h"

#include <QString>
#include <vector>

// The queue as a JSON file of its own, kept across the program's restarts.

// Writes the entries to path through a temporary file renamed over the old one, so a failed write loses
// nothing; false with error saying why.
bool SaveQueueFile(const QString& path, const std::vector<TQueueEntry>& entries, QString& error);

// Reads the entries at path. A missing file is an empty queue; a file that cannot be read or is not a queue
// gives false with error saying why, and entries empty. An entry that was converting when the program
// ended comes back as stopped.
bool LoadQueueFile(const QString& path, std::vector<TQueueEntry>& entries, QString& error);
