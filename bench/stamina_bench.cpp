// Times the utility library's file work on a page-cache-warm 1 GiB file against the
// system's own tools and prints each ratio (ours / theirs; below 1 is faster).
//
//   stamina_bench [folder] [size in MiB]
#include "contest.h"
#include "run_program.h"
#include "stamina.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 5;
constexpr int64_t kPieceSize = 64 << 20;

using bench::Report;
using bench::Run;

std::pair<double, double> Race(const bench::Contest& c) { return bench::Race(c, kRuns); }

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bench: %s failed\n", what);
        std::exit(1);
    }
}

void Check(const stamina::Failure& failed, const char* what) {
    if (failed.Failed()) {
        std::fprintf(stderr, "bench: %s failed: %s\n", what, stamina::FailureText(failed).c_str());
        std::exit(1);
    }
}

// Lines of random lowercase words: text for grep, and no zero blocks to skip.
void MakeTextFile(const std::string& path, int64_t size) {
    std::mt19937_64 gen(42);
    std::string block(1 << 20, ' ');
    FILE* f = std::fopen(path.c_str(), "wb");
    Check(f != nullptr, "creating the test file");
    for (int64_t written = 0; written < size; written += static_cast<int64_t>(block.size())) {
        for (size_t i = 0; i < block.size(); ++i) {
            uint64_t r = gen();
            block[i] = (r % 61 == 0) ? '\n' : (r % 7 == 0) ? ' ' : static_cast<char>('a' + (r >> 8) % 26);
        }
        std::fwrite(block.data(), 1, block.size(), f);
    }
    std::fclose(f);
}

// A new ctime makes the file new to the library's CRC cache, as a fresh file would be.
void Touch(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// The library keeps no CRC for a file changed in the last seconds; a file picked for
// splitting has normally been left alone longer than that.
void TouchAndSettle(const std::string& path) {
    Touch(path);
    ::sleep(4);
}

}  // namespace

int main(int argc, char* argv[]) {
    fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    int64_t size = (argc > 2 ? std::atoll(argv[2]) : 1024) << 20;
    fs::path work = base / ("vantrel-bench-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const std::string file = (work / "original.txt").string();
    MakeTextFile(file, size);
    Check(Run({"cat", file}, "/dev/null") == 0, "warming the page cache");
    std::printf("file: %s, %lld MiB, page cache warm, best of %d runs\n", file.c_str(),
                static_cast<long long>(size >> 20), kRuns);

    const fs::path ourPieces = work / "ours", theirPieces = work / "theirs";
    auto fresh = [](const fs::path& p) {
        fs::remove_all(p);
        fs::create_directories(p);
    };
    const auto crcTimes = Race({.Ours = [&] { Check(stamina::DxFileCRC32(file).Why, "crc"); },
                                .Theirs = [&] { Check(Run({"cat", file}, "/dev/null") == 0, "cat"); },
                                .BeforeOurs = [&] { Touch(file); }});
    Report("CRC-32 of the file", crcTimes, "cat file > /dev/null", 1.3);

    const int n = stamina::CountSplitPieces(kPieceSize, file).Value;
    auto splitOurs = [&] {
        for (int i = 1; i <= n; ++i)
            Check(stamina::WriteSplitPiece(nullptr, kPieceSize, i, file, (ourPieces / "original").string()),
                  "split");
    };
    auto splitTheirs = [&] {
        Check(Run({"split", "-b", "64M", file, (theirPieces / "original.").string()}, "/dev/null") == 0, "split(1)");
    };
    // The Split tab knows the file's CRC-32 before it writes a piece (its history
    // header shows it); the second line also counts that pass.
    Report("split, file CRC known",
           Race({.Ours = splitOurs, .Theirs = splitTheirs,
                 .BeforeOurs = [&] { fresh(ourPieces); TouchAndSettle(file); Check(stamina::DxFileCRC32(file).Why, "crc"); },
                 .BeforeTheirs = [&] { fresh(theirPieces); }}),
           "split -b 64M", 1.15);
    const auto computed = Race({.Ours = splitOurs, .Theirs = splitTheirs,
                                .BeforeOurs = [&] { fresh(ourPieces); TouchAndSettle(file); },
                                .BeforeTheirs = [&] { fresh(theirPieces); }});
    Report("split, file CRC computed", computed, "split -b 64M", 0);
    Report("  the same", {computed.first, computed.second + crcTimes.first}, "split -b + a CRC pass", 1.2);

    std::vector<std::string> catArgs = {"cat"};
    for (const auto& e : fs::directory_iterator(theirPieces)) catArgs.push_back(e.path().string());
    std::sort(catArgs.begin() + 1, catArgs.end());
    const std::string joined = (work / "joined").string();
    auto joinOurs = [&] {
        for (int i = 1; i <= n; ++i)
            Check(stamina::MergePiece(nullptr, false, i, joined, (ourPieces / "original").string()), "join");
    };
    auto joinTheirs = [&] { Check(Run(catArgs, joined) == 0, "cat pieces"); };
    auto noTarget = [&] { fs::remove(joined); };
    Report("join the pieces",
           Race({.Ours = joinOurs, .Theirs = joinTheirs, .BeforeOurs = noTarget, .BeforeTheirs = noTarget}),
           "cat pieces > file", 1.15);
    // Over an existing file the join flushes the rebuilt file before it replaces the
    // old one; cat writes over the old file in place, unflushed.
    auto oldTarget = [&] { Check(Run(catArgs, joined) == 0, "old target"); };
    Report("  over an existing file",
           Race({.Ours = joinOurs, .Theirs = joinTheirs, .BeforeOurs = oldTarget, .BeforeTheirs = oldTarget}),
           "cat pieces > file", 0);
    fs::remove_all(ourPieces);
    fs::remove_all(theirPieces);
    fs::remove(joined);

    const std::string needle = "vantrel benchmark needle";   // never in the random text
    Report("find text (absent)",
           Race({.Ours = [&] { Check(stamina::FindTextInFile(file, needle, 1, false).Value == 0, "find"); },
                 .Theirs = [&] { Run({"grep", "-c", "-F", needle, file}, "/dev/null"); }}),
           "grep -c -F", 1.5);
    Report("find text ignoring case",
           Race({.Ours = [&] { Check(stamina::FindTextInFile(file, needle, 1, true).Value == 0, "find"); },
                 .Theirs = [&] { Run({"grep", "-c", "-F", "-i", needle, file}, "/dev/null"); }}),
           "grep -c -F -i", 0);
    // Letters outside ASCII take the folding decoder instead of the byte search.
    const std::string wide = "gr\u00fcsse aus vantrel";
    Report("  text with umlauts",
           Race({.Ours = [&] { Check(stamina::FindTextInFile(file, wide, 1, true).Value == 0, "find"); },
                 .Theirs = [&] { Run({"env", "LC_ALL=C.UTF-8", "grep", "-c", "-F", "-i", wide, file}, "/dev/null"); }}),
           "grep -c -F -i (UTF-8)", 0);

    const std::string copy = (work / "crypt.txt").string(), sealed = (work / "sealed").string();
    Report("encrypt in place",
           Race({.Ours = [&] { Check(stamina::CryptFile(copy, "password"), "encrypt"); },
                 .Theirs = [&] {
                     Check(Run({"openssl", "enc", "-chacha20", "-pbkdf2", "-pass", "pass:password", "-in", file,
                                  "-out", sealed},
                                 "/dev/null") == 0,
                           "openssl");
                 },
                 .BeforeOurs = [&] { fs::copy_file(file, copy, fs::copy_options::overwrite_existing); }}),
           "openssl enc -chacha20", 0);

    fs::remove_all(work);
    return 0;
}
