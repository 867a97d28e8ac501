// A drive list, a folder list and a file list, as the Split and Merge tabs show
// them. Hidden and system files are listed too. The keyboard selects as the mouse
// does: a file highlighted with the arrow keys, the page keys or type-ahead, or
// Return on it, is selected as a click selects it.
#pragma once

#include "app_context.h"
#include "settings.h"

#include <QComboBox>
#include <QListWidget>
#include <QWidget>

#include <functional>
#include <vector>

namespace shell {

class FilePanel : public QWidget {
    Q_OBJECT
public:
    // `number` names the controls ("1": Drive1, Dir1, File1); `pattern` picks the
    // files listed ("*.*" every file, "*.001" the first pieces).
    FilePanel(const QString& number, const QString& pattern, QWidget* parent);
    // Lists besides the pattern's files the ones `standIns` picks from the folder's
    // file names (the Merge tab's recovery piece of a set whose first piece is lost).
    void SetStandIns(std::function<QStringList(const QStringList& names)> standIns) { standIns_ = std::move(standIns); }

    void SetDrives(const std::vector<DriveEntry>& drives);
    // Shows a folder (and its drive); false when it cannot be read.
    bool SetFolder(const QString& folder);
    // Shows a folder kept from the last session; when it is gone (the stick of that
    // session is unplugged), the home folder, then "/".
    void SetSavedFolder(const QString& saved);
    // Stores the folder shown under `key`; a panel that shows none stores nothing,
    // so the next start does not inherit an empty panel.
    void StoreFolder(platform::SettingsStore& settings, const platform::SettingKey& key) const;
    // The folder shown, ending in "/".
    const QString& Folder() const { return folder_; }
    // Reads the file list again, keeping no selection.
    void Reload();
    QStringList Files() const;
    int CurrentIndex() const;
    // Selects an entry as a click would.
    void SelectIndex(int index);
    // Reloads and selects the entry named `name` (any case). Without one: the entry
    // selected before, or the new last one when the list got shorter, or the first;
    // an emptied list runs `emptied`. True when the name was found.
    bool SelectName(const QString& name, const std::function<void()>& emptied);

signals:
    void FileSelected(const QString& name);
    void FolderChanged(const QString& folder);
    void DriveNotReady(const QString& drive);
    void FolderMenuRequested(const QPoint& where);
    void FileMenuRequested(const QPoint& where);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ListFolders();
    void DriveChosen(int index);
    QString DriveOf(const QString& folder) const;

    QString pattern_, folder_;
    std::function<QStringList(const QStringList& names)> standIns_;
    std::vector<DriveEntry> drives_;
    QComboBox* drive_;
    QListWidget* dir_;
    QListWidget* file_;
};

}  // namespace shell
