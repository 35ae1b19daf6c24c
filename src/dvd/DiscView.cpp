/*
 * Builds a private temporary folder of symbolic links that shows a disc's VIDEO_TS folder with
 * only the checked copy of each information file. The constructor picks the menu's copy and each
 * title set's copy, links each under both its .IFO and .BUP names, and links every .VOB. Any
 * failure leaves an error text, which makes the view invalid. FFiles records the chosen copy per
 * title set number, and FileOf reads it back.
 */
#include "DiscView.h"

#include "InfoFileChoice.h"
#include "tasks/RunLeftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// 0 gives "VIDEO_TS"; 3 gives "VTS_03_0", zero-padded to two digits.
QString InfoStem(int number) {
    return number == 0 ? QStringLiteral("VIDEO_TS")
                       : QStringLiteral("VTS_%1_0").arg(number, 2, 10, QLatin1Char('0'));
}

} // namespace

// FHold is declared before FFolder, so it is built first and destroyed after the folder.
TDiscView::TDiscView(const QString& videoTs, const QString& menuProblem)
    : FSource(videoTs), FHold(QDir::tempPath()), FFolder(RunLeftovers::ViewFolderTemplate()) {
    if (!FFolder.isValid()) {
        FError = QStringLiteral("%1: cannot make a temporary folder: %2").arg(videoTs, FFolder.errorString());
        return;
    }
    const TInfoFileChoice menu = ChooseVideoManagerFile(videoTs, menuProblem);
    if (!menu.Error.isEmpty()) {
        FError = menu.Error;
        return;
    }
    FFiles[0] = menu.Path;
    FMenuPassedOver = menu.PassedOver;
    // The menu's one chosen copy is linked under both names.
    bool linked = Link(menu.Path, "VIDEO_TS.IFO") && Link(menu.Path, "VIDEO_TS.BUP");
    for (int number : TitleSetNumbers(videoTs)) {
        const TInfoFileChoice set = ChooseTitleSetFile(videoTs, number);
        if (set.Path.isEmpty())
            continue;
        FFiles[number] = set.Path;
        // Link is called before "&& linked", so every remaining file is still linked after an
        // earlier failure.
        linked =
            Link(set.Path, InfoStem(number) + ".IFO") && Link(set.Path, InfoStem(number) + ".BUP") && linked;
    }
    // videoTs must end in "/" for this concatenation; each link is named in upper case.
    for (const QString& name : QDir(videoTs).entryList({"*.VOB"}, QDir::Files))
        linked = Link(videoTs + name, name.toUpper()) && linked;
    if (!linked)
        FError = QStringLiteral("%1: cannot link the disc's files into %2").arg(videoTs, FFolder.path());
}

QString TDiscView::FileOf(int number) const {
    const auto found = FFiles.find(number);
    return found != FFiles.end() ? found->second : FindEntry(FSource, InfoStem(number) + ".IFO");
}

// canonicalFilePath is empty for a missing target, so a dangling link is never made.
bool TDiscView::Link(const QString& target, const QString& name) {
    const QString resolved = QFileInfo(target).canonicalFilePath();
    return !resolved.isEmpty() && QFile::link(resolved, FFolder.path() + "/" + name);
}
