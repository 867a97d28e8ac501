#include "aside.h"
#include "child_runner.h"
#include "control_fixture.h"
#include "corvzip_internals.h"
#include "error_codes.h"
#include "modal.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

#include <sched.h>
#include <sys/resource.h>

using namespace corvzip;
using testing_support::ControlTest;

namespace {

using Runner = ControlTest;

// Runs `act` once the child has been running for `ms` milliseconds.
void After(int ms, std::function<void()> act) { QTimer::singleShot(ms, std::move(act)); }

}  // namespace

TEST_F(Runner, ExitCodesComeBackAndAStartFailureIsNoSuccess) {
    EXPECT_EQ(RunInfoZip({"/bin/sh", "-c", "exit 12"}), 12);
    EXPECT_EQ(RunInfoZip({"/bin/true"}), 0);
    EXPECT_EQ(RunInfoZip({"/nonexistent/zip", "-h"}), -1);
    EXPECT_EQ(Shared().Child, -1);
}

TEST_F(Runner, ChildGetsTheInputFileNoTerminalAndNoOptionVariables) {
    testing_support::WriteFile(dir / "names.lst", "a.txt\nb.txt\n");
    qputenv("ZIPOPT", "-9");
    qputenv("UNZIP", "-o");
    const std::string out = dir / "seen.txt";
    // The session and terminal fields of the shell's own /proc entry, and its pid.
    const QString script =
        QString("cat > %1; echo \"[$ZIPOPT][$UNZIP]\" >> %1; "
                "read -r p c s pp pg sid tty rest < /proc/$$/stat; echo \"$sid $tty $$\" >> %1")
            .arg(QString::fromStdString(out));
    EXPECT_EQ(RunInfoZip({"/bin/sh", "-c", script}, QString::fromStdString(dir / "names.lst")), 0);
    qunsetenv("ZIPOPT");
    qunsetenv("UNZIP");
    const std::string seen = testing_support::ReadFile(out);
    ASSERT_EQ(seen.substr(0, 17), "a.txt\nb.txt\n[][]\n");
    const QStringList session = QString::fromStdString(seen.substr(17)).split(' ');
    ASSERT_EQ(session.size(), 3) << seen;
    EXPECT_EQ(session[0], session[2].trimmed()) << "a session of its own";
    EXPECT_EQ(session[1], "0") << "no controlling terminal";
}

TEST_F(Runner, PauseTwiceStatusResumeAndCancel) {
    EXPECT_EQ(control->ResumeExecution(), 0) << "nothing runs";
    EXPECT_EQ(control->PauseExecution(), 0);
    ASSERT_EQ(Codes.size(), 2);
    EXPECT_EQ(Codes[0].first, 32);
    EXPECT_EQ(Codes[1].first, 31);
    EXPECT_EQ(control->Status(), "The ocx is ready");

    Shared().Busy = true;   // as an operation sets it
    QStringList statuses;
    QList<int> answers;
    QElapsedTimer sinceCancel;
    After(300, [&] {
        statuses << control->Status();
        answers << control->PauseExecution() << control->PauseExecution();
        statuses << control->Status();
        answers << control->ResumeExecution() << control->ResumeExecution();
        statuses << control->Status();
        sinceCancel.start();
        control->CancelOperation();
    });
    const int code = RunInfoZip({"/bin/sleep", "30"});
    const qint64 cancelMs = sinceCancel.elapsed();
    Shared().Busy = false;
    EXPECT_EQ(code, kStillActive);
    EXPECT_LT(cancelMs, 400) << "the cancel is seen at the next 0.2 s poll";
    EXPECT_EQ(statuses, (QStringList{"The ocx is working", "The execution is paused", "The ocx is working"}));
    EXPECT_EQ(answers, (QList<int>{1, 0, 1, 0}));
    ASSERT_EQ(Codes.size(), 4);
    EXPECT_EQ(Codes[2].first, 33);
    EXPECT_EQ(Codes[2].second, "The execution is already paused");
    EXPECT_EQ(Codes[3].first, 34) << "a second resume finds nothing paused";
    EXPECT_EQ(ErrorcodeText(code), " Operation canceled by the user ");
    EXPECT_EQ(control->Status(), "The ocx is ready");
    EXPECT_FALSE(Shared().CancelRequested) << "the run consumed the request";
}

TEST_F(Runner, CancelWhilePausedStillEndsTheChild) {
    Shared().Busy = true;
    After(300, [&] {
        EXPECT_EQ(control->PauseExecution(), 1);
        control->CancelOperation();
    });
    QElapsedTimer run;
    run.start();
    EXPECT_EQ(RunInfoZip({"/bin/sleep", "30"}), kStillActive);
    EXPECT_LT(run.elapsed(), 2000);
    EXPECT_FALSE(Shared().Paused);
}

TEST_F(Runner, ACancelRequestedWhileIdleEndsTheNextRun) {
    control->CancelOperation();
    QElapsedTimer run;
    run.start();
    EXPECT_EQ(RunInfoZip({"/bin/sleep", "30"}), kStillActive);
    EXPECT_LT(run.elapsed(), 2000);
}

TEST_F(Runner, ProcessorUsageSetsTheChildsPriority) {
    Shared().DebugMode = true;
    struct Case {
        int Usage;
        const char* Line;
    } cases[] = {{1, "Processor usage selected : Idle"},
                 {4, "Processor usage selected : Maximum"},
                 {7, "The processor usage was not selected or is invalid : "}};
    for (const Case& c : cases) {
        Shared().DebugBuffer.clear();
        control->setCPUBoost(static_cast<ProcessorUsage>(c.Usage));
        int policy = -1, nice = 99;
        After(200, [&] {
            policy = ::sched_getscheduler(Shared().Child);
            errno = 0;
            nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(Shared().Child));
            control->CancelOperation();
        });
        RunInfoZip({"/bin/sleep", "30"});
        EXPECT_TRUE(Shared().DebugBuffer.contains(c.Line)) << c.Usage;
        const bool refused = Shared().DebugBuffer.contains("refused the processor usage");
        if (c.Usage == 1) {
            EXPECT_EQ(policy, SCHED_IDLE);
        }
        if (c.Usage == 4 && !refused) {
            EXPECT_EQ(policy, SCHED_RR);
        }
        if (c.Usage == 7) {
            EXPECT_EQ(policy, SCHED_OTHER);
            // Left as it was: the test's own niceness (CI may run the suite under nice).
            EXPECT_EQ(nice, ::getpriority(PRIO_PROCESS, 0));
        }
    }
}

// The host quits while its child runs (its last window closed): the child is ended as
// a cancel ends it, instead of being polled at full speed by wait loops that no longer
// wait, until it ends by itself.
TEST_F(Runner, QuittingHostCancelsTheChild) {
    int code = 0;
    pid_t child = -1;
    QTimer::singleShot(0, [&] { code = RunInfoZip({"/bin/sleep", "20"}); });
    After(300, [&] {
        child = Shared().Child;
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
    ASSERT_GT(child, 0) << "the child was running when the host quit";
    EXPECT_EQ(code, kStillActive) << "ended as a cancel, not by itself";
    EXPECT_EQ(Shared().Child, -1);
    EXPECT_NE(::kill(child, 0), 0) << "no child left behind";
    EXPECT_FALSE(Shared().CancelRequested) << "the run consumed the request";
}

// Work that starts children one after the other (a list file's lines, a fix after a
// zip) while the host quits: every child it still starts is ended as a cancel ends it,
// not only the one that runs at the quit.
TEST_F(Runner, QuittingHostCancelsEveryChildTheWorkStillStarts) {
    QList<int> codes;
    qint64 ms = -1;
    QTimer::singleShot(0, [&] {
        QElapsedTimer run;
        run.start();
        WaitAside([&] {
            for (int i = 0; i < 3; ++i) codes << RunInfoZip({"/bin/sleep", "20"});
        });
        ms = run.elapsed();
    });
    After(300, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    EXPECT_EQ(codes, (QList<int>{kStillActive, kStillActive, kStillActive}));
    EXPECT_LT(ms, 10000) << "no child ran its course";
    EXPECT_FALSE(Shared().CancelRequested) << "the cancels ended with the work";
}
