// vantrel join PIECE.001: the set rebuilt into the file its header names; with
// recovery pieces, missing and damaged pieces rebuilt on the way.
#include "command.h"
#include "piece_set.h"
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

// Where the set goes: -o's file, or the header's name in -o's folder or the piece's.
// Empty when the header names no file that can be made.
std::string TargetOf(const JoinOptions& options, const stamina::SplitHeader& header) {
    if (!options.Output.empty() && !IsFolder(options.Output)) return options.Output;
    std::string folder = options.Output;
    if (folder.empty()) {
        const size_t slash = options.Piece.rfind('/');
        folder = slash == std::string::npos ? std::string() : options.Piece.substr(0, slash + 1);
    } else if (!folder.ends_with('/')) {
        folder += '/';
    }
    const std::string name = stamina::TargetNameOf(header);
    // A name the header gives is used as it stands, whatever it starts with.
    return name.empty() ? std::string() : (folder.empty() ? "./" + name : folder + name);
}

// The file to rebuild from the set's header, refused when it cannot be or must not be
// replaced: kDone, or the failure.
int ChooseTarget(const JoinOptions& options, const stamina::SplitHeader& header, std::string& target) {
    target = TargetOf(options, header);
    if (target.empty()) return Fail(options.Piece + ": the header names no file to rebuild; give -o FILE");
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return Fail(target + ": " + stamina::ErrorText(stamina::kIsAFolder));
        if (!options.Force) return Fail(target + ": the file exists; give --force to replace it");
    }
    return kDone;
}

void PrintJoined(const std::string& target, int count, uint32_t crc) {
    std::cout << "Join completed: " << target << ", " << count << (count == 1 ? " piece" : " pieces") << ", CRC32 "
              << CrcText(crc) << '\n';
    std::cout.flush();
}

int JoinWithRecovery(const JoinOptions& options, const Common& common) {
    stamina::RepairPlan plan;
    // Headers only: a piece whose data fails on the way is rebuilt then.
    if (int failed = CheckRecovery(options.Piece, false, common, plan); failed != kDone) return failed;
    std::string target;
    if (int refused = ChooseTarget(options, plan.Set.Record, target); refused != kDone) return refused;
    if (!plan.Repairable()) return RefuseNotRepairable(plan);
    ProgressLine progress("join", plan.Set.OriginalSize, common.Quiet);
    std::vector<int> rebuilt;
    if (stamina::JoinWithRepair(BytesProgress(progress, 0, plan.Set.OriginalSize), options.KeepDate, plan, target,
                                rebuilt) != 0)
        return stamina::LastErrorCode() == stamina::kNotRepairable ? RefuseNotRepairable(plan) : Fail(EngineReason());
    progress.Finish();
    if (!rebuilt.empty())
        std::fprintf(stderr, "vantrel: rebuilt from the recovery pieces: %s\n", PieceNames(plan, rebuilt).c_str());
    PrintJoined(target, static_cast<int>(plan.Data.size()), plan.Set.WholeCrc);
    return kDone;
}

int RunJoin(const JoinOptions& options, const Common& common) {
    if (UsesRecoveryPieces(options.Piece)) return JoinWithRecovery(options, common);
    PieceSet set;
    if (ReadPieceSet(options.Piece, set) != 0) return Fail(EngineReason());
    std::string target;
    if (int refused = ChooseTarget(options, set.Header, target); refused != kDone) return refused;
    ProgressLine progress("join", JoinWork(set), common.Quiet);
    if (JoinPieces(set, target, options.KeepDate, progress, 0) != 0) return Fail(EngineReason());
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
                "way and named; too many of them: refused before anything is written");
    command->add_option("PIECE", options->Piece, "the set's first piece (name.001), or its first recovery piece (name.r01)")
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
