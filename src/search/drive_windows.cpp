/*
 * Shows drive facts in two dialogs that share one scheme: a constant table of captions creates the
 * value widgets in order, and Fill later puts a list of texts into them by position. frmDrive
 * reads one fixed drive once, after its constructor has returned. frmDriveInfo reads the current
 * drive at once and reads again whenever the user picks an entry in its list. Captions and texts
 * are tied by index alone, so a change to one list needs the same change in the other.
 */
#include "drive_windows.h"

#include "driveinfo.h"
#include "formats.h"
#include "stamina.h"
#include "window_utils.h"

#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace search {
namespace {

// One value label is made for each caption, in this order. The texts in frmDrive::Fill must have
// the same count and order, since the loop there indexes them without a check of its own.
const char* const kRecordLabels[] = {"Disk Size:",     "Free Space:",   "Volume Name:",   "Root Name:",
                                     "File System:",   "Volume Serial:", "Drive Type:",   "Max Name Size:",
                                     "Sector Size:",   "Cluster Size:", "Percent Used:", "Percent  Free:",
                                     "Return Value:"};
// Order and count must match the texts in frmDriveInfo::Fill. Positions 0 and 7 are also used by
// number there, for a drive that is not present.
const char* const kVolumeLabels[] = {"Volume Label:",       "Volume Serial Number:",    "Total Space:",
                                     "Total Free Space:",   "Available Free Space:",    "Maximum Filename Length:",
                                     "File System Name:",   "Drive Type:",              "Volume Compressed:",
                                     "File-Based Compression:", "Case Preserved:"};

// Turns tenths of a percent into a percent figure: 455 becomes "45.5" and 500 becomes "50".
QString PerMille(uint32_t value) { return QString::number(value / 10.0); }
QString TrueFalse(bool value) { return value ? "True" : "False"; }

}  // namespace

QString DriveTypeText(uint32_t type) {
    static const char* const names[] = {"Undetermined", "No root ID", "Removeable", "Fixed", "Remote", "CD-ROM", "Ram Disk"};
    // The type is used directly as an index into the seven names, so the bound check has to grow
    // with the table; any higher value gives an empty text.
    return type < 7 ? names[type] : QString();
}

QStringList DriveFlagLines(uint32_t flags) {
    QStringList lines{QString::fromStdString(stamina::FormatValue(flags, 7))};
    // Each pair holds a bit number, not a mask. The lines come out in the order of this table
    // rather than in bit order, so a value with bits 2 and 14 set lists the line for 14 first.
    const std::pair<int, const char*> known[] = {{0, "Case-sensitive searches"},   {1, "Alphabetic case preserved"},
                                                 {14, "Supports long file names"}, {2, "Supports Unicode file names"},
                                                 {3, "Persistent ACLs"},           {4, "Supports per-file compression"},
                                                 {15, "Entire volume compressed"}};
    for (const auto& [bit, text] : known)
        if (stamina::BitIsSet(bit, flags)) lines << text;
    return lines;
}

frmDrive::frmDrive(const QString& root, shell::Dialogs& dialogs, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      root_(root), dialogs_(dialogs) {
    setObjectName("frmDrive");
    setWindowTitle("DriveInfo");
    lblDrive = new QLabel(root_, this);
    lblDrive->setObjectName("lblDrive");
    auto* form = new QFormLayout;
    int i = 0;
    for (const char* caption : kRecordLabels) {
        auto* value = new QLabel(this);
        // The object names count up from lblValue0 in caption order, so inserting a caption
        // renames every label after it.
        value->setObjectName(QString("lblValue%1").arg(i++));
        values_.push_back(value);
        form->addRow(caption, value);
    }
    lstFlags = new QListWidget(this);
    lstFlags->setObjectName("lstFlags");
    form->addRow("Drive Flags:", lstFlags);
    cmdExit = shell::MakeButton(this, " &Exit", "cmdExit", "Exit", [this] { accept(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblDrive);
    layout->addLayout(form);
    layout->addWidget(cmdExit, 0, Qt::AlignHCenter);
    // A zero timer runs Fill only when control is back in the event loop, so the constructor
    // finishes first and a slow or failing drive does not hold it up.
    QTimer::singleShot(0, this, &frmDrive::Fill);
}

void frmDrive::Fill() {
    stamina::DriveRecord r;
    // On failure the labels and the flag list stay empty and the window stays open behind the
    // message.
    if (stamina::DxDriveInfo(root_.toStdString(), r).Failed()) {
        dialogs_.ShowError("Diskette not ready");
        return;
    }
    // The grouped text can come back empty, and the free space line then shows "0" instead of a
    // blank.
    const QString free = platform::GroupedNumber(r.FreeBytes);
    // Thirteen texts in the order of kRecordLabels. The last one is the constant success code,
    // because a failed read has already returned above.
    const QStringList texts{platform::GroupedNumber(r.TotalBytes),
                            free.isEmpty() ? QString("0") : free,
                            QString::fromStdString(r.VolumeName),
                            QString::fromStdString(r.RootName),
                            QString::fromStdString(r.FileSystemName),
                            QString::fromStdString(stamina::FormatValue(r.SerialNumber, 3)),
                            DriveTypeText(r.DriveType),
                            QString::number(r.MaxNameLength),
                            QString::number(r.SectorSize),
                            QString::number(r.ClusterSize),
                            PerMille(r.UsedPerMille),
                            PerMille(r.FreePerMille),
                            QString::number(stamina::kOk)};
    for (size_t i = 0; i < values_.size(); ++i) values_[i]->setText(texts[static_cast<qsizetype>(i)]);
    lstFlags->clear();
    lstFlags->addItems(DriveFlagLines(r.FileSystemFlags));
}

frmDriveInfo::frmDriveInfo(shell::AppContext& context, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName("frmDriveInfo");
    setWindowTitle("Volume Statistics");
    Drive1 = new QComboBox(this);
    Drive1->setObjectName("Drive1");
    // Drives of the table that are not marked as listed are left out of the choice.
    for (const shell::DriveEntry& d : context.DriveTable)
        if (d.Listed) Drive1->addItem(d.Root);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    int i = 0;
    for (const char* caption : kVolumeLabels) {
        auto* field = new QLineEdit(this);
        field->setObjectName(QString("txtField%1").arg(i++));
        field->setReadOnly(true);
        fields_.push_back(field);
        form->addRow(caption, field);
    }
    cmdExit = shell::MakeButton(this, " &Exit", "cmdExit", "Exit", [this] { accept(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Drive1);
    layout->addLayout(form);
    layout->addWidget(cmdExit, 0, Qt::AlignHCenter);
    // The activated signal comes only from a choice by the user, and also when the same entry is
    // picked again, which rereads the drive. Setting the text in code does not raise it.
    connect(Drive1, &QComboBox::activated, this, [this](int index) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        Fill(Drive1->itemText(index));
        QApplication::restoreOverrideCursor();
    });
    // A freshly made CDriveInfo supplies the starting drive. Fill is called directly, since
    // selecting the entry in code does not reach the handler above.
    const platform::CDriveInfo current;
    Drive1->setCurrentText(current.Drive());
    Fill(current.Drive());
}

void frmDriveInfo::Fill(const QString& drive) {
    platform::CDriveInfo info;
    info.SetDrive(drive);
    // Cleared before the presence check, so a drive that is not present cannot keep showing the
    // values of the one before.
    for (QLineEdit* f : fields_) f->clear();
    // Without a readable drive only the type and a bracketed hint are shown. The hint follows the
    // type number: 1 is a drive without a root, 2 a removable one and 5 a CD-ROM; other types
    // leave the first field blank.
    if (!info.Present()) {
        fields_[7]->setText(info.DriveTypeEx());
        const uint32_t type = info.DriveType();
        fields_[0]->setText(type == 1 ? "[Drive Not Mapped]" : type == 2 ? "[Disk Not Present]"
                                                            : type == 5 ? "[Disc Not Present]" : QString());
        return;
    }
    // Eleven texts in the order of kVolumeLabels. FileSystemFlag gets masks where DriveFlagLines
    // uses bit numbers: 32768 is bit 15, 16 is bit 4 and 2 is bit 1.
    const QStringList texts{info.Label(),
                            info.SerialNumberEx(),
                            platform::CDriveInfo::FormatSize(info.TotalSpace(), true),
                            platform::CDriveInfo::FormatSize(info.FreeSpace(), true),
                            platform::CDriveInfo::FormatSize(info.AvailableSpace(), true),
                            QString::number(info.MaxFilenameLength()),
                            info.FileSystem(),
                            info.DriveTypeEx(),
                            TrueFalse(info.FileSystemFlag(32768)),
                            TrueFalse(info.FileSystemFlag(16)),
                            TrueFalse(info.FileSystemFlag(2))};
    // Sizes of large disks run to many digits: the window grows to show them whole.
    for (size_t i = 0; i < fields_.size(); ++i) {
        fields_[i]->setText(texts[static_cast<qsizetype>(i)]);
        // Called after the text is set, because the width is taken from what the field holds.
        shell::WidenToText(*fields_[i]);
    }
}

}  // namespace search
