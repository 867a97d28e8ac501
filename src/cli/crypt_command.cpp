// vantrel encrypt FILE, vantrel decrypt FILE: the file encrypted or decrypted in place,
// in the window's format, with a password from a file or the terminal.
#include "command.h"
#include "crypt_file.h"
#include "password.h"
#include "progress_line.h"
#include "stamina.h"

#include <CLI/CLI.hpp>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace cli {
namespace {

struct CryptOptions {
    std::string File, PasswordFile;
    bool FromFile = false;   // --password-file was given, even as ""
};

std::string Reason(const std::string& file, int code) { return file + ": " + stamina::ErrorText(code); }

// kDone for a password read, else says why there is none and gives the exit code.
// `source` names where it came from.
int Explain(PasswordRead read, const std::string& source) {
    switch (read) {
    case PasswordRead::Read: return kDone;
    case PasswordRead::Empty: return Fail(source + ": no password: the line is empty");
    case PasswordRead::TooLong:
        return Fail(source + ": the password is longer than " + std::to_string(Password::kMaxBytes) + " bytes");
    case PasswordRead::Failed: return Fail(source + ": " + std::strerror(errno));
    case PasswordRead::NoTerminal:
        std::fputs("vantrel: there is no terminal to ask for the password on: give it with --password-file FILE "
                   "(--password-file /dev/stdin reads it from a pipe)\n",
                   stderr);
        return kUsage;
    case PasswordRead::Stopped: break;
    }
    return Fail("stopped");
}

// The password from --password-file or typed on the terminal, twice when encrypting;
// kDone when `password` holds it, else the exit code after saying why.
int GetPassword(const CryptOptions& options, bool encrypting, Password& password) {
    if (options.FromFile) {
        // Encrypted with its own first line, the password would be lost with the file.
        struct stat key {}, file {};
        if (::stat(options.PasswordFile.c_str(), &key) == 0 && ::stat(options.File.c_str(), &file) == 0 &&
            key.st_dev == file.st_dev && key.st_ino == file.st_ino)
            return Fail(options.PasswordFile + ": the password file is the file itself: it was left as it is");
        return Explain(ReadPasswordFile(options.PasswordFile, password), options.PasswordFile);
    }
    if (int code = Explain(AskPassword("Password: ", password), "terminal"); code != kDone) return code;
    if (!encrypting) return kDone;
    Password again;
    if (int code = Explain(AskPassword("Again: ", again), "terminal"); code != kDone) return code;
    if (!(again == password)) return Fail(options.File + ": the passwords differ: the file was left as it is");
    return kDone;
}

int RunCrypt(const CryptOptions& options, const Common& common, stamina::CryptDirection direction) {
    const bool encrypting = direction == stamina::CryptDirection::Encrypt;
    // Refused before a password is asked for in vain.
    const stamina::Result<int> marked = stamina::IsEncryptedFile(options.File);
    if (marked.Failed()) return Fail(Reason(options.File, marked.Why.Code));
    const int encrypted = marked.Value;
    if (encrypting && encrypted == 1) return Fail(Reason(options.File, stamina::kAlreadyEncrypted));
    if (!encrypting && encrypted == 0) return Fail(Reason(options.File, stamina::kNotEncrypted));

    Password password;
    if (int code = GetPassword(options, encrypting, password); code != kDone) return code;
    struct stat st {};
    ProgressLine progress(encrypting ? "encrypt" : "decrypt", ::stat(options.File.c_str(), &st) == 0 ? st.st_size : 0,
                          common.Quiet);
    // The direction is checked again on the file opened, should it have changed since.
    const stamina::Failure failure = stamina::CryptFile(options.File, password.Text(), direction,
                                                        [&](int64_t done, int64_t) { return progress.Update(done) ? 0 : 1; });
    if (failure.Failed()) return Fail(Reason(options.File, failure.Code));
    progress.Finish();
    return kDone;
}

void AddCryptCommand(CLI::App& root, const std::shared_ptr<Common>& common, Work& work,
                     stamina::CryptDirection direction) {
    const bool encrypting = direction == stamina::CryptDirection::Encrypt;
    auto options = std::make_shared<CryptOptions>();
    CLI::App* command = root.add_subcommand(
        encrypting ? "encrypt" : "decrypt",
        encrypting ? "Encrypt FILE in place with a password (typed twice on the terminal without echo, or the first "
                     "line of --password-file); an encrypted file is refused"
                   : "Decrypt FILE in place with its password (typed on the terminal without echo, or the first line "
                     "of --password-file); a file that is not encrypted, or a wrong password, leaves it as it was");
    command->add_option("FILE", options->File, encrypting ? "the file to encrypt" : "the file to decrypt")->required();
    CLI::Option* passwordFile = command->add_option("--password-file", options->PasswordFile,
                        "read the password from the first line of this file (a password is never taken from the "
                        "command line)");
    command->add_flag("-q,--quiet", common->Quiet, "no progress line");
    command->callback([options, common, direction, passwordFile, &work] {
        options->FromFile = passwordFile->count() > 0;
        work = [options, common, direction] { return RunCrypt(*options, *common, direction); };
    });
}

}  // namespace

void AddEncrypt(CLI::App& root, const std::shared_ptr<Common>& common, Work& work) {
    AddCryptCommand(root, common, work, stamina::CryptDirection::Encrypt);
}

void AddDecrypt(CLI::App& root, const std::shared_ptr<Common>& common, Work& work) {
    AddCryptCommand(root, common, work, stamina::CryptDirection::Decrypt);
}

}  // namespace cli
