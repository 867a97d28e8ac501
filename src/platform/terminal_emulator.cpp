#include "terminal_emulator.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace platform {
namespace {

struct Emulator {
    const char* Name;
    QStringList RunOptions;   // what comes before the program to run
};

// Only emulators whose options take the program and its arguments one by one: the
// ones that take a single command line to parse (gnome-terminal -e, tilix -e) are
// reached through their vector form or left out.
const Emulator kCommon[] = {
    {"x-terminal-emulator", {"-e"}}, {"gnome-terminal", {"--"}}, {"konsole", {"-e"}},
    {"xfce4-terminal", {"-x"}},      {"mate-terminal", {"-x"}},  {"terminator", {"-x"}},
    {"alacritty", {"-e"}},           {"kitty", {}},              {"foot", {}},
    {"wezterm", {"start", "--"}},    {"xterm", {"-e"}},          {"urxvt", {"-e"}},
};

QStringList RunOptionsOf(const QString& program) {
    const QString name = QFileInfo(program).fileName();
    for (const Emulator& e : kCommon)
        if (name == e.Name) return e.RunOptions;
    return {"-e"};   // the convention of xterm and most others
}

}  // namespace

QStringList TerminalCommand() {
    const QString chosen = qEnvironmentVariable("TERMINAL").trimmed();
    if (!chosen.isEmpty()) {
        const QString program = QStandardPaths::findExecutable(chosen);
        if (!program.isEmpty()) return QStringList{program} + RunOptionsOf(program);
    }
    for (const Emulator& e : kCommon) {
        const QString program = QStandardPaths::findExecutable(e.Name);
        if (!program.isEmpty()) return QStringList{program} + e.RunOptions;
    }
    return {};
}

}  // namespace platform
