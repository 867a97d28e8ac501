#include "child_runner.h"

#include "aside.h"
#include "debug_log.h"
#include "error_codes.h"
#include "run_state.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <mutex>
#include <vector>

extern char** environ;

namespace corvzip {
namespace {

constexpr int kGraceMs = 1000;
constexpr int kPollMs = 50;   // how soon a cancel or a timeout is seen
constexpr qint64 kErrorBytes = 16384;   // of the child's standard error, kept for the log
constexpr int kErrorLines = 3;          // of it, for the failure text
// zip explains a failure on its standard output, after one line per file: only its
// tail is kept, so a run over many files holds little memory.
constexpr qint64 kOutputTail = 16384;
constexpr qint64 kOutputKept = 262144;
constexpr unsigned kCloseRangeCloexec = 1U << 2;   // CLOSE_RANGE_CLOEXEC

// The environment without the variables zip and unzip read their options from.
std::vector<QByteArray> CleanEnvironment() {
    std::vector<QByteArray> entries;
    for (char** e = environ; *e; ++e) {
        const QByteArray entry(*e);
        const QByteArray name = entry.left(entry.indexOf('='));
        if (name == "ZIP" || name == "ZIPOPT" || name == "UNZIP" || name == "UNZIPOPT") continue;
        entries.push_back(entry);
    }
    return entries;
}

const char* UsageName(int usage) {
    switch (usage) {
    case 1: return "Idle";
    case 2: return "Normal";
    case 3: return "High";
    case 4: return "Maximum";
    default: return nullptr;
    }
}

// Sets the child's priority from the shared processor usage; false when refused.
bool ApplyPriority(pid_t child, int usage) {
    sched_param param{};
    switch (usage) {
    case 1:
        return ::sched_setscheduler(child, SCHED_IDLE, &param) == 0 || ::setpriority(PRIO_PROCESS, child, 19) == 0;
    case 2: return true;
    case 3: return ::setpriority(PRIO_PROCESS, child, -10) == 0;
    case 4:
        param.sched_priority = ::sched_get_priority_min(SCHED_RR);
        return ::sched_setscheduler(child, SCHED_RR, &param) == 0;
    default: return true;
    }
}

// The child's exit code, 259 while it runs. An ended child is left uncollected: its
// number cannot pass to another process while the host may still signal it (see
// ForgetChild).
int ReadExitCode(pid_t child, bool& ended, int flags = WNOHANG) {
    siginfo_t info{};
    int looked = 0;
    do looked = ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT | flags);
    while (looked != 0 && errno == EINTR);
    if (looked != 0) {
        // Collected elsewhere: how it ended is unknown, so nothing it made is kept.
        ended = true;
        return kStillActive;
    }
    if (info.si_pid == 0) return kStillActive;
    ended = true;
    return info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
}

// Ends the child: TERM (and CONT, since a stopped child holds TERM back), then KILL
// after a grace period; waits for its end.
void EndChild(pid_t child) {
    ::kill(child, SIGTERM);
    ::kill(child, SIGCONT);
    bool ended = false;
    for (int waited = 0; waited < kGraceMs && !ended; waited += 10) {
        ReadExitCode(child, ended);
        if (!ended) ::usleep(10000);
    }
    if (ended) return;
    ::kill(child, SIGKILL);
    ReadExitCode(child, ended, 0);
}

// The run is over: the host can no longer reach the child, which is then collected.
void ForgetChild(pid_t child) {
    RunState& state = Shared();
    {
        const std::lock_guard hold(state.ChildLock);
        state.Child = -1;
        state.Paused = false;
    }
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Sends `signal` to the running child, under the lock that keeps it uncollected.
bool SignalChild(int signal, bool pausedAfter) {
    RunState& state = Shared();
    const std::lock_guard hold(state.ChildLock);
    const pid_t child = state.Child;
    if (child <= 0 || ::kill(child, signal) != 0) return false;
    state.Paused = pausedAfter;
    return true;
}

// Waits up to `ms` for the child to end: at once when it does, through its process
// descriptor, or a short sleep where the system has none.
void AwaitEnd(int pidfd, int ms) {
    pollfd ended{pidfd, POLLIN, 0};
    if (pidfd < 0 || ::poll(&ended, 1, ms) < 0) ::usleep(20000);
}

// Logs what the child wrote on its standard error (kept in `fd`) and returns its
// first lines.
QStringList ReadErrors(int fd) {
    QByteArray text(kErrorBytes, '\0');
    const ssize_t got = fd < 0 ? -1 : ::pread(fd, text.data(), text.size(), 0);
    text.truncate(got > 0 ? got : 0);
    QStringList first;
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromLocal8Bit(raw).trimmed();
        if (line.isEmpty()) continue;
        AddDebugLine("The infozip files said : " + line);
        if (first.size() < kErrorLines) first << line;
    }
    return first;
}

// Frees what the child wrote to `fd` long before its current end: the tail is all
// that is read.
void DropOldOutput(int fd) {
    if (fd < 0) return;
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    if (end <= kOutputKept) return;
    const off_t drop = (end - kOutputTail) & ~off_t{4095};
    ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, drop);
}

// The lines in which zip says why it stopped ("zip error: ...", "zip warning: ..."),
// from the tail of its standard output (kept in `fd`); logged.
QStringList ReadExplanations(int fd) {
    const off_t end = fd < 0 ? 0 : ::lseek(fd, 0, SEEK_CUR);
    const off_t from = end > kOutputTail ? end - kOutputTail : 0;
    QByteArray text(static_cast<qsizetype>(end - from), '\0');
    const ssize_t got = text.isEmpty() ? 0 : ::pread(fd, text.data(), text.size(), from);
    text.truncate(got > 0 ? got : 0);
    QStringList errors;
    QStringList warnings;
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromLocal8Bit(raw).trimmed();
        const bool error = line.startsWith("zip error:") || line.startsWith("zip I/O error:");
        if (!error && !line.startsWith("zip warning:")) continue;
        AddDebugLine("The infozip files said : " + line);
        (error ? errors : warnings) << line;
    }
    // The reason comes before the warnings that led up to it.
    return errors + warnings;
}

// The child's whole run, on the thread that waits for it.
int RunChild(const QList<QByteArray>& argv, const QString& input, int timeoutMs, QStringList* errorLines,
             const QString& folder) {
    RunState& state = Shared();
    // Everything the child needs is made before the fork: only async-signal-safe
    // calls happen between fork and exec.
    QList<QByteArray> args = argv;
    std::vector<char*> argp;
    for (QByteArray& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);
    std::vector<QByteArray> env = CleanEnvironment();
    std::vector<char*> envp;
    for (QByteArray& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const QByteArray stdinPath = input.isEmpty() ? QByteArray("/dev/null") : QFile::encodeName(input);
    const QByteArray workFolder = QFile::encodeName(folder);
    if (argp.size() < 2) return -1;

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return -1;
    // A file in memory rather than a pipe: a child with much to say is never held up.
    const int errors = ::memfd_create("infozip-stderr", MFD_CLOEXEC);
    const int output = ::memfd_create("infozip-stdout", MFD_CLOEXEC);
    const auto closeKept = [&] {
        if (errors >= 0) ::close(errors);
        if (output >= 0) ::close(output);
    };
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        closeKept();
        return -1;
    }
    if (child == 0) {
        ::setsid();
        // The child's own working folder: the host's current folder is never changed.
        if (!workFolder.isEmpty() && ::chdir(workFolder.constData()) != 0) {
            const int error = errno;
            (void)!::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        const int in = ::open(stdinPath.constData(), O_RDONLY);
        const int out = ::open("/dev/null", O_WRONLY);
        const int err = errors >= 0 ? errors : out;
        const int said = output >= 0 ? output : out;
        if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(said, 1) < 0 || ::dup2(err, 2) < 0) {
            const int error = errno;
            (void)!::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        // Every other descriptor closes on exec; the report pipe must stay open until then.
        ::syscall(SYS_close_range, 3U, ~0U, kCloseRangeCloexec);
        ::execve(argp[0], argp.data(), envp.data());
        const int error = errno;
        (void)!::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    int startError = 0;
    const bool failed = ::read(report[0], &startError, sizeof startError) == sizeof startError;
    ::close(report[0]);
    if (failed) {
        ::waitpid(child, nullptr, 0);
        closeKept();
        AddDebugLine("The infozip files could not be started : " + QString::fromLocal8Bit(std::strerror(startError)));
        return -1;
    }

    {
        const std::lock_guard hold(state.ChildLock);
        state.Paused = false;
        state.Child = child;
    }
    if (const char* name = UsageName(state.ProcessorUsage)) {
        AddDebugLine(QString("Processor usage selected : ") + name);
        if (!ApplyPriority(child, state.ProcessorUsage))
            AddDebugLine("The system refused the processor usage , the child keeps the normal priority");
    } else {
        AddDebugLine("The processor usage was not selected or is invalid : " + DebugTime());
    }
    AddDebugLine("Calling the infozip files " + DebugTime());

    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    int code = kStillActive;
    bool ended = false;
    QElapsedTimer running;
    running.start();
    for (;;) {
        code = ReadExitCode(child, ended);
        if (!ended && timeoutMs > 0 && running.elapsed() > timeoutMs) {
            AddDebugLine("The infozip files did not end in time : " + DebugTime());
            EndChild(child);
            ended = true;
            code = kStillActive;
            break;
        }
        if (state.CancelRequested) {
            AddDebugLine("Operation aborted by the user : " + DebugTime());
            if (!ended) EndChild(child);
            ended = true;
            code = kStillActive;
            state.CancelRequested = false;
            break;
        }
        if (code != kStillActive) break;
        DropOldOutput(output);
        AwaitEnd(pidfd, kPollMs);
    }
    if (pidfd >= 0) ::close(pidfd);
    if (!ended) EndChild(child);
    ForgetChild(child);
    const QStringList said = (ReadErrors(errors) + ReadExplanations(output)).mid(0, kErrorLines);
    closeKept();
    if (errorLines) *errorLines = said;
    AddDebugLine("The work was finished and the Infozip files returned " + QString::number(code));
    return code;
}

}  // namespace

int RunInfoZip(const QStringList& argv, const QString& input, int timeoutMs) {
    QList<QByteArray> args;
    for (const QString& a : argv) args.push_back(a.toLocal8Bit());
    return RunInfoZipBytes(args, input, timeoutMs);
}

int RunInfoZipBytes(const QList<QByteArray>& argv, const QString& input, int timeoutMs, QStringList* errorLines,
                    const QString& folder) {
    int code = -1;
    WaitAside([&] { code = RunChild(argv, input, timeoutMs, errorLines, folder); });
    return code;
}

bool ChildStillActive() {
    const pid_t child = Shared().Child;
    if (child <= 0) return false;
    bool ended = false;
    ReadExitCode(child, ended);   // only a look: the runner collects the child
    return !ended;
}

bool SuspendChild() { return SignalChild(SIGSTOP, true); }

bool ResumeChild() { return SignalChild(SIGCONT, false); }

}  // namespace corvzip
