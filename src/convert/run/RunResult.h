#pragma once

#include "convert/stream/DamagedReads.h"
#include "profiles/ProfileModel.h"

#include <QString>
#include <QStringList>
#include <vector>

// What Start takes from the window at the moment it is pressed.
struct TRunSettings {
    QString OutputDirText; // the output path box
    QString ProfileName;   // the profile list's text
    TParamGrids Grids;     // the main window's parameter rows
};

struct TItemFailure {
    QString Output;  // the output file name
    QString Problem; // which encoder failed and how, with the last lines it wrote
};

struct TRunResult {
    enum TOutcome { Refused, Completed, CompletedWithFailures, Cancelled, LaunchFailed };
    TOutcome Outcome = Refused;
    std::vector<TItemFailure> Failures;
    QStringList Outputs; // files written, in order
    QStringList Skipped; // output file names the user chose not to overwrite
    QStringList Notes;   // what the run could not check
    std::vector<TDamagedRow> Damaged; // rows made with parts of the disc that could not be read

    // Items failed and none was made: the run is worded as a failure.
    bool AllFailed() const { return !Failures.empty() && Outputs.isEmpty(); }
};
