// The "Split file" window.
#include "split_disk_window.h"

#include "formats.h"
#include "piece_header_window.h"
#include "split_plan.h"
#include "startup.h"
#include "stamina.h"
#include "warning_colour.h"
#include "window_utils.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

namespace split {
namespace {

// Compared as well as shown: View() leaves it in viewMessage_, and Start() and the drive
// information button test for it.
const QString kNotReady = "Diskette not ready";

}  // namespace

// Builds the window and reads the disk once before it is shown. The request is copied, while
// context, dialogs and shell are references that must outlive the window.
frmSplitFile::frmSplitFile(const DisketteRequest& request, shell::AppContext& context, shell::Dialogs& dialogs,
                           platform::Shell& shell, std::function<void(const QString&)> driveInfo, QWidget* owner)
    : QDialog(owner), request_(request), context_(context), dialogs_(dialogs), shell_(shell),
      driveInfo_(std::move(driveInfo)) {
    setObjectName("frmSplitFile");
    setWindowTitle("Split file");
    shell::RemoveCloseCommand(*this);
    auto label = [this](const QString& text, const char* name) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        return l;
    };
    lblSource = label(request_.SourcePath, "lblSource");
    lblPrompt = label(request_.Prompt, "lblPrompt");
    lblPiece = label(request_.PiecePath, "lblPiece");
    lblCreated = label(platform::FormatFileDate(QDateTime::currentDateTime()), "lblCreated");
    lblSplitSize = label("", "lblSplitSize");
    chkClean = new QCheckBox("Clean slack bytes after split is completed? ", this);
    chkClean->setObjectName("chkClean");
    chkClean->setToolTip("After the split file is written to the diskette the slack bytes will be cleaned with binary zeros");
    lblFiles = label("", "lblFiles");
    lblFiles->setToolTip("Click on the file for options");
    lstFiles = new QListWidget(this);
    lstFiles->setObjectName("lstFiles");
    lstFiles->setToolTip("List of files on the diskette (Click on file name for options)");
    // Sorting means a row number says nothing about the order in which the files were read, so
    // paths are built from an item's text.
    lstFiles->setSortingEnabled(true);
    lblSpace = label("", "lblSpace");
    lblFit = label("", "lblFit");
    shell::ShowAsWarning(*lblFit);
    cmdRefresh = shell::MakeButton(this, "&Refresh", "cmdRefresh", "View contents of the diskette", [this] { View(); });
    // The disk is read again afterwards, because some files may have been kept or could not be
    // removed.
    cmdDelete = shell::MakeButton(this, "&Delete", "cmdDelete", "Delete all files on the diskette", [this] {
        DeleteFiles();
        View();
    });
    cmdExplorer = shell::MakeButton(this, "&Explorer", "cmdExplorer", "Browse diskette in the file manager",
                                    [this] { shell_.OpenFolder(request_.DiskettePath); });
    cmdFormat = shell::MakeButton(this, "&Format", "cmdFormat", "Format diskette", [this] { Format(); });
    // Reads the disk first, since another one may have been put in after the last look. driveInfo_
    // may be an empty function, hence the test before the call.
    cmdDriveInfo = shell::MakeButton(this, "Drive&Info", "cmdDriveInfo", "Display drive information for the diskette", [this] {
        View();
        if (viewMessage_ == kNotReady) dialogs_.ShowError(kNotReady);
        else if (driveInfo_) driveInfo_(request_.DiskettePath);
    });
    cmdCancel = shell::MakeButton(this, "&Cancel", "cmdCancel", "Cancel file split", [this] {
        answer_.Result = "C";
        reject();
    });
    cmdStart = shell::MakeButton(this, "&Start", "cmdStart", "Start file split", [this] { Start(); });
    // The actions use currentItem() directly, so this menu must be opened only from a click on an
    // item, as ListClicked() does.
    mnuFile = new QMenu(this);
    mnuFile->addAction("&Properties", this, [this] {
        shell_.ShowProperties(request_.DiskettePath + lstFiles->currentItem()->text(), this);
    });
    mnuFile->addSeparator();
    mnuFile->addAction("&Delete the file", this, [this] { DeleteChosenFile(); });
    mnuFile->addSeparator();
    mnuFile->addAction("Displa&y Vantrel header", this, [this] {
        shell::ShowHeaderWindow(context_, request_.DiskettePath + lstFiles->currentItem()->text(), this);
    });
    connect(lstFiles, &QListWidget::itemClicked, this, &frmSplitFile::ListClicked);
    // clicked comes from the user only. The setChecked() that loads the stored value further down
    // does not trigger it, so loading writes nothing back.
    connect(chkClean, &QCheckBox::clicked, this, [this](bool checked) {
        context_.Settings->Write(platform::kCleanSlack, checked);
        lstFiles->setFocus();
    });

    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_DriveFDIcon).pixmap(32, 32));
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addWidget(lblPrompt, 1);
    auto* details = new QGridLayout;
    details->addWidget(new QLabel("Diskette will contain file:", this), 0, 0);
    details->addWidget(lblPiece, 0, 1);
    details->addWidget(new QLabel("Created on:", this), 1, 0);
    details->addWidget(lblCreated, 1, 1);
    details->addWidget(new QLabel("Split size:", this), 2, 0);
    details->addWidget(lblSplitSize, 2, 1);
    auto* space = new QHBoxLayout;
    space->addWidget(new QLabel("Space available:", this));
    space->addWidget(lblSpace, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {cmdRefresh, cmdDelete, cmdExplorer, cmdFormat, cmdDriveInfo, cmdCancel, cmdStart})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSource);
    layout->addLayout(top);
    layout->addLayout(details);
    layout->addWidget(chkClean);
    layout->addWidget(lblFiles);
    layout->addWidget(lstFiles, 1);
    layout->addLayout(space);
    layout->addWidget(lblFit, 0, Qt::AlignHCenter);
    layout->addLayout(buttons);

    const int64_t size = context_.Settings->Read(platform::kPieceSize);
    chkClean->setChecked(context_.Settings->Read(platform::kCleanSlack));
    View();
    lblSplitSize->setText(platform::GroupedNumber(size));
    lstFiles->setFocus();
}

// Rereads the disk and rebuilds everything shown about it. An unreadable directory leaves
// kNotReady in viewMessage_ and an error line in the list; after a good read viewMessage_ is
// empty. Start() relies on both that text and the wording in lblFit.
void frmSplitFile::View() {
    // Cleared first, so that an early return below cannot leave the figures of the previous disk
    // on show.
    for (QLabel* l : {lblFit, lblFiles, lblSpace}) l->clear();
    viewMessage_.clear();
    lstFiles->clear();
    std::vector<stamina::FileEntry> entries;
    const stamina::Result<int> n =
        stamina::DxReadDirectory((request_.DiskettePath + "*.*").toStdString(), entries, 100);
    if (n.Failed()) {
        viewMessage_ = kNotReady;
        // The error goes into the list as an ordinary item, so a click on it reaches ListClicked()
        // like a click on a file.
        lstFiles->addItem("Error: " + QString::fromStdString(stamina::ErrorText(n.Why.Code)));
        return;
    }
    for (int i = 0; i < n.Value; ++i) lstFiles->addItem(QString::fromStdString(entries[static_cast<size_t>(i)].Name));
    stamina::DriveRecord drive;
    // The file list stays, but the space, count and fit labels remain blank and free_ keeps its
    // earlier value.
    if (stamina::DxDriveInfo(request_.DiskettePath.toStdString(), drive).Failed()) return;
    free_ = drive.FreeBytes;
    lblSpace->setText(free_ == 0 ? QString("0") : platform::GroupedNumber(free_));
    lblFiles->setText("# files on diskette: " + QString("  ") + QString::number(n.Value));
    // The full piece size, also for the shorter last piece.
    const int64_t size = context_.Settings->Read(platform::kPieceSize);
    // Start() compares the label with the second text word for word, so a change of wording has to
    // be made in both places.
    lblFit->setText(FitsOnDisk(free_, size) ? "File will fit on target drive." : "File will not fit on target drive.");
}

// Looks at the disk again before accepting it, because it may have been changed or filled since
// the window last showed it.
void frmSplitFile::Start() {
    View();
    if (viewMessage_ == kNotReady) return dialogs_.ShowError(kNotReady);
    stamina::DriveRecord drive;
    // View() keeps only the free space; the serial number and volume name for the answer are taken
    // from this record.
    if (stamina::DxDriveInfo(request_.DiskettePath.toStdString(), drive).Failed()) return dialogs_.ShowError(kNotReady);
    if (lblFit->text() == "File will not fit on target drive.")
        return dialogs_.ShowError("File will not fit on target drive free space available is " +
                                  QString::number(drive.FreeBytes) + " bytes");
    // The answer is complete before accept() ends the dialog, since the caller reads it as soon as
    // exec() returns.
    answer_.Serial = platform::SerialNumberEx(drive.SerialNumber);
    answer_.VolumeName = QString::fromStdString(drive.VolumeName);
    answer_.Result = "O";
    accept();
}

// Takes in hidden and system files but not subfolders, which stay. The file being split is set
// aside while the list is built, so neither of the two ways of deleting below can reach it.
void frmSplitFile::DeleteFiles() {
    QStringList files;
    bool sourceHere = false;
    for (const QFileInfo& entry : QDir(request_.DiskettePath).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (SameFile(entry.filePath(), request_.SourcePath)) sourceHere = true;
        else files << entry.filePath();
    }
    // Also the case when the source is the only file there: nothing is asked and nothing happens.
    if (files.isEmpty()) return;
    // A diskette is emptied as asked; a stick or a network folder holds other files
    // besides the pieces, so there the user confirms and the files go to the trash.
    if (shell::DriveKindInTable(context_.DriveTable, request_.DiskettePath) == '1') {
        // Removed for good and without a question; the return keeps a diskette away from the trash
        // steps below.
        for (const QString& file : files) QFile::remove(file);
        return;
    }
    QStringList lines{"Move the " + QString::number(files.size()) + (files.size() == 1 ? " file" : " files") + " in",
                      request_.DiskettePath, "to the trash?"};
    if (sourceHere) lines << " " << "The file being split stays: " + QFileInfo(request_.SourcePath).fileName();
    if (dialogs_.AskSummary({"Delete files", lines, "Move the files to the trash", "Keep the files"}) != "y") return;
    QStringList kept;
    // One failure does not end the loop. If two of five files cannot be moved, the other three are
    // gone and a single message names the two.
    for (const QString& file : files)
        if (!shell_.MoveToTrashConfirmed(file)) kept << QFileInfo(file).fileName();
    if (!kept.isEmpty()) dialogs_.ShowError("Could not move to the trash: " + kept.join(", "));
}

void frmSplitFile::DeleteChosenFile() {
    // Plain joining works because DiskettePath ends in "/": "/mnt/disk/" and "a.txt" give
    // "/mnt/disk/a.txt".
    const QString path = request_.DiskettePath + lstFiles->currentItem()->text();
    // The pieces are cut from this file: deleting it would lose the original.
    if (SameFile(path, request_.SourcePath)) {
        dialogs_.ShowError("The file being split stays: " + QFileInfo(request_.SourcePath).fileName());
        return;
    }
    // Deletes directly, without the trash. Reading the disk again afterwards shows whether the
    // file is gone, as one that could not be removed is listed again.
    QFile::remove(path);
    View();
}

void frmSplitFile::Format() {
    // Only a diskette drive is formatted from here.
    if (shell::DriveKindInTable(context_.DriveTable, request_.DiskettePath) != '1') {
        dialogs_.ShowError("Invalid diskette drive " + request_.DiskettePath);
        return;
    }
    // What is formatted is the root the drive table gives for the path, since the request may name
    // a folder below it. The file list is not reread here; Refresh and Start do that.
    if (!shell_.FormatDisk(shell::DriveRootInTable(context_.DriveTable, request_.DiskettePath)))
        dialogs_.ShowError("No disk utility is installed to format " + request_.DiskettePath);
    lstFiles->setFocus();
    repaint();
}

void frmSplitFile::ListClicked(QListWidgetItem* item) {
    // The menu's actions would join this text to the disk's path as if it were a file name, so no
    // menu opens for it.
    if (item->text() == "Error: Not ready") return;
    // popup() returns at once; the chosen action runs later, from the event loop.
    mnuFile->popup(QCursor::pos());
}

// Wraps the window as a function the split can call for each disk. The returned function holds
// references to context, dialogs and shell and the bare owner pointer, so it must not be called
// after any of them is gone; driveInfo is copied into it.
DiskettePrompt SplitFileWindowPrompt(shell::AppContext& context, shell::Dialogs& dialogs, platform::Shell& shell,
                                     std::function<void(const QString&)> driveInfo, QWidget* owner) {
    return [&context, &dialogs, &shell, driveInfo, owner](const QString& prompt, const QString& source,
                                                          const QString& piece, const QString& folder) {
        // A new window for each question, so no answer or file list carries over from the disk
        // before. The four values fill DisketteRequest by position and are all strings, so their
        // order must match the struct.
        frmSplitFile window({prompt, source, piece, folder}, context, dialogs, shell, driveInfo, owner);
        window.exec();
        // The lambda returns by value, so the answer is copied before the window is destroyed. The
        // result of exec() is not needed, because the answer itself tells Start from Cancel.
        return window.Answer();
    };
}

}  // namespace split
