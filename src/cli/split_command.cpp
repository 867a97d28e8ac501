// vantrel split FILE: the Split tab's pieces, one after the other.
#include "command.h"
#include "piece_set.h"
#include "piece_sizes.h"
#include "progress_line.h"
#include "recovery.h"
#include "recovery_set.h"
#include "set_names.h"
#include "stamina.h"
#include "text_out.h"

#include <CLI/CLI.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iostream>

namespace cli {
namespace {

struct SplitOptions {
    std::string File, Size, Folder;
    int Count = 0;
    int Recovery = 0;
    bool Force = false;
};

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The source is no longer the file the split began with: size, date or the file itself.
bool SourceChanged(const std::string& file, const struct stat& before) {
    struct stat now {};
    return ::stat(file.c_str(), &now) != 0 || now.st_dev != before.st_dev || now.st_ino != before.st_ino ||
           now.st_size != before.st_size || now.st_mtim.tv_sec != before.st_mtim.tv_sec ||
           now.st_mtim.tv_nsec != before.st_mtim.tv_nsec;
}

int Usage(const std::string& reason) {
    std::fprintf(stderr, "vantrel: %s (see vantrel split --help)\n", LineText(reason).c_str());
    return kUsage;
}

// The piece size the options ask for; 0 after a refusal, whose exit code is `code`.
int64_t ChoosePieceSize(const SplitOptions& options, int64_t size, int& code) {
    if (options.Count > 0) {
        const int64_t pieceSize = stamina::PieceSizeForCount(size, options.Count);
        if (stamina::SplitPiecesForSize(pieceSize, size) != options.Count) {
            code = Fail(options.File + ": " + std::to_string(size) + " bytes do not make " +
                        std::to_string(options.Count) + " pieces");
            return 0;
        }
        return pieceSize;
    }
    const int64_t pieceSize = stamina::ParsePieceSize(options.Size);
    if (pieceSize < 0) {
        code = Usage("-s: not a size: " + options.Size);
        return 0;
    }
    if (pieceSize <= stamina::kPieceHeaderSize) {
        code = Usage("-s: a piece holds its 512-byte header and more: " + options.Size);
        return 0;
    }
    if (pieceSize > stamina::kHeaderSizeLimit) {
        code = Usage("-s: a piece header holds sizes up to 256 TiB (" + std::to_string(stamina::kHeaderSizeLimit) +
                     " bytes): " + options.Size);
        return 0;
    }
    const int count = stamina::SplitPiecesForSize(pieceSize, size);
    if (count < 0 || count > stamina::kMostSplitPieces) {
        code = Fail(std::string(stamina::kTooManySplitPiecesText) + "; the smallest piece size for this file is " +
                    std::to_string(stamina::PieceSizeForCount(size, stamina::kMostSplitPieces)) + " bytes");
        return 0;
    }
    return pieceSize;
}

// Refuses pieces 1..count that would replace the source or that the user did not ask
// to replace; tells of pieces of a longer set left beyond them, up to `most`.
int CheckTargets(const SplitOptions& options, const struct stat& source, const std::string& base, int count,
                 int most, std::string (*extension)(int)) {
    for (int piece = 1; piece <= count; ++piece) {
        const std::string path = base + extension(piece);
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && st.st_dev == source.st_dev && st.st_ino == source.st_ino)
            return Fail(path + ": " + stamina::ErrorText(stamina::kPieceOverwritesSource));
        if (!options.Force && Exists(path))
            return Fail(path + ": the piece exists; give --force to replace the set's pieces");
    }
    TellLeftovers(base, count, most, extension);
    return kDone;
}

// The recovery pieces' end: kDone, listing them, or the failure with the data pieces
// named as whole.
int RecoveryEnd(const SplitOptions& options, const stamina::Failure& result, const std::string& base, int count,
                std::string& written) {
    if (result.Failed()) {
        std::cout << written << std::flush;
        std::fprintf(stderr, "vantrel: complete pieces: %s; the recovery pieces are not\n",
                     LineText(PieceRange(base, 1, count)).c_str());
        return Fail(result);
    }
    for (int number = 1; number <= options.Recovery; ++number)
        written += PieceLine(base + stamina::RecoveryExtension(number));
    return kDone;
}

// Names the drafted recovery pieces of the set just written.
int CommitRecovery(const SplitOptions& options, stamina::RecoveryDraft& draft, const std::string& base, int count,
                   uint32_t wholeCrc, std::string& written) {
    return RecoveryEnd(options, stamina::CommitRecoveryPieces(draft, wholeCrc), base, count, written);
}

// Writes them in a pass of their own, when no draft could be kept.
int WriteRecovery(const SplitOptions& options, int64_t pieceSize, const std::string& base, int count,
                  uint32_t wholeCrc, const stamina::CrcProgress& progress, std::string& written) {
    return RecoveryEnd(options,
                       stamina::WriteRecoveryPieces(progress, pieceSize, options.Recovery, 1, options.Recovery,
                                                    options.File, base, wholeCrc),
                       base, count, written);
}

int RunSplit(const SplitOptions& options, const Common& common) {
    struct stat st {};
    if (int refused = StatSourceFile(options.File, st); refused != kDone) return refused;
    const int64_t size = st.st_size;
    if (size > stamina::kHeaderSizeLimit) return Fail(options.File + ": " + stamina::ErrorText(stamina::kPieceSizeTooLarge));
    int code = kDone;
    const int64_t pieceSize = ChoosePieceSize(options, size, code);
    if (pieceSize == 0) return code;
    const int count = stamina::SplitPiecesForSize(pieceSize, size);

    const size_t slash = options.File.rfind('/');
    const std::string name = slash == std::string::npos ? options.File : options.File.substr(slash + 1);
    // Without a folder the pieces go to the current one, named as plainly as the file.
    std::string folder = !options.Folder.empty()         ? options.Folder
                         : slash == std::string::npos ? std::string()
                                                      : options.File.substr(0, slash + 1);
    struct stat fst {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &fst) != 0 || !S_ISDIR(fst.st_mode))
        return Fail(folder + ": " +
                    stamina::ErrorText(fst.st_mode != 0 ? stamina::kNotAFolder : stamina::kFolderNotFound));
    if (!folder.empty() && !folder.ends_with('/')) folder += '/';
    const std::string base = folder + stamina::SplitBaseName(name);
    if (int refused = CheckTargets(options, st, base, count, INT16_MAX, stamina::PieceExtension); refused != kDone)
        return refused;
    if (int refused = CheckTargets(options, st, base, options.Recovery, stamina::kMaxRecoveryPieces,
                                   stamina::RecoveryExtension);
        refused != kDone)
        return refused;

    // The recovery pieces are drafted first: that pass also finds the file's CRC-32,
    // which piece 1 would otherwise read the whole file for. They take their names
    // once the data pieces are complete.
    const int64_t firstPass = options.Recovery > 0 ? size : size - std::min(size, pieceSize - stamina::kPieceHeaderSize);
    ProgressLine progress("split", size + firstPass, common.Quiet);
    int64_t before = 0;
    // The pieces are listed once the progress line is done with the terminal.
    std::string written;
    stamina::RecoveryDraft draft;
    if (options.Recovery > 0) {
        // Without room for them the data pieces still come first; the recovery pieces
        // are tried again after them.
        const stamina::Failure drafted =
            stamina::DraftRecoveryPieces(BytesProgress(progress, 0, size), pieceSize, options.Recovery, 1,
                                         options.Recovery, options.File, base, draft);
        if (drafted.Failed() && drafted != stamina::kDiskFull) {
            std::fputs("vantrel: no piece was completed\n", stderr);
            return Fail(drafted);
        }
        before = size;
    }
    const int64_t perPiece = pieceSize - stamina::kPieceHeaderSize;
    for (int piece = 1; piece <= count; ++piece) {
        const int64_t data = std::min(size - (piece - 1) * perPiece, perPiece);
        const int64_t step = piece == 1 && options.Recovery == 0 ? size : data;
        const stamina::ProgressCallback stepProgress = StepProgress(progress, before, step);
        // Without --force a name another run took meanwhile is that run's.
        const auto cut = [&] {
            return stamina::WriteSplitPiece(stepProgress, pieceSize, piece, options.File, base, options.Force);
        };
        stamina::Failure result = cut();
        if (result == stamina::kDiskFull && draft.Ready()) {
            // The drafted recovery pieces give their room back to the data pieces.
            draft.Discard();
            result = cut();
        }
        // A failure names the piece it is about unless it names another file.
        if (result.Failed() && result.File.empty()) result.File = base + stamina::PieceExtension(piece);
        if (result.Failed()) {
            std::cout << written << std::flush;
            if (piece > 1)
                std::fprintf(stderr, "vantrel: complete pieces: %s; the set is not whole\n",
                             LineText(PieceRange(base, 1, piece - 1)).c_str());
            else
                std::fputs("vantrel: no piece was completed\n", stderr);
            return Fail(result);
        }
        before += step;
        written += PieceLine(base + stamina::PieceExtension(piece));
    }
    // Pieces cut from two versions of a file do not join into either.
    if (SourceChanged(options.File, st)) {
        std::cout << written << std::flush;
        return Fail(options.File + ": the file changed while it was split: its pieces do not make one file; "
                                   "split it again");
    }
    const stamina::Result<int64_t> crc = stamina::SetCrc32(base + stamina::PieceExtension(1));
    if (crc.Failed()) {
        std::cout << written << std::flush;
        return Fail(crc.Why);
    }
    const auto whole = static_cast<uint32_t>(crc.Value);
    if (options.Recovery > 0) {
        const int failed = draft.Ready() ? CommitRecovery(options, draft, base, count, whole, written)
                                         : WriteRecovery(options, pieceSize, base, count, whole,
                                                         BytesProgress(progress, 0, size), written);
        if (failed != kDone) return failed;
    }
    // Another run writing the same names meanwhile (with --force) would leave a set mixed from both.
    if (const stamina::Failure mixed = stamina::CheckSplitWritten(options.File, base, pieceSize, count, options.Recovery);
        mixed.Failed()) {
        std::cout << written << std::flush;
        return Fail(mixed.File + ": another run replaced this piece while the split ran; the set is not whole");
    }
    progress.Finish();
    std::cout << written;
    std::cout << "Split completed: " << count << (count == 1 ? " piece" : " pieces");
    if (options.Recovery > 0)
        std::cout << ", " << options.Recovery << (options.Recovery == 1 ? " recovery piece" : " recovery pieces");
    std::cout << ", CRC32 " << CrcText(whole) << '\n';
    std::cout.flush();
    return kDone;
}

}  // namespace

void AddSplit(CLI::App& root, const std::shared_ptr<Common>& common, Work& work) {
    auto options = std::make_shared<SplitOptions>();
    CLI::App* command = root.add_subcommand(
        "split", "Cut FILE into numbered pieces base.001, base.002... (base: the name up to its last \".\"), each "
                 "with a 512-byte header, at most 99");
    command->add_option("FILE", options->File, "the file to cut")->required();
    CLI::Option* size = command->add_option(
        "-s,--size", options->Size,
        "piece size, header included: bytes, or with K, M, G, T, KiB... (1024s) or KB, MB, GB, TB (1000s), "
        "4.7G; or floppy720, floppy, floppy288, cd, fat32, dvd, dvd-dl, bd");
    CLI::Option* count =
        command->add_option("-n,--count", options->Count, "the number of pieces (1 to 99)")
            ->check(CLI::Validator(
                [](const std::string& text) {
                    int value = 0;
                    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
                    const bool whole = error == std::errc() && end == text.data() + text.size();
                    return whole && value >= 1 && value <= stamina::kMostSplitPieces ? std::string()
                                                                                      : "count must be 1 to " + std::to_string(stamina::kMostSplitPieces);
                },
                "1 to 99"));
    size->excludes(count);
    command->add_option("-o,--output", options->Folder, "the folder the pieces go to (default: the file's)");
    command->add_option("-r,--recovery", options->Recovery,
                        "also write this many recovery pieces base.r01, base.r02... (0 to 99, default 0): with "
                        "N of them, any N missing or damaged pieces are rebuilt by join and repair")
        ->check(CLI::Range(0, stamina::kMaxRecoveryPieces));
    command->add_flag("--force", options->Force, "replace pieces of the set that exist");
    command->add_flag("-q,--quiet", common->Quiet, "no progress line");
    command->callback([options, common, size, count, &work] {
        if (!*size && !*count) throw CLI::RequiredError("-s SIZE or -n COUNT");
        work = [options, common] { return RunSplit(*options, *common); };
    });
}

}  // namespace cli
