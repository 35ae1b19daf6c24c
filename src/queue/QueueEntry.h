#pragma once

#include "profiles/ProfileModel.h"

#include <QString>
#include <vector>

// One checked row of a queued disc with the choices it was given in the window.
struct TQueuedRow {
    int Title = 0;   // the title's number on the disc
    int Chapter = 0; // the chapter's number in its title; 0 for the whole title
    int AudioIndex = 0;
    int AudioLanguageIndex = 0;
    int SubtitleIndex = 0;
    int AngleIndex = 0;
    QString StartText, EndText; // the trimmed range as it was typed; both empty: the whole row
};

// A disc waiting in the queue: where it is, which of its rows are converted with which choices, the
// profile with its parameter rows, the output folder, and how its conversion went.
struct TQueueEntry {
    enum TState { Waiting, Converting, Done, Failed, Skipped, Stopped };

    QString Disc;         // the folder, image or device it was opened from
    QString Name;         // the disc as the queue shows it (its label, or its folder's name)
    QString Fingerprint;  // of its information files: another disc in the same place is not this one
    QString OutputPrefix; // the prefix its outputs are named with
    QString Drive;        // the drive that held it when it was put in (ejected when done, if asked); may be empty
    QString Profile;
    QString OutputDir;
    TParamGrids Grids; // the parameter rows as the window showed them
    std::vector<TQueuedRow> Rows;
    TState State = Waiting;
    QString Note; // why it failed or was skipped

    // "Title01, Title02 Chapter03"
    QString RowsText() const;
    // "Waiting", "Done", "Skipped: the disc is no longer there", ...
    QString StateText() const;
};
