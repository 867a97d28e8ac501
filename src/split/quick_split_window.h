// "QuickSplit": the selected file cut into plain pieces with a rebuild batch file and
// a checksum file for other tools.
#pragma once

#include "app_context.h"
#include "dialogs.h"
#include "tab_host.h"

#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace split {

// What the Split tab hands over.
struct QuickSplitFileInfo {
    QString Path, Name, SizeText, TypeText, ModifiedText, AttributeText, TargetFolder, PieceSize;
    QIcon Icon;
};

class frmQuickSplit : public QDialog {
    Q_OBJECT
public:
    frmQuickSplit(const QuickSplitFileInfo& file, shell::TabHost& host, QWidget* owner);

    // However the window closes, its folder, size and baud option are stored. While
    // the pieces are copied, closing stops the copy and closes once it has stopped.
    void done(int result) override;

private:
    void ShowCount();
    // The piece size typed, as the Split tab reads it; -1 when it is none.
    int64_t TypedSize() const;
    int BaudOption() const;
    void Start();
    void StoreSettings();

    QuickSplitFileInfo file_;
    shell::TabHost& host_;
    shell::AppContext& context_;
    shell::Dialogs& dialogs_;
    int64_t length_ = 0;
    bool copying_ = false;
    int closeAfterCopy_ = -1;   // the result to close with once the copy has stopped

    QLineEdit* txtTarget;
    QPushButton* cmdBrowse;
    QLineEdit* txtSize;
    QLineEdit* txtCount;
    QRadioButton* optBaud1;
    QRadioButton* optBaud2;
    QRadioButton* optBaud3;
    QLineEdit* txtTime;
    QLabel* lblMessage;
    QProgressBar* prgCopy;
    QPushButton* cmdStart;
    QPushButton* cmdExit;
};

}  // namespace split
