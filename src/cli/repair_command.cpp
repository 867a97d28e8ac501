// vantrel repair PIECE.001: the missing and damaged pieces of a set with recovery
// pieces rewritten in place from the others.
#include "command.h"
#include "json.h"
#include "piece_set.h"
#include "progress_line.h"
#include "recovery_set.h"
#include "stamina.h"
#include "text_out.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace cli {
namespace {

struct RepairOptions {
    std::string Piece;
    bool Json = false;
};

// Prints the same outcome as one JSON document or as lines of text. An empty `rewritten` reads as
// nothing to repair, so the caller passes the list even when no piece was written.
void PrintResult(const RepairOptions& options, const stamina::RepairPlan& plan,
                 const std::vector<std::string>& rewritten) {
    const std::string verdict = stamina::RepairVerdict(plan);
    if (options.Json) {
        JsonArray names;
        for (const std::string& path : rewritten) names.Add(JsonString(path));
        std::cout << JsonObject()
                         .Raw("rewritten", names.Text())
                         .Field("verdict", verdict)
                         .Field("repairable", plan.Repairable())
                         .Text()
                  << '\n';
    } else {
        for (const std::string& path : rewritten) std::cout << "Rewritten: " << LineText(path) << '\n';
        std::cout << (rewritten.empty() ? "Nothing to repair: " : "Repair completed: ") << verdict << '\n';
    }
    std::cout.flush();
}

// Checks the set, repairs it, then checks it again, and takes the exit code from the second check.
int RunRepair(const RepairOptions& options, const Common& common) {
    stamina::RepairPlan plan;
    // Reads the data as well as the headers, so that damage inside a piece is found before the
    // repair relies on it.
    if (int failed = CheckRecovery(options.Piece, true, common, plan); failed != kDone) return failed;
    std::vector<std::string> rewritten;
    // Both lists must be empty: a set whose data is whole still gets its damaged recovery pieces
    // rewritten.
    if (plan.Damaged().empty() && plan.DamagedRecovery().empty()) {
        PrintResult(options, plan, rewritten);
        return kDone;
    }
    if (!plan.Repairable()) {
        // With --json the document is printed for a refusal too, with no rewritten pieces and
        // `repairable` false; the reason follows through Fail.
        if (options.Json) PrintResult(options, plan, rewritten);
        return RefuseNotRepairable(plan);
    }
    // Each damaged piece is read from the usable ones and written once.
    const int64_t total = static_cast<int64_t>(plan.Data.size()) * (plan.Set.PieceSize - stamina::kPieceHeaderSize);
    // The total leaves headers out: three data pieces of 1,000,512 bytes, each with a 512-byte
    // header, count as 3,000,000.
    ProgressLine progress("repair", total, common.Quiet);
    if (stamina::Failure failed = stamina::RepairPieces(BytesProgress(progress, 0, total), plan, rewritten);
        failed.Failed()) {
        // Pieces finished before the failure stay rewritten, so they are listed, and flushed ahead
        // of the error message.
        for (const std::string& path : rewritten) std::cout << "Rewritten: " << LineText(path) << '\n';
        std::cout.flush();
        // The engine can still find the set beyond repair at this point; that gets the same
        // refusal as the test above.
        return failed == stamina::kNotRepairable ? RefuseNotRepairable(plan) : Fail(failed);
    }
    progress.Finish();
    // The verdict of the set as it now is: the rewritten pieces' headers read again.
    stamina::RepairPlan after;
    // Uses a fresh plan because `plan` describes the set before the repair. Passing false skips
    // the data, so no second progress line appears.
    if (int failed = CheckRecovery(options.Piece, false, common, after); failed != kDone) return failed;
    PrintResult(options, after, rewritten);
    return after.Damaged().empty() && after.DamagedRecovery().empty() ? kDone
                                                                        : Fail(options.Piece + ": " + stamina::RepairVerdict(after));
}

}  // namespace

void AddRepair(CLI::App& root, const std::shared_ptr<Common>& common, Work& work) {
    // Shared with the command's callback and then with `work`, because CLI11 writes into these
    // fields after this function has returned.
    auto options = std::make_shared<RepairOptions>();
    CLI::App* command = root.add_subcommand(
        "repair", "Rewrite the missing and damaged pieces of a set, data and recovery pieces alike, from its "
                  "recovery pieces, each under a temporary name until it is complete; prints what it rewrote. Exit "
                  "0 when the set is whole; too many damaged: nothing is written, the pieces are named, exit 1");
    command->add_option("PIECE", options->Piece, "the set's first piece (name.001) or first recovery piece (name.r01)")
        ->required();
    command->add_flag("--json", options->Json, "one JSON document: the pieces rewritten, the verdict, repairable");
    command->add_flag("-q,--quiet", common->Quiet, "no progress line");
    // Only stores the run; the repair starts when `work` is called, after parsing has filled the
    // options.
    command->callback([options, common, &work] { work = [options, common] { return RunRepair(*options, *common); }; });
}

}  // namespace cli
