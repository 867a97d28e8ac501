// What the control's own operations (and its tests) reach inside a CorvZip: the
// result events, the install step, the progress timer and the debug header.
#pragma once

#include "corvzip.h"

#include <QString>

namespace corvzip {

// The private help file: the temporary directory + "corvhelp-<uid>.html".
QString HelpFilePath();

}  // namespace corvzip

class CorvZipInternals {
public:
    // Raises Errorcode with the code's text; in debug mode logs it.
    // `detail`, when given, follows the code's text: the child's own word on a failure.
    static void RaiseErrorcode(CorvZip& control, int code, const QString& detail = {});
    static void RaiseSystemErrorCode(CorvZip& control, int code, const QString& description);
    // Whether a run is in progress.
    static bool BusyCheck();
    // The work folder and both programs: Errorcode 30 (and the damaged-program log
    // line) when either program is missing or not executable.
    static bool InstallInfoZip(CorvZip& control, const QString& zip, const QString& unzip);
    // The header of the instance's first compression or decompression, once.
    static void AddDebugHeaderOnce(CorvZip& control);
    // The progress timer: started at 500 ms, one tick, and stopped with the final
    // position raised (100 success, 0 refusal or failure).
    static void StartProgress(CorvZip& control);
    static void ProgressTick(CorvZip& control);
    static void StopProgress(CorvZip& control, int finalPosition);
    static bool ProgressRunning(const CorvZip& control);
};
