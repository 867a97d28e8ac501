// The Logs tab: the history files of the index in a grid, to view or delete, and the
// index cleared of files that have gone.
#pragma once

#include "flex_grid.h"
#include "vantrel_main_window.h"
#include "tab_page.h"

#include <QPushButton>

namespace search {

class LogsTab : public shell::TabPage {
    Q_OBJECT
public:
    explicit LogsTab(shell::frmVantrel& window);

    // Lists the index anew; entries whose files have gone free their slots.
    void Refresh();

    void Activated() override { MSFlexGrid2->setFocus(); }
    QWidget* MainField() override { return MSFlexGrid2; }
    void Reset() override { Refresh(); }
    void HistoryKnown() override { Refresh(); }
    bool PrintReport(QString& pdf) override;

private:
    // The history file the current cell names, or "" after "File not found".
    QString CurrentFile();
    // The full path of a name from the index or the grid, or "" for anything that is
    // not a plain file name.
    QString HistoryPath(const QString& name) const;

    shell::frmVantrel& window_;
    shell::AppContext& context_;
    shell::FlexGrid* MSFlexGrid2;
    QPushButton* cmdViewHistory;
    QPushButton* cmdDeleteHistory;
    QPushButton* cmdLoadHistory;
};

}  // namespace search
