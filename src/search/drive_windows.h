// The two drive information windows: "DriveInfo" (one drive's record) and "Volume
// Statistics" (any drive of the list).
#pragma once

#include "app_context.h"
#include "dialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <cstdint>

namespace search {

// "Undetermined", "No root ID", "Removeable", "Fixed", "Remote", "CD-ROM", "Ram Disk".
QString DriveTypeText(uint32_t type);
// The flags value in hexadecimal, then one line for each known flag set.
QStringList DriveFlagLines(uint32_t flags);

class frmDrive : public QDialog {
    Q_OBJECT
public:
    // Fills itself one tick after it opens; "Diskette not ready" when the drive cannot
    // be read.
    frmDrive(const QString& root, shell::Dialogs& dialogs, QWidget* owner);

private:
    void Fill();

    QString root_;
    shell::Dialogs& dialogs_;
    QLabel* lblDrive;
    std::vector<QLabel*> values_;
    QListWidget* lstFlags;
    QPushButton* cmdExit;
};

class frmDriveInfo : public QDialog {
    Q_OBJECT
public:
    frmDriveInfo(shell::AppContext& context, QWidget* owner);

private:
    void Fill(const QString& drive);

    QComboBox* Drive1;
    std::vector<QLineEdit*> fields_;
    QPushButton* cmdExit;
};

}  // namespace search
