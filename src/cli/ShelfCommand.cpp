/*
 * Implements the shelf subcommand with three verbs. plan expands each source into discs, loads
 * each disc to choose titles by the --rows rule, and names each row. It then tries the shared
 * options with a dry-run convert of the first row, refuses repeated names and writes the plan
 * file. run reads that plan and makes rows through RunConvertCommand, with TShelfLedger holding
 * each row's lock and keeping its outcome, so helper processes from --jobs or job-array tasks from
 * --index can share one plan. status prints each row's outcome from the ledger, with totals. Every
 * usage problem is thrown as TBadShelf and becomes exit 2 at the top.
 */
#include "ShelfCommand.h"

#include "cli/ConvertCommand.h"
#include "dvd/DiscLoader.h"
#include "dvd/DiscSource.h"
#include "dvd/DvdAccess.h"
#include "dvd/IfoReader.h"
#include "shelf/ShelfLedger.h"
#include "shelf/ShelfPlan.h"
#include "tasks/AppContext.h"
#include "tasks/AppPaths.h"
#include "tasks/NameTemplate.h"
#include "tasks/RowRules.h"
#include "tasks/TaskListModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

const char* const kShelfUsage =
    "  shelf plan SOURCE... --output DIR [options] -o PLAN   plan the rows of many discs: each SOURCE\n"
    "                           is a disc or a folder of images (.iso); PLAN is a JSON file\n"
    "    --rows main|titles|longer-than=MINUTES|episodes   which titles of each disc (default\n"
    "                           main); episodes are numbered across the discs, in order\n"
    "    --name TEMPLATE        the outputs' names from {label} {title} {chapter} {episode}\n"
    "                           {language} (default: the disc's names); two rows of one name are\n"
    "                           refused\n"
    "    --profile, --engine, --audio, --subtitles, --subtitle, --angle, --size, --work-dir,\n"
    "    --pieces, --parallel-rows, --read-errors, --most-seconds-lost, --read-timeout,\n"
    "    --no-chapters, --overlap   as for convert, for every row\n"
    "  shelf run PLAN [--jobs N] [--index K]   make the plan's rows not made yet, each once (a row\n"
    "                           that failed is tried again); --jobs N makes N at once; --index K\n"
    "                           makes row K alone (from 0: a task of a job array). What becomes of\n"
    "                           each row is kept in PLAN.outcomes. Exit codes as for convert\n"
    "  shelf status PLAN        each row: done, failed (and why) or pending\n";

namespace {

constexpr int ExitOk = 0, ExitFailed = 1, ExitBadInput = 2, ExitOutputClosed = 3, ExitDamaged = 4;

// Thrown for any problem that ends shelf with exit 2. RunShelfCommand catches it and prints
// Message.
struct TBadShelf {
    QString Message;
};

// convert's options that a plan hands to every row: those that take a value, and those that stand alone.
const QStringList kValueOptions{"--profile",        "--engine",        "--audio",       "--subtitles",
                                "--subtitle",       "--angle",         "--size",        "--work-dir",
                                "--pieces",         "--parallel-rows", "--read-errors", "--most-seconds-lost",
                                "--read-timeout"};
// Only options named in these two lists are copied into the plan; ParsePlanOptions refuses any
// other word that starts with a dash.
const QStringList kFlagOptions{"--no-chapters", "--overlap"};

// Output is absolute and ends with a slash. Options keeps convert's options in the order given,
// each value right after its option, ready to append to a convert command line.
struct TPlanOptions {
    QStringList Sources;
    QString Output, PlanPath, Name;
    TRowRule Rule;
    QStringList Options;
    int Audio = 0; // the audio track whose language {language} names
};

// Consumes its own copy of args from the front. value() takes the next word as the option's
// argument and throws when none is left. The --audio value is also kept as an index, where
// negatives and non-numbers become 0.
TPlanOptions ParsePlanOptions(QStringList args) {
    TPlanOptions o;
    const auto value = [&](const QString& option) {
        if (args.isEmpty())
            throw TBadShelf{option + " needs a value"};
        return args.takeFirst();
    };
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == "--output") {
            // Absolute, cleaned and ended with a slash. With /home/x as the current folder,
            // "out/../films" becomes "/home/x/films/".
            o.Output = QDir::cleanPath(QDir::current().absoluteFilePath(value(a))) + "/";
        } else if (a == "-o") {
            o.PlanPath = value(a);
        } else if (a == "--rows") {
            QString error;
            if (!ParseRowRule(value(a), o.Rule, error))
                throw TBadShelf{"--rows: " + error};
        } else if (a == "--name") {
            o.Name = value(a);
            if (const QString problem = NameTemplateProblem(o.Name); !problem.isEmpty())
                throw TBadShelf{"--name: " + problem};
        } else if (kValueOptions.contains(a)) {
            QString v = value(a);
            // Made absolute for the same reason as --output, as rows may run from another folder.
            if (a == "--work-dir")
                v = QDir::cleanPath(QDir::current().absoluteFilePath(v));
            if (a == "--audio")
                o.Audio = std::max(0, v.toInt());
            o.Options << a << v;
        } else if (kFlagOptions.contains(a)) {
            o.Options << a;
        } else if (a.startsWith("-")) {
            throw TBadShelf{"shelf plan: unknown argument '" + a + "' (see --help)"};
        } else {
            o.Sources << a;
        }
    }
    if (o.Sources.isEmpty() || o.Output.isEmpty() || o.PlanPath.isEmpty())
        throw TBadShelf{"shelf plan takes SOURCE..., --output DIR and -o PLAN (see --help)"};
    return o;
}

int Plan(const QStringList& args, const QString& programDir) {
    const TPlanOptions o = ParsePlanOptions(args);
    const TAppPaths paths = TAppPaths::ForProgramDir(programDir);
    // The profile's name is at at + 1, which always exists because value options are stored as a
    // pair.
    if (const int at = int(o.Options.indexOf("--profile")); at >= 0 && !paths.ProfileNames().contains(o.Options[at + 1]))
        throw TBadShelf{"no profile '" + o.Options[at + 1] + "' (velloric-cli profiles lists them)"};
    TShelfPlan plan;
    plan.Output = o.Output;
    plan.Options = o.Options;
    QStringList names;
    // Counts across all sources and discs and is incremented before use. The first episode row
    // therefore gets 1, and numbering carries on from one disc to the next.
    int episode = 0;
    for (const QString& source : o.Sources)
        for (const QString& found : DiscsOfSource(source)) {
            // Whole, so that the plan runs from any folder; a drive as it is named.
            const QString disc = DiscKindOf(found) == TDiscKind::Device ? found : QFileInfo(found).absoluteFilePath();
            if (DiscKindOf(disc) == TDiscKind::Other)
                throw TBadShelf{NotADiscText(disc)};
            // Each disc gets a fresh context and task model, so nothing from one disc's load
            // carries into the next.
            TAppContext context;
            context.SetProgramDir(programDir);
            TTaskListModel tasks(context);
            auto library = CreateDvdReadAccess();
            try {
                const TLoadResult load = LoadDisc(disc, context, tasks, *library);
                if (!load.LibraryOpened)
                    throw TBadShelf{disc + ": " + load.LibraryError};
            } catch (const EIfoError& e) {
                throw TBadShelf{disc + ": " + QString::fromStdString(e.what())};
            }
            QString error;
            // Stored in the plan. run compares it with the disc found at the same path to refuse a
            // disc put in its place.
            const QString fingerprint = DiscFingerprint(disc, error);
            if (fingerprint.isEmpty())
                throw TBadShelf{disc + ": " + error};
            const std::vector<TTaskNode*> titles = TitlesByRule(tasks, o.Rule);
            if (titles.empty())
                std::fprintf(stderr, "Note: %s: no title is what --rows asks for\n", qPrintable(disc));
            // The disc's position in plan.Discs, which each of its rows records.
            const int index = int(plan.Discs.size());
            plan.Discs.push_back({disc, DiscLabel(context), fingerprint});
            for (const TTaskNode* title : titles) {
                QString name;
                if (o.Name.isEmpty()) { // as convert names it
                    const QString prefix = context.DVDInformation.OutputPrefix;
                    name = (prefix.isEmpty() ? QString() : prefix + "-") + title->OutputName;
                } else {
                    // The chapter is 0, as these rows are whole titles. The language comes from
                    // the title's audio track number o.Audio, or is empty when the title has fewer
                    // tracks.
                    name = ExpandName(o.Name, {plan.Discs.back().Label, title->Number, 0,
                                               o.Rule.Kind == TRowRule::Episodes ? ++episode : 0,
                                               title->AudioLanguages.value(o.Audio)});
                }
                plan.Rows.push_back({index, title->Number, 0, name});
                names << name;
            }
        }
    if (plan.Rows.empty())
        throw TBadShelf{"no disc has a title that --rows asks for: the plan would be empty"};
    // The choices every row takes are tried on the first row as a dry run (its command lines not printed), so
    // that one convert refuses is refused here, before anything is planned.
    const TShelfRow& first = plan.Rows.front();
    // The output folder is made before the dry run, which is given it as --output.
    if (!QDir().mkpath(plan.Output))
        throw TBadShelf{plan.Output + ": the output folder cannot be made"};
    QString why;
    std::fflush(stdout);
    // Standard output is sent to /dev/null for the dry run. It is flushed first so nothing already
    // buffered is lost, kept by dup, and restored after a second flush. If either dup or open
    // fails, output is left as it is.
    const int saved = ::dup(STDOUT_FILENO), nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && nowhere >= 0)
        ::dup2(nowhere, STDOUT_FILENO);
    // The first row's disc, title and name, with every shared option and --dry-run. why receives
    // convert's reason when it refuses.
    const int code = RunConvertCommand(QStringList{plan.Discs[size_t(first.Disc)].Path, "--title",
                                                   QString::number(first.Title), "--name", LiteralName(first.Name),
                                                   "--output", plan.Output, "--dry-run"} +
                                           plan.Options,
                                       programDir, &why);
    std::fflush(stdout);
    if (saved >= 0) {
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
    }
    if (nowhere >= 0)
        ::close(nowhere);
    if (code != ExitOk)
        throw TBadShelf{"the rows' choices are refused: " + why};
    // Checked after the dry run, so a refused option is reported before a name clash.
    if (const QString twice = RepeatedName(names); !twice.isEmpty())
        throw TBadShelf{"two rows would be named \"" + twice + "\": give --name a template that tells them apart "
                        "(with {label}, {title} or {episode})"};
    QString error;
    if (!WriteShelfPlan(o.PlanPath, plan, error))
        throw TBadShelf{error};
    std::fprintf(stderr, "Planned %zu rows of %zu discs in %s\n", plan.Rows.size(), plan.Discs.size(),
                 qPrintable(o.PlanPath));
    return ExitOk;
}

// Any error reading the plan becomes a TBadShelf, so run and status end with 2.
TShelfPlan ReadPlan(const QString& path) {
    TShelfPlan plan;
    QString error;
    if (!ReadShelfPlan(path, plan, error))
        throw TBadShelf{error};
    return plan;
}

// Makes the plan's rows, one after another, each only once: by its lock, and by its outcome looked at once
// the lock is held.
class TShelfRun {
public:
    TShelfRun(const QString& planPath, const QString& programDir)
        : FPlan(ReadPlan(planPath)), FLedger(planPath), FProgramDir(programDir) {}

    const TShelfPlan& Plan() const { return FPlan; }

    // Row k: made, or failed and recorded; false when the run was stopped (stopCode says how).
    bool MakeRow(int k, bool wait) {
        QString error;
        // No hold and no error means another process has the row. No hold with an error records
        // the row as failed.
        const std::unique_ptr<TShelfLedger::THold> hold = FLedger.Hold(k, wait, error);
        if (!hold) {
            if (!error.isEmpty())
                Fail(k, error);
            return true; // another process makes it
        }
        // The outcomes are read only once the lock is held, so a row another process finished
        // before this one got the lock is not made again. A Failed outcome is tried again.
        if (const auto outcomes = FLedger.Outcomes();
            outcomes.count(k) && outcomes.at(k).State != TShelfOutcome::Failed)
            return true; // made meanwhile
        const TShelfRow& row = FPlan.Rows[size_t(k)];
        const TShelfDisc& disc = FPlan.Discs[size_t(row.Disc)];
        // A missing or changed disc fails the row without running convert. The comma expression
        // records the failure, then returns true.
        if (const QString problem = DiscProblem(row.Disc); !problem.isEmpty())
            return Fail(k, problem), true;
        QStringList args{disc.Path};
        if (row.Chapter > 0)
            args << "--chapter" << QStringLiteral("%1:%2").arg(row.Title).arg(row.Chapter);
        else
            args << "--title" << QString::number(row.Title);
        // With --overwrite overwrite, a row made again, as after a failure, replaces any output
        // already under its name.
        args << "--name" << LiteralName(row.Name) << "--output" << FPlan.Output << "--overwrite" << "overwrite"
             << FPlan.Options;
        std::fprintf(stderr, "Row %d of %zu: %s\n", k, FPlan.Rows.size(), qPrintable(row.Name));
        QString why;
        const int code = RunConvertCommand(args, FProgramDir, &why);
        // Nothing is recorded, so the row stays pending for a later run, and the stop code becomes
        // this process's exit code.
        if (code == ExitOutputClosed || code >= 128) { // stopped: the row is still to be made
            StopCode = code;
            return false;
        }
        // 0 becomes Done, 4 becomes Damaged, and any other code (1 or 2) becomes Failed with
        // convert's reason.
        TShelfOutcome outcome{k, code == ExitOk ? TShelfOutcome::Done
                                 : code == ExitDamaged ? TShelfOutcome::Damaged
                                                       : TShelfOutcome::Failed,
                              why, {}};
        Record(outcome);
        return true;
    }

    // Read by Run after the rows. AnyFailed and AnyDamaged stay set once set, and together they
    // choose the final exit code.
    int StopCode = 0;
    bool AnyFailed = false, AnyDamaged = false;

private:
    // Why the disc cannot be read now: gone, or another disc in its place.
    QString DiscProblem(int index) {
        // Each disc is checked once per process and the answer, empty when the disc is fine, is
        // cached. Later rows of the same disc reuse it.
        if (const auto known = FDiscProblems.find(index); known != FDiscProblems.end())
            return known->second;
        const TShelfDisc& disc = FPlan.Discs[size_t(index)];
        QString problem;
        if (DiscKindOf(disc.Path) == TDiscKind::Other) {
            problem = disc.Path + ": the disc is not there";
        } else {
            QString error;
            const QString fingerprint = DiscFingerprint(disc.Path, error);
            if (fingerprint.isEmpty())
                problem = disc.Path + ": " + error;
            else if (fingerprint != disc.Fingerprint)
                problem = disc.Path + ": refused, as it is not the disc that was planned (its information files "
                                      "differ)";
        }
        return FDiscProblems[index] = problem;
    }

    void Fail(int k, const QString& why) {
        std::fprintf(stderr, "velloric-cli: row %d: %s\n", k, qPrintable(why));
        Record({k, TShelfOutcome::Failed, why, {}});
    }

    // The flags are set before the write, so the exit code reflects the row even when the ledger
    // could not keep its outcome.
    void Record(const TShelfOutcome& outcome) {
        AnyFailed = AnyFailed || outcome.State == TShelfOutcome::Failed;
        AnyDamaged = AnyDamaged || outcome.State == TShelfOutcome::Damaged;
        QString error;
        if (!FLedger.Record(outcome, error))
            std::fprintf(stderr, "velloric-cli: what became of row %d cannot be kept: %s\n", outcome.Row,
                         qPrintable(error));
    }

    TShelfPlan FPlan;
    TShelfLedger FLedger;
    QString FProgramDir;
    std::map<int, QString> FDiscProblems;
};

// Other processes that make the plan beside this one; each ends with it.
std::vector<std::unique_ptr<QProcess>> StartHelpers(const QString& planPath, int count) {
    std::vector<std::unique_ptr<QProcess>> helpers;
    for (int i = 0; i < count; ++i) {
        auto helper = std::make_unique<QProcess>();
        helper->setProcessChannelMode(QProcess::ForwardedChannels);
        // PR_SET_PDEATHSIG has the kernel send SIGTERM to the helper when its parent dies, so
        // helpers do not outlive this process.
        helper->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        // Each helper runs shelf run on the same plan without --jobs, so it makes rows itself and
        // starts no helpers of its own. ForwardedChannels passes its output straight to this
        // process's.
        helper->start(QCoreApplication::applicationFilePath(), {"shelf", "run", planPath});
        helpers.push_back(std::move(helper));
    }
    return helpers;
}

int Run(QStringList args, const QString& programDir) {
    if (args.isEmpty() || args.first().startsWith("-"))
        throw TBadShelf{"shelf run takes PLAN (see --help)"};
    const QString planPath = args.takeFirst();
    int jobs = 1, index = -1;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        bool ok = false;
        // n is the next word read as a number. The option is taken only as --jobs with n of at
        // least 1, or --index with n of at least 0. For example, "--jobs 0" is refused, and so is
        // "--index" with nothing after it.
        const int n = args.isEmpty() ? -1 : args.first().toInt(&ok);
        if ((a != "--jobs" && a != "--index") || !ok || n < (a == "--jobs" ? 1 : 0))
            throw TBadShelf{"shelf run: '" + a + "' (see --help: --jobs N from 1, --index K from 0)"};
        args.removeFirst();
        (a == "--jobs" ? jobs : index) = n;
    }
    TShelfRun run(planPath, programDir);
    const int rows = int(run.Plan().Rows.size());
    if (!QDir().mkpath(run.Plan().Output))
        throw TBadShelf{run.Plan().Output + ": the output folder cannot be made"};
    if (index >= rows)
        throw TBadShelf{QStringLiteral("%1 has rows 0 to %2, not %3").arg(planPath).arg(rows - 1).arg(index)};
    // Only that row is made, waiting for its lock, as each task of a job array is given a row of
    // its own.
    if (index >= 0) {
        if (!run.MakeRow(index, true))
            return run.StopCode;
    } else {
        // jobs - 1 helpers and this process make jobs processes in all. Each walks every row from
        // 0 and skips those that are held or done, so the locks share the rows out between them.
        const auto helpers = StartHelpers(planPath, jobs - 1);
        for (int k = 0; k < rows; ++k)
            if (!run.MakeRow(k, false))
                return run.StopCode;
        // A helper ending with 1 or 4 is folded into this process's result; other exit codes of a
        // helper are not counted.
        for (const auto& helper : helpers) {
            helper->waitForFinished(-1);
            run.AnyFailed = run.AnyFailed || helper->exitCode() == ExitFailed;
            run.AnyDamaged = run.AnyDamaged || helper->exitCode() == ExitDamaged;
        }
    }
    // A failure outranks damage: one failed row and one damaged row give 1.
    return run.AnyFailed ? ExitFailed : run.AnyDamaged ? ExitDamaged : ExitOk;
}

int Status(const QStringList& args) {
    if (args.size() != 1)
        throw TBadShelf{"shelf status takes PLAN (see --help)"};
    const TShelfPlan plan = ReadPlan(args.first());
    const std::map<int, TShelfOutcome> outcomes = TShelfLedger(args.first()).Outcomes();
    // Slots 0, 1 and 2 are printed as done, damaged and failed, in the order of the State values;
    // slot 3 counts rows with no outcome.
    int counts[4] = {};
    for (int k = 0; k < int(plan.Rows.size()); ++k) {
        const TShelfRow& row = plan.Rows[size_t(k)];
        const auto found = outcomes.find(k);
        const int state = found == outcomes.end() ? 3 : int(found->second.State);
        ++counts[state];
        // Tab-separated: row index, state, name, then the reason when there is one.
        QString line = QStringLiteral("%1\t%2\t%3").arg(k).arg(state == 3 ? "pending" : StateName(found->second.State), row.Name);
        if (state != 3 && !found->second.Why.isEmpty())
            line += "\t" + found->second.Why;
        std::printf("%s\n", qPrintable(line));
    }
    std::printf("%d done, %d damaged, %d failed, %d pending\n", counts[0], counts[1], counts[2], counts[3]);
    return ExitOk;
}

} // namespace

// The first word picks the verb and the rest goes to it. With no arguments, value(0) is an empty
// string and ends in the usage error.
int RunShelfCommand(const QStringList& args, const QString& programDir) {
    try {
        const QString what = args.value(0);
        if (what == "plan")
            return Plan(args.mid(1), programDir);
        if (what == "run")
            return Run(args.mid(1), programDir);
        if (what == "status")
            return Status(args.mid(1));
        throw TBadShelf{"shelf takes plan, run or status (see --help)"};
    } catch (const TBadShelf& bad) {
        std::fprintf(stderr, "velloric-cli: %s\n", qPrintable(bad.Message));
        return ExitBadInput;
    }
}
