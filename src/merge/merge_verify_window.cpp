// The "Merge verify" window.
#include "merge_verify_window.h"

#include "report_printer.h"
#include "verify_plan.h"
#include "window_utils.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace merge {

frmVerify::frmVerify(const QString& path, const QString& name, PieceReach reach, const QString& startupFolder,
                     std::function<void(const QString&)> status, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName("frmVerify");
    setWindowTitle("Merge verify");
    grdVerify = new shell::FlexGrid(this);
    grdVerify->setObjectName("grdVerify");
    grdVerify->SetFormatString(VerifyFormatString());
    for (const QString& row : VerifyRows(path, name, reach)) grdVerify->AddItem(row);
    cmdExit = shell::MakeButton(this, " &Exit", "cmdExit", "Exit", [this] { accept(); });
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
    for (int c = 0; c < grdVerify->Cols(); ++c) width += grdVerify->columnWidth(c);
    resize(width + 40, 360);
}

}  // namespace merge
