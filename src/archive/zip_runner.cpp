/*
 * Carries out one zip run, from the checks to the history file. Run refuses an incomplete job,
 * asks for confirmation, then zips each folder entry in its own call, while single files are
 * gathered and zipped in one last call from copies under a scratch folder. ZipCompress is reached
 * through Compress alone, which marks when the control is busy so that Cancel is passed on only
 * then. Results come back through the shared context, whose ErrorMessage and ArchiveCode are reset
 * before the first call and read after the last. A ZipRunner serves one run, since its cancel flag
 * is not reset.
 */
#include "zip_runner.h"

#include "archive_events.h"
#include "off_thread.h"
#include "stamina.h"
#include "std_text.h"
#include "zip_plan.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace archive {
namespace {

using platform::Std;

}  // namespace

LeftOutFiles::LeftOutFiles(CorvZip& control)
    : connection_(QObject::connect(&control, &CorvZip::FilesLeftOut, [this](QStringList& names) { names_ << names; })) {}

// The connection was made without a receiver object that could end it, and its handler holds this
// object's address, so it must be cut before names_ goes away.
LeftOutFiles::~LeftOutFiles() { QObject::disconnect(connection_); }

QString LeftOutFiles::Note(const QString& result) const {
    if (names_.isEmpty()) return result;
    return result + " - Left out, not regular files: " + names_.join(", ");
}

ZipRunner::ZipRunner(CorvZip& control, shell::AppContext& context, shell::Dialogs& dialogs,
                     std::function<void(const QString&)> status)
    : control_(control), context_(context), dialogs_(dialogs), status_(std::move(status)) {}

ZipOutcome ZipRunner::Run(const ZipJob& job) {
    ZipOutcome outcome;
    // Set before the first check because the caller puts this folder back into its field even
    // after a refusal.
    outcome.TargetFolder = job.TargetFolder;
    auto refuse = [this](const QString& message) { dialogs_.ShowError(message); };
    if (job.TargetFolder.isEmpty()) return refuse("Please select the target zip file path."), outcome;
    if (job.ArchiveName.isEmpty()) return refuse("Please select the target zip file name."), outcome;
    // Only what follows the last dot counts: "set.tar.ZIP" passes, while "set.zip.bak" and a name
    // without a dot are refused.
    const qsizetype dot = job.ArchiveName.lastIndexOf('.');
    if (dot < 0 || job.ArchiveName.mid(dot + 1).compare("ZIP", Qt::CaseInsensitive) != 0)
        return refuse("Zip file name must have a file extension of '.Zip'."), outcome;
    const QString target = job.TargetFolder.endsWith('/') ? job.TargetFolder : job.TargetFolder + "/";
    outcome.TargetFolder = target;
    if (job.Entries.isEmpty()) return refuse("No files or directories selected for the zip operation."), outcome;
    if (job.Pattern.isEmpty()) return refuse("No file pattern present."), outcome;

    const ZipOptions options = ReadZipOptions(*context_.Settings);
    const QString archive = target + job.ArchiveName;
    shell::SummaryRequest summary{"Zip summary information",
                                  ZipSummaryLines(archive, stamina::FileExists(Std(archive)), job.Entries,
                                                  job.Pattern, options),
                                  "Continue the zip operation", "Cancel the zip operation"};
    // Settings and recent lists are written only after this answer, so a declined summary leaves
    // them as they were.
    if (dialogs_.AskSummary(summary) != "y") return outcome;
    outcome.Started = true;

    progress_ = dialogs_.ShowArchiveProgress([this] {
        cancelled_ = true;
        if (inCall_) control_.CancelOperation();
    });
    auto& settings = *context_.Settings;
    settings.Write(platform::kZipFolder, target);
    settings.Write(platform::kZipName, job.ArchiveName);
    settings.Write(platform::kZipPattern, job.Pattern);
    shell::AddTheEntry(target, (*context_.Recent)["FileA"]);
    shell::AddTheEntry(job.ArchiveName, (*context_.Recent)["FileB"]);
    shell::AddTheEntry(job.Pattern, (*context_.Recent)["FileZ"]);

    // Only what this run reports decides about its history file.
    context_.ErrorMessage.clear();
    // Any value but 0 keeps the history file from being written, so a run in which nothing reports
    // success ends without one.
    context_.ArchiveCode = -1;
    QString switches = ZipSwitchText(options);
    LeftOutFiles leftOut(control_);
    QStringList singles;
    bool failed = false;
    for (const QString& entry : job.Entries) {
        const QString pattern = CleanPattern(job.Pattern);
        // The text carries over from entry to entry, so a directory-only entry that follows one
        // with subfolders has to lose the "-R" again.
        switches = SwitchesForEntry(switches, entry);
        const QString folder = EntryFolder(entry);
        if (!folder.isEmpty()) {
            if (!Compress("Compressing: " + folder + pattern, folder, pattern, target, job.ArchiveName, switches)) {
                failed = true;
                break;
            }
        } else if (IsSingleFile(entry)) {
            // Single files wait for one shared call after the loop; description lines match
            // neither branch and are passed over.
            singles << entry;
        }
    }
    if (!failed && !singles.isEmpty()) {
        const QString label = "Compressing: Selected files(" + QString::number(singles.size()) + ")";
        status_(label);
        progress_->SetLines(label, "", "");
        // An earlier folder entry may have left ArchiveCode at 0, so it is set back when the
        // single files were not zipped, and no history is written.
        if (!ZipSingleFiles(singles, options.Level, target, job.ArchiveName, leftOut)) context_.ArchiveCode = -1;
    }
    progress_.reset();
    const QString note = leftOut.Note(context_.ErrorMessage);
    // Note returns its argument unchanged when nothing was left out, so a difference means there
    // are names to show.
    if (note != context_.ErrorMessage) status_(note);
    if (context_.ArchiveCode != 0) return outcome;
    if (!settings.Read(platform::kZipHistory)) return outcome;
    shell::HistoryLines lines;
    AddZipHistory(lines, job.Entries, target, job.ArchiveName, QDateTime::currentDateTime());
    outcome.HistoryFile = shell::WriteHistoryFile(context_, dialogs_, lines, 'Z', job.ArchiveName);
    return outcome;
}

bool ZipRunner::Compress(const QString& label, const QString& folder, const QString& pattern, const QString& target,
                         const QString& name, const QString& switches) {
    status_(label);
    progress_->SetLines(label, "", "");
    inCall_ = true;
    RunArchiveCall(context_, 'z', [&] { control_.ZipCompress(folder, pattern, target, name, switches); });
    inCall_ = false;
    // ZipCompress hands back no result here; the operation kind found in the context after the
    // call tells a failure.
    return context_.OperationKind != 'c';
}

bool ZipRunner::ZipSingleFiles(const QStringList& files, const QString& level, const QString& target,
                               const QString& name, LeftOutFiles& leftOut) {
    const QString scratch = context_.StartupFolder + "/Build";
    QStringList special;
    // The copies are written away from the window's thread. What an earlier run left
    // there, or a link planted under the folder's name, never reaches the archive.
    // A failure names the file it is about.
    const auto naming = [](stamina::Failure failed, const QString& path) {
        // A name already set by the failing step is more exact than the path given here, so it is
        // kept.
        if (failed.File.empty()) failed.File = Std(path);
        return failed;
    };
    const stamina::Failure copied = shell::OffThread([&] {
        if (stamina::Failure failed = stamina::DxKillDirectory(Std(scratch)); failed.Failed())
            return naming(failed, scratch);
        for (const QString& file : files) {
            // Leaving the loop this way still returns a Failure without an error, which is why
            // cancelled_ is tested again after the copy.
            if (cancelled_) break;
            if (!stamina::FileExists(Std(file))) continue;
            // Keeping the folder path lets files of the same name coexist: "/data/a/x.txt" goes to
            // "Build/data/a/x.txt", and "/x.txt" straight into "Build".
            const QString relative = ScratchFolderOf(file);
            const QString folder = relative.isEmpty() ? scratch : scratch + "/" + relative;
            if (stamina::Failure failed = stamina::MakePath(Std(folder)); failed.Failed()) return naming(failed, folder);
            const stamina::Failure failed =
                stamina::CopyFileTo(Std(file), Std(folder + "/" + QFileInfo(file).fileName()));
            // As zip leaves out what is no regular file in a folder entry.
            if (failed == stamina::kNotARegularFile) special << file;
            else if (failed.Failed()) return naming(failed, file);
        }
        return stamina::Failure{};
    });
    // Added here rather than in the worker, because the control's signal handler appends to the
    // same list.
    for (const QString& file : special) leftOut.Add(file);
    const bool zipped = !copied.Failed() && !cancelled_;
    if (zipped)
        Compress("Compressing: Selected files(" + QString::number(files.size()) + ")", scratch + "/", "*.*", target,
                 name, SingleFileSwitches(level));
    else if (cancelled_)
        status_(ArchiveResultText(kCancelledCall, {}));
    else if (!shell::ReportFailure(dialogs_, copied))
        status_(shell::FailureMessage(copied));
    // Runs after success, failure and cancel alike, and only once Compress has returned, since zip
    // reads the copies until then.
    shell::OffThread([&] { stamina::DxKillDirectory(Std(scratch)); });
    return zipped;
}

}  // namespace archive
