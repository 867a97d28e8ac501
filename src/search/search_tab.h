// The Search tab: find files on the fixed drives by size, name patterns, text, dates,
// split sets or zip members. The search engine does the work; the tab collects the
// criteria, shows its progress and rows, and cancels it.
#pragma once

#include "flex_grid.h"
#include "search_progress_window.h"
#include "tab_host.h"
#include "search_filter.h"
#include "tab_page.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include <array>
#include <memory>

namespace search {

class SearchTab : public shell::TabPage {
    Q_OBJECT
public:
    explicit SearchTab(shell::TabHost& window);
    ~SearchTab() override;

    // True while a search runs; no Start is taken until it ends.
    bool Running() const { return run_ != nullptr; }

    void Activated() override;
    QWidget* MainField() override { return txtFindSize; }
    void Reset() override;
    void DrivesKnown() override;
    bool PrintReport(QString& pdf) override;

private:
    // The criterion boxes, Match case left out.
    QList<QCheckBox*> Criteria() const;
    void CriterionClicked(QCheckBox* box, bool checked);
    void DriveListChanged();
    void StartSearch();
    void DriveLoop();
    void HeaderClicked(int col);
    void ClearGrid();
    // The size column grows to show the largest size found whole.
    void WidenSizeColumn();
    void ResultClicked(const QModelIndex& index);
    // The file the grid's current cell names.
    QString CurrentPath() const;
    void RemoveEntry(const QString& path);
    void HandOver(shell::TabHost::Tab tab, const QString& recentList);
    void BuildZip();

    shell::TabHost& window_;
    shell::AppContext& context_;

    QCheckBox* SSOption5;
    QLineEdit* txtFindSize;
    QCheckBox* SSOption6;
    QCheckBox* SSOption67;
    QCheckBox* SSOption7;
    QLineEdit* txtFileExtension;
    QCheckBox* Check1;
    QCheckBox* SSOption8;
    QLineEdit* txtFindFP;
    QLineEdit* txtFindFP1;
    QLineEdit* txtFindFP2;
    QCheckBox* SSOption9;
    QLineEdit* txtDateStart;
    QLineEdit* txtDateEnd;
    QCheckBox* SSOption66;
    QLineEdit* txtFindFPZipFiles;
    QListWidget* List1;
    QPushButton* cmdFindFiles;
    QPushButton* cmdCreateNewZip;
    QPushButton* cmdDrives;
    shell::FlexGrid* MSFlexGrid1;
    QLabel* Lab4;
    QMenu* mnuResults;
    QAction* actOpen;
    QAction* actSplit;
    QAction* actMerge;
    QAction* actHeader;
    QAction* actUnzip;
    QAction* actUpdate;

    // The run.
    std::unique_ptr<shell::RunGuard> run_;
    SearchCriteria criteria_;
    std::unique_ptr<frmLoad> progress_;
    int64_t largest_ = 0;   // the largest size in the grid
};

}  // namespace search
