// The "<file name> Properties" window.
#include "properties_window.h"

#include "fileinfo.h"
#include "formats.h"
#include "stamina.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QVBoxLayout>

namespace platform {

// Fills the dialog row by row from two sources: CFileInfo for folder, type, sizes and dates,
// QFileInfo for the name and owner. When the file does not exist, rows fall back on the path as
// given.
frmProperties::frmProperties(const QString& path, QWidget* owner) : QDialog(owner) {
    setObjectName("frmProperties");
    const CFileInfo file(path);
    const QFileInfo info(file.FileExists() ? file.FullPathName() : path);
    setWindowTitle(info.fileName() + " Properties");
    // Must be set before the first AddRow call, which adds its row through form_.
    form_ = new QFormLayout;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form_);

    // An invalid date shows as "Unknown" instead of being formatted, so the three date rows need
    // no FileExists check.
    auto date = [](const QDateTime& when) { return when.isValid() ? FormatFileDate(when) : QString("Unknown"); };
    AddRow("Name:", "lblName", info.fileName());
    AddRow("Folder:", "lblFolder", file.FileExists() ? file.FilePath() : info.absolutePath() + "/");
    AddRow("Type:", "lblType", file.FileExists() ? file.TypeName() : FileTypeName(path));
    // A missing file leaves both size rows blank, so it can't be mistaken for an empty file of 0
    // bytes.
    AddRow("Size:", "lblSize", file.FileExists() ? FormatSize(file.FileSize(), true) : QString());
    AddRow("Size on disk:", "lblAllocated", file.FileExists() ? FormatSize(file.CompressedFileSize(), true) : QString());
    AddRow("Created:", "lblCreated", date(file.CreationTime()));
    AddRow("Modified:", "lblModified", date(file.ModifyTime()));
    AddRow("Accessed:", "lblAccessed", date(file.LastAccessTime()));
    AddRow("Owner:", "lblOwner", info.owner() + ":" + info.group());
    stamina::FileEntry entry;
    // DxFileInfo fills entry, and the condition runs first, so entry.Mode is read only after the
    // call succeeded; otherwise dashes stand in.
    AddRow("Permissions:", "lblPermissions",
           !stamina::DxFileInfo(path.toStdString(), entry).Failed() ? QString::fromStdString(stamina::AttributeText(entry.Mode))
                                                                : QString("---------"));
    cmdOK = new QPushButton("&OK", this);
    cmdOK->setObjectName("cmdOK");
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(cmdOK, 0, Qt::AlignRight);
}

// The label's object name lets a caller find it with findChild, and selectable text lets the user
// copy the value.
QLabel* frmProperties::AddRow(const QString& caption, const QString& name, const QString& value) {
    auto* label = new QLabel(value, this);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form_->addRow(caption, label);
    return label;
}

}  // namespace platform
