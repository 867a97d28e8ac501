#include "own_config.h"

#include <QDir>

namespace testing_support {

OwnConfigAndFolder::OwnConfigAndFolder(const QString& config, const QString& start)
    : oldConfig_(qgetenv("XDG_CONFIG_HOME")) {
    QDir().mkpath(config);
    QDir().mkpath(start);
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    QDir::setCurrent(start);
}

OwnConfigAndFolder::~OwnConfigAndFolder() {
    QDir::setCurrent(QDir::tempPath());
    qputenv("XDG_CONFIG_HOME", oldConfig_);
}

}  // namespace testing_support
