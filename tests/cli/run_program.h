// Runs the built vantrel program as a script would, and what it said.
#pragma once

#include <string>
#include <vector>

namespace clitest {

struct Ran {
    int Code = -1;            // exit code; 128 + signal when a signal ended it
    std::string Out, Err;
};

// The built program.
std::string Program();

// Runs `vantrel args...` in `folder` (the current folder when empty) with `input` on
// standard input, without a display; waits for it.
Ran RunVantrel(const std::vector<std::string>& args, const std::string& folder = {},
               const std::string& input = {});

// The same for another program, argv[0] a path (`ldd` on the program, ...).
Ran RunTool(const std::vector<std::string>& argv, const std::string& folder = {}, const std::string& input = {});

// Starts `vantrel args...` in `folder` without waiting; standard output goes to
// `output` (an existing file or a named pipe), standard error to /dev/null. The
// process id.
int StartVantrel(const std::vector<std::string>& args, const std::string& folder = {},
                 const std::string& output = "/dev/null");
// Waits for a started process; its exit code as in Ran::Code.
int WaitFor(int pid);

}  // namespace clitest
