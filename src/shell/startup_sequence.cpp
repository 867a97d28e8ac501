/*
 * Runs the main window's start-up in stages and its shutdown in one pass. Load prepares folders
 * and settings and arms a timer; the deferred step then fills the tabs, drives, recent lists and
 * history, and a second timer closes the splash. The shared AppContext carries results from one
 * stage to the next. Load has to run before Unload, which uses the start-up folder it sets.
 */
#include "startup_sequence.h"

#include "splash_window.h"
#include "mount_watcher.h"
#include "placement.h"
#include "startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <algorithm>
#include <iterator>

namespace shell {
namespace {

// An unset hook is skipped, since calling an empty std::function throws.
void Run(const std::function<void()>& hook) {
    if (hook) hook();
}

}  // namespace

StartupSequence::StartupSequence(QWidget& mainWindow, AppContext& context, StartupHooks hooks)
    : QObject(&mainWindow), window_(mainWindow), context_(context), hooks_(std::move(hooks)) {
    // The store must exist before the recent lists, which keep a pointer to it.
    if (!context_.Settings) context_.Settings = std::make_unique<platform::SettingsStore>();
    // The lists exist from the start; the deferred step fills them.
    context_.Recent = std::make_unique<RecentLists>(context_.Settings.get());
}

void StartupSequence::Load() {
    Run(hooks_.SetPeekTabStops);
    RestoreWindowPlacement(window_, *context_.Settings, platform::kMainPlacement);
    splash_ = new frmSplash(&window_);
    splash_->show();
    // Painting and event handling are forced here because the steps below hold up the event loop.
    window_.repaint();
    QCoreApplication::processEvents();
    Run(hooks_.PrepareSplitTab);

    context_.StartupFolder = QDir::currentPath();
    // The work folders come first: the sample archives are moved into two of them.
    CreateWorkFolders(context_.StartupFolder);
    context_.LastBrowseFolder = context_.StartupFolder;
    WriteBackSettings(*context_.Settings, context_.StartupFolder);
    EmptyTempFolder(context_.StartupFolder);
    PlaceSampleArchives(context_.StartupFolder);
    Run(hooks_.ShowPanelFolders);
    Run(hooks_.ApplyPieceSize);
    Run(hooks_.ApplySameFolderOption);

    QTimer::singleShot(kDeferredDelayMs, this, &StartupSequence::DeferredStep);
}

void StartupSequence::DeferredStep() {
    Run(hooks_.FillTabsFromSettings);
    Run(hooks_.SelectBaudOption);
    Run(hooks_.ApplyMergeOptions);
    Run(hooks_.FillArchiveTabs);
    Run(hooks_.SetGridLayouts);
    Run(hooks_.ApplySearchOptions);
    // This also sets DisketteDrive, so it has to precede the test below.
    WatchMountTable("/proc/self/mountinfo", "/sys");
    if (!context_.DisketteDrive.isEmpty()) {
        const QString text = DisketteStatusText(
            context_.DisketteDrive, stamina::DisketteCapacity(context_.DisketteDrive.toStdString()));
        if (!text.isEmpty() && hooks_.ShowStatus) hooks_.ShowStatus(text);
    }
    context_.Recent->LoadAtStartup(*context_.Settings);
    Run(hooks_.FillRecentMenus);
    LoadRecentHistory(*context_.Settings, context_.History);
    Run(hooks_.FillLogsTab);
    emit DeferredStepDone();
    // A precise timer: coarse ones may fire up to 5 % early.
    QTimer::singleShot(kSplashMs, Qt::PreciseTimer, this, [this] {
        if (splash_) splash_->close();
        window_.repaint();
        emit SplashClosed();
    });
}

void StartupSequence::WatchMountTable(const QString& table, const QString& sysfs) {
    delete mounts_;
    sysfs_ = sysfs;
    mounts_ = new MountWatcher(table, this);
    connect(mounts_, &MountWatcher::Changed, this, [this](const QByteArray& text) {
        if (BuildDrives(text)) Run(hooks_.FillSearchDriveList);
    });
    BuildDrives(mounts_->Text());
    // The first fill is unconditional: with no listed drives before or after, BuildDrives reports
    // no change.
    Run(hooks_.FillSearchDriveList);
}

bool StartupSequence::BuildDrives(const QByteArray& mountTable) {
    std::vector<DriveEntry> table;
    QString diskette;
    // Mount points are real paths; a home reached through a link is found by its target.
    const QString home = QDir(QDir::homePath()).canonicalPath();
    BuildDriveTable(stamina::ParseMountTable(mountTable.toStdString(), sysfs_.toStdString()),
                    home.isEmpty() ? QDir::homePath() : home, table, diskette);
    context_.DisketteDrive = diskette;
    // The lists need filling again only when what they show changed; the mounts
    // behind them come and go often (containers, sessions).
    auto listed = [](const std::vector<DriveEntry>& drives) {
        std::vector<DriveEntry> shown;
        std::copy_if(drives.begin(), drives.end(), std::back_inserter(shown), [](const DriveEntry& d) { return d.Listed; });
        return shown;
    };
    // The comparison must precede the move, which replaces the old table. A new unlisted mount
    // gives false here, yet the table is still replaced, so kind look-ups find it.
    const bool listsChange = listed(table) != listed(context_.DriveTable);
    context_.DriveTable = std::move(table);
    return listsChange;
}

void StartupSequence::Unload(const ShutdownHooks& hooks) {
    Run(hooks.StoreBaudOption);
    EmptyTempFolder(context_.StartupFolder);
    Run(hooks.StorePanelFolders);
    window_.hide();
    if (!window_.isMinimized() && !window_.isMaximized()) {
        // At 15 twips per pixel the window becomes 525 by 426 pixels, the fraction of 426.67 being
        // cut. It is hidden by then, so the resize is not seen.
        const double unit = TwipsPerPixel(window_);
        window_.resize(static_cast<int>(kDesignWidthTwips / unit), static_cast<int>(kDesignHeightTwips / unit));
        SaveWindowPlacement(window_, *context_.Settings, platform::kMainPlacement, QSize(kDesignWidthTwips, kDesignHeightTwips));
    }
    // Comes last so that what the placement just wrote is included.
    context_.Settings->Sync();
}

}  // namespace shell
