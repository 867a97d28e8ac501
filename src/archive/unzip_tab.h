// The Unzip tab: the contents of an archive in a grid, and the extraction of the
// members matching a pattern into a target folder.
#pragma once

#include "archive_contents.h"
#include "vantrel_main_window.h"
#include "tab_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace archive {

class UnzipTab : public shell::TabPage {
    Q_OBJECT
public:
    explicit UnzipTab(shell::frmVantrel& window);

    // Lists the archive named in the archive field.
    void ListArchive();

    void Activated() override;
    QWidget* MainField() override { return txtUnzipPath; }
    void Reset() override;
    // Select for unzip: this tab shows the archive and its contents.
    bool TakeFile(const QString& path) override;
    void ShowArchiveResult(const QString& text) override;
    bool PrintReport(QString& pdf) override;

private:
    // `literal`: the pattern field holds one member name chosen in the grid.
    void StartUnzip(bool literal = false);
    // The grid's Unzip item: this member alone, with the tab's settings.
    void ExtractMember(const QString& member);

    shell::frmVantrel& window_;
    shell::AppContext& context_;

    QLineEdit* txtUnzipFile;
    QPushButton* cmdBrowseUnzipFile;
    QPushButton* cmdPatternUnzip;
    QLineEdit* txtUnzipFilePattern;
    QPushButton* cmdFindPatternUnZip;
    QPushButton* cmdViewUnzipFiles;
    ArchiveContents* contents_;
    QLineEdit* txtUnzipPath;
    QPushButton* cmdBrowseUnzipTarget;
    QPushButton* cmdPatternUnzipDir;
    QPushButton* cmdStartUnzip;
    QLabel* SSPanel4;
    QMenu* mnuRecent;
};

}  // namespace archive
