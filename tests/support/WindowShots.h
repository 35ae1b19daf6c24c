#pragma once

// What the screenshot tools that drive the main window share: a shot of the screen where the window lies,
// a disc opened with its first title checked, and a run's closing message shot and closed.
#include "app/ui/MainWindow.h"
#include "preview/VlcPlayback.h"
#include "profiles/IniFile.h"
#include "profiles/Preferences.h"
#include "support/NoDesktop.h"
#include "support/ProgramFolder.h"
#include "support/ScreenShots.h"
#include "tasks/TaskListModel.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <functional>

// The real window on a copy of the program folder (programDir holds the profiles and the encoders; the
// copy keeps the real one's preferences as they are), with the direct engine, shown; outputs go to Output.
struct TShotWindow {
    explicit TShotWindow(const QString& programDir) : Program(TProgramFolder::Real, programDir + "/") {
        TIniFile preferences(Program.Path + "Preferences.ini");
        preferences.WriteBool("Main", "FirstUse", false);
        preferences.WriteString("Main", "Engine", kEngineDirect);
        Window = std::make_unique<TMainForm>(nullptr, nullptr, Program.Path, TDriveSources{},
                                             std::make_unique<TVlcPlayback>(QStringList{"--aout=dummy"}));
        Window->show();
    }
    TProgramFolder Program;
    QTemporaryDir Output;
    TNoDesktop Desktop;
    std::unique_ptr<TMainForm> Window;
};

// The screen where the window lies: a list's popup, a message and a tooltip are windows of their own.
inline bool ShootWindowArea(const QWidget& window, const QString& path) {
    Wait(400);
    const QRect area = window.frameGeometry();
    return SaveShot(
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()),
        path);
}

// Opens disc with its first title checked and focused, the profile chosen and the output going to output;
// the title, or null when the disc lists none.
inline TTaskNode* OpenFirstTitle(TMainForm& window, const QString& disc, const QString& output,
                                 const QString& profile) {
    window.OpenDiscFolder(disc);
    window.findChild<QLineEdit*>("edtOutputDir")->setText(output);
    window.findChild<QComboBox*>("cmbProfile")->setCurrentText(profile);
    TTaskNode* title = window.Tasks().Title(0);
    if (title) {
        window.Tasks().SetChecked(title, true);
        window.TaskView()->setCurrentIndex(window.Tasks().IndexOf(title));
    }
    return title;
}

// Does what opens a modal message, shoots the message over the window and closes it (a question's close
// is No).
inline bool ShootMessage(QWidget& window, const QString& path, const std::function<void()>& open) {
    bool shown = false, ok = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* message = QApplication::activeModalWidget();
        if (!message || shown)
            return;
        shown = true;
        ok = ShootWindowArea(window, path);
        message->close();
    });
    poll.start(200);
    open();
    while (!shown)
        Wait(200);
    return ok;
}

// Starts the window's run and shoots its closing message, the real one, then closes it.
inline bool ShootRunMessage(TMainForm& window, const QString& path) {
    return ShootMessage(window, path, [&window] { window.tbtnStartClick(); });
}
