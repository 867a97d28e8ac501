// The command line for scripts: `vantrel COMMAND ...`. It uses the engine only, so a
// command runs without a display and loads no window library.
#pragma once

#include <string_view>

namespace cli {

// Whether the first argument asks for the command line (a command, or an option other
// than the window's --data-folder and --self-check) rather than the window.
bool WantsCommandLine(std::string_view firstArgument);

// Parses and runs one command; the process's exit code (see ExitCode).
int Run(int argc, char** argv);

}  // namespace cli
