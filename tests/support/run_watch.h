// Acting from inside a long run, as a user would while its progress window shows.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class QTimer;

namespace testing_support {

// Runs `act` once, from the event loop the run lets in, as soon as the top-level
// window named `progressWindow` is visible and `ready` (when given) holds. Stops
// watching when destroyed; Acted() tells whether it ran.
class DuringRun {
public:
    DuringRun(const QString& progressWindow, std::function<void()> act, std::function<bool()> ready = {});
    ~DuringRun();
    DuringRun(const DuringRun&) = delete;
    DuringRun& operator=(const DuringRun&) = delete;
    bool Acted() const { return acted_; }

private:
    std::unique_ptr<QTimer> poll_;
    bool acted_ = false;
};

// Runs `press` and clicks Cancel in the piece progress window (frmAVI) as soon as it
// shows a whole-file sum ("  CRC32" as its "to" line); false when none showed.
bool CancelSumDuring(const std::function<void()>& press);
// Whether a piece progress window is still on screen.
bool PieceProgressShowing();

// The children of this process still running the program at `path` (from /proc).
int RunningChildren(const QString& path);

}  // namespace testing_support
