#include "archive_contents.h"

#include "formats.h"
#include "stamina.h"
#include "unzip_plan.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace archive {

ArchiveContents::ArchiveContents(const QString& grid, const QString& tip, QWidget* parent) : QWidget(parent) {
    grid_ = new shell::FlexGrid(this);
    grid_->setObjectName(grid);
    grid_->setToolTip(tip);
    auto total = [this, &grid](const QString& part) {
        auto* label = new QLabel("0", this);
        label->setObjectName(grid + part);
        return label;
    };
    files_ = total("Files");
    zipSize_ = total("ZipSize");
    unzipSize_ = total("UnzipSize");
    auto* totals = new QHBoxLayout;
    totals->addWidget(new QLabel("# Files:", this));
    totals->addWidget(files_);
    totals->addWidget(new QLabel("Zip size:", this));
    totals->addWidget(zipSize_);
    totals->addWidget(new QLabel("Unzip size:", this));
    totals->addWidget(unzipSize_);
    totals->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_, 1);
    layout->addLayout(totals);
    Reset();
}

void ArchiveContents::Clear() {
    grid_->setUpdatesEnabled(false);
    grid_->SetFormatString(ArchiveGridFormat());
    grid_->setUpdatesEnabled(true);
    grid_->repaint();
    // The rows of the listing come without repainting one by one.
    grid_->setUpdatesEnabled(false);
}

bool ArchiveContents::List(CorvZip& control, const QString& archive, shell::Dialogs& dialogs) {
    Clear();
    if (!stamina::FileExists(archive.toStdString())) {
        dialogs.ShowError("Zip file not found");
        grid_->setUpdatesEnabled(true);
        return false;
    }
    // Rows go to this grid only while this listing runs.
    const auto rows = connect(&control, &CorvZip::ZipFileInformation, this,
                              [this](QString& name, int& day, int& month, int& year, int& hour, int& minute,
                                     int& second, QString& crc, int& signature, int& version, int& compressed,
                                     int& uncompressed, int& ratio, int& type) {
                                  grid_->AddItem(ArchiveGridRow({name, crc, day, month, year, hour, minute, second,
                                                                 signature, version, compressed, uncompressed, ratio,
                                                                 type}));
                              });
    const bool listed = control.GetZipInfo(archive);
    disconnect(rows);
    if (listed) {
        files_->setText(platform::GroupedNumber(control.NumberOfFiles()));
        zipSize_->setText(platform::GroupedNumber(control.TotalCompressedSize()));
        unzipSize_->setText(platform::GroupedNumber(control.TotalUncompressedSize()));
        grid_->SortByText(0);
        grid_->scrollToTop();
    }
    grid_->setUpdatesEnabled(true);
    return listed;
}

void ArchiveContents::Reset() {
    Clear();
    grid_->setUpdatesEnabled(true);
    for (QLabel* label : {files_, zipSize_, unzipSize_}) label->setText("0");
}

}  // namespace archive
