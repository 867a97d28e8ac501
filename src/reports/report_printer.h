// Print jobs: the summary reports of the Split, Merge, Compare, Zip and Encrypt tabs
// and the grid reports of the Search, Logs, Unzip and Update grids and the Verify
// window. A job goes to the default printer, or, when the system has none, into a PDF
// file under StartupFolder + "/Reports/".
#pragma once

#include "flex_grid.h"

#include <QString>
#include <QStringList>

namespace reports {

// The report of a tab as plain lines after its title: `title` + the current date and
// time, in Courier New (12 for the title unless `allTen`, 10 for the lines).
struct Summary {
    QString Title;
    QStringList Lines;
    bool AllTen = false;
};

enum class GridMember { Verify, Search, Logs, Unzip, Update };

// Both return the PDF written, or "" when the job went to a printer (or failed).
QString PrintSummary(const QString& startupFolder, const Summary& summary);
QString PrintGridReport(const QString& startupFolder, const shell::FlexGrid& grid, GridMember member,
                        const QStringList& extraLines = {});

}  // namespace reports
