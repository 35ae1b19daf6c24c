#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class QWidget;
class TAppContext;
class THintPanel;
class TOpenDVDForm;
class TTaskListModel;

// Opens a disc into the task list by every way the window offers: a folder, an image file, a drive (through
// the Open-DVD dialog), a drop and the command line. One disc loads at a time, under the hint panel; what
// goes wrong is reported.
class TDiscOpener : public QObject {
    Q_OBJECT
public:
    // list: the task list, which takes no drop while it is disabled (a run); window: the parent of the
    // choosers, whose visibility decides whether the load waits for the hint panel to grow; lastFolder:
    // where Open a Directory starts.
    TDiscOpener(TAppContext& context, TTaskListModel& tasks, THintPanel& hint, const QWidget& list,
                TOpenDVDForm& drives, QWidget& window, const QString& lastFolder);

    // Loads a disc folder (a VIDEO_TS folder or one that holds it), an image or a drive into the task list.
    void OpenDiscFolder(const QString& path);
    // Opens each command-line entry in turn (folders, files inside them, or one .tmp list of them).
    void OpenCommandLine(const QStringList& arguments);
    // Whether the list takes a drop of these items: local ones, while no conversion runs.
    bool AcceptsDrop(const QList<QUrl>& urls) const;
    // Opens what the first of the dropped items names (a folder, or a file's folder); nothing while a
    // conversion runs. True when a folder was opened.
    bool OpenDroppedItems(const QList<QUrl>& urls);
    // The Open-DVD dialog; its choice opens the drive's disc with the disc's label as the output prefix.
    void OpenDrive();
    // A folder chooser, starting where the last one was chosen.
    void OpenDirectory();
    // A file chooser for an image; a file that is no DVD image is refused with a message.
    void OpenImage();

    QString LastFolder() const { return FLastFolder; }

signals:
    // A disc is about to be loaded: the list is cleared next.
    void Opening();
    // The load is over; the list holds the disc's rows, or none.
    void Opened();
    // What went wrong with a disc or a chosen file, for a message.
    void Failed(const QString& text);

private:
    TAppContext& FContext;
    TTaskListModel& FTasks;
    THintPanel& FHint;
    const QWidget& FList;
    TOpenDVDForm& FDrives;
    QWidget& FWindow;
    QString FLastFolder;
    bool FLoading = false;
};
