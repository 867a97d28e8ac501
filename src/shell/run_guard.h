// A long run's hold on the main window: while it lives, the window keeps every Start
// and the tab bar disabled (see frmVantrel::BeginRun).
#pragma once

#include <functional>
#include <utility>

namespace shell {

// How Exit stops a run: the same path as the Cancel of its progress window.
enum class RunCancel {
    AbortRequested,   // the piece and search progress windows: AbortRequested
    ArchiveControl,   // the archive progress window: the control's CancelOperation
    Nothing,          // a run that lets no events in, so Exit cannot come during it
};

class RunGuard {
public:
    explicit RunGuard(std::function<void()> release) : release_(std::move(release)) {}
    ~RunGuard() { release_(); }
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

private:
    std::function<void()> release_;
};

}  // namespace shell
