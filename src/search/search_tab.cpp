/*
 * Lets the user choose criteria and drives, runs the search and offers actions on the files found.
 * Clicking a criterion stores it and clears those it cannot go with. StartSearch checks the
 * fields, copies them into criteria_ and begins a run; a short timer then starts DriveLoop. There
 * a SearchEngine does the work and calls back with counts for the progress window and rows for the
 * grid, which is sorted once the engine returns. A click on a result opens a menu whose entries
 * act on the grid's current cell, some by passing the file to another tab.
 */
#include "search_tab.h"

#include "search_engine.h"

#include "report_printer.h"
#include "drive_windows.h"
#include "formats.h"
#include "piece_header_window.h"
#include "plain_set.h"
#include "window_utils.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace search {
namespace {

// The setting each criterion box stores, by the box's name.
const std::pair<const char*, const platform::Setting<bool>*> kBoxSettings[] = {
    {"SSOption5", &platform::kSearchBySize}, {"SSOption6", &platform::kSearchPieces},
    {"SSOption67", &platform::kSearchPlainSets}, {"SSOption7", &platform::kSearchByText}, {"Check1", &platform::kSearchMatchCase},
    {"SSOption8", &platform::kSearchByPattern}, {"SSOption9", &platform::kSearchByDate},
    {"SSOption66", &platform::kSearchInZips}};

// A box whose name is not in the table would share the size setting, so a new box needs a row
// there as well as a widget.
const platform::Setting<bool>& BoxSetting(const QString& name) {
    for (const auto& [box, setting] : kBoxSettings)
        if (name == box) return *setting;
    return platform::kSearchBySize;   // unreachable for the boxes above
}

// The same form that ParseSearchDate tries first, so dates filled in by the tab pass the checks of
// StartSearch as they stand.
QString Today() { return QDate::currentDate().toString("MM/dd/yyyy"); }

}  // namespace

SearchTab::SearchTab(shell::TabHost& window) : window_(window), context_(window.Context()) {
    auto& settings = *context_.Settings;
    // The object name doubles as the key into kBoxSettings, here and in CriterionClicked, so the
    // two must match.
    auto box = [this, &settings](const QString& caption, const char* name) {
        auto* b = new QCheckBox(caption, this);
        b->setObjectName(name);
        b->setChecked(settings.Read(BoxSetting(name)));
        return b;
    };
    SSOption5 = box("File size greater then", "SSOption5");
    SSOption6 = box("Files split with Vantrel  (File extension 001)", "SSOption6");
    SSOption67 = box("Other split sets", "SSOption67");
    SSOption7 = box("Containing text", "SSOption7");
    Check1 = box("Match case", "Check1");
    SSOption8 = box("File pattern(s)", "SSOption8");
    SSOption9 = box("Date begin ", "SSOption9");
    SSOption66 = box("Search zip files for file name", "SSOption66");
    txtFindSize = shell::MakeField(this, "txtFindSize");
    txtFileExtension = shell::MakeField(this, "txtFileExtension");
    txtFindFP = shell::MakeField(this, "txtFindFP");
    txtFindFP1 = shell::MakeField(this, "txtFindFP1");
    txtFindFP2 = shell::MakeField(this, "txtFindFP2");
    txtDateStart = shell::MakeField(this, "txtDateStart");
    txtDateEnd = shell::MakeField(this, "txtDateEnd");
    txtFindFPZipFiles = shell::MakeField(this, "txtFindFPZipFiles");
    const std::pair<QLineEdit*, const platform::Setting<QString>*> stored[] = {
        {txtFileExtension, &platform::kSearchText}, {txtFindFP, &platform::kSearchPattern},
        {txtFindFP1, &platform::kSearchPattern1}, {txtFindFP2, &platform::kSearchPattern2},
        {txtFindFPZipFiles, &platform::kSearchZipPattern}};
    // The stored text goes in before the connection is made, so loading does not write it straight
    // back. The lambda copies the pointer to the setting, which outlives the local array.
    for (const auto& [field, setting] : stored) {
        field->setText(settings.Read(*setting));
        connect(field, &QLineEdit::textChanged, this, [this, setting](const QString& text) {
            context_.Settings->Write(*setting, text);
        });
    }
    // The dates themselves are not stored, only the box is; a box that comes back ticked starts
    // with today as both ends.
    if (SSOption9->isChecked()) {
        txtDateStart->setText(Today());
        txtDateEnd->setText(Today());
    }
    txtFindSize->setText(QString::number(context_.AppliedPieceSize));
    // textEdited answers typing but not setText. One stray letter empties the whole field, and so
    // does a number above 2147483647, which toInt refuses.
    connect(txtFindSize, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        text.toInt(&ok);
        if (!ok) txtFindSize->clear();
    });
    // `clicked` comes from the user's clicks, so the setChecked calls in CriterionClicked do not
    // lead back into it. Check1 is no criterion and clears nothing, hence its own connection.
    for (QCheckBox* b : Criteria())
        connect(b, &QCheckBox::clicked, this, [this, b](bool checked) { CriterionClicked(b, checked); });
    connect(Check1, &QCheckBox::clicked, this, [this](bool checked) {
        context_.Settings->Write(platform::kSearchMatchCase, checked);
    });
    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    connect(List1, &QListWidget::itemChanged, this, &SearchTab::DriveListChanged);
    cmdFindFiles = shell::MakeButton(this, "&Start", "cmdFindFiles", "Start search", [this] { StartSearch(); });
    cmdCreateNewZip = shell::MakeButton(this, "&Build Zip", "cmdCreateNewZip", "Create new zip archive from the finds found");
    cmdCreateNewZip->hide();
    cmdDrives = shell::MakeButton(this, "&Volume Statistics", "cmdDrives", "Display volume information");
    MSFlexGrid1 = new shell::FlexGrid(this);
    MSFlexGrid1->setObjectName("MSFlexGrid1");
    MSFlexGrid1->setToolTip("Click on file name for selections - top row to sort columns");
    connect(MSFlexGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, &SearchTab::HeaderClicked);
    connect(MSFlexGrid1, &QTableView::clicked, this, &SearchTab::ResultClicked);
    connect(cmdCreateNewZip, &QPushButton::clicked, this, &SearchTab::BuildZip);
    connect(cmdDrives, &QPushButton::clicked, this, [this] {
        frmDriveInfo statistics(context_, window_.Widget());
        statistics.exec();
    });
    // Each action reads CurrentPath when it is chosen, not when the menu is built. The ones kept
    // in members are shown or hidden by ResultClicked to suit the file.
    mnuResults = new QMenu(this);
    mnuResults->setObjectName("mnuResults");
    actOpen = mnuResults->addAction("Open", this, [this] { window_.Shell().OpenFile(CurrentPath()); });
    mnuResults->addAction("Notepad", this, [this] { window_.Shell().ViewText(CurrentPath()); });
    mnuResults->addAction("Explorer", this, [this] { window_.Shell().ShowInFileManager(CurrentPath()); });
    mnuResults->addAction("Delete the file", this, [this] {
        const QString path = CurrentPath();
        window_.Shell().MoveToTrash(path, window_.Widget());
        // The row goes only once the file is gone, so a delete that was refused or failed leaves
        // it listed.
        if (!stamina::FileExists(path.toStdString())) RemoveEntry(path);
    });
    mnuResults->addAction("Clean slack bytes", this, [this] {
        const stamina::Failure failed = shell::CleanSlackRun(window_, CurrentPath());
        if (failed.Cancelled()) return;
        if (failed.Failed())
            window_.Windows().ShowError(QString::fromStdString(stamina::ErrorText(failed.Code)));
        else
            window_.SetStatus("Clean slack completed.");
    });
    mnuResults->addAction("File Properties", this, [this] { window_.Shell().ShowProperties(CurrentPath(), window_.Widget()); });
    mnuResults->addAction("OpenWith", this, [this] { window_.Shell().OpenWith(CurrentPath(), window_.Widget()); });
    mnuResults->addAction("Remove entry from list", this, [this] { RemoveEntry(CurrentPath()); });
    actSplit = mnuResults->addAction("Select for split opertion", this, [this] { HandOver(shell::TabHost::Split, {}); });
    actMerge = mnuResults->addAction("Select for merge operaton", this, [this] {
        window_.Page(shell::TabHost::Merge)->TakeFile(CurrentPath());
    });
    actHeader = mnuResults->addAction("View header information", this, [this] {
        shell::ShowHeaderWindow(context_, CurrentPath(), window_.Widget());
    });
    actUnzip = mnuResults->addAction("Select for unzip operation", this, [this] { HandOver(shell::TabHost::Unzip, "FileD"); });
    actUpdate = mnuResults->addAction("Select for zip update operation", this,
                                      [this] { HandOver(shell::TabHost::Update, "FileF"); });
    Lab4 = new QLabel(this);
    Lab4->setObjectName("Lab4");
    ClearGrid();

    auto* criteria = new QGridLayout;
    int row = 0;
    criteria->addWidget(SSOption5, row, 0);
    criteria->addWidget(txtFindSize, row, 1);
    criteria->addWidget(new QLabel("bytes:", this), row++, 2);
    criteria->addWidget(SSOption6, row++, 0, 1, 3);
    criteria->addWidget(SSOption67, row++, 0, 1, 3);
    criteria->addWidget(SSOption7, row, 0);
    criteria->addWidget(txtFileExtension, row, 1);
    criteria->addWidget(Check1, row++, 2);
    criteria->addWidget(SSOption8, row, 0);
    auto* patterns = new QHBoxLayout;
    for (QLineEdit* p : {txtFindFP, txtFindFP1, txtFindFP2}) patterns->addWidget(p);
    criteria->addLayout(patterns, row++, 1, 1, 2);
    criteria->addWidget(SSOption9, row, 0);
    auto* dates = new QHBoxLayout;
    dates->addWidget(txtDateStart);
    dates->addWidget(new QLabel("Date end", this));
    dates->addWidget(txtDateEnd);
    criteria->addLayout(dates, row++, 1, 1, 2);
    criteria->addWidget(SSOption66, row, 0);
    criteria->addWidget(txtFindFPZipFiles, row++, 1, 1, 2);
    auto* top = new QHBoxLayout;
    top->addLayout(criteria, 3);
    auto* drives = new QVBoxLayout;
    drives->addWidget(List1, 1);
    drives->addWidget(cmdDrives);
    top->addLayout(drives, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Lab4, 1);
    bottom->addWidget(cmdCreateNewZip);
    bottom->addWidget(cmdFindFiles);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(MSFlexGrid1, 1);
    layout->addLayout(bottom);
}

SearchTab::~SearchTab() = default;

// Stores the clicked box, then unticks the criteria that cannot go with it. Size, text, pattern
// and date may be combined; the zip search goes with size and date, and the set boxes only with
// each other.
void SearchTab::CriterionClicked(QCheckBox* box, bool checked) {
    auto& settings = *context_.Settings;
    settings.Write(BoxSetting(box->objectName()), checked);
    if (box == SSOption9) {
        txtDateStart->setText(checked ? Today() : QString());
        txtDateEnd->setText(checked ? Today() : QString());
    }
    if (!checked) return;
    // The two set boxes go together and exclude the same others.
    const QList<QCheckBox*> sets{SSOption6, SSOption67};
    QList<QCheckBox*> clears;
    QWidget* focus = nullptr;
    // Each box from Criteria() has a branch that sets `focus`; a new one needs its own, or
    // setFocus below would be called on null.
    if (box == SSOption5) clears = sets, focus = txtFindSize;
    if (sets.contains(box)) clears = {SSOption5, SSOption7, SSOption8, SSOption9, SSOption66}, focus = txtFindSize;
    if (box == SSOption7) clears = sets + QList<QCheckBox*>{SSOption66}, focus = txtFileExtension;
    if (box == SSOption8) clears = sets + QList<QCheckBox*>{SSOption66}, focus = txtFindFP;
    if (box == SSOption9) clears = sets, focus = txtDateStart;
    if (box == SSOption66) clears = sets + QList<QCheckBox*>{SSOption7, SSOption8}, focus = txtFindFPZipFiles;
    for (QCheckBox* other : clears) {
        if (!other->isChecked()) continue;
        // setChecked sends no `clicked`, so the setting and the date fields have to be brought in
        // line here.
        other->setChecked(false);
        settings.Write(BoxSetting(other->objectName()), false);
        if (other == SSOption9) {
            txtDateStart->clear();
            txtDateEnd->clear();
        }
    }
    focus->setFocus();
}

QList<QCheckBox*> SearchTab::Criteria() const {
    return {SSOption5, SSOption6, SSOption67, SSOption7, SSOption8, SSOption9, SSOption66};
}

void SearchTab::DrivesKnown() {
    const QString selected = context_.Settings->Read(platform::kSearchDrives);
    std::vector<std::string> roots;
    for (const shell::DriveEntry& d : context_.DriveTable)
        if (d.Kind == '3' && d.Listed && roots.size() < 32) roots.push_back(d.Root.toStdString());
    stamina::DxSortArray(roots);
    const QStringList chosen = selected.split(',', Qt::SkipEmptyParts);
    // Adding and ticking items would otherwise fire itemChanged, and DriveListChanged would
    // replace the stored selection with a half-filled list.
    const QSignalBlocker quiet(List1);
    // Filled again when drives come and go: the highlighted drive stays highlighted.
    const QString current = List1->currentItem() ? List1->currentItem()->text().section("    (", 0, 0) : QString();
    List1->clear();
    for (const std::string& root : roots) {
        stamina::DriveRecord drive;
        // A drive that gives no information is still listed, with empty brackets.
        const QString label = !stamina::DxDriveInfo(root, drive).Failed() ? QString::fromStdString(drive.VolumeName) : QString();
        auto* item = new QListWidgetItem(QString::fromStdString(root) + "    (" + label + ")", List1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        bool on = selected == platform::kAllDrives;
        for (const QString& c : chosen)
            if (c.section("    (", 0, 0) == QString::fromStdString(root)) on = true;
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        if (QString::fromStdString(root) == current) List1->setCurrentItem(item);
    }
}

// Stores the full row texts, label included. The first tick changed by the user thus turns a
// stored kAllDrives into an explicit list, even if each drive ends up ticked.
void SearchTab::DriveListChanged() {
    QStringList checked;
    for (int i = 0; i < List1->count(); ++i)
        if (List1->item(i)->checkState() == Qt::Checked) checked << List1->item(i)->text();
    context_.Settings->Write(platform::kSearchDrives, checked.join(','));
}

// Checks come first and the run begins last, so a refused field leaves no run, progress window or
// changed criteria_ behind.
void SearchTab::StartSearch() {
    auto refuse = [this](const QString& message, QWidget* focus = nullptr) {
        window_.Windows().ShowError(message);
        if (focus) focus->setFocus();
    };
    const QList<QCheckBox*> boxes = Criteria();
    if (std::none_of(boxes.begin(), boxes.end(), [](const QCheckBox* b) { return b->isChecked(); }))
        return refuse("Please select option");
    if (SSOption5->isChecked() && txtFindSize->text().isEmpty()) return refuse("Please enter size");
    if (SSOption7->isChecked() && txtFileExtension->text().isEmpty()) return refuse("Please enter the text to find");
    if (SSOption8->isChecked() && txtFindFP->text().isEmpty()) return refuse("Please enter file pattern(s)");
    SearchCriteria c;
    if (SSOption9->isChecked()) {
        txtDateStart->setText(txtDateStart->text().trimmed());
        txtDateEnd->setText(txtDateEnd->text().trimmed());
        const auto from = ParseSearchDate(txtDateStart->text()), to = ParseSearchDate(txtDateEnd->text());
        if (!from) return refuse("Start date invalid - format is mm/dd/yyyy", txtDateStart);
        if (!to) return refuse("End date invalid - format is mm/dd/yyyy", txtDateEnd);
        // Equal dates are accepted and give a range of a single day.
        if (*to < *from) return refuse("End date prior to start date", txtDateStart);
        c.From = *from;
        c.To = *to;
    }
    if (SSOption66->isChecked() && (txtFindFPZipFiles->text().isEmpty() || txtFindFPZipFiles->text() == "*.*"))
        return refuse("Please enter file name pattern example: 'r*.txt'", txtFindFPZipFiles);

    c.Size = SSOption5->isChecked();
    c.SplitSets = SSOption6->isChecked();
    c.PlainSets = SSOption67->isChecked();
    c.Text = SSOption7->isChecked();
    c.Patterns = SSOption8->isChecked();
    c.Dates = SSOption9->isChecked();
    c.ZipMembers = SSOption66->isChecked();
    bool ok = false;
    const int size = txtFindSize->text().toInt(&ok);
    if (ok) c.MinSize = size;
    c.ActivePatterns = ActivePatterns(txtFindFP->text(), txtFindFP1->text(), txtFindFP2->text());
    c.FindText = txtFileExtension->text();
    c.MatchCase = Check1->isChecked();
    c.MemberPattern = txtFindFPZipFiles->text();
    // Kept in a member, as DriveLoop runs later from the timer and gets no arguments.
    criteria_ = c;

    // `run_` holds the run until DriveLoop resets it at its end. When BeginRun gives none, nothing
    // has been shown yet and the method just leaves.
    run_ = window_.BeginRun(shell::RunCancel::AbortRequested, "A search");
    if (!run_) return;
    cmdCreateNewZip->show();
    progress_ = std::make_unique<frmLoad>(context_, window_.Widget());
    progress_->show();
    // The drive loop starts from the event loop, so that the progress window paints first.
    QTimer::singleShot(1, this, &SearchTab::DriveLoop);
}

// Runs on the window's thread and returns only when the search is over, while SearchEngine::Run
// keeps window events going so that Cancel can be clicked. Cursor, repainting, progress window and
// run are each put back at the end.
void SearchTab::DriveLoop() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Lab4->clear();
    // Rows arrive in batches during the run; painting waits until they are all in, sorted and
    // measured.
    MSFlexGrid1->setUpdatesEnabled(false);
    ClearGrid();
    if (criteria_.Text && !criteria_.FindText.isEmpty())
        context_.Settings->Write(platform::kSearchText, criteria_.FindText);
    SearchEngine engine(criteria_, context_.AppliedPieceSize);
    // Polled from the walk's and the filter's threads, so it reads the stop request and touches no
    // widget.
    engine.Cancelled = [this] { return context_.RunStop.stop_requested(); };
    engine.Scanned = [this](const QString& root, qint64 scanned) {
        if (progress_) progress_->ShowScan(root, scanned);
    };
    engine.TextSearched = [this](qint64 read, qint64 found) {
        if (progress_) progress_->ShowTextSearch(read, found);
    };
    // Like the two callbacks above, this comes on the thread that called Run, which is this one,
    // so it may use widgets directly.
    engine.Found = [this](std::vector<QStringList>& rows) { MSFlexGrid1->AddRows(rows); };
    // A copy of the drive table: it is built again when a drive comes or goes.
    const qint64 results =
        engine.Run(SearchRoots(context_.DriveTable, context_.Settings->Read(platform::kSearchDrives)));
    // Has to follow ClearGrid, which sets it to zero, and come before WidenSizeColumn, which
    // measures it.
    largest_ = engine.Largest();
    MSFlexGrid1->SortByText(0);
    WidenSizeColumn();
    MSFlexGrid1->scrollToTop();
    MSFlexGrid1->setUpdatesEnabled(true);
    Lab4->setText("Files found: " + QString::number(results));
    progress_.reset();
    QApplication::restoreOverrideCursor();
    run_.reset();
}

// Columns 7 and 8 hold the plain size and an empty cell and do not sort by a click. A click on
// column 2 compares column 7, because "1,234,567" carries separators that the plain 1234567 lacks.
void SearchTab::HeaderClicked(int col) {
    if (col < 0 || col > 6) return;
    using Order = shell::FlexGrid::Order;
    if (col == 1) MSFlexGrid1->SortByClick(1, 1, Order::Number);
    else if (col == 2) MSFlexGrid1->SortByClick(2, 7, Order::Number);
    else MSFlexGrid1->SortByClick(col, col, Order::TextAnyCase);
}

// Offers the menu for the clicked cell's text. The model counts rows from zero while TextMatrix
// has the header as row 0, hence the + 1.
void SearchTab::ResultClicked(const QModelIndex& index) {
    window_.SetStatus("");
    const QString path = MSFlexGrid1->TextMatrix(index.row() + 1, index.column());
    // A short text such as "1,234" is passed over in silence; a longer one that names no file gets
    // the message.
    if (path.size() < 8) return;
    if (!stamina::FileExists(path.toStdString())) {
        window_.SetStatus("File not found");
        return;
    }
    const QString extension = SearchExtension(QFileInfo(path).fileName());
    actOpen->setVisible(!window_.Shell().AssociatedProgram(path).isEmpty());
    actSplit->setVisible(extension != "001");
    actMerge->setVisible(extension == "001");
    actHeader->setVisible(extension == "001" && !stamina::IsPlainPiece(path.toStdString()));
    actUnzip->setVisible(extension == "ZIP");
    actUpdate->setVisible(extension == "ZIP");
    mnuResults->popup(QCursor::pos());
}

// Empty when no cell is current. The text comes from the current column too, so it is a path only
// while a cell of column 0 is current.
QString SearchTab::CurrentPath() const {
    const QModelIndex current = MSFlexGrid1->currentIndex();
    return current.isValid() ? MSFlexGrid1->TextMatrix(current.row() + 1, current.column()) : QString();
}

void SearchTab::RemoveEntry(const QString& path) {
    // Starts at 1 to leave the header alone. Only the first match goes: removing it moves the
    // later rows up, so `r` would no longer fit them.
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r)
        if (MSFlexGrid1->TextMatrix(r, 0).compare(path, Qt::CaseInsensitive) == 0) {
            MSFlexGrid1->RemoveItem(r);
            return;
        }
}

// The existence test comes first, so a file that has gone enters neither the recent list nor the
// other tab.
void SearchTab::HandOver(shell::TabHost::Tab tab, const QString& recentList) {
    const QString path = CurrentPath();
    if (!stamina::FileExists(path.toStdString())) {
        window_.SetStatus("File not found");
        return;
    }
    if (!recentList.isEmpty()) shell::AddTheEntry(path, (*context_.Recent)[recentList]);
    window_.Page(tab)->TakeFile(path);
}

// Files deleted or moved since the search are left out; the rest go to the zip tab in the grid's
// order.
void SearchTab::BuildZip() {
    txtFindSize->setFocus();
    MSFlexGrid1->scrollToTop();
    QStringList found;
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r)
        if (stamina::FileExists(MSFlexGrid1->TextMatrix(r, 0).toStdString())) found << MSFlexGrid1->TextMatrix(r, 0);
    window_.Page(shell::TabHost::Zip)->TakeFiles(found);
}

void SearchTab::ClearGrid() {
    MSFlexGrid1->SetFormatString(SearchGridFormat());
    largest_ = 0;
}

void SearchTab::WidenSizeColumn() {
    // The cell keeps the style's focus margin free on each side of its text.
    const int margin = MSFlexGrid1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, MSFlexGrid1) + 1;
    // The margin counts twice, once per side: a style metric of 2 gives a margin of 3 and 6 extra
    // pixels. A column that is already wide enough keeps its width.
    const int needed = MSFlexGrid1->fontMetrics().horizontalAdvance(platform::GroupedNumber(largest_)) + 2 * margin;
    if (needed > MSFlexGrid1->columnWidth(2)) MSFlexGrid1->setColumnWidth(2, needed);
}

// Each call puts the applied piece size back into the field, over anything typed before.
void SearchTab::Activated() {
    txtFindSize->setText(QString::number(context_.AppliedPieceSize));
    txtFindSize->setFocus();
}

void SearchTab::Reset() {
    Lab4->clear();
    ClearGrid();
}

bool SearchTab::PrintReport(QString& pdf) {
    pdf = reports::PrintGridReport(context_.StartupFolder, *MSFlexGrid1, reports::GridMember::Search);
    return true;
}

}  // namespace search
