#pragma once

#include "convert/engines/ConversionFrontEnd.h"
#include "queue/QueueEntry.h"

#include <QObject>
#include <functional>

struct TAppContext;
class TConversionDriver;
class TDiscQueue;
class TWindowRun;

// Converts the queue's discs in order, each the way the window converts a listed disc: the disc loaded
// into a list of its own, its rows checked with their choices again, and the conversion driver run over
// it. A disc that is not there (or another one is in its place) is skipped with a note; one whose run
// failed is marked and the queue goes on; Stop stops the whole queue. The window's run is the front end:
// questions and progress go to it, while each disc's closing message becomes its state in the queue and
// one message ends the queue.
class TQueueRun : public QObject, public TConversionFrontEnd {
    Q_OBJECT
public:
    TQueueRun(TAppContext& window, TDiscQueue& queue, TWindowRun& run, QObject* parent = nullptr);
    ~TQueueRun() override;

    // Converts every entry that is not done, entries added meanwhile included.
    void Start();
    void Stop();
    bool Running() const { return FRunning; }
    // The window is closing: the queue stops, and nothing more is shown.
    void StopOnClose();

    // Asked after an entry that came from a drive is over (done or failed): whether to eject it, and how.
    std::function<bool()> EjectWhenDone;
    std::function<void(const QString& drive)> Eject;

    // TConversionFrontEnd: each disc's run
    void Inform(const QString& caption, const QString& text) override;
    void ReportError(const QString& caption, const QString& text) override;
    void Warn(const QString& caption, const QString& text) override;
    bool AskYesNo(const QString& caption, const QString& text) override;
    void LockInterface() override {}
    void UnlockInterface() override {}
    void ShowProgressPanel(bool shown) override;
    void SetHintText(const QString& text) override;
    void HideHint() override {}
    void ShowProgress(const TProgressFigures& figures) override;
    TPreferences::TOverwritePolicy OverwritePolicy() override;
    bool AutoExit() override { return false; }
    bool AutoOpenDir() override { return false; }
    bool TurnOffChecked() override { return false; }
    void CloseWindow() override {}
    void OpenFolder(const QString&) override {}
    void PumpEvents() override;
    bool ListsRunReport() const override { return true; }

signals:
    // The queue begins (true) or is over (false).
    void Converting(bool converting);

private:
    // Converts one entry; its state and note afterwards.
    void ConvertEntry(int row);
    // The message that ends the queue, and what the Settings ask for at the end of a task.
    void Finish(const QStringList& outputDirs);

    TAppContext& FWindow;
    TDiscQueue& FQueue;
    TWindowRun& FRun;
    TConversionDriver* FDriver = nullptr; // the entry's run while one goes on
    bool FRunning = false;
    bool FStopping = false;
    bool FClosing = false;
    QString FMessage; // what the entry's run said last (its closing message or its refusal)
};
