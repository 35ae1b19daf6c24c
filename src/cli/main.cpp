// velloric-cli: the program's core from a terminal.
//   velloric-cli list PATH       the task list of the disc at PATH, as JSON
//   velloric-cli profiles        the profile names, in the order the window lists them
//   velloric-cli args PROFILE    the encoder arguments the profile's saved choices give
//   velloric-cli convert PATH    convert rows of the disc (see ConvertCommand.cpp)
//   velloric-cli image DISC FILE save the disc as an image with a map of what could not be read
#include "tasks/AppContext.h"
#include "dvd/DiscSource.h"
#include "tasks/TaskListModel.h"
#include "cli/ConvertCommand.h"
#include "cli/ShelfCommand.h"
#include "cli/ImageCommand.h"
#include "cli/TaskListJson.h"
#include "dvd/DiscLoader.h"
#include "dvd/DvdAccess.h"
#include "dvd/IfoReader.h"
#include "convert/encoders/CommandLine.h"
#include "convert/pictures/FieldChoice.h"
#include "profiles/ArgumentBuilder.h"
#include "profiles/ProfileModel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <cstdio>

namespace {

// Exit codes: every refusal or failure reported through Fail returns 2.
constexpr int ExitOk = 0;
constexpr int ExitBadInput = 2;

const char* const kUsage = "Usage: velloric-cli COMMAND [ARGS]\n"
                           "\n"
                           "Commands:\n"
                           "  list PATH    print the titles and chapters of the DVD-Video disc at PATH as JSON:\n"
                           "               a VIDEO_TS folder or a folder that holds one, a disc image\n"
                           "               (.iso) or a drive read directly (/dev/sr0, a loop device)\n"
                           "  profiles     list the conversion profiles of the program folder\n"
                           "  args PROFILE print the stage-one and stage-two encoder arguments of PROFILE\n"
                           "               (a name from 'profiles', or the path of an .apf file)\n"
                           "\n"
                           "Options:\n"
                           "  --help       show this text\n"
                           "  --version    show the version\n";

// Prints the message on stderr with the program's name in front and gives the bad-input code, so
// callers can write return Fail(...).
int Fail(const QString& message) {
    std::fprintf(stderr, "velloric-cli: %s\n", qPrintable(message));
    return ExitBadInput;
}

int List(const QStringList& args) {
    if (args.size() != 1)
        return Fail("list takes one PATH (see --help)");
    const QString path = args.first();
    // A path that is neither a folder, an image nor a drive is refused before the disc library is
    // opened.
    if (DiscKindOf(path) == TDiscKind::Other)
        return Fail(NotADiscText(path));

    TAppContext context;
    TTaskListModel tasks(context);
    auto library = CreateDvdReadAccess();
    // A damaged information file surfaces as EIfoError and ends the command with its message;
    // notes from a load that succeeded go to stderr so stdout holds only the JSON.
    try {
        const TLoadResult result = LoadDisc(path, context, tasks, *library);
        if (!result.LibraryOpened)
            return Fail(result.LibraryError);
        for (const QString& note : result.Notes)
            std::fprintf(stderr, "Note: %s: %s\n", qPrintable(path), qPrintable(note));
    } catch (const EIfoError& e) {
        return Fail(QString::fromStdString(e.what()));
    }
    // Runs before the JSON is built, so the printed "checked" fields show its effect.
    tasks.CheckLongestTitle();
    const QByteArray json = QJsonDocument(TaskListToJson(context, tasks)).toJson(QJsonDocument::Indented);
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    return ExitOk;
}

// The program folder with a separator at its end, from which the profile paths are found.
QString ProgramDir() {
    return IncludeTrailingSeparator(QCoreApplication::applicationDirPath());
}

TAppPaths Paths() {
    return TAppPaths::ForProgramDir(ProgramDir());
}

int Profiles(const QStringList& args) {
    if (!args.isEmpty())
        return Fail("profiles takes no arguments (see --help)");
    for (const QString& name : Paths().ProfileNames())
        std::printf("%s\n", qPrintable(name));
    return ExitOk;
}

int Args(const QStringList& args) {
    if (args.size() != 1)
        return Fail("args takes one PROFILE (see --help)");
    // The argument counts as a file path only when it ends in .apf and such a file exists;
    // otherwise it is looked up as a profile name, so a missing "x.apf" is tried as a name and
    // then refused below.
    const QString path =
        args.first().endsWith(".apf", Qt::CaseInsensitive) && QFileInfo(args.first()).isFile()
            ? args.first()
            : Paths().ProfilePath(args.first());
    if (!QFileInfo(path).isFile())
        return Fail(path + ": no such profile (velloric-cli profiles lists them)");
    // The grids start from their initial values and the profile's rows are loaded over them before
    // any arguments are built.
    TParamGrids grids = TParamGrids::Initial();
    const TProfileLoad load = LoadProfileRows(path, grids);
    if (!load.Error.isEmpty())
        return Fail(path + ": " + load.Error);
    // Stage one is built with default output settings, not ones saved anywhere.
    TMencOutputSettings settings;
    std::printf("%s\n", qPrintable(BuildStageOneArgs(path, grids, settings)));
    const QString stageTwo = BuildStageTwoArgs(path, grids);
    std::printf("%s\n", qPrintable(stageTwo));
    // No encoder takes "-vf auto": what it stands for is said beside the arguments, which stay as they are.
    if (AsksForAutoFields(SplitCommandLine(stageTwo)))
        std::fputs("Note: \"-vf auto\" is decided for each row as it is converted, from the row's pictures: bwdif "
                   "for interlaced pictures; fieldmatch, bwdif and decimate for film woven into interlaced "
                   "pictures; fps=24000/1001 for film flagged for pulldown; nothing for progressive pictures. "
                   "'velloric-cli convert ... --dry-run' prints each row's own.\n",
                   stderr);
    return ExitOk;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The usage texts of convert, image and shelf are spliced in just before the Options heading,
    // so --help lists every command.
    const QString usage =
        QString::fromLatin1(kUsage).replace("\nOptions:", QString::fromLatin1(kConvertUsage) + kImageUsage +
                                                               kShelfUsage + "\nOptions:");
    QStringList args = app.arguments().mid(1);
    // No command at all prints the usage on stderr and exits 2, while --help prints it on stdout
    // and exits 0.
    if (args.isEmpty())
        return std::fputs(qPrintable(usage), stderr), ExitBadInput;
    const QString command = args.takeFirst();
    if (command == "--help" || command == "-h")
        return std::fputs(qPrintable(usage), stdout), ExitOk;
    if (command == "--version")
        return std::printf("velloric-cli %s\n", VELLORIC_VERSION), ExitOk;
    // Each command gets the remaining arguments, with the command word already taken off; an
    // unknown word falls through to the failure below.
    if (command == "list")
        return List(args);
    if (command == "profiles")
        return Profiles(args);
    if (command == "args")
        return Args(args);
    if (command == "convert")
        return RunConvertCommand(args, ProgramDir());
    if (command == "image")
        return RunImageCommand(args, ProgramDir());
    if (command == "shelf")
        return RunShelfCommand(args, ProgramDir());
    return Fail("unknown command '" + command + "' (see --help)");
}
