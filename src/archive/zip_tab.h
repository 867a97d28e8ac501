// The Zip tab: collect folders and files, choose the pattern, the target folder and
// the archive name, and zip them through the archive control.
#pragma once

#include "vantrel_main_window.h"
#include "tab_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

namespace archive {

class ZipTab : public shell::TabPage {
    Q_OBJECT
public:
    explicit ZipTab(shell::frmVantrel& window);

    void Activated() override;
    QWidget* MainField() override { return txtZipName; }
    void Reset() override;
    void ShowArchiveResult(const QString& text) override;
    bool PrintReport(QString& pdf) override;
    // Build Zip of the search results: they replace the list.
    void TakeFiles(const QStringList& paths) override;

private:
    void AddFolder(bool withSubfolders);
    void AddFile();
    void StartZip();
    // The Select menu's hand-over of the target archive to another tab.
    void HandOver(shell::frmVantrel::Tab tab);
    void SaveBackupSet();
    void LoadBackupSet(const QString& path);

    shell::frmVantrel& window_;
    shell::AppContext& context_;

    QListWidget* lstFilesZipFolder;
    QPushButton* cmdBrowseZipFolderOne;
    QPushButton* cmdBrowseZipFolder;
    QPushButton* cmdBrowseZipFiles;
    QPushButton* cmdBrowseZipClear;
    QLineEdit* txtZipFilePattern;
    QPushButton* cmdFindPatternZip;
    QLineEdit* txtZipPath;
    QPushButton* cmdPatternZipDir;
    QPushButton* cmdBrowseZipTarget;
    QLineEdit* txtZipName;
    QPushButton* cmdPatternZipName;
    QLabel* SSPanel2;
    QPushButton* cmdzipSelect;
    QPushButton* cmdStartZip;
    QPushButton* cmdSaveZipContents;
    QPushButton* cmdRetrieve;
    QPushButton* cmdBackupSet;
    QMenu* mnuRemove;
    QMenu* mnuSelect;
    QMenu* mnuRecent;
};

}  // namespace archive
