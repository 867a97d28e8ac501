// The "Options" window of the archive tabs.
#include "zip_options_window.h"

#include "window_utils.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace archive {
namespace {

// One row per check box. Index is the slot in SSCheck as well as the number in the object name, so
// it must be unique and no higher than 11; no row uses 10, and that slot stays null. Setting
// points to the key itself, which lets one loop read all the values and another write them.
struct Box {
    int Index;
    const platform::Setting<bool>* Setting;
    const char* Caption;
    const char* Tip;
};
// The check boxes by their index, with the setting each one stores.
const Box kBoxes[] = {
    {4, &platform::kZipSystemFiles, "Include system and hidden files", "Include system and hidden files in the zip archive"},
    {5, &platform::kZipStoreOnly, "Store files only - do not compress",
     "Store files only - do not compress files in the zip archive"},
    {7, &platform::kZipNoFolders, "Do not include directory entries", "Do not include directory entries in the zip archive"},
    {11, &platform::kZipFreshen, "Update with modified files only",
     "Update zip archive with modified files only (Will not add files)"},
    {6, &platform::kUnzipRemoveFolders, "Remove directory entries",
     "Remove the directories when uncompressing to the target directory"},
    {8, &platform::kUnzipFreshen, "Freshen existing target files",
     "Extract only those files that already exit on disk and that are newer than the disk copies (Will not add files)"},
    {9, &platform::kUnzipNeverOverwrite, "Never overwrite existing files",
     "If the file already exists, skip the extraction of that file."},
    {0, &platform::kSplitHistory, "Split", "Write history files for the split operation"},
    {1, &platform::kMergeHistory, "Merge", "Write history files for the merge operation"},
    {2, &platform::kZipHistory, "Zip", "Write history files for the zip operation"},
    {3, &platform::kUnzipHistory, "Unzip", "Write history files for the unzip operation"},
};

}  // namespace

// The radio buttons and check boxes must exist before the layout part, which fetches them by
// index. Apart from writing back the values just read, the settings change only in Apply.
frmZipOptions::frmZipOptions(platform::SettingsStore& settings, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      settings_(settings) {
    setObjectName("frmZipOptions");
    setWindowTitle("Options");
    // Kept so that Apply has a value when no button is checked: a stored 0 matches no button,
    // level_ stays "0", and Apply writes 0 again.
    level_ = QString::number(settings_.Read(platform::kZipLevel));
    settings_.Write(platform::kZipLevel, level_.toInt());
    auto* levels = new QButtonGroup(this);
    for (int i = 1; i <= 9; ++i) {
        // The level is the array slot and the group id at once, so slot 0 stays null. The group
        // makes the nine buttons exclusive and finds the stored level's button by its id.
        SSOpt[static_cast<size_t>(i)] = new QRadioButton(QString::number(i), this);
        SSOpt[static_cast<size_t>(i)]->setObjectName(QString("SSOpt%1").arg(i));
        levels->addButton(SSOpt[static_cast<size_t>(i)], i);
    }
    // No button for a level outside 1 to 9.
    if (QAbstractButton* chosen = levels->button(level_.toInt())) chosen->setChecked(true);
    for (const Box& b : kBoxes) {
        auto* box = new QCheckBox(b.Caption, this);
        box->setObjectName(QString("SSCheck%1").arg(b.Index));
        box->setToolTip(b.Tip);
        const bool value = settings_.Read(*b.Setting);
        settings_.Write(*b.Setting, value);
        box->setChecked(value);
        SSCheck[static_cast<size_t>(b.Index)] = box;
    }
    cmdSaveOptions = shell::MakeButton(this, "&Apply", "cmdSaveOptions", "Apply the options selected", [this] { Apply(); });
    // Closes through reject without writing, so changes made to the boxes since opening are
    // dropped.
    cmdExit = shell::MakeButton(this, " &Exit", "cmdExit", "Exit options", [this] { reject(); });

    auto* levelRow = new QHBoxLayout;
    levelRow->addWidget(new QLabel("Best", this));
    // Counts down to put 9 next to "Best" and 1 next to "Fastest"; the ids do not depend on the
    // position.
    for (int i = 9; i >= 1; --i) levelRow->addWidget(SSOpt[static_cast<size_t>(i)]);
    levelRow->addWidget(new QLabel("Fastest", this));
    auto* columns = new QGridLayout;
    columns->addWidget(new QLabel("Unzip options:", this), 0, 0);
    columns->addWidget(new QLabel("Zip options:", this), 0, 1);
    // Row 0 holds the headings, so both columns start at 1. An index listed here needs a row in
    // kBoxes, or its slot is null; a new row in kBoxes in turn needs its index here or in the
    // history row to get a place in the layout.
    int row = 1;
    for (int index : {6, 8, 9}) columns->addWidget(SSCheck[static_cast<size_t>(index)], row++, 0);
    row = 1;
    for (int index : {4, 5, 7, 11}) columns->addWidget(SSCheck[static_cast<size_t>(index)], row++, 1);
    auto* history = new QHBoxLayout;
    for (int index : {0, 1, 2, 3}) history->addWidget(SSCheck[static_cast<size_t>(index)]);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdSaveOptions);
    buttons->addWidget(cmdExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Zip compression level:", this));
    layout->addLayout(levelRow);
    layout->addLayout(columns);
    layout->addWidget(new QLabel("Write log history file for:", this));
    layout->addLayout(history);
    layout->addLayout(buttons);
}

// Writes the level and every row of kBoxes, with unchecked boxes stored as false rather than
// skipped, then closes through accept.
void frmZipOptions::Apply() {
    // At most one button can be checked, so level_ is set once or keeps its value from opening.
    for (int i = 1; i <= 9; ++i)
        if (SSOpt[static_cast<size_t>(i)]->isChecked()) level_ = QString::number(i);
    settings_.Write(platform::kZipLevel, level_.toInt());
    for (const Box& b : kBoxes) settings_.Write(*b.Setting, SSCheck[static_cast<size_t>(b.Index)]->isChecked());
    accept();
}

}  // namespace archive
