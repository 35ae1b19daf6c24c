/*
 * Opens discs into the task list from a folder chooser, an image chooser, the drive dialog, a drop
 * or the command line, all through Open. Open loads into a separate context copy and a temporary
 * task list, and only a successful load moves its title sets, disc information and rows into the
 * shared context and list. A failure leaves the listed disc as it was. FLoading turns away a
 * second open while a load pumps events, and FConverting turns away drops during a run. The
 * signals let the window stop the preview, disable its controls during the load, show the new rows
 * or report the failure.
 */
#include "DiscOpener.h"

#include "HintPanel.h"
#include "app/StartupArguments.h"
#include "dvd/DiscLoader.h"
#include "dvd/DiscSource.h"
#include "dvd/DvdAccess.h"
#include "dvd/IfoReader.h"
#include "dvd/ui/OpenDVDForm.h"
#include "tasks/AppContext.h"
#include "tasks/ProductInfo.h"
#include "tasks/TaskListModel.h"
#include "ui/Dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

TDiscOpener::TDiscOpener(TAppContext& context, TTaskListModel& tasks, THintPanel& hint, TOpenDVDForm& drives,
                         QWidget& window, const QString& lastFolder)
    : FContext(context), FTasks(tasks), FHint(hint), FDrives(drives), FWindow(window),
      FLastFolder(lastFolder) {
    // A choice in the drive dialog passes the disc's label, which can name the outputs.
    connect(&FDrives, &TOpenDVDForm::DiscChosen, this,
            [this](const QString& folder, const QString& label) { Open(folder, label); });
}

void TDiscOpener::OpenDiscFolder(const QString& path) {
    Open(path, std::nullopt);
}

void TDiscOpener::Open(const QString& path, const std::optional<QString>& label) {
    if (FLoading) // a drop or a second command while a disc is loading waits for nothing: it is dropped
        return;
    // Set before anything that processes events: the wait below and the load's pump can deliver
    // another drop or dialog choice, which the check above then turns away.
    FLoading = true;
    emit Opening();
    emit Loading(true);
    FHint.ShowHint(QStringLiteral("Opening the DVD.   Please wait...."));
    // Let the hint panel grow before the load; the window keeps handling events meanwhile.
    if (FHint.Animating() && FWindow.isVisible()) {
        // Waits until the panel reports Grown or 600 ms pass, whichever comes first. The wait is
        // skipped when nothing animates or the window is hidden.
        QEventLoop grown;
        connect(&FHint, &THintPanel::Grown, &grown, &QEventLoop::quit);
        QTimer::singleShot(600, &grown, &QEventLoop::quit);
        grown.exec();
    }
    // The disc loads into a list and a disc record of its own, starting afresh: its output prefix is what
    // the load gives (an image's name, a device's label, none for a folder), never the last disc's.
    TAppContext loaded = FContext.WithoutDisc();
    // The temporary list belongs to the copy, so a failed load never touches FTasks.
    TTaskListModel rows(loaded);
    QString failure;
    QStringList notes;
    auto library = CreateDvdReadAccess();
    try {
        // The callback pumps events during the load, which keeps the window painting and is why
        // FLoading is needed.
        const TLoadResult result =
            LoadDisc(path, loaded, rows, *library, [] { QCoreApplication::processEvents(); });
        // A library that could not open gives its own error. A disc that opened but lists no
        // titles also counts as a failure.
        if (!result.LibraryOpened)
            failure = result.LibraryError;
        else if (rows.IsEmpty())
            failure = QDir::toNativeSeparators(path) + ": the disc lists no titles";
        notes = result.Notes;
    } catch (const EIfoError& e) {
        // An IFO read error becomes the failure text, with the same cleanup as the other failures.
        failure = QString::fromStdString(e.what());
    }
    FHint.HideHint();
    emit Loading(false);
    if (!failure.isEmpty()) {
        // FLoading is cleared before Failed, so a handler of the signal can open another disc.
        FLoading = false;
        emit Failed(failure);
        return;
    }
    // Only the title sets and disc information are taken from the copy; the rest of the shared
    // context stays as it was.
    FContext.TitleSets = std::move(loaded.TitleSets);
    FContext.DVDInformation = loaded.DVDInformation;
    // A drive's disc is named by its label, unless the load named it (an image on the medium).
    if (label && FContext.DVDInformation.OutputPrefix.isEmpty())
        FContext.DVDInformation.OutputPrefix = *label;
    // The old rows are dropped only now, after the load has succeeded; the new titles are then
    // moved in one by one.
    FTasks.Clear();
    for (std::unique_ptr<TTaskNode>& title : rows.TakeTitles())
        FTasks.AddTitle(std::move(title));
    FTasks.CheckLongestTitle();
    emit Opened();
    // The warnings come after Opened, so the new rows are already shown behind the message.
    // FLoading is still set, so drops during the dialog are turned away.
    if (!notes.isEmpty())
        Dialogs::Message(&FWindow, kProductTitle, QDir::toNativeSeparators(path) + ":\n\n" + notes.join("\n\n"),
                         Dialogs::TIcon::Warning);
    FLoading = false;
}

void TDiscOpener::OpenCommandLine(const QStringList& arguments) {
    // Open runs to its end before the next entry starts, and each success replaces the list, so
    // the last disc that loads is the one listed.
    for (const QString& folder : DiscFoldersOf(arguments))
        OpenDiscFolder(folder);
}

bool TDiscOpener::AcceptsDrop(const QList<QUrl>& urls) const {
    // Only the first item is checked, and only for being a local file. Conversion is not checked
    // here, so a drop during a run still reaches OpenDroppedItems, which explains why nothing
    // opens.
    return !urls.isEmpty() && urls.first().isLocalFile();
}

bool TDiscOpener::OpenDroppedItems(const QList<QUrl>& urls) {
    if (!AcceptsDrop(urls))
        return false;
    if (FConverting) {
        Dialogs::Message(&FWindow, kProductTitle,
                         "A disc cannot be opened while a conversion runs. Stop it, or wait until it is over, "
                         "and drop the disc again.",
                         Dialogs::TIcon::Information);
        return false;
    }
    // A file or folder that yields no disc folder is refused without a message.
    const QString folder = DiscFolderOf(urls.first().toLocalFile());
    if (folder.isEmpty())
        return false;
    OpenDiscFolder(folder);
    return true;
}

void TDiscOpener::OpenDrive() {
    FDrives.show();
}

void TDiscOpener::OpenDirectory() {
    const QString dir = Dialogs::ChooseFolder(&FWindow, "Please specify a DVD-ROM", FLastFolder);
    // The remembered folder changes only for a chosen folder that exists, and the folder is opened
    // with a trailing separator.
    if (!dir.isEmpty() && QFileInfo(dir).isDir()) {
        FLastFolder = dir;
        OpenDiscFolder(IncludeTrailingSeparator(dir));
    }
}

void TDiscOpener::OpenImage() {
    const QString image = Dialogs::ChooseOpenFile(&FWindow, "Please specify a DVD image",
                                                  "DVD images (*.[iI][sS][oO]);;All files (*)");
    if (image.isEmpty())
        return;
    // The file is checked before any load, so a wrong file reports Failed without the hint panel
    // or the Loading signals.
    if (!IsDiscFile(image)) {
        emit Failed(image + ": not a DVD image (neither an .iso file nor a UDF volume)");
        return;
    }
    OpenDiscFolder(image);
}
