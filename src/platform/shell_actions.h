// What the program asks of the desktop: open a file with its program, show it in
// the file manager, view it as text, show its properties, move it to the trash.
// Windows and tabs use this seam; tests put a recording one in its place.
#pragma once

#include <QString>
#include <QWidget>

namespace platform {

class Shell {
public:
    virtual ~Shell() = default;
    // Opens the file with the program associated with its type.
    virtual bool OpenFile(const QString& path) = 0;
    // The name of the program that opens the file's type, or "" for none.
    virtual QString AssociatedProgram(const QString& path) = 0;
    // Lets the user choose a program (or type a command) to open the file with.
    virtual bool OpenWith(const QString& path, QWidget* owner) = 0;
    // Shows the file selected in the file manager.
    virtual bool ShowInFileManager(const QString& path) = 0;
    virtual bool OpenFolder(const QString& folder) = 0;
    // Opens the file in the desktop's text editor.
    virtual bool ViewText(const QString& path) = 0;
    virtual void ShowProperties(const QString& path, QWidget* owner) = 0;
    // Asks first; true when the file went to the trash.
    virtual bool MoveToTrash(const QString& path, QWidget* owner) = 0;
    // For files the user has already agreed to delete, in one question for all of them.
    virtual bool MoveToTrashConfirmed(const QString& path) = 0;
    virtual void Beep() = 0;
    // Starts the desktop's disk utility on the device mounted at `root`; false when
    // there is none.
    virtual bool FormatDisk(const QString& root) = 0;
};

// The freedesktop.org desktop: mime associations, the FileManager1 D-Bus service,
// the trash. Programs are started detached with an argument vector; one that needs
// a terminal runs in the user's terminal emulator.
class DesktopShell : public Shell {
public:
    bool OpenFile(const QString& path) override;
    QString AssociatedProgram(const QString& path) override;
    bool OpenWith(const QString& path, QWidget* owner) override;
    bool ShowInFileManager(const QString& path) override;
    bool OpenFolder(const QString& folder) override;
    bool ViewText(const QString& path) override;
    bool FormatDisk(const QString& root) override;
    void ShowProperties(const QString& path, QWidget* owner) override;
    bool MoveToTrash(const QString& path, QWidget* owner) override;
    bool MoveToTrashConfirmed(const QString& path) override;
    void Beep() override;
};

// Moves a file to the user's trash without asking; false when it could not.
bool TrashFile(const QString& path);
// Starts a desktop entry's program on a file, detached; in the terminal emulator
// when the entry asks for a terminal (false when there is none).
bool LaunchEntry(const QString& entryId, const QString& file);

}  // namespace platform
