#include "password.h"

#include "crypt_file.h"
#include "progress_line.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace cli {
namespace {

// SIGINT and SIGTERM held back while it lives, so that one that comes between a check
// and a wait is not lost: WaitToRead takes them only while it waits.
class HeldStopSignals {
public:
    HeldStopSignals() {
        sigset_t stops;
        sigemptyset(&stops);
        sigaddset(&stops, SIGINT);
        sigaddset(&stops, SIGTERM);
        ::pthread_sigmask(SIG_BLOCK, &stops, &before_);
    }
    ~HeldStopSignals() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    HeldStopSignals(const HeldStopSignals&) = delete;
    HeldStopSignals& operator=(const HeldStopSignals&) = delete;

    // Waits until fd can be read; false when a stop signal came (or had come) first.
    bool WaitToRead(int fd) const {
        for (;;) {
            if (StopRequested()) return false;
            pollfd ready{fd, POLLIN, 0};
            if (::ppoll(&ready, 1, nullptr, &before_) >= 0 || errno != EINTR) return !StopRequested();
        }
    }

private:
    sigset_t before_;
};

// One line, a byte at a time: nothing past the line is taken from a pipe, and no
// buffer but the password's own ever holds it.
PasswordRead ReadLine(int fd, Password& out) {
    const HeldStopSignals held;
    bool carriageReturn = false;
    for (;;) {
        if (!held.WaitToRead(fd)) return PasswordRead::Stopped;
        char c = 0;
        const ssize_t got = ::read(fd, &c, 1);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return PasswordRead::Failed;
        }
        if (got == 0 || c == '\n') break;
        // A "\r" counts only when it is not the last before the line end.
        if (carriageReturn && !out.Append("\r", 1)) return PasswordRead::TooLong;
        carriageReturn = c == '\r';
        if (!carriageReturn && !out.Append(&c, 1)) return PasswordRead::TooLong;
    }
    return out.Text().empty() ? PasswordRead::Empty : PasswordRead::Read;
}

class OwnedFd {
public:
    explicit OwnedFd(int fd) : fd_(fd) {}
    ~OwnedFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

void Say(int fd, const char* text) {
    if (::write(fd, text, std::strlen(text)) < 0) { /* a prompt that cannot be shown still reads */ }
}

}  // namespace

Password::Password() { text_.reserve(kMaxBytes + 1); }

Password::~Password() {
    // The room past the end may hold what an earlier, longer text left there.
    text_.resize(text_.capacity());
    stamina::WipeText(text_);
}

bool Password::Append(const char* bytes, size_t size) {
    if (text_.size() + size > kMaxBytes) return false;
    text_.append(bytes, size);
    return true;
}

bool Password::operator==(const Password& other) const { return text_ == other.text_; }

PasswordRead ReadPasswordFile(const std::string& path, Password& out) {
    OwnedFd file(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    if (file.Get() < 0) return PasswordRead::Failed;
    return ReadLine(file.Get(), out);
}

PasswordRead AskPassword(const char* prompt, Password& out) {
    OwnedFd tty(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    termios shown {};
    if (tty.Get() < 0 || ::tcgetattr(tty.Get(), &shown) != 0) return PasswordRead::NoTerminal;
    termios hidden = shown;
    hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
    // Flushing drops what was typed ahead before the prompt could hide it.
    if (::tcsetattr(tty.Get(), TCSAFLUSH, &hidden) != 0) return PasswordRead::Failed;
    Say(tty.Get(), prompt);
    const PasswordRead result = ReadLine(tty.Get(), out);
    const int readError = errno;
    ::tcsetattr(tty.Get(), TCSANOW, &shown);
    // The Enter that was not echoed.
    Say(tty.Get(), "\n");
    errno = readError;
    return result;
}

}  // namespace cli
