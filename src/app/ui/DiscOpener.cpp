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

TDiscOpener::TDiscOpener(TAppContext& context, TTaskListModel& tasks, THintPanel& hint, const QWidget& list,
                         TOpenDVDForm& drives, QWidget& window, const QString& lastFolder)
    : FContext(context), FTasks(tasks), FHint(hint), FList(list), FDrives(drives), FWindow(window),
      FLastFolder(lastFolder) {
    connect(&FDrives, &TOpenDVDForm::DiscChosen, this, [this](const QString& folder, const QString& label) {
        FContext.DVDInformation.OutputPrefix = label;
        OpenDiscFolder(folder);
    });
}

void TDiscOpener::OpenDiscFolder(const QString& path) {
    if (FLoading) // a drop or a second command while a disc is loading waits for nothing: it is dropped
        return;
    FLoading = true;
    emit Opening();
    FTasks.Clear();
    FHint.ShowHint(QStringLiteral("Opening the DVD.   Please wait...."));
    // Let the hint panel grow before the load; the window keeps handling events meanwhile.
    if (FHint.Animating() && FWindow.isVisible()) {
        QEventLoop grown;
        connect(&FHint, &THintPanel::Grown, &grown, &QEventLoop::quit);
        QTimer::singleShot(600, &grown, &QEventLoop::quit);
        grown.exec();
    }
    auto library = CreateDvdReadAccess();
    try {
        const TLoadResult result =
            LoadDisc(path, FContext, FTasks, *library, [] { QCoreApplication::processEvents(); });
        FHint.HideHint();
        if (!result.LibraryOpened)
            emit Failed(result.LibraryError);
        else if (!result.Notes.isEmpty())
            Dialogs::Message(&FWindow, kProductTitle, QDir::toNativeSeparators(path) + ":\n\n" + result.Notes.join("\n\n"),
                             Dialogs::TIcon::Warning);
    } catch (const EIfoError& e) {
        FHint.HideHint();
        FTasks.Clear();
        FLoading = false;
        emit Failed(QString::fromStdString(e.what()));
        return;
    }
    FTasks.CheckLongestTitle();
    emit Opened();
    FLoading = false;
}

void TDiscOpener::OpenCommandLine(const QStringList& arguments) {
    for (const QString& folder : DiscFoldersOf(arguments))
        OpenDiscFolder(folder);
}

bool TDiscOpener::AcceptsDrop(const QList<QUrl>& urls) const {
    return FList.isEnabled() && !urls.isEmpty() && urls.first().isLocalFile();
}

bool TDiscOpener::OpenDroppedItems(const QList<QUrl>& urls) {
    if (!AcceptsDrop(urls))
        return false;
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
    if (!IsDiscFile(image)) {
        emit Failed(image + ": not a DVD image (neither an .iso file nor a UDF volume)");
        return;
    }
    OpenDiscFolder(image);
}
