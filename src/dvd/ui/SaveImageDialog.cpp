/*
 * Builds the "Save as Image" dialog and runs one copy at a time on a std::thread. btnStartClick
 * gathers the disc, target and retries into a settings value and starts the thread, which runs
 * TDiscImageCopy and posts each progress report and the final result back to the GUI thread as
 * queued calls to ShowProgress and Finish. FStop is passed to the copy as its stop flag, and FDone
 * marks the thread's end so Copying() turns false before the thread is joined. SetCopying switches
 * the controls between idle and copying, and JoinCopy must run before FThread is assigned again or
 * the form is destroyed. ShowSaveImageForm keeps one such dialog per window.
 */
#include "SaveImageDialog.h"

#include "dvd/DiscSource.h"
#include "profiles/IniFile.h"
#include "ui/Dialogs.h"
#include "ui/WidgetNames.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TSaveImageForm::TSaveImageForm(QWidget* parent, const QString& preferencesFile, TDriveSources sources,
                               const QString& currentDisc)
    : QDialog(parent) {
    setObjectName("SaveImageForm");
    setWindowTitle("Save as Image");
    resize(560, 0);

    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(16, 16, 16, 12);
    auto* form = new QFormLayout;
    auto* discRow = new QHBoxLayout;
    cmbDisc = Named(new QComboBox(this), "cmbDisc");
    cmbDisc->setEditable(true);
    cmbDisc->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The window's disc when it is one file, then the drives with the labels of their discs.
    const QString open = QDir::cleanPath(currentDisc);
    if (!currentDisc.isEmpty() && IsDiscFile(open))
        cmbDisc->addItem(open, open);
    // Each drive's item text is its device with the disc label, "DVD" when the label is empty, or
    // "[No Disc]"; the item data keeps the bare device, which btnStartClick passes to the copy.
    // Example: a drive /dev/sr0 holding a disc labelled FILM shows "/dev/sr0 [FILM]" with data
    // "/dev/sr0".
    for (const TOpticalDrive& drive : ListOpticalDrives(sources))
        cmbDisc->addItem(drive.Device + (drive.HasMedium
                                             ? " [" + (drive.Label.isEmpty() ? "DVD" : drive.Label) + "]"
                                             : QStringLiteral(" [No Disc]")),
                         drive.Device);
    btnBrowseDisc = Named(new QPushButton("Image...", this), "btnBrowseDisc");
    discRow->addWidget(cmbDisc);
    discRow->addWidget(btnBrowseDisc);
    form->addRow("Disc:", discRow);
    auto* targetRow = new QHBoxLayout;
    edtTarget = Named(new QLineEdit(this), "edtTarget");
    edtTarget->setPlaceholderText("The image file to write, such as film.iso");
    btnBrowseTarget = Named(new QPushButton("Browse...", this), "btnBrowseTarget");
    targetRow->addWidget(edtTarget);
    targetRow->addWidget(btnBrowseTarget);
    form->addRow("Save to:", targetRow);
    spnRetries = Named(new QSpinBox(this), "spnRetries");
    spnRetries->setRange(0, kMostReadRetries);
    // The stored value is clamped into the spin box range: a negative one gives 0, and one above
    // kMostReadRetries gives kMostReadRetries.
    spnRetries->setValue(
        std::clamp(TIniFile(preferencesFile).ReadInteger("Main", kReadRetriesKey, kDefaultReadRetries), 0,
                   kMostReadRetries));
    spnRetries->setToolTip("How often a read that fails where the disc read well is tried again");
    form->addRow("Read retries:", spnRetries);
    rows->addLayout(form);

    pbCopy = Named(new QProgressBar(this), "pbCopy");
    // The bar counts in tenths of a percent, so ShowProgress can set Passed * 1000 / DiscSize
    // directly.
    pbCopy->setRange(0, 1000);
    pbCopy->setTextVisible(false);
    rows->addWidget(pbCopy);
    labProgress = Named(new QLabel(this), "labProgress");
    labUnreadable = Named(new QLabel(this), "labUnreadable");
    labResult = Named(new QLabel(this), "labResult");
    labResult->setWordWrap(true);
    labResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rows->addWidget(labProgress);
    rows->addWidget(labUnreadable);
    rows->addWidget(labResult);
    rows->addStretch(1);

    auto* buttons = new QHBoxLayout;
    btnStart = Named(new QPushButton("&Start", this), "btnStart");
    btnStop = Named(new QPushButton("S&top", this), "btnStop");
    btnClose = Named(new QPushButton("&Close", this), "btnClose");
    btnStart->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(btnStart);
    buttons->addWidget(btnStop);
    buttons->addWidget(btnClose);
    rows->addLayout(buttons);
    // The dialog opens idle: inputs and Start enabled, Stop disabled.
    SetCopying(false);

    connect(btnBrowseDisc, &QPushButton::clicked, this, [this] {
        const QString image =
            Dialogs::ChooseOpenFile(this, "Disc Image", "Disc images (*.iso);;All files (*)");
        // On an editable combo box this sets the edit text only; it then differs from the current
        // item's text, so btnStartClick takes the image path as typed.
        if (!image.isEmpty())
            cmbDisc->setCurrentText(image);
    });
    connect(btnBrowseTarget, &QPushButton::clicked, this, [this] {
        // The proposed file name comes from the current item's data, or from the edit text when
        // that item carries no data.
        const QString disc = cmbDisc->currentData().toString().isEmpty() ? cmbDisc->currentText()
                                                                         : cmbDisc->currentData().toString();
        const QString proposed = edtTarget->text().isEmpty()
                                     ? QDir::home().filePath(DiscFileStem(disc) + ".iso")
                                     : edtTarget->text();
        const QString target =
            Dialogs::ChooseSaveFile(this, "Save as Image", "Disc images (*.iso)", "iso", proposed);
        if (!target.isEmpty())
            edtTarget->setText(target);
    });
    connect(btnStart, &QPushButton::clicked, this, &TSaveImageForm::btnStartClick);
    connect(btnStop, &QPushButton::clicked, this, &TSaveImageForm::btnStopClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TSaveImageForm::~TSaveImageForm() {
    // The flag is raised before the join so a running copy is asked to end instead of the
    // destructor waiting for the whole disc.
    FStop = true;
    JoinCopy();
}

void TSaveImageForm::btnStartClick() {
    // A second click while a copy runs does nothing.
    if (Copying())
        return;
    // A thread that has set FDone but whose Finish has not run yet is still joinable; assigning a
    // new thread to a joinable std::thread would call std::terminate, so it is joined first.
    JoinCopy();
    TImageCopySettings settings;
    // A listed drive carries its device; a typed or chosen path is taken as it stands.
    const int index = cmbDisc->currentIndex();
    // Item data is used only while the edit text still equals the current item's text; once the
    // user edits the text or picks an image, the trimmed text is taken as a path.
    settings.Disc = index >= 0 && cmbDisc->itemText(index) == cmbDisc->currentText()
                        ? cmbDisc->itemData(index).toString()
                        : cmbDisc->currentText().trimmed();
    settings.Target = edtTarget->text().trimmed();
    // A relative target is resolved against the process's current directory and cleaned; an empty
    // target stays empty.
    if (!settings.Target.isEmpty())
        settings.Target = QDir::cleanPath(QDir::current().absoluteFilePath(settings.Target));
    settings.Retries = spnRetries->value();
    settings.CommandLine = "velloric (Save as Image) " + settings.Disc + " " + settings.Target;
    // Both flags are cleared before the thread starts: Copying() reads FDone, and ShowProgress
    // drops reports while FStop is set.
    FStop = false;
    FDone = false;
    // A fresh meter per run, so the speed shown counts only this run's reads.
    FSpeed = TSpeedMeter();
    pbCopy->setValue(0);
    labProgress->setText("Starting...");
    labUnreadable->clear();
    labResult->clear();
    SetCopying(true);
    // Settings are captured by value, so the thread never reads the widgets; each progress report
    // is posted to the GUI thread as a queued call, because widgets are touched only there.
    FThread = std::thread([this, settings] {
        const TImageCopyResult result = TDiscImageCopy(settings).Run(
            [this](const TRescueProgress& p) {
                QMetaObject::invokeMethod(
                    this, [this, p] { ShowProgress(p); }, Qt::QueuedConnection);
            },
            FStop);
        // FDone is set before Finish is posted, so Copying() is already false while the thread
        // winds down; Finish then joins it.
        FDone = true;
        QMetaObject::invokeMethod(
            this, [this, result] { Finish(result); }, Qt::QueuedConnection);
    });
}

void TSaveImageForm::btnStopClick() {
    // Only the flag is raised; the copy ends at its own pace and Finish restores the controls.
    FStop = true;
    btnStop->setEnabled(false);
    labProgress->setText("Stopping...");
}

void TSaveImageForm::reject() {
    // Closing stops the copy; what was read is kept with its map.
    if (Copying())
        btnStopClick();
    // Blocks the GUI thread until the copy thread returns, so the dialog never closes with a copy
    // still writing.
    JoinCopy();
    QDialog::reject();
}

void TSaveImageForm::ShowProgress(const TRescueProgress& p) {
    // Reports that arrive after Stop are dropped, so "Stopping..." stays shown until Finish.
    if (FStop)
        return;
    const double rate = FSpeed.Add(p.ReadThisRun);
    // Example: Passed 2,000,000 of a DiscSize of 8,000,000 gives 250, a quarter of the bar; a
    // DiscSize of 0 leaves the bar empty.
    pbCopy->setValue(p.DiscSize > 0 ? int(1000 * p.Passed / p.DiscSize) : 0);
    labProgress->setText(ProgressText(p, rate));
    // Rounds up to whole sectors, so any partial sector counts as one: Unreadable = kSector + 1
    // gives 2.
    const qint64 unreadable = (p.Unreadable + TDiscRescue::kSector - 1) / TDiscRescue::kSector;
    labUnreadable->setText(unreadable == 0 ? QStringLiteral("Unreadable sectors: none so far")
                                           : QStringLiteral("Unreadable sectors: %1 so far").arg(unreadable));
    labUnreadable->setStyleSheet(unreadable > 0 ? "color: #b34700; font-weight: bold;" : QString());
}

void TSaveImageForm::Finish(const TImageCopyResult& result) {
    // The thread has already set FDone and returns right after posting this call, so the join is
    // short.
    JoinCopy();
    FResult = result;
    SetCopying(false);
    // Only a whole copy fills the bar; other outcomes leave it at the last reported position.
    if (result.Outcome == TImageCopyResult::Whole)
        pbCopy->setValue(1000);
    labProgress->setText(result.Outcome == TImageCopyResult::Whole        ? "The image is whole."
                         : result.Outcome == TImageCopyResult::Incomplete ? "The image is saved, with holes."
                         : result.Outcome == TImageCopyResult::Stopped    ? "Stopped."
                                                                          : "The copy did not go through.");
    // A refused copy leaves the unreadable count as it was.
    if (result.Outcome != TImageCopyResult::Refused)
        labUnreadable->setText(QStringLiteral("Unreadable sectors: %1").arg(result.MissingSectors));
    labResult->setText(result.Message +
                       (result.ScrambledNote.isEmpty() ? QString() : "\n\n" + result.ScrambledNote));
    const bool bad =
        result.Outcome == TImageCopyResult::Failed || result.Outcome == TImageCopyResult::Refused;
    labResult->setStyleSheet(bad ? "color: #a40000;" : QString());
    emit CopyFinished(int(result.Outcome));
}

void TSaveImageForm::SetCopying(bool copying) {
    // Every input and Start are disabled while copying, and Stop is enabled only then.
    for (QWidget* w : std::initializer_list<QWidget*>{cmbDisc, btnBrowseDisc, edtTarget, btnBrowseTarget,
                                                      spnRetries, btnStart})
        w->setEnabled(!copying);
    btnStop->setEnabled(copying);
    btnClose->setText(copying ? "&Close (stops)" : "&Close");
}

void TSaveImageForm::JoinCopy() {
    // Does nothing when no thread ran or it was already joined.
    if (FThread.joinable())
        FThread.join();
}

void ShowSaveImageForm(QWidget* window, const QString& preferencesFile, const QString& currentDisc) {
    // The dialog is found by its object name among the window's children, so later calls reuse it
    // with its state; preferencesFile and currentDisc take effect only when it is first made.
    auto* form = window->findChild<TSaveImageForm*>("SaveImageForm");
    if (!form)
        form = new TSaveImageForm(window, preferencesFile, {}, currentDisc);
    // show, raise and activateWindow together bring a dialog that is already open to the front.
    form->show();
    form->raise();
    form->activateWindow();
}
