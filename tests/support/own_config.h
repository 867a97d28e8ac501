// A test's own settings folder and start folder: the main window reads and writes
// the store under XDG_CONFIG_HOME and works in the current folder.
#pragma once

#include <QByteArray>
#include <QString>

namespace testing_support {

class OwnConfigAndFolder {
public:
    // Settings under `config`, current folder `start`; both are made when missing.
    // A `panelFolder` is stored as the folder the Split and Merge panels showed last
    // (they open on the home folder the first time).
    OwnConfigAndFolder(const QString& config, const QString& start, const QString& panelFolder = {});
    ~OwnConfigAndFolder();
    OwnConfigAndFolder(const OwnConfigAndFolder&) = delete;
    OwnConfigAndFolder& operator=(const OwnConfigAndFolder&) = delete;

private:
    QByteArray oldConfig_;
};

}  // namespace testing_support
