#include "desktop_notice.h"

#include <QApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QVariantMap>

namespace shell {
namespace {

const char* const kService = "org.freedesktop.Notifications";
const char* const kPath = "/org/freedesktop/Notifications";

// Whether a session bus can be reached without starting one: a bus the library
// would have to launch first could hold the window up.
bool SessionBusKnown() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath("bus"));
}

QDBusMessage Call(const char* method) { return QDBusMessage::createMethodCall(kService, kPath, kService, method); }

}  // namespace

DesktopNotice::DesktopNotice(QWidget& window, std::function<QString()> statusText)
    : QObject(&window), window_(&window), statusText_(std::move(statusText)) {}

void DesktopNotice::RunBegan() { began_ = std::chrono::steady_clock::now(); }

void DesktopNotice::RunEnded() {
    if (std::chrono::steady_clock::now() - began_ <= longRun_) return;
    if (!window_) return;
    // The main window or one of its own dialogs in front: the user saw the end.
    const QWidget* active = QApplication::activeWindow();
    if (active && (active == window_ || window_->isAncestorOf(active))) return;
    QMetaObject::invokeMethod(this, &DesktopNotice::Send, Qt::QueuedConnection);
}

void DesktopNotice::Send() {
    // A window closed with the run (Exit during it) has nothing more to tell.
    if (!window_ || !window_->isVisible() || (!bus_ && !SessionBusKnown())) {
        emit Settled(false);
        return;
    }
    const QDBusConnection bus = bus_ ? *bus_ : QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        emit Settled(false);
        return;
    }
    // The body is markup where the service reads it so; a file name then must not
    // turn into markup, so its capabilities are asked first.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(Call("GetCapabilities")), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, bus](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<QStringList> reply = *done;
        if (reply.isError()) {
            emit Settled(false);
            return;
        }
        Notify(bus, reply.value().contains("body-markup"));
    });
}

void DesktopNotice::Notify(const QDBusConnection& bus, bool markup) {
    const QString status = statusText_ ? statusText_() : QString();
    QDBusMessage call = Call("Notify");
    call << QString("Vantrel") << 0u << QString("vantrel") << QString("Vantrel")
         << (markup ? status.toHtmlEscaped() : status) << QStringList() << QVariantMap() << -1;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        emit Settled(!done->isError());
    });
}

}  // namespace shell
