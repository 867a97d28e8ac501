/*
 * Asks for a piece count in a small dialog and hands it back as raw text. Nothing here checks the
 * 1 to 99 range, so OK closes the window on an empty box or on letters too; whoever calls
 * CountText() after acceptance has to parse and judge it.
 */
#include "equal_pieces_window.h"

#include "window_utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace split {

frmEqualPieces::frmEqualPieces(const QString& fileName, QWidget* owner) : QDialog(owner) {
    setObjectName("frmEqualPieces");
    setWindowTitle("Equal pieces");
    auto* question = new QLabel("Cut " + fileName + " into how many pieces of one size (1 to 99)?", this);
    question->setObjectName("lblCount");
    // The name is the user's; it must not be read as markup.
    question->setTextFormat(Qt::PlainText);
    question->setWordWrap(true);
    txtCount = shell::MakeField(this, "txtCount", "Number of pieces, 1 to 99");
    cmdOK = shell::MakeButton(this, "&OK", "cmdOK", "Set the piece size", [this] { accept(); });
    // Enter in the number box presses the default button, so typing a count and Enter is enough.
    cmdOK->setDefault(true);
    cmdCancel = shell::MakeButton(this, "&Cancel", "cmdCancel", "Keep the piece size", [this] { reject(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(question);
    layout->addWidget(txtCount);
    layout->addLayout(buttons);
    txtCount->setFocus();
}

}  // namespace split
