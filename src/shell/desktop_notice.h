// Tells the desktop that a long run ended while the user looked elsewhere: one
// notification over the session bus, with the status line's text. Without a bus or
// a notification service nothing happens, and nothing ever waits for the bus.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

namespace shell {

class DesktopNotice : public QObject {
    Q_OBJECT
public:
    // A run must last longer than this to be worth a notification.
    static constexpr std::chrono::seconds kLongRun{10};

    // `window` is the one whose activity counts, `statusText` what the run left behind.
    DesktopNotice(QWidget& window, std::function<QString()> statusText);

    void RunBegan();
    // Checked here; the text is taken from the event loop just after, once the run's
    // caller has set its final status.
    void RunEnded();

    // Tests shorten the run that counts as long and use a bus of their own.
    void SetLongRun(std::chrono::nanoseconds length) { longRun_ = length; }
    void SetBus(const QDBusConnection& bus) { bus_ = bus; }

signals:
    // The end of one attempt: whether the service took the notification.
    void Settled(bool shown);

private:
    void Send();
    void Notify(const QDBusConnection& bus, bool markup);

    QPointer<QWidget> window_;
    std::function<QString()> statusText_;
    std::chrono::nanoseconds longRun_ = kLongRun;
    std::optional<QDBusConnection> bus_;
    std::chrono::steady_clock::time_point began_{};
};

}  // namespace shell
