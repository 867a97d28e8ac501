// What every CorvZip instance in the process shares: the run of the one child
// program, the processor usage, and the debug mode with its pending log lines.
#pragma once

#include <QString>

#include <sys/types.h>

namespace corvzip {

class PrivateRunFolder;

struct RunState {
    bool Busy = false;
    bool Paused = false;
    bool CancelRequested = false;
    pid_t Child = -1;            // the running child, for pause, resume and cancel
    const PrivateRunFolder* Run = nullptr;   // the private folder of the run in progress
    int ProcessorUsage = 2;      // 1..4, copied from the CPUBoost set or loaded last
    bool DebugMode = false;
    QString DebugBuffer;         // lines ending in CR LF, not yet written
    QString DebugFolder;         // where the log is written: the library's folder, or the marker's
};

RunState& Shared();

}  // namespace corvzip
