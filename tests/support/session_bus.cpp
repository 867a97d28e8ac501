/*
 * Runs a dbus-daemon as a child process and reads its address from the daemon's output.
 * Connections are opened to that address by name, and the names are kept so that the destructor
 * can drop them before it stops the daemon. The fake service takes one such connection and answers
 * the calls on it by hand, so it must be destroyed before the bus.
 */
#include "session_bus.h"

#include <QDBusMessage>
#include <QStandardPaths>
#include <QVariant>

namespace testing_support {

bool PrivateSessionBus::DaemonInstalled() { return !QStandardPaths::findExecutable("dbus-daemon").isEmpty(); }

PrivateSessionBus::PrivateSessionBus() {
    if (!DaemonInstalled()) return;
    // With --nofork the daemon stays this QProcess's own child, so terminate() and kill() reach
    // it.
    daemon_.start("dbus-daemon", {"--session", "--print-address", "--nofork"});
    if (!daemon_.waitForStarted()) return;
    // Waits for a whole line, since output may come in parts; ends too when the daemon exits or
    // the wait times out.
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead()) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateSessionBus::~PrivateSessionBus() {
    for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        if (!daemon_.waitForFinished()) daemon_.kill();
    }
}

QDBusConnection PrivateSessionBus::Connect(const QString& name) const {
    // Qt hands back the existing connection for a name already in use, so each separate connection
    // needs its own name.
    names_ << name;
    return QDBusConnection::connectToBus(address_, name);
}

FakeNotificationService::FakeNotificationService(const PrivateSessionBus& bus, QStringList capabilities)
    : connection_(bus.Connect("fake-notifications")), capabilities_(std::move(capabilities)) {
    // The object is registered before the service name, so whoever sees the name appear finds the
    // object there.
    connection_.registerVirtualObject("/org/freedesktop/Notifications", this);
    connection_.registerService("org.freedesktop.Notifications");
}

FakeNotificationService::~FakeNotificationService() {
    connection_.unregisterService("org.freedesktop.Notifications");
    connection_.unregisterObject("/org/freedesktop/Notifications");
}

QString FakeNotificationService::introspect(const QString&) const { return {}; }

bool FakeNotificationService::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.interface() != "org.freedesktop.Notifications") return false;
    if (message.member() == "GetCapabilities") return connection.send(message.createReply(QVariant(capabilities_)));
    if (message.member() == "GetServerInformation")
        return connection.send(message.createReply(QVariantList{"fake", "test", "1", "1.2"}));
    // Notify takes eight arguments; returning false leaves Qt to answer the caller with an error.
    if (message.member() != "Notify" || message.arguments().size() != 8) return false;
    const QList<QVariant> args = message.arguments();
    // Argument 1, the id of a notification to replace, is passed over: a replacement is recorded
    // as a further entry.
    Received.push_back({args[0].toString(), args[2].toString(), args[3].toString(), args[4].toString()});
    // The id is the count after adding, so the first is 1; zero is not a valid notification id.
    return connection.send(message.createReply(QVariant(static_cast<uint>(Received.size()))));
}

}  // namespace testing_support
