/*
 * Builds the Unzip tab and runs its extractions. The archive field drives the rest: ListArchive
 * fills the grid from it, and the member menu, the report and StartUnzip read it again when they
 * act. StartUnzip checks the fields, asks for confirmation, lists the archive, saves the choices,
 * calls the control and, after a normal end, writes the history from the grid's rows. Results come
 * back through the shared context: ArchiveCode is reset just before the call and read just after
 * it. Extracting a single member goes the same way, with the member's name put in the pattern
 * field for the time of the run.
 */
#include "unzip_tab.h"

#include "report_printer.h"
#include "archive_events.h"
#include "member_actions.h"
#include "stamina.h"
#include "unzip_plan.h"
#include "window_utils.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <tuple>

namespace archive {
UnzipTab::UnzipTab(shell::TabHost& window) : window_(window), context_(window.Context()) {
    auto& settings = *context_.Settings;
    txtUnzipFile = shell::MakePathField(this, "txtUnzipFile", "The file to unzip");
    cmdBrowseUnzipFile = shell::MakeButton(this, "&Browse", "cmdBrowseUnzipFile", "Browse for the file to unzip", [this] {
        const QString chosen =
            window_.Windows().OpenFile("Vantrel - Browse for zip files to unzip.", "Zip Files (*.zip)|*.zip");
        if (chosen.isEmpty()) return;
        // The field is set before ListArchive(), which reads the archive path from it. A browsed
        // file is remembered at once, while a typed one is saved when an unzip is started.
        txtUnzipFile->setText(chosen);
        shell::AddTheEntry(chosen, (*context_.Recent)["FileD"]);
        context_.Settings->Write(platform::kUnzipArchive, chosen);
        ListArchive();
    });
    cmdPatternUnzip = shell::MakeButton(this, "v", "cmdPatternUnzip", "Select previous file to unzip");
    txtUnzipFilePattern = shell::MakeField(this, "txtUnzipFilePattern", "Unzip file pattern: ex. *.txt to unzip only text files");
    cmdFindPatternUnZip = shell::MakeButton(this, "v", "cmdFindPatternUnZip", "Select previous file pattern(s)");
    cmdViewUnzipFiles = shell::MakeButton(this, "&Contents", "cmdViewUnzipFiles", "View zip contents", [this] { ListArchive(); });
    contents_ = new ArchiveContents("MSFlexGrid3", "", this);
    txtUnzipPath = shell::MakePathField(this, "txtUnzipPath",
                         "Enter the unzip files target directory (If the directory doesn't exist one will be created)");
    cmdBrowseUnzipTarget = shell::MakeButton(this, "Tar&get", "cmdBrowseUnzipTarget",
                                             "Browse for the target directory for the unzip files", [this] {
        const QString chosen = window_.Windows().BrowseForFolder(context_.LastBrowseFolder,
                                                                 "Please select the target directory for the unzipped files");
        if (chosen.isEmpty()) return;
        context_.LastBrowseFolder = chosen;
        // The slash is added first and the text read back from the field, so the setting and the
        // recent list hold the same form as the field.
        txtUnzipPath->setText(shell::WithSlash(chosen));
        context_.Settings->Write(platform::kUnzipFolder, txtUnzipPath->text());
        shell::AddTheEntry(txtUnzipPath->text(), (*context_.Recent)["FileE"]);
    });
    cmdPatternUnzipDir = shell::MakeButton(this, "v", "cmdPatternUnzipDir", "Select previous target directory");
    cmdStartUnzip = shell::MakeButton(this, "&Start", "cmdStartUnzip", "Start the unzip operation", [this] { StartUnzip(); });
    SSPanel4 = new QLabel(this);
    SSPanel4->setObjectName("SSPanel4");
    SSPanel4->setToolTip("List of the unzip operation actions");
    SSPanel4->setFrameShape(QFrame::StyledPanel);
    mnuRecent = new QMenu(this);
    // The three "v" buttons share one menu. The list names must match those passed to
    // AddTheEntry() in this class: "FileD" for archives, "FileU" for patterns and "FileE" for
    // target folders.
    for (const auto& [button, list, field] : {std::tuple{cmdPatternUnzip, "FileD", txtUnzipFile},
                                              std::tuple{cmdFindPatternUnZip, "FileU", txtUnzipFilePattern},
                                              std::tuple{cmdPatternUnzipDir, "FileE", txtUnzipPath}}) {
        button->setFixedWidth(28);
        shell::AttachRecentMenu(*button, *mnuRecent, *context_.Recent, *context_.Settings, list, *field);
    }

    auto* form = new QGridLayout;
    form->addWidget(new QLabel("File to unzip:", this), 0, 0);
    form->addWidget(txtUnzipFile, 0, 1);
    form->addWidget(cmdPatternUnzip, 0, 2);
    form->addWidget(cmdBrowseUnzipFile, 0, 3);
    form->addWidget(new QLabel("File pattern:", this), 1, 0);
    form->addWidget(txtUnzipFilePattern, 1, 1);
    form->addWidget(cmdFindPatternUnZip, 1, 2);
    form->addWidget(cmdViewUnzipFiles, 1, 3);
    auto* target = new QGridLayout;
    target->addWidget(new QLabel("Target directory:", this), 0, 0);
    target->addWidget(txtUnzipPath, 0, 1);
    target->addWidget(cmdPatternUnzipDir, 0, 2);
    target->addWidget(cmdBrowseUnzipTarget, 0, 3);
    auto* startRow = new QHBoxLayout;
    startRow->addWidget(SSPanel4, 1);
    startRow->addWidget(cmdStartUnzip);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(contents_, 1);
    layout->addLayout(target);
    layout->addLayout(startRow);

    // The contents widget owns this object, so no pointer is kept. It has to come after contents_
    // and txtUnzipFile are created, because both are handed over here.
    new MemberActions(window_, *contents_,
                      {'u', true, txtUnzipFile, [this](const QString& text) { ShowArchiveResult(text); },
                       [this] { ListArchive(); }, [this](const QString& member) { ExtractMember(member); }});

    // The second argument is the text used when nothing has been saved. Filling the fields does
    // not list the archive; that waits for Contents, a browse or a run.
    txtUnzipFile->setText(settings.Read(platform::kUnzipArchive, context_.StartupFolder));
    txtUnzipFilePattern->setText(settings.Read(platform::kUnzipPattern));
    txtUnzipPath->setText(settings.Read(platform::kUnzipFolder, context_.StartupFolder));
}

void UnzipTab::ListArchive() { contents_->List(window_.CorvZip1(), txtUnzipFile->text(), window_.Windows()); }

// For a path that does not exist the tab, the field and the grid stay untouched, and the caller
// learns it from false. No message is shown here.
bool UnzipTab::TakeFile(const QString& path) {
    if (!stamina::FileExists(path.toStdString())) return false;
    window_.ShowTab(shell::TabHost::Unzip);
    txtUnzipFile->setText(path);
    ListArchive();
    return true;
}

void UnzipTab::ExtractMember(const QString& member) {
    // A one-shot pattern: the field shows the earlier one again however the run ends.
    const QString kept = txtUnzipFilePattern->text();
    // StartUnzip() takes its pattern from this field, so the member's name has to be in place
    // before the call.
    txtUnzipFilePattern->setText(member);
    StartUnzip(true);
    txtUnzipFilePattern->setText(kept);
}

// `literal` means the pattern field holds one member's exact name rather than a typed pattern. It
// changes the entries text and the switches; the checks, the question and the history are the
// same.
void UnzipTab::StartUnzip(bool literal) {
    const auto run = window_.BeginRun(shell::RunCancel::ArchiveControl, "An unzip");
    if (!run) return;
    // Copies of the three fields, taken once: the question, the call, the settings and the history
    // all work with the same values.
    const QString archive = txtUnzipFile->text(), target = txtUnzipPath->text(), pattern = txtUnzipFilePattern->text();
    auto refuse = [this](const QString& message) { window_.Windows().ShowError(message); };
    // The first failing check ends the run with its message. Nothing has been saved or extracted
    // by then.
    if (target.isEmpty()) return refuse("Please select the target unzip file directory.");
    if (archive.isEmpty()) return refuse("Please select the file to unzip.");
    const qsizetype dot = archive.lastIndexOf('.');
    if (dot < 0 || archive.mid(dot + 1).compare("ZIP", Qt::CaseInsensitive) != 0)
        return refuse("Zip file name must have a file extension of '.Zip'.");
    if (!stamina::FileExists(archive.toStdString())) return refuse("Can not find file to unzip.");
    if (pattern.isEmpty()) return refuse("No file pattern present.");
    auto& settings = *context_.Settings;
    UnzipOptions options;
    options.RemoveFolders = settings.Read(platform::kUnzipRemoveFolders);
    options.Freshen = settings.Read(platform::kUnzipFreshen);
    options.NeverOverwrite = settings.Read(platform::kUnzipNeverOverwrite);
    // The summary shows the options as they were read above, and the same `options` later form the
    // switches, so what was confirmed is what runs.
    const shell::SummaryRequest summary{"Unzip summary information", UnzipSummaryLines(archive, target, pattern, options),
                                        "Continue the unzip operation", "Cancel the unzip operation"};
    if (window_.Windows().AskSummary(summary) != "y") return;

    stamina::FileEntry entry;
    // The name as stored on disk, for the status lines and the history. It stays empty when the
    // lookup fails, and the unzip goes on regardless.
    const QString name = !stamina::DxFileInfo(archive.toStdString(), entry).Failed() ? QString::fromStdString(entry.Name)
                                                                                 : QString();
    ShowArchiveResult("Uncompressing: " + name);
    CorvZip& control = window_.CorvZip1();
    auto progress = window_.Windows().ShowArchiveProgress([&control] { control.CancelOperation(); });
    progress->SetLines("Uncompressing: " + name, "", "");
    // The field may have changed since the last listing. The history below is taken from the grid,
    // so the grid must show this archive before the extraction starts.
    ListArchive();
    // Saved after the confirmation but before the result is known: a failed unzip keeps its
    // choices too, a declined one does not.
    settings.Write(platform::kUnzipFolder, target);
    settings.Write(platform::kUnzipArchive, archive);
    settings.Write(platform::kUnzipPattern, pattern);
    shell::AddTheEntry(archive, (*context_.Recent)["FileD"]);
    shell::AddTheEntry(target, (*context_.Recent)["FileE"]);
    shell::AddTheEntry(pattern, (*context_.Recent)["FileU"]);

    // Only this extraction's result decides about its history file.
    context_.ErrorMessage.clear();
    // -1 counts as failure below if no result arrives. The reset stands after ListArchive(), which
    // also uses the control, so that a listing's outcome is not taken for the extraction's.
    context_.ArchiveCode = -1;
    // A member chosen in the grid is its own name, never a pattern.
    const QString entries = literal ? pattern : UnzipEntries(pattern);
    // With default options a typed "*.*" is sent as "*" with "-o", while the member "docs/a.txt"
    // is sent unchanged with "-o -nw".
    const QString switches = UnzipSwitchText(options) + (literal ? " -nw" : "");
    RunArchiveCall(context_, 'u', [&] { control.ZipUncompress(archive, entries, target, switches); });
    // Closes the progress window before the history is written, as that step may open windows of
    // its own.
    progress.reset();
    if (context_.ArchiveCode != 0 || !settings.Read(platform::kUnzipHistory)) return;
    QList<QStringList> rows;
    const shell::FlexGrid& grid = contents_->Grid();
    // Row 0 is the heading. The rows are those of the listing, which is not given the pattern, so
    // the history can name members that were not extracted.
    for (int r = 1; r < grid.Rows(); ++r) rows << grid.RowCells(r);
    shell::HistoryLines lines;
    AddUnzipHistory(lines, archive, target, rows, QDateTime::currentDateTime());
    shell::WriteHistoryFile(context_, window_.Windows(), lines, 'U', name);
}

void UnzipTab::ShowArchiveResult(const QString& text) {
    SSPanel4->setText(text);
    // repaint() draws at once; a mere update would wait for the event loop, which the archive call
    // that follows may hold up.
    SSPanel4->repaint();
}

void UnzipTab::Activated() { txtUnzipPath->setFocus(); }

void UnzipTab::Reset() {
    SSPanel4->clear();
    contents_->Reset();
}

// `pdf` is set only when true is returned.
bool UnzipTab::PrintReport(QString& pdf) {
    if (!stamina::FileExists(txtUnzipFile->text().toStdString())) {
        window_.Windows().ShowError("Can not find zip file to print");
        return false;
    }
    // Lists again so that the rows and both totals printed below belong to the archive now in the
    // field.
    ListArchive();
    pdf = reports::PrintGridReport(context_.StartupFolder, contents_->Grid(), reports::GridMember::Unzip,
                                   {"  File name to unzip     " + txtUnzipFile->text(),
                                    "  Target directory       " + txtUnzipPath->text(),
                                    "  Compressed size        " + contents_->CompressedTotal(),
                                    "  Uncompressed size      " + contents_->UncompressedTotal(), " "});
    return true;
}

}  // namespace archive
