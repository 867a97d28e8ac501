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

struct Box {
    int Index;
    const char* Key;
    const char* Caption;
    const char* Tip;
    const char* Default;
};
// The check boxes by their index, with the key each one stores.
const Box kBoxes[] = {
    {4, "ZipO3", "Include system and hidden files", "Include system and hidden files in the zip archive", "1"},
    {5, "ZipO4", "Store files only - do not compress", "Store files only - do not compress files in the zip archive",
     "0"},
    {7, "Zip50", "Do not include directory entries", "Do not include directory entries in the zip archive", "0"},
    {11, "Zip51", "Update with modified files only", "Update zip archive with modified files only (Will not add files)",
     "0"},
    {6, "Remove", "Remove directory entries", "Remove the directories when uncompressing to the target directory", "0"},
    {8, "Zip52", "Freshen existing target files",
     "Extract only those files that already exit on disk and that are newer than the disk copies (Will not add files)",
     "0"},
    {9, "Zip53", "Never overwrite existing files", "If the file already exists, skip the extraction of that file.", "0"},
    {0, "Sok", "Split", "Write history files for the split operation", "0"},
    {1, "Mok", "Merge", "Write history files for the merge operation", "0"},
    {2, "Zok", "Zip", "Write history files for the zip operation", "0"},
    {3, "Uok", "Unzip", "Write history files for the unzip operation", "0"},
};

}  // namespace

frmZipOptions::frmZipOptions(platform::SettingsStore& settings, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      settings_(settings) {
    setObjectName("frmZipOptions");
    setWindowTitle("Options");
    level_ = settings_.ReadSetting("Settings", "ZipO6", "6");
    settings_.WriteSetting("Settings", "ZipO6", level_);
    auto* levels = new QButtonGroup(this);
    for (int i = 1; i <= 9; ++i) {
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
        const QString value = settings_.ReadSetting("Settings", b.Key, b.Default);
        settings_.WriteSetting("Settings", b.Key, value);
        box->setChecked(value == "1");
        SSCheck[static_cast<size_t>(b.Index)] = box;
    }
    cmdSaveOptions = shell::MakeButton(this, "&Apply", "cmdSaveOptions", "Apply the options selected", [this] { Apply(); });
    cmdExit = shell::MakeButton(this, " &Exit", "cmdExit", "Exit options", [this] { reject(); });

    auto* levelRow = new QHBoxLayout;
    levelRow->addWidget(new QLabel("Best", this));
    for (int i = 9; i >= 1; --i) levelRow->addWidget(SSOpt[static_cast<size_t>(i)]);
    levelRow->addWidget(new QLabel("Fastest", this));
    auto* columns = new QGridLayout;
    columns->addWidget(new QLabel("Unzip options:", this), 0, 0);
    columns->addWidget(new QLabel("Zip options:", this), 0, 1);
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

void frmZipOptions::Apply() {
    for (int i = 1; i <= 9; ++i)
        if (SSOpt[static_cast<size_t>(i)]->isChecked()) level_ = QString::number(i);
    settings_.WriteSetting("Settings", "ZipO6", level_);
    for (const Box& b : kBoxes)
        settings_.WriteSetting("Settings", b.Key, SSCheck[static_cast<size_t>(b.Index)]->isChecked() ? "1" : "0");
    accept();
}

}  // namespace archive
