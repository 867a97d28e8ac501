// vantrel quicksplit FILE -s SIZE: plain pieces without headers, with the batch file and
// the shell script that join them back.
#include "command.h"
#include "piece_set.h"
#include "plain_pieces.h"
#include "piece_sizes.h"
#include "progress_line.h"
#include "text_out.h"
#include "stamina.h"

#include <CLI/CLI.hpp>

#include <sys/stat.h>

#include <cstdio>
#include <iostream>

namespace cli {
namespace {

// Filled by CLI11 while the command line is parsed. An empty Folder means the pieces go beside
// File.
struct QuickOptions {
    std::string File, Folder;
    int64_t PieceSize = 0;
    bool Force = false;
};

// The bound for the piece count before the split and for the leftovers looked for after it. The
// refusal text and the command's help spell out 999 themselves, so a new value has to be put there
// too.
constexpr int kMaxPieces = 999;

// SIZE as the split command reads it, handed on as its byte count.
std::string ReadSize(std::string& text) {
    // Zero is refused in the same words as text that is no size, so the run gets a piece size of
    // at least 1.
    const int64_t bytes = stamina::ParsePieceSize(text);
    if (bytes < 1) return "not a size: " + text;
    // CLI11 goes on with whatever the transform leaves in `text` and takes an empty return as
    // accepted. "2K" becomes "2048", which then converts into the int64_t option.
    text = std::to_string(bytes);
    return {};
}

// The folder of `file`, ending in "/".
std::string FolderOf(const std::string& file) {
    // The slash is kept: "dir/a.bin" gives "dir/", and "a.bin", having none, gives "./". The
    // result is therefore not empty, which RunQuickSplit relies on.
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? "./" : file.substr(0, slash + 1);
}

std::string NameList(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths) text += (text.empty() ? "" : ", ") + path;
    return text;
}

// Does all its refusing before the first piece is cut: the source, the piece count, the folder,
// then the planned names. After that, output waits until the progress line is finished.
int RunQuickSplit(const QuickOptions& options, const Common& common) {
    struct stat st {};
    if (int refused = StatSourceFile(options.File, st); refused != kDone) return refused;
    // Checked before the folder is made or names are planned: 1,000,000 bytes at 1,000 a piece
    // would need 1,000 pieces, one over the limit.
    if (stamina::QuickPieceCount(st.st_size, options.PieceSize) > kMaxPieces)
        return Fail(options.File + ": " + std::to_string(stamina::QuickPieceCount(st.st_size, options.PieceSize)) +
                    " pieces at this size: Max file splits is 999");
    std::string folder = options.Folder.empty() ? FolderOf(options.File) : options.Folder;
    // back() needs a non-empty string: an empty option was replaced by FolderOf's result, which
    // holds at least "./".
    if (folder.back() != '/') folder += '/';
    if (stamina::Failure failed = stamina::MakePath(folder); failed.Failed())
        return Fail(folder + ": " + stamina::ErrorText(failed.Code));

    const stamina::QuickOutputs outputs = stamina::PlanQuickOutputs(options.File, folder, options.PieceSize);
    // Stands apart from the test of Foreign because --force does not lift it: writing the pieces
    // would destroy the data still to be read.
    if (outputs.SourceAmongPieces)
        return Fail(options.File + ": the pieces would be written over the file being split: choose another folder");
    if (!outputs.Foreign.empty() && !options.Force)
        return Fail(options.File + ": files at the pieces' names that QuickSplit did not write for it are kept: " +
                    NameList(outputs.Foreign) + " (--force replaces them)");
    for (const std::string& note : outputs.Notes) std::fprintf(stderr, "vantrel: %s\n", LineText(note).c_str());

    ProgressLine progress("quicksplit", st.st_size, common.Quiet);
    // QuickSplitFile sets this through a reference. After a failure it tells how many pieces,
    // counted from the first, are complete.
    int count = 0;
    const auto grouped = [](int64_t value) { return stamina::GroupDigits(value, ","); };
    // Update returns false once a stop signal has come. The callback turns that into 1, the
    // engine's abort answer, and into 0 to carry on.
    const stamina::Failure failed =
        stamina::QuickSplitFile(options.File, outputs, options.PieceSize, grouped, count,
                                [&](int64_t done, int64_t) { return progress.Update(done) ? 0 : 1; });
    // The base of the pieces' names: the first piece's path without its number.
    const std::string base = outputs.Pieces.front().substr(0, outputs.Pieces.front().rfind('.'));
    if (failed.Failed()) {
        progress.Finish();
        if (count > 0)
            std::fprintf(stderr, "vantrel: complete pieces: %s; the set is not whole: no .crc, .bat or .sh written\n",
                         LineText(PieceRange(base, 1, count)).c_str());
        else
            std::fputs("vantrel: no piece was completed\n", stderr);
        return Fail(failed);
    }
    progress.Finish();
    std::string written;
    // The index starts at 0 while the names start at .001, so Pieces[0] is piece 1.
    for (int piece = 0; piece < count; ++piece) written += PieceLine(outputs.Pieces[static_cast<size_t>(piece)]);
    // Looping over pointers avoids copying the three paths into the list.
    for (const std::string* side : {&outputs.Batch, &outputs.Script, &outputs.Crc}) written += PieceLine(*side);
    // Pieces of an earlier, longer QuickSplit would make a join blame the wrong piece.
    TellLeftovers(base, count, kMaxPieces);
    std::cout << written << "QuickSplit completed: " << count << (count == 1 ? " piece" : " pieces") << '\n';
    std::cout.flush();
    return kDone;
}

}  // namespace

void AddQuickSplit(CLI::App& root, const std::shared_ptr<Common>& common, Work& work) {
    // CLI11 keeps references to these fields, so they must outlive this function. The copy of the
    // pointer held by the command's callback sees to that.
    auto options = std::make_shared<QuickOptions>();
    CLI::App* command = root.add_subcommand(
        "quicksplit", "Cut FILE into plain pieces without headers (NAME.001, NAME.002, ... up to 999) and write beside "
                      "them NAME.bat and NAME.sh, which join them back with copy /b and cat, and NAME.crc (filename=, "
                      "size= and crc32= lines), by which other tools and join check the rebuilt file. Prints each file "
                      "it wrote with its size");
    command->add_option("FILE", options->File, "the file to cut")->required();
    command->add_option("-s,--size", options->PieceSize,
                        "the size of each piece: bytes, or with K, M, G, T, KiB... (1024s) or KB, MB, GB, TB "
                        "(1000s), 4.7G; or floppy720, floppy, floppy288, cd, fat32, dvd, dvd-dl, bd")
        ->required()
        ->transform(CLI::Validator(ReadSize, "SIZE"));
    command->add_option("-o,--output", options->Folder,
                        "the folder for the pieces (made when missing); default: the folder of FILE");
    command->add_flag("--force", options->Force, "replace files at the pieces' names that QuickSplit did not write");
    command->add_flag("-q,--quiet", common->Quiet, "no progress line");
    // Parsing only stores the run in `work`; nothing is cut until `work` is called. `work` itself
    // is captured by reference and must still exist when the command line is parsed.
    command->callback([options, common, &work] { work = [options, common] { return RunQuickSplit(*options, *common); }; });
}

}  // namespace cli
