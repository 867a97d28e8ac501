// What a tab page may ask of the window that holds it: the shared seams, the status
// line, the other pages and the run hold. Tabs see this rather than the main window.
#pragma once

#include "app_context.h"
#include "corvzip.h"
#include "dialogs.h"
#include "file_commands.h"
#include "run_guard.h"
#include "shell_actions.h"
#include "tab_page.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace shell {

class TabHost {
public:
    // The tabs in the order of the tab bar.
    enum Tab { Split, Merge, Compare, Search, Logs, Unzip, Zip, Update, Encrypt, TabCount };

    virtual AppContext& Context() = 0;
    virtual platform::Shell& Shell() = 0;
    virtual Dialogs& Windows() = 0;
    virtual TabPage* Page(Tab tab) const = 0;
    // Selects a tab as a click on it would.
    virtual void ShowTab(Tab tab) = 0;
    // The file commands menu of the file panels.
    virtual FileCommands& FileMenu() = 0;
    // The one archive control of the program.
    virtual CorvZip& CorvZip1() = 0;
    // The "DriveInfo" window for a drive folder, as the diskette windows open it.
    virtual const std::function<void(const QString&)>& DriveInfoWindow() const = 0;
    // The red status line.
    virtual void SetStatus(const QString& text) = 0;
    // A long run begins: every Start and the tab bar stay disabled while the guard
    // lives; AbortRequested is cleared. `what` names the run in the question Exit asks
    // ("A split"). Null while another run holds a guard: the caller starts nothing.
    [[nodiscard]] virtual std::unique_ptr<RunGuard> BeginRun(RunCancel cancel, const QString& what) = 0;
    // The window a tab's own windows open over.
    virtual QWidget* Widget() = 0;

protected:
    ~TabHost() = default;
};

}  // namespace shell
