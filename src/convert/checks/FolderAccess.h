#pragma once

#include <QString>

// Empty when a file can be made in the folder; otherwise the message for the user, naming the folder and
// why ("Read-only file system", "Permission denied"). what: "output folder", "work folder". The folder is
// tried by making a file in it and removing it again, which sees what a look at the permission bits
// misses: a file system mounted read-only, a full quota, a root that may not write to a network share.
QString FolderWriteProblem(const QString& folder, const QString& what);
