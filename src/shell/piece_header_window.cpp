// The "Split file header" window.
#include "piece_header_window.h"

#include "piece_header.h"
#include "warning_colour.h"
#include "window_utils.h"

#include <QVBoxLayout>

namespace shell {

frmHeader::frmHeader(const QString& path, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    // CustomizeWindowHint drops the default title bar buttons, so just the title and the close
    // button that are asked for remain.
    setObjectName("frmHeader");
    setWindowTitle("Split file header");
    // Makes one of the three value labels; as children of the dialog they are freed with it.
    auto value = [this](const char* name) {
        auto* label = new QLabel(this);
        label->setObjectName(name);
        ShowAsWarning(*label);
        return label;
    };
    lblNumber = value("lblNumber");
    lblName = value("lblName");
    lblDate = value("lblDate");
    cmdExit = shell::MakeButton(this, " &Exit", "cmdExit", "Exit", [this] { accept(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Merge file number:", this));
    layout->addWidget(lblNumber);
    layout->addWidget(new QLabel("Original file name:", this));
    layout->addWidget(lblName);
    layout->addWidget(new QLabel("Date/Time stamp of original file:", this));
    layout->addWidget(lblDate);
    layout->addWidget(cmdExit, 0, Qt::AlignHCenter);

    // The header is read after the widgets exist, because a failed read still has to fill all
    // three labels before it returns.
    stamina::SplitHeader header{};
    if (!ReadSplitHeader(path, header)) {
        for (QLabel* l : {lblNumber, lblName, lblDate}) l->setText("Invalid Vantrel Header");
        return;
    }
    lblNumber->setText(PiecePosition(header));
    lblName->setText(OriginalName(header));
    lblDate->setText(HeaderDateLong(header));
}

// The path goes into the shared context first, and the window then reads it from there. exec()
// returns only when the window is closed, so the dialog can live on the stack.
void ShowHeaderWindow(shell::AppContext& context, const QString& path, QWidget* owner) {
    context.HeaderFilePath = path;
    frmHeader header(context.HeaderFilePath, owner);
    header.exec();
}

}  // namespace shell
