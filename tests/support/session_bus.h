// A private D-Bus session bus for a test (its own dbus-daemon), and a notification
// service on it that records what it was sent.
#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace testing_support {

class PrivateSessionBus {
public:
    // Starts the daemon; Address() is empty when that failed.
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    static bool DaemonInstalled();
    QString Address() const { return address_; }
    // A new connection to the bus under `name`.
    QDBusConnection Connect(const QString& name) const;

private:
    QProcess daemon_;
    QString address_;
    mutable QStringList names_;
};

struct Notification {
    QString AppName, Icon, Summary, Body;
};

// org.freedesktop.Notifications on its own connection to a bus.
class FakeNotificationService : public QDBusVirtualObject {
public:
    FakeNotificationService(const PrivateSessionBus& bus, QStringList capabilities = {"body"});
    ~FakeNotificationService() override;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

    std::vector<Notification> Received;

private:
    QDBusConnection connection_;
    QStringList capabilities_;
};

}  // namespace testing_support
