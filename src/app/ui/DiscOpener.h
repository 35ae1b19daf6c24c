#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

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
    // window: the parent of the choosers, whose visibility decides whether the load waits for the hint
    // panel to grow; lastFolder: where Open a Directory starts.
    TDiscOpener(TAppContext& context, TTaskListModel& tasks, THintPanel& hint, TOpenDVDForm& drives,
                QWidget& window, const QString& lastFolder);

    // Loads a disc folder (a VIDEO_TS folder or one that holds it), an image or a drive into the task list.
    // The disc that is listed stays, with its checks, trims and choices, until the new one has loaded: a
    // failed open changes nothing but to say why.
    void OpenDiscFolder(const QString& path);
    // Opens each command-line entry in turn (folders, files inside them, or one .tmp list of them).
    void OpenCommandLine(const QStringList& arguments);
    // Whether the window takes a drop of these items: local ones. During a run too, to say why nothing opens.
    bool AcceptsDrop(const QList<QUrl>& urls) const;
    // Opens what the first of the dropped items names (a folder, or a file's folder); while a conversion
    // runs, says that no disc can be opened. True when a folder was opened.
    bool OpenDroppedItems(const QList<QUrl>& urls);
    // A run begins or ends: no disc is opened meanwhile.
    void SetConverting(bool converting) { FConverting = converting; }
    // The Open-DVD dialog; its choice opens the drive's disc with the disc's label as the output prefix.
    void OpenDrive();
    // A folder chooser, starting where the last one was chosen.
    void OpenDirectory();
    // A file chooser for an image; a file that is no DVD image is refused with a message.
    void OpenImage();

    QString LastFolder() const { return FLastFolder; }

signals:
    // A disc is about to be loaded (the preview stops).
    void Opening();
    // A disc is loading (true) or the load is over (false): nothing may act on the list meanwhile.
    void Loading(bool loading);
    // The load succeeded: the list holds the new disc's rows.
    void Opened();
    // What went wrong with a disc or a chosen file, for a message.
    void Failed(const QString& text);

private:
    // label: the drive's volume label, which names the outputs where the load gives no name.
    void Open(const QString& path, const std::optional<QString>& label);

    TAppContext& FContext;
    TTaskListModel& FTasks;
    THintPanel& FHint;
    TOpenDVDForm& FDrives;
    QWidget& FWindow;
    QString FLastFolder;
    bool FLoading = false;
    bool FConverting = false;
};
