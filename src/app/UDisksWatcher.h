#pragma once

#include <QDBusConnection>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QDBusMessage;
class QDBusObjectPath;
class QDBusPendingCallWatcher;

// Watches the optical drives through UDisks2 on the given bus: a disc put in a drive is told once, by the
// signals the service sends (a drive's MediaAvailable and Optical becoming true, a drive added with a disc
// in it), never by asking the drive while it reads. Ejects a drive's disc on request.
class TUDisksWatcher : public QObject {
    Q_OBJECT
public:
    // bus: the system bus in the program; a private one in tests.
    explicit TUDisksWatcher(const QDBusConnection& bus, QObject* parent = nullptr);

    // Unmounts the drive's file systems and ejects its disc; EjectFailed tells what went wrong.
    void Eject(const QString& drive);

signals:
    // A disc is in an optical drive now: device is the drive's block device ("/dev/sr0"), drive its UDisks2
    // object path (what Eject takes).
    void DiscInserted(const QString& device, const QString& drive);
    void EjectFailed(const QString& drive, const QString& error);

private slots:
    void OnInterfacesAdded(const QDBusObjectPath& path, const QMap<QString, QVariantMap>& interfaces);
    void OnPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated,
                             const QDBusMessage& message);
    void OnManagedObjects(QDBusPendingCallWatcher* call);

private:
    struct TDrive {
        bool Optical = false;
        bool Media = false;
        bool Told = false; // its disc has been told
    };
    struct TBlock {
        QString Drive;
        QString Device;
        bool FileSystem = false;
    };

    void TakeObject(const QString& path, const QMap<QString, QVariantMap>& interfaces, bool announce);
    // Tells a drive's disc once it is an optical one with media and its device is known.
    void Announce(const QString& drive);
    QString DeviceOf(const QString& drive) const;

    QDBusConnection FBus;
    QMap<QString, TDrive> FDrives;
    QMap<QString, TBlock> FBlocks;
};
