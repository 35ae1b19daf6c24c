#pragma once

#include "convert/encoders/ProgressTracker.h"
#include "profiles/Preferences.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

struct TTaskNode;
struct TRowJob;
class TRunServices;
enum class TRowOutcome;

// The command lines of one row, as they are started. An engine of one encoder has no stage one: StageTwo is
// its encoder's.
struct TItemCommands {
    QString OutputPath;
    QStringList StageOne;
    QStringList StageTwo;
    QStringList Notes; // what the output will not hold as the row asks
};

// A way of making a row's output from the disc. The run hands each checked row to its engine, which makes
// the output under a partial name, checks it and puts it in place; the run does everything the rows share.
class TEngine {
public:
    virtual ~TEngine() = default;

    // Why the engine cannot make what the profile asks for; empty when it can.
    virtual QString Refusal(const QString& profileName) const {
        Q_UNUSED(profileName);
        return {};
    }
    // Before the first row, once the work folder is settled; false when the run cannot go on (said already).
    virtual bool BeginRun() { return true; }
    // After the last row, before the run's closing message.
    virtual void EndRun() {}
    // The run's work file while the engine has one.
    virtual QString WorkFile() const { return {}; }

    virtual TProgressTracker::TMode ProgressMode() const = 0;
    // Whether rows of these lengths may be converted side by side, each on a thread of its own.
    virtual bool RowsSideBySide(const std::vector<double>& lengths) const {
        Q_UNUSED(lengths);
        return false;
    }
    // The command lines the row would start, started nothing.
    virtual TItemCommands Plan(const TTaskNode& item, const QString& output, const QString& stageOneText,
                               const QString& stageTwoText) = 0;
    virtual TRowOutcome Convert(TRowJob& job) = 0;
};

// The engine of the kind asked: the one place engines are chosen.
std::unique_ptr<TEngine> MakeEngine(TPreferences::TEngine kind, TRunServices& run);
