// vantrel compare FILE PIECE.001: whether the set rebuilds FILE, as the Compare tab
// tells it. A plain set (pieces without our header) is summed as it lies, without a
// rebuilt copy.
#include "command.h"
#include "json.h"
#include "piece_set.h"
#include "plain_sets.h"
#include "progress_line.h"
#include "set_names.h"
#include "stamina.h"
#include "text_out.h"

#include <CLI/CLI.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

namespace cli {
namespace {

// Held by a shared_ptr from AddCompare on: the parser fills it after AddCompare has returned, and
// the stored work reads it later still.
struct CompareOptions {
    std::string File, Piece;
    bool Json = false;
};

// A private folder for the rebuilt copy, removed with what is in it however the
// compare ends.
class ScratchFolder {
public:
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the six X's in place, so
    // `pattern` becomes the real name. On failure path_ stays empty, which is what Made() reports,
    // and errno carries the cause for RunCompare's message.
    ScratchFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = (tmp && *tmp ? std::string(tmp) : std::string("/tmp")) + "/vantrel-compare.XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    // With no folder made, File() would be "/rebuilt" in the root folder, so an empty path_ must
    // end it here. The file goes before the folder because rmdir removes only an empty one. Errors
    // are ignored: a join that failed early may have left no file to remove.
    ~ScratchFolder() {
        if (path_.empty()) return;
        stamina::AbandonMerge(File());
        ::unlink(File().c_str());
        ::rmdir(path_.c_str());
    }
    // A copy would remove the folder while the other object still relies on it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    bool Made() const { return !path_.empty(); }
    std::string File() const { return path_ + "/rebuilt"; }

private:
    std::string path_;
};

// Feeds the progress figures only, so a size that cannot be read counts as 0 and the error is left
// to the step that reads the file.
int64_t SizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// The two CRC-32s side by side; exit 0 when they are equal.
int Tell(const CompareOptions& options, uint32_t original, uint32_t rebuilt) {
    const std::string originalText = CrcText(original);
    const std::string rebuiltText = CrcText(rebuilt);
    // The texts are compared, not the numbers. CompareResultText gets the same pair below, while
    // this result sets the JSON field and the exit code.
    const bool equal = stamina::CrcTextsMatch(rebuiltText, originalText);
    if (options.Json) {
        auto side = [](const std::string& name, uint32_t crc) {
            return JsonObject().Field("name", name).Field("crc32", CrcText(crc, true)).Text();
        };
        std::cout << JsonObject()
                         .Raw("original", side(options.File, original))
                         .Raw("rebuilt", side(options.Piece, rebuilt))
                         .Field("equal", equal)
                         .Text()
                  << '\n';
    } else {
        std::cout << "Original CRC32: " << originalText << '\n'
                  << "Rebuilt CRC32:  " << rebuiltText << '\n'
                  << stamina::CompareResultText(rebuiltText, originalText) << '\n';
    }
    // Flushed here so that a failed write is already marked on the stream when FinishOutput in
    // cli.cpp checks it.
    std::cout.flush();
    return equal ? kDone : kFailed;
}

// The CRC-32 of `path`, its bytes counted on the progress line from `before`.
stamina::Result<int64_t> Sum(const std::string& path, ProgressLine& progress, int64_t before) {
    // `before` is the work earlier steps have done: with 700 before and 50 done here, Update gets
    // 750. The callback answers 1 once Update returns false.
    return stamina::DxFileCRC32(
        path, [&progress, before](int64_t done, int64_t) { return progress.Update(before + done) ? 0 : 1; });
}

// FILE's CRC-32: kDone, or the failure.
int SumOriginal(const CompareOptions& options, ProgressLine& progress, int64_t before, uint32_t& crc) {
    // `crc` is set on success only. The Result carries the 32-bit sum in a 64-bit value, hence the
    // cast.
    const stamina::Result<int64_t> sum = Sum(options.File, progress, before);
    if (sum.Failed()) return Fail(options.File + ": " + stamina::ErrorText(sum.Why.Code));
    crc = static_cast<uint32_t>(sum.Value);
    return kDone;
}

// The pieces hold nothing but the file's bytes: their CRC-32 in one pass is the
// rebuilt file's.
int ComparePlain(const CompareOptions& options, const Common& common) {
    stamina::PlainSet set;
    if (int failed = OpenPlainSet(options.Piece, set, nullptr); failed != kDone) return failed;
    // Checked before the pieces are summed, so a missing FILE fails ahead of the long pass over
    // the set.
    if (!stamina::FileExists(options.File))
        return Fail(options.File + ": " + stamina::ErrorText(stamina::kFileNotFound));
    // Two passes share one line: with 300 bytes of pieces and a FILE of 310 the total is 610, the
    // pieces fill 0 to 300 and FILE goes on from 300.
    ProgressLine progress("compare", set.Size + SizeOf(options.File), common.Quiet);
    stamina::PlainCheck check;
    if (stamina::Failure failed = stamina::CheckPlainSet(BytesProgress(progress, 0, set.Size), set, {}, check);
        failed.Failed())
        return Fail(failed);
    uint32_t original = 0;
    if (int failed = SumOriginal(options, progress, set.Size, original); failed != kDone) return failed;
    progress.Finish();
    return Tell(options, original, check.Crc);
}

int RunCompare(const CompareOptions& options, const Common& common) {
    if (IsPlainSetPiece(options.Piece)) return ComparePlain(options, common);
    PieceSet set;
    if (stamina::Failure failed = ReadPieceSet(options.Piece, set); failed.Failed()) return Fail(failed);
    if (!stamina::FileExists(options.File))
        return Fail(options.File + ": " + stamina::ErrorText(stamina::kFileNotFound));
    // Declared before the join so that each return below, failed or not, removes the rebuilt copy.
    ScratchFolder scratch;
    if (!scratch.Made())
        return Fail("no temporary folder for the rebuilt file: " + stamina::ErrorText(stamina::kSystemErrorBase + errno));

    const int64_t joinWork = JoinWork(set), originalSize = SizeOf(options.File);
    // Three steps share the line: the join, the sum of FILE and the sum of the rebuilt copy, the
    // last counted as half the join's work. With a JoinWork of 2000 and a FILE of 1000 the total
    // is 4000, and the steps start at 0, 2000 and 3000. The offsets passed below must keep to this
    // order.
    ProgressLine progress("compare", joinWork + originalSize + joinWork / 2, common.Quiet);
    if (stamina::Failure failed = JoinPieces(set, scratch.File(), false, progress, 0); failed.Failed())
        return Fail(failed);
    uint32_t original = 0;
    if (int failed = SumOriginal(options, progress, joinWork, original); failed != kDone) return failed;
    const stamina::Result<int64_t> rebuilt = Sum(scratch.File(), progress, joinWork + originalSize);
    if (rebuilt.Failed()) return Fail(rebuilt.Why);
    progress.Finish();
    return Tell(options, original, static_cast<uint32_t>(rebuilt.Value));
}

}  // namespace

void AddCompare(CLI::App& root, const std::shared_ptr<Common>& common, Work& work) {
    auto options = std::make_shared<CompareOptions>();
    CLI::App* command = root.add_subcommand(
        "compare", "Rebuild a set of pieces into a temporary file and compare its CRC-32 with FILE's; exit 0 when "
                   "they are equal, 1 when not. Pieces without a header (of other tools) are summed in order as "
                   "they lie, without a temporary file");
    command->add_option("FILE", options->File, "the original file")->required();
    command->add_option("PIECE", options->Piece, "the set's first piece (name.001); of a set without headers, any of "
                                                 "its pieces")
        ->required();
    command->add_flag("--json", options->Json, "one JSON document: original and rebuilt (name, crc32) and equal");
    command->add_flag("-q,--quiet", common->Quiet, "no progress line");
    // Parsing only stores the work; Run calls it after the signal handlers are set. `work` is
    // captured by reference because it is Run's own variable, which outlives the parse, while the
    // inner function copies the shared pointers and so keeps the options alive.
    command->callback([options, common, &work] { work = [options, common] { return RunCompare(*options, *common); }; });
}

}  // namespace cli
