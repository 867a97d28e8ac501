// The command line for scripts: `vantrel COMMAND ...`. It uses the engine only, so a
// command runs without a display and loads no window library.
#pragma once

#include <span>

namespace cli {

// Whether the arguments after the program's name ask for the command line (a command,
// a word that names no file, or an option other than the window's --data-folder and
// --self-check) rather than the window. "--" and one name is a file for the window,
// whatever it starts with.
bool WantsCommandLine(std::span<char* const> arguments);

// Parses and runs one command; the process's exit code (see ExitCode).
int Run(int argc, char** argv);

}  // namespace cli
