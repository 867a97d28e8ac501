// The program's main window as the window tests use it: every tab page, shown, past
// its deferred start-up step; the desktop recorded and, when asked, the dialogs
// scripted.
#pragma once

#include "vantrel_main_window.h"
#include "recording_shell.h"
#include "scripted_dialogs.h"

#include <memory>

namespace testing_support {

struct MainWindow {
    std::unique_ptr<shell::frmVantrel> Window;
    RecordingShell* Shell = nullptr;
    ScriptedDialogs* Dialogs = nullptr;   // null unless scripted dialogs were asked for
};

MainWindow OpenMainWindow(bool scriptedDialogs = false);

}  // namespace testing_support
