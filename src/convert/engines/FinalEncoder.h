#pragma once

#include "convert/encoders/StallWatch.h"
#include "convert/encoders/WorkFile.h"

#include <QString>
#include <QStringList>
#include <functional>

struct TRowJob;
class TStallWatch;

// The encoder that writes a row's output, whatever the engine: started on a partial file beside the output,
// read to its end with its progress shown and watched, then checked (its exit, its streams' lengths) and put
// in place. A failed or stopped row leaves no broken file and never touches one that was there.
class TFinalEncoder {
public:
    explicit TFinalEncoder(TRowJob& job) : FJob(job) {}

    // Creates the partial file and starts the encoder with the arguments made for its path; inputFd (when not
    // -1) is its standard input. False, with the row's problem set, when either fails; LaunchFailed() says
    // the encoder could not be started at all, which ends the run.
    bool Start(const std::function<QStringList(const QString&)>& argumentsFor, int inputFd = -1);
    bool LaunchFailed() const { return FLaunchFailed; }
    // Reads its output to the end, showing and watching the progress; false when it stalled.
    bool Read(TStallWatch& watch);
    // Once its output has ended: its exit, its streams' lengths, the partial file put in place at the row's
    // output (or, where another run took the name meanwhile, as the overwrite policy says). encoder: how a
    // failure names it.
    bool Finish(const QString& encoder);

    const TOwnedFile& Partial() const { return FPartial; }
    const QStringList& Arguments() const { return FArguments; }
    // What the file is measured against, where it is not what this encoder was asked for (a join of pieces
    // holds what the one pass would); empty: its own arguments.
    QStringList CheckedArguments;
    // Called as the encoder's output is read and while it is silent, with the row's stall watch.
    std::function<void(TStallWatch&)> Tick;

private:
    bool CheckStreamLengths(const QStringList& arguments);
    void MendDisplaySize(const QStringList& arguments);
    bool MendSubtitleTracks();

    TRowJob& FJob;
    TOwnedFile FPartial;
    QStringList FArguments;
    bool FLaunchFailed = false;
};
