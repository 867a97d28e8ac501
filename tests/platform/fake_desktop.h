// A desktop of its own: applications in the private data folder, associations in
// the private config folder, no system folders to find others in, and a PATH of
// its own, so that only the programs a test installs are found.
#pragma once

#include "qt_print.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeDatabase>
#include <QStandardPaths>

#include <sys/stat.h>

namespace testing_support {

class FakeDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        // The mime database comes from the system's data folders: load it before
        // they are swapped for empty ones.
        ASSERT_TRUE(QMimeDatabase().mimeTypeForName("text/x-csrc").inherits("text/plain"));
        for (const char* name : {"XDG_DATA_DIRS", "XDG_CONFIG_DIRS", "PATH", "TERMINAL"})
            saved_.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        qputenv("XDG_DATA_DIRS", QByteArray::fromStdString(system_.Path()));
        qputenv("XDG_CONFIG_DIRS", QByteArray::fromStdString(system_.Path()));
        qputenv("PATH", QByteArray::fromStdString(bin_.Path()));
        qunsetenv("TERMINAL");
        apps_ = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/applications";
        QDir().mkpath(apps_);
        config_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QDir().mkpath(config_);
    }
    void TearDown() override {
        for (const Saved& s : saved_) {
            if (s.Set) qputenv(s.Name, s.Value);
            else qunsetenv(s.Name);
        }
        QDir(apps_).removeRecursively();
        QFile::remove(config_ + "/mimeapps.list");
    }
    void Entry(const QString& id, const QString& name, const QString& exec, const QString& more = {}) {
        WriteFile((apps_ + "/" + id).toStdString(),
                  ("[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n" + more).toStdString());
    }
    void File(const QString& path, const std::string& text) { WriteFile(path.toStdString(), text); }
    // An executable in the private PATH that writes its arguments, each ended by a
    // NUL byte, into `record` (whole or not at all).
    QString Recorder(const std::string& name, const std::string& record) {
        const std::string path = bin_ / name;
        WriteFile(path, "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + record + ".part'\n/bin/mv '" + record + ".part' '" +
                            record + "'\n");
        ::chmod(path.c_str(), 0755);
        return Q(path);
    }
    // The arguments a recorder wrote, once it has run (empty after 20 s without).
    static QStringList Recorded(const std::string& record) {
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(Q(record)) && waited.elapsed() < 20000) QApplication::processEvents();
        QStringList args;
        const std::string bytes = ReadFile(record);
        for (size_t at = 0, end; (end = bytes.find('\0', at)) != std::string::npos; at = end + 1)
            args << QString::fromStdString(bytes.substr(at, end - at));
        return args;
    }

    TempDir system_, bin_, out_;
    QString apps_, config_;

private:
    struct Saved {
        const char* Name;
        bool Set;
        QByteArray Value;
    };
    std::vector<Saved> saved_;
};

}  // namespace testing_support
