#include "LogindSleepLock.h"
#include "UDisksWatcher.h"
#include "tasks/ProductInfo.h"
#include "ui/MainWindow.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velloric DVD Converter"));
    TMainForm window;
    window.HoldSleepLock(
        std::make_unique<TLogindSleepLock>(kProductTitle, "A DVD conversion must not be cut short"));
    // The drives' discs as UDisks2 tells them: what a disc put in does is a choice of the Settings.
    window.WatchDiscs(std::make_unique<TUDisksWatcher>(QDBusConnection::systemBus()));
    window.show();
    window.OpenCommandLine(app.arguments().mid(1));
    return app.exec();
}
