/*
 * Lists the history index in a grid and lets the user view, delete or print from it. Refresh
 * copies the shared History slots into the grid, frees those whose files are gone and saves the
 * index. A click on a cell that names an existing file enables the View and Delete buttons, and
 * both look the file up again through CurrentFile when pressed. The grid's last column holds each
 * row's number after sorting, which DropGridRow relies on.
 */
#include "logs_tab.h"

#include "report_printer.h"
#include "fileinfo.h"
#include "history.h"
#include "stamina.h"
#include "window_utils.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace search {

LogsTab::LogsTab(shell::TabHost& window) : window_(window), context_(window.Context()) {
    MSFlexGrid2 = new shell::FlexGrid(this);
    MSFlexGrid2->setObjectName("MSFlexGrid2");
    MSFlexGrid2->setToolTip("Click on file name for selections - top row to sort columns");
    cmdViewHistory = shell::MakeButton(this, "View", "cmdViewHistory", "View the contents of the history file", [this] {
        MSFlexGrid2->setFocus();
        const QString file = CurrentFile();
        if (!file.isEmpty()) window_.Shell().ViewText(file);
    });
    cmdDeleteHistory = shell::MakeButton(this, "Delete", "cmdDeleteHistory", "Delete the history file", [this] {
        MSFlexGrid2->setFocus();
        const QString file = CurrentFile();
        if (file.isEmpty()) return;
        window_.Shell().MoveToTrash(file, window_.Widget());
        // The row goes only if the file is really gone, so a failed or declined move leaves the
        // list as it was. The view counts data rows from 0 while the grid's own calls count the
        // heading as row 0, hence the + 1. The History slot is not touched here; the next Refresh
        // frees it.
        if (!QFileInfo::exists(file)) DropGridRow(*MSFlexGrid2, MSFlexGrid2->currentIndex().row() + 1);
    });
    cmdLoadHistory = shell::MakeButton(this, "Refresh", "cmdLoadHistory", "Refresh the history file(s)", [this] { Refresh(); });

    connect(MSFlexGrid2->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) {
        // Column 3 holds the row numbers and does not sort on a click.
        if (col >= 0 && col <= 2) MSFlexGrid2->SortByClick(col, col, shell::FlexGrid::Order::TextAnyCase);
    });
    connect(MSFlexGrid2, &QTableView::clicked, this, [this](const QModelIndex& index) {
        const QString text = MSFlexGrid2->TextMatrix(index.row() + 1, index.column());
        // Cells with fewer than 8 characters are ignored without a status message.
        if (text.size() < 8) return;
        const QString path = HistoryPath(text);
        if (path.isEmpty() || !stamina::FileExists(path.toStdString())) {
            window_.SetStatus("File not found");
            return;
        }
        // The buttons stay enabled when a later click hits a cell that names no file; CurrentFile
        // catches that case.
        cmdDeleteHistory->setEnabled(true);
        cmdViewHistory->setEnabled(true);
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {cmdViewHistory, cmdDeleteHistory, cmdLoadHistory}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MSFlexGrid2, 1);
    layout->addLayout(buttons);
    MSFlexGrid2->SetFormatString("^History file name" + QString(10, ' ') + "|^Originial file name     |<Notes" +
                                 QString(200, ' ') + "|");
    cmdDeleteHistory->setEnabled(false);
    cmdViewHistory->setEnabled(false);
}

QString LogsTab::HistoryPath(const QString& name) const {
    return platform::IsPlainFileName(name) ? context_.StartupFolder + "/History/" + name : QString();
}

void LogsTab::Refresh() {
    MSFlexGrid2->setFocus();
    MSFlexGrid2->setUpdatesEnabled(false);
    MSFlexGrid2->SetFormatString("^History file name" + QString(10, ' ') + "|^Originial file name     |<Notes" +
                                 QString(200, ' ') + "|");
    // Taken by reference, so that writing "##" frees the slot in the shared index itself. Empty
    // and freed slots are skipped.
    for (QString& slot : context_.History) {
        if (slot.isEmpty() || slot == "##") continue;
        // The text before the tab is the file name. An entry without a tab is listed with no check
        // for its file.
        const qsizetype tab = slot.indexOf('\t');
        if (tab >= 0) {
            // A name that is not a plain file name counts as a file that has gone.
            const QString path = HistoryPath(slot.left(tab));
            if (path.isEmpty() || !stamina::FileExists(path.toStdString())) {
                slot = "##";
                continue;
            }
        }
        MSFlexGrid2->AddItem(slot);
    }
    cmdDeleteHistory->setEnabled(false);
    cmdViewHistory->setEnabled(false);
    // Saved after the loop, so the stored index already has the freed slots.
    shell::SaveRecentHistory(*context_.Settings, context_.History);
    MSFlexGrid2->SortByText(0);
    MSFlexGrid2->scrollToTop();
    // Numbered only after the sort, so the numbers record the order by name; DropGridRow returns
    // the rows to that order even if the user has sorted by another column since.
    for (int r = 1; r < MSFlexGrid2->Rows(); ++r) MSFlexGrid2->SetTextMatrix(r, 3, QString::number(r));
    MSFlexGrid2->setUpdatesEnabled(true);
}

QString LogsTab::CurrentFile() {
    const QModelIndex current = MSFlexGrid2->currentIndex();
    // Reads the current cell whatever its column, so a cell of notes normally ends in "File not
    // found".
    const QString path =
        current.isValid() ? HistoryPath(MSFlexGrid2->TextMatrix(current.row() + 1, current.column())) : QString();
    if (path.isEmpty() || !stamina::FileExists(path.toStdString())) {
        window_.SetStatus("File not found");
        return {};
    }
    return path;
}

bool LogsTab::PrintReport(QString& pdf) {
    pdf = reports::PrintGridReport(context_.StartupFolder, *MSFlexGrid2, reports::GridMember::Logs);
    // True even when pdf is empty, which also happens after a job sent to a printer.
    return true;
}

}  // namespace search
