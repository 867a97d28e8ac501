// The "Merge verify" window.
#include "merge_verify_window.h"

#include "off_thread.h"
#include "plain_set_reading.h"
#include "report_printer.h"
#include "verify_plan.h"
#include "window_utils.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace merge {

// The way of checking is settled once, here. plain_ is tested only when recovery_ is false, so the
// two are never both true; with neither, only the set's headers are read. recovery_ has to stay
// declared before plain_, because members are initialised in declaration order.
frmVerify::frmVerify(const QString& path, const QString& name, PieceReach reach, const QString& startupFolder,
                     std::function<void(const QString&)> status, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      path_(path), name_(name), reach_(reach), recovery_(VerifiesWithRecovery(path, reach)),
      plain_(!recovery_ && VerifiesPlainSet(path)) {
    setObjectName("frmVerify");
    setWindowTitle("Merge verify");
    grdVerify = new shell::FlexGrid(this);
    grdVerify->setObjectName("grdVerify");
    // The headings follow the same flag that picks the row source in Check, so columns and row
    // texts must be changed together.
    grdVerify->SetFormatString(plain_ ? PlainVerifyFormatString() : VerifyFormatString());
    cmdExit = shell::MakeButton(this, " &Exit", "cmdExit", "Exit", [this] { accept(); });
    // Folder and status function are captured by value, since the button can be pressed long after
    // the constructor's arguments are gone.
    cmdPrint = shell::MakeButton(this, " &Print", "cmdPrint", "Print merge verify information",
                                 [this, startupFolder, status = std::move(status)] {
                                     status("Print request starting.");
                                     const QString pdf =
                                         reports::PrintGridReport(startupFolder, *grdVerify, reports::GridMember::Verify);
                                     status("Print request completed." + (pdf.isEmpty() ? QString() : " " + pdf));
                                 });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdPrint);
    buttons->addWidget(cmdExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grdVerify, 1);
    layout->addLayout(buttons);
    int width = 0;
    // Wide enough for all columns plus 40 for the frame: columns adding up to 400 give a window of
    // 440 by 360.
    for (int c = 0; c < grdVerify->Cols(); ++c) width += grdVerify->columnWidth(c);
    resize(width + 40, 360);
}

// The worker only produces texts; the grid is filled afterwards on the calling thread, as widgets
// must not be touched from another one.
bool frmVerify::Check(shell::Dialogs& dialogs) {
    std::optional<QStringList> rows;
    // The set is read on a worker thread (its headers, or its data too); the rows are
    // plain texts.
    if (plain_) {
        PlainSetReading reading(dialogs, windowTitle());
        rows = shell::OffThread([&] {
            return PlainVerifyRows(path_, name_,
                                   [&](const stamina::PlainSet& set, const std::vector<stamina::SideFile>& sides,
                                       stamina::PlainCheck& check) { return reading.Read(set, sides, check); });
        });
    } else if (recovery_) {
        std::unique_ptr<shell::frmAVI> progress;
        shell::ShowPieceProgressFor(progress, dialogs, "  " + path_, "  CRC32", "");
        progress->setWindowTitle(windowTitle());
        // The raw pointer stays valid because progress outlives the OffThread call. Any answer
        // other than 0 from the window is passed on as 1.
        shell::frmAVI* shown = progress.get();
        rows = shell::OffThread([&] {
            return RecoveryVerifyRows(path_, name_, reach_, [shown](int64_t done, int64_t total) {
                return shown->Progress(done, total) != 0 ? 1 : 0;
            });
        });
    } else {
        // This reading has no cancel, so the result is wrapped and always holds a value.
        rows = shell::OffThread([&] { return std::optional<QStringList>(VerifyRows(path_, name_, reach_)); });
    }
    // No value means cancelled; an empty list would still count as a result.
    if (!rows) return false;
    for (const QString& row : *rows) grdVerify->AddItem(row);
    return true;
}

}  // namespace merge
