#pragma once

#include <QString>
#include <QStringList>

// The files a run makes for itself (its work file, its partial output files, the folder of a row's pieces,
// its folders of links to the disc and of copies of its information files) carry the run's mark in their
// names, "velloric-<token>", and the run holds its lock in every folder where it makes them (RunLock.h).
// A later run removes what a killed one left: only names of these exact forms, only of runs whose lock it
// can take itself, only regular files and named pipes, and in a folder only what the run puts there. Never
// anything behind a link, never a live run's files, whatever process-id namespace or machine it runs on.
namespace RunLeftovers {

// The unique-name patterns of a run's files ("XXXXXX" is made unique when the file is created).
QString WorkFilePattern(); // temp-<mark>-XXXXXX.avi
QString PartialFilePattern(const QString& stem,
                           const QString& extension); // <stem>.partial-<mark>-XXXXXX<ext>
QString ViewFolderTemplate();                         // <temp>/velloric-view-<token>-XXXXXX
QString InfoFolderTemplate();                         // <temp>/velloric-info-<token>-XXXXXX
// <folder>/.<stem>.pieces-<mark>-XXXXXX. The folder is made by the caller right after; the run's lock in
// folder is kept while a folder of its pieces is there.
QString PiecesFolderTemplate(const QString& folder, const QString& stem);

// Removes what gone runs left in folder. Returns the paths removed.
QStringList RemoveLeftovers(const QString& folder);
// The same for the work folder, the output folder, and the temporary folder (folders of links and of copies).
QStringList RemoveWorkLeftovers(const QString& workFolder);
QStringList RemovePartialLeftovers(const QString& outputFolder);
QStringList RemoveViewLeftovers();

} // namespace RunLeftovers
