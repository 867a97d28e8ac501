// The user's terminal emulator, for desktop entries that ask to run in a terminal.
#pragma once

#include <QStringList>

namespace platform {

// The start of an argument vector that runs a program in the user's terminal
// emulator ({"/usr/bin/xterm", "-e"}): the program and its arguments follow as
// separate arguments, never as one command line. $TERMINAL first, then the
// system's x-terminal-emulator, then the first installed of the common ones; empty
// when there is none.
QStringList TerminalCommand();

}  // namespace platform
