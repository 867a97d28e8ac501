// A desktop seam that records what it was asked instead of starting programs.
#pragma once

#include "shell_actions.h"

#include <QFile>
#include <QStringList>

namespace testing_support {

class RecordingShell : public platform::Shell {
public:
    bool OpenFile(const QString& path) override { return Record("open " + path); }
    QString AssociatedProgram(const QString&) override { return Association; }
    bool OpenWith(const QString& path, QWidget*) override { return Record("openwith " + path); }
    bool ShowInFileManager(const QString& path) override { return Record("show " + path); }
    bool OpenFolder(const QString& folder) override { return Record("folder " + folder); }
    bool ViewText(const QString& path) override { return Record("view " + path); }
    void ShowProperties(const QString& path, QWidget*) override { Record("properties " + path); }
    // Answers the confirmation with TrashAnswer; a yes removes the file.
    bool MoveToTrash(const QString& path, QWidget*) override {
        Record("trash " + path);
        return TrashAnswer && QFile::remove(path);
    }
    // Asked already: the file is removed.
    bool MoveToTrashConfirmed(const QString& path) override {
        Record("trash " + path);
        return QFile::remove(path);
    }
    void Beep() override { Record("beep"); }
    bool FormatDisk(const QString& root) override { return Record("format " + root); }

    QStringList Calls;
    QString Association;
    bool TrashAnswer = true;

private:
    bool Record(const QString& call) {
        Calls << call;
        return true;
    }
};

}  // namespace testing_support
