// The "QuickSplit" window.
#include "quick_split_window.h"

#include "off_thread.h"
#include "piece_sizes.h"
#include "plain_set.h"
#include "quick_split.h"
#include "split_plan.h"
#include "startup.h"
#include "stamina.h"
#include "warning_colour.h"
#include "window_utils.h"

#include <QApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <stop_token>

namespace split {
namespace {

// Also serves as a marker: ShowCount() clears the message label only while it holds exactly this
// text, so a result message stays when another good size is typed.
const QString kSizePrompt = "Select the desired file split size";

}  // namespace

// Builds the window from a copy of the file's details. The host, and the context and dialogs
// obtained from it, are kept as references and must outlive the window.
frmQuickSplit::frmQuickSplit(const QuickSplitFileInfo& file, shell::TabHost& host, QWidget* owner)
    : QDialog(owner), file_(file), host_(host), context_(host.Context()), dialogs_(host.Windows()) {
    setObjectName("frmQuickSplit");
    setWindowTitle("QuickSplit");
    auto text = [this](const QString& value, const char* name) {
        auto* l = new QLabel(value, this);
        l->setObjectName(name);
        return l;
    };
    auto* icon = new QLabel(this);
    icon->setPixmap(file_.Icon.pixmap(32, 32));
    txtTarget = new QLineEdit(this);
    txtTarget->setObjectName("txtTarget");
    txtTarget->setReadOnly(true);
    // An empty answer leaves the target as it was. A chosen folder is stored at once, not only
    // when the window closes.
    cmdBrowse = shell::MakeButton(this, "&Browse", "cmdBrowse", "Browse for the split to directory", [this] {
        const QString chosen = dialogs_.BrowseForFolder(context_.LastBrowseFolder, "Please select the split to directory");
        if (chosen.isEmpty()) return;
        context_.LastBrowseFolder = chosen;
        txtTarget->setText(shell::WithSlash(chosen));
        context_.Settings->Write(platform::kQuickTarget, txtTarget->text());
    });
    txtSize = new QLineEdit(this);
    txtSize->setObjectName("txtSize");
    txtSize->setToolTip("The size of the split files");
    txtCount = new QLineEdit("1", this);
    txtCount->setObjectName("txtCount");
    txtCount->setReadOnly(true);
    txtCount->setToolTip("The number of split files");
    optBaud1 = new QRadioButton("28.8 Kbps", this);
    optBaud2 = new QRadioButton("33.6 Kbps", this);
    optBaud3 = new QRadioButton("56.0 Kbps", this);
    optBaud1->setObjectName("optBaud1");
    optBaud2->setObjectName("optBaud2");
    optBaud3->setObjectName("optBaud3");
    txtTime = new QLineEdit(this);
    txtTime->setObjectName("txtTime");
    txtTime->setReadOnly(true);
    lblMessage = text(kSizePrompt, "lblMessage");
    lblMessage->setAlignment(Qt::AlignCenter);
    shell::ShowAsWarning(*lblMessage);
    prgCopy = new QProgressBar(this);
    prgCopy->setObjectName("prgCopy");
    prgCopy->setRange(0, 100);
    cmdStart = shell::MakeButton(this, "&Start", "cmdStart", "Start QuickSplit", [this] { Start(); });
    // accept() ends in done(), so Exit stores the settings and, during a copy, stops it. That is
    // why Start() leaves this button enabled.
    cmdExit = shell::MakeButton(this, "E&xit", "cmdExit", "Exit QuickSplit", [this] { accept(); });

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(text(file_.Path, "lblPath"), 1);
    auto* form = new QFormLayout;
    form->addRow("Size:", text(file_.SizeText, "lblSize"));
    form->addRow("Type:", text(file_.TypeText, "lblType"));
    form->addRow("Modified:", text(file_.ModifiedText, "lblModified"));
    form->addRow("Attribute:", text(file_.AttributeText, "lblAttribute"));
    auto* targetRow = new QHBoxLayout;
    targetRow->addWidget(txtTarget, 1);
    targetRow->addWidget(cmdBrowse);
    form->addRow("Target split directory", targetRow);
    form->addRow("Size(bytes) of splits:", txtSize);
    form->addRow("# Splits:", txtCount);
    auto* baud = new QHBoxLayout;
    for (QRadioButton* b : {optBaud1, optBaud2, optBaud3}) baud->addWidget(b);
    form->addRow("Baud:", baud);
    form->addRow(txtTime);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdStart);
    buttons->addWidget(cmdExit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(form);
    layout->addWidget(lblMessage);
    layout->addWidget(prgCopy);
    layout->addLayout(buttons);

    // textEdited fires for typing only, not for setText(), so code that fills the size box has to
    // call ShowCount() itself, as the delayed load below does.
    connect(txtSize, &QLineEdit::textEdited, this, &frmQuickSplit::ShowCount);
    for (QRadioButton* b : {optBaud1, optBaud2, optBaud3}) connect(b, &QRadioButton::clicked, this, &frmQuickSplit::ShowCount);
    // The stored values come one tick after the window has loaded.
    QTimer::singleShot(0, this, [this] {
        auto& settings = *context_.Settings;
        txtTarget->setText(settings.ReadText(platform::kQuickTarget, file_.TargetFolder));
        txtSize->setText(settings.ReadText(platform::kQuickSize, file_.PieceSize));
        // Any stored value other than 2 or 3 selects the first button, so one option is checked
        // after loading.
        const int baud = settings.Read(platform::kQuickBaud);
        (baud == 2 ? optBaud2 : baud == 3 ? optBaud3 : optBaud1)->setChecked(true);
        // The length must be known before ShowCount(), which derives the piece count from it. It
        // is read once and not refreshed while the window is open.
        length_ = QFileInfo(file_.Path).size();
        ShowCount();
        txtSize->setFocus();
    });
}

int frmQuickSplit::BaudOption() const { return optBaud2->isChecked() ? 2 : optBaud3->isChecked() ? 3 : 1; }

// Parsed afresh at each call. Callers test for a result below 1, which covers both -1 for
// unreadable text and a size of zero.
int64_t frmQuickSplit::TypedSize() const {
    // The one reading of sizes the Split tab's box has: "2M", "700MB", "1.5GiB", presets.
    return stamina::ParsePieceSize(txtSize->text().trimmed().toStdString());
}

void frmQuickSplit::ShowCount() {
    const int64_t size = TypedSize();
    // The prompt stays while no good size is typed.
    if (size < 1) {
        // Emptied so that the count and time of an earlier good size do not stand beside a bad
        // one.
        for (QLineEdit* box : {txtCount, txtTime}) box->clear();
        if (!copying_) lblMessage->setText(kSizePrompt);
        return;
    }
    if (lblMessage->text() == kSizePrompt) lblMessage->clear();
    txtCount->setText(QString::number(QuickPieceCount(length_, size)));
    // The time is for one piece of the typed size at the chosen speed; the length of the whole
    // file plays no part in it.
    txtTime->setText(TransferTimeText(TransferSeconds(size, BaudOption())));
}

// Checks the input, plans the output names, asks about files in the way, copies on a worker thread
// and then reports. Each refusal returns before the window's state is changed, so only the part
// after the last question has anything to restore.
void frmQuickSplit::Start() {
    // One run at a time: a second Start while the pieces are copied would cut another set.
    const auto run = host_.BeginRun(shell::RunCancel::AbortRequested, "A QuickSplit");
    if (!run || copying_) return;
    if (!stamina::FileExists(file_.Path.toStdString())) return dialogs_.ShowError("File not found");
    // Read once and used for the limit, the plan and the copy, so all three agree.
    const int64_t size = TypedSize();
    // A piece size below one byte never starts.
    if (size < 1) return dialogs_.ShowError(kSizePrompt);
    // Piece names end in three digits, .001 to .999. A file of 10,000 bytes in pieces of 10 would
    // need 1000 and is refused; pieces of 11 bytes fit.
    if (QuickPieceCount(length_, size) >= 1000) return dialogs_.ShowError("Max file splits is 999");
    const QString target = shell::WithSlash(txtTarget->text());
    if (shell::DriveKindInTable(context_.DriveTable, target) != '3')
        return dialogs_.ShowError("Can split files to fixed drives only");
    // Done after the drive check, so a refused target gets no new folder, and before the plan,
    // which depends on what the folder already holds.
    stamina::MakePath(target.toStdString());
    const QuickOutputs outputs = PlanQuickOutputs(file_.Path, target, size);
    // Tested before the question about other files, so no answer there can let the pieces
    // overwrite their own source.
    if (outputs.SourceAmongPieces)
        return dialogs_.ShowError("The pieces would be written over the file being split: choose another folder");
    if (!outputs.Foreign.isEmpty()) {
        QStringList lines{"These files in " + target, "were not written by QuickSplit for " + file_.Name + ":"};
        for (const QString& path : outputs.Foreign) lines << QFileInfo(path).fileName();
        lines << " " << "Replace them with the pieces?";
        // Only "y" goes on; any other answer, including a closed question, keeps the files.
        if (dialogs_.AskSummary({"QuickSplit", lines, "Replace the files with the pieces", "Keep the files"}) != "y") {
            lblMessage->setText("QuickSplit cancelled: the files are kept.");
            return;
        }
    }
    prgCopy->setValue(0);
    // From here to the restoring lines below there must be no early return: the wait cursor, the
    // disabled fields and copying_ would all stay set.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The fields the copy was planned from stay as they are until it ends.
    const QList<QWidget*> fields{cmdStart, cmdBrowse, txtSize, optBaud1, optBaud2, optBaud3};
    for (QWidget* field : fields) field->setEnabled(false);
    // Makes done() put off closing. The worker uses locals of this call by reference, so the call
    // has to finish before the window goes.
    copying_ = true;
    // The copy runs on a worker thread; the bar follows it a few times a second.
    std::atomic<int> copied{0};
    QTimer showing;
    // Widgets may be touched on the GUI thread only, so the worker just stores a number in the
    // atomic and this timer carries it to the bar. It fires only while events are being processed
    // during the copy.
    connect(&showing, &QTimer::timeout, this, [&] { prgCopy->setValue(copied); });
    showing.start(50);
    int count = 0;
    const std::stop_token stop = context_.RunStop.get_token();
    const int result = shell::OffThread([&] {
        // Runs on the worker: keep it to the atomic and the stop token. Returning false makes
        // QuickSplitFile() end with 5.
        return QuickSplitFile(file_.Path, outputs, size, count, [&](int percent) {
            copied = percent;
            return !stop.stop_requested();
        });
    });
    showing.stop();
    // The last value may have arrived after the timer's final tick.
    prgCopy->setValue(copied);
    // Has to be cleared before the queued close below runs, or done() would put the closing off
    // again.
    copying_ = false;
    for (QWidget* field : fields) field->setEnabled(true);
    // Queued so that done() runs from the event loop and not in the middle of this call. The test
    // is >= 0 because 0 is a real result, QDialog::Rejected; -1 means no close is waiting.
    if (closeAfterCopy_ >= 0) QMetaObject::invokeMethod(this, [this] { done(closeAfterCopy_); }, Qt::QueuedConnection);
    QApplication::restoreOverrideCursor();
    // Replaces the planned count with the pieces really written, which after a stop or an error
    // can be fewer.
    txtCount->setText(QString::number(count));
    if (result == 5) {
        lblMessage->setText("QuickSplit cancelled: " + QString::number(count) + " of " +
                            QString::number(outputs.Pieces.size()) + " pieces written, no batch file.");
        return;
    }
    if (result != 0) {
        lblMessage->setText("File split error");
        dialogs_.ShowError("File split error");
        return;
    }
    // Other tools check the join with the checksum file.
    QStringList lines{"Split completed - use the batch (.bat) file to rebuild.",
                      "Checksum file: " + QFileInfo(outputs.Crc).fileName()};
    // Pieces of an earlier, longer QuickSplit would make a join blame the wrong piece.
    const QFileInfo first(outputs.Pieces.front());
    // Drops the last suffix only: "photo.001" gives "photo".
    const QString base = first.completeBaseName();
    std::vector<int> stale;
    // Starts just after the new set and ends at the first gap. With 3 pieces written and .004,
    // .005 and .007 present, it lists 4 and 5 and never reaches 7.
    for (int piece = count + 1; piece <= stamina::kMaxPlainPieces && QFileInfo::exists(PiecePath(first.path() + "/", base, piece)); ++piece)
        stale.push_back(piece);
    if (!stale.empty()) lines << PieceListText(base, stale) + ": left from a longer set, not part of this one";
    lblMessage->setText((lines + outputs.Notes).join("\n"));
}

void frmQuickSplit::StoreSettings() {
    auto& settings = *context_.Settings;
    settings.Write(platform::kQuickTarget, txtTarget->text());
    // Stored as the byte count it has always been, whatever unit was typed.
    const int64_t size = TypedSize();
    // Text that is no valid size is stored as typed, so it comes back the next time for the user
    // to correct.
    settings.Write(platform::kQuickSize, size > 0 ? QString::number(size) : txtSize->text());
    settings.Write(platform::kQuickBaud, BaudOption());
}

// accept() and reject() both end here, which makes this the one place to store settings and to
// hold back closing during a copy.
void frmQuickSplit::done(int result) {
    if (copying_) {
        // Stopped as the main window's Exit stops a run; the window closes once the copy
        // has unwound, so nothing is left half-written.
        context_.AbortRequested = true;
        context_.RunStop.request_stop();
        // The stop is only a request; the worker sees it at a later progress report. Start() then
        // calls done() again with this result. If the user closes twice, the later result counts.
        closeAfterCopy_ = result;
        return;
    }
    StoreSettings();
    QDialog::done(result);
}

}  // namespace split
