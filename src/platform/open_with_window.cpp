// The "Open With" window.
#include "open_with_window.h"

#include "desktop_entries.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace platform {

// Fills the list with one row per entry id, in the given order, and starts on the first row, so OK
// alone takes that program. OK and a double click both accept the dialog.
frmOpenWith::frmOpenWith(const QString& path, const QStringList& entryIds, QWidget* owner) : QDialog(owner) {
    setObjectName("frmOpenWith");
    setWindowTitle("Open With");
    auto* label = new QLabel("Choose the program to open '" + QFileInfo(path).fileName() + "' with:", this);
    lstPrograms = new QListWidget(this);
    lstPrograms->setObjectName("lstPrograms");
    for (const QString& id : entryIds) {
        auto* item = new QListWidgetItem(FindDesktopEntry(id).Name, lstPrograms);
        // The row shows only the name, which two entries may share; ChosenEntry reads the id back
        // from here.
        item->setData(Qt::UserRole, id);
    }
    txtCommand = new QLineEdit(this);
    txtCommand->setObjectName("txtCommand");
    txtCommand->setPlaceholderText("Or type a command");
    cmdOK = new QPushButton("&OK", this);
    cmdOK->setObjectName("cmdOK");
    cmdCancel = new QPushButton("&Cancel", this);
    cmdCancel->setObjectName("cmdCancel");
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Typing a command takes the place of the picked program.
    connect(txtCommand, &QLineEdit::textEdited, lstPrograms, [this] { lstPrograms->clearSelection(); });
    connect(lstPrograms, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

    // Needs no parent: addLayout below hands it to the outer layout.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(lstPrograms);
    layout->addWidget(txtCommand);
    layout->addLayout(buttons);
    if (lstPrograms->count() > 0) lstPrograms->setCurrentRow(0);
}

QString frmOpenWith::ChosenEntry() const {
    // Asks for the selection, not the current row, which clearSelection leaves in place. A typed
    // command wins over a selected row; the result is then empty, as it is with nothing selected.
    const auto selected = lstPrograms->selectedItems();
    return TypedCommand().isEmpty() && !selected.isEmpty() ? selected.front()->data(Qt::UserRole).toString() : QString();
}

}  // namespace platform
