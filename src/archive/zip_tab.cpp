/*
 * Builds the Zip page and turns what the user enters there into a zip job. The list widget is
 * itself the store of entries: folders carry a marker text and files are bare paths, and zipping,
 * saving a backup set and printing read those texts back. Pattern, target folder and archive name
 * live in their fields, filled from the settings at construction. StartZip copies all of it into a
 * ZipJob and leaves the work to a ZipRunner, which reports through ShowArchiveResult. The target
 * archive can also be handed to other tabs once it exists.
 */
#include "zip_tab.h"

#include "report_printer.h"
#include "backup_sets.h"
#include "backup_notes_window.h"
#include "backup_sets_window.h"
#include "stamina.h"
#include "window_utils.h"
#include "zip_plan.h"
#include "zip_runner.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <tuple>

namespace archive {
// Creates the widgets first, then the layouts that place them, and last fills the fields from the
// settings, so the fields must exist before the final lines.
ZipTab::ZipTab(shell::TabHost& window) : window_(window), context_(window.Context()) {
    auto& settings = *context_.Settings;
    lstFilesZipFolder = new QListWidget(this);
    lstFilesZipFolder->setObjectName("lstFilesZipFolder");
    lstFilesZipFolder->setToolTip("List of files and directories to zip (Click on entry for option to remove)");
    cmdBrowseZipFolderOne = shell::MakeButton(this, "Director&y", "cmdBrowseZipFolderOne",
                                              "Browse for (Directory only)  to zip", [this] { AddFolder(false); });
    cmdBrowseZipFolder = shell::MakeButton(this, "&Directory+", "cmdBrowseZipFolder",
                                           "Browse for (Include sub directories) to zip", [this] { AddFolder(true); });
    cmdBrowseZipFiles = shell::MakeButton(this, "Fil&es", "cmdBrowseZipFiles", "Browse for files to zip", [this] { AddFile(); });
    cmdBrowseZipClear = shell::MakeButton(this, "Clear", "cmdBrowseZipClear", "Clear all files and directories to zip",
                                          [this] { lstFilesZipFolder->clear(); });
    txtZipFilePattern = shell::MakeField(this, "txtZipFilePattern", "Zip file pattern: ex. *.txt to zip only text files");
    txtZipPath = shell::MakePathField(this, "txtZipPath",
                       "Enter the zip file target directory (If the directory doesn't exist one will be created)");
    txtZipName = shell::MakeField(this, "txtZipName", "Enter the zip file name (Example: Myfile.Zip)");
    cmdFindPatternZip = shell::MakeButton(this, "v", "cmdFindPatternZip", "Select previous directory file pattern(s)");
    cmdPatternZipDir = shell::MakeButton(this, "v", "cmdPatternZipDir", "Select previous target directory");
    cmdPatternZipName = shell::MakeButton(this, "v", "cmdPatternZipName", "Select previous target file name");
    // One menu serves all three recent buttons; each attachment below ties a button to its own
    // list and field.
    mnuRecent = new QMenu(this);
    // The list keys have to match those ZipRunner::Run adds to: "FileZ" for patterns, "FileA" for
    // target folders and "FileB" for archive names.
    for (const auto& [button, list, field] : {std::tuple{cmdFindPatternZip, "FileZ", txtZipFilePattern},
                                              std::tuple{cmdPatternZipDir, "FileA", txtZipPath},
                                              std::tuple{cmdPatternZipName, "FileB", txtZipName}})
        shell::AttachRecentMenu(*button, *mnuRecent, *context_.Recent, *context_.Settings, list, *field);
    cmdBrowseZipTarget = shell::MakeButton(this, "&Target", "cmdBrowseZipTarget",
                                           "Browse for the target directory for the zip file", [this] {
        const QString chosen =
            window_.Windows().BrowseForFolder(context_.LastBrowseFolder, "Please select the target directory for the zip file");
        // An empty string means nothing was chosen, and then field, setting and recent list stay
        // as they are.
        if (chosen.isEmpty()) return;
        context_.LastBrowseFolder = chosen;
        txtZipPath->setText(shell::WithSlash(chosen));
        // Reads the folder back from the field, so the setting and the recent list get the form
        // with its slash, as a zip run stores it.
        context_.Settings->Write(platform::kZipFolder, txtZipPath->text());
        shell::AddTheEntry(txtZipPath->text(), (*context_.Recent)["FileA"]);
    });
    SSPanel2 = new QLabel(this);
    SSPanel2->setObjectName("SSPanel2");
    SSPanel2->setFrameShape(QFrame::StyledPanel);
    mnuSelect = new QMenu(this);
    mnuSelect->addAction("Select file for split", this, [this] { HandOver(shell::TabHost::Split); });
    mnuSelect->addAction("Select file for unzip", this, [this] { HandOver(shell::TabHost::Unzip); });
    mnuSelect->addAction("Select file for zip update", this, [this] { HandOver(shell::TabHost::Update); });
    mnuSelect->addAction("Select file for encryption", this, [this] { HandOver(shell::TabHost::Encrypt); });
    // The point (0, height) is the button's lower left corner, so the menu opens right below it;
    // popup needs it in screen coordinates.
    cmdzipSelect = shell::MakeButton(this, "Select", "cmdzipSelect", "Select operation",
                                     [this] { mnuSelect->popup(cmdzipSelect->mapToGlobal(QPoint(0, cmdzipSelect->height()))); });
    cmdStartZip = shell::MakeButton(this, "&Start", "cmdStartZip", "Start the zip operation", [this] { StartZip(); });
    cmdSaveZipContents = shell::MakeButton(this, "Save", "cmdSaveZipContents",
                                           "Save \"Directories and files to zip\" as a backup set", [this] { SaveBackupSet(); });
    cmdRetrieve = shell::MakeButton(this, "Open", "cmdRetrieve", "Select backup set", [this] {
        const QString chosen = window_.Windows().OpenFile("Vantrel - Browse for backup sets", "Text Files (*.txt)|*.txt",
                                                          context_.StartupFolder + "/BkupSet");
        if (!chosen.isEmpty()) LoadBackupSet(chosen);
    });
    cmdBackupSet = shell::MakeButton(this, "Sets", "cmdBackupSet", "View backup set(s)", [this] {
        // The window is modal and lives on the stack, so the selection is read after exec returns
        // and before the window goes; an empty selection leaves the list alone.
        frmBackupSet sets(context_, window_.Shell(), window_.Windows(), window_.Widget());
        sets.exec();
        if (!sets.Selected().isEmpty()) LoadBackupSet(sets.Selected());
    });
    mnuRemove = new QMenu(this);
    // Deleting a QListWidgetItem also takes it out of its list, and with no current item the
    // delete does nothing.
    mnuRemove->addAction("Remove file or directory to zip?", this, [this] { delete lstFilesZipFolder->currentItem(); });
    // The click that opens the menu also makes its item the current one, which is the one the
    // menu's action removes.
    connect(lstFilesZipFolder, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (!item->text().isEmpty()) mnuRemove->popup(QCursor::pos());
    });

    auto* addButtons = new QHBoxLayout;
    for (QPushButton* b : {cmdBrowseZipFolderOne, cmdBrowseZipFolder, cmdBrowseZipFiles, cmdBrowseZipClear})
        addButtons->addWidget(b);
    auto* form = new QGridLayout;
    form->addWidget(new QLabel("Directory file pattern:", this), 0, 0);
    form->addWidget(txtZipFilePattern, 0, 1);
    form->addWidget(cmdFindPatternZip, 0, 2);
    form->addWidget(new QLabel("Target directory:", this), 1, 0);
    form->addWidget(txtZipPath, 1, 1);
    form->addWidget(cmdPatternZipDir, 1, 2);
    form->addWidget(cmdBrowseZipTarget, 1, 3);
    form->addWidget(new QLabel("Target file name:", this), 2, 0);
    form->addWidget(txtZipName, 2, 1);
    form->addWidget(cmdPatternZipName, 2, 2);
    for (QPushButton* b : {cmdFindPatternZip, cmdPatternZipDir, cmdPatternZipName}) b->setFixedWidth(28);
    auto* startRow = new QHBoxLayout;
    // The status panel alone has a stretch factor in this row, so it takes the spare width and the
    // buttons keep their size.
    startRow->addWidget(SSPanel2, 1);
    startRow->addWidget(cmdzipSelect);
    startRow->addWidget(cmdStartZip);
    auto* listTitle = new QHBoxLayout;
    listTitle->addWidget(new QLabel("Directories and files to zip: (Backup set) ", this), 1);
    for (QPushButton* b : {cmdSaveZipContents, cmdRetrieve, cmdBackupSet}) listTitle->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(listTitle);
    // The entry list is the part that grows when the tab gets taller.
    layout->addWidget(lstFilesZipFolder, 1);
    layout->addLayout(addButtons);
    layout->addLayout(form);
    layout->addLayout(startRow);

    // These are the settings a confirmed zip run writes, so the tab opens with the values of the
    // last one; the target folder is also stored when it is browsed for.
    txtZipFilePattern->setText(settings.Read(platform::kZipPattern));
    txtZipPath->setText(settings.Read(platform::kZipFolder, context_.StartupFolder));
    txtZipName->setText(settings.Read(platform::kZipName));
}

// Both directory buttons end up here; the flag picks the dialog title and the marker that
// FolderEntry puts behind the path.
void ZipTab::AddFolder(bool withSubfolders) {
    const QString title = withSubfolders ? "Please select the (Include sub directories) to zip"
                                         : "Please select the (Directory only) to zip";
    const QString chosen = window_.Windows().BrowseForFolder(context_.LastBrowseFolder, title);
    if (chosen.isEmpty()) return;
    // Shared with the target directory dialog through the context, so either one starts where the
    // other was last used.
    context_.LastBrowseFolder = chosen;
    // The marker in the text is the only record of the choice: the run later derives the "-R"
    // switch from it.
    lstFilesZipFolder->addItem(FolderEntry(chosen, withSubfolders));
}

void ZipTab::AddFile() {
    const QString chosen = window_.Windows().OpenFile("Vantrel - Browse for files to zip.", "All Files (*.*)|*.*");
    // The path is stored without a marker, which is what makes the run treat it as a single file.
    if (!chosen.isEmpty()) lstFilesZipFolder->addItem(chosen);
}

void ZipTab::HandOver(shell::TabHost::Tab tab) {
    // The slash must be there before the two fields are joined: "/data" and "my.zip" would
    // otherwise give "/datamy.zip". The field itself is changed too.
    txtZipPath->setText(shell::WithSlash(txtZipPath->text()));
    const QString archive = txtZipPath->text() + txtZipName->text();
    // The other tabs work on an existing archive, so a target that has not been zipped yet stops
    // here with a message.
    if (!stamina::FileExists(archive.toStdString())) {
        window_.Windows().ShowError("Zip file not found");
        return;
    }
    window_.Page(tab)->TakeFile(archive);
}

void ZipTab::SaveBackupSet() {
    // Checked before any dialog opens, so the user is not asked for a file name and notes for an
    // empty set.
    if (lstFilesZipFolder->count() == 0) {
        window_.Windows().ShowError("No files or directories selected for the save operation");
        return;
    }
    const QString chosen = window_.Windows().SaveFile("Vantrel - Save backup set", "Text Files (*.txt)|*.txt",
                                                      context_.StartupFolder + "/BkupSet");
    if (chosen.isEmpty()) return;
    // Writing and both messages use this name rather than the chosen one, so the user reads where
    // the set really went.
    const QString path = BackupSetFileName(chosen);
    frmBackup notes(window_.Widget());
    // The result of exec is not looked at: saving goes on however the notes window is closed, with
    // whatever Notes then returns.
    notes.exec();
    QStringList entries;
    // The full texts are saved with their folder markers, so a loaded set keeps the choice between
    // directory only and subfolders.
    for (int i = 0; i < lstFilesZipFolder->count(); ++i) entries << lstFilesZipFolder->item(i)->text();
    if (!WriteBackupSet(path, notes.Notes(), entries)) {
        window_.Windows().ShowError("The backup set could not be saved as " + path);
        return;
    }
    ShowArchiveResult("Saved as " + path);
}

void ZipTab::LoadBackupSet(const QString& path) {
    // A set replaces the current entries instead of being added to them.
    lstFilesZipFolder->clear();
    lstFilesZipFolder->addItems(ReadBackupSet(path));
    ShowArchiveResult("Retrieved " + path);
}

void ZipTab::StartZip() {
    // The returned object is held until the function ends and so spans the whole run; when
    // BeginRun gives none, nothing is started.
    const auto run = window_.BeginRun(shell::RunCancel::ArchiveControl, "A zip");
    if (!run) return;
    ZipJob job;
    // The job is a copy of the list and fields, so changes to the widgets while the run is under
    // way do not reach it.
    for (int i = 0; i < lstFilesZipFolder->count(); ++i) job.Entries << lstFilesZipFolder->item(i)->text();
    job.Pattern = txtZipFilePattern->text();
    job.TargetFolder = txtZipPath->text();
    job.ArchiveName = txtZipName->text();
    // A new runner for each start, because its cancel flag begins as false and stays set once
    // Cancel was pressed.
    ZipRunner runner(window_.CorvZip1(), context_, window_.Windows(), [this](const QString& text) { ShowArchiveResult(text); });
    const ZipOutcome outcome = runner.Run(job);
    // Done for refused and declined runs as well: the folder comes back as typed after an early
    // refusal, otherwise with its trailing slash.
    txtZipPath->setText(outcome.TargetFolder);
}

void ZipTab::ShowArchiveResult(const QString& text) {
    SSPanel2->setText(text);
    // setText alone would only schedule a paint; repaint draws at once, so the text shows even if
    // the caller goes on working without returning to the event loop.
    SSPanel2->repaint();
}

// The given paths replace the list, and the tab is brought to the front only after it has been
// filled.
void ZipTab::TakeFiles(const QStringList& paths) {
    lstFilesZipFolder->clear();
    lstFilesZipFolder->addItems(paths);
    ShowArchiveResult("Files Loaded: " + QString::number(paths.size()));
    window_.ShowTab(shell::TabHost::Zip);
}

void ZipTab::Activated() { txtZipName->setFocus(); }

// Clears the status and the entries only; pattern, target folder and archive name stay for the
// next run.
void ZipTab::Reset() {
    SSPanel2->clear();
    lstFilesZipFolder->clear();
}

bool ZipTab::PrintReport(QString& pdf) {
    QStringList lines{QString(21, ' '), " Files and directories to zip", " "};
    for (int i = 0; i < lstFilesZipFolder->count(); ++i) lines << "     " + lstFilesZipFolder->item(i)->text();
    // Stands in for the entries, so that the section of an empty list is not left blank in the
    // report.
    if (lstFilesZipFolder->count() == 0) lines << "     No files or directories selected";
    lines << " " << " Target directory       " + txtZipPath->text() << " Target file name       " + txtZipName->text();
    // The path of the report goes back through the parameter; the return value is true in every
    // case.
    pdf = reports::PrintSummary(context_.StartupFolder, {"Vantrel - Zip files and directories information - ", lines, true});
    return true;
}

}  // namespace archive
