/*
 * Runs the image subcommand. It reads the retry count from the preferences file, lets --retries
 * and --read-timeout override it, and requires exactly two positional words: the disc and the
 * target image. The settings go to TDiscImageCopy, whose Run reports progress through a callback
 * and polls a stop flag that the signal handler sets. Afterwards the copy's message is printed and
 * its outcome becomes one of the exit codes the usage text lists.
 */
#include "ImageCommand.h"

#include "cli/StopSignals.h"
#include "dvd/DiscImageCopy.h"
#include "profiles/IniFile.h"
#include "tasks/AppPaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

const char* const kImageUsage =
    "  image DISC FILE.iso [options]   save the disc in a drive (/dev/sr0) or an image as an image\n"
    "                           file, sector by sector; what cannot be read is zeros in the image and\n"
    "                           listed in FILE.iso.map (GNU ddrescue's map). Run again with the map\n"
    "                           there to retry only what is missing\n"
    "    --retries N            tries again of a read that fails where the disc read well (0-20;\n"
    "                           default: [Main] Read Retries of Preferences.ini, else 3)\n"
    "    --read-timeout S       end the copy when the drive does not answer a read within S seconds\n"
    "                           (default 60)\n"
    "    exit codes: 0 the image is whole, 4 saved, but sectors could not be read, 1 the copy could\n"
    "                not go on (a drive gone or hung, nothing readable), 2 bad arguments or a map\n"
    "                that does not belong to the image, 129, 130, 143 stopped by SIGHUP, Ctrl+C or\n"
    "                SIGTERM (what was read is kept)\n";

namespace {

constexpr int ExitWhole = 0, ExitFailed = 1, ExitBadInput = 2, ExitOutputClosed = 3, ExitIncomplete = 4;

// Passed to the copy as its stop request; gSignal keeps which signal set it, so the exit code can
// name that signal.
std::atomic<bool> gStop{false};
volatile std::sig_atomic_t gSignal = 0;

// Only stores into the two flags. The copy sees the flag and ends with the Stopped outcome.
void OnStopSignal(int signal) {
    gSignal = signal;
    gStop = true;
}

int Bad(const QString& message) {
    std::fprintf(stderr, "velloric-cli: %s\n", qPrintable(message));
    return ExitBadInput;
}

// Rebuilds the command line so a shell could take it again. An empty word, or one holding any
// character outside the safe set, is put in single quotes, and each quote inside it is written as
// '\''. For example, it's becomes 'it'\''s' and an empty word becomes ''.
QString ShellWords(const QStringList& words) {
    QStringList quoted;
    for (const QString& w : words)
        quoted << (w.contains(QRegularExpression("[^A-Za-z0-9_./:=+,%@-]")) || w.isEmpty()
                       ? "'" + QString(w).replace("'", "'\\''") + "'"
                       : w);
    return quoted.join(' ');
}

} // namespace

int RunImageCommand(const QStringList& args, const QString& programDir) {
    // Installed before parsing, so a signal at any point of the command is caught.
    CatchStopSignals(OnStopSignal);
    TImageCopySettings settings;
    // The preference is clamped to 0..kMostReadRetries, so an out-of-range ini value is bounded
    // without a word. The same value given by --retries is refused instead.
    settings.Retries = std::clamp(TIniFile(TAppPaths::ForProgramDir(programDir).PreferencesFile())
                                      .ReadInteger("Main", kReadRetriesKey, kDefaultReadRetries),
                                  0, kMostReadRetries);
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--retries" || a == "--read-timeout") {
            if (i + 1 >= args.size())
                return Bad(a + " needs a value");
            bool ok = false;
            const QString v = args[++i];
            if (a == "--retries") {
                settings.Retries = v.toInt(&ok);
                if (!ok || settings.Retries < 0 || settings.Retries > kMostReadRetries)
                    return Bad(QStringLiteral("--retries takes a number from 0 to %1, not '%2'")
                                   .arg(kMostReadRetries)
                                   .arg(v));
            } else {
                const double seconds = v.toDouble(&ok);
                if (!ok || seconds < 0.1 || seconds > 3600)
                    return Bad("--read-timeout takes seconds from 0.1 to 3600, not '" + v + "'");
                // Seconds become whole milliseconds, truncated: 0.1 gives 100 ms and 2.5 gives
                // 2500 ms.
                settings.ReadBound = std::chrono::milliseconds(qint64(seconds * 1000));
            }
        } else if (a.startsWith("--")) {
            return Bad("unknown option '" + a + "' for image (see --help)");
        } else {
            files << a;
        }
    }
    if (files.size() != 2)
        return Bad("image takes a DISC and the FILE.iso to save it to (see --help)");
    settings.Disc = files[0];
    // Made absolute and cleaned against the current folder, so the target does not depend on any
    // later change of folder.
    settings.Target = QDir::cleanPath(QDir::current().absoluteFilePath(files[1]));
    settings.CommandLine = ShellWords(QStringList{"velloric-cli", "image"} + args);

    // On a terminal the progress line is rewritten in place; into a file, a line every few seconds.
    const bool terminal = isatty(STDERR_FILENO);
    QElapsedTimer sinceLine;
    TSpeedMeter speed;
    bool lineOpen = false;
    // Each call feeds the meter even when nothing is printed, so the rate stays current. Off a
    // terminal, calls within 2000 ms of the last printed line are dropped. The first call always
    // prints, because sinceLine is not yet started.
    const auto progress = [&](const TRescueProgress& p) {
        const double rate = speed.Add(p.ReadThisRun);
        if (!terminal && sinceLine.isValid() && sinceLine.elapsed() < 2000)
            return;
        sinceLine.start();
        const QByteArray line = ProgressText(p, rate).toUtf8();
        // On a terminal, \r returns to the start of the line and the text is padded to 100 columns
        // so it covers a longer earlier line. lineOpen records that the cursor is still on that
        // line.
        std::fprintf(stderr, terminal ? "\r%-100s" : "%s\n", line.constData());
        lineOpen = terminal;
    };
    const TImageCopyResult result = TDiscImageCopy(settings).Run(progress, gStop);
    // Ends the rewritten line so the result message starts on a line of its own.
    if (lineOpen)
        std::fputc('\n', stderr);
    std::fprintf(stderr, "%s%s\n", result.Outcome == TImageCopyResult::Refused ? "velloric-cli: " : "",
                 qPrintable(result.Message));
    if (!result.ScrambledNote.isEmpty())
        std::fprintf(stderr, "Note: %s\n", qPrintable(result.ScrambledNote));
    switch (result.Outcome) {
    case TImageCopyResult::Whole:
        return ExitWhole;
    case TImageCopyResult::Incomplete:
        return ExitIncomplete;
    case TImageCopyResult::Refused:
        return ExitBadInput;
    case TImageCopyResult::Stopped:
        // SIGPIPE means an output closed, giving 3. Otherwise the code is 128 plus the signal, so
        // SIGTERM (15) gives 143. A Stopped outcome with no signal recorded counts as SIGINT,
        // giving 130.
        return gSignal == SIGPIPE ? ExitOutputClosed : 128 + (gSignal ? int(gSignal) : SIGINT);
    case TImageCopyResult::Failed:
        break;
    }
    // Failed ends here with 1.
    return ExitFailed;
}
