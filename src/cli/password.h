// Reading a password for encrypt and decrypt: from the first line of a file, or typed
// on the terminal without echo. Never from the command line, where every user of the
// machine could read it.
#pragma once

#include <string>

namespace cli {

// A password in memory that is wiped when it goes. Its room is reserved up front, so
// that growing never leaves a copy behind in freed memory.
class Password {
public:
    static constexpr size_t kMaxBytes = 4096;

    Password();
    ~Password();
    Password(const Password&) = delete;
    Password& operator=(const Password&) = delete;

    const std::string& Text() const { return text_; }
    // False when the password would grow past kMaxBytes.
    bool Append(const char* bytes, size_t size);
    bool operator==(const Password& other) const;

private:
    std::string text_;
};

// How reading a password ended.
enum class PasswordRead {
    Read,         // a password that is not empty
    Empty,        // an empty line, or nothing before the end of the input
    TooLong,      // longer than Password::kMaxBytes
    Failed,       // the file or terminal could not be read; errno tells why
    NoTerminal,   // there is no terminal to ask on
    Stopped,      // SIGINT or SIGTERM came while waiting for it
};

// The first line of the file at `path`, without its line end ("\n" or "\r\n").
PasswordRead ReadPasswordFile(const std::string& path, Password& out);

// Shows `prompt` on the terminal (/dev/tty, whatever standard input and output are)
// and reads one line without echo; the terminal's settings are restored afterwards.
PasswordRead AskPassword(const char* prompt, Password& out);

}  // namespace cli
