// vantrel join PIECE.001: the set rebuilt into the file its header names; with
// recovery pieces, missing and damaged pieces rebuilt on the way. A plain set (pieces
// without our header) is joined in order and checked against its checksum files.
#include "command.h"
#include "piece_set.h"
#include "plain_sets.h"
#include "progress_line.h"
#include "recovery_set.h"
#include "set_names.h"
#include "stamina.h"
#include "text_out.h"

#include <CLI/CLI.hpp>

#include <sys/stat.h>

#include <cstdio>
#include <iostream>

namespace cli {
namespace {

struct JoinOptions {
    std::string Piece, Output;
    bool KeepDate = false, Force = false;
};

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Where the set goes: -o's file, or `name` in -o's folder or the piece's. Empty
// without a name.
std::string TargetOf(const JoinOptions& options, const std::string& name) {
    if (!options.Output.empty() && !IsFolder(options.Output)) return options.Output;
    std::string folder = options.Output;
    if (folder.empty()) {
        const size_t slash = options.Piece.rfind('/');
        folder = slash == std::string::npos ? std::string() : options.Piece.substr(0, slash + 1);
    } else if (!folder.ends_with('/')) {
        folder += '/';
    }
    // A name the set gives is used as it stands, whatever it starts with.
    return name.empty() ? std::string() : (folder.empty() ? "./" + name : folder + name);
}

// The file to rebuild under the set's `name` (empty: none that can be made), refused
// when it cannot be or must not be replaced: kDone, or the failure.
int ChooseTarget(const JoinOptions& options, const std::string& name, std::string& target) {
    target = TargetOf(options, name);
    if (target.empty()) return Fail(options.Piece + ": the set names no file to rebuild; give -o FILE");
    // A name of the set's own form (a lost piece's, a checksum file's) would break it.
    if (stamina::IsSetOwnName(NameOf(target), stamina::SplitBaseName(NameOf(options.Piece))))
        return Fail(target + ": " + stamina::ErrorText(stamina::kTargetIsSetName));
    // --force replaces files, never a folder, a link, a FIFO or a device that stands there.
    if (const int refusal = stamina::JoinTargetRefusal(target); refusal != stamina::kOk)
        return Fail(target + ": " + stamina::ErrorText(refusal) + " It was left as it is.");
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) {
        if (!options.Force) return Fail(target + ": the file exists; give --force to replace it");
    }
    return kDone;
}

void PrintJoined(const std::string& target, int count, uint32_t crc) {
    std::cout << "Join completed: " << LineText(target) << ", " << count << (count == 1 ? " piece" : " pieces") << ", CRC32 "
              << CrcText(crc) << '\n';
    std::cout.flush();
}

int JoinWithRecovery(const JoinOptions& options, const Common& common) {
    stamina::RepairPlan plan;
    // Headers only: a piece whose data fails on the way is rebuilt then.
    if (int failed = CheckRecovery(options.Piece, false, common, plan); failed != kDone) return failed;
    std::string target;
    if (int refused = ChooseTarget(options, stamina::TargetNameOf(plan.Set.Record), target); refused != kDone) return refused;
    if (!plan.Repairable()) return RefuseNotRepairable(plan);
    ProgressLine progress("join", plan.Set.OriginalSize, common.Quiet);
    std::vector<int> rebuilt;
    const stamina::Failure failed = stamina::JoinWithRepair(BytesProgress(progress, 0, plan.Set.OriginalSize),
                                                            options.KeepDate, plan, target, rebuilt);
    if (failed.Failed()) return failed == stamina::kNotRepairable ? RefuseNotRepairable(plan) : Fail(failed);
    progress.Finish();
    if (!rebuilt.empty())
        std::fprintf(stderr, "vantrel: rebuilt from the recovery pieces: %s\n", LineText(PieceNames(plan, rebuilt)).c_str());
    PrintJoined(target, static_cast<int>(plan.Data.size()), plan.Set.WholeCrc);
    return kDone;
}

// Refused before anything is written when the numbers have a gap, a piece has the
// wrong size or a checksum file cannot be read; a line that does not match leaves no
// target.
int JoinPlain(const JoinOptions& options, const Common& common) {
    stamina::PlainSet set;
    std::vector<stamina::SideFile> sides;
    if (int failed = OpenPlainSet(options.Piece, set, &sides); failed != kDone) return failed;
    std::string target;
    if (int refused = ChooseTarget(options, stamina::PlainTargetName(set, sides), target); refused != kDone)
        return refused;
    // Written, then read back.
    const int64_t work = 2 * set.Size;
    ProgressLine progress("join", work, common.Quiet);
    stamina::PlainCheck check;
    if (stamina::Failure failed = stamina::JoinPlainSet(BytesProgress(progress, 0, work), set, sides, target, check);
        failed.Failed())
        return FailPlain(failed, set, sides, check);
    progress.Finish();
    TellVerdict(set, sides, check);
    PrintJoined(target, set.Count(), check.Crc);
    return kDone;
}

int RunJoin(const JoinOptions& options, const Common& common) {
    if (UsesRecoveryPieces(options.Piece)) return JoinWithRecovery(options, common);
    if (IsPlainSetPiece(options.Piece)) return JoinPlain(options, common);
    PieceSet set;
    if (stamina::Failure failed = ReadPieceSet(options.Piece, set); failed.Failed()) return Fail(failed);
    std::string target;
    if (int refused = ChooseTarget(options, stamina::TargetNameOf(set.Header), target); refused != kDone) return refused;
    ProgressLine progress("join", JoinWork(set), common.Quiet);
    if (stamina::Failure failed = JoinPieces(set, target, options.KeepDate, progress, 0); failed.Failed())
        return Fail(failed);
    progress.Finish();
    PrintJoined(target, set.Count, static_cast<uint32_t>(set.Crc));
    return kDone;
}

}  // namespace

void AddJoin(CLI::App& root, const std::shared_ptr<Common>& common, Work& work) {
    auto options = std::make_shared<JoinOptions>();
    CLI::App* command = root.add_subcommand(
        "join", "Rebuild the file a set of pieces was cut from; the file takes its name only once its CRC-32 "
                "checked out. With recovery pieces beside the set, missing and damaged pieces are rebuilt on the "
                "way and named; too many of them: refused before anything is written. Pieces without a header "
                "(name.001, name.002, ... of other tools) are joined in order under the name without the number, "
                "checked against the checksum files beside them (name.crc, .sfv, .md5, .sha1, .sha256); the "
                "verdict goes to standard error, \"not verified: no checksum file\" as a warning. A gap in the "
                "numbers, a piece of the wrong size or a line that does not match is an error naming the piece or "
                "the checksum file, and no file is written");
    command->add_option("PIECE", options->Piece,
                        "the set's first piece (name.001), or its first recovery piece (name.r01); of a set without "
                        "headers, any of its pieces")
        ->required();
    command->add_option("-o,--output", options->Output,
                        "the file to rebuild, or a folder to rebuild it in under its own name (default: the "
                        "pieces' folder)");
    command->add_flag("--keep-date", options->KeepDate, "give the file its original date");
    command->add_flag("--force", options->Force, "replace the file if it exists");
    command->add_flag("-q,--quiet", common->Quiet, "no progress line");
    command->callback([options, common, &work] { work = [options, common] { return RunJoin(*options, *common); }; });
}

}  // namespace cli
