// The order of start-up and shutdown around the main window. Steps that fill the
// tabs are hooks the tabs wire; every step runs whatever happened before it.
#pragma once

#include "app_context.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace shell {

class frmSplash;
class MountWatcher;

struct StartupHooks {
    // While the main window loads.
    std::function<void()> SetPeekTabStops;        // encrypt tab's peek box
    std::function<void()> PrepareSplitTab;        // transfer-time prefix, piece pictures
    std::function<void()> ShowPanelFolders;       // split and merge file panels
    std::function<void()> ApplyPieceSize;         // piece-size box, AppliedPieceSize
    std::function<void()> ApplySameFolderOption;  // split "Use same directory?"
    // The deferred step, one tick later.
    std::function<void()> FillTabsFromSettings;   // search size, encrypt, update, search patterns
    std::function<void()> SelectBaudOption;
    std::function<void()> ApplyMergeOptions;
    std::function<void()> FillArchiveTabs;
    std::function<void()> SetGridLayouts;
    std::function<void()> ApplySearchOptions;
    std::function<void()> FillSearchDriveList;    // after DriveTable is built, and rebuilt
    std::function<void(const QString&)> ShowStatus;
    std::function<void()> FillRecentMenus;       // after the lists are loaded
    std::function<void()> FillLogsTab;           // after the history index is loaded
};

struct ShutdownHooks {
    std::function<void()> StoreBaudOption;        // Output4LL
    std::function<void()> StorePanelFolders;      // Path and PathM
};

class StartupSequence : public QObject {
    Q_OBJECT
public:
    static constexpr int kDeferredDelayMs = 1;
    static constexpr int kSplashMs = 2222;
    static constexpr int kDesignWidthTwips = 7875, kDesignHeightTwips = 6400;

    StartupSequence(QWidget& mainWindow, AppContext& context, StartupHooks hooks);

    // The steps run when the main window loads; arms the deferred step.
    void Load();
    // The steps run when the main window unloads.
    void Unload(const ShutdownHooks& hooks);
    // Builds the drive table from a mount table file (block devices looked up under
    // `sysfs`) and builds it and the drive lists again whenever the file changes.
    // The deferred step watches the kernel's table.
    void WatchMountTable(const QString& table, const QString& sysfs);

signals:
    void DeferredStepDone();
    void SplashClosed();

private:
    void DeferredStep();
    // True when the listed drives changed.
    bool BuildDrives(const QByteArray& mountTable);

    QWidget& window_;
    AppContext& context_;
    StartupHooks hooks_;
    QPointer<frmSplash> splash_;
    QPointer<MountWatcher> mounts_;
    QString sysfs_;
};

}  // namespace shell
