// split, join and compare on the command line: real files, the built program.
#include "cli_checks.h"
#include "forged_piece.h"
#include "run_program.h"
#include "small_disk.h"
#include "stamina.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

using clitest::Ran;
using clitest::Running;
using clitest::RunVantrel;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Lets Python's json.tool parse the text and takes exit code 0 as valid. The text is left behind
// in dir as doc.json, so a test that lists that folder afterwards has to expect it.
bool ParsesAsJson(const std::string& text, const TempDir& dir) {
    WriteFile(dir / "doc.json", text);
    return testing_support::RunProgram({"python3", "-m", "json.tool", dir / "doc.json", dir / "parsed.json"}, dir.Path()) == 0;
}

// Every entry of a folder, hidden ones included.
std::set<std::string> Entries(const std::string& folder) {
    // A folder that cannot be opened gives an empty set. LargestOpenFile leans on this: once the
    // process is gone, its listing is empty and the answer is 0.
    std::set<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
        ::closedir(d);
    }
    return names;
}

// lstat does not follow links, so a link whose target is missing still counts as existing.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// A missing file gives -1, which keeps it apart from an empty one with size 0.
int64_t SizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// The bytes [from, from + length) of a file.
std::string ReadRange(const std::string& path, int64_t from, int64_t length) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(from);
    std::string bytes(static_cast<size_t>(length), '\0');
    in.read(bytes.data(), length);
    // Cut to what was really read: a file that ends early gives a shorter string, so a comparison
    // fails instead of matching zero padding.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

// Each file of `folder` that has a valid header is a whole piece of `source`: its size
// is its header and its share, and its data is the source's bytes at its place.
// The number of such pieces; a file that is neither a piece nor `keep` fails.
int CheckPiecesAreWhole(const std::string& folder, const std::string& source, int64_t pieceSize,
                        const std::set<std::string>& keep) {
    // per is the number of source bytes in a full piece. With pieces of 2512 bytes and a header of
    // 512 it is 2000, so a source of 5000 bytes is shared out as 2000, 2000 and 1000.
    const int64_t size = SizeOf(source), per = pieceSize - stamina::kPieceHeaderSize;
    int pieces = 0;
    for (const std::string& name : Entries(folder)) {
        if (keep.count(name)) continue;
        stamina::SplitHeader header{};
        if (stamina::DxSplitHeader(folder + "/" + name, header).Failed()) {
            // Recorded without ending the loop, so one run reports every stray or half-written
            // file in the folder.
            ADD_FAILURE() << "neither a whole piece nor the source: " << name;
            continue;
        }
        // Piece numbers start at 1. In the example of 5000 bytes, piece 3 starts at 2 * 2000 =
        // 4000 and its length is min(2000, 1000) = 1000.
        const int64_t offset = (header.PieceNumber - 1) * per, length = std::min(per, size - offset);
        EXPECT_EQ(SizeOf(folder + "/" + name), stamina::kPieceHeaderSize + length) << name;
        // Compared inside EXPECT_TRUE so that a mismatch does not print the binary contents of
        // both sides.
        EXPECT_TRUE(ReadRange(folder + "/" + name, stamina::kPieceHeaderSize, length) == ReadRange(source, offset, length))
            << name << " holds its share";
        ++pieces;
    }
    return pieces;
}

// The size of the largest regular file a process holds open (named or not).
int64_t LargestOpenFile(int pid) {
    // The entries here are links to the open files, and stat reaches the file through them even
    // when its name has been removed. That lets a test watch the growth of a file it cannot find
    // in any folder.
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    int64_t largest = 0;
    for (const std::string& fd : Entries(folder)) {
        struct stat st {};
        // Pipes, terminals and devices are left out by S_ISREG. A descriptor closed between the
        // listing and this call just fails stat and is passed over.
        if (::stat((folder + "/" + fd).c_str(), &st) == 0 && S_ISREG(st.st_mode)) largest = std::max<int64_t>(largest, st.st_size);
    }
    return largest;
}

}  // namespace

TEST(SplitJoin, OddNamesRoundTripAndThePiecesKeepTheName) {
    // Each name strains a different step: a leading dash looks like an option, quotes and
    // wildcards matter to a shell, \xE9\xFF is not valid UTF-8, a line break could split the
    // listing, and the last has no extension to cut.
    const std::string names[] = {"movie.mkv", "-rf.bin", "a b 'c' \"d\".bin", std::string("caf\xE9\xFF.dat"),
                                 "star*what?[x].bin", "line\nbreak.bin", "noextension"};
    for (const std::string& name : names) {
        TempDir dir;
        const std::string data = testing_support::RandomBytes(5000, 11);
        WriteFile(dir / name, data);
        ::mkdir((dir / "out").c_str(), 0755);
        // The -- ends the options, without which -rf.bin would be read as one. 5000 bytes at 2000
        // bytes of data per piece make the three pieces expected below.
        const Ran split = RunVantrel({"split", "-q", "-s", "2512", "--", name}, dir.Path());
        ASSERT_EQ(split.Code, 0) << name << ": " << split.Err;
        // The piece names replace the last extension: movie.mkv gives movie.001, while noextension
        // is kept whole and gives noextension.001.
        const std::string base = name.substr(0, name.rfind('.') == std::string::npos ? name.size() : name.rfind('.'));
        // Listed as every name is written: control characters and bytes that are not
        // UTF-8 escaped.
        const std::string shown = clitest::Shown(base);
        for (const char* ext : {".001", ".002", ".003"})
            EXPECT_NE(split.Out.find(shown + ext + "  "), std::string::npos) << split.Out;
        EXPECT_NE(split.Out.find("Split completed: 3 pieces, CRC32 " + clitest::CrcHex(data, "%X") + "\n"), std::string::npos) << split.Out;
        EXPECT_FALSE(Exists(dir / (base + ".004")));
        // The source and the out folder are named as kept, since neither carries a piece header
        // and both would otherwise count as failures.
        EXPECT_EQ(CheckPiecesAreWhole(dir.Path(), dir / name, 2512, {name, "out"}), 3) << name;

        // Only the first piece is named, and its name no longer has the source's extension, so the
        // full name checked below has to come out of the pieces themselves.
        const Ran join = RunVantrel({"join", "-q", "-o", "out", "--", base + ".001"}, dir.Path());
        ASSERT_EQ(join.Code, 0) << name << ": " << join.Err;
        EXPECT_TRUE(ReadFile(dir / ("out/" + name)) == data) << name;
        EXPECT_EQ(Entries(dir / "out"), std::set<std::string>{name});
    }
}

TEST(SplitJoin, CountPicksThePieceSizeThatGivesThatManyPieces) {
    TempDir dir;
    const std::string data = testing_support::RandomBytes(10000, 5);
    WriteFile(dir / "f.bin", data);
    ::mkdir((dir / "set").c_str(), 0755);
    const Ran ran = RunVantrel({"split", "f.bin", "-n", "7", "-o", "set"}, dir.Path());
    ASSERT_EQ(ran.Code, 0) << ran.Err;
    // ceil(10000 / 7) = 1429 bytes of data each, the last one less.
    EXPECT_EQ(CheckPiecesAreWhole(dir / "set", dir / "f.bin", 1429 + 512, {}), 7);
    EXPECT_EQ(SizeOf(dir / "set/f.001"), 1429 + 512);
    // Six pieces of 1429 bytes take 8574 of the 10000, so the last one holds 1426 bytes of data
    // and is 1938 bytes long with its header.
    EXPECT_EQ(SizeOf(dir / "set/f.007"), 10000 - 6 * 1429 + 512);
    EXPECT_EQ(Entries(dir.Path()), (std::set<std::string>{"f.bin", "set"})) << "nothing beside the file";

    WriteFile(dir / "tiny", "abc");
    // Rounding up gives one byte per piece, and three bytes fill only three such pieces. The count
    // is one the command accepts, so this ends with 1 and not with the 2 of a bad command line.
    const Ran tiny = RunVantrel({"split", "tiny", "-n", "5"}, dir.Path());
    EXPECT_EQ(tiny.Code, 1) << "three bytes make no five pieces";
    EXPECT_FALSE(Exists(dir / "tiny.001"));
}

TEST(SplitJoin, SplitRefusesBeforeWritingAnything) {
    TempDir dir;
    WriteFile(dir / "f.bin", testing_support::RandomBytes(100000, 2));
    // In this table, code 2 stands for a command line that is wrong whatever the files hold, and
    // code 1 for a request that fails only once the file or folder is looked at. A size of 512 is
    // refused because the header alone fills it.
    const struct {
        std::vector<std::string> Args;
        int Code;
        const char* Says;
    } cases[] = {
        {{"split", "f.bin", "-s", "1000", "-n", "3"}, 2, "exclu"},
        {{"split", "f.bin"}, 2, "-n COUNT"},
        {{"split", "f.bin", "-s", "512"}, 2, "512"},
        {{"split", "f.bin", "-s", "1.5"}, 2, "not a size"},
        {{"split", "f.bin", "-s", "lots"}, 2, "not a size"},
        {{"split", "f.bin", "-n", "0"}, 2, "count must be 1 to 99"},
        {{"split", "f.bin", "-n", "100"}, 2, "count must be 1 to 99"},
        {{"split", "f.bin", "-n", "abc"}, 2, "count must be 1 to 99"},
        // More than the header's size fields hold, with or without recovery pieces.
        {{"split", "f.bin", "-s", "300T"}, 2, "up to 256 TiB"},
        {{"split", "f.bin", "-r", "1", "-s", "300T"}, 2, "up to 256 TiB"},
        // 100000 bytes in 99 pieces need 1011 bytes of data each.
        {{"split", "f.bin", "-s", "1000"}, 1, "Error: splits over 99; the smallest piece size for this file is 1523 bytes"},
        {{"split", "missing.bin", "-s", "1M"}, 1, "missing.bin"},
        {{"split", "f.bin", "-s", "1M", "-o", "nowhere"}, 1, "nowhere"},
    };
    for (const auto& c : cases) {
        const Ran ran = RunVantrel(c.Args, dir.Path());
        EXPECT_EQ(ran.Code, c.Code) << c.Args.back() << ": " << ran.Err;
        EXPECT_NE(ran.Err.find(c.Says), std::string::npos) << ran.Err;
        // Checked after each case, so a file left by one refusal is blamed on that case and cannot
        // influence the next.
        EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"f.bin"}) << c.Args.back();
    }
    // The smallest size it names does fit.
    EXPECT_EQ(RunVantrel({"split", "-q", "f.bin", "-s", "1523"}, dir.Path()).Code, 0);
    // 1523 less the header is 1011 bytes of data: 98 full pieces hold 99078 bytes and the 99th the
    // remaining 922. One byte less per piece would reach only 99 * 1010 = 99990.
    EXPECT_TRUE(Exists(dir / "f.099"));
    EXPECT_FALSE(Exists(dir / "f.100"));
}

TEST(SplitJoin, ExistingPiecesNeedForceAndTheSourceIsNeverAPiece) {
    TempDir dir;
    // 3000 bytes at 1000 bytes of data per piece need f.001 to f.003, so the file planted below
    // sits at the second name and not the first. A split that checked each name only on reaching
    // it would already have written f.001.
    const std::string data = testing_support::RandomBytes(3000, 4);
    WriteFile(dir / "f.bin", data);
    WriteFile(dir / "f.002", "someone's file");
    const Ran refused = RunVantrel({"split", "f.bin", "-s", "1512"}, dir.Path());
    EXPECT_EQ(refused.Code, 1);
    EXPECT_NE(refused.Err.find("f.002"), std::string::npos) << refused.Err;
    EXPECT_NE(refused.Err.find("--force"), std::string::npos) << refused.Err;
    EXPECT_FALSE(Exists(dir / "f.001")) << "refused before the first piece";
    EXPECT_EQ(ReadFile(dir / "f.002"), "someone's file");

    // Pieces of an older, longer set beyond the new count stay and are named.
    WriteFile(dir / "f.004", "old");
    WriteFile(dir / "f.005", "old");
    const Ran forced = RunVantrel({"split", "f.bin", "-s", "1512", "--force"}, dir.Path());
    EXPECT_EQ(forced.Code, 0) << forced.Err;
    // The leftovers are reported on standard error although the split succeeds, since a later
    // reader of the folder could take them for part of the new set.
    EXPECT_NE(forced.Err.find("f.004 - f.005"), std::string::npos) << forced.Err;
    EXPECT_EQ(ReadFile(dir / "f.004"), "old");
    // Three whole pieces include f.002, which shows that --force really replaced the foreign file.
    // The two old ones are kept out of the check because they have no header.
    EXPECT_EQ(CheckPiecesAreWhole(dir.Path(), dir / "f.bin", 1512, {"f.bin", "f.004", "f.005"}), 3);

    // A file named like a piece of its own set would be overwritten by its first piece.
    WriteFile(dir / "own.001", data);
    // The base name is own, so the first piece would be own.001, the source itself. --force lifts
    // the refusal for existing pieces but not this one, as the data would be destroyed while it is
    // being read.
    const Ran own = RunVantrel({"split", "own.001", "-s", "1512", "--force"}, dir.Path());
    EXPECT_EQ(own.Code, 1);
    EXPECT_NE(own.Err.find(stamina::ErrorText(stamina::kPieceOverwritesSource)), std::string::npos) << own.Err;
    EXPECT_TRUE(ReadFile(dir / "own.001") == data);
    EXPECT_FALSE(Exists(dir / "own.002"));
}

TEST(SplitJoin, JoinNamesAMissingOrDamagedPieceAndMakesNoTarget) {
    // The first round removes the second piece, the other one damages it; both must end in the
    // same way.
    for (const bool damage : {false, true}) {
        TempDir dir;
        WriteFile(dir / "f.bin", testing_support::RandomBytes(5000, 8));
        ASSERT_EQ(RunVantrel({"split", "f.bin", "-s", "2000", "-o", dir.Path()}, dir.Path()).Code, 0);
        ::mkdir((dir / "out").c_str(), 0755);
        if (damage) {
            std::string piece = ReadFile(dir / "f.002");
            // Byte 1500 lies past the 512 bytes of header, so the header stays intact and the size
            // is unchanged. Only a check of the data itself can find this flipped bit.
            piece[1500] = static_cast<char>(piece[1500] ^ 0x40);
            WriteFile(dir / "f.002", piece);
        } else {
            ::unlink((dir / "f.002").c_str());
        }
        const Ran ran = RunVantrel({"join", dir / "f.001", "-o", dir / "out"});
        EXPECT_EQ(ran.Code, 1) << ran.Err;
        EXPECT_NE(ran.Err.find("f.002"), std::string::npos) << ran.Err;
        // The folder is listed whole, hidden names included, so a temporary file under some other
        // name would show up as well.
        EXPECT_TRUE(Entries(dir / "out").empty()) << "no target, no partial file";
        EXPECT_TRUE(ran.Out.empty());
    }
}

TEST(SplitJoin, JoinReplacesOnlyWithForceAndKeepsTheDateWhenAsked) {
    TempDir dir;
    const std::string data = testing_support::RandomBytes(4000, 6);
    WriteFile(dir / "f.bin", data);
    // Only the modification time is set; UTIME_OMIT leaves the access time alone. This has to come
    // before the split, because the join further down is given nothing but the pieces to learn the
    // date from.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "f.bin").c_str(), times, 0), 0);
    ::mkdir((dir / "set").c_str(), 0755);
    ASSERT_EQ(RunVantrel({"split", "f.bin", "-s", "1512", "-o", "set"}, dir.Path()).Code, 0);

    // Without -o the joined file goes beside its pieces, so this is the name the join wants. The
    // source in the folder above is not in its way.
    WriteFile(dir / "set/f.bin", "keep me");
    const Ran refused = RunVantrel({"join", "set/f.001"}, dir.Path());
    EXPECT_EQ(refused.Code, 1);
    EXPECT_NE(refused.Err.find("set/f.bin"), std::string::npos) << refused.Err;
    EXPECT_EQ(ReadFile(dir / "set/f.bin"), "keep me");

    const Ran forced = RunVantrel({"join", "set/f.001", "--force", "--keep-date"}, dir.Path());
    EXPECT_EQ(forced.Code, 0) << forced.Err;
    EXPECT_NE(forced.Out.find("CRC32 " + clitest::CrcHex(data, "%X")), std::string::npos) << forced.Out;
    EXPECT_TRUE(ReadFile(dir / "set/f.bin") == data);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "set/f.bin").c_str(), &st), 0);
    // Whole seconds are compared, and the date set above has no fraction.
    EXPECT_EQ(st.st_mtim.tv_sec, 1234567890);

    // -o naming a file that is not there rebuilds under that name; without --keep-date
    // the file is dated now.
    const Ran named = RunVantrel({"join", "set/f.001", "-o", "other name"}, dir.Path());
    EXPECT_EQ(named.Code, 0) << named.Err;
    EXPECT_TRUE(ReadFile(dir / "other name") == data);
    ASSERT_EQ(::stat((dir / "other name").c_str(), &st), 0);
    EXPECT_NE(st.st_mtim.tv_sec, 1234567890);
}

TEST(SplitJoin, CompareTellsEqualAndNotEqualAndLeavesNoTemporaryFile) {
    // Two folders are used so that the last check can demand an empty temporary folder while the
    // sources, the pieces and the JSON files lie in the other one.
    TempDir dir, tmp;
    // The program's temporary folder goes where the test can look; set back however the test ends.
    struct TmpDirFor {
        // Set in the test's own process: each child gets a copy of this environment when it is
        // spawned, so every run below sees it.
        explicit TmpDirFor(const std::string& path) { ::setenv("TMPDIR", path.c_str(), 1); }
        ~TmpDirFor() { ::unsetenv("TMPDIR"); }
    } tmpdir(tmp.Path());
    const std::string data = testing_support::RandomBytes(6000, 12);
    std::string edited = data;
    // One bit is flipped and the length stays the same, so a comparison of sizes could not tell
    // the two files apart.
    edited[4000] = static_cast<char>(edited[4000] ^ 1);
    WriteFile(dir / "-f.bin", data);
    WriteFile(dir / "edited", edited);
    ASSERT_EQ(RunVantrel({"split", "-q", "-s", "2512", "--", "-f.bin"}, dir.Path()).Code, 0);

    const Ran equal = RunVantrel({"compare", "--", "-f.bin", "-f.001"}, dir.Path());
    EXPECT_EQ(equal.Code, 0) << equal.Err;
    EXPECT_NE(equal.Out.find("\nCRC32 values are equal: " + clitest::CrcHex(data, "%X") + "\n"), std::string::npos) << equal.Out;

    // The pieces start with a dash and must follow the --, while the plain name may stand before
    // it.
    const Ran differ = RunVantrel({"compare", "edited", "--", "-f.001"}, dir.Path());
    EXPECT_EQ(differ.Code, 1);
    // The order is fixed: the CRC of the joined set comes first, then that of the file it is
    // compared with.
    EXPECT_NE(differ.Out.find("CRC32 values are not equal: " + clitest::CrcHex(data, "%X") + "  " + clitest::CrcHex(edited, "%X")),
              std::string::npos) << differ.Out;

    const Ran json = RunVantrel({"compare", "--json", "edited", "--", "-f.001"}, dir.Path());
    EXPECT_EQ(json.Code, 1);
    EXPECT_TRUE(ParsesAsJson(json.Out, dir)) << json.Out;
    EXPECT_NE(json.Out.find("\"equal\": false"), std::string::npos) << json.Out;
    // JSON carries the CRC as eight lower-case digits with leading zeros, unlike the text output,
    // which uses upper case without padding. A value of 0x1A2B would be 00001a2b here and 1A2B
    // there.
    EXPECT_NE(json.Out.find("\"crc32\": \"" + clitest::CrcHex(edited, "%08x") + "\""), std::string::npos) << json.Out;
    EXPECT_NE(json.Out.find("\"crc32\": \"" + clitest::CrcHex(data, "%08x") + "\""), std::string::npos) << json.Out;

    ::unlink((dir / "-f.002").c_str());
    // A set that cannot be joined ends with 1, just as unequal files do, so the name of the lost
    // piece on standard error is what tells the two apart.
    const Ran broken = RunVantrel({"compare", "--json", "edited", "--", "-f.001"}, dir.Path());
    EXPECT_EQ(broken.Code, 1);
    EXPECT_NE(broken.Err.find("-f.002"), std::string::npos) << broken.Err;
    EXPECT_TRUE(Entries(tmp.Path()).empty()) << "the rebuilt copy and its folder are gone";
}

TEST(SplitJoin, CtrlCDuringALargeSplitLeavesOnlyWholePieces) {
    TempDir dir;
    // One GiB keeps the program busy long enough to be caught in the middle; written sparse, the
    // file costs the test little time and space.
    const int64_t size = int64_t{1} << 30;
    ASSERT_TRUE(testing_support::WriteSparseFile(dir / "big.img", testing_support::RandomBytes(1 << 20, 1), size));
    // Adding 98 before dividing by 99 rounds up. 1073741824 bytes give 10845878 bytes of data per
    // piece, or 10846390 with the header, and the last piece holds the remaining 10845780.
    const int64_t pieceSize = (size + 98) / 99 + 512;   // what -n 99 picks
    const int pid = clitest::StartVantrel({"split", "big.img", "-n", "99"}, dir.Path());
    ASSERT_GT(pid, 0);
    while (!Exists(dir / "big.001") && Running(pid)) std::this_thread::yield();
    // The loop above also ends when the program does. Without this check a split that failed or
    // finished early would get the signal too late, and the test would prove nothing.
    ASSERT_TRUE(Running(pid)) << "ended before it could be stopped";
    ::kill(pid, SIGINT);
    EXPECT_EQ(clitest::WaitFor(pid), 130);
    const int pieces = CheckPiecesAreWhole(dir.Path(), dir / "big.img", pieceSize, {"big.img"});
    // The signal is sent only after big.001 has appeared, so at least one piece must be there. A
    // piece still being written would fail the check above by its header, its size or its data.
    EXPECT_GE(pieces, 1);
    EXPECT_LT(pieces, 99) << "stopped before the end";
}

// A set cut from two versions of a file joins into neither: a change between two
// pieces fails the split.
TEST(SplitJoin, ASourceChangedBetweenPiecesFailsTheSplit) {
    TempDir dir;
    const int64_t size = int64_t{1} << 30;
    ASSERT_TRUE(testing_support::WriteSparseFile(dir / "big.img", testing_support::RandomBytes(1 << 20, 3), size));
    const std::string out = dir / "out.txt";
    // StartVantrel opens the output file without creating it, so it must exist before the start.
    WriteFile(out, "");
    const int pid = clitest::StartVantrel({"split", "-q", "big.img", "-n", "99"}, dir.Path(), out);
    ASSERT_GT(pid, 0);
    while (!Exists(dir / "big.001") && Running(pid)) std::this_thread::yield();
    // SIGSTOP cannot be caught, so the program stands still while the date is changed. The change
    // then falls after the first piece was made and before the split goes on.
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    struct timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 0}};
    // No byte of the source changes, only its times. The split has to notice this from the file's
    // metadata, as the data would still read the same.
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "big.img").c_str(), times, 0), 0);
    ::kill(pid, SIGCONT);
    EXPECT_EQ(clitest::WaitFor(pid), 1);
    // The exit code alone is not enough: a script that reads the output must not find a success
    // line for a set that failed.
    EXPECT_EQ(ReadFile(out).find("Split completed"), std::string::npos) << ReadFile(out);
}

// Two splits at once into the same names: without --force the second meets the
// first's pieces as existing files; no run prints the other's CRC.
TEST(SplitJoinAttacks, TwoSplitsIntoTheSameNamesNeverSayCompletedForAMixedSet) {
    TempDir dir;
    // Both sources have the same length, so their pieces share names and sizes and only the
    // contents show whose they are.
    const std::string mkv = testing_support::RandomBytes(24 << 20, 21), avi = testing_support::RandomBytes(24 << 20, 22);
    WriteFile(dir / "m.mkv", mkv);
    WriteFile(dir / "m.avi", avi);
    const std::string crcMkv = "CRC32 " + clitest::CrcHex(mkv, "%X"), crcAvi = "CRC32 " + clitest::CrcHex(avi, "%X");
    // 25165824 bytes over 99 pieces round up to 254201 bytes of data, or 254713 with the header.
    const int64_t pieceSize = ((24 << 20) + 98) / 99 + 512;
    for (const bool force : {false, true}) {
        // Who gets ahead depends on timing, so each mode is tried three times to meet more than
        // one order of events.
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE((force ? "--force, round " : "round ") + std::to_string(round));
            // Clears the pieces and outputs of the round before. The prefix m.0 matches m.001 to
            // m.099 but neither m.mkv nor m.avi.
            for (const std::string& name : Entries(dir.Path()))
                if (name.starts_with("m.0") || name.ends_with(".out")) ::unlink((dir / name).c_str());
            WriteFile(dir / "a.out", "");
            WriteFile(dir / "b.out", "");
            std::vector<std::string> a{"split", "-q", "m.mkv", "-n", "99"}, b{"split", "-q", "m.avi", "-n", "99"};
            if (force) {
                a.push_back("--force");
                b.push_back("--force");
            }
            // Both are started before either is waited for, so that their writing can overlap.
            const int pa = clitest::StartVantrel(a, dir.Path(), dir / "a.out");
            const int pb = clitest::StartVantrel(b, dir.Path(), dir / "b.out");
            const int codeA = clitest::WaitFor(pa), codeB = clitest::WaitFor(pb);
            const std::string outA = ReadFile(dir / "a.out"), outB = ReadFile(dir / "b.out");
            EXPECT_EQ(outA.find(crcAvi), std::string::npos) << outA;
            EXPECT_EQ(outB.find(crcMkv), std::string::npos) << outB;
            // Reads as a rule: if the run ended with 0, it must have printed the CRC of its own
            // source. A failed run is not held to anything here.
            EXPECT_TRUE(codeA != 0 || outA.find(crcMkv) != std::string::npos) << outA;
            EXPECT_TRUE(codeB != 0 || outB.find(crcAvi) != std::string::npos) << outB;
            // With --force each may replace the other's pieces, so neither the number of successes
            // nor the owner of the final set is settled. Only the checks on the outputs above
            // apply.
            if (force) continue;
            EXPECT_EQ((codeA == 0) + (codeB == 0), 1) << "one wins the names, the other meets them";
            const std::set<std::string> keep{"m.mkv", "m.avi", "a.out", "b.out"};
            // All 99 pieces must come from the winner's source; a single one overwritten by the
            // loser would differ in its data.
            EXPECT_EQ(CheckPiecesAreWhole(dir.Path(), dir / (codeA == 0 ? "m.mkv" : "m.avi"), pieceSize, keep), 99);
        }
    }
}

TEST(SplitJoin, SigtermDuringAJoinLeavesNoTarget) {
    TempDir dir;
    const int64_t size = int64_t{1} << 30;
    ASSERT_TRUE(testing_support::WriteSparseFile(dir / "big.img", testing_support::RandomBytes(1 << 20, 1), size));
    ::mkdir((dir / "set").c_str(), 0755);
    ASSERT_EQ(RunVantrel({"split", "-q", "big.img", "-s", "256M", "-o", "set"}, dir.Path()).Code, 0);
    ::unlink((dir / "big.img").c_str());
    // Taken after the split and compared again after the signal, so a lost piece is noticed as
    // well as an added file.
    const std::set<std::string> pieces = Entries(dir / "set");
    const int pid = clitest::StartVantrel({"join", "set/big.001"}, dir.Path());
    ASSERT_GT(pid, 0);
    // Stopped once the file it rebuilds has grown past the first piece.
    while (LargestOpenFile(pid) < (int64_t{300} << 20) && Running(pid)) std::this_thread::yield();
    // No piece is larger than 256 MiB, so an open file of 300 MiB or more can only be the one
    // being rebuilt, and the join is then past its first piece.
    ASSERT_TRUE(Running(pid)) << "ended before it could be stopped";
    ::kill(pid, SIGTERM);
    // Had SIGTERM simply killed the program, WaitFor would give 128 + 15 = 143. 130 means that it
    // caught the signal and ended by itself, with the same code as after Ctrl-C, and so had the
    // chance to remove its file.
    EXPECT_EQ(clitest::WaitFor(pid), 130);
    EXPECT_EQ(Entries(dir / "set"), pieces) << "no target, nothing half-written";
    EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"set"});
}

TEST(SplitJoin, CtrlCDuringACompareRemovesTheRebuiltCopy) {
    TempDir dir, tmp;
    const int64_t size = int64_t{1} << 30;
    ASSERT_TRUE(testing_support::WriteSparseFile(dir / "big.img", testing_support::RandomBytes(1 << 20, 2), size));
    ASSERT_EQ(RunVantrel({"split", "-q", "big.img", "-s", "256M"}, dir.Path()).Code, 0);
    // Listed after the split, so the pieces belong to what must remain once the compare is
    // stopped.
    const std::set<std::string> before = Entries(dir.Path());
    ::setenv("TMPDIR", tmp.Path().c_str(), 1);
    // The child takes its copy of the environment at the spawn, so TMPDIR can be unset right after
    // the start without changing where this run puts its temporary files.
    const int pid = clitest::StartVantrel({"compare", "big.img", "big.001"}, dir.Path());
    ::unsetenv("TMPDIR");
    ASSERT_GT(pid, 0);
    while (LargestOpenFile(pid) < (int64_t{300} << 20) && Running(pid)) std::this_thread::yield();
    ASSERT_TRUE(Running(pid)) << "ended before it could be stopped";
    ::kill(pid, SIGINT);
    EXPECT_EQ(clitest::WaitFor(pid), 130);
    EXPECT_TRUE(Entries(tmp.Path()).empty());
    EXPECT_EQ(Entries(dir.Path()), before);
}

// Every refusal names the file it is about, with its real reason.
TEST(SplitJoin, ErrorsNameTheirFile) {
    TempDir dir;
    WriteFile(dir / "m.bin", testing_support::RandomBytes(5000, 17));
    // The recovery piece asked for with -r 1 is m.r01, which the last case expects to be offered
    // once m.001 is gone.
    ASSERT_EQ(RunVantrel({"split", "-q", "m.bin", "-s", "2000", "-r", "1"}, dir.Path()).Code, 0);
    // Opening a FIFO to read normally blocks until someone writes. Nobody does here, so a program
    // that failed to look at the file type first would hang this test.
    ASSERT_EQ(::mkfifo((dir / "ff").c_str(), 0600), 0);
    // 300 characters are over the 255 bytes that common Linux file systems allow in a name. The
    // case checks only the part up to the colon and leaves the system's reason open.
    const std::string longName(300, 'a');
    const std::string notRegular = stamina::ErrorText(stamina::kNotARegularFile);
    ::unlink((dir / "m.001").c_str());
    const struct {
        std::vector<std::string> Args;
        std::string Says;
    } cases[] = {
        {{"join", "ff"}, "vantrel: ff: " + notRegular},
        {{"compare", "ff", "ff"}, "vantrel: ff: " + notRegular},
        {{"join", longName + ".001"}, "vantrel: " + longName + ".001: "},
        {{"verify", "m.002"}, "vantrel: m.002: not the first piece of its set, and m.001 is lost: give m.r01, which "
                              "stands in for it"},
    };
    for (const auto& c : cases) {
        const Ran ran = RunVantrel(c.Args, dir.Path());
        EXPECT_EQ(ran.Code, 1) << c.Args.front();
        // rfind with position 0 finds the text only at the very start, so nothing may be printed
        // ahead of the message.
        EXPECT_EQ(ran.Err.rfind(c.Says, 0), 0u) << ran.Err;
    }
}

TEST(SplitJoinAttacks, AFullDiskLeavesOnlyWholePiecesAndNoTarget) {
    // 320 KiB have room for three pieces of 100 KiB at most, and less once the file system takes
    // its share. The split therefore runs out of space partway through.
    testing_support::SmallDisk disk(320 * 1024);
    // Where the small disk cannot be mounted the test is skipped, not failed.
    if (!disk.Mounted()) GTEST_SKIP() << "no small disk of our own";
    TempDir dir;
    const std::string data = testing_support::RandomBytes(1 << 20, 13);
    WriteFile(dir / "f.bin", data);
    const Ran split = RunVantrel({"split", "f.bin", "-s", "100K", "-o", disk.Path()}, dir.Path());
    EXPECT_EQ(split.Code, 1);
    EXPECT_NE(split.Err.find("complete pieces: f.001 - f.00"), std::string::npos) << split.Err;
    EXPECT_NE(split.Err.find(": " + stamina::ErrorText(stamina::kDiskFull)), std::string::npos) << split.Err;
    EXPECT_NE(split.Err.find("vantrel: " + disk.Path() + "/f.0"), std::string::npos) << "names the piece: " << split.Err;
    // 100K is 102400 bytes, which leaves 101888 for data, so 1 MiB would need 11 pieces. No name
    // is kept here: a partial file left on the disk counts as a failure.
    const int pieces = CheckPiecesAreWhole(disk.Path(), dir / "f.bin", 102400, {});
    EXPECT_GE(pieces, 2);
    EXPECT_LT(pieces, 11);

    // The set whole elsewhere, joined onto the full disk: no target, nothing half-written.
    for (const std::string& name : Entries(disk.Path())) ::unlink((disk / name).c_str());
    // With 200 KiB taken, at most 120 KiB are left for a joined file of 1 MiB, so the join must
    // run out of space as well.
    WriteFile(disk / "filler", testing_support::RandomBytes(200 * 1024, 1));
    ASSERT_EQ(RunVantrel({"split", "-q", "f.bin", "-s", "100K"}, dir.Path()).Code, 0);
    const Ran join = RunVantrel({"join", "f.001", "-o", disk.Path()}, dir.Path());
    EXPECT_EQ(join.Code, 1);
    EXPECT_NE(join.Err.find(disk / "f.bin"), std::string::npos) << join.Err;
    EXPECT_EQ(Entries(disk.Path()), std::set<std::string>{"filler"});
}

TEST(SplitJoinAttacks, LinksPlantedAtThePiecesAreReplacedNotFollowed) {
    TempDir dir;
    const std::string data = testing_support::RandomBytes(3000, 14);
    WriteFile(dir / "f.bin", data);
    WriteFile(dir / "victim", "precious");
    // The link sits exactly where the first piece goes. A plain open for writing would follow it
    // and overwrite victim.
    ASSERT_EQ(::symlink((dir / "victim").c_str(), (dir / "f.001").c_str()), 0);

    EXPECT_EQ(RunVantrel({"split", "-q", "f.bin", "-s", "1512"}, dir.Path()).Code, 1) << "a link counts as an existing piece";
    const Ran split = RunVantrel({"split", "-q", "f.bin", "-s", "1512", "--force"}, dir.Path());
    EXPECT_EQ(split.Code, 0) << split.Err;
    EXPECT_EQ(ReadFile(dir / "victim"), "precious");
    struct stat st {};
    // stat would follow a link to victim and call it a regular file either way; lstat looks at the
    // name itself.
    ASSERT_EQ(::lstat((dir / "f.001").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the piece replaced the link";
}

// --force replaces files only: a link, a FIFO or a device node where the joined file
// goes stays as it is (as root, -o /dev/null --force would have replaced /dev/null).
TEST(SplitJoinAttacks, AJoinNeverReplacesALinkFifoOrDeviceAtTheTarget) {
    TempDir dir;
    WriteFile(dir / "f.bin", testing_support::RandomBytes(3000, 14));
    WriteFile(dir / "victim", "precious");
    ASSERT_EQ(RunVantrel({"split", "-q", "f.bin", "-s", "1512"}, dir.Path()).Code, 0);
    ASSERT_EQ(::symlink((dir / "victim").c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // Creating a device node needs root. The node made here is a copy of the null device, so the
    // real /dev/null is never put at risk.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    for (const char* target : {"link", "fifo", "null"}) {
        if (std::string(target) == "null" && !root) continue;
        SCOPED_TRACE(target);
        struct stat before {}, after {};
        // The inode and mode are noted before the join. If the target were removed and made anew,
        // even with the same name and kind, the inode would normally differ.
        ASSERT_EQ(::lstat((dir / target).c_str(), &before), 0);
        // For the fifo this also has to return at all: opening it to write would block with no
        // reader on the other side.
        const Ran join = RunVantrel({"join", "-q", "f.001", "-o", target, "--force"}, dir.Path());
        EXPECT_EQ(join.Code, 1);
        EXPECT_NE(join.Err.find(std::string(target) + ": " + stamina::ErrorText(stamina::kNotARegularFile)),
                  std::string::npos)
            << join.Err;
        ASSERT_EQ(::lstat((dir / target).c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
    }
    EXPECT_EQ(ReadFile(dir / "victim"), "precious");
    // Three pieces come from 3000 bytes at 1000 each. Comparing the complete listing shows both
    // that the targets survived and that no temporary file stayed behind.
    std::set<std::string> names{"f.bin", "f.001", "f.002", "f.003", "victim", "link", "fifo"};
    if (root) names.insert("null");
    EXPECT_EQ(Entries(dir.Path()), names) << "no partial file left";
}

// Names from a forged header or a hostile file name never reach the terminal raw:
// split, join and their errors write them escaped, as verify and header do.
TEST(SplitJoinAttacks, NamesAreWrittenEscapedNeverRaw) {
    TempDir dir;
    ::mkdir((dir / "set").c_str(), 0755);
    // Sequences that a terminal would obey, not show: they start with ESC, and the first one ends
    // with BEL. Those two bytes are what the checks below look for.
    const std::string hostile = "\x1b]0;owned\x07\x1b[2J";
    WriteFile(dir / (hostile + ".bin"), testing_support::RandomBytes(3000, 16));
    const Ran split = RunVantrel({"split", "-q", hostile + ".bin", "-s", "2012", "-o", "set"}, dir.Path());
    EXPECT_EQ(split.Code, 0) << split.Err;
    // The backslashes are doubled in the source, so the output must hold the four visible
    // characters \x1B in place of the single control byte.
    EXPECT_NE(split.Out.find("\\x1B]0;owned\\x07\\x1B[2J.001"), std::string::npos) << split.Out;
    // Repeated without --force only to provoke an error that has to name the existing pieces.
    const Ran again = RunVantrel({"split", "-q", hostile + ".bin", "-s", "2012", "-o", "set"}, dir.Path());
    EXPECT_EQ(again.Code, 1);
    // 3000 bytes at 1500 per piece make two pieces, and both get the same stored name, so the set
    // still agrees with itself.
    for (int i = 1; i <= 2; ++i)
        testing_support::ForgeHeaderName(dir / ("set/" + hostile + stamina::PieceExtension(i)), hostile + "x.bin");
    const Ran join = RunVantrel({"join", "-q", "set/" + hostile + ".001"}, dir.Path());
    EXPECT_EQ(join.Code, 0) << join.Err;
    // The joined file now exists, so this run fails and its error has to print a name that came
    // from the header.
    const Ran refused = RunVantrel({"join", "-q", "set/" + hostile + ".001"}, dir.Path());
    EXPECT_EQ(refused.Code, 1) << "the target exists";
    for (const Ran* ran : {&split, &again, &join, &refused}) {
        // Both streams of all four runs are searched, whether they succeeded or failed.
        EXPECT_EQ((ran->Out + ran->Err).find('\x1b'), std::string::npos) << ran->Out << ran->Err;
        EXPECT_EQ((ran->Out + ran->Err).find('\x07'), std::string::npos) << ran->Out << ran->Err;
    }
    // Only the forged header has the x before .bin, so finding it proves that the escaped name was
    // the stored one and not the name of a piece.
    EXPECT_NE(join.Out.find("\\x1B[2Jx.bin"), std::string::npos) << join.Out;
}

TEST(SplitJoinAttacks, AHeaderNameThatReachesOutStaysInTheFolder) {
    // Only the last component of a stored name is used: ../../escaped.txt becomes escaped.txt in
    // the folder of the pieces. For .. and dir/ no usable file name is left, so the join is
    // refused.
    const struct {
        const char* Stored;
        const char* Target;   // empty: refused
    } cases[] = {{"../../escaped.txt", "escaped.txt"}, {"/etc/passwd", "passwd"}, {"..", ""}, {"dir/", ""}};
    for (const auto& c : cases) {
        TempDir dir;
        ::mkdir((dir / "set").c_str(), 0755);
        WriteFile(dir / "f.bin", testing_support::RandomBytes(3000, 15));
        ASSERT_EQ(RunVantrel({"split", "-q", "f.bin", "-s", "2012", "-o", "set"}, dir.Path()).Code, 0);
        // Each of the two pieces is given the name, as the set would otherwise disagree with
        // itself.
        for (int i = 1; i <= 2; ++i) testing_support::ForgeHeaderName(dir / ("set/f" + stamina::PieceExtension(i)), c.Stored);
        const Ran join = RunVantrel({"join", "-q", "set/f.001"}, dir.Path());
        // An empty Target has the terminating zero as its first character, so *c.Target is false
        // for the refused cases and only the two pieces are expected.
        const std::set<std::string> expected =
            *c.Target ? std::set<std::string>{"f.001", "f.002", c.Target} : std::set<std::string>{"f.001", "f.002"};
        EXPECT_EQ(join.Code, *c.Target ? 0 : 1) << c.Stored << ": " << join.Err;
        EXPECT_EQ(Entries(dir / "set"), expected) << c.Stored;
        // The folder above the set is listed too, because a stored name with ../ in it would land
        // outside the set.
        EXPECT_EQ(Entries(dir.Path()), (std::set<std::string>{"f.bin", "set"})) << c.Stored;
    }
}

TEST(SplitJoinAttacks, APieceNameTooLongForTheFolderFailsCleanly) {
    TempDir dir;
    // 255 bytes is the longest name common Linux file systems take, so the source itself can still
    // be created. It has no dot, so nothing is cut off before the piece extension is added.
    const std::string name(255, 'n');   // the pieces would be 259 bytes long
    WriteFile(dir / name, "data");
    const Ran ran = RunVantrel({"split", "-q", name, "-s", "1K"}, dir.Path());
    EXPECT_EQ(ran.Code, 1);
    EXPECT_NE(ran.Err.find("no piece was completed"), std::string::npos) << ran.Err;
    // The source is left alone in the folder, so the failed first piece has left no temporary file
    // either.
    EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{name});
}
