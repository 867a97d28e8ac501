// The progress line on standard error, and stopping on SIGINT and SIGTERM.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace cli {

// Installs the SIGINT and SIGTERM handlers: the first signal asks the work to stop
// (StopRequested), a second one ends the process at once with code 130.
void CatchStopSignals();
bool StopRequested();

// One line on standard error, redrawn in place at most ten times a second:
// "[#####.....]  1.2 GB of 4.0 GB  210 MB/s  0:14 left". Shown only while standard
// error is a terminal and --quiet is not given.
class ProgressLine {
public:
    ProgressLine(std::string label, int64_t total, bool quiet);
    ~ProgressLine();   // clears the line
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // `done` bytes of the total; false when a signal asked to stop, which the caller
    // passes on to the engine as its abort answer.
    bool Update(int64_t done);
    // The line for a finished step, left on screen (quiet and off-terminal: nothing).
    void Finish();

private:
    void Draw(int64_t done);

    std::string label_;
    int64_t total_;
    bool shown_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_, lastDraw_;
};

// "1.2 GB", "512 bytes": sizes as the progress line and the texts show them.
std::string SizeText(int64_t bytes);

}  // namespace cli
