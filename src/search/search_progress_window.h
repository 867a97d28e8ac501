// The search progress window, which shows no caption: the drive, the entries
// scanned, the text-search counts and Cancel.
#pragma once

#include "app_context.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace search {

class frmLoad : public QWidget {
    Q_OBJECT
public:
    // Cancel stops the run (RunStop, AbortRequested).
    frmLoad(shell::AppContext& context, QWidget* owner);

    void ShowScan(const QString& drive, qint64 scanned);
    void ShowTextSearch(qint64 read, qint64 found);

private:
    shell::AppContext& context_;
    QLabel* picAnimation;
    QLabel* lblDrive;
    QLabel* lblScan;
    QLabel* lblTextSearch;
    QLabel* lblFilesRead;
    QLabel* lblFilesFound;
    QPushButton* cmdCancel;
};

}  // namespace search
