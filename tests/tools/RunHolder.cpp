// Stands in for a run of the program in a process of its own, for the tests of what runs leave behind: it
// makes in the folders it is given (and in $TMPDIR) what a run makes, prints the token of its mark and each
// path, then "ready", and waits until its standard input is closed (a run that ends) or it is killed.
//
//     velloric_run_holder WORK_FOLDER OUTPUT_FOLDER VIDEO_TS_FOLDER/
#include "convert/encoders/WorkFile.h"
#include "dvd/DiscInfoFiles.h"
#include "dvd/DiscView.h"
#include "tasks/RunLeftovers.h"
#include "tasks/RunLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <unistd.h>

namespace {

bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

int Fail(const QString& what) {
    std::fprintf(stderr, "%s\n", qPrintable(what));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return Fail("usage: velloric_run_holder WORK_FOLDER OUTPUT_FOLDER VIDEO_TS_FOLDER/");
    const QString work = QString::fromLocal8Bit(argv[1]), output = QString::fromLocal8Bit(argv[2]);
    const QString disc = QString::fromLocal8Bit(argv[3]);
    TOwnedFile workFile, pipe, partial;
    QString error;
    if (!workFile.Create(work, RunLeftovers::WorkFilePattern(), error) ||
        !pipe.CreatePipe(work, RunLeftovers::WorkFilePattern(), error) ||
        !partial.Create(output, RunLeftovers::PartialFilePattern("Film", ".mkv"), error))
        return Fail(error);
    // As the encoder is told to: the name is freed, and the encoder makes the file anew.
    partial.FreeName();
    if (!Write(partial.Path(), "encoding"))
        return Fail(partial.Path());
    // Beside the work file, so that nothing else of the run holds the output folder but the partial file.
    QTemporaryDir pieces(RunLeftovers::PiecesFolderTemplate(work, "Film"));
    for (const char* name : {"piece-1.mkv", "rest.mkv", "pieces.txt"})
        if (!pieces.isValid() || !Write(pieces.filePath(name), "piece"))
            return Fail(pieces.filePath(name));
    const TDiscView view(disc);
    const TDiscInfoFiles copies(disc);
    if (!view.IsValid() || !copies.IsValid())
        return Fail(view.Error() + copies.Error());

    std::printf("token %s\n", qPrintable(RunLock::Token()));
    for (const QString& path : {workFile.Path(), pipe.Path(), partial.Path(), pieces.path(), view.Path(),
                                copies.Folder().chopped(1)})
        std::printf("%s\n", qPrintable(path));
    std::printf("ready\n");
    std::fflush(stdout);
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}
