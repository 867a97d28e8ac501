/*
 * Redirects the settings and the current folder for one test. Both are process-wide, so the object
 * must exist before the window that reads them.
 */
#include "own_config.h"

#include <QDir>
#include <QSettings>

namespace testing_support {

OwnConfigAndFolder::OwnConfigAndFolder(const QString& config, const QString& start, const QString& panelFolder)
    : oldConfig_(qgetenv("XDG_CONFIG_HOME")) {
    QDir().mkpath(config);
    QDir().mkpath(start);
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    QDir::setCurrent(start);
    if (!panelFolder.isEmpty()) {
        // The values reach the file at the latest when `ini` is destroyed at the end of this
        // block.
        QSettings ini(config + "/VTRLCFG/VTRLCFG.ini", QSettings::IniFormat);
        ini.setValue("Settings/Path", panelFolder);
        ini.setValue("Settings/PathM", panelFolder);
    }
}

OwnConfigAndFolder::~OwnConfigAndFolder() {
    // Leaves the start folder, so the process does not stay in a folder the test may delete.
    QDir::setCurrent(QDir::tempPath());
    qputenv("XDG_CONFIG_HOME", oldConfig_);
}

}  // namespace testing_support
