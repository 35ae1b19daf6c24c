#pragma once

#include "convert/encoders/ProgressTracker.h"

#include <QStackedWidget>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The band under the task list: the row's audio, subtitle and angle choices, the profile and the output
// folder; during a run, in their place, the progress bars with the frames and times.
class TBottomPanel : public QStackedWidget {
    Q_OBJECT
public:
    explicit TBottomPanel(QWidget* parent = nullptr);

    // The progress in place of the choices, or the choices back.
    void ShowProgressPanel(bool shown);
    void ShowFigures(const TProgressFigures& figures);
    // The lines under the choices that say what the saved engine cannot keep; none hides them. The panel
    // grows to show them whole.
    void ShowTrackHint(const QStringList& lines);

    static constexpr int BaseHeight = 109;

    QWidget* panBottomCenter = nullptr;
    QComboBox* cmbAudio = nullptr;
    QComboBox* cmbAudioLanguage = nullptr;
    QComboBox* cmbSub = nullptr;
    QLabel* labTrackHint = nullptr;
    QComboBox* cmbAngle = nullptr;
    QComboBox* cmbProfile = nullptr;
    QPushButton* bbtnSetting = nullptr;
    QLineEdit* edtOutputDir = nullptr;
    QPushButton* bbtnBrowser = nullptr;
    QPushButton* bbtnOpen = nullptr;

    QWidget* panBottomLeft = nullptr;
    QProgressBar* pgbCurrent = nullptr;
    QProgressBar* pgbTotal = nullptr;
    QLabel* labCurProgress = nullptr;
    QLabel* labTotalProgress = nullptr;
    QLabel* labFrame = nullptr;
    QLabel* labElapsed = nullptr;
    QLabel* labRemaining = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // As high as the choices with their wrapped hint lines need, at least the base height.
    void FitHeight();
};
