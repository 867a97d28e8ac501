#include "main_window.h"

#include "tab_pages.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryFile>

namespace testing_support {
namespace {

// The mount table as the window opens (so a share a test mounts first is in it),
// in one file per test program, removed at its end.
QString StillMountTable() {
    static QTemporaryFile copy;
    QFile live("/proc/self/mountinfo");
    const bool written = (copy.isOpen() || copy.open()) && live.open(QIODevice::ReadOnly) && copy.resize(0) &&
                         copy.seek(0) && copy.write(live.readAll()) > 0 && copy.flush();
    return written ? copy.fileName() : QString("/proc/self/mountinfo");
}

}  // namespace

MainWindow OpenMainWindow(bool scriptedDialogs) {
    MainWindow main;
    main.Window = std::make_unique<shell::frmVantrel>();
    auto recording = std::make_unique<RecordingShell>();
    main.Shell = recording.get();
    main.Window->SetShell(std::move(recording));
    if (scriptedDialogs) {
        auto scripted = std::make_unique<ScriptedDialogs>(main.Window->Context(), main.Window.get());
        main.Dialogs = scripted.get();
        main.Window->SetDialogs(std::move(scripted));
    }
    app::AddTabPages(*main.Window);
    main.Window->show();
    QSignalSpy deferred(&main.Window->Startup(), &shell::StartupSequence::DeferredStepDone);
    deferred.wait(2000);
    // Other tests mount and unmount disks all the time: the window follows a still
    // copy of the mount table, so that the drive table a test sets stays as it is.
    main.Window->Startup().WatchMountTable(StillMountTable(), "/sys");
    return main;
}

}  // namespace testing_support
