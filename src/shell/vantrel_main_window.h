// "Vantrel v2.0": the main window, nine tabs, the command bar with the status line
// and the help menu. It owns the shared values and runs start-up and shutdown.
#pragma once

#include "app_context.h"
#include "corvzip.h"
#include "dialogs.h"
#include "file_commands.h"
#include "run_guard.h"
#include "shell_actions.h"
#include "startup_sequence.h"
#include "status_line.h"
#include "tab_host.h"

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

namespace shell {

class DesktopNotice;
class frmGuide;

class frmVantrel : public QWidget, public TabHost {
    Q_OBJECT
public:
    // Starts in the current folder, with the desktop's shell and the real windows.
    frmVantrel();
    ~frmVantrel() override;

    AppContext& Context() override { return context_; }
    platform::Shell& Shell() override { return *shell_; }
    Dialogs& Windows() override { return *dialogs_; }
    // Tests put recording seams in place of the real ones.
    void SetShell(std::unique_ptr<platform::Shell> shell) { shell_ = std::move(shell); }
    void SetDialogs(std::unique_ptr<Dialogs> dialogs) { dialogs_ = std::move(dialogs); }
    // Puts a tab's own page in place of the empty one the window starts with.
    void SetPage(Tab tab, TabPage* page);
    TabPage* Page(Tab tab) const override { return pages_[tab]; }
    // Selects a tab as a click on it would.
    void ShowTab(Tab tab) override;
    StartupSequence& Startup() { return *startup_; }
    // The file commands menu of the file panels.
    FileCommands& FileMenu() override { return *fileMenu_; }
    // The one archive control of the program.
    CorvZip& CorvZip1() override { return *corvZip1_; }
    // What "&Options" opens; the focus then goes back to the tab's main field.
    void SetOptionsWindow(std::function<void()> open) { openOptions_ = std::move(open); }
    // The "DriveInfo" window for a drive folder, as the diskette windows open it.
    void SetDriveInfoWindow(std::function<void(const QString&)> open) { driveInfo_ = std::move(open); }
    const std::function<void(const QString&)>& DriveInfoWindow() const override { return driveInfo_; }

    // The red status line.
    void SetStatus(const QString& text) override;

    // A long run begins (split, merge, compare, search, zip, unzip, update, encrypt, a
    // CRC32 sum, verify, QuickSplit, an archive member action, print): its progress
    // window is not modal and lets events in, so every Start, the tab bar and the
    // commands that act on a tab stay disabled while the returned guard lives. Exit
    // during the run asks "<what> is running. Stop it and quit?", then stops it as its
    // Cancel would and closes the window (and the windows open over it) once the guard
    // is gone. Null while another run holds a guard: the caller starts nothing.
    [[nodiscard]] std::unique_ptr<RunGuard> BeginRun(RunCancel cancel, const QString& what) override;
    // Whether a run holds the window.
    bool RunGoingOn() const { return runGoingOn_; }

    // A shipped file: from the start folder, else from the installed share folder.
    QString ShippedFile(const QString& name) const;
    QWidget* Widget() override { return this; }
    // What tells the desktop that a long run ended.
    DesktopNotice& Notice() { return *notice_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void TabSwitched(int index);
    void FocusMainField();
    void ShowHelpMenu();
    void ShowHelpContents();
    void EndRun();
    void EnableRunControls(bool enable);

    AppContext context_;
    std::unique_ptr<platform::Shell> shell_;
    std::unique_ptr<Dialogs> dialogs_;
    StartupSequence* startup_;
    FileCommands* fileMenu_;
    CorvZip* corvZip1_;
    std::function<void()> openOptions_;
    std::function<void(const QString&)> driveInfo_;
    std::array<TabPage*, TabCount> pages_{};
    bool unloaded_ = false;
    bool runGoingOn_ = false;
    RunCancel runCancel_ = RunCancel::Nothing;
    QString runWhat_;
    bool exitAfterRun_ = false;
    bool stopAsked_ = false;   // the stop question is open
    QPointer<QWidget> focusBeforeRun_;
    frmGuide* guide_ = nullptr;
    DesktopNotice* notice_;

    QTabWidget* SSTab1;
    StatusLine* Lab11;
    QPushButton* cmdBrowseZipOptions;
    QPushButton* cmdReset;
    QPushButton* cmdPrint;
    QPushButton* cmdHelp;
    QPushButton* cmdExit;
    QMenu* mnuHelp;
};

}  // namespace shell
