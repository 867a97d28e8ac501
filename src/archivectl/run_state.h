// What every CorvZip instance in the process shares: the run of the one child
// program, the processor usage, and the debug mode with its pending log lines.
#pragma once

#include <QString>

#include <atomic>
#include <mutex>
#include <sys/types.h>

namespace corvzip {

class PrivateRunFolder;

// A run's child waits on a worker thread while the host pauses, resumes, cancels and
// reads the status on its own: what both threads touch is atomic.
struct RunState {
    bool Busy = false;           // the host's thread only
    std::atomic<bool> Paused = false;
    std::atomic<bool> CancelRequested = false;
    std::atomic<pid_t> Child = -1;   // the running child, for pause, resume and cancel
    std::mutex ChildLock;            // held to signal the child, and to forget it before it is collected
    const PrivateRunFolder* Run = nullptr;   // the private folder of the run in progress
    std::mutex RunLock;                      // held to publish, read and withdraw Run
    std::atomic<int> ProcessorUsage = 2;   // 1..4, copied from the CPUBoost set or loaded last
    bool DebugMode = false;
    QString DebugBuffer;         // lines ending in CR LF, not yet written; under the log's lock
    QString DebugFolder;         // where the log is written: the library's folder, or the marker's
};

RunState& Shared();

}  // namespace corvzip
