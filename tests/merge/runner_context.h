// The folders and settings a merge run works with, in a test's own folder.
#pragma once

#include "app_context.h"
#include "qt_print.h"
#include "settings.h"
#include "test_files.h"

#include <QDir>

#include <memory>

namespace testing_support {

// `dir` gets a start folder with its History, "pieces" and "out"; `context` a settings
// file there and one fixed drive holding everything.
inline void PrepareMergeContext(shell::AppContext& context, const TempDir& dir) {
    context.StartupFolder = Q(dir / "start");
    QDir().mkpath(context.StartupFolder + "/History");
    QDir().mkpath(Q(dir / "pieces"));
    QDir().mkpath(Q(dir / "out"));
    context.Settings = std::make_unique<platform::SettingsStore>(Q(dir / "VTRLCFG.ini"));
    context.DriveTable = {{"/", '3'}};
}

}  // namespace testing_support
