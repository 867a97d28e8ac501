// vantrel crc FILE...: the CRC-32 of each file.
#include "command.h"
#include "json.h"
#include "progress_line.h"
#include "stamina.h"
#include "text_out.h"

#include <CLI/CLI.hpp>

#include <sys/stat.h>

#include <iostream>
#include <vector>

namespace cli {
namespace {

struct CrcOptions {
    std::vector<std::string> Files;
    std::string Format = "program";
    bool Json = false;
};

// A name as the checksum tools write it: a line holding a backslash or a newline
// starts with "\" and has them escaped, so `sha256sum -c`-style readers get it back.
std::string ChecksumLine(const std::string& sum, const std::string& name) {
    // The mark stands at the front but depends on the whole name, so it is added last. In the
    // plain form a file called a\b gives \1e10a0b3  a\\b, with both the mark and the doubled
    // backslash.
    std::string escaped;
    bool marked = false;
    for (char c : name) {
        if (c == '\\') escaped += "\\\\", marked = true;
        else if (c == '\n') escaped += "\\n", marked = true;
        else escaped += c;
    }
    return (marked ? "\\" : "") + sum + "  " + escaped;
}

int RunCrc(const CrcOptions& options, const Common& common) {
    // A first pass adds up the sizes for the progress line. Files that are missing or not regular
    // add nothing here; the loop below still tries them and reports what fails.
    int64_t total = 0;
    for (const std::string& file : options.Files) {
        struct stat st {};
        if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) total += st.st_size;
    }
    ProgressLine progress("crc", total, common.Quiet);
    // Bytes of the files summed so far. A failed file does not move it, so the next one starts
    // from the same point.
    int64_t before = 0;
    int result = kDone;
    JsonArray files;
    for (const std::string& file : options.Files) {
        const stamina::Result<int64_t> crc = stamina::DxFileCRC32(file, [&](int64_t done, int64_t) {
            return progress.Update(before + done) ? 0 : 1;
        });
        // One bad file does not end the run: the rest are still summed, and `result` keeps kFailed
        // because no later success resets it. A stop request does end it at once, and with --json
        // no document is printed then.
        if (crc.Failed()) {
            const std::string reason = stamina::ErrorText(crc.Why.Code);
            result = Fail(file + ": " + reason);
            if (result == kCancelled) return result;
            if (options.Json) files.Add(JsonObject().Field("name", file).Field("error", reason).Text());
            continue;
        }
        // Looked up again after the read; a file gone by now is listed with size 0.
        struct stat st {};
        const int64_t size = ::stat(file.c_str(), &st) == 0 ? st.st_size : 0;
        before += size;
        const auto value = static_cast<uint32_t>(crc.Value);
        if (options.Json)
            files.Add(JsonObject().Field("name", file).Field("size", size).Field("crc32", CrcText(value, true)).Text());
        else
            std::cout << ChecksumLine(CrcText(value, options.Format == "plain"), file) << '\n';
    }
    // Printed once after the loop, so that the output is a single document, with failed files
    // listed beside the others under "error".
    if (options.Json) std::cout << JsonObject().Raw("files", files.Text()).Text() << '\n';
    std::cout.flush();
    return result;
}

}  // namespace

void AddCrc(CLI::App& root, const std::shared_ptr<Common>& common, Work& work) {
    auto options = std::make_shared<CrcOptions>();
    CLI::App* command = root.add_subcommand(
        "crc", "CRC-32 of each file: the program's form (1E10A0B3) or, with --format=plain, the checksum tools' "
               "line (1e10a0b3  name)");
    command->add_option("FILE", options->Files, "the files to sum")->required();
    command->add_option("--format", options->Format, "program (default) or plain")
        ->check(CLI::IsMember({"program", "plain"}));
    command->add_flag("--json", options->Json, "one JSON document: name, size and crc32 of each file");
    command->add_flag("-q,--quiet", common->Quiet, "no progress line");
    // RunCrc gets its own hold on the options, since this function's pointer is gone by the time
    // the work runs.
    command->callback([options, common, &work] { work = [options, common] { return RunCrc(*options, *common); }; });
}

}  // namespace cli
