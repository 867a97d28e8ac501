// The commands against the system's tools, whole process to whole process, on a file
// of random bytes with the page cache warm, the two sides taking turns:
//   vantrel split -s 64M    against  split -b 64M, then one CRC pass (cksum -a crc)
//   vantrel join            against  cat pieces > file
//   vantrel crc             against  cat file > /dev/null
// and the start-up of `vantrel crc` on an empty file (median of 50 runs). The work
// folder is under the build tree by default, not /tmp, which may be a RAM disk.
//
//   cli_bench [folder] [size in MiB]
#include "contest.h"
#include "run_program.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 5;
constexpr int kStarts = 50;
const std::string kProgram = VANTREL_PROGRAM;

void Check(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "cli_bench: %s failed\n", what.c_str());
        std::exit(1);
    }
}

void RunOrFail(const std::vector<std::string>& argv, const std::string& output = "/dev/null") {
    Check(bench::Run(argv, output) == 0, argv[0] + " " + argv[1]);
}

void Fresh(const fs::path& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
}

// Commands merged later are measured once the program's help lists them.
bool HasCommand(const fs::path& work, const std::string& command) {
    const std::string help = (work / "help.txt").string();
    RunOrFail({kProgram, "--help"}, help);
    std::ifstream in(help);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("  " + command + " ", 0) == 0) return true;
    return false;
}

std::vector<std::string> SortedFiles(const fs::path& folder) {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

int main(int argc, char* argv[]) {
    const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::path(VANTREL_BENCH_FOLDER);
    const int mib = argc > 2 ? std::atoi(argv[2]) : 1024;
    const fs::path work = base / ("vantrel-cli-bench-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const std::string file = (work / "big.bin").string();
    bench::WriteRandomFile(file, mib);
    RunOrFail({"cat", file});   // into the page cache
    std::printf("program: %s\nfile: %s, %d MiB of random bytes, page cache warm, best of %d runs\n",
                kProgram.c_str(), file.c_str(), mib, kRuns);

    bench::Report("vantrel crc",
                  bench::Race({.Ours = [&] { RunOrFail({kProgram, "crc", "-q", file}); },
                               .Theirs = [&] { RunOrFail({"cat", file}); }},
                              kRuns),
                  "cat file > /dev/null", 1.1);

    const fs::path ours = work / "ours", theirs = work / "theirs";
    if (HasCommand(work, "split")) {
        // The checksum tool's own CRC pass where it has one (coreutils 9), else its default.
        std::vector<std::string> cksum{"cksum", "-a", "crc", file};
        if (bench::Run({"cksum", "-a", "crc", "/dev/null"}) != 0) cksum = {"cksum", file};
        bench::Report("vantrel split -s 64M",
                      bench::Race({.Ours = [&] { RunOrFail({kProgram, "split", "-q", "-s", "64M", "-o", ours, file}); },
                                   .Theirs =
                                       [&] {
                                           RunOrFail({"split", "-b", "64M", file, (theirs / "big.").string()});
                                           RunOrFail(cksum);
                                       },
                                   .BeforeOurs = [&] { Fresh(ours); },
                                   .BeforeTheirs = [&] { Fresh(theirs); }},
                                  kRuns),
                      "split -b 64M + cksum", 1.15);
    } else {
        std::printf("vantrel split: not in this program yet, not measured\n");
    }

    if (HasCommand(work, "split") && HasCommand(work, "join")) {
        const std::string joined = (work / "joined.bin").string(), catted = (work / "catted.bin").string();
        std::vector<std::string> cat{"cat"};
        for (const std::string& piece : SortedFiles(theirs)) cat.push_back(piece);
        bench::Report("vantrel join",
                      bench::Race({.Ours = [&] { RunOrFail({kProgram, "join", "-q", "-o", joined, ours / "big.001"}); },
                                   .Theirs = [&] { RunOrFail(cat, catted); },
                                   .BeforeOurs = [&] { fs::remove(joined); },
                                   .BeforeTheirs = [&] { fs::remove(catted); }},
                                  kRuns),
                      "cat pieces > file", 1.0);
        Check(fs::file_size(joined) == fs::file_size(file), "the joined file's size");
    } else {
        std::printf("vantrel join: not in this program yet, not measured\n");
    }
    fs::remove_all(ours);
    fs::remove_all(theirs);

    // Start-up: the whole process on an empty file, against a program that does nothing.
    const std::string empty = (work / "empty").string();
    bench::WriteRandomFile(empty, 0);
    auto median = [](const std::vector<std::string>& argv) {
        std::vector<double> ms;
        for (int i = 0; i < kStarts; ++i) ms.push_back(bench::Seconds([&] { RunOrFail(argv); }) * 1000);
        std::nth_element(ms.begin(), ms.begin() + kStarts / 2, ms.end());
        return ms[kStarts / 2];
    };
    const double start = median({kProgram, "crc", "-q", empty});
    const double nothing = median({"true", "--"});
    std::printf("%-28s %7.1f ms   (true: %.1f ms), median of %d   target 20 ms%s\n", "vantrel crc, empty file", start,
                nothing, kStarts, start <= 20 ? "  (target met)" : "  (target MISSED)");
    fs::remove_all(work);
    return 0;
}
