// The Compare tab: an original file and the first piece of its split set; Compare
// rebuilds the set in a temporary file (another tool's plain set is only read) and
// compares the two CRC-32 values.
#pragma once

#include "tab_host.h"
#include "tab_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace merge {

class CompareTab : public shell::TabPage {
    Q_OBJECT
public:
    explicit CompareTab(shell::TabHost& window);

    void Activated() override;
    QWidget* MainField() override { return txtCompareMergeFiles; }
    void Reset() override;
    void FileChosenElsewhere(shell::FileSide side, const QString& path) override;
    bool PrintReport(QString& pdf) override;

private:
    // Size, date, type, icon and attributes of the original.
    void ShowOriginal();
    void StartCompare();

    shell::TabHost& window_;
    shell::AppContext& context_;

    QLineEdit* txtNameCompare;
    QPushButton* cmdBrowseCompare;
    QLabel* Pic90;
    QLineEdit* txtSizeCompare;
    QLineEdit* txtTypeCompare;
    QLineEdit* txtDateCompare;
    QLineEdit* txtAttrCompare;
    QLineEdit* txtCRC32Compare;
    QPushButton* cmdGetCRC32ValueC;
    QLineEdit* txtCompareMergeFiles;
    QPushButton* cmdBrowseCompare001;
    QLineEdit* txtCompareResults;
    QPushButton* cmdCompare;
};

}  // namespace merge
