/*
 * Updates or repairs the zip archive whose path sits in txtRepairZip; the operations read that
 * field, so TakeFile and the browse button fill it before they list. The constructor builds the
 * widgets and restores the stored values, after which the buttons lead to ListArchive,
 * StartUpdate, Repair or HandOver. StartUpdate and Repair follow one path: claim a run, check the
 * input, ask for confirmation, resolve the archive into folder and name, call ZipCompress under a
 * progress window, and list the archive again. Switches and summary texts come from the plan
 * functions, which also interpret the marker the folder buttons put into txtUpdatePath.
 */
#include "archive_events.h"
#include "report_printer.h"
#include "update_tab.h"

#include "member_actions.h"
#include "stamina.h"
#include "window_utils.h"
#include "zip_plan.h"
#include "zip_runner.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <tuple>

namespace archive {
namespace {

// Looks only at the text after the last dot and ignores case: "a.b.Zip" passes, "zip" has no dot
// and fails, and "old.zip/data" fails because the text compared is "zip/data".
bool HasZipExtension(const QString& archive) {
    const qsizetype dot = archive.lastIndexOf('.');
    return dot >= 0 && archive.mid(dot + 1).compare("ZIP", Qt::CaseInsensitive) == 0;
}

}  // namespace

// The order matters: the recent-list loop and the layout use the widget pointers, so the widgets
// are created before them. Click handlers capture this and read the members when clicked, so they
// see the current field texts.
UpdateTab::UpdateTab(shell::TabHost& window) : window_(window), context_(window.Context()) {
    auto& settings = *context_.Settings;
    txtRepairZip = shell::MakePathField(this, "txtRepairZip", "Zip archive to update");
    cmdBrowseRepair = shell::MakeButton(this, "&Bro&wse", "cmdBrowseRepair", "Browse for zip file to update", [this] {
        const QString chosen =
            window_.Windows().OpenFile("Vantrel - Browse for zip files to update.", "Zip Files (*.zip)|*.zip");
        if (chosen.isEmpty()) return;
        txtRepairZip->setText(chosen);
        // The key must be the one txtRepairZip gets in the recent-list loop below, or the chosen
        // archive would land in another field's list.
        shell::AddTheEntry(chosen, (*context_.Recent)["FileF"]);
        context_.Settings->Write(platform::kUpdateArchive, chosen);
        ListArchive();
    });
    cmdFindUpdateZip = shell::MakeButton(this, "v", "cmdFindUpdateZip", "Select previous zip archives");
    contents_ = new ArchiveContents("MSFlexGrid4", "Click on top row to sort columns - Click file name to delete or view",
                                    this);
    txtUpdatePath = shell::MakePathField(this, "txtUpdatePath", "Enter the file/directory to add/replace in the zip archive");
    // Shared by both folder buttons; tree picks the title and the marker FolderEntry appends, by
    // which StartUpdate later tells a folder from a single file. A cancelled dialog returns before
    // the field or LastBrowseFolder is set. The buttons capture this lambda by value because the
    // local is gone by the time they are clicked.
    auto browseFolder = [this](bool tree) {
        const QString title = tree ? "Please select the (Include sub directories) to update the zip archive"
                                   : "Please select the (Directory only) to update the zip archive";
        const QString chosen = window_.Windows().BrowseForFolder(context_.LastBrowseFolder, title);
        if (chosen.isEmpty()) return;
        context_.LastBrowseFolder = chosen;
        txtUpdatePath->setText(FolderEntry(chosen, tree));
    };
    cmdBrowseZipFUO = shell::MakeButton(this, "&Directory", "cmdBrowseZipFUO",
                                        "Browse for (Directory only)  to add/update the zip archive",
                                        [browseFolder] { browseFolder(false); });
    cmdBrowseZipFU = shell::MakeButton(this, "Director&y+", "cmdBrowseZipFU",
                                       "Browse for (Include sub directories) to add/update the zip archive",
                                       [browseFolder] { browseFolder(true); });
    cmdBrowseZipUpdate = shell::MakeButton(this, "F&iles", "cmdBrowseZipUpdate", "Browse for files to add/update the zip archive", [this] {
        const QString chosen =
            window_.Windows().OpenFile("Vantrel - Browse for files to update the zip archive.", "All Files (*.*)|*.*");
        // The path goes in without a marker, which makes StartUpdate treat it as a single file.
        if (!chosen.isEmpty()) txtUpdatePath->setText(chosen);
    });
    cmdPatternUpdatefile = shell::MakeButton(this, "v", "cmdPatternUpdatefile", "Select previous file or directory to add/update");
    txtUpdateFilePattern = shell::MakeField(this, "txtUpdateFilePattern",
                                 "Directory file pattern: ex. *.txt to select only text files to update");
    cmdPatternUpdateDir = shell::MakeButton(this, "v", "cmdPatternUpdateDir", "Select previous directory file pattern");
    cmdStartZipUpdate = shell::MakeButton(this, "&Start", "cmdStartZipUpdate", "Start the zip archive update operation",
                                          [this] { StartUpdate(); });
    mnuSelect = new QMenu(this);
    mnuSelect->addAction("Select file for split", this, [this] { HandOver(shell::TabHost::Split); });
    mnuSelect->addAction("Select file for unzip", this, [this] { HandOver(shell::TabHost::Unzip); });
    mnuSelect->addAction("Select file for encryption", this, [this] { HandOver(shell::TabHost::Encrypt); });
    cmdUpdateSelect = shell::MakeButton(this, "Select", "cmdUpdateSelect", "Select operation", [this] {
        // popup expects screen coordinates, so the button's lower left corner, (0, height) in its
        // own terms, is mapped first.
        mnuSelect->popup(cmdUpdateSelect->mapToGlobal(QPoint(0, cmdUpdateSelect->height())));
    });
    cmdRepairView = shell::MakeButton(this, "&Contents", "cmdRepairView", "View zip archive contents", [this] { ListArchive(); });
    cmdRepairForceFix = shell::MakeButton(this, "Force", "cmdRepairForceFix", "Force fix the zip archive", [this] { Repair(true); });
    cmdRepairFix = shell::MakeButton(this, "Fix", "cmdRepairFix", "Fix the zip archive", [this] { Repair(false); });
    SSPanel22 = new QLabel(this);
    SSPanel22->setObjectName("SSPanel22");
    SSPanel22->setFrameShape(QFrame::StyledPanel);
    mnuRecent = new QMenu(this);
    // One menu object serves all three buttons. Each row ties a button to a list key and a field;
    // StartUpdate adds to "FileG" and "FileH" under the same keys, so a key changed here must
    // change there too.
    for (const auto& [button, list, field] : {std::tuple{cmdFindUpdateZip, "FileF", txtRepairZip},
                                              std::tuple{cmdPatternUpdatefile, "FileG", txtUpdatePath},
                                              std::tuple{cmdPatternUpdateDir, "FileH", txtUpdateFilePattern}}) {
        button->setFixedWidth(28);
        shell::AttachRecentMenu(*button, *mnuRecent, *context_.Recent, *context_.Settings, list, *field);
    }

    auto* archiveRow = new QHBoxLayout;
    archiveRow->addWidget(new QLabel("Zip archive to update:", this));
    archiveRow->addWidget(txtRepairZip, 1);
    archiveRow->addWidget(cmdFindUpdateZip);
    archiveRow->addWidget(cmdBrowseRepair);
    archiveRow->addWidget(cmdRepairView);
    auto* entry = new QGridLayout;
    entry->addWidget(new QLabel("File or directory to update the zip archive with:", this), 0, 0, 1, 4);
    entry->addWidget(txtUpdatePath, 1, 0, 1, 3);
    entry->addWidget(cmdPatternUpdatefile, 1, 3);
    entry->addWidget(cmdBrowseZipFUO, 2, 0);
    entry->addWidget(cmdBrowseZipFU, 2, 1);
    entry->addWidget(cmdBrowseZipUpdate, 2, 2);
    auto* patternRow = new QHBoxLayout;
    patternRow->addWidget(new QLabel("Directory file pattern:", this));
    patternRow->addWidget(txtUpdateFilePattern, 1);
    patternRow->addWidget(cmdPatternUpdateDir);
    auto* startRow = new QHBoxLayout;
    startRow->addWidget(SSPanel22, 1);
    for (QPushButton* b : {cmdRepairFix, cmdRepairForceFix, cmdUpdateSelect, cmdStartZipUpdate}) startRow->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(archiveRow);
    layout->addWidget(contents_, 1);
    layout->addLayout(entry);
    layout->addLayout(patternRow);
    layout->addLayout(startRow);

    // Gives the grid's actions two ways back into this tab: result text through ShowArchiveResult
    // and a fresh listing through ListArchive. The field is passed rather than its text, since the
    // archive can change after construction.
    new MemberActions(window_, *contents_,
                      {'x', false, txtRepairZip, [this](const QString& text) { ShowArchiveResult(text); },
                       [this] { ListArchive(); }, {}});

    // With nothing stored, the archive and entry fields start with the startup folder. The
    // constructor itself lists nothing; that waits for a later ListArchive.
    txtRepairZip->setText(settings.Read(platform::kUpdateArchive, context_.StartupFolder));
    txtUpdatePath->setText(settings.Read(platform::kUpdateEntry, context_.StartupFolder));
    txtUpdateFilePattern->setText(settings.Read(platform::kUpdatePattern));
}

// Uses the field's text as it stands at the call, without checking that the file exists.
void UpdateTab::ListArchive() { contents_->List(window_.CorvZip1(), txtRepairZip->text(), window_.Windows()); }

// Returns false before anything changes if the file does not exist, so the visible tab and the
// field stay as they were. The field must be filled before ListArchive, which reads it. The path
// is not written to kUpdateArchive here, unlike a browsed one.
bool UpdateTab::TakeFile(const QString& path) {
    if (!stamina::FileExists(path.toStdString())) return false;
    window_.ShowTab(shell::TabHost::Update);
    txtRepairZip->setText(path);
    ListArchive();
    return true;
}

// The three inputs are copied once the run is claimed, and the checks, the summary and the
// switches work from those copies. run stays in scope to the end, so it spans the dialogs as well
// as the archive call.
void UpdateTab::StartUpdate() {
    const auto run = window_.BeginRun(shell::RunCancel::ArchiveControl, "An update");
    if (!run) return;
    const QString archive = txtRepairZip->text(), entry = txtUpdatePath->text(), pattern = txtUpdateFilePattern->text();
    auto refuse = [this](const QString& message) { window_.Windows().ShowError(message); };
    if (archive.isEmpty()) return refuse("Please select the zip archive to update");
    if (!HasZipExtension(archive)) return refuse("Zip file name must have a file extension of '.Zip'.");
    if (entry.isEmpty()) return refuse("No files or directories selected for the zip update operation.");
    if (!stamina::FileExists(archive.toStdString())) return refuse("Can not find zip file to update.");
    if (pattern.isEmpty()) return refuse("No file pattern present.");
    const ZipOptions options = ReadZipOptions(*context_.Settings);
    const shell::SummaryRequest summary{"Zip update summary information",
                                        UpdateSummaryLines(archive, entry, pattern, options),
                                        "Continue the zip update operation", "Cancel the zip update operation"};
    // The entry, the pattern and their recent lists are stored only after a "y", so a declined
    // summary leaves them and the archive unchanged.
    if (window_.Windows().AskSummary(summary) != "y") return;

    CorvZip& control = window_.CorvZip1();
    // The callback lets a cancel reach the control while ZipCompress is at work.
    auto progress = window_.Windows().ShowArchiveProgress([&control] { control.CancelOperation(); });
    context_.Settings->Write(platform::kUpdateEntry, entry);
    context_.Settings->Write(platform::kUpdatePattern, pattern);
    shell::AddTheEntry(entry, (*context_.Recent)["FileG"]);
    shell::AddTheEntry(pattern, (*context_.Recent)["FileH"]);
    QString folder, name;
    // ZipCompress takes the folder and the name separately. On false the update ends here, with
    // the entry and pattern already stored.
    if (!ResolveArchive(txtRepairZip->text(), window_.Windows(), folder, name)) return;
    // source is empty unless the entry carries a folder marker, and that alone picks the branch.
    // An entry of "/data/" with the subfolder marker gives source "/data/", files from the
    // pattern, and -R from SwitchesForEntry.
    QString switches = ZipSwitchText(options), source = EntryFolder(entry), files = CleanPattern(pattern);
    if (!source.isEmpty()) {
        switches = SwitchesForEntry(switches, entry);
    } else {
        // A single file: its own folder and name, whatever the pattern says.
        switches = QString(switches).remove("-R").simplified();
        // For "/data/a.txt" the last slash is at 5, which gives source "/data/" and files "a.txt".
        // A name without a slash leaves source empty, and the block below is then skipped.
        const qsizetype slash = entry.lastIndexOf('/');
        source = slash < 0 ? QString() : entry.left(slash + 1);
        files = entry.mid(slash + 1);
    }
    if (!source.isEmpty()) {
        const QString label = "Compressing: " + source + files;
        ShowArchiveResult(label);
        progress->SetLines(label, "", "");
        // Created on the control before the call and asked for its note after it, so it has to
        // span the call.
        const LeftOutFiles leftOut(control);
        RunArchiveCall(context_, 'x', [&] { control.ZipCompress(source, files, folder, name, switches); });
        const QString note = leftOut.Note(context_.ErrorMessage);
        // A note equal to ErrorMessage brings nothing new, so the label is replaced only when the
        // text differs.
        if (note != context_.ErrorMessage) ShowArchiveResult(note);
    }
    progress.reset();
    ListArchive();
}

// Serves both Fix and Force; force selects the texts and the switch, while the checks and their
// order stay the same. Unlike an update it stores no settings and adds to no recent list.
void UpdateTab::Repair(bool force) {
    const auto run = window_.BeginRun(shell::RunCancel::ArchiveControl, "An archive repair");
    if (!run) return;
    const RepairTexts texts = RepairTextsFor(force);
    const QString archive = txtRepairZip->text();
    auto refuse = [this](const QString& message) { window_.Windows().ShowError(message); };
    if (archive.isEmpty()) return refuse(texts.NoArchive);
    if (!HasZipExtension(archive)) return refuse("Zip file name must have a file extension of '.Zip'.");
    if (!stamina::FileExists(archive.toStdString())) return refuse(texts.Missing);
    // Has to come before the call, because these lines tell the user to back up the archive that
    // the repair is about to work on.
    if (window_.Windows().AskSummary({texts.Caption, RepairSummaryLines(texts, archive), texts.ContinueTip,
                                      texts.CancelTip}) != "y")
        return;
    QString folder, name;
    if (!ResolveArchive(txtRepairZip->text(), window_.Windows(), folder, name)) return;
    ShowArchiveResult(texts.Status + name);
    CorvZip& control = window_.CorvZip1();
    auto progress = window_.Windows().ShowArchiveProgress([&control] { control.CancelOperation(); });
    progress->SetLines(texts.Status + name, "", "");
    // No source folder is passed: the work is set by texts.Switch, -F or -FF, and the archive is
    // named by folder and name.
    RunArchiveCall(context_, 'x', [&] { control.ZipCompress("", "*.*", folder, name, texts.Switch); });
    // The members may differ after a repair, so the grid is filled again, here while the progress
    // window is still up.
    ListArchive();
    progress.reset();
}

// Checks the file first, so that a missing one is reported here and the target tab is never
// called. The other tab gets the path through its own TakeFile, whose result is not used.
void UpdateTab::HandOver(shell::TabHost::Tab tab) {
    if (!stamina::FileExists(txtRepairZip->text().toStdString())) {
        window_.Windows().ShowError(tab == shell::TabHost::Split ? "File not found" : "Zip file not found");
        return;
    }
    window_.Page(tab)->TakeFile(txtRepairZip->text());
}

void UpdateTab::ShowArchiveResult(const QString& text) {
    SSPanel22->setText(text);
    // repaint draws at once, where a normal update waits for the event loop. Without it the text
    // might not show until a following archive call has returned.
    SSPanel22->repaint();
}

void UpdateTab::Activated() { txtRepairZip->setFocus(); }

// Empties the result label and the listing but keeps the archive, entry and pattern fields.
void UpdateTab::Reset() {
    SSPanel22->clear();
    contents_->Reset();
}

// Lists again before printing, because the grid and both totals come from contents_ and could
// belong to another archive if the field was edited since. A missing file gives false and leaves
// pdf untouched.
bool UpdateTab::PrintReport(QString& pdf) {
    if (!stamina::FileExists(txtRepairZip->text().toStdString())) {
        window_.Windows().ShowError("Can not find zip file to print");
        return false;
    }
    ListArchive();
    pdf = reports::PrintGridReport(context_.StartupFolder, contents_->Grid(), reports::GridMember::Update,
                                   {"  Zip archive to update  " + txtRepairZip->text(),
                                    "  Compressed size        " + contents_->CompressedTotal(),
                                    "  Uncompressed size      " + contents_->UncompressedTotal(), " "});
    return true;
}

}  // namespace archive
