// vantrel verify PIECE.001: every piece of a set checked against the first one's
// header, as the Verify window does, and then each piece's data against its CRC-32.
// A set with recovery pieces is judged by them, even without its first piece; a plain
// set (pieces without our header) by the checksum files beside it.
#include "command.h"
#include "json.h"
#include "piece_set.h"
#include "piece_set_check.h"
#include "plain_sets.h"
#include "progress_line.h"
#include "recovery_set.h"
#include "set_names.h"
#include "stamina.h"
#include "text_out.h"

#include <CLI/CLI.hpp>

#include <sys/stat.h>

#include <iostream>

namespace cli {
namespace {

// CLI11 fills this while it parses the command line, and RunVerify reads it only later, when the
// stored work is run.
struct VerifyOptions {
    std::string Piece;
    bool Json = false;
};

// Only rows whose header agrees with the first piece are read: the others are
// counted as foreign already.
bool WantsDataCheck(const stamina::SetCheckRow& row) { return row.HasHeader && row.Errors == 0; }

// Adds the data check's finding to each row; false when a signal stopped it.
bool CheckData(stamina::SetCheck& check, const stamina::PieceInfo& first, const Common& common) {
    // The first pass only adds up what the second will read, so the progress line has a fixed end.
    // A piece of 1000 bytes past its header adds 1000. One that cannot be looked up, or that holds
    // nothing past its header, adds 0, but the second pass still checks it and reports what it
    // finds.
    int64_t total = 0;
    for (const stamina::SetCheckRow& row : check.Rows) {
        struct stat st {};
        if (WantsDataCheck(row) && ::stat(row.Path.c_str(), &st) == 0 && st.st_size > stamina::kPieceHeaderSize)
            total += st.st_size - stamina::kPieceHeaderSize;
    }
    ProgressLine progress("verify", total, common.Quiet);
    // Progress is counted over the whole set: `before` holds the bytes of the pieces already dealt
    // with and `read` the last figure for the current one. With 3000 bytes behind it and 500 read
    // of this piece, the line is told 3500.
    int64_t before = 0;
    for (size_t i = 0; i < check.Rows.size(); ++i) {
        stamina::SetCheckRow& row = check.Rows[i];
        if (!WantsDataCheck(row)) continue;
        int64_t read = 0;
        // The callback returns 0 to go on and 1 once the progress line answers false. The piece
        // number is taken from the row's position, row 0 being piece 1, so the rows must stay in
        // piece order with none left out.
        const stamina::Failure result = stamina::CheckPieceData(
            [&](int64_t done, int64_t) {
                read = done;
                return progress.Update(before + done) ? 0 : 1;
            },
            row.Path, first, static_cast<int>(i + 1));
        // Added before the result is looked at: a piece given up at 400 of its 1000 bytes moves
        // the base by 400, and the next piece counts on from there.
        before += read;
        if (!result.Failed()) continue;
        // This test must come before the row is marked, or a read broken off by a signal would be
        // recorded as damage. StopRequested() also catches a stop that came back as some other
        // failure.
        if (result.Cancelled() || StopRequested()) return false;
        row.Message = Finding(result.Code);
        // The row's count and the set's count rise together. The row had 0 errors, or
        // WantsDataCheck would have skipped it, so the data check leaves it with exactly one.
        ++row.Errors;
        ++check.Errors;
    }
    progress.Finish();
    return true;
}

// 0 gives "No Error(s)" and 3 gives "3 Error(s)". The same text ends the printed rows and goes
// into the failure message.
std::string ErrorLine(int errors) { return (errors == 0 ? std::string("No") : std::to_string(errors)) + " Error(s)"; }

// How a row shows its place: as the window does, only from a header it read; or, for
// the pieces of a recovery check, which knows every piece's place, always, after
// `label` ("recovery ").
struct RowForm {
    // The defaults are the form for a set judged by its headers, which RunVerify asks for with {}.
    bool AlwaysPlaced = false;
    // Not owned, and it must not be null, because PrintRows joins it to a std::string. JsonRows
    // leaves it out, as recovery pieces have an array of their own there.
    const char* Label = "";
    bool Placed(const stamina::SetCheckRow& row) const { return AlwaysPlaced || row.HasHeader; }
};

// Five columns parted by tabs: name with marks, place, original name, date, finding. The names and
// the finding pass through LineText, so a tab inside a name cannot shift the columns.
void PrintRows(const std::vector<stamina::SetCheckRow>& rows, RowForm form) {
    for (const stamina::SetCheckRow& row : rows) {
        // Empty in two cases that print differently: without a header the column stays blank,
        // while a header whose date gives no text shows "<Unknown>".
        const std::string date = row.HasHeader ? stamina::IsoDate(row.Date) : std::string();
        // As in the window, a piece whose place is known is marked once per error.
        std::string marks;
        // Two errors give " * *". A row without a place gets no mark however many errors it has,
        // and only its finding tells of them.
        for (int i = 0; form.Placed(row) && i < row.Errors; ++i) marks += " *";
        const std::string position =
            form.Placed(row) ? form.Label + std::to_string(row.Number) + " of " + std::to_string(row.Count) : "";
        std::cout << LineText(row.Name) << marks << '\t' << position << '\t' << LineText(row.OriginalName) << '\t'
                  << (row.HasHeader && date.empty() ? "<Unknown>" : date) << '\t' << LineText(row.Message) << '\n';
    }
}

// Each object has the same keys whatever is known of the piece: a missing value is written as
// null, not left out, so a reader of the JSON need not test for the key.
std::string JsonRows(const std::vector<stamina::SetCheckRow>& rows, RowForm form) {
    JsonArray out;
    for (const stamina::SetCheckRow& row : rows) {
        JsonObject piece;
        piece.Field("name", row.Name);
        if (form.Placed(row)) piece.Field("number", row.Number).Field("count", row.Count);
        else piece.Raw("number", "null").Raw("count", "null");
        const std::string date = row.HasHeader ? stamina::IsoDate(row.Date) : std::string();
        if (row.HasHeader) piece.Field("original_name", row.OriginalName);
        else piece.Raw("original_name", "null");
        // Null both without a header and for a date that gives no text. "original_name" tells the
        // two apart, since it is null only without a header.
        if (date.empty()) piece.Raw("date", "null");
        else piece.Field("date", date);
        // Only a flag: a row with two errors gives true, like a row with one. The number of errors
        // stands beside the array, in the caller's "errors".
        out.Add(piece.Field("message", row.Message).Field("error", row.Errors > 0).Text());
    }
    return out.Text();
}

// The rows of a set with recovery pieces, as the plan found each piece: the set's
// name and date for a usable piece, the finding for the others.
std::vector<stamina::SetCheckRow> PlanRows(const std::vector<stamina::RepairPiece>& pieces,
                                           const stamina::RepairPlan& plan) {
    std::vector<stamina::SetCheckRow> rows;
    for (const stamina::RepairPiece& piece : pieces) {
        stamina::SetCheckRow row;
        row.Name = row.Path = piece.Path;
        // In these rows HasHeader means that the piece is usable. It decides whether name and date
        // are shown; the place of an unusable piece still appears, because the callers set
        // AlwaysPlaced.
        row.HasHeader = piece.Usable();
        row.Number = piece.Number;
        // Data and recovery pieces come in separate calls and are counted apart: with five data
        // and two recovery pieces the second of each shows "2 of 5" and "recovery 2 of 2".
        row.Count = static_cast<int>(pieces.size());
        if (row.HasHeader) {
            // Name and date come from the set's common record, not from the piece, so the usable
            // rows all show the same ones.
            row.OriginalName = stamina::StoredName(plan.Set.Record);
            row.Date = plan.Set.Record.OriginalDate;
        }
        row.Message = Finding(piece.Error);
        row.Errors = piece.Usable() ? 0 : 1;
        rows.push_back(std::move(row));
    }
    return rows;
}

int VerifyWithRecovery(const VerifyOptions& options, const Common& common) {
    stamina::RepairPlan plan;
    // CheckRecovery fills the plan on which all the rest is built. Anything but kDone is already
    // the exit code, and no row is printed then.
    if (int failed = CheckRecovery(options.Piece, true, common, plan); failed != kDone) return failed;
    const std::vector<stamina::SetCheckRow> data = PlanRows(plan.Data, plan), recovery = PlanRows(plan.Recovery, plan);
    // Damaged data and recovery pieces weigh the same: two of one and one of the other make "3
    // Error(s)", also when the plan can repair them.
    const int errors = static_cast<int>(plan.Damaged().size() + plan.DamagedRecovery().size());
    const std::string verdict = stamina::RepairVerdict(plan);
    if (options.Json) {
        const RowForm form{.AlwaysPlaced = true};
        const std::string summary = JsonObject()
                                        .Raw("pieces", JsonRows(recovery, form))
                                        .Field("verdict", verdict)
                                        .Field("repairable", plan.Repairable())
                                        .Text();
        std::cout << JsonObject().Raw("pieces", JsonRows(data, form)).Raw("recovery", summary).Field("errors", errors).Text()
                  << '\n';
    } else {
        PrintRows(data, {.AlwaysPlaced = true});
        PrintRows(recovery, {.AlwaysPlaced = true, .Label = "recovery "});
        std::cout << ErrorLine(errors) << '\n' << verdict << '\n';
    }
    std::cout.flush();
    if (errors == 0) return kDone;
    // The rows are out by now, so this adds only the exit code and a reason: a pointer to the
    // repair command if the plan can rebuild the pieces, else the verdict.
    return Fail(options.Piece + ": " + ErrorLine(errors) +
                (plan.Repairable() ? "; vantrel repair can rebuild the pieces" : "; " + verdict));
}

// Whether a line of a checksum file about `piece` (0: the whole file) did not match.
bool Mismatched(const stamina::PlainCheck& check, int piece) {
    // One failing line is enough: a piece that matches in one checksum file and not in another is
    // mismatched. A piece no line speaks of gives false.
    for (const stamina::SumCheck& sum : check.Checks)
        if (sum.Line.Piece == piece && !sum.Match()) return true;
    return false;
}

// Counts lines, not pieces. A piece that is wrong in two checksum files adds 2, and a failed line
// about the whole file adds 1 without marking a piece, so the total can differ from the number of
// marked rows.
int MismatchCount(const stamina::PlainCheck& check) {
    int count = 0;
    for (const stamina::SumCheck& sum : check.Checks) count += sum.Match() ? 0 : 1;
    return count;
}

std::string PlainJson(const stamina::PlainSet& set, const std::vector<stamina::SideFile>& sides,
                      const stamina::PlainCheck& check) {
    JsonArray pieces, files, lines;
    // Pieces are numbered from 1 while Pieces and Sizes are indexed from 0, so piece 1 reads entry
    // 0 of both.
    for (int piece = 1; piece <= set.Count(); ++piece) {
        pieces.Add(JsonObject()
                       .Field("name", NameOf(set.Pieces[piece - 1]))
                       .Field("number", piece)
                       .Field("count", set.Count())
                       .Raw("original_name", "null")
                       .Raw("date", "null")
                       .Field("size", set.Sizes[piece - 1])
                       .Field("message", stamina::PieceSumVerdict(check, piece))
                       .Field("error", Mismatched(check, piece))
                       .Text());
    }
    for (const stamina::SideFile& side : sides) files.Add(JsonString(NameOf(side.Path)));
    for (const stamina::SumCheck& sum : check.Checks) {
        JsonObject line;
        line.Field("side_file", NameOf(sum.SideFile)).Field("name", sum.Line.Name);
        // Piece 0 stands for the whole file and is written as null, so that it is not taken for a
        // piece number.
        if (sum.Line.Piece > 0) line.Field("piece", sum.Line.Piece);
        else line.Raw("piece", "null");
        lines.Add(line.Field("expected", sum.Line.Digest).Field("found", sum.Found).Field("match", sum.Match()).Text());
    }
    // Here "pieces" is the count, while the outer object's "pieces" is the array.
    const std::string plain = JsonObject()
                                  .Field("pieces", set.Count())
                                  .Field("size", set.Size)
                                  .Field("crc32", CrcText(check.Crc, true))
                                  .Raw("side_files", files.Text())
                                  .Raw("checks", lines.Text())
                                  .Field("verified", check.Verified())
                                  .Field("verdict", stamina::SideFileVerdict(set, sides, check))
                                  .Text();
    return JsonObject().Raw("pieces", pieces.Text()).Field("errors", MismatchCount(check)).Raw("plain", plain).Text();
}

// Every piece read once: its size, and each checksum file's verdict on it and on the
// whole file. Without a checksum file there is nothing to find fault with: exit 0
// with a warning.
int VerifyPlain(const VerifyOptions& options, const Common& common) {
    stamina::PlainSet set;
    std::vector<stamina::SideFile> sides;
    if (int failed = OpenPlainSet(options.Piece, set, &sides); failed != kDone) return failed;
    ProgressLine progress("verify", set.Size, common.Quiet);
    stamina::PlainCheck check;
    if (stamina::Failure failed = stamina::CheckPlainSet(BytesProgress(progress, 0, set.Size), set, sides, check);
        failed.Failed())
        return FailPlain(failed, set, sides, check);
    progress.Finish();
    if (options.Json) {
        std::cout << PlainJson(set, sides, check) << '\n';
    } else {
        for (int piece = 1; piece <= set.Count(); ++piece)
            std::cout << LineText(NameOf(set.Pieces[piece - 1])) << (Mismatched(check, piece) ? " *" : "") << '\t'
                      << piece << " of " << set.Count() << '\t' << set.Sizes[piece - 1] << '\t'
                      << LineText(stamina::PieceSumVerdict(check, piece)) << '\n';
        std::cout << ErrorLine(MismatchCount(check)) << '\n'
                  << "Plain piece set: " << set.Count() << " pieces, no headers\n"
                  << "CRC32 " << CrcText(check.Crc) << '\n'
                  << LineText(stamina::SideFileVerdict(set, sides, check)) << '\n';
    }
    std::cout.flush();
    // A mismatch is settled first and fails the command. Only a set without one gets as far as the
    // warning, which leaves the exit code at kDone.
    const std::string mismatch = MismatchText(set, sides, check);
    if (!mismatch.empty()) return Fail(mismatch);
    if (!check.Verified()) TellVerdict(set, sides, check);
    return kDone;
}

// The order of the tests matters: recovery pieces are looked for first, as they can judge a set
// whose first piece is lost, then sets without headers. Only what is left has to have a readable
// header.
int RunVerify(const VerifyOptions& options, const Common& common) {
    if (UsesRecoveryPieces(options.Piece)) return VerifyWithRecovery(options, common);
    if (IsPlainSetPiece(options.Piece)) return VerifyPlain(options, common);
    const std::string& path = options.Piece;
    stamina::PieceInfo first;
    // `first` is the reference that CheckData later holds against each piece's data.
    if (stamina::Failure failed = stamina::ReadPieceInfo(path, first); failed.Failed())
        return Fail("not a piece: " + path + ": " + stamina::ErrorText(failed.Code));
    stamina::SetCheck check =
        stamina::CheckPieceSet(path, path, stamina::ReachOf(stamina::DriveKindOf(path)));
    if (!check.FirstIsPiece) {
        // A lost first piece: its recovery piece stands in for the set.
        const std::string base = stamina::SplitBaseName(path);
        // Given film.003 with film.001 gone and film.r01 there, the message names film.r01. If
        // film.001 exists, the shorter message below is enough.
        if (!stamina::FileExists(base + ".001") && stamina::FileExists(base + stamina::RecoveryExtension(1)))
            return Fail(path + ": not the first piece of its set, and " + base + ".001 is lost: give " + base +
                        stamina::RecoveryExtension(1) + ", which stands in for it");
        return Fail(path + ": not the first piece of its set (name.001)");
    }
    // A stopped check prints no rows, since the pieces not yet read would look intact.
    if (!CheckData(check, first, common)) return Fail("stopped");
    if (options.Json) {
        std::cout << JsonObject().Raw("pieces", JsonRows(check.Rows, {})).Field("errors", check.Errors).Text() << '\n';
    } else {
        PrintRows(check.Rows, {});
        std::cout << ErrorLine(check.Errors) << '\n';
    }
    std::cout.flush();
    // The count joins the errors CheckPieceSet found in the headers with those CheckData added.
    return check.Errors == 0 ? kDone : Fail(path + ": " + ErrorLine(check.Errors));
}

}  // namespace

void AddVerify(CLI::App& root, const std::shared_ptr<Common>& common, Work& work) {
    // Shared because CLI11 keeps references to its fields and writes them during parsing, after
    // this function has returned. The callback's copy of the pointer keeps it alive until then.
    auto options = std::make_shared<VerifyOptions>();
    CLI::App* command = root.add_subcommand(
        "verify", "Check a split set: every piece there, from the same file and date, and its data intact. One line "
                  "per piece (name, number, original name, date, finding), then the error count; with recovery "
                  "pieces, a line for each of them and the verdict (\"Repairable: 2 damaged, 3 recovery "
                  "pieces\"). Exit 0 only without error: a repairable set has damaged pieces, so it is an error too. "
                  "Pieces without a header (of other tools): one line per piece (name, number, size, the checksum "
                  "files' verdict on it), the error count, \"Plain piece set: N pieces, no headers\", the CRC-32 "
                  "of the whole and the verdict; exit 0 only when every line of the checksum files matches, and 0 "
                  "with the warning \"not verified: no checksum file\" when there is none");
    command->add_option("PIECE", options->Piece,
                        "the first piece (name.001), or with recovery pieces also the first of them (name.r01); of a "
                        "set without headers, any of its pieces")
        ->required();
    command->add_flag("--json", options->Json,
                      "one JSON document: the pieces, the error count and with recovery pieces a \"recovery\" "
                      "object (pieces, verdict, repairable); without headers, each piece also has its size, and a "
                      "\"plain\" object follows (pieces, size, crc32, side_files, checks, verified, verdict)");
    command->add_flag("-q,--quiet", common->Quiet, "no progress line");
    // Parsing only stores the job in `work`; nothing is verified yet. `work` is captured by
    // reference and so must outlive the parse, while the job holds its own shares of both option
    // objects.
    command->callback([options, common, &work] { work = [options, common] { return RunVerify(*options, *common); }; });
}

}  // namespace cli
