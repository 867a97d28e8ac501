#include "main_window.h"

#include "tab_pages.h"

#include <QSignalSpy>

namespace testing_support {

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
    return main;
}

}  // namespace testing_support
