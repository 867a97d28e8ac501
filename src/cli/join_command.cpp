// vantrel join PIECE.001: the set rebuilt into the file its header names.
#include "command.h"
#include "piece_set.h"
#include "progress_line.h"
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
std::string TargetOf(const JoinOptions& options, const PieceSet& set) {
    if (!options.Output.empty() && !IsFolder(options.Output)) return options.Output;
    std::string folder = options.Output;
    if (folder.empty()) {
        const size_t slash = options.Piece.rfind('/');
        folder = slash == std::string::npos ? std::string() : options.Piece.substr(0, slash + 1);
    } else if (!folder.ends_with('/')) {
        folder += '/';
    }
    const std::string name = stamina::TargetNameOf(set.Header);
    // A name the header gives is used as it stands, whatever it starts with.
    return name.empty() ? std::string() : (folder.empty() ? "./" + name : folder + name);
}

int RunJoin(const JoinOptions& options, const Common& common) {
    PieceSet set;
    if (ReadPieceSet(options.Piece, set) != 0) return Fail(EngineReason());
    const std::string target = TargetOf(options, set);
    if (target.empty()) return Fail(options.Piece + ": the header names no file to rebuild; give -o FILE");
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return Fail(target + ": " + stamina::ErrorText(stamina::kIsAFolder));
        if (!options.Force) return Fail(target + ": the file exists; give --force to replace it");
    }
    ProgressLine progress("join", JoinWork(set), common.Quiet);
    if (JoinPieces(set, target, options.KeepDate, progress, 0) != 0) return Fail(EngineReason());
    progress.Finish();
    std::cout << "Join completed: " << target << ", " << set.Count << (set.Count == 1 ? " piece" : " pieces")
              << ", CRC32 " << CrcText(static_cast<uint32_t>(set.Crc)) << '\n';
    std::cout.flush();
    return kDone;
}

}  // namespace

void AddJoin(CLI::App& root, const std::shared_ptr<Common>& common, Work& work) {
    auto options = std::make_shared<JoinOptions>();
    CLI::App* command = root.add_subcommand(
        "join", "Rebuild the file a set of pieces was cut from; the file takes its name only once its CRC-32 "
                "checked out");
    command->add_option("PIECE", options->Piece, "the set's first piece (name.001)")->required();
    command->add_option("-o,--output", options->Output,
                        "the file to rebuild, or a folder to rebuild it in under its own name (default: the "
                        "pieces' folder)");
    command->add_flag("--keep-date", options->KeepDate, "give the file its original date");
    command->add_flag("--force", options->Force, "replace the file if it exists");
    command->add_flag("-q,--quiet", common->Quiet, "no progress line");
    command->callback([options, common, &work] { work = [options, common] { return RunJoin(*options, *common); }; });
}

}  // namespace cli
