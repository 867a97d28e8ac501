// The "Optional notes for history file <name>" window.
#include "history_notes_window.h"

#include "window_utils.h"

#include <QVBoxLayout>

namespace shell {

// Notes() reads the edit field itself, so the caller must fetch the text before this dialog is
// destroyed.
frmHistory::frmHistory(const QString& fileName, const QString& notes, QWidget* owner) : QDialog(owner) {
    setObjectName("frmHistory");
    setWindowTitle("Optional notes for history file " + fileName);
    txtNotes = new QPlainTextEdit(notes, this);
    txtNotes->setObjectName("txtNotes");
    txtNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // With all the text selected and the focus set below, the first typed character replaces the
    // given notes, while OK alone keeps them.
    txtNotes->selectAll();
    cmdOK = MakeButton(this, " &OK", "cmdOK", "Save the history file", [this] { accept(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtNotes);
    layout->addWidget(cmdOK, 0, Qt::AlignHCenter);
    resize(480, 260);
    RemoveCloseCommand(*this);
    txtNotes->setFocus();
}

}  // namespace shell
