// Insert and go: a stand-in UDisks2 on a private bus tells of discs put in a drive and records the ejects;
// the watcher and the window follow it as the Settings say. Nothing here reaches the system's bus.
#include "app/UDisksWatcher.h"
#include "app/ui/MainWindow.h"
#include "profiles/IniFile.h"
#include "queue/DiscQueue.h"
#include "support/ProgramFolder.h"
#include "support/ScriptedDialogs.h"
#include "support/TestPaths.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using TInterfaces = QMap<QString, QVariantMap>;
using TManagedObjects = QMap<QDBusObjectPath, TInterfaces>;

const QString kService = "org.freedesktop.UDisks2";
const QString kRoot = "/org/freedesktop/UDisks2";
const QString kDrive = "/org/freedesktop/UDisks2/drives/Stand_In_DVD";
const QString kBlock = "/org/freedesktop/UDisks2/block_devices/sr0";

// The service's object manager: what is there at the start, and the signals a test has it send.
class TFakeObjectManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.ObjectManager")
public:
    TManagedObjects Objects;
    int Asked = 0;
public slots:
    TManagedObjects GetManagedObjects() {
        ++Asked;
        return Objects;
    }
};

// A drive: records each eject, and the unmounts of its file system; refuses the eject when told to.
class TFakeDrive : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.UDisks2.Drive")
public:
    QStringList* Calls;
    bool Refuse = false;
    explicit TFakeDrive(QStringList* calls) : Calls(calls) {}
public slots:
    void Eject(const QVariantMap&) {
        *Calls << "Eject";
        if (Refuse)
            sendErrorReply("org.freedesktop.UDisks2.Error.Failed", "the drive is locked");
    }
};
class TFakeFileSystem : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.UDisks2.Filesystem")
public:
    QStringList* Calls;
    explicit TFakeFileSystem(QStringList* calls) : Calls(calls) {}
public slots:
    void Unmount(const QVariantMap&) { *Calls << "Unmount"; }
};

TInterfaces DriveInterfaces(bool optical, bool media) {
    return {{"org.freedesktop.UDisks2.Drive", {{"Optical", optical}, {"MediaAvailable", media}}}};
}
TInterfaces BlockInterfaces(const QString& device, const QString& drive, bool fileSystem) {
    TInterfaces block{{"org.freedesktop.UDisks2.Block",
                       {{"Device", device.toLocal8Bit() + '\0'}, {"Drive", QVariant::fromValue(QDBusObjectPath(drive))}}}};
    if (fileSystem)
        block["org.freedesktop.UDisks2.Filesystem"] = {};
    return block;
}

// A private bus with the stand-in service on it, for one test.
class TStandInUDisks {
public:
    QProcess Daemon;
    QString Address;
    TFakeObjectManager Manager;
    QStringList Calls;
    TFakeDrive Drive{&Calls};
    TFakeFileSystem FileSystem{&Calls};

    // The drive is empty at the start; its block device is the given disc folder.
    bool Start(const QString& disc) {
        qDBusRegisterMetaType<TInterfaces>();
        qDBusRegisterMetaType<TManagedObjects>();
        Daemon.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        if (!Daemon.waitForStarted(5000) || !Daemon.waitForReadyRead(5000))
            return false;
        Address = QString::fromLocal8Bit(Daemon.readLine()).trimmed();
        Manager.Objects[QDBusObjectPath(kDrive)] = DriveInterfaces(true, false);
        Manager.Objects[QDBusObjectPath(kBlock)] = BlockInterfaces(disc, kDrive, true);
        QDBusConnection bus = Bus();
        return bus.registerService(kService) &&
               bus.registerObject(kRoot, &Manager, QDBusConnection::ExportAllSlots) &&
               bus.registerObject(kDrive, &Drive, QDBusConnection::ExportAllSlots) &&
               bus.registerObject(kBlock, &FileSystem, QDBusConnection::ExportAllSlots);
    }
    ~TStandInUDisks() {
        QDBusConnection::disconnectFromBus("stand-in-udisks");
        QDBusConnection::disconnectFromBus("watcher");
        Daemon.kill();
        Daemon.waitForFinished(3000);
    }
    QDBusConnection Bus() const { return QDBusConnection::connectToBus(Address, "stand-in-udisks"); }
    QDBusConnection WatcherBus() const { return QDBusConnection::connectToBus(Address, "watcher"); }

    void DriveChanged(const QString& drive, const QVariantMap& changed) {
        QDBusMessage signal =
            QDBusMessage::createSignal(drive, "org.freedesktop.DBus.Properties", "PropertiesChanged");
        signal << "org.freedesktop.UDisks2.Drive" << changed << QStringList();
        Bus().send(signal);
    }
    void Added(const QString& path, const TInterfaces& interfaces) {
        QDBusMessage signal =
            QDBusMessage::createSignal(kRoot, "org.freedesktop.DBus.ObjectManager", "InterfacesAdded");
        signal << QVariant::fromValue(QDBusObjectPath(path)) << QVariant::fromValue(interfaces);
        Bus().send(signal);
    }
};

#define START_STAND_IN(standIn, disc)                                                                        \
    if (!(standIn).Start(disc)) {                                                                            \
        QVERIFY2(qEnvironmentVariable("CI") != "true", "no dbus-daemon under CI");                           \
        QSKIP("no dbus-daemon");                                                                             \
    }

int StageOneRuns(const QString& programDir) {
    QFile log(programDir + "encoders.log");
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    int runs = 0;
    for (const QByteArray& line : log.readAll().split('\n'))
        runs += line.startsWith("stage1\t");
    return runs;
}

} // namespace

class DiscInsertTest : public QObject {
    Q_OBJECT
private slots:
    void TheWatcherTellsEachDiscPutInOnce() {
        TStandInUDisks standIn;
        START_STAND_IN(standIn, "/dev/sr0");
        // A second drive holds a disc already when the program starts: that one is not told.
        standIn.Manager.Objects[QDBusObjectPath(kRoot + "/drives/Other")] = DriveInterfaces(true, true);
        standIn.Manager.Objects[QDBusObjectPath(kRoot + "/block_devices/sr1")] =
            BlockInterfaces("/dev/sr1", kRoot + "/drives/Other", false);
        TUDisksWatcher watcher(standIn.WatcherBus());
        QSignalSpy told(&watcher, &TUDisksWatcher::DiscInserted);
        QTRY_COMPARE(standIn.Manager.Asked, 1);
        QTest::qWait(100);

        standIn.DriveChanged(kDrive, {{"MediaAvailable", true}, {"Optical", true}});
        QTRY_COMPARE(told.size(), 1);
        QCOMPARE(told[0], QVariantList({"/dev/sr0", kDrive}));
        standIn.DriveChanged(kDrive, {{"Size", 4700000000LL}}); // the same disc: not told again
        standIn.DriveChanged(kDrive, {{"MediaAvailable", false}, {"Optical", false}});
        standIn.DriveChanged(kDrive, {{"MediaAvailable", true}}); // a disc that is no optical one
        QTest::qWait(200);
        QCOMPARE(told.size(), 1);
        standIn.DriveChanged(kDrive, {{"Optical", true}}); // now it reads as one
        QTRY_COMPARE(told.size(), 2);

        // A drive plugged in with a disc in it: told once its block device is there too.
        const QString usb = kRoot + "/drives/Usb_DVD";
        standIn.Added(usb, DriveInterfaces(true, true));
        QTest::qWait(100);
        QCOMPARE(told.size(), 2);
        standIn.Added(kRoot + "/block_devices/sr2", BlockInterfaces("/dev/sr2", usb, false));
        QTRY_COMPARE(told.size(), 3);
        QCOMPARE(told[2], QVariantList({"/dev/sr2", usb}));

        // Eject unmounts the drive's file system first.
        watcher.Eject(kDrive);
        QTRY_COMPARE(standIn.Calls, QStringList({"Unmount", "Eject"}));
    }

    // What a disc put in does, by the Settings: the rows converted (stage-one runs) and whether it is ejected.
    void ADiscPutInIsOpenedConvertedAndEjectedAsTheSettingsSay() {
        const struct {
            const char* OnInsert;
            const char* Rows;
            bool Eject;
            bool Listed;
            int Converted;
            bool Refused = false; // the drive refuses to eject: the disc's entry says so
        } cases[] = {
            {nullptr, nullptr, true, false, 0}, // nothing by default
            {"Open", "titles", true, true, 0},
            {"Open and Convert", nullptr, false, true, 1}, // the main title
            {"Open and Convert", "titles", true, true, 3},
            {"Open and Convert", "main", true, true, 1, true},
        };
        for (const auto& c : cases) {
            const QString what = QStringLiteral("%1 %2").arg(c.OnInsert ? c.OnInsert : "-", c.Rows ? c.Rows : "-");
            TProgramFolder folder;
            QTemporaryDir out;
            TIniFile prefs(folder.Path + "Preferences.ini");
            if (c.OnInsert)
                prefs.WriteString("Main", "On Disc Insert", c.OnInsert);
            if (c.Rows)
                prefs.WriteString("Main", "Insert Rows", c.Rows);
            prefs.WriteBool("Main", "Eject When Done", c.Eject);
            prefs.WriteString("Main", "Output Path", out.path());
            TStandInUDisks standIn;
            START_STAND_IN(standIn, SampleDiscDir("pal"));
            standIn.Drive.Refuse = c.Refused;
            TScriptedDialogs dialogs;
            TMainForm window(nullptr, nullptr, folder.Path);
            window.WatchDiscs(std::make_unique<TUDisksWatcher>(standIn.WatcherBus()));
            window.show();
            QTRY_COMPARE(standIn.Manager.Asked, 1);
            QTest::qWait(100);

            standIn.DriveChanged(kDrive, {{"MediaAvailable", true}, {"Optical", true}});
            if (c.Listed)
                QTRY_VERIFY2(window.Tasks().TitleCount() == 3, qPrintable(what));
            if (c.Converted)
                QTRY_VERIFY2(window.Queue().Count() == 1 && window.Queue().Entry(0).State == TQueueEntry::Done,
                             qPrintable(what));
            QTest::qWait(300);
            QVERIFY2(window.Tasks().IsEmpty() == !c.Listed, qPrintable(what));
            QCOMPARE(StageOneRuns(folder.Path), c.Converted);
            QCOMPARE(window.Queue().Count(), c.Converted ? 1 : 0);
            QCOMPARE(standIn.Calls, c.Converted && c.Eject ? QStringList({"Unmount", "Eject"}) : QStringList());
            if (c.Converted)
                QCOMPARE(window.Queue().Entry(0).StateText(),
                         c.Refused ? QStringLiteral("Done: not ejected: the drive is locked") : QStringLiteral("Done"));
        }
    }
};

QTEST_MAIN(DiscInsertTest)
#include "DiscInsertTest.moc"
