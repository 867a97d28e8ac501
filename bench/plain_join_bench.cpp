// Joining a plain set (pieces of the system's split, no header) with a .sha256 of the
// whole file beside it, whole process to whole process on a file of random bytes with
// the page cache warm, the two sides taking turns, best of three:
//   vantrel join big.bin.001   against   cat big.bin.0* > file, then sha256sum file
// (the two runs of the tools timed one after the other and summed; no shell), and the
// processor time and peak memory (maximum resident set) of one run of each.
// The join hashes while it writes, so it should take at most 1.2 times as long.
//
//   plain_join_bench [folder] [size in MiB]
#include "contest.h"
#include "run_program.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 3;
constexpr int kPieceMiB = 64;
const std::string kProgram = VANTREL_PROGRAM;

void Check(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "plain_join_bench: %s failed\n", what.c_str());
        std::exit(1);
    }
}

void RunOrFail(const std::vector<std::string>& argv, const std::string& output = "/dev/null") {
    Check(bench::Run(argv, output) == 0, argv[0]);
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void PrintCost(const char* what, const bench::Cost& cost) {
    std::printf("%-40s cpu %6.2f s, max RSS %7ld KiB\n", what, cost.Cpu, cost.KiB);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
    const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::path(VANTREL_BENCH_FOLDER);
    const int mib = argc > 2 ? std::atoi(argv[2]) : 1024;
    Check(mib >= 2 * kPieceMiB, "a size of at least two pieces");
    const fs::path work = base / ("vantrel-plain-join-bench-" + std::to_string(::getpid()));
    const fs::path set = work / "set";
    fs::create_directories(set);
    const std::string file = (work / "big.bin").string();
    bench::WriteRandomFile(file, mib);

    // The pieces as the system's split cuts them, and a sha256sum line for the file
    // under its name in the set's folder.
    RunOrFail({"split", "-d", "-a", "3", "--numeric-suffixes=1", "-b", std::to_string(kPieceMiB) + "M", "--", file,
               (set / "big.bin.").string()});
    const std::string sumOutput = (work / "sum.txt").string();
    RunOrFail({"sha256sum", "--", file}, sumOutput);
    const std::string digest = ReadText(sumOutput).substr(0, 64);
    std::ofstream((set / "big.bin.sha256").string()) << digest << "  big.bin\n";
    std::vector<std::string> pieces;
    for (int i = 1; (int64_t{i} - 1) * kPieceMiB < mib; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, ".%03d", i);
        pieces.push_back((set / ("big.bin" + std::string(number))).string());
    }
    std::vector<std::string> cat{"cat", "--"};
    cat.insert(cat.end(), pieces.begin(), pieces.end());
    RunOrFail(cat);   // into the page cache
    std::printf("program: %s\nset: %s, %d MiB of random bytes in %zu pieces of %d MiB made by split, big.bin.sha256 "
                "beside them; page cache warm, best of %d runs\n",
                kProgram.c_str(), set.c_str(), mib, pieces.size(), kPieceMiB, kRuns);

    const std::string joined = (work / "joined.bin").string(), catted = (work / "catted.bin").string();
    const std::vector<std::string> join{kProgram, "join", "-q", "-o", joined, pieces.front()};
    const std::vector<std::string> sum{"sha256sum", "--", catted};
    bench::Report("join, .sha256 checked",
                  bench::Race({.Ours = [&] { RunOrFail(join); },
                               .Theirs =
                                   [&] {
                                       RunOrFail(cat, catted);
                                       RunOrFail(sum);
                                   },
                               .BeforeOurs = [&] { fs::remove(joined); },
                               .BeforeTheirs = [&] { fs::remove(catted); }},
                              kRuns),
                  "cat > file; sha256sum file", 1.2);

    // One run of each alone: what it cost, and what the join said.
    fs::remove(joined);
    fs::remove(catted);
    ::sync();
    const std::string said = (work / "join.txt").string();
    const bench::Cost ours = bench::Measure(join, said, true);
    Check(ours.Code == 0, "the join");
    Check(ReadText(said).find("verified: big.bin.sha256") != std::string::npos, "the join's verdict: " + ReadText(said));
    ::sync();
    const bench::Cost catCost = bench::Measure(cat, catted), sumCost = bench::Measure(sum);
    Check(catCost.Code == 0 && sumCost.Code == 0, "cat and sha256sum");
    PrintCost("vantrel join", ours);
    PrintCost("cat", catCost);
    PrintCost("sha256sum", sumCost);
    Check(bench::Run({"cmp", "--", file, joined}) == 0, "the rebuilt file");
    fs::remove_all(work);
    return 0;
}
