// vantrel compare FILE PIECE.001: whether the set rebuilds FILE, as the Compare tab
// tells it.
#include "command.h"
#include "json.h"
#include "piece_set.h"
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

struct CompareOptions {
    std::string File, Piece;
    bool Json = false;
};

// A private folder for the rebuilt copy, removed with what is in it however the
// compare ends.
class ScratchFolder {
public:
    ScratchFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = (tmp && *tmp ? std::string(tmp) : std::string("/tmp")) + "/vantrel-compare.XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchFolder() {
        if (path_.empty()) return;
        stamina::AbandonMerge(File());
        ::unlink(File().c_str());
        ::rmdir(path_.c_str());
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    bool Made() const { return !path_.empty(); }
    std::string File() const { return path_ + "/rebuilt"; }

private:
    std::string path_;
};

int64_t SizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

int RunCompare(const CompareOptions& options, const Common& common) {
    PieceSet set;
    if (ReadPieceSet(options.Piece, set) != 0) return Fail(EngineReason());
    if (!stamina::FileExists(options.File))
        return Fail(options.File + ": " + stamina::ErrorText(stamina::kFileNotFound));
    ScratchFolder scratch;
    if (!scratch.Made())
        return Fail("no temporary folder for the rebuilt file: " + stamina::ErrorText(stamina::kSystemErrorBase + errno));

    const int64_t joinWork = JoinWork(set), originalSize = SizeOf(options.File);
    ProgressLine progress("compare", joinWork + originalSize + joinWork / 2, common.Quiet);
    if (JoinPieces(set, scratch.File(), false, progress, 0) != 0) return Fail(EngineReason());
    auto sum = [&](const std::string& path, int64_t before) {
        return stamina::DxFileCRC32(
            path, [&progress, before](int64_t done, int64_t) { return progress.Update(before + done) ? 0 : 1; });
    };
    const int64_t original = sum(options.File, joinWork);
    if (original < 0) return Fail(options.File + ": " + stamina::ErrorText(stamina::LastErrorCode()));
    const int64_t rebuilt = sum(scratch.File(), joinWork + originalSize);
    if (rebuilt < 0) return Fail(EngineReason());
    progress.Finish();

    const std::string originalText = CrcText(static_cast<uint32_t>(original));
    const std::string rebuiltText = CrcText(static_cast<uint32_t>(rebuilt));
    const bool equal = stamina::CrcTextsMatch(rebuiltText, originalText);
    if (options.Json) {
        auto side = [](const std::string& name, int64_t crc) {
            return JsonObject().Field("name", name).Field("crc32", CrcText(static_cast<uint32_t>(crc), true)).Text();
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
    std::cout.flush();
    return equal ? kDone : kFailed;
}

}  // namespace

void AddCompare(CLI::App& root, const std::shared_ptr<Common>& common, Work& work) {
    auto options = std::make_shared<CompareOptions>();
    CLI::App* command = root.add_subcommand(
        "compare", "Rebuild a set of pieces into a temporary file and compare its CRC-32 with FILE's; exit 0 when "
                   "they are equal, 1 when not");
    command->add_option("FILE", options->File, "the original file")->required();
    command->add_option("PIECE", options->Piece, "the set's first piece (name.001)")->required();
    command->add_flag("--json", options->Json, "one JSON document: original and rebuilt (name, crc32) and equal");
    command->add_flag("-q,--quiet", common->Quiet, "no progress line");
    command->callback([options, common, &work] { work = [options, common] { return RunCompare(*options, *common); }; });
}

}  // namespace cli
