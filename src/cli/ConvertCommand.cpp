/*
 * Runs the command-line convert command. ParseOptions turns the arguments into TOptions. The disc
 * is loaded into a task-list model, and SelectRows and NameRows check and set up its rows as the
 * window would. Profile, folders, name template and engine come from the options, else from the
 * saved preferences. A TConversionDriver then runs with TCliFrontEnd printing to the terminal, and
 * the outcome becomes the exit code. Any bad argument or unusable disc or setting is thrown as
 * TBadInput and caught once at the end as exit code 2. The signal handler only sets flags, which
 * PumpEvents polls during the run and a check before the start reads.
 */
#include "ConvertCommand.h"

#include "tasks/NameTemplate.h"
#include "tasks/RowRules.h"
#include "cli/StopSignals.h"
#include "dvd/DiscSource.h"

#include "tasks/AppContext.h"
#include "tasks/RowRange.h"
#include "tasks/TaskListModel.h"
#include "tasks/TimeText.h"
#include "convert/run/ConversionDriver.h"
#include "dvd/DiscLoader.h"
#include "dvd/DvdAccess.h"
#include "dvd/IfoReader.h"
#include "profiles/IniFile.h"
#include "profiles/OutputSize.h"
#include "profiles/Preferences.h"
#include "profiles/ProfileModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <pthread.h>
#include <unistd.h>

// Help text for the command; the exit codes it lists are the ones RunConvertCommand returns.
const char* const kConvertUsage =
    "  convert PATH [options]   convert rows of the disc at PATH\n"
    "    --title N              a title (repeatable; default: the longest title)\n"
    "    --chapter N:M          chapter M of title N (repeatable)\n"
    "    --all-chapters         every chapter of the disc\n"
    "    --audio K|all          audio track K of the row's list, from 0, or every track (direct engine)\n"
    "    --subtitle K           subtitle K of the row's list (0 is None), burned in\n"
    "    --subtitles burn|keep|text|none   burn in --subtitle K (the default), keep every subtitle as\n"
    "                           a switchable track, read every subtitle into a text track (both\n"
    "                           direct engine), or none\n"
    "    --no-chapters          no chapter marks in the outputs (default: the saved choice)\n"
    "    --angle K              angle K, from 0\n"
    "    --start T --end T      convert only this range of each row (hh:mm:ss)\n"
    "    --size WxH             output picture size (the profile's Video Size row)\n"
    "    --profile NAME         conversion profile (default: the saved one, else the first)\n"
    "    --output DIR           output folder (default: the saved one)\n"
    "    --work-dir DIR         folder for the work file (default: the saved one)\n"
    "    --prefix TEXT          output name prefix\n"
    "    --overwrite ask|overwrite|rename   what to do with an existing output file (ask: on the\n"
    "                           terminal; without one, give overwrite or rename)\n"
    "    --engine direct|two-stage   the conversion engine (default: the saved one, else direct):\n"
    "                           the disc's stream fed into one FFmpeg, or two stages through a\n"
    "                           work file\n"
    "    --overlap              run both stages at once, the work file a named pipe\n"
    "    --pieces N|auto        the direct engine makes a long row in N pieces side by side\n"
    "                           (auto: one per core; 1: one pass; default: the saved choice)\n"
    "    --parallel-rows N|auto  rows the direct engine converts at once (default: the saved choice;\n"
    "                           auto: one more than the cores)\n"
    "    --read-errors skip|fail   at a part of the disc that cannot be read, read on past it\n"
    "                           (the picture held, silence) or fail the row there (default: the\n"
    "                           saved choice, [Main] Read Errors)\n"
    "    --most-seconds-lost S  a row that would lose more than S seconds of picture to such parts\n"
    "                           fails (default: the saved choice, [Main] Most Seconds Lost, else 10)\n"
    "    --read-timeout S       a read the drive has not answered in S seconds (a drive that hangs)\n"
    "                           fails the row, naming the sector (default: 60)\n"
    "    --dry-run              print the command lines of each row, run nothing\n"
    "    --progress text|json   progress on standard error (text) or standard output (json)\n"
    "    exit codes: 0 every row converted whole, 1 a row failed, 2 bad arguments or an unreadable\n"
    "                disc, 4 converted, but parts of the disc could not be read (the notes name\n"
    "                them), 3 standard output or error was closed (a reader such as head went away):\n"
    "                the run was stopped and left nothing, 129, 130, 143 stopped by SIGHUP,\n"
    "                Ctrl+C or SIGTERM\n";

namespace {

// Stopping by a signal gives 128 plus the signal's number rather than one of these.
constexpr int ExitOk = 0, ExitFailed = 1, ExitBadInput = 2, ExitOutputClosed = 3, ExitDamaged = 4;

// Ctrl+C, a closed terminal and a polite kill all stop the run the same way: the encoders are ended, the
// work and partial files removed, and the exit code is 128 + the signal's number. A closed standard output
// or error (SIGPIPE on a write, e.g. piped into head) stops it the same way with an exit code of its own.
volatile std::sig_atomic_t gInterrupted = 0;
// Holds the last signal caught, read afterwards to pick the exit code.
volatile std::sig_atomic_t gSignal = 0;
// Only stores the two flags; the stop itself happens later, in PumpEvents or in the check just
// before the driver starts.
void OnInterrupt(int signal) {
    gInterrupted = 1;
    gSignal = signal;
}

// Thrown for anything the user must fix; RunConvertCommand catches it, prints Message and returns
// ExitBadInput.
struct TBadInput {
    QString Message;
};

// A word made only of the listed characters is printed as it is; any other word is single-quoted,
// with each ' written as '\'' (close, escaped quote, reopen). Example: it's becomes 'it'\''s'. An
// empty word starts as not plain, so it becomes ''.
QString ShellQuote(const QString& arg) {
    static const QString safe = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_./:=+,%@";
    bool plain = !arg.isEmpty();
    for (QChar c : arg)
        plain = plain && safe.contains(c);
    return plain ? arg : "'" + QString(arg).replace("'", "'\\''") + "'";
}

// Quotes the program and each argument and joins them with spaces, so a dry run's lines can be
// pasted into a shell.
QString ShellLine(const QString& program, const QStringList& args) {
    QStringList words{ShellQuote(program)};
    for (const QString& a : args)
        words << ShellQuote(a);
    return words.join(' ');
}

// Reports the run on the terminal: messages on standard error, progress as text or JSON.
class TCliFrontEnd : public TConversionFrontEnd {
public:
    // Set only after the driver is built; PumpEvents does nothing with a signal while it is null.
    TConversionDriver* Driver = nullptr;
    TPreferences::TOverwritePolicy Policy = TPreferences::Ask;
    QString ProgressMode; // "", "text" or "json"

    void Inform(const QString& caption, const QString& text) override { Print(caption, text); }
    void ReportError(const QString& caption, const QString& text) override { Print(caption, text); }
    // Only "y", "Y" or "yes" mean yes; an empty line or the end of input means no.
    bool AskYesNo(const QString& caption, const QString& text) override {
        if (!isatty(STDIN_FILENO)) { // no one to answer (a file that appeared during the run): it is kept
            Print(caption, text + "\nNo, as standard input is not a terminal.");
            return false;
        }
        Print(caption, text);
        std::fprintf(stderr, "[y/N] ");
        std::string answer;
        std::getline(std::cin, answer);
        return answer == "y" || answer == "Y" || answer == "yes";
    }
    bool ListsRunReport() const override { return true; } // on lines of their own, after the run
    // In text mode the damaged stretches are printed after the run from the result instead; here
    // each stretch becomes one compact JSON line on standard output, with its sectors as 64-bit
    // numbers.
    void RowDamaged(const TDamagedRow& row) override {
        if (ProgressMode != "json")
            return;
        // Each damaged stretch, as an event of its own.
        for (const TDamagedStretch& stretch : row.Stretches) {
            const QJsonObject o{{"event", "damaged"},
                                {"row", row.Output},
                                {"at", stretch.AtSeconds},
                                {"lost", stretch.LostSeconds},
                                {"first_sector", qint64(stretch.FirstSector)},
                                {"last_sector", qint64(stretch.LastSector)}};
            std::printf("%s\n", QJsonDocument(o).toJson(QJsonDocument::Compact).constData());
        }
        std::fflush(stdout);
    }
    void LockInterface() override {}
    void UnlockInterface() override {}
    void ShowProgressPanel(bool) override {}
    // Any rewritten progress line is ended first; in json mode the hint is not printed.
    void SetHintText(const QString& text) override {
        EndProgressLine();
        if (ProgressMode != "json")
            std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    void HideHint() override {}
    // JSON lines go to standard output and text lines to standard error. Either way a line is
    // printed only when it differs from the last one printed.
    void ShowProgress(const TProgressFigures& f) override {
        if (ProgressMode == "json") {
            // A line for each row going on, tagged with it; "current" and "frames" are the row's own.
            std::vector<TRowBar> rows = f.Rows;
            // With no per-row bars, one untagged entry made from the overall current bar stands
            // in, kept under the empty name.
            if (rows.empty())
                rows.push_back({QString(), f.CurrentBar, f.FrameText});
            for (const TRowBar& row : rows) {
                QJsonObject o{{"current", row.Bar},
                              {"total", f.TotalBar},
                              {"frames", row.FrameText},
                              {"elapsed", f.ElapsedText},
                              {"remaining", f.RemainingText}};
                if (!row.Name.isEmpty())
                    o.insert("row", row.Name);
                const QByteArray line = QJsonDocument(o).toJson(QJsonDocument::Compact);
                // Kept per row name, so two rows running side by side each print only their own
                // changes.
                if (line != FLastLines.value(row.Name)) {
                    std::printf("%s\n", line.constData());
                    std::fflush(stdout);
                    FLastLines[row.Name] = line;
                }
            }
        } else if (ProgressMode == "text") {
            // The two labels are right-aligned to four characters, and an elapsed or remaining
            // time not yet known shows as --:--:--.
            const QByteArray line =
                QStringLiteral("current %1  total %2  frames %3  elapsed %4  remaining %5")
                    .arg(f.CurrentLabel, 4)
                    .arg(f.TotalLabel, 4)
                    .arg(f.FrameText, f.ElapsedText.isEmpty() ? "--:--:--" : f.ElapsedText,
                         f.RemainingText.isEmpty() ? "--:--:--" : f.RemainingText)
                    .toUtf8();
            // On a terminal the line is rewritten in place; into a file, a line for each new percentage.
            const bool terminal = isatty(STDERR_FILENO);
            // Into a file, the frames and remaining time are left out of the key, so "current 40%
            // … frames 1200" and "… frames 1210" with equal labels and elapsed time print one
            // line, not two.
            const QByteArray key = terminal ? line : (f.CurrentLabel + f.TotalLabel + f.ElapsedText).toUtf8();
            if (key != FLastLine) {
                std::fprintf(stderr, terminal ? "\r%s" : "%s\n", line.constData());
                // On a terminal the line is left without a newline so the next one can overwrite
                // it; EndProgressLine closes it before other text.
                FLineOpen = terminal;
                FLastLine = key;
            }
        }
    }
    TPreferences::TOverwritePolicy OverwritePolicy() override { return Policy; }
    bool AutoExit() override { return false; }
    bool AutoOpenDir() override { return false; }
    bool TurnOffChecked() override { return false; }
    void CloseWindow() override {}
    void OpenFolder(const QString&) override {}
    void PumpEvents() override {
        QCoreApplication::processEvents();
        // A signal that comes before the run is under way waits for it: Stop does nothing until then.
        if (gInterrupted && Driver && Driver->ConvertState() == TConversionDriver::Converting) {
            // The flag is cleared so one signal asks the driver to stop only once.
            gInterrupted = 0;
            EndProgressLine();
            std::fprintf(stderr, "Stopping...\n");
            Driver->Stop();
        }
    }

private:
    void Print(const QString& caption, const QString& text) {
        // Prints "caption: text" on standard error on a line of its own.
        EndProgressLine();
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
    }
    void EndProgressLine() {
        // Only a line left open by terminal progress needs the newline.
        if (FLineOpen)
            std::fputc('\n', stderr);
        FLineOpen = false;
    }
    QByteArray FLastLine;
    QHash<QString, QByteArray> FLastLines; // the last JSON line of each row
    bool FLineOpen = false;
};

// Each number holds -1 and each text stays empty when its option is not given; Titles and Chapters
// collect every repeat.
struct TOptions {
    QString Disc;
    QList<int> Titles;
    QList<QPair<int, int>> Chapters;
    bool AllChapters = false;
    int Audio = -1, Subtitle = -1, Angle = -1;
    QString Start, End, Size, Profile, Output, WorkDir, Prefix, Overwrite, Progress, Engine, Subtitles, ReadErrors;
    std::optional<TRowRule> Rows; // which titles, where none is named
    QString Name;                 // the outputs' name template
    bool DryRun = false, Overlap = false, AllAudio = false, NoChapters = false;
    std::optional<int> Pieces; // 0: auto
    int ParallelRows = -1; // unset
    double MostSecondsLost = -1; // unset
    double ReadTimeout = -1;     // unset
};

// The whole text must be a whole number of 0 or more: "2" gives 2, while "-1", "1.5" and "x" are
// refused.
int ToIndex(const QString& option, const QString& text) {
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < 0)
        throw TBadInput{option + " takes a number from 0, not '" + text + "'"};
    return n;
}

// A range's end as typed, so that a fraction of a second stays; refused when it is no time.
QString TimeOption(const QString& option, const QString& text) {
    // A negative result is how TimeTextToSeconds marks a text it cannot read.
    if (TimeTextToSeconds(text) < 0)
        throw TBadInput{option + " takes a time as hours:minutes:seconds (00:01:02.5), not '" + text + "'"};
    return text;
}

// Reads the arguments in order; a repeated single-valued option keeps its last value. The value
// lambda takes the next argument, whatever it looks like, and refuses a missing one.
TOptions ParseOptions(QStringList args) {
    TOptions o;
    const auto value = [&](const QString& option) {
        if (args.isEmpty())
            throw TBadInput{option + " needs a value"};
        return args.takeFirst();
    };
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == "--title") {
            const int n = ToIndex(a, value(a));
            o.Titles << n;
        } else if (a == "--chapter") {
            const QString v = value(a);
            // "3:2" gives title 3, chapter 2; "3" or "3:2:1" is refused.
            const QStringList parts = v.split(':');
            if (parts.size() != 2)
                throw TBadInput{"--chapter takes TITLE:CHAPTER, not '" + v + "'"};
            o.Chapters << qMakePair(ToIndex(a, parts[0]), ToIndex(a, parts[1]));
        } else if (a == "--all-chapters") {
            o.AllChapters = true;
        } else if (a == "--audio") {
            const QString v = value(a);
            // "all" leaves Audio at -1; any other text must be a track index.
            o.AllAudio = v == "all";
            if (!o.AllAudio)
                o.Audio = ToIndex(a, v);
        } else if (a == "--subtitles") {
            o.Subtitles = value(a);
            if (o.Subtitles != "burn" && o.Subtitles != "keep" && o.Subtitles != "text" && o.Subtitles != "none")
                throw TBadInput{"--subtitles takes burn, keep, text or none"};
        } else if (a == "--no-chapters") {
            o.NoChapters = true;
        } else if (a == "--subtitle") {
            o.Subtitle = ToIndex(a, value(a));
        } else if (a == "--angle") {
            o.Angle = ToIndex(a, value(a));
        } else if (a == "--start") {
            o.Start = TimeOption(a, value(a));
        } else if (a == "--end") {
            o.End = TimeOption(a, value(a));
        } else if (a == "--size") {
            const QString size = value(a);
            int width = 0, height = 0;
            QString problem;
            if (!ReadOutputSize(size, width, height, problem))
                throw TBadInput{"--size: " + problem};
            // The size is stored in the normal form ReadOutputSize read it into.
            o.Size = QStringLiteral("%1x%2").arg(width).arg(height);
        } else if (a == "--profile") {
            o.Profile = value(a);
        } else if (a == "--output") {
            o.Output = value(a);
        } else if (a == "--work-dir") {
            o.WorkDir = value(a);
        } else if (a == "--prefix") {
            o.Prefix = value(a);
        } else if (a == "--overwrite") {
            o.Overwrite = value(a);
            if (o.Overwrite != "ask" && o.Overwrite != "overwrite" && o.Overwrite != "rename")
                throw TBadInput{"--overwrite takes ask, overwrite or rename"};
        } else if (a == "--progress") {
            o.Progress = value(a);
            if (o.Progress != "text" && o.Progress != "json")
                throw TBadInput{"--progress takes text or json"};
        } else if (a == "--engine") {
            o.Engine = value(a);
            if (o.Engine != "direct" && o.Engine != "two-stage")
                throw TBadInput{"--engine takes direct or two-stage"};
        } else if (a == "--overlap") {
            o.Overlap = true;
        } else if (a == "--pieces") {
            const QString text = value(a);
            // "auto" gives 0 and "4" gives 4; "0" also gives 0 but is refused because the text is
            // not "auto".
            o.Pieces = text == "auto" ? 0 : ToIndex(a, text);
            if (o.Pieces == 0 && text != "auto")
                throw TBadInput{"--pieces takes auto or a number from 1"};
        } else if (a == "--read-errors") {
            o.ReadErrors = value(a);
            if (o.ReadErrors != "skip" && o.ReadErrors != "fail")
                throw TBadInput{"--read-errors takes skip or fail, not '" + o.ReadErrors + "'"};
        } else if (a == "--most-seconds-lost") {
            bool ok = false;
            const QString text = value(a);
            o.MostSecondsLost = text.toDouble(&ok);
            // The negated comparison is also true for NaN, so NaN is refused along with negative
            // values; isfinite refuses infinity.
            if (!ok || !(o.MostSecondsLost >= 0) || !std::isfinite(o.MostSecondsLost))
                throw TBadInput{"--most-seconds-lost takes a number of seconds from 0, not '" + text + "'"};
        } else if (a == "--read-timeout") {
            bool ok = false;
            const QString text = value(a);
            o.ReadTimeout = text.toDouble(&ok);
            // Written as a negated range test so that NaN fails it too.
            if (!ok || !(o.ReadTimeout >= 0.1 && o.ReadTimeout <= 3600))
                throw TBadInput{"--read-timeout takes seconds from 0.1 to 3600, not '" + text + "'"};
        } else if (a == "--parallel-rows") {
            // ParallelRowsOf gives a negative value for a text it cannot read.
            o.ParallelRows = ParallelRowsOf(value(a));
            if (o.ParallelRows < 0)
                throw TBadInput{"--parallel-rows takes a whole number from 1 on, or auto"};
        } else if (a == "--rows") {
            TRowRule rule;
            QString error;
            if (!ParseRowRule(value(a), rule, error))
                throw TBadInput{"--rows: " + error};
            o.Rows = rule;
        } else if (a == "--name") {
            o.Name = value(a);
            if (const QString problem = NameTemplateProblem(o.Name); !problem.isEmpty())
                throw TBadInput{"--name: " + problem};
        } else if (a == "--dry-run") {
            o.DryRun = true;
        } else if (a.startsWith("--") || !o.Disc.isEmpty()) {
            throw TBadInput{"unknown argument '" + a + "' (see --help)"};
        } else {
            // The first plain argument is the disc path, wherever it stands among the options.
            o.Disc = a;
        }
    }
    if (o.Disc.isEmpty())
        throw TBadInput{"convert takes the PATH of a disc folder (see --help)"};
    // Subtitle 0 is the None entry, so "--subtitles none --subtitle 0" is accepted.
    if (o.Subtitles == "none" && o.Subtitle > 0)
        throw TBadInput{"--subtitles none and --subtitle " + QString::number(o.Subtitle) + " contradict each other"};
    if ((o.Subtitles == "keep" || o.Subtitles == "text") && o.Subtitle > 0)
        throw TBadInput{"--subtitles " + o.Subtitles + " keeps every subtitle as a track: --subtitle K is for burn"};
    return o;
}

// Matches the title's own Number, not its position in the list; the error states how many titles
// the disc has.
TTaskNode* FindTitle(TTaskListModel& tasks, int number) {
    for (int i = 0; i < tasks.TitleCount(); ++i)
        if (tasks.Title(i)->Number == number)
            return tasks.Title(i);
    throw TBadInput{
        QStringLiteral("the disc has no title %1 (it has %2)").arg(number).arg(tasks.TitleCount())};
}

// Checks the rows the options name and gives them the options' choices and range, as the window would.
void SelectRows(TTaskListModel& tasks, const TOptions& o) {
    for (int t : o.Titles)
        tasks.SetChecked(FindTitle(tasks, t), true);
    for (const auto& [t, c] : o.Chapters) {
        TTaskNode* title = FindTitle(tasks, t);
        // Chapters count from 1, so chapter c is Children[c - 1]; 0 or more than the title has is
        // refused.
        if (c < 1 || c > int(title->Children.size()))
            throw TBadInput{QStringLiteral("title %1 has no chapter %2 (it has %3)")
                                .arg(t)
                                .arg(c)
                                .arg(title->Children.size())};
        tasks.SetChecked(title->Children[size_t(c - 1)].get(), true);
    }
    if (o.AllChapters)
        tasks.RunCheckCommand(TCheckCommand::AllChapters);
    if (tasks.CheckedRows().empty() && o.Rows) {
        for (TTaskNode* title : TitlesByRule(tasks, *o.Rows))
            tasks.SetChecked(title, true);
        if (tasks.CheckedRows().empty())
            throw TBadInput{"no title of the disc is what --rows asks for"};
    }
    if (tasks.CheckedRows().empty())
        tasks.CheckLongestTitle();

    for (TTaskNode* row : tasks.CheckedRows()) {
        const TTaskNode& owner = row->ListOwner();
        const auto check = [&](int index, qsizetype count, const char* what) {
            // An index must be below the count: audio 2 on a list of two tracks is refused.
            if (index >= count)
                throw TBadInput{QStringLiteral("%1 has no %2 %3 (it has %4)")
                                    .arg(row->OutputName, what)
                                    .arg(index)
                                    .arg(count)};
        };
        if (o.Audio >= 0) {
            check(o.Audio, owner.AudioTracks.size(), "audio track");
            // Both the track and its language index take the option, so the row's language follows
            // the chosen track.
            row->AudioIndex = row->AudioLanguageIndex = o.Audio;
        }
        if (o.AllAudio)
            row->AudioIndex = row->AudioLanguageIndex = TTaskNode::AllAudioTracks;
        if (o.Subtitle >= 0) {
            check(o.Subtitle, owner.Subtitles.size(), "subtitle");
            row->SubtitleIndex = o.Subtitle;
        }
        // --subtitles overrides --subtitle here; "burn" leaves SubtitleIndex as --subtitle or the
        // row set it.
        if (o.Subtitles == "none")
            row->SubtitleIndex = 0;
        else if (o.Subtitles == "keep")
            row->SubtitleIndex = TTaskNode::KeepSubtitleTracks;
        else if (o.Subtitles == "text")
            row->SubtitleIndex = TTaskNode::TextSubtitleTracks;
        if (o.Angle >= 0) {
            check(o.Angle, owner.AngleCount, "angle");
            row->AngleIndex = o.Angle;
        }
        if (!o.Start.isEmpty() || !o.End.isEmpty()) {
            // The texts as typed are the range, so that a fraction of a second stays.
            const QString startText = o.Start.isEmpty() ? row->FullStartText : o.Start;
            const QString endText = o.End.isEmpty() ? row->FullEndText : o.End;
            const double start = o.Start.isEmpty() ? row->FullStart : TimeTextToSeconds(o.Start);
            const double end = o.End.isEmpty() ? row->FullEnd : TimeTextToSeconds(o.End);
            // The row's cells may begin a little before the whole second it shows, or end a little after.
            const TRowRange cells = CellsOf(*row);
            // Example: a row shown as 0 to 600 s whose cells end at 600.4 s accepts --end
            // 00:10:00.3, while a start at or after the end is always refused.
            if (start < std::min(row->FullStart, cells.Start) || end > std::max(row->FullEnd, cells.End) ||
                start >= end)
                throw TBadInput{QStringLiteral("the range %1 to %2 is not within %3 (%4 to %5)")
                                    .arg(startText, endText, row->OutputName, row->FullStartText,
                                         row->FullEndText)};
            tasks.SetTrimmedTexts(row, startText, endText);
        }
    }
}

// Names the checked rows by the template instead of the disc's names (the prefix is the template's
// {label}); episodes are numbered in the rows' order. Two rows given one name are refused.
void NameRows(TTaskListModel& tasks, TAppContext& context, const QString& nameTemplate, bool episodes) {
    const QString label = DiscLabel(context);
    QStringList names;
    int episode = 0;
    for (TTaskNode* row : tasks.CheckedRows()) {
        const TTaskNode& owner = row->ListOwner();
        TNameFields fields{label, owner.Number, row->IsTitle() ? 0 : row->Number, episodes ? ++episode : 0,
                           owner.AudioLanguages.value(row->AudioLanguageIndex)};
        row->OutputName = ExpandName(nameTemplate, fields);
        names << row->OutputName;
    }
    context.DVDInformation.OutputPrefix.clear();
    // RepeatedName gives a name used twice, or an empty text when all differ.
    if (const QString twice = RepeatedName(names); !twice.isEmpty())
        throw TBadInput{"the name template \"" + nameTemplate + "\" gives two rows the name \"" + twice +
                        "\": add a field that tells them apart ({title}, {chapter} or {episode})"};
}

} // namespace

// The stop signals are caught first, so a signal at any later step is recorded. The optional why
// receives the bad-input message or the failures of the run.
int RunConvertCommand(const QStringList& args, const QString& programDir, QString* why) {
    CatchStopSignals(OnInterrupt);
    try {
        const TOptions o = ParseOptions(args);
        // A path that is no disc folder is refused before anything is read.
        if (DiscKindOf(o.Disc) == TDiscKind::Other)
            throw TBadInput{NotADiscText(o.Disc)};

        // Defaults as the window has them, from its Preferences.ini, read without writing it.
        const TAppPaths paths = TAppPaths::ForProgramDir(programDir);
        const QString ini = paths.PreferencesFile();
        const TPreferences prefs = ReadPreferences(ini, {paths.DefaultOutputDir(), paths.DefaultWorkDir()});
        // The option wins; without one the saved overwrite choice applies.
        const TPreferences::TOverwritePolicy policy = o.Overwrite == "overwrite" ? TPreferences::Overwrite
                                                      : o.Overwrite == "rename"  ? TPreferences::Rename
                                                      : o.Overwrite == "ask"     ? TPreferences::Ask
                                                                                 : prefs.Policy;
        TAppContext context;
        context.SetProgramDir(programDir);
        TTaskListModel tasks(context);
        auto library = CreateDvdReadAccess();
        try {
            // A disc library that cannot be opened and an IFO reading error both become bad input,
            // exit code 2; load notes only go to standard error.
            const TLoadResult load = LoadDisc(o.Disc, context, tasks, *library);
            if (!load.LibraryOpened)
                throw TBadInput{load.LibraryError};
            for (const QString& note : load.Notes)
                std::fprintf(stderr, "Note: %s: %s\n", qPrintable(o.Disc), qPrintable(note));
        } catch (const EIfoError& e) {
            throw TBadInput{QString::fromStdString(e.what())};
        }
        if (tasks.IsEmpty())
            throw TBadInput{o.Disc + ": the disc has no titles"};
        SelectRows(tasks, o);
        const QStringList profiles = paths.ProfileNames();
        QString profile = o.Profile;
        if (profile.isEmpty()) {
            // A saved index outside the list falls back to the first profile. With no profiles at
            // all, value gives an empty name, which the contains test below refuses.
            const int saved = TIniFile(ini).ReadInteger("Main", "Profile", 0);
            profile = profiles.value(saved >= 0 && saved < profiles.size() ? saved : 0);
        }
        if (!profiles.contains(profile))
            throw TBadInput{"no profile '" + profile + "' (velloric-cli profiles lists them)"};

        TRunSettings settings;
        settings.ProfileName = profile;
        settings.OutputDirText = o.Output.isEmpty() ? prefs.OutputPath : o.Output;
        const TProfileLoad load = LoadProfileRows(paths.ProfilePath(profile), settings.Grids);
        if (!load.Error.isEmpty())
            throw TBadInput{paths.ProfilePath(profile) + ": " + load.Error};
        // The outputs' extension is the profile's type with a dot before it.
        context.OutputExt = "." + load.Type;
        if (!o.Size.isEmpty())
            settings.Grids.SetRowText(TParamGrids::Video, "Video Size", o.Size);
        // A folder given here is taken from where the command runs, as --output is; a saved one is whole.
        const QString workDir = o.WorkDir.isEmpty()
                                    ? prefs.WorkDir
                                    : QDir::cleanPath(QDir::current().absoluteFilePath(o.WorkDir));
        if (!o.WorkDir.isEmpty() && !QFileInfo(workDir).isDir())
            throw TBadInput{"--work-dir " + workDir + ": no such folder"};
        context.WorkDir = WorkDirOf(workDir, paths.DefaultWorkDir());
        if (!QFileInfo(context.WorkDir).isDir()) // a saved folder that is gone, as the window does
            context.WorkDir = paths.DefaultWorkDir();
        // Only the folder this run writes in is made: a home that cannot be written does not stop a run
        // whose folders are all given.
        if (!o.DryRun && !QDir().mkpath(context.WorkDir))
            throw TBadInput{context.WorkDir + ": the work folder cannot be made"};
        if (!o.Prefix.isEmpty())
            context.DVDInformation.OutputPrefix = o.Prefix;
        // An option template is checked while parsing; a saved one is checked here, and a bad
        // saved one refuses the run.
        QString nameTemplate = o.Name;
        if (nameTemplate.isEmpty()) { // the saved one, where it can name anything
            nameTemplate = TIniFile(ini).ReadString("Main", "Output Name", "");
            if (!nameTemplate.isEmpty() && !NameTemplateProblem(nameTemplate).isEmpty())
                throw TBadInput{ini + ": " + NameTemplateProblem(nameTemplate)};
        }
        // Episode numbers are used only when the row rule is of the Episodes kind.
        if (!nameTemplate.isEmpty())
            NameRows(tasks, context, nameTemplate, o.Rows && o.Rows->Kind == TRowRule::Episodes);

        TCliFrontEnd frontEnd;
        frontEnd.ProgressMode = o.Progress;
        frontEnd.Policy = policy;
        TConversionDriver driver(context, tasks, frontEnd);
        // Set only now, after the driver exists, so PumpEvents had nothing to stop before this
        // line.
        frontEnd.Driver = &driver;
        // Each choice below overrides the driver's own only when its option was given.
        if (!o.Engine.isEmpty())
            driver.EngineChoice = o.Engine == "direct" ? TPreferences::Direct : TPreferences::TwoStages;
        if (o.Overlap)
            driver.OverlapChoice = true;
        if (o.ParallelRows >= 0)
            driver.ParallelRowsChoice = o.ParallelRows;
        if (!o.ReadErrors.isEmpty())
            driver.SkipReadErrorsChoice = o.ReadErrors == "skip";
        if (o.MostSecondsLost >= 0)
            driver.MostSecondsLostChoice = o.MostSecondsLost;
        if (o.ReadTimeout > 0)
            driver.ReadTimeoutChoice = o.ReadTimeout;
        if (o.NoChapters)
            driver.ChapterMarksChoice = false;
        // The two-stage engine makes its output from a work file of one picture and one sound.
        const bool direct = o.Engine.isEmpty() ? prefs.Engine == TPreferences::Direct : o.Engine == "direct";
        const bool keepsAll = TIniFile(paths.ProfilePath(profile)).ReadBool("Main", "Keep Streams", false);
        // Example: --engine two-stage with --audio all is refused as "--audio all needs the direct
        // engine …"; a profile with Keep Streams is named when no option caused it.
        if (!direct && (o.AllAudio || o.Subtitles == "keep" || o.Subtitles == "text" || keepsAll))
            throw TBadInput{QString(o.AllAudio ? "--audio all"
                                    : o.Subtitles == "keep" || o.Subtitles == "text"
                                        ? "--subtitles " + o.Subtitles
                                        : "the profile '" + profile + "'") +
                            " needs the direct engine (--engine direct): the two-stage engine keeps one audio "
                            "track and can only burn a subtitle in"};
        // Set every time; an empty optional passes on "not given".
        driver.PiecesChoice = o.Pieces;

        // Asking needs someone to answer: without a terminal a file in the way would be skipped unseen. With
        // none in the way there is nothing to ask.
        if (policy == TPreferences::Ask && !o.DryRun && !isatty(STDIN_FILENO))
            for (const QString& output : driver.OutputPaths(settings))
                if (QFileInfo::exists(output))
                    throw TBadInput{
                        output + " exists, and " +
                        (o.Overwrite.isEmpty() ? "the saved overwrite choice is Ask Me, but "
                                               : "--overwrite ask needs a terminal to answer on, but ") +
                        "standard input is not a terminal: give --overwrite overwrite or --overwrite rename"};

        // The plan is printed as shell input: each output as a # line, then the stage-one command
        // when there is one, the stage-two command, and the item's notes as # lines. Nothing runs
        // and no folder is made.
        if (o.DryRun) {
            // The saved preferences' notes are printed only when the engine comes from them.
            if (o.Engine.isEmpty())
                for (const QString& note : prefs.Notes)
                    std::printf("# Note: %s\n", qPrintable(note));
            for (const TItemCommands& item : driver.Plan(settings)) {
                std::printf("# %s\n", qPrintable(item.OutputPath));
                if (!item.StageOne.isEmpty())
                    std::printf("%s\n", qPrintable(ShellLine(context.Paths.StageOneEncoder(), item.StageOne)));
                std::printf("%s\n", qPrintable(ShellLine(context.Paths.StageTwoEncoder(), item.StageTwo)));
                for (const QString& note : item.Notes)
                    std::printf("# Note: %s\n", qPrintable(note));
            }
            return ExitOk;
        }

        if (gInterrupted) { // nothing was written yet
            std::fprintf(stderr, "velloric-cli: stopped by %s before the conversion began\n",
                         strsignal(gSignal));
            // Ctrl+C (2) gives 130, SIGTERM (15) 143 and SIGHUP (1) 129; SIGPIPE gives 3.
            return gSignal == SIGPIPE ? ExitOutputClosed : 128 + int(gSignal);
        }
        const TRunResult result = driver.Start(settings);
        // After the run, its notes, damaged stretches and skipped outputs are printed on standard
        // error before the outcome is mapped.
        for (const QString& note : result.Notes)
            std::fprintf(stderr, "Note: %s\n", qPrintable(note));
        for (const TDamagedRow& row : result.Damaged)
            for (const QString& line : DamagedStretchNotes(row.Output, row.Stretches))
                std::fprintf(stderr, "Damaged: %s\n", qPrintable(line));
        for (const QString& skipped : result.Skipped)
            std::fprintf(stderr, "Skipped %s: the file exists\n", qPrintable(skipped));
        // Failures are joined as "a.mp4: problem; b.mp4: problem".
        if (why)
            for (const TItemFailure& failure : result.Failures)
                *why += (why->isEmpty() ? "" : "; ") + failure.Output + ": " + failure.Problem;
        switch (result.Outcome) {
        case TRunResult::Completed:
            for (const QString& output : result.Outputs)
                std::fprintf(stderr, "Wrote %s\n", qPrintable(output));
            // A run that completed but lost parts of the disc returns 4, otherwise 0.
            return result.Damaged.empty() ? ExitOk : ExitDamaged;
        case TRunResult::Cancelled:
            if (gSignal == SIGPIPE)
                return ExitOutputClosed;
            // A cancel with no signal recorded is counted as Ctrl+C, 130.
            return 128 + (gSignal ? int(gSignal) : SIGINT);
        case TRunResult::Refused:
            return ExitBadInput;
        // Every other outcome, such as failures or a launch that failed, returns 1.
        default:
            return ExitFailed;
        }
    } catch (const TBadInput& bad) {
        // Every TBadInput, from argument parsing through the final checks, ends here as one line
        // on standard error and exit code 2.
        if (why)
            *why = bad.Message;
        std::fprintf(stderr, "velloric-cli: %s\n", qPrintable(bad.Message));
        return ExitBadInput;
    }
}
