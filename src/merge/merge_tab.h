// The Merge tab: pick the first piece of a split set, see its header, choose where
// the rebuilt file goes, and start the merge.
#pragma once

#include "file_panel.h"
#include "tab_host.h"
#include "merge_runner.h"
#include "stamina.h"
#include "tab_page.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace merge {

class MergeTab : public shell::TabPage {
    Q_OBJECT
public:
    explicit MergeTab(shell::TabHost& window);

    // Hands a found file to this tab; "File not found" in the status line otherwise.
    void SelectForMerge(const QString& path);
    // Reselects a piece by name after the list was refreshed; true when found.
    bool SelectPieceInList(const QString& name);
    void ClearMergeFields();

    void Activated() override;
    QWidget* MainField() override { return txtFileNameMerge; }
    void Reset() override;
    void DisableStart() override { cmdMerge->setEnabled(false); }
    void DrivesKnown() override;
    void SaveAtExit() override;
    QString PanelFolder() const override { return panel_->Folder(); }
    bool PrintReport(QString& pdf) override;
    bool TakeFile(const QString& path) override {
        SelectForMerge(path);
        return stamina::FileExists(path.toStdString());
    }

private:
    void PieceSelected(const QString& name);
    void ShowHeader();
    // The set's piece count; the header label shows `shown` instead when given.
    void ShowCount(int count, const QString& shown = {});
    void SameFolderClicked(bool checked);
    void BrowseTarget();
    void StartMerge();

    shell::TabHost& window_;
    shell::AppContext& context_;
    // The target folder chosen last with Browse ("OutputM").
    QString targetFolder_;
    // The piece count the header label stands for, for the history file and the
    // printed summary: the label itself may show a sentence.
    QString pieceCount_;

    shell::FilePanel* panel_;
    QPushButton* cmdFileRefreshM;
    QPushButton* cmdSelectSplitDir;
    QLabel* Pic88;
    QLineEdit* txtNameMerge;
    QLineEdit* txtSizeMerge;
    QLineEdit* txtTypeMerge;
    QLineEdit* txtDateMerge;
    QLineEdit* txtAttrMerge;
    QLineEdit* txtCRC32Merge;
    QPushButton* cmdGetCRC32ValueM;
    QLineEdit* txtFileMerge;
    QLabel* Lab6;
    QLineEdit* txtPathMerge;
    QPushButton* cmdBrowseMerge;
    QCheckBox* SSCheck1Merge;
    QLineEdit* txtFileNameMerge;
    QCheckBox* SSCheck1MergeWarning;
    QCheckBox* SSCheck2Merge;
    QPushButton* cmdVerify;
    QPushButton* cmdMerge;
    QMenu* mnuFolders;
};

}  // namespace merge
