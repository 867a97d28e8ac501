#include "plain_set.h"
#include "failure_print.h"
#include "plain_pieces.h"
#include "small_disk.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <thread>

using namespace stamina;
using testing_support::FolderNames;
using testing_support::RandomBytes;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::SmallDisk;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

using Names = std::vector<std::string>;

// A folder path that joins names as TempDir does.
struct Folder {
    std::string Dir;
    const std::string& Path() const { return Dir; }
    std::string operator/(const std::string& name) const { return Dir + "/" + name; }
};

// Sets made by the real split program, with checksum files from the real sum programs.
class PlainSetTest : public testing::Test {
protected:
    // Splits `size` bytes into `name`.001, .002, ... of `pieceSize` bytes; the file
    // itself stays under src/ with the same name.
    void MakeSet(const std::string& name, size_t size, int pieceSize, uint32_t seed = 7) {
        data_ = RandomBytes(size, seed);
        ASSERT_EQ(::mkdir((dir_ / "src").c_str(), 0755), 0);
        WriteFile(dir_ / "src/" + name, data_);
        ASSERT_EQ(RunProgram({"split", "-d", "-a", "3", "--numeric-suffixes=1", "-b", std::to_string(pieceSize),
                              "--", "src/" + name, name + "."},
                             dir_.Path()),
                  0);
    }

    // Runs a program in `folder` (relative to the test's) with its output into `output`.
    void RunInto(const std::string& folder, const std::string& output, const Names& argv) {
        Names words = {"sh", "-c", "out=$1; shift; exec \"$@\" > \"$out\"", "sh", output};
        words.insert(words.end(), argv.begin(), argv.end());
        ASSERT_EQ(RunProgram(words, dir_ / folder), 0) << argv.front();
    }

    // The pieces' names as the folder holds them.
    Names Pieces(const std::string& name, int count) const {
        Names pieces;
        for (int i = 1; i <= count; ++i) pieces.push_back(name + PieceExtension(i));
        return pieces;
    }

    // The CRC-32 of a file in upper-case hexadecimal, from the trailer gzip writes.
    std::string CrcOf(const std::string& folder, const std::string& name) {
        RunInto(folder, "crc.gz", {"gzip", "-c", "-n", "--", name});
        const std::string gz = ReadFile(dir_ / folder + "/crc.gz");
        ::unlink((dir_ / folder + "/crc.gz").c_str());
        uint32_t crc = 0;
        for (int i = 0; i < 4; ++i)
            crc |= static_cast<uint32_t>(static_cast<unsigned char>(gz[gz.size() - 8 + i])) << (8 * i);
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08X", crc);
        return hex;
    }

    // Finds the set of `name`.001 and its side files.
    void Find(const std::string& name, PlainSet& set, std::vector<SideFile>& sides) {
        ASSERT_EQ(FindPlainSet(dir_ / name + ".001", set), stamina::Failure{});
        ASSERT_EQ(FindSideFiles(set, sides), stamina::Failure{});
    }

    // A fresh folder inside the test's for the work that follows.
    void UseFolder(const std::string& name) {
        dir_ = Folder{tmp_ / name};
        ASSERT_EQ(::mkdir(dir_.Path().c_str(), 0755), 0);
    }

    TempDir tmp_;
    Folder dir_{tmp_.Path()};
    std::string data_;
};

struct RoundTrip {
    const char* Title;
    const char* Extension;
    Names Program;    // empty: a hand-written file
    bool PieceLines;
};

// Every kind of side file, with a line for the whole file or lines for the pieces,
// checks the join, which rebuilds the file exactly.
TEST_F(PlainSetTest, EveryKindOfSideFileChecksTheJoin) {
    const std::vector<RoundTrip> cases = {
        {"md5 whole", ".md5", {"md5sum"}, false},           {"md5 pieces", ".md5", {"md5sum"}, true},
        {"sha1 whole", ".sha1", {"sha1sum"}, false},        {"sha1 pieces", ".sha1", {"sha1sum", "-b"}, true},
        {"sha256 whole", ".sha256", {"sha256sum"}, false},  {"sha256 pieces", ".sha256", {"sha256sum"}, true},
        {"sfv whole", ".sfv", {}, false},                   {"sfv pieces", ".sfv", {}, true},
        {"crc", ".crc", {}, false},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.Title);
        UseFolder(c.Title);
        MakeSet("film.mkv", 10000, 3000);
        const std::string side = std::string("film.mkv") + c.Extension;
        if (!c.Program.empty()) {
            Names argv = c.Program;
            argv.push_back("--");
            if (c.PieceLines) {
                for (const std::string& piece : Pieces("film.mkv", 4)) argv.push_back(piece);
                RunInto("", side, argv);
            } else {
                argv.push_back("film.mkv");
                RunInto("src", "../" + side, argv);
            }
        } else if (std::string(c.Extension) == ".crc") {
            WriteFile(dir_ / side, "filename=film.mkv\r\nsize=10000\r\ncrc32=" + CrcOf("src", "film.mkv") + "\r\n");
        } else {
            std::string text = "; made by hand\r\n";
            if (c.PieceLines)
                for (const std::string& piece : Pieces("film.mkv", 4)) text += piece + " " + CrcOf("", piece) + "\r\n";
            else
                text += "film.mkv " + CrcOf("src", "film.mkv") + "\r\n";
            WriteFile(dir_ / side, text);
        }

        PlainSet set;
        std::vector<SideFile> sides;
        Find("film.mkv", set, sides);
        EXPECT_EQ(set.Count(), 4);
        EXPECT_EQ(set.Sizes, (std::vector<int64_t>{3000, 3000, 3000, 1000}));
        EXPECT_EQ(set.Size, 10000);
        ASSERT_EQ(sides.size(), 1u);
        EXPECT_EQ(sides[0].Path, dir_ / side);
        ASSERT_EQ(sides[0].Lines.size(), c.PieceLines ? 4u : 1u);
        EXPECT_EQ(sides[0].Lines.back().Piece, c.PieceLines ? 4 : 0);
        EXPECT_EQ(PlainTargetName(set, sides), "film.mkv");

        PlainCheck check;
        std::vector<int64_t> heard;
        ASSERT_EQ(JoinPlainSet([&](int64_t done, int64_t total) {
                                   EXPECT_EQ(total, 20000);
                                   heard.push_back(done);
                                   return 0;
                               },
                               set, sides, dir_ / "film.mkv", check), stamina::Failure{});
        EXPECT_TRUE(ReadFile(dir_ / "film.mkv") == data_);
        EXPECT_EQ(heard.back(), 20000);
        EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
        ASSERT_EQ(check.Checks.size(), sides[0].Lines.size());
        EXPECT_TRUE(check.AllMatch());
        EXPECT_EQ(check.Crc, static_cast<uint32_t>(DxFileCRC32(dir_ / "film.mkv").Value));
        EXPECT_EQ(SideFileVerdict(set, sides, check), "verified: " + side);
        EXPECT_EQ(PieceSumVerdict(check, 4), c.PieceLines ? "OK (" + side + ")" : "");

        // Checking reads the same digests without writing anything.
        PlainCheck read;
        ASSERT_EQ(CheckPlainSet({}, set, sides, read), stamina::Failure{});
        EXPECT_TRUE(read.AllMatch());
        EXPECT_EQ(read.Crc, check.Crc);
        EXPECT_EQ(read.Checks.front().Found, check.Checks.front().Found);
    }
}

// A set that breaks the rules of a piece set is refused before anything is written,
// naming the piece at fault.
TEST_F(PlainSetTest, BrokenSetsAreRefusedNamingThePiece) {
    MakeSet("film", 10000, 2000);   // five pieces
    struct Case {
        const char* Title;
        std::function<void()> Break, Mend;
        int Code;
        const char* Piece;
    };
    const std::string p2 = dir_ / "film.002", p3 = dir_ / "film.003", p5 = dir_ / "film.005";
    const std::string kept2 = ReadFile(p2);
    const std::vector<Case> cases = {
        {"a gap", [&] { ASSERT_EQ(::rename(p3.c_str(), (dir_ / "aside").c_str()), 0); },
         [&] { ASSERT_EQ(::rename((dir_ / "aside").c_str(), p3.c_str()), 0); }, kPlainSetGap, "film.003"},
        {"a short middle piece", [&] { ASSERT_EQ(::truncate(p2.c_str(), 1999), 0); },
         [&] { WriteFile(p2, kept2); }, kPlainPieceSize, "film.002"},
        {"a long middle piece", [&] { ASSERT_EQ(::truncate(p3.c_str(), 2001), 0); },
         [&] { ASSERT_EQ(::truncate(p3.c_str(), 2000), 0); }, kPlainPieceSize, "film.003"},
        {"a larger last piece", [&] { ASSERT_EQ(::truncate(p5.c_str(), 2001), 0); },
         [&] { ASSERT_EQ(::truncate(p5.c_str(), 2000), 0); }, kPlainPieceSize, "film.005"},
        {"a folder for a piece",
         [&] {
             ASSERT_EQ(::rename(p2.c_str(), (dir_ / "aside").c_str()), 0);
             ASSERT_EQ(::mkdir(p2.c_str(), 0755), 0);
         },
         [&] {
             ASSERT_EQ(::rmdir(p2.c_str()), 0);
             ASSERT_EQ(::rename((dir_ / "aside").c_str(), p2.c_str()), 0);
         },
         kIsAFolder, "film.002"},
        {"a pipe for a piece",
         [&] {
             ASSERT_EQ(::rename(p2.c_str(), (dir_ / "aside").c_str()), 0);
             ASSERT_EQ(::mkfifo(p2.c_str(), 0644), 0);
         },
         [&] {
             ASSERT_EQ(::unlink(p2.c_str()), 0);
             ASSERT_EQ(::rename((dir_ / "aside").c_str(), p2.c_str()), 0);
         },
         kNotARegularFile, "film.002"},
        {"a link to nowhere for a piece",
         [&] {
             ASSERT_EQ(::rename(p3.c_str(), (dir_ / "aside").c_str()), 0);
             ASSERT_EQ(::symlink("nowhere", p3.c_str()), 0);
         },
         [&] {
             ASSERT_EQ(::unlink(p3.c_str()), 0);
             ASSERT_EQ(::rename((dir_ / "aside").c_str(), p3.c_str()), 0);
         },
         kFileNotFound, "film.003"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Title);
        c.Break();
        for (const char* asked : {"film.001", "film.004"}) {
            PlainSet set;
            EXPECT_EQ(FindPlainSet(dir_ / asked, set), (stamina::Failure{c.Code, dir_ / c.Piece}));
            EXPECT_EQ(set.Count(), 0);
        }
        c.Mend();
    }
    PlainSet set;
    ASSERT_EQ(FindPlainSet(dir_ / "film.003", set), stamina::Failure{});
    EXPECT_EQ(set.Count(), 5);
    EXPECT_EQ(set.Base, dir_ / "film");
    EXPECT_EQ(set.Pieces[4], dir_ / "film.005");

    // A piece that is a link to a file elsewhere is read through the link.
    ASSERT_EQ(::rename(p2.c_str(), (dir_ / "src/kept").c_str()), 0);
    ASSERT_EQ(::symlink("src/kept", p2.c_str()), 0);
    std::vector<SideFile> sides;
    Find("film", set, sides);
    PlainCheck check;
    ASSERT_EQ(JoinPlainSet({}, set, sides, dir_ / "film", check), stamina::Failure{});
    EXPECT_TRUE(ReadFile(dir_ / "film") == data_);
}

// Files that are no plain set: a lone piece, other numbers, our own split pieces.
// Sets numbered from ".000" and sets that number on past ".999" (".1000", ...) are
// read whole from any of their pieces; none is left out.
TEST_F(PlainSetTest, SetsFromZeroAndPastNineNineNineAreWhole) {
    WriteFile(dir_ / "zero.000", "ab");
    WriteFile(dir_ / "zero.001", "cd");
    WriteFile(dir_ / "zero.002", "e");
    for (const char* name : {"zero.000", "zero.001", "zero.002"}) {
        SCOPED_TRACE(name);
        PlainSet set;
        ASSERT_EQ(FindPlainSet(dir_ / name, set), stamina::Failure{});
        EXPECT_EQ(set.First, 0);
        EXPECT_EQ(set.Pieces, (Names{dir_ / "zero.000", dir_ / "zero.001", dir_ / "zero.002"}));
        EXPECT_EQ(set.Size, 5);
    }
    for (int i = 1; i <= 1002; ++i) WriteFile(dir_ / ("long" + PieceExtension(i)), i == 1002 ? "z" : "xy");
    PlainSet set;
    ASSERT_EQ(FindPlainSet(dir_ / "long.1001", set), stamina::Failure{});
    ASSERT_EQ(set.Count(), 1002);
    EXPECT_EQ(set.Pieces[999], dir_ / "long.1000");
    EXPECT_EQ(set.Size, 2 * 1001 + 1);
    PlainCheck check;
    ASSERT_EQ(JoinPlainSet({}, set, {}, dir_ / "long", check), stamina::Failure{});
    EXPECT_EQ(ReadFile(dir_ / "long").size(), 2003u);
    // A gap past ".999" is a gap like any other.
    ::unlink((dir_ / "long.1000").c_str());
    EXPECT_EQ(FindPlainSet(dir_ / "long.001", set), (stamina::Failure{kPlainSetGap, dir_ / "long.1000"}));
}

// A checksum file that names a ".000" the set lost, or a line about the whole file
// in one side file beside another that lists only some pieces.
TEST_F(PlainSetTest, SideFilesKnowALostZeroAndAWholeLineCoversAPartialList) {
    WriteFile(dir_ / "z.000", "ab");
    WriteFile(dir_ / "z.001", "cd");
    WriteFile(dir_ / "z.002", "e");
    WriteFile(dir_ / "z.sfv", "z.000 00000000\nz.001 00000000\nz.002 00000000\n");
    ASSERT_EQ(::unlink((dir_ / "z.000").c_str()), 0);
    PlainSet set;
    ASSERT_EQ(FindPlainSet(dir_ / "z.001", set), stamina::Failure{});
    std::vector<SideFile> sides;
    EXPECT_EQ(FindSideFiles(set, sides), (stamina::Failure{kPlainSetGap, dir_ / "z.000"}));

    ::unlink((dir_ / "z.sfv").c_str());
    WriteFile(dir_ / "z.sfv", "z.001 00000000\n");
    WriteFile(dir_ / "z.md5", std::string(32, '0') + "  z\n");
    ASSERT_EQ(FindSideFiles(set, sides), stamina::Failure{}) << "z.md5's whole-file line covers z.002";
    EXPECT_EQ(sides.size(), 2u);
}

TEST_F(PlainSetTest, WhatIsNoPlainSet) {
    MakeSet("film", 3000, 2000);
    WriteFile(dir_ / "lone.001", "x");
    WriteFile(dir_ / "four.0001", "x");
    WriteFile(dir_ / "four.0002", "x");
    WriteFile(dir_ / "loneZero.000", "x");
    WriteFile(dir_ / "short.0999", "x");   // no leading zero past three digits
    WriteFile(dir_ / "short.1000", "x");
    WriteFile(dir_ / "year.2024", "x");     // past ".999" only after it
    WriteFile(dir_ / ".001", "x");
    WriteFile(dir_ / ".002", "x");
    WriteFile(dir_ / "FILM.003", "x");   // another name on Linux
    ASSERT_EQ(::mkdir((dir_ / "box.001").c_str(), 0755), 0);
    WriteFile(dir_ / "box.002", "x");
    const std::string own = dir_ / "own.bin";
    WriteFile(own, RandomBytes(3000, 3));
    ASSERT_EQ(WriteSplitPiece({}, 2000, 1, own, dir_ / "own"), stamina::Failure{});
    ASSERT_EQ(WriteSplitPiece({}, 2000, 2, own, dir_ / "own"), stamina::Failure{});
    // One of our sets whose first piece lost its header is still no plain set.
    for (int piece = 1; piece <= 2; ++piece) ASSERT_EQ(WriteSplitPiece({}, 2000, piece, own, dir_ / "wiped"), stamina::Failure{});
    std::string wiped = ReadFile(dir_ / "wiped.001");
    std::fill(wiped.begin(), wiped.begin() + 512, '\0');
    WriteFile(dir_ / "wiped.001", wiped);
    PlainSet ours;
    EXPECT_EQ(FindPlainSet(dir_ / "wiped.001", ours), (stamina::Failure{kNotAPieceSet, dir_ / "wiped.002"}));

    for (const char* name : {"lone.001", "four.0001", "loneZero.000", "short.0999", "year.2024", ".001", "own.001", "own.002", "film"}) {
        SCOPED_TRACE(name);
        PlainSet set;
        EXPECT_EQ(FindPlainSet(dir_ / name, set).Code, kNotAPieceSet);
    }
    PlainSet set;
    ASSERT_EQ(FindPlainSet(dir_ / "film.002", set), stamina::Failure{});
    EXPECT_EQ(set.Count(), 2) << "FILM.003 is not of the set";

    const std::vector<std::pair<const char*, bool>> pieces = {
        {"film.001", true}, {"film.002", true}, {"lone.001", true}, {"own.001", false},
        {"own.002", false}, {"box.001", false}, {"four.0001", false}, {"year.2024", false}, {"film", false}};
    for (const auto& [name, plain] : pieces) EXPECT_EQ(IsPlainPiece(dir_ / name), plain) << name;
    const std::vector<std::pair<const char*, bool>> starts = {
        {"film.001", true}, {"film.002", false}, {"lone.001", false}, {"own.001", false}, {"box.001", false},
        {"wiped.001", false}};
    for (const auto& [name, start] : starts) EXPECT_EQ(IsPlainSetStart(dir_ / name), start) << name;
}

// A line that does not match fails the join naming the piece, or the checksum file for
// the whole file's line; nothing is left under the target's name or a partial one.
TEST_F(PlainSetTest, AMismatchNamesThePieceOrTheSideFileAndLeavesNoTarget) {
    MakeSet("film", 10000, 3000);
    std::string sfv;
    for (const std::string& piece : Pieces("film", 4)) sfv += piece + " " + CrcOf("", piece) + "\n";
    WriteFile(dir_ / "film.sfv", sfv);
    RunInto("src", "../film.sha256", {"sha256sum", "film"});
    const Names before = FolderNames(dir_.Path());

    // One byte of the third piece changed: its line and the whole file's line fail.
    std::string third = ReadFile(dir_ / "film.003");
    third[100] = static_cast<char>(third[100] ^ 1);
    WriteFile(dir_ / "film.003", third);
    PlainSet set;
    std::vector<SideFile> sides;
    Find("film", set, sides);
    PlainCheck check;
    EXPECT_EQ(JoinPlainSet({}, set, sides, dir_ / "film", check), (stamina::Failure{kChecksumMismatch, dir_ / "film.003"}));
    EXPECT_EQ(FolderNames(dir_.Path()), before);
    EXPECT_EQ(SideFileVerdict(set, sides, check), "film.003 does not match film.sfv");
    EXPECT_EQ(PieceSumVerdict(check, 3), "Does not match film.sfv");
    EXPECT_EQ(PieceSumVerdict(check, 2), "OK (film.sfv)");
    EXPECT_FALSE(check.AllMatch());

    // Without the piece lines only the whole file's line is left to fail.
    ASSERT_EQ(::unlink((dir_ / "film.sfv").c_str()), 0);
    Find("film", set, sides);
    EXPECT_EQ(JoinPlainSet({}, set, sides, dir_ / "film", check), (stamina::Failure{kChecksumMismatch, dir_ / "film.sha256"}));
    EXPECT_EQ(SideFileVerdict(set, sides, check), "film does not match film.sha256");
    EXPECT_EQ(PieceSumVerdict(check, 3), "");
    EXPECT_EQ(FolderNames(dir_.Path()).size(), before.size() - 1);
    EXPECT_FALSE(FileExists(dir_ / "film"));

    // Checking reports the same without failing.
    ASSERT_EQ(CheckPlainSet({}, set, sides, check), stamina::Failure{});
    EXPECT_EQ(SideFileVerdict(set, sides, check), "film does not match film.sha256");

    // A set that lost its last pieces is found short, but its checksum file knows.
    for (const char* name : {"film.004", "film.003"}) ASSERT_EQ(::unlink((dir_ / name).c_str()), 0);
    RunInto("", "film.md5", {"md5sum", "film.001", "film.002"});
    WriteFile(dir_ / "film.md5", ReadFile(dir_ / "film.md5") + std::string(32, '0') + "  film.004\n");
    ASSERT_EQ(FindPlainSet(dir_ / "film.001", set), stamina::Failure{});
    EXPECT_EQ(FindSideFiles(set, sides), (stamina::Failure{kPlainSetGap, dir_ / "film.003"}));
}

// Without a checksum file the join goes on and says it did not verify.
TEST_F(PlainSetTest, NoSideFileJoinsUnverified) {
    MakeSet("film.tar", 5000, 2048);
    PlainSet set;
    std::vector<SideFile> sides;
    Find("film.tar", set, sides);
    EXPECT_TRUE(sides.empty());
    EXPECT_EQ(PlainTargetName(set, sides), "film.tar");
    PlainCheck check;
    ASSERT_EQ(JoinPlainSet({}, set, sides, dir_ / "film.tar", check), stamina::Failure{});
    EXPECT_TRUE(ReadFile(dir_ / "film.tar") == data_);
    EXPECT_FALSE(check.Checked());
    EXPECT_EQ(SideFileVerdict(set, sides, check), "not verified: no checksum file");
}

// What checksum files write besides clean lines: CRLF ends, a byte order mark,
// comments, upper-case hexadecimal, folder parts, "*" for binary reads and lines about
// other files; the digests are kept in lower case.
TEST_F(PlainSetTest, SideFilesAreReadAsTheirToolsWriteThem) {
    WriteFile(dir_ / "f.001", "ab");
    WriteFile(dir_ / "f.002", "c");
    const std::string md5 = std::string(32, 'A'), sha1 = std::string(40, 'b');
    WriteFile(dir_ / "f.crc",
              "\xEF\xBB\xBF" "FileName=..\\x\\..\\dir/F Final.bin\r\nSIZE= 3 \r\nCrc32=352441C2\r\n\r\n");
    // A Windows path is read by its name; a line about a file of the same name in
    // another folder is about another file.
    WriteFile(dir_ / "f.sfv", "; a comment\r\n\r\n./f.001 5A6B7C8D\r\nelse.bin 00000000\r\n  C:\\dl\\f.002\t0000abcd \r\n"
                              "sub/f.002 11111111\r\n");
    WriteFile(dir_ / "f.md5", "# made today\n" + md5 + " *f.001\n" + md5 + "  F Final.bin\n" + md5 + "  other\n");
    WriteFile(dir_ / "f.sha1", std::string(40, '9') + "  /abs/f\n" + sha1 + "  " + dir_ / "f" + "\n");
    PlainSet set;
    std::vector<SideFile> sides;
    Find("f", set, sides);
    ASSERT_EQ(sides.size(), 4u);
    EXPECT_EQ(sides[0].Path, dir_ / "f.crc");
    ASSERT_EQ(sides[0].Lines.size(), 1u);
    EXPECT_EQ(sides[0].Lines[0].Name, "F Final.bin");
    EXPECT_EQ(sides[0].Lines[0].Piece, 0);
    EXPECT_EQ(sides[0].Lines[0].Size, 3);
    EXPECT_EQ(sides[0].Lines[0].Digest, "352441c2");
    ASSERT_EQ(sides[1].Lines.size(), 2u);
    EXPECT_EQ(sides[1].Kind, SumKind::Crc32);
    EXPECT_EQ(sides[1].Lines[0].Piece, 1);
    EXPECT_EQ(sides[1].Lines[0].Digest, "5a6b7c8d");
    EXPECT_EQ(sides[1].Lines[1].Name, "f.002");
    EXPECT_EQ(sides[1].Lines[1].Piece, 2);
    ASSERT_EQ(sides[2].Lines.size(), 2u);
    EXPECT_EQ(sides[2].Kind, SumKind::Md5);
    EXPECT_EQ(sides[2].Lines[0].Piece, 1);
    EXPECT_EQ(sides[2].Lines[1].Piece, 0) << "the .crc file's name is the whole file's";
    EXPECT_EQ(sides[2].Lines[1].Digest, std::string(32, 'a'));
    ASSERT_EQ(sides[3].Lines.size(), 1u);
    EXPECT_EQ(sides[3].Kind, SumKind::Sha1);
    EXPECT_EQ(sides[3].Lines[0].Piece, 0);
    EXPECT_EQ(sides[3].Lines[0].Size, -1);
    EXPECT_EQ(PlainTargetName(set, sides), "F Final.bin");

    // The CRC-32 of "abc" matches the .crc file; its size line is checked too.
    PlainCheck check;
    ASSERT_EQ(CheckPlainSet({}, set, sides, check), stamina::Failure{});
    ASSERT_EQ(check.Checks.size(), 6u);
    EXPECT_TRUE(check.Checks[0].Match());
    EXPECT_EQ(check.Checks[0].Found, "352441c2");
    EXPECT_EQ(check.Checks[2].Found, "06b9df6f") << "the CRC-32 of the second piece alone";
    EXPECT_EQ(check.Checks[4].Found, "900150983cd24fb0d6963f7d28e17f72") << "MD5 of abc";
    EXPECT_EQ(check.Checks[5].Found, "a9993e364706816aba3e25717850c26c9cd0d89d") << "SHA-1 of abc";
    WriteFile(dir_ / "f.crc", "filename=f\nsize=4\ncrc32=352441C2\n");
    // Its "F Final.bin" line no longer names the whole file: it would list f.001 alone.
    ::unlink((dir_ / "f.md5").c_str());
    Find("f", set, sides);
    ASSERT_EQ(CheckPlainSet({}, set, sides, check), stamina::Failure{});
    EXPECT_FALSE(check.Checks[0].Match()) << "the size line does not match";
}

// A checksum file that is not of its kind, says nothing of the set or is too large to
// be one is refused by name.
TEST_F(PlainSetTest, InvalidSideFilesAreRefusedByName) {
    WriteFile(dir_ / "f.001", "ab");
    WriteFile(dir_ / "f.002", "c");
    const std::string sha = std::string(64, '0');
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"f.sha256", sha + "  other.bin\n" + sha + "  f.003\n"},
        {"f.sha256", "garbage\n"},
        {"f.sha256", sha.substr(1) + "  f\n"},
        {"f.sha256", std::string(63, '0') + "g  f\n"},
        {"f.md5", sha + "  f\n"},
        {"f.sha1", ""},
        {"f.sha256", "\\" + sha + "  f\\q\n"},
        {"f.sha256", sha + "  f\n" + std::string(1 << 20, '#')},
        {"f.sfv", "f.001\n"},
        {"f.sfv", "f.001 1234567\n"},
        {"f.crc", "filename=f\nsize=3\n"},
        {"f.crc", "filename=f\nsize=three\ncrc32=00000000\n"},
        {"f.crc", "crc32=00000000\ncrc32=00000000\n"},
        {"f.crc", "filename f\ncrc32=00000000\n"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name + ": " + text.substr(0, 80));
        WriteFile(dir_ / name, text);
        PlainSet set;
        std::vector<SideFile> sides;
        ASSERT_EQ(FindPlainSet(dir_ / "f.001", set), stamina::Failure{});
        EXPECT_EQ(FindSideFiles(set, sides), (stamina::Failure{kChecksumFileInvalid, dir_ / name}));
        EXPECT_TRUE(sides.empty());
        ASSERT_EQ(::unlink((dir_ / name).c_str()), 0);
    }
    // A folder, or a link to nowhere, where a checksum file would be.
    ASSERT_EQ(::mkdir((dir_ / "f.md5").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("nowhere", (dir_ / "f.sfv").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir_ / "f.crc").c_str(), 0644), 0);
    PlainSet set;
    std::vector<SideFile> sides;
    ASSERT_EQ(FindPlainSet(dir_ / "f.001", set), stamina::Failure{});
    for (const char* name : {"f.crc", "f.sfv", "f.md5"}) {
        EXPECT_EQ(FindSideFiles(set, sides).File, dir_ / name);
        ASSERT_EQ(::remove((dir_ / name).c_str()), 0);
    }
}

// The name a .crc file gives is used only where it is a plain name that is none of
// the set's own files.
TEST_F(PlainSetTest, TheTargetNameFromACrcFileStaysInTheFolder) {
    WriteFile(dir_ / "f.001", "ab");
    WriteFile(dir_ / "f.002", "c");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"filename=Film 2.mkv", "Film 2.mkv"}, {"filename=../../etc/passwd", "passwd"},
        {"filename=f.002", "f"},               {"filename=f.crc", "f"},
        {"filename=..", "f"},                  {"filename=dir/", "f"},
        {"filename=", "f"},                    {"filename=a\x1b[2Jb", "f"},
        {"filename=" + std::string(256, 'n'), "f"}, {"size=3", "f"},
    };
    for (const auto& [line, name] : cases) {
        SCOPED_TRACE(line);
        WriteFile(dir_ / "f.crc", line + "\ncrc32=352441c2\n");
        PlainSet set;
        std::vector<SideFile> sides;
        Find("f", set, sides);
        EXPECT_EQ(PlainTargetName(set, sides), name);
    }
}

// Names the shell and the sum programs treat specially join like any other.
TEST_F(PlainSetTest, OddNamesJoin) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a b  c.bin", ".sha256"},  {"-n.bin", ".sha256"},    {"*?[x].bin", ".sha256"},
        {"it's \"q\"", ".sha256"},  {"bad\xff\xfe.bin", ".md5"}, {"back\\slash", ".sha256"},
        {"new\nline", ".sha1"},     {std::string(251, 'n'), ".md5"},
    };
    int n = 0;
    for (const auto& [name, extension] : cases) {
        SCOPED_TRACE(name);
        UseFolder("case " + std::to_string(++n));
        MakeSet(name, 7000, 3000, static_cast<uint32_t>(n));
        const std::string program = extension == ".md5" ? "md5sum" : extension == ".sha1" ? "sha1sum" : "sha256sum";
        Names argv = {program, "--"};
        for (const std::string& piece : Pieces(name, 3)) argv.push_back(piece);
        RunInto("", name + extension, argv);
        PlainSet set;
        std::vector<SideFile> sides;
        Find(name, set, sides);
        ASSERT_EQ(sides.size(), 1u);
        EXPECT_EQ(sides[0].Lines.size(), 3u);
        EXPECT_EQ(PlainTargetName(set, sides), name);
        PlainCheck check;
        ASSERT_EQ(JoinPlainSet({}, set, sides, dir_ / name, check), stamina::Failure{});
        EXPECT_TRUE(ReadFile(dir_ / name) == data_);
        EXPECT_TRUE(check.AllMatch());
        EXPECT_EQ(IsPlainSetStart(dir_ / name + ".001"), true);
    }
}

// The target is never one of the pieces, through a link or not; a link planted at the
// target's name is replaced, not written through.
TEST_F(PlainSetTest, TheTargetNeverDestroysAPieceOrALink) {
    MakeSet("film", 5000, 2000);
    PlainSet set;
    std::vector<SideFile> sides;
    Find("film", set, sides);
    const Names pieces = Pieces("film", 3);
    ASSERT_EQ(::symlink("film.001", (dir_ / "soft").c_str()), 0);
    ASSERT_EQ(::link((dir_ / "film.003").c_str(), (dir_ / "hard").c_str()), 0);
    PlainCheck check;
    for (const char* target : {"film.002", "soft", "hard"}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(JoinPlainSet({}, set, sides, dir_ / target, check), (stamina::Failure{kTargetIsPiece, dir_ / target}));
    }
    EXPECT_TRUE(ReadFile(dir_ / "film.001") + ReadFile(dir_ / "film.002") + ReadFile(dir_ / "film.003") == data_);

    // A link under the target's name stays, and so does what it points at.
    WriteFile(dir_ / "victim", "keep me");
    ASSERT_EQ(::symlink((dir_ / "victim").c_str(), (dir_ / "film").c_str()), 0);
    EXPECT_EQ(JoinPlainSet({}, set, sides, dir_ / "film", check), (stamina::Failure{kNotARegularFile, dir_ / "film"}));
    struct stat st {};
    ASSERT_EQ(::lstat((dir_ / "film").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile(dir_ / "victim"), "keep me");
}

// Stopped at any point, even after the last byte was read back, the join leaves the
// old target as it was and nothing else behind.
TEST_F(PlainSetTest, CancelLeavesTheOldTarget) {
    MakeSet("film", 5000, 2000);
    RunInto("src", "../film.md5", {"md5sum", "film"});
    PlainSet set;
    std::vector<SideFile> sides;
    Find("film", set, sides);
    WriteFile(dir_ / "film", "old");
    const Names before = FolderNames(dir_.Path());
    for (int64_t stopAt : {int64_t{0}, int64_t{2000}, int64_t{5000}, int64_t{10000}}) {
        SCOPED_TRACE(stopAt);
        PlainCheck check;
        EXPECT_EQ(JoinPlainSet([&](int64_t done, int64_t) { return done >= stopAt ? 1 : 0; }, set, sides, dir_ / "film",
                               check).Code, kOperationAborted);
        EXPECT_EQ(ReadFile(dir_ / "film"), "old");
        EXPECT_EQ(FolderNames(dir_.Path()), before);
    }
}

// A piece that changed after the set was found is named; nothing is written.
TEST_F(PlainSetTest, APieceChangedSinceFindingIsNamed) {
    MakeSet("film", 5000, 2000);
    PlainSet set;
    std::vector<SideFile> sides;
    Find("film", set, sides);
    const Names before = FolderNames(dir_.Path());
    struct Case {
        const char* Piece;
        off_t Size;
    };
    for (const Case& c : {Case{"film.002", 2001}, Case{"film.003", 999}, Case{"film.001", 0}}) {
        SCOPED_TRACE(c.Piece);
        const std::string path = dir_ / c.Piece;
        const std::string kept = ReadFile(path);
        ASSERT_EQ(::truncate(path.c_str(), c.Size), 0);
        PlainCheck check;
        EXPECT_EQ(JoinPlainSet({}, set, sides, dir_ / "film", check), (stamina::Failure{kFileChanged, path}));
        EXPECT_EQ(CheckPlainSet({}, set, sides, check).File, path);
        EXPECT_EQ(FolderNames(dir_.Path()), before);
        WriteFile(path, kept);
    }
    ASSERT_EQ(::unlink(set.Pieces[1].c_str()), 0);
    PlainCheck check;
    EXPECT_EQ(JoinPlainSet({}, set, sides, dir_ / "film", check), (stamina::Failure{kFileNotFound, set.Pieces[1]}));
}

// A disk that fills half-way: the old target stays as it was, no partial file is left,
// and the failure names the target.
TEST_F(PlainSetTest, DiskFullKeepsTheOldTarget) {
    SmallDisk disk(1 << 20);
    if (!disk.Mounted()) GTEST_SKIP() << "needs a tmpfs of its own";
    MakeSet("film", 3 << 20, 1 << 20);
    PlainSet set;
    std::vector<SideFile> sides;
    Find("film", set, sides);
    WriteFile(disk / "film", "old");
    PlainCheck check;
    EXPECT_EQ(JoinPlainSet({}, set, sides, disk / "film", check), (stamina::Failure{kDiskFull, disk / "film"}));
    EXPECT_EQ(ReadFile(disk / "film"), "old");
    EXPECT_EQ(FolderNames(disk.Path()), Names{"film"});
}

// QuickSplit's pieces carry the file's CRC-32 in a ".crc" file under the original
// name, which the join takes as its target and checks against.
TEST_F(PlainSetTest, QuickSplitsCrcFileChecksTheJoin) {
    data_ = RandomBytes(25000, 5);
    WriteFile(dir_ / "film.tar.gz", data_);
    ASSERT_EQ(::mkdir((dir_ / "out").c_str(), 0755), 0);
    const QuickOutputs outputs = PlanQuickOutputs(dir_ / "film.tar.gz", dir_ / "out/", 10000);
    EXPECT_EQ(outputs.Crc, dir_ / "out/film.crc");
    EXPECT_TRUE(outputs.Notes.empty());
    int count = 0;
    ASSERT_EQ(QuickSplitFile(dir_ / "film.tar.gz", outputs, 10000, {}, count, {}), stamina::Failure{});
    EXPECT_EQ(ReadFile(dir_ / "out/film.crc"),
              "filename=film.tar.gz\r\nsize=25000\r\ncrc32=" + CrcOf("", "film.tar.gz") + "\r\n");

    PlainSet set;
    std::vector<SideFile> sides;
    Find("out/film", set, sides);
    ASSERT_EQ(set.Count(), 3);
    ASSERT_EQ(sides.size(), 1u);
    EXPECT_EQ(sides[0].Lines[0].Size, 25000);
    const std::string name = PlainTargetName(set, sides);
    EXPECT_EQ(name, "film.tar.gz");
    PlainCheck check;
    ASSERT_EQ(JoinPlainSet({}, set, sides, dir_ / "out/" + name, check), stamina::Failure{});
    EXPECT_TRUE(ReadFile(dir_ / "out/film.tar.gz") == data_);
    EXPECT_EQ(SideFileVerdict(set, sides, check), "verified: film.crc");

    // A name that does not fit on one line is written so that the file stays readable.
    EXPECT_EQ(CrcSideFileText("a\nb\r.bin", 3, 0xABC), "filename=a_b_.bin\r\nsize=3\r\ncrc32=00000ABC\r\n");
}

// Killed half-way, a join leaves the old target as it was and at most its marked
// partial file, which the next join clears.
TEST_F(PlainSetTest, AKilledJoinLeavesTheOldTarget) {
    MakeSet("film", 4 << 20, 1 << 20);
    PlainSet set;
    std::vector<SideFile> sides;
    Find("film", set, sides);
    WriteFile(dir_ / "film", "old");
    const Names before = FolderNames(dir_.Path());
    int status = 0;
    ASSERT_TRUE(testing_support::KillWhenStalled(
        [&](const std::function<void()>& stall) {
            PlainCheck check;
            JoinPlainSet([&](int64_t done, int64_t) {
                if (done > (3 << 20)) stall();
                return 0;
            }, set, sides, dir_ / "film", check);
            ::_exit(0);
        },
        status));
    EXPECT_EQ(ReadFile(dir_ / "film"), "old");
    Names left = FolderNames(dir_.Path());
    std::erase_if(left, [](const std::string& name) { return name.starts_with(".film.vtrl-partial-"); });
    EXPECT_EQ(left, before);
    PlainCheck check;
    ASSERT_EQ(JoinPlainSet({}, set, sides, dir_ / "film", check), stamina::Failure{});
    EXPECT_TRUE(ReadFile(dir_ / "film") == data_);
    EXPECT_EQ(FolderNames(dir_.Path()), before);
}

// Two joins into one target at once: each writes its own partial file and the target
// ends whole.
TEST_F(PlainSetTest, TwoJoinsAtOnceEndWhole) {
    MakeSet("film", 3 << 20, 1 << 20);
    PlainSet set;
    std::vector<SideFile> sides;
    Find("film", set, sides);
    const Names before = FolderNames(dir_.Path());
    Failure results[2] = {Failure{kReadFailed}, Failure{kReadFailed}};
    std::thread other([&] {
        PlainCheck check;
        results[1] = JoinPlainSet({}, set, sides, dir_ / "film", check);
    });
    PlainCheck check;
    results[0] = JoinPlainSet({}, set, sides, dir_ / "film", check);
    other.join();
    EXPECT_EQ(results[0], Failure{});
    EXPECT_EQ(results[1], Failure{});
    EXPECT_TRUE(ReadFile(dir_ / "film") == data_);
    Names expected = before;
    expected.push_back("film");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderNames(dir_.Path()), expected);
}

}  // namespace
