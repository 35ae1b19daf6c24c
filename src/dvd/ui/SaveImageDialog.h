#pragma once

#include "dvd/DiscImageCopy.h"
#include "dvd/OpticalDrives.h"

#include <QDialog>
#include <atomic>
#include <thread>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

// "Save as Image": copies a disc in a drive (or an image) to an image file with a map of what could not be
// read, showing how far it is, its speed and the unreadable sectors, with Stop. The copy runs on a thread
// of its own: the window stays live through slow or failing reads. Closing the dialog stops the copy; what
// was read is kept, and starting the same copy again goes on from it.
class TSaveImageForm : public QDialog {
    Q_OBJECT
public:
    // preferencesFile: where "[Main] Read Retries" is read; currentDisc: the disc the window has open,
    // offered first when it is a drive or an image.
    TSaveImageForm(QWidget* parent, const QString& preferencesFile, TDriveSources sources = {},
                   const QString& currentDisc = QString());
    ~TSaveImageForm() override;

    void btnStartClick();
    void btnStopClick();
    bool Copying() const { return FThread.joinable() && !FDone; }
    const TImageCopyResult& Result() const { return FResult; }

    QComboBox* cmbDisc = nullptr;
    QPushButton* btnBrowseDisc = nullptr;
    QLineEdit* edtTarget = nullptr;
    QPushButton* btnBrowseTarget = nullptr;
    QSpinBox* spnRetries = nullptr;
    QProgressBar* pbCopy = nullptr;
    QLabel* labProgress = nullptr;
    QLabel* labUnreadable = nullptr;
    QLabel* labResult = nullptr;
    QPushButton* btnStart = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnClose = nullptr;

signals:
    void CopyFinished(int outcome); // a TImageCopyResult::TOutcome

protected:
    void reject() override;

private:
    void ShowProgress(const TRescueProgress& p);
    void Finish(const TImageCopyResult& result);
    void SetCopying(bool copying);
    void JoinCopy();

    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FDone{false};
    TImageCopyResult FResult;
    TSpeedMeter FSpeed;
};

// Shows the window's one "Save as Image" dialog, made at the first call.
void ShowSaveImageForm(QWidget* window, const QString& preferencesFile, const QString& currentDisc);
