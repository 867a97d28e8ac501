/*
 * Lays out the compare page and runs one compare at a time from it. The two path boxes are the
 * input: StartCompare hands their texts to a CompareRunner and shows what comes back. The
 * original's path box also feeds ShowOriginal, so the path has to be in the box before that method
 * is called. No path or result is kept outside the widgets, which is why the printed report and
 * Reset work on the boxes alone.
 */
#include "compare_tab.h"

#include "history.h"
#include "report_printer.h"
#include "compare_runner.h"
#include "fileinfo.h"
#include "formats.h"
#include "merge_disk_window.h"
#include "merge_plan.h"
#include "stamina.h"
#include "window_utils.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace merge {
// The button handlers read the boxes when they are clicked, not when they are made. That is why
// the CRC-32 button may use txtCompareMergeFiles, which is created a few lines after it.
CompareTab::CompareTab(shell::TabHost& window) : window_(window), context_(window.Context()) {
    txtNameCompare = shell::MakeField(this, "txtNameCompare", "File name to compare", true);
    cmdBrowseCompare = shell::MakeButton(this, "Bro&wse", "cmdBrowseCompare", "Browse for the orginial file to compare", [this] {
        const QString chosen =
            window_.Windows().OpenFile("Vantrel - Browse for the original file to compare.", "All Files (*.*)|*.*");
        // Without a choice the earlier file and its details stay as they are.
        if (chosen.isEmpty()) return;
        txtNameCompare->setText(chosen);
        ShowOriginal();
    });
    Pic90 = new QLabel(this);
    Pic90->setObjectName("Pic90");
    Pic90->setFixedSize(32, 32);
    txtSizeCompare = shell::MakeField(this, "txtSizeCompare", {}, true);
    txtTypeCompare = shell::MakeField(this, "txtTypeCompare", {}, true);
    txtDateCompare = shell::MakeField(this, "txtDateCompare", {}, true);
    txtAttrCompare = shell::MakeField(this, "txtAttrCompare", {}, true);
    txtCRC32Compare = shell::MakeField(this, "txtCRC32Compare", {}, true);
    cmdGetCRC32ValueC = shell::MakeButton(this, "...", "cmdGetCRC32ValueC", "Get CRC32 value", [this] {
        txtCompareMergeFiles->setFocus();
        shell::GetCrc32Value(window_, *txtCRC32Compare, txtNameCompare->text());
    });
    cmdGetCRC32ValueC->setFixedWidth(28);
    txtCompareMergeFiles = shell::MakeField(this, "txtCompareMergeFiles", "File name to compare - Ext. 001", true);
    cmdBrowseCompare001 =
        shell::MakeButton(this, "&Browse", "cmdBrowseCompare001", "Browse for the split files to compare", [this] {
            const QString chosen =
                window_.Windows().OpenFile("Vantrel - Browse for the split files to compare.", "Vantrel files (*.001)|*.001");
            if (chosen.isEmpty()) return;
            // The path goes into the box before the check, and the check just reports: a refused
            // piece stays in the box, and a compare would be started with it.
            txtCompareMergeFiles->setText(chosen);
            stamina::PlainSet plain;
            stamina::Failure why;
            const ComparedSet set = SetOfPiece(chosen, plain, why);
            // Ours and Plain pass without a message. Invalid has a fixed text, while Broken is
            // explained by the reason SetOfPiece left in `why`.
            if (set == ComparedSet::Invalid)
                window_.Windows().ShowError(shell::NamingFile(chosen, "Invalid Vantrel merge file"));
            else if (set == ComparedSet::Broken)
                shell::ReportFailure(window_.Windows(), why);
        });
    txtCompareResults = shell::MakeField(this, "txtCompareResults", {}, true);
    cmdCompare = shell::MakeButton(this, " &Compare", "cmdCompare", "Start the file compare operation",
                                   [this] { StartCompare(); });

    auto* original = new QFormLayout;
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(txtNameCompare, 1);
    nameRow->addWidget(cmdBrowseCompare);
    original->addRow(new QLabel("Original file from the split operation:", this));
    original->addRow(nameRow);
    auto* iconRow = new QHBoxLayout;
    iconRow->addWidget(Pic90);
    iconRow->addStretch();
    original->addRow(iconRow);
    original->addRow("Size:", txtSizeCompare);
    original->addRow("Type:", txtTypeCompare);
    original->addRow("Modified:", txtDateCompare);
    original->addRow("Attribute:", txtAttrCompare);
    auto* crcRow = new QHBoxLayout;
    crcRow->addWidget(txtCRC32Compare, 1);
    crcRow->addWidget(cmdGetCRC32ValueC);
    original->addRow("CRC32:", crcRow);
    auto* pieceRow = new QHBoxLayout;
    pieceRow->addWidget(txtCompareMergeFiles, 1);
    pieceRow->addWidget(cmdBrowseCompare001);
    auto* resultRow = new QHBoxLayout;
    resultRow->addWidget(txtCompareResults, 1);
    resultRow->addWidget(cmdCompare);
    // This layout belongs to the page, and the rows made above without a parent get their owner
    // when they are added to it or to one of its rows.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(original);
    layout->addWidget(new QLabel("First merge file extension '001' from the split operation:", this));
    layout->addLayout(pieceRow);
    layout->addWidget(new QLabel("Results of the compare operation:", this));
    layout->addLayout(resultRow);
    layout->addStretch();
}

// The split side names an original file, and any other side the first piece. Just the path is set
// here; the original's details follow when Activated calls ShowOriginal.
void CompareTab::FileChosenElsewhere(shell::FileSide side, const QString& path) {
    (side == shell::FileSide::Split ? txtNameCompare : txtCompareMergeFiles)->setText(path);
}

// Reads everything afresh from the path in the box. A missing file gets an empty size and date
// instead of a zero size and a meaningless day.
void CompareTab::ShowOriginal() {
    const QString path = txtNameCompare->text();
    const platform::CFileInfo info(path);
    txtSizeCompare->setText(info.FileExists() ? platform::FormatFileSize(info.FileSize()) : QString());
    txtDateCompare->setText(info.FileExists() ? platform::FormatFileDate(info.ModifyTime()) : QString());
    txtTypeCompare->setText(info.TypeName());
    Pic90->setPixmap(info.hIcon().pixmap(32, 32));
    stamina::FileEntry entry;
    // The attributes come from a separate engine call that can fail by itself; nine dashes then
    // stand for no attributes.
    txtAttrCompare->setText(!stamina::DxFileInfo(path.toStdString(), entry).Failed()
                                ? QString::fromStdString(stamina::AttributeText(entry.Mode))
                                : QString("---------"));
    // Reading a large file for its checksum is left to the button or the compare. The old value is
    // dropped because it may not belong to the file now described.
    txtCRC32Compare->clear();
}

// Files may have come or gone while another page was in front. An original that still exists has
// its details read again, which also empties its CRC-32 box; a piece that is gone loses its path,
// while a missing original keeps its name.
void CompareTab::Activated() {
    if (!txtNameCompare->text().isEmpty() && stamina::FileExists(txtNameCompare->text().toStdString())) ShowOriginal();
    if (!txtCompareMergeFiles->text().isEmpty() && !stamina::FileExists(txtCompareMergeFiles->text().toStdString()))
        txtCompareMergeFiles->clear();
    txtNameCompare->setFocus();
}

void CompareTab::Reset() {
    Pic90->clear();
    for (QLineEdit* box : {txtNameCompare, txtSizeCompare, txtTypeCompare, txtDateCompare, txtAttrCompare,
                           txtCRC32Compare, txtCompareMergeFiles, txtCompareResults})
        box->clear();
}

void CompareTab::StartCompare() {
    // The run object lives until this method returns, so it covers the whole compare. When no run
    // is granted, the earlier result stays on the page.
    const auto run = window_.BeginRun(shell::RunCancel::AbortRequested, "A compare");
    if (!run) return;
    txtCompareMergeFiles->setFocus();
    // Emptied before the work starts, so that a compare that stops early does not leave the
    // previous verdict beside the new paths.
    txtCompareResults->clear();
    CompareRunner runner(context_, window_.Windows(), [this](const QString& text) { window_.SetStatus(text); },
                         MergeWindowPrompt(context_, window_.Windows(), window_.DriveInfoWindow(), window_.Widget()));
    const CompareOutcome outcome = runner.Run(txtNameCompare->text(), txtCompareMergeFiles->text());
    // A compare that did not finish has no checksum to show, so the CRC-32 box keeps what it held.
    if (!outcome.Compared) return;
    txtCRC32Compare->setText(outcome.OriginalCrc);
    txtCompareResults->setText(outcome.Result);
}

bool CompareTab::PrintReport(QString& pdf) {
    // The report is made from the boxes as they stand, so before any compare its result line has
    // no value.
    pdf = reports::PrintSummary(context_.StartupFolder,
                                {"Vantrel - Compare results - ",
                                 {shell::HistoryLabel("Original file", txtNameCompare->text()),
                                  shell::HistoryLabel("First split file", txtCompareMergeFiles->text()),
                                  shell::HistoryLabel("Results", txtCompareResults->text())}});
    return true;
}

}  // namespace merge
