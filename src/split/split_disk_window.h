// "Split file": asks for the diskette (or removable disk) of the next piece, shows
// what it holds and its free space, and lets the user empty or format it first.
#pragma once

#include "app_context.h"
#include "dialogs.h"
#include "shell_actions.h"
#include "split_runner.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include <functional>

namespace split {

struct DisketteRequest {
    QString Prompt, SourcePath, PiecePath, DiskettePath;   // DiskettePath ends in "/"
};

class frmSplitFile : public QDialog {
    Q_OBJECT
public:
    // `driveInfo` opens the drive information window for a folder.
    frmSplitFile(const DisketteRequest& request, shell::AppContext& context, shell::Dialogs& dialogs,
                 platform::Shell& shell, std::function<void(const QString&)> driveInfo, QWidget* owner);

    // "C" unless Start accepted the disk.
    const DisketteAnswer& Answer() const { return answer_; }

private:
    void View();
    void Start();
    // Empties the target folder, except the file being split.
    void DeleteFiles();
    // The file chosen in the list; never the file being split.
    void DeleteChosenFile();
    void Format();
    void ListClicked(QListWidgetItem* item);

    DisketteRequest request_;
    shell::AppContext& context_;
    shell::Dialogs& dialogs_;
    platform::Shell& shell_;
    std::function<void(const QString&)> driveInfo_;
    DisketteAnswer answer_;
    QString viewMessage_;
    int64_t free_ = 0;

    QLabel* lblSource;
    QLabel* lblPrompt;
    QLabel* lblPiece;
    QLabel* lblCreated;
    QLabel* lblSplitSize;
    QCheckBox* chkClean;
    QLabel* lblFiles;
    QListWidget* lstFiles;
    QLabel* lblSpace;
    QLabel* lblFit;
    QPushButton* cmdRefresh;
    QPushButton* cmdDelete;
    QPushButton* cmdExplorer;
    QPushButton* cmdFormat;
    QPushButton* cmdDriveInfo;
    QPushButton* cmdCancel;
    QPushButton* cmdStart;
    QMenu* mnuFile;
};

// The split's question for each diskette, answered in this window.
DiskettePrompt SplitFileWindowPrompt(shell::AppContext& context, shell::Dialogs& dialogs, platform::Shell& shell,
                                     std::function<void(const QString&)> driveInfo, QWidget* owner);

}  // namespace split
