// The notification at the end of a long run, sent to a notification service of the
// test's own on a private session bus.
#include "desktop_notice.h"
#include "modal.h"
#include "vantrel_main_window.h"
#include "own_config.h"
#include "qt_print.h"
#include "session_bus.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusMessage>
#include <QDialog>
#include <QDBusPendingCallWatcher>
#include <QSignalSpy>
#include <QTest>

using namespace shell;
using namespace std::chrono_literals;
using testing_support::FakeNotificationService;
using testing_support::PrivateSessionBus;

namespace {

// Gives each test a private bus, a configuration of its own and a shown main window whose notices
// go over programBus. A test puts its own FakeNotificationService on the bus, or none. Without an
// installed dbus-daemon the tests are skipped.
class DesktopNoticeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PrivateSessionBus::DaemonInstalled()) GTEST_SKIP() << "no dbus-daemon";
        bus = std::make_unique<PrivateSessionBus>();
        ASSERT_FALSE(bus->Address().isEmpty()) << "the private bus did not start";
        // The configuration has to stand before the main window is built, and the window before
        // its notice can be given a bus.
        own = std::make_unique<testing_support::OwnConfigAndFolder>(Q(dir / "config"), Q(dir.Path()));
        window = std::make_unique<frmVantrel>();
        window->show();
        programBus = bus->Connect("vantrel");
        window->Notice().SetBus(programBus);
        other.setObjectName("elsewhere");
        other.resize(100, 100);
    }
    // The window goes first, while the configuration it was built under still stands. This also
    // runs after a skipped SetUp, where both pointers are still null and reset() does nothing.
    void TearDown() override {
        window.reset();
        own.reset();
    }

    // Gives the focus to the main window or to another one.
    void Activate(QWidget& w) {
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }

    // The window in front when a run ends.
    enum class Front { Main, OwnDialog, Other };

    // A run of the main window; the tab sets its final status after the run's end,
    // as the tabs do when their guard goes out of scope first.
    void Run(Front front, const QString& status) {
        // An ASSERT in a helper leaves only the helper, so the calling test goes on and meets the
        // failure in its own checks.
        std::unique_ptr<RunGuard> guard = window->BeginRun(RunCancel::Nothing, "A test run");
        ASSERT_NE(guard, nullptr);
        window->SetStatus("Building split file 1 of 1");
        QDialog own(window.get());
        own.setObjectName("ownDialog");
        // The front window is chosen while the run is still on, so the focus is already settled
        // when the guard ends it.
        Activate(front == Front::Main ? static_cast<QWidget&>(*window) : front == Front::OwnDialog ? own : other);
        // No event is processed between the end of the run and the final status. A notice that
        // took its text right here would carry "Building split file 1 of 1".
        guard.reset();
        window->SetStatus(status);
    }

    // Every call the program's connection sent before now has reached the service
    // once a call sent after them is answered: the bus keeps one sender's order.
    void Flush() {
        // Work still queued in the event loop gets its turn to send before the ping does;
        // otherwise the ping could overtake it.
        QCoreApplication::processEvents();
        QDBusPendingCallWatcher ping(programBus.asyncCall(QDBusMessage::createMethodCall(
            "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
            "GetServerInformation")));
        QSignalSpy answered(&ping, &QDBusPendingCallWatcher::finished);
        // If the answer is already in, the signal will not come again and wait() would run into
        // its timeout, so isFinished() is asked first.
        ASSERT_TRUE(ping.isFinished() || answered.wait());
    }

    // Members are destroyed in reverse order, so the folder declared first outlives the bus, the
    // configuration and the window.
    testing_support::TempDir dir;
    std::unique_ptr<PrivateSessionBus> bus;
    std::unique_ptr<testing_support::OwnConfigAndFolder> own;
    std::unique_ptr<frmVantrel> window;
    // QDBusConnection has no default constructor; SetUp replaces this placeholder with the
    // connection to the private bus.
    QDBusConnection programBus{QString()};
    QWidget other;
};

TEST_F(DesktopNoticeTest, LongRunEndingUnseenSendsOneNotificationWithTheStatus) {
    FakeNotificationService service(*bus);
    // With a threshold of zero even a run of a few milliseconds counts as long.
    window->Notice().SetLongRun(0ns);
    QSignalSpy settled(&window->Notice(), &DesktopNotice::Settled);
    Run(Front::Other, "Split completed.");
    // wait() succeeds only on a signal emitted while it waits, so this also demands that the
    // notice settles from the event loop after Run has returned.
    ASSERT_TRUE(settled.wait());
    EXPECT_EQ(settled.at(0).at(0).toBool(), true);
    Flush();
    ASSERT_EQ(service.Received.size(), 1u);
    EXPECT_EQ(service.Received[0].AppName, "Vantrel");
    EXPECT_EQ(service.Received[0].Icon, "vantrel");
    EXPECT_EQ(service.Received[0].Summary, "Vantrel");
    EXPECT_EQ(service.Received[0].Body, "Split completed.") << "the status the run left, not the one during it";
}

TEST_F(DesktopNoticeTest, OnlyALongRunEndingUnseenIsTold) {
    FakeNotificationService service(*bus);
    const struct {
        Front Active;
        bool Long;   // else the program's own threshold, which a quick run stays under
        size_t Notifications;
    } cases[] = {{Front::Other, true, 1},  {Front::Main, true, 0},   {Front::OwnDialog, true, 0},
                 {Front::Other, false, 0}, {Front::Main, false, 0}};
    // One service collects the calls of all the cases, so each case is judged by the growth. The
    // first case brings the size to 1; the second expects 1 - 1 = 0 new ones.
    size_t seen = 0;
    for (const auto& c : cases) {
        window->Notice().SetLongRun(c.Long ? 0ns : std::chrono::nanoseconds(DesktopNotice::kLongRun));
        QSignalSpy settled(&window->Notice(), &DesktopNotice::Settled);
        Run(c.Active, "Merge completed.");
        // A case without a notice gives no signal to wait for. There the flush below gives a
        // wrongly sent call time to arrive, and the spy must still be empty after it.
        if (c.Notifications) {
            ASSERT_TRUE(settled.wait());
        }
        Flush();
        EXPECT_EQ(service.Received.size() - seen, c.Notifications) << static_cast<int>(c.Active) << c.Long;
        EXPECT_EQ(settled.size(), static_cast<qsizetype>(c.Notifications)) << static_cast<int>(c.Active) << c.Long;
        seen = service.Received.size();
    }
    // Pins the program's own threshold, which the two short cases rely on: a test run has to end
    // well within it.
    EXPECT_EQ(DesktopNotice::kLongRun, 10s);
}

TEST_F(DesktopNoticeTest, FileNamesDoNotBecomeMarkup) {
    const QString status = "Split completed. Pieces of another set remain: <b>a&b</b>.001";
    const struct {
        QStringList Capabilities;
        QString Body;
    } cases[] = {
        {{"body"}, status},
        {{"body", "body-markup"}, "Split completed. Pieces of another set remain: &lt;b&gt;a&amp;b&lt;/b&gt;.001"},
    };
    window->Notice().SetLongRun(0ns);
    for (const auto& c : cases) {
        // A new service for each case starts with an empty list. The window stays the same, so the
        // capabilities of the first service must not be carried over to the second.
        FakeNotificationService service(*bus, c.Capabilities);
        QSignalSpy settled(&window->Notice(), &DesktopNotice::Settled);
        Run(Front::Other, status);
        ASSERT_TRUE(settled.wait());
        Flush();
        ASSERT_EQ(service.Received.size(), 1u);
        EXPECT_EQ(service.Received[0].Body, c.Body);
    }
}

TEST_F(DesktopNoticeTest, ExitDuringTheRunTellsNothing) {
    FakeNotificationService service(*bus);
    window->Notice().SetLongRun(0ns);
    QSignalSpy settled(&window->Notice(), &DesktopNotice::Settled);
    {
        std::unique_ptr<RunGuard> guard = window->BeginRun(RunCancel::Nothing, "A test run");
        Activate(other);
        // The answer is arranged before close(), because the question opens inside that call.
        testing_support::AnswerNextModal("Yes");
        window->close();   // asks, then waits for the run
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 5000));
        // The confirmed exit is held back while the guard lives. The end of this block releases
        // the guard, and only then does the window go.
        ASSERT_TRUE(window->isVisible());
    }
    ASSERT_TRUE(settled.wait());
    EXPECT_FALSE(window->isVisible());
    Flush();
    EXPECT_TRUE(service.Received.empty());
}

TEST_F(DesktopNoticeTest, NoServiceOnTheBusIsNoError) {
    auto shown = [] {
        QStringList names;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) names << w->objectName();
        // topLevelWidgets() promises no order, so the names are sorted to make the two lists
        // comparable.
        names.sort();
        return names;
    };
    window->Notice().SetLongRun(0ns);
    // Run shows this window anyway. Shown only there, "elsewhere" would be missing from the list
    // taken before and look like a window opened by the failed notice.
    other.show();
    const QStringList before = shown();
    QSignalSpy settled(&window->Notice(), &DesktopNotice::Settled);
    Run(Front::Other, "Split completed.");
    ASSERT_TRUE(settled.wait());
    // Settled comes even when nothing could be delivered, with false as its argument, and the
    // status stays in the main window.
    EXPECT_EQ(settled.at(0).at(0).toBool(), false);
    EXPECT_EQ(window->findChild<QLabel*>("Lab11")->text(), "Split completed.");
    EXPECT_EQ(shown(), before) << "no window about it";
}

TEST_F(DesktopNoticeTest, NoSessionBusAtAllIsNoError) {
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // The variable has to be gone before the next window is built. That window is also never given
    // a bus through SetBus, unlike the one of the fixture.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // The test's runtime folder holds no bus socket: this window has no bus to use.
    frmVantrel alone;
    alone.show();
    alone.Notice().SetLongRun(0ns);
    QSignalSpy settled(&alone.Notice(), &DesktopNotice::Settled);
    {
        std::unique_ptr<RunGuard> guard = alone.BeginRun(RunCancel::Nothing, "A test run");
        Activate(other);
    }
    ASSERT_TRUE(settled.wait());
    EXPECT_EQ(settled.at(0).at(0).toBool(), false);
    // qgetenv gives an empty value for an unset variable too; such a variable is left unset
    // instead of being created empty.
    if (!address.isEmpty()) qputenv("DBUS_SESSION_BUS_ADDRESS", address);
}

}  // namespace
