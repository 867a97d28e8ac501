// "Merge file(s)": asks for the diskette (or removable disk) that holds the next
// piece, lists it, and lets the merge go on only with the expected piece: the first
// entry of a real diskette, the entry of that exact name elsewhere.
#pragma once

#include "app_context.h"
#include "dialogs.h"
#include "piece_loops.h"

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <functional>

namespace merge {

class frmMerge : public QDialog {
    Q_OBJECT
public:
    // `driveInfo` opens the drive information window for a root.
    frmMerge(const DisketteRequest& request, shell::AppContext& context, shell::Dialogs& dialogs,
             std::function<void(const QString&)> driveInfo, QWidget* owner);

    // "R" while open, "C" after Cancel, "O" with the diskette's figures after Start.
    const DisketteAnswer& Answer() const { return answer_; }

private:
    void Refresh();
    // The name below the root the expected piece should carry.
    QString ExpectedName() const;
    void ShowHeaderOf(const QString& name);
    void DriveInformation();
    void Start();

    DisketteRequest request_;
    shell::AppContext& context_;
    shell::Dialogs& dialogs_;
    std::function<void(const QString&)> driveInfo_;
    DisketteAnswer answer_;
    bool headerValid_ = false;

    QLabel* lblPrompt;
    QLabel* lblExpected;
    QLabel* lblTarget;
    QListWidget* lstFiles;
    QLabel* lblPosition;
    QLabel* lblDate;
    QLabel* lblName;
    QPushButton* cmdView;
    QPushButton* cmdDriveInfo;
    QPushButton* cmdCancel;
    QPushButton* cmdOK;
};

// The piece loops' question for each diskette, answered in this window.
MergePrompt MergeWindowPrompt(shell::AppContext& context, shell::Dialogs& dialogs,
                              std::function<void(const QString&)> driveInfo, QWidget* owner);

}  // namespace merge
