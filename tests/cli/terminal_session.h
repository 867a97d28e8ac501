// Runs the built program on a terminal of its own, typing answers at its prompts.
#pragma once

#include <string>
#include <vector>

namespace clitest {

struct Session {
    int Code = -1;             // as Ran::Code; -1 when it had to be killed
    std::string Screen;        // everything the terminal showed
    bool EchoAfter = false;    // the terminal echoes typing again once the program ended
};

// Runs `vantrel args...` in `folder` with a new terminal as its controlling terminal
// (standard input, output and error included). At each prompt it shows ("Password: ",
// "Again: ") the next of `answers` is typed and Enter pressed; an answer of "\x03" is
// Ctrl+C instead. A program still running after a generous grace is killed.
Session RunOnTerminal(const std::vector<std::string>& args, const std::string& folder,
                      const std::vector<std::string>& answers);

}  // namespace clitest
