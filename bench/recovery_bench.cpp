// Recovery pieces, whole process to whole process, on a file of random bytes with the
// page cache warm, the two sides taking turns:
//   vantrel split -n 16 -r 2            against  vantrel split -n 16 (no recovery pieces)
//   vantrel join, 2 data pieces deleted against  vantrel join of the intact set
//   vantrel split -n 16 -r 2 (12.5 %)   against  par2 create -r12 -n1
//   vantrel join, 2 data pieces deleted against  par2 repair, the same two 64 MiB
//                                                ranges of the file zeroed
// and the processor time and peak memory (maximum resident set) of the splits and
// the joins, which the load of the machine barely changes.
// 16 pieces of 1 GiB are 64 MiB each; two recovery pieces are 12.5 %. par2 cannot
// rebuild 12.5 % of a file from 12 %, so the set it repairs is made at the same
// 12.5 % as ours: 2048 blocks of 512 KiB and 256 recovery blocks, the lost ranges
// exactly 256 blocks, both sides repairing at full capacity. Without par2 installed
// its two lines are skipped.
//
//   recovery_bench [folder] [size in MiB]
#include "contest.h"
#include "run_program.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 3;
constexpr int kPieces = 16;
const std::string kProgram = VANTREL_PROGRAM;
// The data pieces deleted before a repairing join (1-based), and par2's blocks.
constexpr int kLost[] = {3, 11};
constexpr int kParBlocks = 2048, kParRecoveryBlocks = 256;

void Check(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "recovery_bench: %s failed\n", what.c_str());
        std::exit(1);
    }
}

void RunOrFail(const std::vector<std::string>& argv, const std::string& output = "/dev/null") {
    Check(bench::Run(argv, output) == 0, argv[0] + " " + argv[1]);
}

using bench::Cost;

// Runs a program and waits for it alone: its cost.
Cost CostOf(const std::vector<std::string>& argv) {
    const Cost cost = bench::Measure(argv, "/dev/null", true);
    Check(cost.Code == 0, argv[0] + " " + argv[1]);
    return cost;
}

void PrintCosts(const char* what, const Cost& ours, const char* other, const Cost& theirs) {
    std::printf("%-28s cpu  %6.2f s, max RSS %6ld KiB   %-24s cpu %6.2f s, max RSS %6ld KiB   cpu ratio %5.2f\n", what,
                ours.Cpu, ours.KiB, other, theirs.Cpu, theirs.KiB, ours.Cpu / theirs.Cpu);
    std::fflush(stdout);
}

void Fresh(const fs::path& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
}

std::string Piece(const fs::path& folder, int number) {
    char ext[8];
    std::snprintf(ext, sizeof ext, ".%03d", number);
    return (folder / ("big" + std::string(ext))).string();
}

// The set in `from` as hard links in `to` (the same pages in the cache), without
// the lost data pieces.
void LinkWithoutLost(const fs::path& from, const fs::path& to) {
    Fresh(to);
    for (const auto& entry : fs::directory_iterator(from)) fs::create_hard_link(entry.path(), to / entry.path().filename());
    for (const int lost : kLost) fs::remove(Piece(to, lost));
}

// The repairing join names the pieces it rebuilt on standard error, each run.
void RunQuietly(const std::vector<std::string>& argv) { Check(CostOf(argv).KiB > 0, argv[0] + " " + argv[1]); }

// Zeroes the bytes of the lost pieces' shares in a copy of the file.
void DamageLikeTheLostPieces(const std::string& file, int64_t share) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    Check(fd >= 0, "opening the copy for par2");
    const std::vector<char> zeros(1 << 20, 0);
    for (const int lost : kLost)
        for (int64_t at = (lost - 1) * share; at < lost * share; at += static_cast<int64_t>(zeros.size()))
            Check(::pwrite(fd, zeros.data(), zeros.size(), at) == static_cast<ssize_t>(zeros.size()), "zeroing");
    ::close(fd);
}

// The line of a race against par2, and how many times faster ours was (target 20).
void Faster(const char* what, std::pair<double, double> times, const char* tool) {
    bench::Report(what, times, tool, 0.05);
    std::printf("%-28s %.1fx faster than %s (target 20x)\n", "", times.second / times.first, tool);
    std::fflush(stdout);
}

bool HasPar2() { return bench::Run({"par2", "--version"}) == 0; }

}  // namespace

int main(int argc, char* argv[]) {
    const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::path(VANTREL_BENCH_FOLDER);
    const int mib = argc > 2 ? std::atoi(argv[2]) : 1024;
    Check(mib % kPieces == 0 && mib >= kPieces, "a size of whole MiB per piece");
    const fs::path work = base / ("vantrel-recovery-bench-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const std::string file = (work / "big.bin").string();
    bench::WriteRandomFile(file, mib);
    RunOrFail({"cat", file});   // into the page cache
    const int64_t share = int64_t{mib} / kPieces << 20;
    std::printf("program: %s\nfile: %s, %d MiB of random bytes in %d pieces of %lld MiB, page cache warm, best of %d "
                "runs\n",
                kProgram.c_str(), file.c_str(), mib, kPieces, static_cast<long long>(share >> 20), kRuns);

    const fs::path plain = work / "plain", set = work / "set", lost = work / "lost";
    const std::vector<std::string> split{kProgram, "split", "-q", "-n", std::to_string(kPieces), file, "-o"};
    auto splitInto = [&](const fs::path& folder, bool recovery) {
        std::vector<std::string> argv = split;
        argv.push_back(folder.string());
        if (recovery) argv.insert(argv.end(), {"-r", "2"});
        return argv;
    };
    bench::Report("split -n 16 -r 2",
                  bench::Race({.Ours = [&] { RunOrFail(splitInto(set, true)); },
                               .Theirs = [&] { RunOrFail(splitInto(plain, false)); },
                               .BeforeOurs = [&] { Fresh(set); },
                               .BeforeTheirs = [&] { Fresh(plain); }},
                              kRuns),
                  "split -n 16, no recovery", 1.4);

    LinkWithoutLost(set, lost);
    const std::string joined = (work / "joined.bin").string(), intact = (work / "intact.bin").string();
    bench::Report("join, 2 pieces deleted",
                  bench::Race({.Ours = [&] { RunQuietly({kProgram, "join", "-q", "-o", joined, Piece(lost, 1)}); },
                               .Theirs = [&] { RunOrFail({kProgram, "join", "-q", "-o", intact, Piece(set, 1)}); },
                               .BeforeOurs = [&] { fs::remove(joined); },
                               .BeforeTheirs = [&] { fs::remove(intact); }},
                              kRuns),
                  "join of the intact set", 2.0);
    Check(fs::file_size(joined) == fs::file_size(file), "the rebuilt file's size");

    // Processor time and peak memory of the encoder and of the repairing join, one run each.
    Fresh(plain);
    Fresh(set);
    ::sync();
    const Cost plainSplit = CostOf(splitInto(plain, false));
    ::sync();
    PrintCosts("split -n 16 -r 2", CostOf(splitInto(set, true)), "split -n 16", plainSplit);
    fs::remove(joined);
    fs::remove(intact);
    ::sync();
    const Cost intactJoin = CostOf({kProgram, "join", "-q", "-o", intact, Piece(set, 1)});
    ::sync();
    PrintCosts("join, 2 pieces deleted", CostOf({kProgram, "join", "-q", "-o", joined, Piece(lost, 1)}),
               "join of the intact set", intactJoin);

    if (HasPar2()) {
        // par2 works on the file under its own name in a folder of its own; its
        // outputs are removed before each of its runs.
        const fs::path par = work / "par2";
        const std::string parFile = (par / "big.bin").string();
        auto freshPar = [&] {
            Fresh(par);
            fs::create_hard_link(file, parFile);
        };
        Faster("split -n 16 -r 2 (12.5 %)",
                      bench::Race({.Ours = [&] { RunOrFail(splitInto(set, true)); },
                                   .Theirs = [&] { RunOrFail({"par2", "create", "-q", "-q", "-r12", "-n1", "-B" + par.string(),
                                                              "--", parFile + ".par2", parFile}); },
                                   .BeforeOurs = [&] { Fresh(set); },
                                   .BeforeTheirs = freshPar},
                                  1),
                      "par2 create -r12 -n1");

        // The same redundancy as ours, then the same bytes lost.
        freshPar();
        RunOrFail({"par2", "create", "-q", "-q", "-b" + std::to_string(kParBlocks), "-c" + std::to_string(kParRecoveryBlocks),
                   "-n1", "-B" + par.string(), "--", parFile + ".par2", parFile});
        LinkWithoutLost(set, lost);
        auto damagePar = [&] {
            for (const auto& entry : fs::directory_iterator(par))
                if (entry.path().extension() != ".par2") fs::remove(entry.path());
            fs::copy_file(file, parFile);
            DamageLikeTheLostPieces(parFile, share);
        };
        Faster("join, 2 pieces deleted",
                      bench::Race({.Ours = [&] { RunQuietly({kProgram, "join", "-q", "-o", joined, Piece(lost, 1)}); },
                                   .Theirs = [&] { RunOrFail({"par2", "repair", "-q", "-q", "-B" + par.string(), "--", parFile + ".par2"}); },
                                   .BeforeOurs = [&] { fs::remove(joined); },
                                   .BeforeTheirs = damagePar},
                                  1),
                      "par2 repair, same bytes");
        Check(bench::Run({"cmp", file, parFile}) == 0, "par2's repair");
    } else {
        std::printf("par2 is not installed: the comparisons with it are skipped\n");
    }
    Check(bench::Run({"cmp", file, joined}) == 0, "the rebuilt file");
    fs::remove_all(work);
    return 0;
}
