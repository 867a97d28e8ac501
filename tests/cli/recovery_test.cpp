// Recovery pieces on the command line: split --recovery, then verify, join and repair
// of sets with pieces lost or damaged; real files, the built program.
#include "cli_checks.h"
#include "failure_print.h"
#include "recovery.h"
#include "run_program.h"
#include "small_disk.h"
#include "stamina.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

using clitest::JsonHolds;
using clitest::Lines;
using clitest::Ran;
using clitest::RunVantrel;
using testing_support::FolderNames;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// 6500 bytes in pieces of 1000 bytes of data: seven pieces, the last one short.
constexpr int kSize = 6500;
// This is the size of a whole piece file: 512 bytes of header and 1000 of data. The last piece
// holds the remaining 500 bytes of data, which gives the 1012 bytes expected below.
const std::string kPieceSize = "1512";

// lstat does not follow links, so a dangling link counts as existing too.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The fields of a tab-separated line.
std::vector<std::string> Fields(const std::string& line) {
    // Empty fields between tabs are kept, but getline yields nothing after a final tab: "a\t\tb"
    // gives three fields and "a\tb\t" gives two. Callers must check the count before they read a
    // last, possibly empty field.
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    return fields;
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    // Keyed by name, so comparing two snapshots finds added, removed and changed files alike.
    std::map<std::string, std::string> files;
    for (const std::string& name : FolderNames(folder)) files[name] = ReadFile(folder + "/" + name);
    return files;
}

// XOR with a nonzero value changes the byte whatever it was, and a second flip at the same place
// restores it. The offset is not checked, so it must lie inside the file.
void FlipByte(const std::string& path, size_t at) {
    std::string bytes = ReadFile(path);
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
    WriteFile(path, bytes);
}

// `name` of kSize random bytes in `dir`, split there with `recovery` recovery pieces;
// the file's bytes.
std::string SplitWithRecovery(const TempDir& dir, const std::string& name, int recovery) {
    const std::string data = testing_support::RandomBytes(kSize, 21);
    WriteFile(dir / name, data);
    // The "--" ends the options, so a name that starts with a dash, such as "-rf.bin", is still
    // taken as a file.
    const Ran ran =
        RunVantrel({"split", "-q", "-s", kPieceSize, "--recovery", std::to_string(recovery), "--", name}, dir.Path());
    // EXPECT and not ASSERT, because ASSERT needs a function returning void. After a failed split
    // the calling test goes on.
    EXPECT_EQ(ran.Code, 0) << ran.Err;
    return data;
}

// A damage done to a set: pieces deleted or a byte flipped, by extension.
struct Damage {
    std::vector<std::string> Deleted, Flipped;   // ".002", ".r01"
    // Past the 512 bytes of header and still inside the short last piece of 1012 bytes, so one
    // default suits every piece. A value below 512, such as 100, breaks the header instead.
    size_t At = 700;                             // where a flipped byte lies: the data
};

// A failed ASSERT here leaves this helper and not the test that called it. The `base` is the piece
// name without its extension, "f" for "f.bin".
void Apply(const TempDir& dir, const std::string& base, const Damage& damage) {
    for (const std::string& ext : damage.Deleted) ASSERT_EQ(::unlink((dir / (base + ext)).c_str()), 0) << ext;
    for (const std::string& ext : damage.Flipped) FlipByte(dir / (base + ext), damage.At);
}

}  // namespace

// Checks the split twice over: by the lines it prints and by reading the header back from each
// recovery piece on disk.
TEST(RecoveryCommand, SplitWritesTheRecoveryPiecesAfterTheDataAndNamesThem) {
    TempDir dir;
    const std::string data = testing_support::RandomBytes(kSize, 21);
    WriteFile(dir / "f.bin", data);
    const Ran ran = RunVantrel({"split", "-s", kPieceSize, "-r", "3", "f.bin"}, dir.Path());
    ASSERT_EQ(ran.Code, 0) << ran.Err;
    const std::vector<std::string> lines = Lines(ran.Out);
    // Seven data pieces, three recovery pieces and the closing summary make 11 lines, so the
    // recovery pieces stand at indexes 7 to 9.
    ASSERT_EQ(lines.size(), 11u) << ran.Out;
    EXPECT_EQ(lines[6], "f.007  1012 bytes");
    for (int j = 1; j <= 3; ++j) {
        // Parity of pieces padded to the first one's length, under a header of its own.
        EXPECT_EQ(lines[6 + j], "f" + stamina::RecoveryExtension(j) + "  1512 bytes");
        stamina::RecoveryInfo info;
        ASSERT_EQ(stamina::ReadRecoveryInfo(dir / ("f" + stamina::RecoveryExtension(j)), info), stamina::Failure{}) << j;
        EXPECT_EQ(info.DataPieces, 7);
        EXPECT_EQ(info.RecoveryPieces, 3);
        EXPECT_EQ(info.Number, j);
    }
    // rfind from position 0 that returns 0 is a test for a prefix; the checksum after it is left
    // open.
    EXPECT_EQ(lines[10].rfind("Split completed: 7 pieces, 3 recovery pieces, CRC32 ", 0), 0u) << lines[10];
    EXPECT_FALSE(Exists(dir / "f.r04"));

    // The default is none, as before.
    TempDir plain;
    WriteFile(plain / "f.bin", data);
    const Ran without = RunVantrel({"split", "-s", kPieceSize, "f.bin"}, plain.Path());
    ASSERT_EQ(without.Code, 0) << without.Err;
    EXPECT_EQ(Lines(without.Out).back().rfind("Split completed: 7 pieces, CRC32 ", 0), 0u) << without.Out;
    EXPECT_EQ(FolderNames(plain.Path()).size(), 8u) << "the file and its seven pieces";
}

TEST(RecoveryCommand, SplitRefusesBadCountsAndExistingRecoveryPiecesBeforeWriting) {
    TempDir dir;
    WriteFile(dir / "f.bin", testing_support::RandomBytes(kSize, 22));
    // Too large, negative and not a number: each ends with code 2, while the well-formed command
    // refused further down over an existing file ends with 1.
    for (const char* count : {"100", "-1", "two"}) {
        const Ran ran = RunVantrel({"split", "-s", kPieceSize, "--recovery", count, "f.bin"}, dir.Path());
        EXPECT_EQ(ran.Code, 2) << count << ": " << ran.Err;
        EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"f.bin"}) << count;
    }
    // The file in the way is the second recovery piece. A split that looked at each name only when
    // it came to write it would already have left f.001 and more behind, which the folder listing
    // below would show.
    WriteFile(dir / "f.r02", "someone's file");
    const Ran refused = RunVantrel({"split", "-s", kPieceSize, "-r", "2", "f.bin"}, dir.Path());
    EXPECT_EQ(refused.Code, 1);
    EXPECT_NE(refused.Err.find("f.r02: the piece exists; give --force"), std::string::npos) << refused.Err;
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"f.bin", "f.r02"})) << "refused before piece 1";

    // With --force they are replaced; recovery pieces of a longer set are named.
    WriteFile(dir / "f.r03", "old");
    // Two recovery pieces are asked for, so f.r02 is replaced while f.r03 lies beyond the new set.
    // The command names that one on standard error but leaves its bytes alone, even with --force.
    const Ran forced = RunVantrel({"split", "-q", "-s", kPieceSize, "-r", "2", "--force", "f.bin"}, dir.Path());
    EXPECT_EQ(forced.Code, 0) << forced.Err;
    EXPECT_NE(forced.Err.find("f.r03: left from a longer set"), std::string::npos) << forced.Err;
    stamina::RecoveryInfo info;
    EXPECT_EQ(stamina::ReadRecoveryInfo(dir / "f.r02", info), stamina::Failure{});
    EXPECT_EQ(ReadFile(dir / "f.r03"), "old");
}

// With two recovery pieces at most two lost data pieces can be rebuilt, and the cases go up to
// that limit. Each one joins into an empty folder after the source file is gone, so the result can
// come from nothing but the pieces.
TEST(RecoveryCommand, JoinRebuildsLostAndDamagedPiecesAndNamesThem) {
    const struct {
        Damage Done;
        const char* Rebuilt;   // on standard error; empty: nothing rebuilt
    } cases[] = {
        {{{".002", ".005"}, {}}, "f.002, f.005"},
        {{{".001", ".007"}, {}}, "f.001, f.007"},             // the first piece and the short last one
        {{{".003"}, {".006"}}, "f.003, f.006"},               // a flipped byte found on the way
        {{{".001"}, {".004"}, 100}, "f.001, f.004"},          // a broken header
        {{{".r01", ".004"}, {}}, "f.004"},                    // one recovery piece left for one lost
        {{{".r01", ".r02"}, {}}, ""},                         // the set whole, its recovery pieces gone
        {{{}, {".r02"}}, ""},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string data = SplitWithRecovery(dir, "f.bin", 2);
        ::unlink((dir / "f.bin").c_str());
        ::mkdir((dir / "out").c_str(), 0755);
        Apply(dir, "f", c.Done);
        const std::string damage = ::testing::PrintToString(c.Done.Deleted) + ::testing::PrintToString(c.Done.Flipped);
        // The command needs a piece that is there. In the cases that delete f.001, f.r01 is still
        // present and names the set instead.
        const std::string first = Exists(dir / "f.001") ? "f.001" : "f.r01";
        const Ran ran = RunVantrel({"join", "-o", "out", first}, dir.Path());
        ASSERT_EQ(ran.Code, 0) << damage << ": " << ran.Err;
        // Comparing inside EXPECT_TRUE keeps thousands of random bytes out of the failure message.
        EXPECT_TRUE(ReadFile(dir / "out/f.bin") == data) << damage;
        EXPECT_EQ(FolderNames(dir / "out"), std::vector<std::string>{"f.bin"}) << damage;
        if (*c.Rebuilt) {
            // The newline closes the list, so a piece rebuilt without need after the expected ones
            // would fail the check.
            EXPECT_NE(ran.Err.find(std::string("rebuilt from the recovery pieces: ") + c.Rebuilt + "\n"),
                      std::string::npos)
                << damage << ": " << ran.Err;
        } else {
            EXPECT_EQ(ran.Err.find("rebuilt"), std::string::npos) << damage << ": " << ran.Err;
        }
        EXPECT_NE(ran.Out.find("Join completed: out/f.bin, 7 pieces, CRC32 "), std::string::npos) << ran.Out;
    }
}

TEST(RecoveryCommand, JoinRefusesASetTooDamagedBeforeWritingAndNamesThePieces) {
    // Both damages exceed what is left by one: three data pieces lost against two recovery pieces,
    // then two bad data pieces against one, since .r01 is gone as well.
    for (const Damage& damage : {Damage{{".002", ".004", ".006"}, {}}, Damage{{".002", ".r01"}, {".005"}}}) {
        TempDir dir;
        SplitWithRecovery(dir, "f.bin", 2);
        ::mkdir((dir / "out").c_str(), 0755);
        Apply(dir, "f", damage);
        const auto before = Snapshot(dir.Path());
        const Ran ran = RunVantrel({"join", "-q", "-o", "out", "f.001"}, dir.Path());
        EXPECT_EQ(ran.Code, 1) << ran.Err;
        // The damages are told apart by their deletions, three in the first and two in the second.
        // The message names data pieces before recovery pieces, whether missing or damaged.
        const std::string named = damage.Deleted.size() == 3 ? "f.002, f.004, f.006" : "f.002, f.005, f.r01";
        EXPECT_NE(ran.Err.find(named + ": missing or damaged"), std::string::npos) << ran.Err;
        EXPECT_TRUE(FolderNames(dir / "out").empty()) << "nothing written";
        EXPECT_TRUE(Snapshot(dir.Path()) == before);
        EXPECT_TRUE(ran.Out.empty()) << ran.Out;
    }
}

// Each case is checked in the text output line by line and then in the JSON of a second run, so
// that both forms give the same verdict, counts and exit code.
TEST(RecoveryCommand, VerifyListsTheRecoveryPiecesAndEndsWithTheVerdict) {
    const struct {
        Damage Done;
        int Code;
        // The damaged count covers data pieces only and the second number is the recovery pieces
        // still usable. With .002, .005 and .r03 bad that is 2 against 2, which is just
        // repairable, though three errors are reported.
        const char* Verdict;
        bool Repairable;
    } cases[] = {
        {{}, 0, "Intact: 3 recovery pieces", true},
        {{{".002"}, {".005", ".r03"}}, 1, "Repairable: 2 damaged, 2 recovery pieces", true},
        {{{".001", ".002", ".003"}, {".r01"}}, 1, "Not repairable: 3 damaged, 2 recovery pieces", false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        SplitWithRecovery(dir, "f.bin", 3);
        Apply(dir, "f", c.Done);
        // Without its first piece the set is named by a recovery piece.
        const std::string named = Exists(dir / "f.001") ? "f.001" : "f.r02";
        const Ran text = RunVantrel({"verify", named}, dir.Path());
        EXPECT_EQ(text.Code, c.Code) << c.Verdict << ": " << text.Err;
        const std::vector<std::string> lines = Lines(text.Out);
        // Ten pieces, the error count and the verdict.
        ASSERT_EQ(lines.size(), 12u) << text.Out;
        for (int i = 0; i < 10; ++i) {
            const bool recovery = i >= 7;
            // Both kinds count from 1: index 6 is data piece 7 and index 7 is recovery piece 1.
            const int number = recovery ? i - 6 : i + 1;
            const std::string ext = recovery ? stamina::RecoveryExtension(number) : stamina::PieceExtension(number);
            const bool bad = std::count(c.Done.Deleted.begin(), c.Done.Deleted.end(), ext) +
                                 std::count(c.Done.Flipped.begin(), c.Done.Flipped.end(), ext) >
                             0;
            const std::vector<std::string> fields = Fields(lines[static_cast<size_t>(i)]);
            ASSERT_GE(fields.size(), 4u) << lines[static_cast<size_t>(i)];
            EXPECT_EQ(fields[0], "f" + ext + (bad ? " *" : "")) << lines[static_cast<size_t>(i)];
            EXPECT_EQ(fields[1], (recovery ? "recovery " : "") + std::to_string(number) + " of " +
                                     std::to_string(recovery ? 3 : 7));
            EXPECT_EQ(fields[2], bad ? "" : "f.bin");
            // A finding stands in the fifth field. For a whole piece it is empty, and Fields drops
            // an empty last field, so the index must be guarded.
            const std::string finding = fields.size() > 4 ? fields[4] : "";
            const bool deleted = std::count(c.Done.Deleted.begin(), c.Done.Deleted.end(), ext) > 0;
            EXPECT_EQ(finding, !bad ? "" : deleted ? "File not found" : "Data damaged") << lines[static_cast<size_t>(i)];
        }
        // No piece is both deleted and flipped in these cases, so the two lists add up to the
        // number of bad pieces.
        const size_t errors = c.Done.Deleted.size() + c.Done.Flipped.size();
        EXPECT_EQ(lines[10], errors == 0 ? "No Error(s)" : std::to_string(errors) + " Error(s)");
        EXPECT_EQ(lines[11], c.Verdict);

        const Ran json = RunVantrel({"verify", "--json", named}, dir.Path());
        EXPECT_EQ(json.Code, c.Code);
        // A Python condition on the parsed output `d`, hence True and False with capitals. The
        // verdicts hold no quotes, so they can be put between single ones.
        const std::string expected = std::string("d['recovery']['verdict'] == '") + c.Verdict +
                                     "' and d['recovery']['repairable'] == " + (c.Repairable ? "True" : "False") +
                                     " and d['errors'] == " + std::to_string(errors) +
                                     " and len(d['pieces']) == 7 and len(d['recovery']['pieces']) == 3" +
                                     " and [p['number'] for p in d['recovery']['pieces']] == [1, 2, 3]" +
                                     " and sum(p['error'] for p in d['pieces'] + d['recovery']['pieces']) == " +
                                     std::to_string(errors);
        EXPECT_TRUE(JsonHolds(json.Out, expected, dir)) << json.Out;
    }
}

// Runs repair on a damaged set, on the whole set it has just made, and on that set with its first
// piece lost; each step relies on the one before having restored everything.
TEST(RecoveryCommand, RepairRewritesTheDamagedPiecesAndASecondVerifyIsClean) {
    TempDir dir;
    const std::string data = SplitWithRecovery(dir, "f.bin", 3);
    const auto whole = Snapshot(dir.Path());
    // Two data pieces are bad and two recovery pieces remain, which is just enough. Offset 600 is
    // byte 88 of the data in f.007.
    Apply(dir, "f", {{".002", ".r01"}, {".007"}, 600});
    const Ran ran = RunVantrel({"repair", "f.001"}, dir.Path());
    ASSERT_EQ(ran.Code, 0) << ran.Err;
    const std::vector<std::string> lines = Lines(ran.Out);
    // The order is that of the set, data before recovery, and not the order in which the damage
    // was done. The lost recovery piece is written anew too.
    EXPECT_EQ(lines, (std::vector<std::string>{"Rewritten: f.002", "Rewritten: f.007", "Rewritten: f.r01",
                                               "Repair completed: Intact: 3 recovery pieces"}))
        << ran.Out;
    EXPECT_TRUE(Snapshot(dir.Path()) == whole) << "every piece as the split wrote it, nothing else";
    const Ran again = RunVantrel({"verify", "f.001"}, dir.Path());
    EXPECT_EQ(again.Code, 0) << again.Err;
    EXPECT_EQ(Lines(again.Out).back(), "Intact: 3 recovery pieces");

    // With nothing to do, repair still succeeds and gives an empty list.
    const Ran nothing = RunVantrel({"repair", "--json", "f.001"}, dir.Path());
    EXPECT_EQ(nothing.Code, 0) << nothing.Err;
    EXPECT_TRUE(JsonHolds(nothing.Out, "d['rewritten'] == [] and d['verdict'] == 'Intact: 3 recovery pieces'", dir))
        << nothing.Out;

    // Named by its first recovery piece, with the first data piece gone; as JSON.
    Apply(dir, "f", {{".001"}, {}});
    const Ran json = RunVantrel({"repair", "--json", "-q", "f.r01"}, dir.Path());
    EXPECT_EQ(json.Code, 0) << json.Err;
    EXPECT_TRUE(JsonHolds(json.Out, "d['rewritten'] == ['f.001'] and d['repairable']", dir)) << json.Out;
    EXPECT_TRUE(ReadFile(dir / "f.001") == whole.at("f.001"));
}

TEST(RecoveryCommand, RepairOfASetTooDamagedLeavesEveryFileAsItWas) {
    TempDir dir;
    SplitWithRecovery(dir, "f.bin", 2);
    // Three bad data pieces against one recovery piece. The flip in f.001 lies in its data, so the
    // header of the piece named on the command line stays readable.
    Apply(dir, "f", {{".003", ".r02"}, {".001", ".005"}});
    const auto before = Snapshot(dir.Path());
    // Both runs share one folder and one snapshot, which works because the first must not change
    // anything.
    for (const bool json : {false, true}) {
        std::vector<std::string> args{"repair", "f.001"};
        // The option goes in after "repair", which has to stay the first argument.
        if (json) args.insert(args.begin() + 1, "--json");
        const Ran ran = RunVantrel(args, dir.Path());
        EXPECT_EQ(ran.Code, 1) << ran.Err;
        EXPECT_NE(ran.Err.find("f.001, f.003, f.005, f.r02: missing or damaged"), std::string::npos) << ran.Err;
        EXPECT_TRUE(Snapshot(dir.Path()) == before) << "nothing written, nothing left";
        if (json) {
            // A refused repair still prints its JSON, besides the message on standard error and
            // exit code 1.
            EXPECT_TRUE(JsonHolds(ran.Out, "d['rewritten'] == [] and not d['repairable']", dir)) << ran.Out;
        }
    }
}

TEST(RecoveryCommand, OddNamesAreRepairedAndJoined) {
    // A leading dash, spaces with quotes, bytes that are not valid UTF-8, and characters a shell
    // would expand. The names reach the disk as these exact bytes.
    const std::string names[] = {"-rf.bin", "a b 'c' \"d\".bin", std::string("caf\xE9\xFF.dat"), "star*[x]?.bin"};
    for (const std::string& name : names) {
        TempDir dir;
        const std::string data = SplitWithRecovery(dir, name, 2);
        // Pieces take the name without its last extension: "-rf.bin" gives "-rf.001".
        const std::string base = name.substr(0, name.rfind('.'));
        ::unlink((dir / name).c_str());
        const auto whole = Snapshot(dir.Path());
        Apply(dir, base, {{".003", ".r01"}, {}});
        const Ran verify = RunVantrel({"verify", "--", base + ".001"}, dir.Path());
        EXPECT_EQ(verify.Code, 1) << name;
        // One lost data piece and one recovery piece left, which also covers the singular form of
        // the verdict.
        EXPECT_EQ(Lines(verify.Out).back(), "Repairable: 1 damaged, 1 recovery piece") << name;

        const Ran join = RunVantrel({"join", "-q", "--", base + ".001"}, dir.Path());
        ASSERT_EQ(join.Code, 0) << name << ": " << join.Err;
        // Messages carry the name in its printable form, which can differ from the raw bytes, so
        // the expected text goes through Shown.
        EXPECT_NE(join.Err.find("rebuilt from the recovery pieces: " + clitest::Shown(base) + ".003"), std::string::npos)
            << join.Err;
        EXPECT_TRUE(ReadFile(dir / name) == data) << name;
        ::unlink((dir / name).c_str());

        const Ran repair = RunVantrel({"repair", "-q", "--", base + ".001"}, dir.Path());
        ASSERT_EQ(repair.Code, 0) << name << ": " << repair.Err;
        // The snapshot was taken after the source file was deleted, so the joined file had to be
        // removed again before this comparison.
        EXPECT_TRUE(Snapshot(dir.Path()) == whole) << name;
        EXPECT_EQ(RunVantrel({"verify", "-q", "--", base + ".r02"}, dir.Path()).Code, 0) << name;
    }
}

TEST(RecoveryCommandAttacks, CtrlCDuringARepairLeavesNothingUnderAFinalName) {
    TempDir dir;
    // One GiB makes the rebuilding last long enough to be caught in the middle, and being sparse
    // the file costs little to create.
    ASSERT_TRUE(testing_support::WriteSparseFile(dir / "big.img", testing_support::RandomBytes(1 << 20, 3),
                                                 int64_t{1} << 30));
    ASSERT_EQ(RunVantrel({"split", "-q", "big.img", "-s", "256M", "-r", "1"}, dir.Path()).Code, 0);
    ::unlink((dir / "big.img").c_str());
    ::unlink((dir / "big.002").c_str());
    const std::vector<std::string> before = FolderNames(dir.Path());
    // Started without waiting for its end, so the test can watch it and interrupt it.
    const int pid = clitest::StartVantrel({"repair", "big.001"}, dir.Path());
    ASSERT_GT(pid, 0);
    // Stopped once it writes: a file open that is none of the set's.
    const auto writing = [&] {
        const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
        for (const std::string& fd : FolderNames(fds)) {
            char target[4096];
            // readlink adds no terminating zero, so the string is built from the returned length.
            const ssize_t length = ::readlink((fds + "/" + fd).c_str(), target, sizeof target - 1);
            // A descriptor may be closed between the listing and this call; that is no failure,
            // and the search goes on.
            if (length <= 0) continue;
            const std::string path(target, static_cast<size_t>(length));
            if (path.rfind(dir.Path() + "/", 0) != 0) continue;
            const std::string name = path.substr(dir.Path().size() + 1);
            if (std::find(before.begin(), before.end(), name) == before.end()) return true;
        }
        return false;
    };
    while (!writing() && clitest::Running(pid)) std::this_thread::yield();
    // The loop also ends when the process does. Without this check a repair that finished early
    // would be taken for one that was interrupted.
    ASSERT_TRUE(clitest::Running(pid)) << "ended before it could be stopped";
    ::kill(pid, SIGINT);
    // 128 plus 2, the number of SIGINT, is the usual exit code after Ctrl-C.
    EXPECT_EQ(clitest::WaitFor(pid), 130);
    EXPECT_EQ(FolderNames(dir.Path()), before) << "no rebuilt piece, no partial file";
}

TEST(RecoveryCommandAttacks, ARepairOnAFullDiskLeavesTheSetAsItWas) {
    testing_support::SmallDisk disk(1 << 20);
    // Mounting a disk can need rights the test does not have, and then the test is skipped rather
    // than failed.
    if (!disk.Mounted()) GTEST_SKIP() << "no small disk of our own";
    TempDir dir;
    WriteFile(dir / "f.bin", testing_support::RandomBytes(400000, 9));
    ASSERT_EQ(RunVantrel({"split", "-q", "f.bin", "-s", "100K", "-r", "1", "-o", disk.Path()}, dir.Path()).Code, 0);
    ::unlink((disk / "f.002").c_str());
    // Room for half of the piece it rewrites.
    WriteFile(disk / "filler", std::string(static_cast<size_t>(disk.FreeBytes() - 50 * 1024), 'x'));
    const auto before = Snapshot(disk.Path());
    const Ran ran = RunVantrel({"repair", "-q", "f.001"}, disk.Path());
    EXPECT_EQ(ran.Code, 1) << ran.Out;
    EXPECT_NE(ran.Err.find("vantrel: "), std::string::npos);
    EXPECT_TRUE(Snapshot(disk.Path()) == before) << "no half-written piece under any name";
}

// The link points to a file that is no piece, so f.004 counts as damaged. Writing through the link
// would repair the set's bytes but destroy the victim.
TEST(RecoveryCommandAttacks, ALinkPlantedAtALostPieceIsReplacedNotFollowed) {
    TempDir dir;
    SplitWithRecovery(dir, "f.bin", 2);
    const auto whole = Snapshot(dir.Path());
    WriteFile(dir / "victim", "precious");
    ::unlink((dir / "f.004").c_str());
    ASSERT_EQ(::symlink((dir / "victim").c_str(), (dir / "f.004").c_str()), 0);
    const Ran ran = RunVantrel({"repair", "-q", "f.001"}, dir.Path());
    EXPECT_EQ(ran.Code, 0) << ran.Err;
    EXPECT_EQ(ReadFile(dir / "victim"), "precious");
    // ReadFile follows links and could not tell a link from a real piece, so the type is asked of
    // the name itself.
    struct stat st {};
    ASSERT_EQ(::lstat((dir / "f.004").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    auto after = Snapshot(dir.Path());
    // The victim was written after the first snapshot and is taken out before comparing.
    after.erase("victim");
    EXPECT_TRUE(after == whole);
}

TEST(RecoveryCommandAttacks, ASplitWhoseRecoveryPiecesFillTheDiskKeepsTheWholeDataPieces) {
    // The four data pieces take about 402,000 of 524,288 bytes. That leaves room for one recovery
    // piece of up to 102,400 bytes but not for two, and six would need more than the whole disk.
    testing_support::SmallDisk disk(512 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "no small disk of our own";
    TempDir dir;
    const std::string data = testing_support::RandomBytes(400000, 10);
    WriteFile(dir / "f.bin", data);
    // The four data pieces fit, their recovery pieces do not: 2 of them fit until the
    // data pieces need the room, 6 not even alone. The data pieces come first.
    for (const char* recovery : {"2", "6"}) {
        SCOPED_TRACE(recovery);
        // Both places are emptied for the second round. If "joined" were still there, the join
        // would meet an existing file.
        std::filesystem::remove(dir / "joined");
        for (const std::string& name : FolderNames(disk.Path())) std::filesystem::remove(disk / name);
        const Ran ran =
            RunVantrel({"split", "-q", "f.bin", "-s", "100K", "-r", recovery, "-o", disk.Path()}, dir.Path());
        EXPECT_EQ(ran.Code, 1);
        EXPECT_NE(ran.Err.find("complete pieces: f.001 - f.004; the recovery pieces are not"), std::string::npos)
            << ran.Err;
        EXPECT_EQ(FolderNames(disk.Path()), (std::vector<std::string>{"f.001", "f.002", "f.003", "f.004"}))
            << "no recovery piece half-written under any name";
        // Here -o names the file to write, as nothing of that name exists; in the tests above it
        // named a folder that was already there.
        const Ran join = RunVantrel({"join", "-q", "-o", dir / "joined", disk / "f.001"});
        EXPECT_EQ(join.Code, 0) << join.Err;
        EXPECT_TRUE(ReadFile(dir / "joined") == data);
    }
}

// Recovery pieces of another set beside an intact set (another file's, or a split of
// the same file with fewer of them) are marked and named; the data headers name the
// set, join goes on and repair rewrites them.
TEST(RecoveryCommandAttacks, ForeignRecoveryPiecesAreMarkedAndTheSetGoesOn) {
    TempDir dir, other;
    const std::string data = SplitWithRecovery(dir, "m.bin", 2);
    // Same name, size and piece size as the first set but other contents, so the foreign pieces
    // fit in everything except the data they were made from.
    WriteFile(other / "m.bin", testing_support::RandomBytes(kSize, 99));
    ASSERT_EQ(RunVantrel({"split", "-q", "-s", kPieceSize, "-r", "2", "m.bin"}, other.Path()).Code, 0);
    ::unlink((dir / "m.bin").c_str());
    const auto whole = Snapshot(dir.Path());
    for (const char* name : {"m.r01", "m.r02"}) WriteFile(dir / name, ReadFile(other / name));
    const Ran verify = RunVantrel({"verify", "m.001"}, dir.Path());
    EXPECT_EQ(verify.Code, 1) << verify.Err;
    // The two fields between the number and the finding are empty, as for any piece marked bad
    // here.
    EXPECT_NE(verify.Out.find("m.r01 *\trecovery 1 of 2\t\t\tPiece of another set\n"), std::string::npos) << verify.Out;
    EXPECT_NE(verify.Out.find("m.001\t1 of 7\tm.bin\t"), std::string::npos) << "the data pieces are not blamed: " << verify.Out;
    const Ran join = RunVantrel({"join", "-q", "m.001"}, dir.Path());
    EXPECT_EQ(join.Code, 0) << join.Err;
    EXPECT_TRUE(ReadFile(dir / "m.bin") == data);
    ::unlink((dir / "m.bin").c_str());
    const Ran repair = RunVantrel({"repair", "-q", "m.001"}, dir.Path());
    EXPECT_EQ(repair.Code, 0) << repair.Err;
    EXPECT_TRUE(Snapshot(dir.Path()) == whole) << "the set's own recovery pieces are back";
    // Confirms a whole set before the second half of the test damages it in another way.
    EXPECT_EQ(RunVantrel({"verify", "-q", "m.001"}, dir.Path()).Code, 0);

    // A recovery piece of a split of the same file with one recovery piece must not
    // hide the set's second one: two lost pieces are still rebuilt.
    TempDir fewer;
    WriteFile(fewer / "m.bin", data);
    ASSERT_EQ(RunVantrel({"split", "-q", "m.bin", "-s", kPieceSize, "-r", "1"}, fewer.Path()).Code, 0);
    // This piece says it is one of one, while m.r02 says two. With two data pieces lost, m.r02
    // alone cannot be enough, so the join has to use both in spite of the different counts.
    WriteFile(dir / "m.r01", ReadFile(fewer / "m.r01"));
    ::unlink((dir / "m.002").c_str());
    ::unlink((dir / "m.005").c_str());
    const Ran two = RunVantrel({"join", "-q", "m.001"}, dir.Path());
    EXPECT_EQ(two.Code, 0) << two.Err;
    EXPECT_TRUE(ReadFile(dir / "m.bin") == data);
}

// Another set's recovery piece beside a set that lost its first piece: the set is
// named by a later piece's header, every piece of it looked at, and nothing crashes.
TEST(RecoveryCommandAttacks, AnotherSetsRecoveryPieceBesideALostFirstPiece) {
    TempDir dir, other;
    WriteFile(dir / "film.bin", testing_support::RandomBytes(kSize, 31));
    WriteFile(other / "film.bin", testing_support::RandomBytes(kSize, 32));
    // Five pieces and no recovery pieces here, two pieces and one recovery piece in the other
    // folder. Taking the foreign piece's count for this set would leave film.003 to film.005 out.
    ASSERT_EQ(RunVantrel({"split", "-q", "-n", "5", "film.bin"}, dir.Path()).Code, 0);
    ASSERT_EQ(RunVantrel({"split", "-q", "-n", "2", "-r", "1", "film.bin"}, other.Path()).Code, 0);
    WriteFile(dir / "film.r01", ReadFile(other / "film.r01"));
    ::unlink((dir / "film.001").c_str());
    ::unlink((dir / "film.bin").c_str());
    // The first two commands are even given the foreign piece as the name of the set; the third
    // starts from a piece that belongs to it.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"verify", "film.r01"},
                                                 std::vector<std::string>{"join", "-q", "film.r01", "-o", "x"},
                                                 std::vector<std::string>{"repair", "-q", "film.002"}}) {
        const Ran ran = RunVantrel(args, dir.Path());
        EXPECT_EQ(ran.Code, 1) << args.front() << ": " << ran.Err;
        // Both streams are searched, since the commands do not all name the lost piece in the same
        // one.
        EXPECT_NE((ran.Out + ran.Err).find("film.001"), std::string::npos) << args.front() << ": " << ran.Err;
        // Either wording will do. Both say that one piece is lost, and "0 recovery pieces" shows
        // that the foreign one is not counted as help.
        const bool onlyTheLostPiece = ran.Err.find("1 damaged, 0 recovery pieces") != std::string::npos ||
                                      ran.Err.find("cannot rebuild 1 piece;") != std::string::npos;
        EXPECT_TRUE(onlyTheLostPiece) << ran.Err;
    }
    EXPECT_FALSE(Exists(dir / "x"));
}
