// The "Backup sets" window.
#include "backup_sets_window.h"

#include "backup_sets.h"
#include "fileinfo.h"
#include "formats.h"
#include "stamina.h"
#include "window_utils.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace archive {
namespace {

// Upper limit for one listing: of 620 files, ListSets() takes the first 500 in name order.
constexpr int kMaxSets = 500;

}  // namespace

// folder_ ends with a slash because the methods below append bare file names to it.
frmBackupSet::frmBackupSet(shell::AppContext& context, platform::Shell& shell, shell::Dialogs& dialogs, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      context_(context), shell_(shell), dialogs_(dialogs), folder_(context.StartupFolder + "/BkupSet/") {
    setObjectName("frmBackupSet");
    setWindowTitle("Backup sets");
    MSFlexGrid1 = new shell::FlexGrid(this);
    MSFlexGrid1->setObjectName("MSFlexGrid1");
    MSFlexGrid1->setToolTip("Click on file name for selections - top row to sort columns");
    MSFlexGrid1->SetFormatString("<File Name" + QString(20, ' ') + "|^           Date Modified            |<Notes" +
                                 QString(200, ' ') + "|");
    cmdViewBackupSet = shell::MakeButton(this, "View", "cmdViewBackupSet", "View backup set", [this] {
        const QString set = CurrentSet();
        if (!set.isEmpty()) shell_.ViewText(set);
    });
    cmdDeleteBackupSet = shell::MakeButton(this, "Delete", "cmdDeleteBackupSet", "Delete backup set", [this] {
        const QString set = CurrentSet();
        if (set.isEmpty()) return;
        shell_.MoveToTrash(set, this);
        // The row goes only once the file is really gone, so a move that did not happen leaves the
        // list as it was. The view counts data rows from 0 and the grid counts the heading as row
        // 0, hence the + 1.
        if (!QFileInfo::exists(set)) DropGridRow(*MSFlexGrid1, MSFlexGrid1->currentIndex().row() + 1);
    });
    cmdSelectSet = shell::MakeButton(this, "Select", "cmdSelectSet", "Select backup set", [this] {
        // No message here: when the current cell names no set, the window still closes with
        // accept() and Selected() is "". Callers have to test the text, not just the dialog's
        // result.
        selected_ = CurrentSet(false);
        accept();
    });
    cmdExit = shell::MakeButton(this, "E&xit", "cmdExit", "Exit backup set", [this] { reject(); });
    // These stay disabled until a click lands on a cell that names an existing file. A later click
    // elsewhere does not disable them again, which is why the handlers ask CurrentSet() afresh.
    for (QPushButton* b : {cmdViewBackupSet, cmdDeleteBackupSet, cmdSelectSet}) b->setEnabled(false);

    connect(MSFlexGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) {
        if (col >= 0 && col <= 2) MSFlexGrid1->SortByClick(col, col, shell::FlexGrid::Order::TextAnyCase);
    });
    connect(MSFlexGrid1, &QTableView::clicked, this, [this](const QModelIndex& index) {
        const QString text = MSFlexGrid1->TextMatrix(index.row() + 1, index.column());
        // Too short to be a name ending in ".txt", so the click is ignored without a message.
        if (text.size() < 4) return;
        if (!platform::IsPlainFileName(text) || !stamina::FileExists((folder_ + text).toStdString())) {
            dialogs_.ShowError("File not found");
            return;
        }
        for (QPushButton* b : {cmdViewBackupSet, cmdDeleteBackupSet, cmdSelectSet}) b->setEnabled(true);
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {cmdViewBackupSet, cmdDeleteBackupSet, cmdSelectSet, cmdExit}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MSFlexGrid1, 1);
    layout->addLayout(buttons);
    resize(760, 360);
    // Comes last, since it fills the grid created above.
    ListSets();
}

void frmBackupSet::ListSets() {
    // A direct listing of the folder: the sets are few and the folder is small.
    QStringList names = QDir(folder_).entryList({"*.txt"}, QDir::Files | QDir::Hidden, QDir::Name);
    if (names.size() > kMaxSets) names = names.mid(0, kMaxSets);
    for (const QString& name : names) {
        stamina::FileEntry entry;
        // A file whose details cannot be read, for instance one removed since the listing, is left
        // out rather than shown with blank cells.
        if (stamina::DxFileInfo((folder_ + name).toStdString(), entry).Failed()) continue;
        const QStringList lines = ReadBackupSet(folder_ + name);
        // value(0) gives "" for an empty or unreadable file, which then shows as "No notes
        // available".
        const QString notes = BackupSetNotes(lines.value(0));
        MSFlexGrid1->AddItem(QString::fromStdString(entry.Name) + "\t" +
                             platform::GeneralDate(platform::DateFromDays(entry.Modified)) + "\t" + notes);
    }
}

QString frmBackupSet::CurrentSet(bool report) {
    const QModelIndex current = MSFlexGrid1->currentIndex();
    const QString text = current.isValid() ? MSFlexGrid1->TextMatrix(current.row() + 1, current.column()) : QString();
    // The name test runs first, so the cell's text is joined to folder_ and looked up on disk only
    // after it has passed as a plain file name.
    if (!platform::IsPlainFileName(text) || !stamina::FileExists((folder_ + text).toStdString())) {
        if (report) dialogs_.ShowError("File not found");
        return {};
    }
    return folder_ + text;
}

}  // namespace archive
