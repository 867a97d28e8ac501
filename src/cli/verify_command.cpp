// vantrel verify PIECE.001: every piece of a set checked against the first one's
// header, as the Verify window does, and then each piece's data against its CRC-32.
#include "command.h"
#include "json.h"
#include "piece_set_check.h"
#include "progress_line.h"
#include "stamina.h"
#include "text_out.h"

#include <CLI/CLI.hpp>

#include <sys/stat.h>

#include <iostream>

namespace cli {
namespace {

struct VerifyOptions {
    std::string Piece;
    bool Json = false;
};

// Only rows whose header agrees with the first piece are read: the others are
// counted as foreign already.
bool WantsDataCheck(const stamina::SetCheckRow& row) { return row.HasHeader && row.Errors == 0; }

// What the data check found, in the words of the rows.
std::string DataFinding(int code) {
    switch (code) {
    case stamina::kPieceDamaged: return "Data damaged";
    case stamina::kPieceTruncated: return "Piece truncated";
    case stamina::kPieceFromAnotherSet: return "Piece of another set";
    case stamina::kPieceOutOfOrder: return "Wrong piece number";
    default: return stamina::ErrorText(code);
    }
}

// Adds the data check's finding to each row; false when a signal stopped it.
bool CheckData(stamina::SetCheck& check, const stamina::PieceInfo& first, const Common& common) {
    int64_t total = 0;
    for (const stamina::SetCheckRow& row : check.Rows) {
        struct stat st {};
        if (WantsDataCheck(row) && ::stat(row.Path.c_str(), &st) == 0 && st.st_size > stamina::kPieceHeaderSize)
            total += st.st_size - stamina::kPieceHeaderSize;
    }
    ProgressLine progress("verify", total, common.Quiet);
    int64_t before = 0;
    for (size_t i = 0; i < check.Rows.size(); ++i) {
        stamina::SetCheckRow& row = check.Rows[i];
        if (!WantsDataCheck(row)) continue;
        int64_t read = 0;
        const int result = stamina::CheckPieceData(
            [&](int64_t done, int64_t) {
                read = done;
                return progress.Update(before + done) ? 0 : 1;
            },
            row.Path, first, static_cast<int>(i + 1));
        before += read;
        if (result == 0) continue;
        if (stamina::LastErrorCode() == stamina::kOperationAborted || StopRequested()) return false;
        row.Message = DataFinding(stamina::LastErrorCode());
        ++row.Errors;
        ++check.Errors;
    }
    progress.Finish();
    return true;
}

std::string Position(const stamina::SetCheckRow& row) {
    return row.HasHeader ? std::to_string(row.Number) + " of " + std::to_string(row.Count) : std::string();
}

std::string ErrorLine(int errors) { return (errors == 0 ? std::string("No") : std::to_string(errors)) + " Error(s)"; }

void PrintText(const stamina::SetCheck& check) {
    for (const stamina::SetCheckRow& row : check.Rows) {
        const std::string date = row.HasHeader ? stamina::IsoDate(row.Date) : std::string();
        // As in the window, a piece whose header was read is marked once per error.
        std::string marks;
        for (int i = 0; row.HasHeader && i < row.Errors; ++i) marks += " *";
        std::cout << LineText(row.Name) << marks << '\t' << Position(row) << '\t' << LineText(row.OriginalName) << '\t'
                  << (row.HasHeader && date.empty() ? "<Unknown>" : date) << '\t' << LineText(row.Message) << '\n';
    }
    std::cout << ErrorLine(check.Errors) << '\n';
}

void PrintJson(const stamina::SetCheck& check) {
    JsonArray pieces;
    for (const stamina::SetCheckRow& row : check.Rows) {
        JsonObject piece;
        piece.Field("name", row.Name);
        if (row.HasHeader) {
            const std::string date = stamina::IsoDate(row.Date);
            piece.Field("number", row.Number).Field("count", row.Count).Field("original_name", row.OriginalName);
            if (date.empty()) piece.Raw("date", "null");
            else piece.Field("date", date);
        } else {
            piece.Raw("number", "null").Raw("count", "null").Raw("original_name", "null").Raw("date", "null");
        }
        pieces.Add(piece.Field("message", row.Message).Field("error", row.Errors > 0).Text());
    }
    std::cout << JsonObject().Raw("pieces", pieces.Text()).Field("errors", check.Errors).Text() << '\n';
}

int RunVerify(const VerifyOptions& options, const Common& common) {
    const std::string& path = options.Piece;
    stamina::PieceInfo first;
    if (stamina::ReadPieceInfo(path, first) != 0)
        return Fail("not a piece: " + path + ": " + stamina::ErrorText(stamina::LastErrorCode()));
    stamina::SetCheck check =
        stamina::CheckPieceSet(path, path, stamina::ReachOf(stamina::DriveKindOf(path)));
    if (!check.FirstIsPiece) return Fail(path + ": not the first piece of its set (name.001)");
    if (!CheckData(check, first, common)) return Fail("stopped");
    if (options.Json) PrintJson(check);
    else PrintText(check);
    std::cout.flush();
    return check.Errors == 0 ? kDone : Fail(path + ": " + ErrorLine(check.Errors));
}

}  // namespace

void AddVerify(CLI::App& root, const std::shared_ptr<Common>& common, Work& work) {
    auto options = std::make_shared<VerifyOptions>();
    CLI::App* command = root.add_subcommand(
        "verify", "Check a split set: every piece there, from the same file and date, and its data intact. One line "
                  "per piece (name, number, original name, date, finding), then the error count; exit 0 only "
                  "without error");
    command->add_option("PIECE", options->Piece, "the first piece (name.001)")->required();
    command->add_flag("--json", options->Json, "one JSON document: the pieces and the error count");
    command->add_flag("-q,--quiet", common->Quiet, "no progress line");
    command->callback([options, common, &work] { work = [options, common] { return RunVerify(*options, *common); }; });
}

}  // namespace cli
