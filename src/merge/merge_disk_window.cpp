// The "Merge file(s)" window.
#include "merge_disk_window.h"

#include "formats.h"
#include "merge_plan.h"
#include "stamina.h"
#include "warning_colour.h"
#include "window_utils.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

namespace merge {
namespace {

// Also serves as a state: Refresh stores it in the context's ErrorMessage, and Start and
// DriveInformation compare against it. All of them must keep using this constant.
const QString kNotReady = "Diskette not ready";
// The listing shows the first 101 entries of the disk.
constexpr size_t kListed = 101;

QLabel* Red(QWidget* owner, const char* name) {
    auto* label = new QLabel(owner);
    label->setObjectName(name);
    shell::ShowAsWarning(*label);
    return label;
}

}  // namespace

// The request is copied, but the context and dialogs are held by reference and must outlive the
// window. Each button either refreshes the listing or ends the window with a letter in answer_,
// which the caller reads after exec returns.
frmMerge::frmMerge(const DisketteRequest& request, shell::AppContext& context, shell::Dialogs& dialogs,
                   std::function<void(const QString&)> driveInfo, QWidget* owner)
    : QDialog(owner), request_(request), context_(context), dialogs_(dialogs), driveInfo_(std::move(driveInfo)) {
    setObjectName("frmMerge");
    setWindowTitle("Merge file(s)");
    shell::RemoveCloseCommand(*this);
    // Stands until Cancel or Start replaces it, so a window that ends in another way is told apart
    // from both.
    answer_.Result = "R";

    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_DriveFDIcon).pixmap(32, 32));
    lblPrompt = new QLabel(request_.Prompt, this);
    lblPrompt->setObjectName("lblPrompt");
    lblExpected = new QLabel(request_.ExpectedPiecePath, this);
    lblExpected->setObjectName("lblExpected");
    lblTarget = new QLabel(request_.TargetPath, this);
    lblTarget->setObjectName("lblTarget");
    lstFiles = new QListWidget(this);
    lstFiles->setObjectName("lstFiles");
    lstFiles->setToolTip("List of files on the diskette (Click on file name for options)");
    // Rows are in name order, not in the order read from the disk. The first row that Refresh
    // falls back to is therefore the first by name.
    lstFiles->setSortingEnabled(true);
    lblPosition = Red(this, "lblPosition");
    lblDate = Red(this, "lblDate");
    lblName = Red(this, "lblName");
    cmdView = shell::MakeButton(this, "&Refresh", "cmdView", "View contents of the diskette", [this] { Refresh(); });
    cmdDriveInfo = shell::MakeButton(this, "Drive&Info", "cmdDriveInfo", "Display drive information for the diskette",
                                     [this] { DriveInformation(); });
    cmdCancel = shell::MakeButton(this, "&Cancel", "cmdCancel", "Cancel file merge", [this] {
        // Set before reject, since the caller reads the answer as soon as the window ends.
        answer_.Result = "C";
        reject();
    });
    cmdOK = shell::MakeButton(this, "&Start", "cmdOK", "Start file merge", [this] { Start(); });

    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addWidget(lblPrompt, 1);
    auto* listing = new QGridLayout;
    listing->addWidget(new QLabel("File(s) on diskette:", this), 0, 0);
    listing->addWidget(lstFiles, 1, 0, 4, 1);
    listing->addWidget(new QLabel("Merge header information:", this), 0, 1);
    listing->addWidget(lblPosition, 1, 1);
    listing->addWidget(lblDate, 2, 1);
    listing->addWidget(lblName, 3, 1);
    listing->setRowStretch(4, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {cmdView, cmdDriveInfo, cmdCancel, cmdOK}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(new QLabel("Diskette should contain file:", this));
    layout->addWidget(lblExpected);
    layout->addWidget(new QLabel("Target file:", this));
    layout->addWidget(lblTarget);
    layout->addLayout(listing, 1);
    layout->addLayout(buttons);

    // Selecting a row in code does not raise itemClicked, so Refresh has to call ShowHeaderOf
    // itself.
    connect(lstFiles, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { ShowHeaderOf(item->text()); });
    // Has to come after the list and the labels are made, because it fills them.
    Refresh();
    lstFiles->setFocus();
}

void frmMerge::Refresh() {
    context_.ErrorMessage.clear();
    lstFiles->clear();
    std::vector<stamina::FileEntry> entries;
    const stamina::Result<int> count = stamina::DxReadDirectory(request_.Pattern.toStdString(), entries, -1);
    if (count.Failed()) {
        // Any read failure becomes this one text for the callers; the list row shows the engine's
        // own reason.
        context_.ErrorMessage = kNotReady;
        lstFiles->addItem("Error: " + QString::fromStdString(stamina::ErrorText(count.Why.Code)));
        return;
    }
    // A real diskette holds one piece, so its first entry must be the one asked for. A
    // stick or network folder may hold the whole set and more besides: there the piece
    // is picked by its exact name, listed even when it sorts after the listed entries.
    const QString expected = ExpectedName();
    QListWidgetItem* picked = nullptr;
    for (size_t i = 0; i < entries.size(); ++i) {
        const QString name = QString::fromStdString(entries[i].Name);
        const bool wanted = !request_.OnePiecePerDisk && !picked && name == expected;
        // With 150 entries and the wanted piece at index 120, indexes 0 to 100 are listed, 120 is
        // added and the rest are skipped, which makes 102 rows.
        if (i >= kListed && !wanted) continue;
        auto* item = new QListWidgetItem(name, lstFiles);
        if (wanted) picked = item;
    }
    if (lstFiles->count() == 0) return;
    // On a real diskette this is the normal way. Elsewhere it means the expected piece is absent,
    // and Start will refuse the row by its name.
    if (!picked) picked = lstFiles->item(0);
    lstFiles->setCurrentItem(picked);
    ShowHeaderOf(picked->text());
}

// Root "A:/" and path "A:/big.002" give "big.002". A path outside the root gives an empty name,
// which matches no listed file, so Start refuses.
QString frmMerge::ExpectedName() const {
    return request_.ExpectedPiecePath.startsWith(request_.Root) ? request_.ExpectedPiecePath.mid(request_.Root.size())
                                                                : QString();
}

// Sets headerValid_ together with the labels. Start compares the position label and copies all
// three into the answer, so their texts are data as well as display.
void frmMerge::ShowHeaderOf(const QString& name) {
    stamina::SplitHeader header{};
    headerValid_ = ReadSplitHeader(request_.Root + name, header);
    if (!headerValid_) {
        lblPosition->setText("Invalid Vantrel merge file");
        lblDate->clear();
        lblName->clear();
        return;
    }
    lblPosition->setText(PiecePosition(header));
    lblDate->setText(HeaderDateGeneral(header));
    lblName->setText(OriginalName(header));
}

void frmMerge::DriveInformation() {
    // Reads the disk again, since it may have been taken out after the last listing.
    Refresh();
    if (context_.ErrorMessage == kNotReady) {
        dialogs_.ShowError(kNotReady);
        return;
    }
    if (driveInfo_) driveInfo_(request_.Root);
}

void frmMerge::Start() {
    // The disk may have been changed since it was listed. This also selects a row anew, so the
    // piece checked below is the one Refresh picks, not the one last clicked.
    Refresh();
    auto refuse = [this](const QString& message) {
        dialogs_.ShowError(message);
        lstFiles->setFocus();
    };
    // Tested first, because a failed listing would otherwise be reported as a wrong file name.
    if (context_.ErrorMessage == kNotReady) return refuse(kNotReady);
    const QString expected = ExpectedName();
    QListWidgetItem* piece = lstFiles->currentItem();
    if (!piece || piece->text() != expected) return refuse("File name mismatch should be " + expected);
    // Catches a piece that was renamed: the name fits, but its header gives another position. The
    // texts are compared as shown, so ExpectedSequence must be worded exactly as PiecePosition
    // words it.
    if (!headerValid_ || lblPosition->text() != request_.ExpectedSequence)
        return refuse(shell::NamingFile(request_.Root + piece->text(),
                                        "Sequence number mismatch should be " + request_.ExpectedSequence));
    stamina::DriveRecord drive;
    // The last check that can refuse. The answer is filled after it, so a refused start leaves the
    // result at "R" and the window open for another disk.
    if (stamina::DxDriveInfo(request_.Root.toStdString(), drive).Failed()) return refuse(kNotReady);
    answer_.Serial = platform::SerialNumberEx(drive.SerialNumber);
    answer_.VolumeName = QString::fromStdString(drive.VolumeName);
    answer_.Position = lblPosition->text();
    answer_.Date = lblDate->text();
    answer_.Name = lblName->text();
    answer_.Result = "O";
    accept();
}

// The returned function keeps references to the context and dialogs, so both must outlive it;
// driveInfo and the owner pointer are copied. Each call opens a new window, waits for it to end
// and returns a copy of its answer.
MergePrompt MergeWindowPrompt(shell::AppContext& context, shell::Dialogs& dialogs,
                              std::function<void(const QString&)> driveInfo, QWidget* owner) {
    return [&context, &dialogs, driveInfo, owner](const DisketteRequest& request) {
        frmMerge window(request, context, dialogs, driveInfo, owner);
        window.exec();
        return window.Answer();
    };
}

}  // namespace merge
