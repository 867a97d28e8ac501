// What every command shares: exit codes, the failure report, the switches common to
// all commands, and how a command adds itself to the parser.
#pragma once

#include "stamina.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct stat;

namespace CLI {
class App;
}

namespace cli {

enum ExitCode : int {
    kDone = 0,        // the work is done (verify, compare: and found no fault)
    kFailed = 1,      // the work failed or found a fault; the reason is on standard error
    kUsage = 2,       // the command line was wrong
    kCancelled = 130, // SIGINT or SIGTERM stopped the work
};

// Switches every command takes.
struct Common {
    bool Quiet = false;   // no progress line
};

// A command's work, chosen once the command line parsed.
using Work = std::function<int()>;

// Each command adds its subcommand and options to `root`; when the subcommand is
// chosen, its parse callback stores the work to run in `work`.
using AddCommand = void (*)(CLI::App& root, const std::shared_ptr<Common>& common, Work& work);

void AddSplit(CLI::App& root, const std::shared_ptr<Common>& common, Work& work);
void AddJoin(CLI::App& root, const std::shared_ptr<Common>& common, Work& work);
void AddVerify(CLI::App& root, const std::shared_ptr<Common>& common, Work& work);
void AddCompare(CLI::App& root, const std::shared_ptr<Common>& common, Work& work);
void AddCrc(CLI::App& root, const std::shared_ptr<Common>& common, Work& work);
void AddHeader(CLI::App& root, const std::shared_ptr<Common>& common, Work& work);
void AddEncrypt(CLI::App& root, const std::shared_ptr<Common>& common, Work& work);
void AddDecrypt(CLI::App& root, const std::shared_ptr<Common>& common, Work& work);
void AddQuickSplit(CLI::App& root, const std::shared_ptr<Common>& common, Work& work);
void AddRepair(CLI::App& root, const std::shared_ptr<Common>& common, Work& work);

// Writes "vantrel: <reason>" to standard error; returns kFailed, or kCancelled when a
// signal asked to stop.
int Fail(const std::string& reason);
// Looks up the file a command cuts into pieces: kDone with its status in `st`, else
// the failure (missing, a folder, not a regular file) reported as Fail does.
int StatSourceFile(const std::string& file, struct stat& st);
// Fails with the engine's failure as the reason: its text, and the file it concerns
// when it names one ("movie.003: the piece is damaged").
int Fail(const stamina::Failure& failure);

}  // namespace cli
