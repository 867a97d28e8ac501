/*
 * Compares an original file with a split set by their CRC-32. Run first sorts out what kind of set
 * the piece belongs to. A set with this program's headers is joined into a temporary file, which
 * is summed after the original and then removed. A plain set is summed straight from its pieces.
 * Only a comparison that ran to its end sets Compared; the early returns leave it at its default.
 */
#include "compare_runner.h"

#include "crc_text.h"
#include "merge_plan.h"
#include "merge_runner.h"
#include "off_thread.h"
#include "plain_set_reading.h"
#include "set_names.h"
#include "stamina.h"

#include <QFile>

namespace merge {
namespace {

// Freeing the blocks of a large file can take the file system a while (longer where
// it discards them), so the removal runs off the window's thread.
void RemoveServingEvents(const QString& path) {
    // The path is captured by reference, so OffThread must not return before the removal is done.
    shell::OffThread([&path] { QFile::remove(path); });
}

}  // namespace

// `plain` is of use only for the answer Plain, and `why` carries the failure to report for Broken.
// A piece of ours returns before either is touched.
ComparedSet SetOfPiece(const QString& piece, stamina::PlainSet& plain, stamina::Failure& why) {
    if (IsSplitPiece(piece)) return ComparedSet::Ours;
    why = stamina::FindPlainSet(piece.toStdString(), plain);
    if (!why.Failed()) return ComparedSet::Plain;
    return why == stamina::kNotAPieceSet ? ComparedSet::Invalid : ComparedSet::Broken;
}

CompareRunner::CompareRunner(shell::AppContext& context, shell::Dialogs& dialogs,
                             std::function<void(const QString&)> status, MergePrompt diskette)
    : context_(context), dialogs_(dialogs), status_(std::move(status)), diskette_(std::move(diskette)) {}

QString CompareRunner::TempFile() const { return context_.StartupFolder + "/Temp/Vantrel.Tmp"; }

CompareOutcome CompareRunner::Run(const QString& original, const QString& piece) {
    CompareOutcome outcome;
    if (original.isEmpty() || piece.isEmpty()) {
        dialogs_.ShowError("Select the files to compare");
        return outcome;
    }
    if (!stamina::FileExists(original.toStdString())) {
        dialogs_.ShowError("File not found (Original)");
        return outcome;
    }
    if (!stamina::FileExists(piece.toStdString())) {
        dialogs_.ShowError("File not found (Split file)");
        return outcome;
    }
    stamina::PlainSet plain;
    stamina::Failure why;
    switch (SetOfPiece(piece, plain, why)) {
    case ComparedSet::Ours: break;
    case ComparedSet::Plain: return ComparePlain(original, plain);
    case ComparedSet::Broken: shell::ReportFailure(dialogs_, why); return outcome;
    case ComparedSet::Invalid:
        status_("Invalid Vantrel merge file");
        dialogs_.ShowError(shell::NamingFile(piece, "Invalid Vantrel merge file"));
        return outcome;
    }
    SetJoin set;
    set.Reach = ReachOfPiece(context_.DriveTable, piece);
    set.StatusInDirectFlow = false;
    set.Title = "Vantrel - Compare";
    set.Target = TempFile();
    set.Base = MergeBasePath(piece);
    // Clears away what an earlier run may have left under the same name before the join writes
    // there.
    RemoveServingEvents(set.Target);
    switch (ReadPieceCount(set.Base, set.DisketteFlow(), set.Count)) {
    case FirstPiece::Read: break;
    case FirstPiece::DisketteNotReady:
        dialogs_.ShowError("Diskette not ready");
        // Falls through on purpose: a diskette that is not ready shows its own message and then
        // the one about the header.
        [[fallthrough]];
    case FirstPiece::Invalid:
        dialogs_.ShowError(shell::NamingFile(PieceOf(set.Base, 1), "Invalid Vantrel header (Split file)"));
        return outcome;
    }
    // A compare leaves no temporary file behind, whichever way it ends.
    const JoinEnd end = PieceLoops(dialogs_, status_, diskette_).Run(set);
    if (end != JoinEnd::Joined) {
        RemoveServingEvents(set.Target);
        return outcome;
    }
    const std::optional<QString> originalCrc = shell::Crc32TextWithCancel(dialogs_, original);
    // The rebuilt file is not read if the first sum was given up. Its result is then empty too, so
    // the single test below covers both sums.
    const std::optional<QString> rebuiltCrc = originalCrc ? shell::Crc32TextWithCancel(dialogs_, set.Target) : std::nullopt;
    // Removed before the results are tested, so that a cancelled sum passes through here as well.
    RemoveServingEvents(set.Target);
    if (!rebuiltCrc) return outcome;
    outcome.OriginalCrc = *originalCrc;
    outcome.Compared = true;
    outcome.Result = QString::fromStdString(
        stamina::CompareResultText(rebuiltCrc->toStdString(), outcome.OriginalCrc.toStdString()));
    return outcome;
}

CompareOutcome CompareRunner::ComparePlain(const QString& original, const stamina::PlainSet& set) {
    CompareOutcome outcome;
    const std::optional<QString> originalCrc = shell::Crc32TextWithCancel(dialogs_, original);
    // Without the original's sum there is nothing to compare with, so the pieces are not read at
    // all.
    if (!originalCrc) return outcome;
    // The pieces hold the file's bytes as they are: their CRC-32 read in one pass is
    // the rebuilt file's, with nothing written.
    stamina::PlainCheck check;
    PlainSetReading reading(dialogs_, "Vantrel - Compare");
    // An empty list of checksum files is passed: only the CRC-32 of the whole is wanted here.
    if (const stamina::Failure failure = shell::OffThread([&] { return reading.Read(set, {}, check); });
        failure.Failed()) {
        shell::ReportFailure(dialogs_, failure);
        return outcome;
    }
    outcome.OriginalCrc = *originalCrc;
    outcome.Compared = true;
    outcome.Result = QString::fromStdString(
        stamina::CompareResultText(platform::CrcText(check.Crc).toStdString(), outcome.OriginalCrc.toStdString()));
    return outcome;
}

}  // namespace merge
