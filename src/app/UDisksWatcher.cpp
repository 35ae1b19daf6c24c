/*
 * Watches UDisks2 over the given D-Bus connection for optical drives and reports a disc once it is
 * in a drive whose block device is known, and ejects a drive's disc when asked. The constructor
 * subscribes to InterfacesAdded and to Drive PropertiesChanged, then asks GetManagedObjects
 * without waiting for the answer. Every path records drives and blocks in FDrives and FBlocks and
 * then calls Announce. A drive object and its block object can arrive in either order, so both
 * call Announce, and the pair is complete whichever comes second. Told keeps a disc from being
 * reported twice and is cleared when the media goes. Eject sends Unmount for the drive's file
 * systems and sends Eject only after every Unmount has been answered.
 */
#include "UDisksWatcher.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <memory>

namespace {

// The service name, the object manager's root path and the three interface names that every call
// and signal match below use.
const QString kService = QStringLiteral("org.freedesktop.UDisks2");
const QString kRoot = QStringLiteral("/org/freedesktop/UDisks2");
const QString kDrive = QStringLiteral("org.freedesktop.UDisks2.Drive");
const QString kBlock = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString kFileSystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");

using TInterfaces = QMap<QString, QVariantMap>;
using TManagedObjects = QMap<QDBusObjectPath, TInterfaces>;

// A byte string property ("ay"), as UDisks2 sends device paths: ends in a zero byte.
QString ByteString(const QVariant& value) {
    // A variant that comes over D-Bus holds a QDBusArgument rather than a QByteArray, so
    // toByteArray gives nothing and the bytes are read out of the argument instead.
    QByteArray bytes = value.toByteArray();
    if (value.canConvert<QDBusArgument>())
        value.value<QDBusArgument>() >> bytes;
    // UDisks2 sends the path with its terminating zero byte: "/dev/sr0\0" becomes "/dev/sr0".
    // Without this the device would be a different string from the real path.
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    return QString::fromLocal8Bit(bytes);
}

// The Drive property of a block is an object path ("o"); a value that is already a string is taken
// as it stands.
QString ObjectPath(const QVariant& value) {
    if (value.canConvert<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

} // namespace

TUDisksWatcher::TUDisksWatcher(const QDBusConnection& bus, QObject* parent) : QObject(parent), FBus(bus) {
    // These registrations must come before the connects and the reply, so QtDBus can turn the
    // a{sa{sv}} argument of InterfacesAdded and the GetManagedObjects answer into the typed maps.
    qDBusRegisterMetaType<TInterfaces>();
    qDBusRegisterMetaType<TManagedObjects>();
    FBus.connect(kService, kRoot, "org.freedesktop.DBus.ObjectManager", "InterfacesAdded", this,
                 SLOT(OnInterfacesAdded(QDBusObjectPath, QMap<QString, QVariantMap>)));
    // The empty path matches every object, and the argument match {kDrive} keeps only Drive
    // property changes. The QDBusMessage parameter is there because the signal's own arguments do
    // not name the object that changed.
    FBus.connect(kService, QString(), "org.freedesktop.DBus.Properties", "PropertiesChanged", {kDrive}, QString(),
                 this, SLOT(OnPropertiesChanged(QString, QVariantMap, QStringList, QDBusMessage)));
    // What is there already, without telling the discs already in: only a disc put in later is told.
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kRoot, "org.freedesktop.DBus.ObjectManager", "GetManagedObjects");
    // The watcher is parented to this object, and OnManagedObjects disposes of it once the answer
    // is in.
    auto* pending = new QDBusPendingCallWatcher(FBus.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, &TUDisksWatcher::OnManagedObjects);
}

void TUDisksWatcher::OnManagedObjects(QDBusPendingCallWatcher* call) {
    // deleteLater rather than delete, because the watcher is still inside its finished signal.
    call->deleteLater();
    const QDBusPendingReply<TManagedObjects> reply = *call;
    if (reply.isError()) // no UDisks2: nothing is watched, and nothing is said
        return;
    const TManagedObjects objects = reply.value();
    // announce is false here, so the discs that are already in are marked told and only discs put
    // in later emit DiscInserted.
    for (auto it = objects.begin(); it != objects.end(); ++it)
        TakeObject(it.key().path(), it.value(), false);
}

void TUDisksWatcher::OnInterfacesAdded(const QDBusObjectPath& path, const QMap<QString, QVariantMap>& interfaces) {
    TakeObject(path.path(), interfaces, true);
}

void TUDisksWatcher::TakeObject(const QString& path, const QMap<QString, QVariantMap>& interfaces, bool announce) {
    if (interfaces.contains(kDrive)) {
        const QVariantMap& p = interfaces[kDrive];
        // operator[] creates the record for a new path; a known drive's flags are overwritten by
        // the new values.
        TDrive& drive = FDrives[path];
        drive.Optical = p.value("Optical").toBool();
        drive.Media = p.value("MediaAvailable").toBool();
        // With announce true, Told is always false here, so a drive added with a disc already in
        // it is reported by the next line.
        drive.Told = !announce && drive.Optical && drive.Media; // in already when the program started
        // If no block of this drive has a device yet, Announce returns, and the block's own
        // arrival calls it again.
        Announce(path);
    }
    if (interfaces.contains(kBlock)) {
        const QVariantMap& p = interfaces[kBlock];
        TBlock& block = FBlocks[path];
        block.Drive = ObjectPath(p.value("Drive"));
        // The PreferredDevice property is used first; an empty one falls back to Device.
        block.Device = ByteString(p.value("PreferredDevice"));
        if (block.Device.isEmpty())
            block.Device = ByteString(p.value("Device"));
        // The OR keeps a Filesystem flag set earlier for this path when the Block interface is
        // sent again without it.
        block.FileSystem = block.FileSystem || interfaces.contains(kFileSystem);
        // The block completes a drive that is already known. A block whose drive is not known yet
        // waits in FBlocks until the drive arrives, and the drive's Announce then finds it through
        // DeviceOf.
        if (FDrives.contains(block.Drive))
            Announce(block.Drive);
    } else if (interfaces.contains(kFileSystem) && FBlocks.contains(path)) {
        // A Filesystem interface added later to a known block marks it for unmounting in Eject.
        // One for a block that is not known is not recorded.
        FBlocks[path].FileSystem = true;
    }
}

void TUDisksWatcher::OnPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&,
                                         const QDBusMessage& message) {
    // Only Drive changes matter, although the signal match already filters on the interface.
    if (interface != kDrive)
        return;
    // A drive first seen through a change gets a new record with all flags false, and is filled in
    // from the changed values only.
    TDrive& drive = FDrives[message.path()];
    if (changed.contains("Optical"))
        drive.Optical = changed.value("Optical").toBool();
    if (changed.contains("MediaAvailable"))
        drive.Media = changed.value("MediaAvailable").toBool();
    // Only media going away clears Told. A change of Optical alone while the disc stays in does
    // not report the same disc again.
    if (!drive.Media)
        drive.Told = false; // taken out: the next disc is told again
    Announce(message.path());
}

// Scans every block. The first one in path order that belongs to the drive and has a device name
// wins.
QString TUDisksWatcher::DeviceOf(const QString& drive) const {
    for (const TBlock& block : FBlocks)
        if (block.Drive == drive && !block.Device.isEmpty())
            return block.Device;
    return {};
}

void TUDisksWatcher::Announce(const QString& path) {
    // operator[] creates an all-false record for an unknown path, which then returns at the next
    // check.
    TDrive& drive = FDrives[path];
    if (drive.Told || !drive.Optical || !drive.Media)
        return;
    const QString device = DeviceOf(path);
    if (device.isEmpty()) // told once its block device is known
        return;
    // Told is set before the emit, so any later call for the same disc returns early.
    drive.Told = true;
    emit DiscInserted(device, path);
}

void TUDisksWatcher::Eject(const QString& drive) {
    // A mounted disc cannot be ejected: its file systems are unmounted first (one that is not mounted
    // answers with an error, which changes nothing), and the eject is asked once every answer is in.
    auto waiting = std::make_shared<int>(1);
    // waiting starts at 1 for the call after the loop, so Eject cannot be sent until every Unmount
    // request has been made. Each copy of the lambda shares the count through the shared_ptr.
    // Trace with two file systems: the loop raises waiting to 3, the last call lowers it to 2, and
    // the two answers bring it to 1 and then 0, whichever comes last sending Eject. With no file
    // system, the last call goes from 1 to 0 and ejects at once.
    const auto answered = [this, drive, waiting] {
        if (--*waiting > 0)
            return;
        QDBusMessage eject = QDBusMessage::createMethodCall(kService, drive, kDrive, "Eject");
        eject << QVariantMap();
        // The eject may wait up to 60 seconds for an answer. Success says nothing; only an error
        // is reported.
        auto* pending = new QDBusPendingCallWatcher(FBus.asyncCall(eject, 60000), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this, [this, drive](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            const QDBusPendingReply<> reply = *call;
            if (reply.isError())
                emit EjectFailed(drive, reply.error().message());
        });
    };
    for (auto it = FBlocks.begin(); it != FBlocks.end(); ++it)
        if (it->Drive == drive && it->FileSystem) {
            QDBusMessage unmount = QDBusMessage::createMethodCall(kService, it.key(), kFileSystem, "Unmount");
            unmount << QVariantMap();
            ++*waiting;
            // Each Unmount gets up to 30 seconds. Its answer is counted whether it succeeded or
            // failed.
            auto* pending = new QDBusPendingCallWatcher(FBus.asyncCall(unmount, 30000), this);
            connect(pending, &QDBusPendingCallWatcher::finished, this, [answered](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                answered();
            });
        }
    // This is the extra count made at the start. Without it, waiting would never reach zero and no
    // Eject would be sent.
    answered();
}
