// The Update tab: one existing archive, listed in a grid, updated from a folder or a
// file, or repaired with zip's fix and force fix.
#pragma once

#include "archive_contents.h"
#include "vantrel_main_window.h"
#include "tab_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace archive {

class UpdateTab : public shell::TabPage {
    Q_OBJECT
public:
    explicit UpdateTab(shell::frmVantrel& window);

    void ListArchive();

    void Activated() override;
    QWidget* MainField() override { return txtUpdatePath; }
    void Reset() override;
    // Select for update: this tab shows the archive and its contents.
    bool TakeFile(const QString& path) override;
    void ShowArchiveResult(const QString& text) override;
    bool PrintReport(QString& pdf) override;

private:
    void StartUpdate();
    void Repair(bool force);
    void HandOver(shell::frmVantrel::Tab tab);

    shell::frmVantrel& window_;
    shell::AppContext& context_;

    QLineEdit* txtRepairZip;
    QPushButton* cmdBrowseRepair;
    QPushButton* cmdFindUpdateZip;
    ArchiveContents* contents_;
    QLineEdit* txtUpdatePath;
    QPushButton* cmdBrowseZipFUO;
    QPushButton* cmdBrowseZipFU;
    QPushButton* cmdBrowseZipUpdate;
    QPushButton* cmdPatternUpdatefile;
    QLineEdit* txtUpdateFilePattern;
    QPushButton* cmdPatternUpdateDir;
    QPushButton* cmdStartZipUpdate;
    QPushButton* cmdUpdateSelect;
    QPushButton* cmdRepairView;
    QPushButton* cmdRepairForceFix;
    QPushButton* cmdRepairFix;
    QLabel* SSPanel22;
    QMenu* mnuRecent;
    QMenu* mnuSelect;
};

}  // namespace archive
