// What a click on the Unzip or Update tab's contents grid does: the header sorts,
// a member row opens the member menu (Unzip, Open, Delete, Notepad, OpenWith).
#pragma once

#include "archive_contents.h"
#include "vantrel_main_window.h"

#include <QLineEdit>
#include <QMenu>
#include <QObject>

#include <functional>

namespace archive {

// The archive's folder (with "/") and name as on disk; false after "Can not determine
// the file name".
bool ResolveArchive(const QString& archive, shell::Dialogs& dialogs, QString& folder, QString& name);

// Where a member is extracted to be opened or viewed: StartupFolder + "/Temp/" + its
// name, or "" for a name that would lead outside that folder.
QString ViewPath(const QString& startupFolder, const QString& member);

class MemberActions : public QObject {
    Q_OBJECT
public:
    struct Tab {
        QChar Kind;                      // 'u' or 'x'
        bool UnzipTab = false;           // the Unzip item and the Unzip tab's texts
        QLineEdit* ArchiveField = nullptr;
        std::function<void(const QString&)> Status;
        std::function<void()> Relist;
        std::function<void(const QString& member)> ExtractOne;   // Unzip tab only
    };
    MemberActions(shell::frmVantrel& window, ArchiveContents& contents, Tab tab);

private:
    void HeaderClicked(int col);
    QString Member() const;
    // The common checks; the archive path, or "" after the message.
    QString CheckedArchive(const QString& empty, const QString& missing);
    // The member extracted into the view folder; its path, or "" (with a beep).
    QString Extract(const QString& archive, const QString& member);
    void Open();
    void Delete();
    void Notepad();
    void OpenWith();

    shell::frmVantrel& window_;
    shell::AppContext& context_;
    shell::FlexGrid& grid_;
    Tab tab_;
    QMenu* menu_;
};

}  // namespace archive
