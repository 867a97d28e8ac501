// Pieces other tools make (the system's split, no header) and the checksum files
// beside them (sha256sum, md5sum, hand-written .crc and .sfv), joined, verified and
// compared by the built program.
#include "cli_checks.h"
#include "run_program.h"
#include "small_disk.h"
#include "stamina.h"
#include "terminal_session.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

using clitest::CrcHex;
using clitest::Ran;
using clitest::RunTool;
using clitest::RunVantrel;
using testing_support::FolderNames;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

using Names = std::vector<std::string>;

// A system tool's output, which must succeed.
std::string ToolOutput(const std::vector<std::string>& argv, const std::string& folder) {
    // The tool runs with `folder` as its working directory, so callers can pass bare file names
    // and the tool's output carries bare names too.
    const Ran ran = RunTool(argv, folder);
    // An EXPECT rather than an ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void. A failing tool is recorded and the caller goes on with whatever output there
    // was.
    EXPECT_EQ(ran.Code, 0) << argv[0] << ": " << ran.Err;
    return ran.Out;
}

// `data` written as `name` in `dir` and cut by the system's split into name.001,
// name.002, ... of `pieceSize` bytes; the names of the pieces.
Names SplitPlain(const TempDir& dir, const std::string& name, const std::string& data, size_t pieceSize) {
    // The whole file stays in `dir` beside its pieces. Tests that sum or compare it rely on that,
    // and tests whose join must create it unlink it first.
    WriteFile(dir / name, data);
    // The "--" lets a name begin with a dash, as "-rf.bin" does in a later test. The last argument
    // is the prefix, so "f.bin." with three digits counted from 1 gives "f.bin.001".
    ToolOutput({"/usr/bin/split", "-d", "-a", "3", "--numeric-suffixes=1", "-b", std::to_string(pieceSize), "--", name,
                name + "."},
               dir.Path());
    Names pieces;
    // The names are worked out, not read from the folder. For 5000 bytes in pieces of 2000 the
    // pieces start at 0, 2000 and 4000, and the next start, 6000, is past the end: three names.
    // Empty data gives no names.
    for (size_t i = 1; (i - 1) * pieceSize < data.size(); ++i) {
        char number[16];
        std::snprintf(number, sizeof number, ".%03zu", i);
        pieces.push_back(name + number);
    }
    return pieces;
}

// A checksum tool's lines for `files`, written to `side` in `dir`.
void WriteSums(const TempDir& dir, const std::string& tool, const Names& files, const std::string& side,
               const std::vector<std::string>& options = {}) {
    std::vector<std::string> argv{"/usr/bin/" + tool};
    // Options go before the "--" and files after it, so a file name that begins with a dash is not
    // read as an option.
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back("--");
    argv.insert(argv.end(), files.begin(), files.end());
    // The sums are those of the bytes on disk at this moment. A test that wants a mismatch must
    // call this before it damages a piece; the other way round the damaged bytes would match.
    WriteFile(dir / side, ToolOutput(argv, dir.Path()));
}

// A ".crc" file as file managers write it.
std::string CrcFile(const std::string& name, const std::string& data) {
    // Size and CRC-32 both come from `data`, while `name` is free to differ from the file on disk.
    // Tests use this to store another name, or to describe bytes the set does not hold.
    return "filename=" + name + "\nsize=" + std::to_string(data.size()) + "\ncrc32=" + CrcHex(data, "%08X") + "\n";
}

// An ".sfv" file: a comment, then name and CRC-32 per piece, with DOS line ends.
std::string SfvFile(const TempDir& dir, const Names& pieces) {
    std::string text = "; made by hand\r\n";
    // Each piece is read back from disk, so here too the file has to be written before a piece is
    // damaged for the damage to show.
    for (const std::string& piece : pieces) text += piece + " " + CrcHex(ReadFile(dir / piece), "%08x") + "\r\n";
    return text;
}

void FlipByte(const std::string& path, size_t at) {
    std::string bytes = ReadFile(path);
    // The exclusive or turns over one bit, so the byte is sure to change, whatever it was, and the
    // size stays the same. `at` must lie inside the file, since the index is not checked.
    bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
    WriteFile(path, bytes);
}

Names Plus(Names names, const Names& more) {
    names.insert(names.end(), more.begin(), more.end());
    // Sorted so that the list can be compared directly with what FolderNames returns. Duplicates
    // are kept, so a name that is in both lists would make the comparison fail.
    std::sort(names.begin(), names.end());
    return names;
}

std::string Joined(const std::string& target, int pieces, const std::string& data) {
    // The program prints this CRC without leading zeros, hence "%X" here against the "%08X" of the
    // .crc files. A CRC of 0x00AB12CD appears as AB12CD.
    return "Join completed: " + target + ", " + std::to_string(pieces) + " pieces, CRC32 " + CrcHex(data, "%X") + "\n";
}

}  // namespace

// Each row makes its own checksum files through Make; Sides lists them for the folder check at the
// end, Verdict is the line expected on standard error and Target the name the joined file must
// get.
TEST(PlainSet, JoinChecksEveryKindOfChecksumFileAndWarnsWithoutOne) {
    const struct {
        const char* Label;
        std::function<void(const TempDir&, const Names& pieces, const std::string& data)> Make;
        Names Sides;
        const char* Verdict;
        const char* Target;
    } cases[] = {
        {"sha256sum of the file", [](const TempDir& d, const Names&, const std::string&) { WriteSums(d, "sha256sum", {"f.bin"}, "f.bin.sha256"); },
         {"f.bin.sha256"}, "verified: f.bin.sha256", "f.bin"},
        {"md5sum of the pieces", [](const TempDir& d, const Names& p, const std::string&) { WriteSums(d, "md5sum", p, "f.bin.md5"); },
         {"f.bin.md5"}, "verified: f.bin.md5", "f.bin"},
        {"sha1sum -b of the file", [](const TempDir& d, const Names&, const std::string&) { WriteSums(d, "sha1sum", {"f.bin"}, "f.bin.sha1", {"-b"}); },
         {"f.bin.sha1"}, "verified: f.bin.sha1", "f.bin"},
        {".crc by hand", [](const TempDir& d, const Names&, const std::string& data) { WriteFile(d / "f.bin.crc", CrcFile("f.bin", data)); },
         {"f.bin.crc"}, "verified: f.bin.crc", "f.bin"},
        // The name the .crc gives is the file's.
        {".crc naming the file", [](const TempDir& d, const Names&, const std::string& data) { WriteFile(d / "f.bin.crc", CrcFile("my film.mkv", data)); },
         {"f.bin.crc"}, "verified: f.bin.crc", "my film.mkv"},
        {".sfv by hand", [](const TempDir& d, const Names& p, const std::string&) { WriteFile(d / "f.bin.sfv", SfvFile(d, p)); },
         {"f.bin.sfv"}, "verified: f.bin.sfv", "f.bin"},
        {".sfv and sha256sum",
         [](const TempDir& d, const Names& p, const std::string&) {
             WriteFile(d / "f.bin.sfv", SfvFile(d, p));
             WriteSums(d, "sha256sum", {"f.bin"}, "f.bin.sha256");
         },
         {"f.bin.sfv", "f.bin.sha256"}, "verified: f.bin.sfv, f.bin.sha256", "f.bin"},
        {"none", [](const TempDir&, const Names&, const std::string&) {}, {}, "warning: not verified: no checksum file", "f.bin"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string data = testing_support::RandomBytes(5000, 41);
        // 5000 bytes give pieces of 2000, 2000 and 1000. The short last piece matters for the row
        // without a checksum file: with a full one the warning would also say that pieces may be
        // missing.
        const Names pieces = SplitPlain(dir, "f.bin", data, 2000);
        // Has to come before f.bin is unlinked, because some rows run a checksum tool over the
        // whole file.
        c.Make(dir, pieces, data);
        ::unlink((dir / "f.bin").c_str());
        const Ran ran = RunVantrel({"join", "f.bin.001"}, dir.Path());
        EXPECT_EQ(ran.Code, 0) << c.Label << ": " << ran.Err;
        // Compared whole: the verdict goes to standard error even when the join succeeds, and
        // nothing else may be written there.
        EXPECT_EQ(ran.Err, std::string("vantrel: ") + c.Verdict + "\n") << c.Label;
        EXPECT_EQ(ran.Out, Joined(std::string("./") + c.Target, 3, data)) << c.Label;
        EXPECT_TRUE(ReadFile(dir / c.Target) == data) << c.Label;
        // The complete folder listing is compared, so a leftover temporary file fails the test as
        // surely as a missing target.
        EXPECT_EQ(FolderNames(dir.Path()), Plus(pieces, Plus(c.Sides, {c.Target}))) << c.Label << ": nothing else left";
    }
}

// A set that is not whole or does not match its checksum file is refused with the
// piece or the checksum file named, by join before anything is written and by verify.
// A set numbered from ".000" (split -d's own numbering) is joined and verified whole
// from any of its pieces; ".000" is never left out.
TEST(PlainSet, ASetNumberedFromZeroIsJoinedWhole) {
    TempDir dir;
    const std::string data = testing_support::RandomBytes(2500, 61);
    WriteFile(dir / "f.bin", data);
    // SplitPlain is not used because it numbers from 1. Without a start value split begins at 0,
    // and 2500 bytes become .000 and .001 of 1000 bytes and .002 of 500.
    ToolOutput({"/usr/bin/split", "-d", "-a", "3", "-b", "1000", "--", "f.bin", "f.bin."}, dir.Path());
    // Stops the test if the tool did not number from zero, since the rest would then prove nothing
    // about ".000".
    ASSERT_EQ(ReadFile(dir / "f.bin.000").size(), 1000u);
    ::unlink((dir / "f.bin").c_str());
    for (const char* piece : {"f.bin.000", "f.bin.001", "f.bin.002"}) {
        SCOPED_TRACE(piece);
        // From the second round on f.bin is there from the round before, so the join needs --force
        // to write it again.
        const Ran join = RunVantrel({"join", "-q", piece, "--force"}, dir.Path());
        EXPECT_EQ(join.Code, 0) << join.Err;
        EXPECT_NE(join.Out.find("3 pieces"), std::string::npos) << join.Out;
        // Without ".000" the result would be 1500 bytes instead of 2500, so comparing the content
        // shows that the first piece was taken.
        EXPECT_TRUE(ReadFile(dir / "f.bin") == data);
        const Ran verify = RunVantrel({"verify", piece}, dir.Path());
        EXPECT_NE(verify.Out.find("f.bin.000"), std::string::npos) << verify.Out;
        EXPECT_NE(verify.Out.find("3 pieces"), std::string::npos) << verify.Out;
    }
}

// "verified" only when a matching line covered every byte: a piece no line is about
// is named, a piece past those listed is an error naming it, and without a checksum
// file a set that ends on a whole piece is said to be possibly short.
TEST(PlainSet, VerifiedOnlyWhenEveryByteWasCovered) {
    TempDir dir;
    const std::string data = testing_support::RandomBytes(4000, 62);
    // 4000 bytes divide evenly into four pieces of 1000, so no short piece marks the end of the
    // set. That is what brings out the second half of the warning below.
    const Names pieces = SplitPlain(dir, "f.bin", data, 1000);
    ::unlink((dir / "f.bin").c_str());
    const Ran bare = RunVantrel({"verify", "f.bin.001"}, dir.Path());
    EXPECT_EQ(bare.Code, 0);
    // The exit code is 0 all the same: not having been able to check is a warning, not an error.
    EXPECT_EQ(bare.Err, "vantrel: warning: not verified: no checksum file; the last piece is as large as the others: "
                        "pieces may be missing at the end\n");

    // Lines for pieces 1, 2 and 4: piece 3, damaged, is covered by none.
    std::string third = ReadFile(dir / "f.bin.003");
    // The sums are taken while all pieces are whole, and piece 3 is left out. The damage that
    // follows therefore contradicts no line.
    WriteSums(dir, "sha1sum", {"f.bin.001", "f.bin.002", "f.bin.004"}, "f.bin.sha1");
    third[10] = static_cast<char>(third[10] ^ 1);
    WriteFile(dir / "f.bin.003", third);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"verify", "-q", "f.bin.001"},
                                                 std::vector<std::string>{"join", "-q", "f.bin.001", "--force"}}) {
        const std::string& command = args.front();
        const Ran ran = RunVantrel(args, dir.Path());
        // The damaged piece does not fail the command, because no line speaks about it. What must
        // not happen is that the set is called verified, which the next two checks cover.
        EXPECT_EQ(ran.Code, 0) << command << ": " << ran.Err;
        EXPECT_EQ(ran.Err, "vantrel: warning: not verified: no checksum line for f.bin.003\n") << command;
        EXPECT_EQ(ran.Out.find("verified: f.bin.sha1"), std::string::npos) << ran.Out;
    }
    // A fifth piece the checksum file does not list may be another set's.
    WriteSums(dir, "sha1sum", {"f.bin.001", "f.bin.002", "f.bin.003", "f.bin.004"}, "f.bin.sha1");
    // One byte is less than the 1000 of the other pieces, so by size this could be a proper last
    // piece. Only the checksum file, rewritten just before from the four pieces as they now are,
    // shows that it does not belong.
    WriteFile(dir / "f.bin.005", "x");
    ::unlink((dir / "f.bin").c_str());
    for (const char* command : {"verify", "join"}) {
        const Ran ran = RunVantrel({command, "-q", "f.bin.001"}, dir.Path());
        EXPECT_EQ(ran.Code, 1) << command;
        // The wording comes from ErrorText, so the test follows a changed message; what it fixes
        // is which error is reported and for which piece.
        EXPECT_NE(ran.Err.find("f.bin.005: " + stamina::ErrorText(stamina::kPieceNotListed)), std::string::npos) << ran.Err;
    }
    // The earlier successful join had written f.bin and it was unlinked before this loop, so a
    // file here could only come from the refused join.
    EXPECT_FALSE(stamina::FileExists(dir / "f.bin"));
}

// Checksum files as the tools write them: the tagged form (sha256sum --tag, cksum -a),
// Windows paths, upper-case names; a line about a file of the same name in another
// folder is about another file.
TEST(PlainSet, ChecksumFilesInEveryCommonForm) {
    TempDir dir;
    const std::string data = testing_support::RandomBytes(2500, 63);
    // f.bin is left in place in this test, since each round sums it anew.
    const Names pieces = SplitPlain(dir, "f.bin", data, 1000);
    const struct {
        std::vector<std::string> Tool;
        std::string Side;
    } forms[] = {
        {{"sha256sum", "--tag"}, "f.bin.sha256"},
        {{"cksum", "-a", "sha256"}, "f.bin.SHA256"},
        {{"md5sum", "--tag"}, "f.bin.MD5"},
        {{"sha1sum"}, "f.bin.sha1"},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.Side);
        // Clears the checksum file of the round before, so that each form has to be recognised on
        // its own. The last round's f.bin.sha1 is not cleared and is counted on further down.
        for (const std::string& name : FolderNames(dir.Path()))
            if (name.find(".sha") != std::string::npos || name.find(".SHA") != std::string::npos ||
                name.find(".MD5") != std::string::npos)
                ::unlink((dir / name).c_str());
        // The first element is the tool and the rest are its options: {"cksum", "-a", "sha256"}
        // runs /usr/bin/cksum -a sha256 -- f.bin. For {"sha1sum"} the range is empty and no option
        // is passed.
        WriteSums(dir, form.Tool[0], {"f.bin"}, form.Side, {form.Tool.begin() + 1, form.Tool.end()});
        const Ran ran = RunVantrel({"verify", "-q", "f.bin.002"}, dir.Path());
        EXPECT_EQ(ran.Code, 0) << ran.Err;
        EXPECT_NE(ran.Out.find("verified: " + form.Side), std::string::npos) << ran.Out;
    }
    // Windows paths name the pieces; the same names under another folder do not.
    std::string sfv;
    for (const std::string& piece : pieces) sfv += "C:\\dl\\" + piece + " " + CrcHex(ReadFile(dir / piece), "%08X") + "\r\n";
    // These two lines give pieces 2 and 3 another CRC than the lines above. Taken for the set's
    // own pieces they would be mismatches, so an exit code of 0 shows that they were passed over.
    sfv += "../elsewhere/f.bin.002 00000000\r\n/etc/f.bin.003 00000000\r\n";
    WriteFile(dir / "f.bin.sfv", sfv);
    const Ran ran = RunVantrel({"verify", "-q", "f.bin.001"}, dir.Path());
    EXPECT_EQ(ran.Code, 0) << ran.Err;
    // f.bin.sha1 is still there from the last round above, so both files are used and both are
    // named.
    EXPECT_NE(ran.Out.find("verified: f.bin.sfv, f.bin.sha1"), std::string::npos) << ran.Out;
    // A relative folder that is the set's own still counts.
    const std::string own = "../" + dir.Path().substr(dir.Path().rfind('/') + 1) + "/";
    // `own` leaves the folder and enters it again: for a folder /tmp/x1 it is "../x1/". The path
    // ends at the set's own piece 2, so this time the wrong CRC has to count.
    WriteFile(dir / "f.bin.sfv", own + "f.bin.002 00000000\r\n");
    EXPECT_EQ(RunVantrel({"verify", "-q", "f.bin.001"}, dir.Path()).Code, 1) << "its line is about the set's piece";
}

// Each row spoils a set of five pieces of 1000 bytes in one way. The first three break the sizes
// or the numbering: a missing piece 3, a piece 2 cut to 999 bytes, a piece 5 of 1001. The others
// disagree with a checksum file.
TEST(PlainSet, GapsWrongSizesAndMismatchesAreRefusedNamingThePiece) {
    const struct {
        const char* Label;
        std::function<void(const TempDir&, const Names& pieces)> Spoil;
        const char* Says;     // the whole of join's standard error, or the piece it names
        bool Whole;
    } cases[] = {
        {"a gap", [](const TempDir& d, const Names&) { ::unlink((d / "f.bin.003").c_str()); }, "f.bin.003", false},
        {"a short middle piece", [](const TempDir& d, const Names&) { EXPECT_EQ(::truncate((d / "f.bin.002").c_str(), 999), 0); },
         "f.bin.002", false},
        {"a last piece larger than the others",
         [](const TempDir& d, const Names&) { WriteFile(d / "f.bin.005", testing_support::RandomBytes(1001, 3)); },
         "f.bin.005", false},
        {"a piece against md5sum's line",
         [](const TempDir& d, const Names& p) {
             // Summed first and damaged afterwards; in the other order the line would match the
             // damaged piece.
             WriteSums(d, "md5sum", p, "f.bin.md5");
             FlipByte(d / "f.bin.004", 10);
         },
         "vantrel: f.bin.004 does not match f.bin.md5\n", true},
        {"the file against sha256sum's line",
         [](const TempDir& d, const Names&) {
             // The only line is about the whole file, so the mismatch can be pinned to f.bin but
             // not to piece 2, where the byte was changed. The expected message says just that.
             WriteSums(d, "sha256sum", {"f.bin"}, "f.bin.sha256");
             FlipByte(d / "f.bin.002", 500);
         },
         "vantrel: f.bin does not match f.bin.sha256\n", true},
        {"a piece against the .sfv",
         [](const TempDir& d, const Names& p) {
             WriteFile(d / "f.bin.sfv", SfvFile(d, p));
             FlipByte(d / "f.bin.001", 0);
         },
         "vantrel: f.bin.001 does not match f.bin.sfv\n", true},
        {"the size a .crc gives",
         [](const TempDir& d, const Names&) { WriteFile(d / "f.bin.crc", CrcFile("f.bin", ReadFile(d / "f.bin") + "x")); },
         "vantrel: f.bin does not match f.bin.crc\n", true},
        {"a checksum file about another file",
         [](const TempDir& d, const Names&) {
             // The line is well formed and was true when it was written, but it names a file
             // outside the set, so the checksum file says nothing about these pieces.
             WriteFile(d / "other", "other");
             WriteSums(d, "sha256sum", {"other"}, "f.bin.sha256");
             ::unlink((d / "other").c_str());
         },
         "f.bin.sha256", false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const Names pieces = SplitPlain(dir, "f.bin", testing_support::RandomBytes(5000, 42), 1000);
        // f.bin must still exist here because some rows sum or read it. It is unlinked afterwards,
        // so a target left behind by the refused join would show in the listing.
        c.Spoil(dir, pieces);
        ::unlink((dir / "f.bin").c_str());
        // Taken after the spoiling, so it already includes the row's checksum file and lacks a
        // piece the row removed.
        const Names before = FolderNames(dir.Path());
        const Ran join = RunVantrel({"join", "f.bin.001"}, dir.Path());
        EXPECT_EQ(join.Code, 1) << c.Label;
        // A mismatch has one exact message. For the other rows it is enough that the piece or the
        // checksum file at fault is named.
        if (c.Whole) EXPECT_EQ(join.Err, c.Says) << c.Label;
        else EXPECT_NE(join.Err.find(c.Says), std::string::npos) << c.Label << ": " << join.Err;
        EXPECT_TRUE(join.Out.empty()) << c.Label;
        EXPECT_EQ(FolderNames(dir.Path()), before) << c.Label << ": no target, nothing half-written";

        const Ran verify = RunVantrel({"verify", "f.bin.001"}, dir.Path());
        EXPECT_EQ(verify.Code, 1) << c.Label;
        // substr(9) cuts off "vantrel: ", which is nine characters long, and leaves the verdict
        // itself, such as "f.bin.004 does not match f.bin.md5". The other rows hold a bare file
        // name and are searched for as they are.
        EXPECT_NE(verify.Err.find(c.Whole ? std::string(c.Says).substr(9) : c.Says), std::string::npos)
            << c.Label << ": " << verify.Err;
    }
}

TEST(PlainSet, VerifyListsThePiecesTheirSizesAndEachVerdict) {
    TempDir dir;
    const std::string data = testing_support::RandomBytes(5000, 43);
    // Pieces of 2000, 2000 and 1000 bytes; these sizes come back in the listings and in the JSON
    // below.
    const Names pieces = SplitPlain(dir, "f.bin", data, 2000);
    ::unlink((dir / "f.bin").c_str());

    // Without a checksum file: sizes only, and a warning that nothing was checked.
    const Ran bare = RunVantrel({"verify", "f.bin.002"}, dir.Path());
    EXPECT_EQ(bare.Code, 0) << bare.Err;
    EXPECT_EQ(bare.Err, "vantrel: warning: not verified: no checksum file\n");
    // The command was given piece 2, yet the list starts at piece 1. The fields are separated by
    // tabs, and the last one is empty as long as no checksum line was there to judge the piece.
    EXPECT_EQ(clitest::Lines(bare.Out), (Names{"f.bin.001\t1 of 3\t2000\t", "f.bin.002\t2 of 3\t2000\t",
                                               "f.bin.003\t3 of 3\t1000\t", "No Error(s)",
                                               "Plain piece set: 3 pieces, no headers", "CRC32 " + CrcHex(data, "%X"),
                                               "not verified: no checksum file"}));
    const Ran bareJson = RunVantrel({"verify", "--json", "f.bin.001"}, dir.Path());
    EXPECT_EQ(bareJson.Code, 0);
    // The expression is evaluated over the parsed output as `d`. The JSON writes the CRC in lower
    // case with all eight digits, unlike the text output, hence "%08x" here and "%X" above.
    EXPECT_TRUE(clitest::JsonHolds(bareJson.Out,
                                   "d['errors'] == 0 and [p['size'] for p in d['pieces']] == [2000, 2000, 1000] and "
                                   "d['plain']['checks'] == [] and not d['plain']['verified'] and "
                                   "d['plain']['crc32'] == '" + CrcHex(data, "%08x") + "'",
                                   dir))
        << bareJson.Out;

    WriteFile(dir / "f.bin.sfv", SfvFile(dir, pieces));
    const Ran good = RunVantrel({"verify", "f.bin.003"}, dir.Path());
    EXPECT_EQ(good.Code, 0) << good.Err;
    EXPECT_TRUE(good.Err.empty()) << good.Err;
    EXPECT_EQ(clitest::Lines(good.Out).front(), "f.bin.001\t1 of 3\t2000\tOK (f.bin.sfv)");
    EXPECT_EQ(clitest::Lines(good.Out).back(), "verified: f.bin.sfv");

    FlipByte(dir / "f.bin.002", 7);
    // The CRC32 line reports what the pieces hold now, not what they should hold, so the expected
    // value is computed from the damaged bytes.
    const std::string damaged = ReadFile(dir / "f.bin.001") + ReadFile(dir / "f.bin.002") + ReadFile(dir / "f.bin.003");
    const Ran bad = RunVantrel({"verify", "f.bin.001"}, dir.Path());
    EXPECT_EQ(bad.Code, 1);
    EXPECT_EQ(bad.Err, "vantrel: f.bin.002 does not match f.bin.sfv\n");
    // The bad piece is marked twice, by " *" after its name and by its message. The pieces around
    // it still get their own OK: one mismatch does not end the checking.
    EXPECT_EQ(clitest::Lines(bad.Out),
              (Names{"f.bin.001\t1 of 3\t2000\tOK (f.bin.sfv)", "f.bin.002 *\t2 of 3\t2000\tDoes not match f.bin.sfv",
                     "f.bin.003\t3 of 3\t1000\tOK (f.bin.sfv)", "1 Error(s)", "Plain piece set: 3 pieces, no headers",
                     "CRC32 " + CrcHex(damaged, "%X"), "f.bin.002 does not match f.bin.sfv"}));
    const Ran json = RunVantrel({"verify", "--json", "f.bin.001"}, dir.Path());
    EXPECT_EQ(json.Code, 1);
    // original_name is None because plain pieces have no header to take it from. Of the three
    // checks only the second may fail, and its expected and found sums must differ.
    EXPECT_TRUE(clitest::JsonHolds(
        json.Out,
        "d['errors'] == 1 and [p['error'] for p in d['pieces']] == [False, True, False] and "
        "[(p['name'], p['number'], p['count']) for p in d['pieces']] == [('f.bin.00%d' % i, i, 3) for i in (1, 2, 3)] and "
        "d['pieces'][1]['message'] == 'Does not match f.bin.sfv' and d['pieces'][0]['original_name'] is None and "
        "d['plain']['side_files'] == ['f.bin.sfv'] and d['plain']['size'] == 5000 and not d['plain']['verified'] and "
        "[(c['piece'], c['match']) for c in d['plain']['checks']] == [(1, True), (2, False), (3, True)] and "
        "d['plain']['checks'][1]['expected'] != d['plain']['checks'][1]['found'] and "
        "d['plain']['verdict'] == 'f.bin.002 does not match f.bin.sfv'",
        dir))
        << json.Out;
}

TEST(PlainSet, CompareSumsThePiecesWithoutATemporaryFile) {
    TempDir dir, tmp;
    struct TmpDirFor {
        // The variable is inherited by the commands started below. `tmpdir` is declared after
        // `tmp` and so is destroyed first: the variable is gone before the folder it names.
        explicit TmpDirFor(const std::string& path) { ::setenv("TMPDIR", path.c_str(), 1); }
        ~TmpDirFor() { ::unsetenv("TMPDIR"); }
    } tmpdir(tmp.Path());
    const std::string data = testing_support::RandomBytes(6000, 44);
    std::string edited = data;
    // The very last byte, which lies in the third piece (bytes 5000 to 5999). A comparison that
    // stopped early would take the two files for equal.
    edited[5999] = static_cast<char>(edited[5999] ^ 1);
    SplitPlain(dir, "-f.bin", data, 2500);
    WriteFile(dir / "edited", edited);

    // Piece 2 stands for the whole set: the rebuilt CRC is that of all 6000 bytes. The "--" is
    // needed because both names begin with a dash.
    const Ran equal = RunVantrel({"compare", "--", "-f.bin", "-f.bin.002"}, dir.Path());
    EXPECT_EQ(equal.Code, 0) << equal.Err;
    EXPECT_EQ(equal.Out, "Original CRC32: " + CrcHex(data, "%X") + "\nRebuilt CRC32:  " + CrcHex(data, "%X") +
                             "\nCRC32 values are equal: " + CrcHex(data, "%X") + "\n");
    // Here --json and the plain name come before the "--" and only the dashed name after it. The
    // set is reported under the name of the piece that was given.
    const Ran differ = RunVantrel({"compare", "--json", "edited", "--", "-f.bin.001"}, dir.Path());
    EXPECT_EQ(differ.Code, 1);
    EXPECT_TRUE(clitest::JsonHolds(differ.Out,
                                   "not d['equal'] and d['rebuilt'] == {'name': '-f.bin.001', 'crc32': '" +
                                       CrcHex(data, "%08x") + "'} and d['original']['crc32'] == '" +
                                       CrcHex(edited, "%08x") + "'",
                                   dir))
        << differ.Out;
    EXPECT_TRUE(FolderNames(tmp.Path()).empty());
}

TEST(PlainSet, OddNamesJoinVerifyAndCompare) {
    const std::string names[] = {"-rf.bin", "a b 'c' \"d\".bin", "star*what?[x].bin", std::string("caf\xE9\xFF.dat"),
                                 "line\nbreak.bin"};
    for (const std::string& name : names) {
        TempDir dir;
        const std::string data = testing_support::RandomBytes(3000, 45);
        // 3000 bytes in pieces of 1024 give 1024, 1024 and 952, so pieces[0] to pieces[2] below
        // all exist.
        const Names pieces = SplitPlain(dir, name, data, 1024);
        // sha256sum writes a name with a line break in its own escaped form.
        const bool sums = name.find('\n') == std::string::npos;
        if (sums) WriteSums(dir, "sha256sum", {name}, name + ".sha256");
        ::mkdir((dir / "out").c_str(), 0755);
        // The target goes to a folder of its own because the whole file is kept beside the pieces,
        // where the compare at the end needs it.
        const Ran join = RunVantrel({"join", "-o", "out", "--", pieces[1]}, dir.Path());
        EXPECT_EQ(join.Code, 0) << name << ": " << join.Err;
        // Bytes that are not UTF-8 are written escaped, as every name the program prints.
        const std::string shown = name == "caf\xE9\xFF.dat" ? "caf\\xE9\\xFF.dat" : name;
        EXPECT_EQ(join.Err, sums ? "vantrel: verified: " + shown + ".sha256\n" : "vantrel: warning: not verified: no checksum file\n");
        EXPECT_TRUE(ReadFile(dir / ("out/" + name)) == data) << name;
        EXPECT_EQ(FolderNames(dir / "out"), Names{name});

        const Ran verify = RunVantrel({"verify", "--", pieces[0]}, dir.Path());
        EXPECT_EQ(verify.Code, 0) << name << ": " << verify.Err;
        // Seven lines: three pieces, the error count, the line about the plain set, the CRC32 and
        // the verdict. A line break printed as it is would add more.
        EXPECT_EQ(clitest::Lines(verify.Out).size(), 7u) << "a line break in a name stays inside its line: " << verify.Out;
        EXPECT_EQ(RunVantrel({"compare", "--", name, pieces[2]}, dir.Path()).Code, 0) << name;
    }
}

TEST(PlainSet, QuickSplitsCrcFileIsReadBackByJoin) {
    TempDir dir;
    // The pieces are named "-my film.001" and so on, without ".tar.gz". The full name is kept in
    // the .crc, and the join can give it back only by reading it there.
    const std::string name = "-my film.tar.gz";
    const std::string data = testing_support::RandomBytes(25000, 50);
    WriteFile(dir / name, data);
    const Ran split = RunVantrel({"quicksplit", "-s", "10000", "-o", "out", "--", name}, dir.Path());
    ASSERT_EQ(split.Code, 0) << split.Err;
    // The sizes of the two scripts and of the .crc are read from disk, so the test fixes the form
    // of the listing and not the length of these files.
    EXPECT_EQ(clitest::Lines(split.Out),
              (Names{"out/-my film.001  10000 bytes", "out/-my film.002  10000 bytes", "out/-my film.003  5000 bytes",
                     "out/-my film.bat  " + std::to_string(ReadFile(dir / "out/-my film.bat").size()) + " bytes",
                     "out/-my film.sh  " + std::to_string(ReadFile(dir / "out/-my film.sh").size()) + " bytes",
                     "out/-my film.crc  " + std::to_string(ReadFile(dir / "out/-my film.crc").size()) + " bytes",
                     "QuickSplit completed: 3 pieces"}));
    const std::string crc = ReadFile(dir / "out/-my film.crc");
    // Each line is looked for separately, so their order and anything else in the file are left
    // open.
    for (const std::string& line : Names{"filename=" + name, "size=25000", "crc32=" + CrcHex(data, "%08X")})
        EXPECT_NE(crc.find(line), std::string::npos) << line << " in " << crc;

    const Ran join = RunVantrel({"join", "out/-my film.002"}, dir.Path());
    EXPECT_EQ(join.Code, 0) << join.Err;
    EXPECT_EQ(join.Err, "vantrel: verified: -my film.crc\n");
    EXPECT_EQ(join.Out, Joined("out/" + name, 3, data));
    EXPECT_TRUE(ReadFile(dir / ("out/" + name)) == data);

    // A changed byte is found by the .crc alone.
    ::unlink((dir / ("out/" + name)).c_str());
    // The last byte of the 5000-byte third piece. The sizes all stay right, so the CRC is the only
    // thing that can give the change away.
    FlipByte(dir / "out/-my film.003", 4999);
    const Ran spoiled = RunVantrel({"join", "out/-my film.001"}, dir.Path());
    EXPECT_EQ(spoiled.Code, 1);
    EXPECT_NE(spoiled.Err.find(" does not match -my film.crc\n"), std::string::npos) << spoiled.Err;
    EXPECT_FALSE(stamina::FileExists(dir / ("out/" + name)));
}

TEST(PlainSet, JoinVerifyAndCompareDrawTheirProgressLineOnATerminal) {
    TempDir dir;
    // The whole f.bin stays, since the compare case reads it; the join case therefore writes to
    // out.bin.
    SplitPlain(dir, "f.bin", testing_support::RandomBytes(300000, 52), 100000);
    const struct {
        Names Args;
        const char* Label;
    } cases[] = {{{"join", "f.bin.001", "-o", "out.bin"}, "join ["},
                 {{"verify", "f.bin.002"}, "verify ["},
                 {{"compare", "f.bin", "f.bin.003"}, "compare ["}};
    for (const auto& c : cases) {
        // RunVantrel captures the output, whereas this runs the command on a terminal, which the
        // progress line is drawn for.
        const clitest::Session session = clitest::RunOnTerminal(c.Args, dir.Path(), {});
        EXPECT_EQ(session.Code, 0) << session.Screen;
        // The finished line: a full bar.
        EXPECT_NE(session.Screen.find(c.Label + std::string(20, '#') + "]"), std::string::npos) << session.Screen;
    }
}

// A first piece of ours whose header is damaged, or a lone file named like a piece, is
// no plain set: the commands refuse it as before instead of joining headers into a file.
TEST(PlainSet, OurSetWithADamagedFirstHeaderIsNotTakenForOne) {
    TempDir dir;
    WriteFile(dir / "f.bin", testing_support::RandomBytes(5000, 51));
    // 2512 bytes are a header of 512 and 2000 of data, so the 5000 bytes make three pieces with
    // f.001 as the first.
    ASSERT_EQ(RunVantrel({"split", "-q", "f.bin", "-s", "2512"}, dir.Path()).Code, 0);
    ::unlink((dir / "f.bin").c_str());
    std::string first = ReadFile(dir / "f.001");
    // Sixteen bytes replace sixteen, so the piece keeps its size. They cover the version, the
    // piece number, the "VTRLSPLT" mark and the start of the date, while the following pieces keep
    // their headers.
    first.replace(0, 16, std::string(16, 'x'));
    WriteFile(dir / "f.001", first);
    WriteFile(dir / "lone.001", "a file named like a piece");
    for (const char* piece : {"f.001", "lone.001"}) {
        const Names before = FolderNames(dir.Path());
        const Ran join = RunVantrel({"join", piece}, dir.Path());
        EXPECT_EQ(join.Code, 1) << piece;
        EXPECT_EQ(FolderNames(dir.Path()), before) << piece;
        const Ran verify = RunVantrel({"verify", piece}, dir.Path());
        EXPECT_EQ(verify.Code, 1) << piece;
        EXPECT_NE(verify.Err.find(std::string("not a piece: ") + piece), std::string::npos) << verify.Err;
    }
}

TEST(PlainSetAttacks, AFullDiskLeavesNoTarget) {
    // 320 KiB, of which the filler below takes 100. That leaves room for the start of the 1 MiB
    // target but not for all of it, so the write fails midway.
    testing_support::SmallDisk disk(320 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "no small disk of our own";
    TempDir dir;
    const Names pieces = SplitPlain(dir, "f.bin", testing_support::RandomBytes(1 << 20, 46), 100 * 1024);
    // A correct checksum file, so that lack of room is the only reason for the join to fail.
    WriteSums(dir, "sha256sum", {"f.bin"}, "f.bin.sha256");
    ::unlink((dir / "f.bin").c_str());
    WriteFile(disk / "filler", testing_support::RandomBytes(100 * 1024, 1));
    const Ran join = RunVantrel({"join", "f.bin.001", "-o", disk.Path()}, dir.Path());
    EXPECT_EQ(join.Code, 1);
    EXPECT_NE(join.Err.find(disk / "f.bin"), std::string::npos) << join.Err;
    EXPECT_TRUE(join.Out.empty());
    // The filler is still there, and the part of the target already written is gone.
    EXPECT_EQ(FolderNames(disk.Path()), Names{"filler"});
}

TEST(PlainSetAttacks, SigintDuringAJoinLeavesNoTarget) {
    TempDir dir;
    // Four pieces of 256 MiB, holes after their first MiB: cheap to make.
    const int64_t piece = int64_t{256} << 20;
    for (const char* name : {"big.img.001", "big.img.002", "big.img.003", "big.img.004"})
        ASSERT_TRUE(testing_support::WriteSparseFile(dir / name, testing_support::RandomBytes(1 << 20, 47), piece));
    // Holds only the four pieces, so a target or a temporary file left after the signal makes the
    // last comparison fail.
    const Names before = FolderNames(dir.Path());
    // The pieces are open files too, each of 256 MiB. The loop below waits for one of at least 296
    // MiB, which can only be the file being written, so the signal arrives in the middle of the
    // work.
    const int pid = clitest::StartVantrel({"join", "big.img.001"}, dir.Path());
    // The signal goes to this pid. A value of 0 or below would make kill address a whole group of
    // processes instead of one.
    ASSERT_GT(pid, 0);
    // Stopped once the file it writes has grown past the size of a piece.
    while (testing_support::LargestOpenFile(pid, 0) < piece + (int64_t{40} << 20) && clitest::Running(pid))
        std::this_thread::yield();
    ASSERT_TRUE(clitest::Running(pid)) << "ended before it could be stopped";
    ::kill(pid, SIGINT);
    // 130 is 128 plus 2, the number of SIGINT, as shells report a program ended by that signal.
    EXPECT_EQ(clitest::WaitFor(pid), 130);
    EXPECT_EQ(FolderNames(dir.Path()), before) << "no target, nothing half-written";
}

TEST(PlainSetAttacks, ALinkAtTheTargetIsRefusedAndNoPieceIsATarget) {
    TempDir dir;
    const std::string data = testing_support::RandomBytes(3000, 48);
    const Names pieces = SplitPlain(dir, "f.bin", data, 1000);
    ::unlink((dir / "f.bin").c_str());
    WriteFile(dir / "victim", "precious");
    ASSERT_EQ(::symlink((dir / "victim").c_str(), (dir / "f.bin").c_str()), 0);

    // With --force as well: it permits replacing an ordinary file, but not writing through a link.
    for (const bool force : {false, true}) {
        std::vector<std::string> args{"join", "f.bin.001"};
        if (force) args.push_back("--force");
        const Ran refused = RunVantrel(args, dir.Path());
        EXPECT_EQ(refused.Code, 1);
        EXPECT_NE(refused.Err.find("f.bin: " + stamina::ErrorText(stamina::kNotARegularFile)), std::string::npos)
            << refused.Err;
    }
    EXPECT_EQ(ReadFile(dir / "victim"), "precious");
    // lstat looks at the link itself and not at what it points to. Together with the unchanged
    // victim this shows that the link was neither followed nor replaced.
    struct stat st {};
    ASSERT_EQ(::lstat((dir / "f.bin").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // A piece as the target, by its name or through a link.
    ASSERT_EQ(::symlink((dir / "f.bin.002").c_str(), (dir / "link").c_str()), 0);
    // f.bin.003 is a piece by name; "link" leads to f.bin.002, so the target has to be recognised
    // by the file it reaches.
    for (const char* target : {"f.bin.003", "link"}) {
        const Ran onto = RunVantrel({"join", "f.bin.001", "-o", target, "--force"}, dir.Path());
        EXPECT_EQ(onto.Code, 1) << target;
    }
    // Both targets existed and --force was given, so a join that opened its target too early would
    // have emptied a piece. The three together must still be the original bytes.
    EXPECT_TRUE(ReadFile(dir / "f.bin.001") + ReadFile(dir / "f.bin.002") + ReadFile(dir / "f.bin.003") == data);
}

// A .crc file naming a file of the set's own form (a piece, a checksum file) would
// have the join break the set: the set's own name is used instead. Blanks around
// "=" are not part of the name. A target of that form given with -o is refused.
TEST(PlainSetAttacks, ATargetNameOfTheSetsOwnFormIsNeverTaken) {
    // The first name is of a piece that does not exist, the third of one that does; both are
    // refused as a target. The last row has blanks on both sides, which are dropped.
    const struct {
        const char* Stored;
        const char* Joined;
    } cases[] = {{"f.bin.005", "f.bin"}, {"f.bin.md5", "f.bin"}, {"f.bin.002", "f.bin"}, {" film.bin ", "film.bin"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        TempDir dir;
        const std::string data = testing_support::RandomBytes(3000, 50);
        WriteFile(dir / "f.bin.001", data.substr(0, 2000));
        WriteFile(dir / "f.bin.002", data.substr(2000));
        // The blank before "=" is written here and the one after it comes from the stored name, so
        // the last row's line reads "filename = film.bin ".
        WriteFile(dir / "f.bin.crc", "filename =" + std::string(c.Stored) + "\nsize=3000\ncrc32=" + CrcHex(data, "%08X") + "\n");
        const Ran join = RunVantrel({"join", "-q", "f.bin.001"}, dir.Path());
        EXPECT_EQ(join.Code, 0) << join.Err;
        EXPECT_TRUE(ReadFile(dir / c.Joined) == data);
        // Matters most for the row that stores "f.bin.002": had that name been taken, the join
        // would have written over its own second piece.
        EXPECT_TRUE(ReadFile(dir / "f.bin.002") == data.substr(2000));
    }
    TempDir dir;
    const Names pieces = SplitPlain(dir, "f.bin", testing_support::RandomBytes(3000, 51), 1000);
    // A piece number, a recovery piece and two checksum files, one of them in upper case. None of
    // them exists yet, so the refusal rests on the form of the name and not on a file in the way.
    for (const char* target : {"f.bin.004", "f.bin.r01", "f.bin.SHA256", "f.bin.crc"}) {
        const Ran join = RunVantrel({"join", "-q", "f.bin.001", "-o", target}, dir.Path());
        EXPECT_EQ(join.Code, 1) << target;
        EXPECT_EQ(join.Err, "vantrel: " + std::string(target) + ": " + stamina::ErrorText(stamina::kTargetIsSetName) + "\n");
        EXPECT_FALSE(stamina::FileExists(dir / target));
    }
}

TEST(PlainSetAttacks, ANameInACrcFileThatReachesOutStaysInTheFolder) {
    for (const char* stored : {"../../escaped.bin", "/etc/passwd", "..", "sub/f.bin", ""}) {
        TempDir dir;
        ::mkdir((dir / "set").c_str(), 0755);
        const std::string data = testing_support::RandomBytes(3000, 49);
        WriteFile(dir / "set/f.bin.001", data.substr(0, 2000));
        WriteFile(dir / "set/f.bin.002", data.substr(2000));
        WriteFile(dir / "set/f.bin.crc", CrcFile(stored, data));
        const Ran join = RunVantrel({"join", "set/f.bin.001"}, dir.Path());
        // A name that cannot be used is no reason to fail: the pieces match the size and the CRC,
        // so the join goes on and picks a name inside the folder.
        EXPECT_EQ(join.Code, 0) << stored << ": " << join.Err;
        // One new file beside the pieces, whatever name it took, and nothing elsewhere.
        Names made = FolderNames(dir / "set");
        // Takes out the two pieces and the .crc, leaving what the join made. The test does not fix
        // which name that is.
        std::erase_if(made, [](const std::string& name) { return name.starts_with("f.bin.0") || name == "f.bin.crc"; });
        // An ASSERT, because front() below needs an element. It also catches a file written above
        // `dir`, where "../../escaped.bin" would lead: the set's folder would then have gained
        // nothing.
        ASSERT_EQ(made.size(), 1u) << stored;
        EXPECT_TRUE(ReadFile(dir / ("set/" + made.front())) == data) << stored;
        // Covers the level between: a target placed beside the "set" folder instead of inside it
        // would be listed here.
        EXPECT_EQ(FolderNames(dir.Path()), Names{"set"}) << stored;
    }
}
