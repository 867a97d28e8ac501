// The Split tab: pick a file and a piece size, see the count, the names and the
// transfer time, and start the split.
#pragma once

#include "file_panel.h"
#include "tab_host.h"
#include "tab_page.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <array>

namespace split {

class SplitTab : public shell::TabPage {
    Q_OBJECT
public:
    explicit SplitTab(shell::TabHost& window);

    // Hands a file to this tab (search results, zip and encrypt tabs). False when
    // the file does not exist; the caller reports that in its own way.
    bool SelectFileForSplit(const QString& path);
    // Reselects a file by name after the list was refreshed; true when found.
    bool SelectFileInList(const QString& name);
    void ClearSplitFields();

    void Activated() override;
    QWidget* MainField() override { return txtSegSize; }
    void Reset() override;
    void DisableStart() override;
    void DrivesKnown() override;
    void SaveAtExit() override;
    bool PrintReport(QString& pdf) override;
    QString PanelFolder() const override { return panel_->Folder(); }
    bool TakeFile(const QString& path) override { return SelectFileForSplit(path); }

private:
    void FileSelected(const QString& name);
    // The typed size in bytes, -1 when the text is no size.
    int64_t TypedBytes() const;
    // While typing: the transfer time, count and gauge of the typed size, when it is one.
    void ShowTypedSize();
    void ShowTransferTime();
    // The count label, the gauge and the status line for n pieces.
    void ShowPieceCount(int n);
    int BaudOption() const;
    void ApplySize(int64_t bytes);
    // Enter, leaving the box, Refresh or Start: the typed size is applied; text that
    // is no size is refused in the status line and the last good size comes back.
    bool FinishSizeEdit();
    void AskEqualPieces();
    void StartSplit();
    void OpenQuickSplit();

    shell::TabHost& window_;
    shell::AppContext& context_;
    QString fullPath_, baseName_;
    // Why the last typed size was refused; shown until the size changes, so that a
    // Refresh clicked straight after does not hide it.
    QString sizeRefusal_;

    shell::FilePanel* panel_;
    QPushButton* cmdFileRefresh;
    QPushButton* cmdSelectMergeDir;
    QLabel* picIcon;
    QLineEdit* txtName;
    QLineEdit* txtSize;
    QLineEdit* txtType;
    QLineEdit* txtDate;
    QLineEdit* txtAttr;
    QLineEdit* txtCRC32;
    QPushButton* cmdGetCRC32ValueS;
    QLineEdit* txtPath;
    QCheckBox* SSCheck1;
    QPushButton* cmdBrowse;
    QLineEdit* txtSegSize;
    QPushButton* cmdNumber;
    QPushButton* cmdNumberX;
    QPushButton* cmdRefresh;
    QRadioButton* SSOption1;
    QRadioButton* SSOption2;
    QRadioButton* SSOption3;
    QLineEdit* txtTime;
    QLabel* Lab0;
    std::array<QLabel*, 8> Pic{};
    QLabel* Lab2;
    QSpinBox* txtRecovery;
    QPushButton* cmdbuildQSplit;
    QPushButton* cmdSplit;
    QCheckBox* SSCheck1Warning;
    QMenu* mnuSizes;
    QMenu* mnuRecentSizes;
    QMenu* mnuFolders;
};

}  // namespace split
