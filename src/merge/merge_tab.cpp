/*
 * Builds the page where a piece of a split set is picked, shows what that piece tells about the
 * set, and starts the join. A selection in the file panel leads to PieceSelected, which fills the
 * boxes and then has ShowHeader work out the piece count and the target name. The text boxes are
 * the state: Verify, Start and the printed summary read paths and names back from them, while
 * pieceCount_ keeps the bare number apart from the label. PieceSelected and Activated turn Start
 * on here and off on the Split page in the same step. Check boxes and the browsed folder are
 * written to the settings at once.
 */
#include "merge_tab.h"

#include "report_printer.h"
#include "fileinfo.h"
#include "formats.h"
#include "merge_disk_window.h"
#include "merge_verify_window.h"
#include "merge_plan.h"
#include "piece_loops.h"
#include "plain_join.h"
#include "recovery.h"
#include "repairing_join.h"
#include "stamina.h"
#include "window_utils.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace merge {
namespace {

// The click handlers are connected to clicked, which setChecked does not emit, so restoring a
// stored setting neither writes it back nor moves the focus.
QCheckBox* CheckBox(QWidget* owner, const QString& caption, const char* name, bool checked) {
    auto* box = new QCheckBox(caption, owner);
    box->setObjectName(name);
    box->setChecked(checked);
    return box;
}

}  // namespace

// Creates the widgets, then lays them out, then restores the saved folder, and connects the
// signals last. The order matters: DisableStart uses cmdMerge, and the button callbacks use boxes
// that are created further down, which works because they run only on a click.
MergeTab::MergeTab(shell::TabHost& window) : window_(window), context_(window.Context()) {
    auto& settings = *context_.Settings;
    panel_ = new shell::FilePanel("2", "*.001", this);
    panel_->SetStandIns(FirstPieceStandIns);
    panel_->findChild<QComboBox*>("Drive2")->setToolTip("Select hard drive");
    cmdFileRefreshM = shell::MakeButton(this, "Refresh files", "cmdFileRefreshM", "Refresh files", [this] {
        panel_->Reload();
        ClearMergeFields();
    });
    cmdSelectSplitDir =
        shell::MakeButton(this, "Split folder", "cmdSelectSplitDir", "Select the same directory as the split function",
                          [this] { panel_->SetFolder(window_.Page(shell::TabHost::Split)->PanelFolder()); });
    Pic88 = new QLabel(this);
    Pic88->setObjectName("Pic88");
    Pic88->setFixedSize(32, 32);
    txtNameMerge = shell::MakeField(this, "txtNameMerge", {}, true);
    txtSizeMerge = shell::MakeField(this, "txtSizeMerge", {}, true);
    txtTypeMerge = shell::MakeField(this, "txtTypeMerge", {}, true);
    txtDateMerge = shell::MakeField(this, "txtDateMerge", {}, true);
    txtAttrMerge = shell::MakeField(this, "txtAttrMerge", {}, true);
    txtCRC32Merge = shell::MakeField(this, "txtCRC32Merge", {}, true);
    cmdGetCRC32ValueM = shell::MakeButton(this, "...", "cmdGetCRC32ValueM", "Get CRC32 value", [this] {
        txtFileNameMerge->setFocus();
        shell::GetCrc32Value(window_, *txtCRC32Merge, txtFileMerge->text());
    });
    cmdGetCRC32ValueM->setFixedWidth(28);
    // Hidden box with the full path of the selected piece; txtNameMerge shows just the name.
    // SameFolderClicked takes an empty text here to mean that no piece is selected.
    txtFileMerge = shell::MakeField(this, "txtFileMerge", {}, true);
    txtFileMerge->hide();
    Lab6 = new QLabel(this);
    Lab6->setObjectName("Lab6");
    txtPathMerge = shell::MakeField(this, "txtPathMerge", {}, true);
    cmdBrowseMerge = shell::MakeButton(this, "&Browse", "cmdBrowseMerge", "Browse for the merge to directory",
                                       [this] { BrowseTarget(); });
    SSCheck1Merge = CheckBox(this, "Use same directory?", "SSCheck1Merge", settings.Read(platform::kMergeSameFolder));
    // Browse is usable only while the same-directory box is off; SameFolderClicked keeps this rule
    // after each click.
    cmdBrowseMerge->setEnabled(!SSCheck1Merge->isChecked());
    txtFileNameMerge = new QLineEdit(this);
    txtFileNameMerge->setObjectName("txtFileNameMerge");
    SSCheck1MergeWarning = CheckBox(this, "File replace warning?", "SSCheck1MergeWarning",
                                    settings.Read(platform::kMergeWarning));
    SSCheck2Merge =
        CheckBox(this, "Restore date/time?", "SSCheck2Merge", settings.Read(platform::kRestoreDate));
    cmdVerify = shell::MakeButton(this, " &Verify", "cmdVerify", "Verify merge operation files", [this] {
        {
            // The window reads the set's data before it shows and again from its own buttons.
            const auto run = window_.BeginRun(shell::RunCancel::AbortRequested, "A verify");
            // The run object lives until the end of this inner block, so it covers the whole time
            // the window is open and is released before the focus moves.
            if (!run) return;
            context_.HeaderFilePath = txtFileMerge->text();
            context_.HeaderFileName = txtNameMerge->text();
            frmVerify verify(context_.HeaderFilePath, context_.HeaderFileName,
                             ReachOfPiece(context_.DriveTable, context_.HeaderFilePath), context_.StartupFolder,
                             [this](const QString& text) { window_.SetStatus(text); }, window_.Widget());
            // The grid is filled before the window is shown. When Check returns false the reading
            // was cancelled, and the window goes away without ever appearing.
            if (verify.Check(window_.Windows())) verify.exec();
        }
        txtFileNameMerge->setFocus();
    });
    cmdMerge = shell::MakeButton(this, "&Start", "cmdMerge", "Start the merge", [this] { StartMerge(); });
    mnuFolders = new QMenu(this);
    targetFolder_ = settings.Read(platform::kMergeOutput, context_.StartupFolder);

    auto* left = new QVBoxLayout;
    left->addWidget(panel_, 1);
    auto* panelButtons = new QHBoxLayout;
    panelButtons->addWidget(cmdFileRefreshM);
    panelButtons->addWidget(cmdSelectSplitDir);
    left->addLayout(panelButtons);
    auto* form = new QFormLayout;
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(Pic88);
    nameRow->addWidget(txtNameMerge, 1);
    form->addRow(nameRow);
    form->addRow("Size:", txtSizeMerge);
    form->addRow("Type:", txtTypeMerge);
    form->addRow("Modified:", txtDateMerge);
    form->addRow("Attribute:", txtAttrMerge);
    auto* crcRow = new QHBoxLayout;
    crcRow->addWidget(txtCRC32Merge, 1);
    crcRow->addWidget(cmdGetCRC32ValueM);
    form->addRow("CRC32:", crcRow);
    form->addRow("# of merge files:", Lab6);
    form->addRow("Target merge directory", txtPathMerge);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(SSCheck1Merge);
    pathRow->addWidget(cmdBrowseMerge);
    form->addRow(pathRow);
    form->addRow("Target file name", txtFileNameMerge);
    form->addRow(SSCheck1MergeWarning);
    form->addRow(SSCheck2Merge);
    auto* startRow = new QHBoxLayout;
    startRow->addStretch();
    startRow->addWidget(cmdVerify);
    startRow->addWidget(cmdMerge);
    form->addRow(startRow);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 2);
    layout->addLayout(form, 3);

    // Done before the panel's signals are connected, so a signal sent directly from this call
    // finds no handler and cannot clear or fill the boxes.
    panel_->SetSavedFolder(settings.Read(platform::kMergeFolder, context_.StartupFolder));
    DisableStart();

    connect(panel_, &shell::FilePanel::FileSelected, this, &MergeTab::PieceSelected);
    // The piece in the boxes belonged to the folder just left, so Start goes off on this tab and
    // on the Split tab, and the details are emptied.
    connect(panel_, &shell::FilePanel::FolderChanged, this, [this] {
        DisableStart();
        window_.Page(shell::TabHost::Split)->DisableStart();
        ClearMergeFields();
    });
    connect(panel_, &shell::FilePanel::DriveNotReady, this, [this](const QString& drive) {
        window_.Windows().ShowError(shell::DriveNotReadyText(drive));
    });
    connect(panel_, &shell::FilePanel::FolderMenuRequested, this, [this](const QPoint& where) {
        // The menu is filled each time it is asked for, from the same "FileM" list that
        // PieceSelected adds to, so folders used since the last time are offered too.
        shell::FillRecentMenu(*mnuFolders, (*context_.Recent)["FileM"],
                              [this](const QString& folder) { panel_->SetFolder(shell::WithSlash(folder)); });
        mnuFolders->popup(where);
    });
    connect(panel_, &shell::FilePanel::FileMenuRequested, this, [this](const QPoint& where) {
        // With no piece selected an empty path goes to the menu, together with the folder. The
        // callback selects the piece again by the name in the box at the time it runs.
        window_.FileMenu().Popup(txtNameMerge->text().isEmpty() ? QString() : txtFileMerge->text(), panel_->Folder(),
                                 where, [this] { SelectPieceInList(txtNameMerge->text()); });
    });
    connect(SSCheck1Merge, &QCheckBox::clicked, this, &MergeTab::SameFolderClicked);
    connect(SSCheck1MergeWarning, &QCheckBox::clicked, this, [this](bool checked) {
        context_.Settings->Write(platform::kMergeWarning, checked);
        txtFileNameMerge->setFocus();
    });
    connect(SSCheck2Merge, &QCheckBox::clicked, this, [this](bool checked) {
        context_.Settings->Write(platform::kRestoreDate, checked);
        txtFileNameMerge->setFocus();
    });
}

// Fills the boxes for a newly selected piece. The path box has to be set before ShowHeader is
// called, because ShowHeader takes no argument and reads the path from there.
void MergeTab::PieceSelected(const QString& name) {
    const QString path = panel_->Folder() + name;
    txtFileMerge->setText(path);
    window_.Page(shell::TabHost::Compare)->FileChosenElsewhere(shell::FileSide::Merge, path);
    txtNameMerge->setText(name);
    const platform::CFileInfo info(path);
    shell::AddTheEntry(info.FilePath(), (*context_.Recent)["FileM"]);
    Pic88->setPixmap(info.hIcon().pixmap(32, 32));
    txtSizeMerge->setText(info.FileExists() ? platform::FormatFileSize(info.FileSize()) : QString());
    txtDateMerge->setText(info.FileExists() ? platform::FormatFileDate(info.ModifyTime()) : QString());
    txtTypeMerge->setText(info.TypeName());
    // With "Use same directory?" on, the target folder follows the piece; otherwise it is the
    // folder last chosen with Browse.
    txtPathMerge->setText(SSCheck1Merge->isChecked() ? info.FilePath() : targetFolder_);
    stamina::FileEntry entry;
    // If the entry cannot be read, the attributes show as dashes and the name stays as the list
    // gave it. Otherwise the entry's own name replaces it, and later reselections go by that name.
    if (stamina::DxFileInfo(path.toStdString(), entry).Failed()) {
        txtAttrMerge->setText("---------");
    } else {
        txtAttrMerge->setText(QString::fromStdString(stamina::AttributeText(entry.Mode)));
        txtNameMerge->setText(QString::fromStdString(entry.Name));
    }
    cmdMerge->setEnabled(true);
    window_.Page(shell::TabHost::Split)->DisableStart();
    ShowHeader();
    // The sum shown belonged to the previous piece. It is not computed here, since that means
    // reading the whole piece; the "..." button or a report fills it on request.
    txtCRC32Merge->clear();
}

// Tries four readings in a fixed order: our header, a recovery piece, a set without headers, and
// finally the invalid message. The two middle tests are skipped once a header was found. Each
// branch sets the count, the target name and the status line, so nothing from an earlier piece
// remains.
void MergeTab::ShowHeader() {
    stamina::SplitHeader header{};
    stamina::RecoveryInfo recovery;
    const bool headed = ReadSplitHeader(txtFileMerge->text(), header);
    if (!headed && !stamina::ReadRecoveryInfo(txtFileMerge->text().toStdString(), recovery).Failed()) {
        // The first piece is lost: the recovery piece tells the set.
        ShowCount(recovery.DataPieces);
        txtFileNameMerge->setText(RecoveryTargetName(recovery, txtFileMerge->text()));
        window_.SetStatus("");
        return;
    }
    FoundPlainSet plain;
    if (!headed && FindPlainSetOf(txtFileMerge->text(), plain)) {
        // A set can be recognised and still have a problem. It then shows a count of 0 and no
        // target name, and the status line carries the reason. A joinable set of 3 pieces stores
        // "3" in pieceCount_ while the label shows the PlainSetLabel text.
        const bool joinable = plain.SetProblem.isEmpty();
        ShowCount(joinable ? plain.Set.Count() : 0, joinable ? PlainSetLabel(plain.Set.Count()) : QString());
        txtFileNameMerge->setText(joinable ? PlainSetTargetName(plain) : QString());
        window_.SetStatus(plain.Problem());
        return;
    }
    if (!headed) {
        ShowCount(0);
        txtFileNameMerge->clear();
        window_.SetStatus("Invalid Vantrel merge file");
        return;
    }
    ShowCount(header.PieceCount);
    txtFileNameMerge->setText(TargetNameOf(header));
    window_.SetStatus("");
}

// Keeps number and label apart: ShowCount(5) puts "5" in both, while a given text goes to the
// label alone. The history and the summary use pieceCount_, so they get a number in either case.
void MergeTab::ShowCount(int count, const QString& shown) {
    pieceCount_ = QString::number(count);
    Lab6->setText(shown.isEmpty() ? pieceCount_ : shown);
}

bool MergeTab::SelectPieceInList(const QString& name) {
    return panel_->SelectName(name, [this] { ClearMergeFields(); });
}

void MergeTab::SelectForMerge(const QString& path) {
    if (!stamina::FileExists(path.toStdString())) {
        window_.SetStatus("File not found");
        return;
    }
    window_.ShowTab(shell::TabHost::Merge);
    const platform::CFileInfo info(path);
    // Changing the folder can empty the boxes through the FolderChanged handler, so the piece is
    // selected only after it.
    panel_->SetFolder(info.FilePath());
    if (SelectPieceInList(info.DisplayName())) return;
    stamina::FileEntry entry;
    // Second try, with the name the directory entry gives, for a path whose own file name was not
    // found in the list.
    if (!stamina::DxFileInfo(path.toStdString(), entry).Failed()) SelectPieceInList(QString::fromStdString(entry.Name));
}

// The target folder box is not among those emptied, so a chosen folder survives a refresh. Label
// and pieceCount_ are cleared together, as they stand for the same count.
void MergeTab::ClearMergeFields() {
    Pic88->clear();
    for (QLineEdit* box : {txtCRC32Merge, txtFileMerge, txtFileNameMerge, txtNameMerge, txtSizeMerge, txtDateMerge,
                           txtTypeMerge, txtAttrMerge})
        box->clear();
    Lab6->clear();
    pieceCount_.clear();
}

void MergeTab::SameFolderClicked(bool checked) {
    context_.Settings->Write(platform::kMergeSameFolder, checked);
    cmdBrowseMerge->setEnabled(!checked);
    // Three cases: off brings back the browsed folder; on without a piece leaves the box empty
    // until PieceSelected fills it; on with a piece shows that piece's folder.
    if (!checked) txtPathMerge->setText(targetFolder_);
    else if (txtFileMerge->text().isEmpty()) txtPathMerge->clear();
    else txtPathMerge->setText(platform::CFileInfo(txtFileMerge->text()).FilePath());
    txtFileNameMerge->setFocus();
}

void MergeTab::BrowseTarget() {
    const QString chosen = window_.Windows().BrowseForFolder(context_.LastBrowseFolder, "Please select the merge to directory");
    // An empty answer leaves the folder, the box and the setting as they were. Otherwise the slash
    // is added before storing, so box and setting hold the same form.
    if (!chosen.isEmpty()) {
        context_.LastBrowseFolder = chosen;
        targetFolder_ = shell::WithSlash(chosen);
        txtPathMerge->setText(targetFolder_);
        context_.Settings->Write(platform::kMergeOutput, targetFolder_);
    }
    txtFileNameMerge->setFocus();
}

// The name box decides: with a piece still chosen, Start comes back on and the piece is selected
// again in the list; without one, Start stays off and the list is read afresh.
void MergeTab::Activated() {
    context_.ActiveFileSide = shell::FileSide::Merge;
    if (!txtNameMerge->text().isEmpty()) {
        cmdMerge->setEnabled(true);
        window_.Page(shell::TabHost::Split)->DisableStart();
        SelectPieceInList(txtNameMerge->text());
        txtPathMerge->setFocus();
    } else {
        DisableStart();
        panel_->Reload();
    }
}

void MergeTab::Reset() {
    panel_->Reload();
    // Emptied after the reload, so that nothing the reload may put into the boxes stays.
    ClearMergeFields();
}

void MergeTab::DrivesKnown() { panel_->SetDrives(context_.DriveTable); }

void MergeTab::SaveAtExit() { panel_->StoreFolder(*context_.Settings, platform::kMergeFolder); }

// Copies the boxes into a MergeJob before the runner starts, so the join works on fixed values
// even if a box changes meanwhile. The run object is held to the end of the method, reselection
// included.
void MergeTab::StartMerge() {
    const auto run = window_.BeginRun(shell::RunCancel::AbortRequested, "A merge");
    if (!run) return;
    txtFileNameMerge->setFocus();
    // The folder gets its closing slash before it is copied into the job, and the box shows the
    // same text the runner receives.
    txtPathMerge->setText(shell::WithSlash(txtPathMerge->text()));
    MergeJob job;
    job.PiecePath = txtFileMerge->text();
    job.TargetFolder = txtPathMerge->text();
    job.TargetName = txtFileNameMerge->text();
    job.TypeText = txtTypeMerge->text();
    job.SizeText = txtSizeMerge->text();
    job.ModifiedText = txtDateMerge->text();
    job.AttributeText = txtAttrMerge->text();
    job.CountText = pieceCount_;
    job.ReplaceWarning = SSCheck1MergeWarning->isChecked();
    job.RestoreDate = SSCheck2Merge->isChecked();
    MergeRunner runner(context_, window_.Windows(), [this](const QString& text) { window_.SetStatus(text); },
                       MergeWindowPrompt(context_, window_.Windows(), window_.DriveInfoWindow(), window_.Widget()));
    const MergeOutcome outcome = runner.Run(job);
    txtCRC32Merge->setText(outcome.Crc32Text);
    if (outcome.Completed && outcome.DirectFlow) {
        // Reselecting reads the header again, which empties the status line.
        SelectPieceInList(txtNameMerge->text());
        window_.SetStatus(outcome.CompletedText);
    }
}

bool MergeTab::PrintReport(QString& pdf) {
    // A cancelled sum (or Exit during it) prints nothing.
    if (!shell::FillCrc32Box(*txtCRC32Merge, txtFileMerge->text(), window_.Windows())) return false;
    // The values are matched to the summary's fields by position, and the first nine are all
    // strings: two swapped ones would still compile and print under the wrong heading. The CRC32
    // box must already be filled at this point.
    const MergeSummary summary{txtFileMerge->text(),    txtTypeMerge->text(),     txtSizeMerge->text(),
                               txtDateMerge->text(),    txtAttrMerge->text(),     txtCRC32Merge->text(),
                               txtPathMerge->text(),    txtFileNameMerge->text(), pieceCount_,
                               SSCheck1MergeWarning->isChecked(), SSCheck2Merge->isChecked()};
    const QStringList lines = MergeSummaryLines(summary, true);
    pdf = reports::PrintSummary(context_.StartupFolder, {"Vantrel - Merge Split Summary Information - ", lines});
    return true;
}

}  // namespace merge
