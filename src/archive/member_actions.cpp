/*
 * Carries out the member menu and the header sorting of an archive grid. Open, Notepad and
 * OpenWith share one path: take a run, read the current cell, check the archive field, extract the
 * member into the Temp folder and hand the resulting path to the shell. Delete takes the same
 * first steps, then asks, calls the control on the archive itself and has the tab list it again.
 * The helpers signal failure with an empty string after reporting it where needed, so a caller
 * simply returns. Extract learns the outcome from context_.ArchiveCode, which it resets before the
 * call.
 */
#include "member_actions.h"

#include "archive_events.h"
#include "fileinfo.h"
#include "stamina.h"

#include <QDir>
#include <QHeaderView>

namespace archive {

// Tries the display name first and falls back to the name found by the file lookup. On failure
// folder and name have already been overwritten, so they are of use only after true.
bool ResolveArchive(const QString& archive, shell::Dialogs& dialogs, QString& folder, QString& name) {
    const platform::CFileInfo info(archive);
    folder = info.FilePath();
    name = info.DisplayName();
    if (stamina::FileExists((folder + name).toStdString())) return true;
    stamina::FileEntry entry;
    if (!stamina::DxFileInfo(archive.toStdString(), entry).Failed()) {
        name = QString::fromStdString(entry.Name);
        if (stamina::FileExists((folder + name).toStdString())) return true;
    }
    dialogs.ShowError("Can not determine the file name");
    return false;
}

QString ViewPath(const QString& startupFolder, const QString& member) {
    const QString folder = startupFolder + "/Temp/";
    // Whole path parts are compared, so "a..b.txt" passes while "docs/../../x" is refused.
    if (member.isEmpty() || member.startsWith('/') || member.split('/').contains("..")) return {};
    const QString path = QDir::cleanPath(folder + member);
    // folder ends in "/", so a member "." is refused too: it cleans to ".../Temp", without the
    // slash. startupFolder must itself be in clean form, or the prefix would not match the cleaned
    // path.
    return path.startsWith(folder) ? path : QString();
}

// The contents widget becomes the Qt parent and deletes this object, so the creator need not keep
// the pointer. The window and the field in `tab` must outlive it.
MemberActions::MemberActions(shell::TabHost& window, ArchiveContents& contents, Tab tab)
    : QObject(&contents), window_(window), context_(window.Context()), grid_(contents.Grid()), tab_(std::move(tab)) {
    menu_ = new QMenu(&contents);
    menu_->setObjectName(grid_.objectName() + "Menu");
    if (tab_.UnzipTab)
        menu_->addAction("Unzip", this, [this] {
            if (tab_.ExtractOne) tab_.ExtractOne(Member());
        });
    menu_->addAction("Open", this, &MemberActions::Open);
    menu_->addAction("Delete", this, &MemberActions::Delete);
    menu_->addAction("Notepad", this, &MemberActions::Notepad);
    menu_->addAction("OpenWith", this, &MemberActions::OpenWith);
    connect(grid_.horizontalHeader(), &QHeaderView::sectionClicked, this, &MemberActions::HeaderClicked);
    connect(&grid_, &QTableView::clicked, this, [this] { menu_->popup(QCursor::pos()); });
}

void MemberActions::HeaderClicked(int col) {
    if (col < 0 || col > 8) return;
    using Order = shell::FlexGrid::Order;
    // Columns 1 and 2 show grouped digits, which do not compare as numbers. Columns 9 and 10 hold
    // the same two sizes as plain digits and supply the sort values.
    if (col == 1) grid_.SortByClick(1, 9, Order::Number);
    else if (col == 2) grid_.SortByClick(2, 10, Order::Number);
    else grid_.SortByClick(col, col, Order::TextAnyCase);
}

// The + 1 steps over the heading row. Without a current cell the result is "", which ViewPath()
// refuses.
QString MemberActions::Member() const {
    const QModelIndex current = grid_.currentIndex();
    return current.isValid() ? grid_.TextMatrix(current.row() + 1, current.column()) : QString();
}

// The first check that fails picks the message, and the disk is asked last. "backup.ZIP" passes
// the extension test; "backup.zip.old" does not, as only the part after the last dot counts.
QString MemberActions::CheckedArchive(const QString& empty, const QString& missing) {
    const QString archive = tab_.ArchiveField->text();
    const qsizetype dot = archive.lastIndexOf('.');
    QString message;
    if (archive.isEmpty()) message = empty;
    else if (dot < 0 || archive.mid(dot + 1).toUpper() != "ZIP") message = "Zip file name must have a file extension of '.Zip'.";
    else if (!stamina::FileExists(archive.toStdString())) message = missing;
    if (message.isEmpty()) return archive;
    window_.Windows().ShowError(message);
    return {};
}

QString MemberActions::Extract(const QString& archive, const QString& member) {
    // A member name that leads outside the view folder opens nothing.
    const QString path = ViewPath(context_.StartupFolder, member);
    if (path.isEmpty()) {
        window_.Shell().Beep();
        return {};
    }
    stamina::MakePath((context_.StartupFolder + "/Temp/").toStdString());
    context_.ErrorMessage.clear();
    // -1 stands for "no result yet": if the call ends without reporting a code, the test below
    // still takes it as a failure.
    context_.ArchiveCode = -1;
    RunArchiveCall(context_, tab_.Kind, [&] {
        // -o replaces a copy left by an earlier view, so the file opened is the one now in the
        // archive.
        window_.CorvZip1().ZipUncompress(archive, member, context_.StartupFolder + "/Temp/", "-o -nw");
    });
    if (context_.ArchiveCode != 0) {
        window_.Shell().Beep();
        return {};
    }
    // A normal end alone is not enough; the path is handed on only when the file is there.
    return stamina::FileExists(path.toStdString()) ? path : QString();
}

void MemberActions::Open() {
    // The run is held by this local until the method returns, so it also covers the summary
    // question. A refused run ends the method before anything is read or extracted.
    const auto run = window_.BeginRun(shell::RunCancel::ArchiveControl, "An archive member extract");
    if (!run) return;
    const QString member = Member();
    const QString archive = CheckedArchive("Please select the zip archive", "Can not find zip file");
    if (archive.isEmpty()) return;
    const QString path = Extract(archive, member);
    if (path.isEmpty()) return;
    QString program = window_.Shell().AssociatedProgram(path);
    // This text is for the summary only; answering "y" still calls OpenFile().
    if (program.isEmpty()) program = "No program associated with this file extension";
    const shell::SummaryRequest summary{"Open file from zip archive",
                                        {"Open file from zip archive:", archive, " ", "File name to open:", member, " ",
                                         "Open file with:", program},
                                        "Open the file from the zip archive", "Cancel the open request"};
    // The member has been extracted by now, so cancelling skips the opening but leaves the file in
    // the Temp folder.
    if (window_.Windows().AskSummary(summary) == "y") window_.Shell().OpenFile(path);
}

void MemberActions::Notepad() {
    const auto run = window_.BeginRun(shell::RunCancel::ArchiveControl, "An archive member extract");
    if (!run) return;
    const QString member = Member();
    const QString archive = tab_.UnzipTab
                                ? CheckedArchive("Please select the zip archive to view", "Can not find zip file to view.")
                                : CheckedArchive("Please select the zip archive", "Can not find zip file");
    if (archive.isEmpty()) return;
    const QString path = Extract(archive, member);
    if (!path.isEmpty()) window_.Shell().ViewText(path);
}

void MemberActions::OpenWith() {
    const auto run = window_.BeginRun(shell::RunCancel::ArchiveControl, "An archive member extract");
    if (!run) return;
    const QString member = Member();
    const QString archive = CheckedArchive("Please select the zip archive",
                                           tab_.UnzipTab ? "Can not find zip file." : "Can not find zip file");
    if (archive.isEmpty()) return;
    const QString path = Extract(archive, member);
    if (!path.isEmpty()) window_.Shell().OpenWith(path, window_.Widget());
}

void MemberActions::Delete() {
    const auto run = window_.BeginRun(shell::RunCancel::ArchiveControl, "An archive member delete");
    if (!run) return;
    const QString member = Member();
    const QString archive = CheckedArchive(
        tab_.UnzipTab ? "Please select the zip archive to unzip" : "Please select the zip archive to update",
        "Can not find zip file to update.");
    if (archive.isEmpty()) return;
    QStringList lines{"Delete file from zip archive:", archive, " ", "File name to delete:", member};
    if (tab_.UnzipTab) lines << " ";
    if (window_.Windows().AskSummary({"Delete file from zip archive", lines, "Delete the file from the zip archive",
                                      "Cancel the delete request"}) != "y")
        return;
    CorvZip& control = window_.CorvZip1();
    // Cancelling in the progress window reaches the control through this callback. The early
    // return below destroys `progress` as well, so the window does not outlast the method.
    auto progress = window_.Windows().ShowArchiveProgress([&control] { control.CancelOperation(); });
    QString folder, name;
    if (!ResolveArchive(archive, window_.Windows(), folder, name)) return;
    tab_.Status("Delete file: " + member);
    progress->SetLines("Delete file: " + member, "", "");
    // The control takes the folder and the name apart, which is why ResolveArchive() had to
    // succeed first.
    RunArchiveCall(context_, tab_.Kind, [&] { control.ZipCompress("", member, folder, name, "-d"); });
    progress.reset();
    // Runs whatever the outcome, so the grid shows what the archive holds after a failed or
    // cancelled delete too.
    tab_.Relist();
}

}  // namespace archive
