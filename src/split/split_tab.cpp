/*
 * Builds the split page and keeps its widgets, the saved settings and the shared context in step
 * while a file and a piece size are chosen. A size goes from the box through FinishSizeEdit and
 * ApplySize into the settings and context_.AppliedPieceSize. FileSelected then reads it back,
 * refreshes the file details and recounts the pieces. An empty fullPath_ means that no file is
 * selected, and the previews of count and transfer time depend on it. StartSplit settles the typed
 * size first, copies the widgets into a SplitJob, hands that to a SplitRunner and afterwards puts
 * the result back on the page.
 */
#include "split_tab.h"

#include "fileinfo.h"
#include "report_printer.h"
#include "quick_split_window.h"
#include "recovery.h"
#include "split_disk_window.h"
#include "equal_pieces_window.h"
#include "formats.h"
#include "piece_sizes.h"
#include "split_plan.h"
#include "split_runner.h"
#include "stamina.h"
#include "warning_colour.h"
#include "window_utils.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace split {
// Creates the widgets, lays them out, loads the saved state and connects the signals, in that
// order. Since the connections come last, signals that the panel or the recovery box emits while
// saved values are loaded do not reach the handlers below.
SplitTab::SplitTab(shell::TabHost& window) : window_(window), context_(window.Context()) {
    auto& settings = *context_.Settings;
    panel_ = new shell::FilePanel("1", "*.*", this);
    panel_->findChild<QComboBox*>("Drive1")->setToolTip("Select hard drive(s)");
    cmdFileRefresh = shell::MakeButton(this, "Refresh files", "cmdFileRefresh", "Refresh files", [this] {
        panel_->Reload();
        ClearSplitFields();
        txtSegSize->setFocus();
    });
    // The merge page is looked up when the button is clicked, so the folder taken is the one its
    // panel shows at that moment.
    cmdSelectMergeDir =
        shell::MakeButton(this, "Merge folder", "cmdSelectMergeDir", "Select the same directory as the merge function",
                          [this] { panel_->SetFolder(window_.Page(shell::TabHost::Merge)->PanelFolder()); });
    picIcon = new QLabel(this);
    picIcon->setObjectName("picIcon");
    picIcon->setFixedSize(32, 32);
    txtName = shell::MakeField(this, "txtName", "File name to split", true);
    txtSize = shell::MakeField(this, "txtSize", {}, true);
    txtType = shell::MakeField(this, "txtType", {}, true);
    txtDate = shell::MakeField(this, "txtDate", {}, true);
    txtAttr = shell::MakeField(this, "txtAttr", {}, true);
    txtCRC32 = shell::MakeField(this, "txtCRC32", {}, true);
    cmdGetCRC32ValueS = shell::MakeButton(this, "...", "cmdGetCRC32ValueS", "Get CRC32 value", [this] {
        txtSegSize->setFocus();
        shell::GetCrc32Value(window_, *txtCRC32, fullPath_);
    });
    cmdGetCRC32ValueS->setFixedWidth(28);
    txtPath = shell::MakeField(this, "txtPath", "Target split directory", true);
    SSCheck1 = new QCheckBox("Use same directory?", this);
    SSCheck1->setObjectName("SSCheck1");
    // An empty answer changes nothing. A chosen folder is saved at once under kSplitOutput,
    // because FileSelected and the same-directory box refill txtPath from that setting and would
    // otherwise bring the former folder back.
    cmdBrowse = shell::MakeButton(this, "&Browse", "cmdBrowse", "", [this] {
        const QString chosen = window_.Windows().BrowseForFolder(context_.LastBrowseFolder, "Please select the split to directory");
        if (chosen.isEmpty()) return;
        context_.LastBrowseFolder = chosen;
        txtPath->setText(shell::WithSlash(chosen));
        context_.Settings->Write(platform::kSplitOutput, txtPath->text());
    });
    txtSegSize = new QLineEdit(this);
    txtSegSize->setObjectName("txtSegSize");
    txtSegSize->setAlignment(Qt::AlignCenter);
    mnuSizes = new QMenu(this);
    mnuSizes->setObjectName("mnuSizes");
    // Each action captures its byte count by value, as the loop variable is gone by the time the
    // menu is used.
    for (const MenuSize& size : DisketteSizes())
        mnuSizes->addAction(size.Text, this, [this, bytes = size.Bytes] { ApplySize(bytes); });
    mnuSizes->addSeparator();
    for (const MenuSize& size : MediaSizes())
        mnuSizes->addAction(size.Text, this, [this, bytes = size.Bytes] { ApplySize(bytes); });
    mnuSizes->addSeparator();
    mnuSizes->addAction("Equal pieces...", this, [this] { AskEqualPieces(); })->setObjectName("mnuEqualPieces");
    mnuRecentSizes = new QMenu(this);
    mnuFolders = new QMenu(this);
    cmdNumber = shell::MakeButton(this, "...", "cmdNumber", "Find the size of the split file",
                                  [this] { mnuSizes->popup(cmdNumber->mapToGlobal(QPoint(0, cmdNumber->height()))); });
    // The menu is filled again on each click, since FileSelected adds sizes to the "FileK" list as
    // it runs. A picked entry is put in the box as text and goes through FinishSizeEdit, so it
    // meets the same limits as a typed one.
    cmdNumberX = shell::MakeButton(this, "v", "cmdNumberX", "Find previously used size of the split file", [this] {
        shell::FillRecentMenu(*mnuRecentSizes, (*context_.Recent)["FileK"], [this](const QString& text) {
            shell::PickRecentEntry("FileK", text, *context_.Settings, [this](const QString& size) {
                txtSegSize->setText(size);
                FinishSizeEdit();
            });
        });
        mnuRecentSizes->popup(cmdNumberX->mapToGlobal(QPoint(0, cmdNumberX->height())));
    });
    // Small drop-down buttons beside a size box wide enough for any piece size.
    txtSegSize->setMinimumWidth(txtSegSize->fontMetrics().horizontalAdvance("0000000000000"));
    cmdNumber->setFixedWidth(28);
    cmdNumberX->setFixedWidth(28);
    // FinishSizeEdit selects the file again only when the size has changed. The explicit
    // FileSelected makes Refresh read the file's details again when the size is the same. A
    // refused size stops here.
    cmdRefresh = shell::MakeButton(this, "Refresh", "cmdRefresh", "Refresh", [this] {
        if (FinishSizeEdit() && !txtName->text().isEmpty()) FileSelected(txtName->text());
    });
    SSOption1 = new QRadioButton("28.8 Kbps", this);
    SSOption2 = new QRadioButton("33.6 Kbps", this);
    SSOption3 = new QRadioButton("56.0 Kbps", this);
    SSOption1->setObjectName("SSOption1");
    SSOption2->setObjectName("SSOption2");
    SSOption3->setObjectName("SSOption3");
    txtTime = shell::MakeField(this, "txtTime", {}, true);
    txtTime->setAlignment(Qt::AlignCenter);
    Lab0 = new QLabel(this);
    Lab0->setObjectName("Lab0");
    const QPixmap disk = style()->standardIcon(QStyle::SP_DriveFDIcon).pixmap(16, 16);
    // Each label carries the diskette picture as a property, because clearing a label drops its
    // pixmap. ShowPieceCount takes the picture from there whenever the gauge has to show it again.
    for (int i = 0; i < 8; ++i) {
        Pic[static_cast<size_t>(i)] = new QLabel(this);
        Pic[static_cast<size_t>(i)]->setObjectName(QString("Pic%1").arg(i));
        Pic[static_cast<size_t>(i)]->setFixedSize(16, 16);
        Pic[static_cast<size_t>(i)]->setProperty("diskette", QVariant::fromValue(disk));
    }
    Lab2 = new QLabel(this);
    Lab2->setObjectName("Lab2");
    QFont bold = Lab2->font();
    bold.setBold(true);
    Lab2->setFont(bold);
    txtRecovery = new QSpinBox(this);
    txtRecovery->setObjectName("txtRecovery");
    txtRecovery->setRange(0, stamina::kMaxRecoveryPieces);
    txtRecovery->setToolTip("Pieces that rebuild as many lost or damaged pieces; 0 for none");
    cmdbuildQSplit = shell::MakeButton(this, "QuickSplit", "cmdbuildQSplit", "Build quick split files", [this] { OpenQuickSplit(); });
    cmdSplit = shell::MakeButton(this, "&Start", "cmdSplit", "", [this] { StartSplit(); });
    SSCheck1Warning = new QCheckBox("File replace warning?", this);
    SSCheck1Warning->setObjectName("SSCheck1Warning");

    // Layout: the file panel on the left, the details and the split on the right.
    auto* left = new QVBoxLayout;
    left->addWidget(panel_, 1);
    auto* panelButtons = new QHBoxLayout;
    panelButtons->addWidget(cmdFileRefresh);
    panelButtons->addWidget(cmdSelectMergeDir);
    left->addLayout(panelButtons);
    auto* form = new QFormLayout;
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(picIcon);
    nameRow->addWidget(txtName, 1);
    form->addRow(nameRow);
    form->addRow("Size:", txtSize);
    form->addRow("Type:", txtType);
    form->addRow("Modified:", txtDate);
    form->addRow("Attribute:", txtAttr);
    auto* crcRow = new QHBoxLayout;
    crcRow->addWidget(txtCRC32, 1);
    crcRow->addWidget(cmdGetCRC32ValueS);
    form->addRow("CRC32:", crcRow);
    form->addRow("Target split directory", txtPath);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(SSCheck1);
    pathRow->addWidget(cmdBrowse);
    form->addRow(pathRow);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel("Size of splits:", this));
    sizeRow->addWidget(txtSegSize, 1);
    sizeRow->addWidget(new QLabel("bytes", this));
    sizeRow->addWidget(cmdNumber);
    sizeRow->addWidget(cmdNumberX);
    sizeRow->addWidget(cmdRefresh);
    form->addRow(sizeRow);
    auto* baudRow = new QHBoxLayout;
    baudRow->addWidget(new QLabel("Baud:", this));
    for (QRadioButton* b : {SSOption1, SSOption2, SSOption3}) baudRow->addWidget(b);
    form->addRow(baudRow);
    form->addRow(txtTime);
    auto* gaugeRow = new QHBoxLayout;
    gaugeRow->addWidget(new QLabel("# Splits:", this));
    gaugeRow->addWidget(Lab0);
    for (QLabel* p : Pic) gaugeRow->addWidget(p);
    gaugeRow->addWidget(Lab2);
    gaugeRow->addStretch();
    // At the row's end, so the piece count and the pictures keep their places.
    auto* recoveryLabel = new QLabel("Recovery pieces", this);
    recoveryLabel->setBuddy(txtRecovery);
    gaugeRow->addWidget(recoveryLabel);
    gaugeRow->addWidget(txtRecovery);
    form->addRow(gaugeRow);
    auto* startRow = new QHBoxLayout;
    startRow->addWidget(SSCheck1Warning);
    startRow->addStretch();
    startRow->addWidget(cmdbuildQSplit);
    startRow->addWidget(cmdSplit);
    form->addRow(startRow);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 2);
    layout->addLayout(form, 3);

    // Start-up: the saved folder, size and options.
    panel_->SetSavedFolder(settings.Read(platform::kSplitFolder, context_.StartupFolder));
    // The saved text goes through the same parser as typed text. When it is no size, TypedBytes
    // gives -1 and the applied size becomes 0, not a negative number.
    txtSegSize->setText(settings.ReadText(platform::kPieceSize));
    context_.AppliedPieceSize = std::max<int64_t>(0, TypedBytes());
    const bool same = settings.Read(platform::kSplitSameFolder);
    SSCheck1->setChecked(same);
    cmdBrowse->setEnabled(!same);
    SSCheck1Warning->setChecked(settings.Read(platform::kSplitWarning));
    txtRecovery->setValue(settings.Read(platform::kRecoveryPieces));
    // A saved value other than 1, 2 or 3 leaves the three buttons unchecked, which BaudOption
    // reads as 1.
    const int baud = settings.Read(platform::kSplitBaud);
    if (baud == 1) SSOption1->setChecked(true);
    if (baud == 2) SSOption2->setChecked(true);
    if (baud == 3) SSOption3->setChecked(true);
    DisableStart();

    // A selection in the panel enters here with the bare file name; FileSelected adds the folder.
    connect(panel_, &shell::FilePanel::FileSelected, this, &SplitTab::FileSelected);
    // The selected file belonged to the folder just left, so its details and path are dropped and
    // Start is switched off until another file is picked. The merge page's Start goes off with it.
    connect(panel_, &shell::FilePanel::FolderChanged, this, [this] {
        DisableStart();
        window_.Page(shell::TabHost::Merge)->DisableStart();
        ClearSplitFields();
    });
    connect(panel_, &shell::FilePanel::DriveNotReady, this, [this](const QString& drive) {
        window_.Windows().ShowError(shell::DriveNotReadyText(drive));
    });
    connect(panel_, &shell::FilePanel::FolderMenuRequested, this, [this](const QPoint& where) {
        shell::FillRecentMenu(*mnuFolders, (*context_.Recent)["File"],
                              [this](const QString& folder) { panel_->SetFolder(shell::WithSlash(folder)); });
        mnuFolders->popup(where);
    });
    // With no file selected the menu gets an empty path along with the folder. The callback reads
    // txtName when it is called, so it selects whatever name the box holds by then.
    connect(panel_, &shell::FilePanel::FileMenuRequested, this, [this](const QPoint& where) {
        window_.FileMenu().Popup(txtName->text().isEmpty() ? QString() : fullPath_, panel_->Folder(), where,
                                 [this] { SelectFileInList(txtName->text()); });
    });
    // Uses clicked, which setChecked does not emit, so restoring the saved tick at start-up does
    // not run this. Ticked, the target becomes the selected file's own folder, or empty without a
    // file; unticked, the saved output folder returns.
    connect(SSCheck1, &QCheckBox::clicked, this, [this](bool checked) {
        context_.Settings->Write(platform::kSplitSameFolder, checked);
        cmdBrowse->setEnabled(!checked);
        txtPath->setText(checked ? (fullPath_.isEmpty() ? QString() : platform::CFileInfo(fullPath_).FilePath())
                                 : context_.Settings->Read(platform::kSplitOutput, context_.StartupFolder));
    });
    connect(SSCheck1Warning, &QCheckBox::clicked, this, [this](bool checked) {
        context_.Settings->Write(platform::kSplitWarning, checked);
    });
    connect(txtRecovery, &QSpinBox::valueChanged, this,
            [this](int count) { context_.Settings->Write(platform::kRecoveryPieces, count); });
    // textEdited comes from typing alone, not from setText. When FinishSizeEdit puts the last good
    // size back, the refusal therefore stays until the user really changes the text.
    connect(txtSegSize, &QLineEdit::textEdited, this, [this] {
        sizeRefusal_.clear();
        ShowTypedSize();
    });
    // Qt emits this on Enter and when the box loses focus, so clicking a button that takes the
    // focus can finish the edit before the button's own handler runs. That handler may then call
    // FinishSizeEdit a second time, which finds the size already settled.
    connect(txtSegSize, &QLineEdit::editingFinished, this, &SplitTab::FinishSizeEdit);
    for (QRadioButton* b : {SSOption1, SSOption2, SSOption3})
        connect(b, &QRadioButton::clicked, this, [this] {
            ShowTransferTime();
            txtSegSize->setFocus();
        });
}

// Gives 1, 2 or 3 in button order, the numbers kept under kSplitBaud. With no button checked it
// gives 1.
int SplitTab::BaudOption() const { return SSOption2->isChecked() ? 2 : SSOption3->isChecked() ? 3 : 1; }

// Makes a size the current one in the box, the context and the settings, then selects the file
// again so that the count and time follow. The box has to be set before FileSelected, which saves
// the box's text once more and would otherwise restore the old size. The refusal is cleared first
// too, or ShowPieceCount would show it again.
void SplitTab::ApplySize(int64_t bytes) {
    const QString size = QString::number(bytes);
    txtSegSize->setText(size);
    context_.AppliedPieceSize = bytes;
    sizeRefusal_.clear();
    context_.Settings->WriteText(platform::kPieceSize, size);
    if (!txtName->text().isEmpty()) FileSelected(txtName->text());
}

int64_t SplitTab::TypedBytes() const { return stamina::ParsePieceSize(txtSegSize->text().trimmed().toStdString()); }

// Settles the text in the size box and tells the caller whether to go on. A negative result or one
// above kHeaderSizeLimit is refused; exactly the limit passes. Text that gives the applied number
// but is written differently still goes to ApplySize, which leaves plain digits in the box.
// Refresh, QuickSplit and Start call this first and stop on false.
bool SplitTab::FinishSizeEdit() {
    // Leaving the tab ends the edit too; coming back selects the file again, which
    // applies the typed size then, without touching the tab being shown meanwhile.
    if (!isVisible()) return true;
    // Taken before the box is overwritten, because the refusal message is built from what was
    // typed.
    const QString typed = txtSegSize->text();
    const int64_t bytes = TypedBytes();
    if (bytes < 0 || bytes > stamina::kHeaderSizeLimit) {
        // With 1000 applied, a refused text is replaced by "1000". With 0 applied there is no good
        // size to return to, so the box is emptied.
        const int64_t kept = context_.AppliedPieceSize;
        txtSegSize->setText(kept > 0 ? QString::number(kept) : QString());
        // Set before ShowTypedSize, which may reach ShowPieceCount; that writes sizeRefusal_ to
        // the status line and would blank the line if it were still empty.
        sizeRefusal_ = SizeRefusalText(typed, kept);
        ShowTypedSize();
        // Needed as well, since ShowTypedSize returns before the status line when no file is
        // selected. It also puts the refusal ahead of a message about too many pieces.
        window_.SetStatus(sizeRefusal_);
        return false;
    }
    // Enter on a size already applied selects nothing again.
    if (typed != QString::number(bytes) || bytes != context_.AppliedPieceSize) ApplySize(bytes);
    return true;
}

// A preview only: neither AppliedPieceSize nor the settings change. The transfer time comes before
// the early return, so that it is cleared when the text is no size, while the count and gauge keep
// their last values.
void SplitTab::ShowTypedSize() {
    ShowTransferTime();
    const int64_t bytes = TypedBytes();
    if (bytes < 0 || fullPath_.isEmpty()) return;
    ShowPieceCount(stamina::CountSplitPieces(bytes, fullPath_.toStdString()).Value);
}

// Works from the text in the box, not the applied size, so it follows the typing. A missing file
// or a text that is no size leaves the field empty, not showing a stale time.
void SplitTab::ShowTransferTime() {
    const int64_t size = TypedBytes();
    if (size < 0 || fullPath_.isEmpty() || !stamina::FileExists(fullPath_.toStdString())) {
        txtTime->clear();
        return;
    }
    txtTime->setText(TransferTimeText(TransferSeconds(size, BaudOption())));
}

// Shows n as number, warning colour and diskette row. A count of -1 is shown as 0, and a count
// equal to kMostSplitPieces still passes without a warning.
void SplitTab::ShowPieceCount(int n) {
    Lab0->setText(QString::number(n == -1 ? 0 : n));
    const bool tooMany = n > stamina::kMostSplitPieces;
    shell::ShowAsWarning(*Lab0, tooMany);
    // Writes the status line each time: the message about too many pieces comes first, then a
    // pending refusal, and otherwise an empty text. Callers with a message of their own must set
    // it after this has run.
    window_.SetStatus(tooMany ? TooManyPiecesText(QFileInfo(fullPath_).size()) : sizeRefusal_);
    const PieceGauge gauge = GaugeFor(n);
    // Labels beyond the gauge's count get an empty pixmap, which removes pictures left from a
    // larger count. With Pictures at 3, labels 0 to 2 show a diskette and 3 to 7 are blank.
    for (int i = 0; i < 8; ++i) {
        QLabel* p = Pic[static_cast<size_t>(i)];
        p->setPixmap(i < gauge.Pictures ? p->property("diskette").value<QPixmap>() : QPixmap());
    }
    Lab2->setText(gauge.Plus ? "+" : "");
}

// Turns a wanted number of pieces into a piece size and applies it like a size from the menu. The
// file is checked before the question opens, so nobody is asked about a file that is not there.
void SplitTab::AskEqualPieces() {
    const QString noFile = "Equal pieces: select the file to split first";
    if (fullPath_.isEmpty() || !stamina::FileExists(fullPath_.toStdString())) {
        window_.SetStatus(noFile);
        return;
    }
    frmEqualPieces ask(txtName->text(), window_.Widget());
    if (ask.exec() != QDialog::Accepted) return;
    // The size as it is now: the file may have changed while the question was open.
    const QFileInfo file(fullPath_);
    if (!file.isFile()) {
        window_.SetStatus(noFile);
        return;
    }
    // A size of 0 bytes marks a refusal, with the reason in Refusal; the current size then stays
    // as it was.
    const EqualPieces equal = EqualPiecesSize(file.size(), ask.CountText());
    if (equal.Bytes == 0) {
        window_.SetStatus(equal.Refusal);
        return;
    }
    ApplySize(equal.Bytes);
}

// Loads everything the page shows about a file, and also serves as the general refresh after a
// size change. It commits the typed size on the way, so a size left in the box takes effect here
// even if FinishSizeEdit did not apply it.
void SplitTab::FileSelected(const QString& name) {
    // Joined without a separator, so Folder() has to end in a slash.
    fullPath_ = panel_->Folder() + name;
    window_.Page(shell::TabHost::Compare)->FileChosenElsewhere(shell::FileSide::Split, fullPath_);
    txtName->setText(name);
    cmdNumber->setEnabled(true);
    // A typed text that is no size leaves the last good one.
    if (const int64_t typed = TypedBytes(); typed >= 0)
        context_.Settings->WriteText(platform::kPieceSize, QString::number(typed));
    const platform::CFileInfo info(fullPath_);
    shell::AddTheEntry(info.FilePath(), (*context_.Recent)["File"]);
    picIcon->setPixmap(info.hIcon().pixmap(32, 32));
    txtSize->setText(info.FileExists() ? platform::FormatFileSize(info.FileSize()) : QString());
    txtDate->setText(info.FileExists() ? platform::FormatFileDate(info.ModifyTime()) : QString());
    txtPath->setText(SSCheck1->isChecked() ? info.FilePath() : context_.Settings->Read(platform::kSplitOutput, context_.StartupFolder));
    txtType->setText(info.TypeName());
    // When the entry can be read, its name replaces the one passed in, while fullPath_ keeps the
    // passed one. When it cannot, the name stays and the attributes show as dashes.
    stamina::FileEntry entry;
    if (stamina::DxFileInfo(fullPath_.toStdString(), entry).Failed()) {
        txtAttr->setText("---------");
    } else {
        txtAttr->setText(QString::fromStdString(stamina::AttributeText(entry.Mode)));
        txtName->setText(QString::fromStdString(entry.Name));
    }
    // Reads back the size just saved, or the earlier one if the typed text was no size. With 1000
    // saved and an unusable text in the box, both the box and the applied size become 1000. A
    // saved text that is no number gives 0 from toLongLong.
    const QString size = context_.Settings->ReadText(platform::kPieceSize);
    txtSegSize->setText(size);
    context_.AppliedPieceSize = size.toLongLong();
    shell::AddTheEntry(size, (*context_.Recent)["FileK"]);
    ShowPieceCount(stamina::CountSplitPieces(context_.AppliedPieceSize, fullPath_.toStdString()).Value);
    // Derived from the box, not from the parameter, so it must follow the step that may have
    // replaced the name there.
    baseName_ = SplitBaseName(txtName->text());
    cmdSplit->setEnabled(true);
    cmdbuildQSplit->setEnabled(true);
    window_.Page(shell::TabHost::Merge)->DisableStart();
    ShowTransferTime();
    // The sum shown belonged to the earlier selection. Code that wants to keep a sum across a
    // reselection has to set it again afterwards, as StartSplit does.
    txtCRC32->clear();
}

bool SplitTab::SelectFileInList(const QString& name) {
    return panel_->SelectName(name, [this] { ClearSplitFields(); });
}

// The folder is set before the name is looked for, because the list has to show that folder first.
// If the display name is not in the list, the name from the directory entry is tried. The result
// tells only whether the file exists, not whether it was found in the list.
bool SplitTab::SelectFileForSplit(const QString& path) {
    if (!stamina::FileExists(path.toStdString())) return false;
    window_.ShowTab(shell::TabHost::Split);
    const platform::CFileInfo info(path);
    panel_->SetFolder(info.FilePath());
    if (!SelectFileInList(info.DisplayName())) {
        stamina::FileEntry entry;
        if (!stamina::DxFileInfo(path.toStdString(), entry).Failed()) SelectFileInList(QString::fromStdString(entry.Name));
    }
    return true;
}

// Forgets the selected file along with its details. The piece size, target folder and options
// stay, as they do not belong to one file.
void SplitTab::ClearSplitFields() {
    for (QLineEdit* box : {txtName, txtSize, txtType, txtDate, txtAttr, txtCRC32}) box->clear();
    fullPath_.clear();
    baseName_.clear();
    Lab0->clear();
    Lab2->clear();
    picIcon->clear();
    for (QLabel* p : Pic) p->clear();
}

// Runs when the page is shown, and again after the QuickSplit window. With a file name present,
// the buttons come back on and the file is selected again, which also picks up changes on disk;
// with none, they go off and the list is reloaded.
void SplitTab::Activated() {
    context_.ActiveFileSide = shell::FileSide::Split;
    if (!txtName->text().isEmpty()) {
        cmdSplit->setEnabled(true);
        cmdbuildQSplit->setEnabled(true);
        SelectFileInList(txtName->text());
        txtPath->setFocus();
    } else {
        DisableStart();
        panel_->Reload();
    }
}

void SplitTab::Reset() {
    panel_->Reload();
    ClearSplitFields();
}

void SplitTab::DisableStart() {
    cmdSplit->setEnabled(false);
    cmdbuildQSplit->setEnabled(false);
}

void SplitTab::DrivesKnown() { panel_->SetDrives(context_.DriveTable); }

// The folder and the baud choice are stored here, whereas the piece size, target folder, tick
// boxes and recovery count are saved as they change.
void SplitTab::SaveAtExit() {
    panel_->StoreFolder(*context_.Settings, platform::kSplitFolder);
    context_.Settings->Write(platform::kSplitBaud, BaudOption());
}

// The size is settled first, so the text handed to the window is an accepted one. The window gets
// the details as the texts shown on this page.
void SplitTab::OpenQuickSplit() {
    if (!FinishSizeEdit()) return;
    if (!stamina::FileExists(fullPath_.toStdString())) {
        window_.Windows().ShowError("File not found");
        return;
    }
    QuickSplitFileInfo file{fullPath_,           txtName->text(), txtSize->text(), txtType->text(), txtDate->text(),
                            txtAttr->text(),     txtPath->text(), txtSegSize->text(), picIcon->pixmap().isNull() ? QIcon() : QIcon(picIcon->pixmap())};
    frmQuickSplit quick(file, window_, window_.Widget());
    quick.exec();
    // As a tab switch does: Start and QuickSplit back, the file selected again.
    Activated();
}

// Prints from what the page shows, except for the piece size, which is the applied one even if
// another text stands in the box. The sum is obtained first because the summary includes it.
bool SplitTab::PrintReport(QString& pdf) {
    // A cancelled sum (or Exit during it) prints nothing.
    if (!shell::FillCrc32Box(*txtCRC32, fullPath_, window_.Windows())) return false;
    const SplitSummary summary{fullPath_,        txtType->text(), txtSize->text(), txtDate->text(),
                               txtAttr->text(),  txtCRC32->text(), txtPath->text(), baseName_,
                               Lab0->text(),     QString::number(context_.AppliedPieceSize),
                               SSCheck1Warning->isChecked(), txtRecovery->value()};
    const QStringList lines = SplitSummaryLines(summary, true);
    pdf = reports::PrintSummary(context_.StartupFolder, {"Vantrel - File Split Summary Information - ", lines});
    return true;
}

// Settles the size, claims the run, then splits. A refused size ends it before a run is begun, and
// without a run nothing is started.
void SplitTab::StartSplit() {
    if (!FinishSizeEdit()) return;
    const auto run = window_.BeginRun(shell::RunCancel::AbortRequested, "A split");
    if (!run) return;
    txtSegSize->setFocus();
    // The job holds copies of the widget texts, so later changes on the page do not alter it.
    SplitJob job;
    job.SourcePath = fullPath_;
    job.Name = txtName->text();
    job.BaseName = baseName_;
    // The runner expects a folder ending in a slash, and txtPath may hold a saved or start-up
    // folder, so the slash is ensured here.
    job.TargetFolder = shell::WithSlash(txtPath->text());
    job.AppliedPieceSize = context_.AppliedPieceSize;
    job.TypedSize = txtSegSize->text();
    job.CountLabel = Lab0->text();
    job.TypeText = txtType->text();
    job.SizeText = txtSize->text();
    job.ModifiedText = txtDate->text();
    job.AttributeText = txtAttr->text();
    job.ReplaceWarning = SSCheck1Warning->isChecked();
    job.RecoveryPieces = txtRecovery->value();
    SplitRunner runner(context_, window_.Windows(), window_.Shell(), [this](const QString& text) { window_.SetStatus(text); },
                       SplitFileWindowPrompt(context_, window_.Windows(), window_.Shell(), window_.DriveInfoWindow(), window_.Widget()));
    const SplitOutcome outcome = runner.Run(job);
    bool sameFile = true;
    if (outcome.Completed) {
        // Reselecting runs the file selection again, which empties the CRC32 box; the
        // box and the status line keep what the split ended with, unless the file
        // went meanwhile and another one is shown.
        sameFile = SelectFileInList(txtName->text());
        window_.SetStatus(outcome.Status);
    }
    // After a split that did not complete there is no reselection, so sameFile is still true and
    // the box takes the outcome's text, which is empty unless the runner filled it in.
    if (sameFile) txtCRC32->setText(outcome.Crc32Text);
}

}  // namespace split
