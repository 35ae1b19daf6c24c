/*
 * Shows a window-modal dialog that lists the optical drives and, on Open, hands the chosen drive's
 * disc and label to whoever listens to DiscChosen. FDrives holds the drive entries in the same
 * order as the combo box items, so a combo index is also an index into FDrives.Entries.
 * FillDriveList rebuilds both together, each time the dialog is shown and on Refresh. btnOpenClick
 * checks the index and asks DiscOfEntry for a disc before it accepts.
 */
#include "OpenDVDForm.h"

#include "ui/Dialogs.h"
#include "ui/WidgetNames.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TOpenDVDForm::TOpenDVDForm(QWidget* parent, TDriveSources sources)
    : QDialog(parent), FSources(std::move(sources)) {
    setObjectName("OpenDVDForm");
    setWindowTitle("Open a DVD");
    setWindowModality(Qt::WindowModal); // the main window is disabled while the dialog is open
    setFixedSize(377, 108);

    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(16, 16, 16, 12);
    auto* drive = new QHBoxLayout;
    drive->addWidget(new QLabel("DVD Disc:", this));
    cmbDrive = Named(new QComboBox(this), "cmbDrive");
    cmbDrive->setEditable(false);
    cmbDrive->setFixedWidth(289);
    cmbDrive->setPlaceholderText("No optical drive found");
    drive->addWidget(cmbDrive);
    rows->addLayout(drive);
    rows->addStretch(1);
    auto* buttons = new QHBoxLayout;
    btnRefresh = Named(new QPushButton("&Refresh", this), "btnRefresh");
    btnOpen = Named(new QPushButton("&Open", this), "btnOpen");
    btnCancel = Named(new QPushButton("&Cancel", this), "btnCancel");
    btnOpen->setDefault(true);
    buttons->addWidget(btnRefresh);
    buttons->addStretch(1);
    buttons->addWidget(btnOpen);
    buttons->addWidget(btnCancel);
    rows->addLayout(buttons);

    connect(btnRefresh, &QPushButton::clicked, this, &TOpenDVDForm::FillDriveList);
    connect(btnOpen, &QPushButton::clicked, this, &TOpenDVDForm::btnOpenClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TOpenDVDForm::showEvent(QShowEvent* event) {
    // The list is rebuilt before the dialog appears, so each showing lists the drives as they are
    // now rather than as they were when the dialog was made.
    FillDriveList();
    QDialog::showEvent(event);
}

void TOpenDVDForm::FillDriveList() {
    // Entries and combo items are filled in the same order; Selected is the index set as the
    // current item.
    FDrives = ::FillDriveList(ListOpticalDrives(FSources));
    cmbDrive->clear();
    for (const TDriveEntry& entry : FDrives.Entries)
        cmbDrive->addItem(entry.Text);
    cmbDrive->setCurrentIndex(FDrives.Selected);
    // With no drive there is nothing to open: the list says so.
    btnOpen->setEnabled(!FDrives.Entries.empty());
}

void TOpenDVDForm::btnOpenClick() {
    const int index = cmbDrive->currentIndex();
    // An index of -1 (no items or no current item) or one past the entries counts as no choice;
    // the message then depends on whether any drive was listed at all.
    const bool chosen = index >= 0 && index < int(FDrives.Entries.size());
    if (!chosen) {
        Dialogs::Message(this, "No DVD Detected.",
                         FDrives.Entries.empty()
                             ? QStringLiteral("No optical drive was found. Open a folder or a disc image instead.")
                             : QStringLiteral("Please choose a drive."),
                         Dialogs::TIcon::Information);
        return;
    }
    const QString folder = VideoTsFolderOf(FDrives.Entries[size_t(index)].Root);
    // An empty disc means the entry gave nothing playable; the folder is used only to name, in the
    // message, what was looked for.
    const QString disc = DiscOfEntry(FDrives.Entries[size_t(index)]);
    if (disc.isEmpty()) {
        Dialogs::Message(this, "No DVD Detected.", folder + " is not found. Please insert a DVD disc.",
                         Dialogs::TIcon::Information);
        return;
    }
    const QString label = FDrives.Entries[size_t(index)].Label;
    // The dialog is accepted before DiscChosen is emitted, so a receiver that opens the disc does
    // so with the dialog already closed.
    accept();
    emit DiscChosen(disc, label);
}
