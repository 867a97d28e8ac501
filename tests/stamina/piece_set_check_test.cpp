// A piece's whole header read back, a piece's data checked, names and dates of headers.
#include "forged_piece.h"
#include "failure_print.h"
#include "piece_set_check.h"
#include "set_names.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <utility>
#include <vector>

using namespace stamina;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// A 512-byte header and 1000 data bytes, so 2500 bytes make pieces of 1000, 1000 and 500.
constexpr int64_t kPieceSize = 512 + 1000;

// 2500 bytes of `seed` in `folder`/`file`, split into three pieces `base`.001 to .003.
std::string SplitThree(const TempDir& dir, const std::string& file, uint32_t seed, const std::string& base) {
    // Handed back to the caller, which cuts slices from it to work out the expected checksums.
    const std::string data = testing_support::RandomBytes(2500, seed);
    WriteFile(dir / file, data);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(WriteSplitPiece(nullptr, kPieceSize, i, dir / file, dir / base), stamina::Failure{});
    return data;
}

// DxFileCRC32 takes a path, so the bytes go through crc.tmp in the test's folder, overwritten on
// each call.
uint32_t CrcOf(const TempDir& dir, const std::string& bytes) {
    WriteFile(dir / "crc.tmp", bytes);
    return static_cast<uint32_t>(DxFileCRC32(dir / "crc.tmp").Value);
}

// Days since 1899-12-30 of a wall-clock time, as a header counts them.
double Days(int year, int month, int day, int hour, int minute, double second) {
    struct tm wall {};
    wall.tm_year = year - 1900, wall.tm_mon = month - 1, wall.tm_mday = day;
    wall.tm_hour = hour, wall.tm_min = minute;
    // timegm reads the fields as UTC, so the machine's time zone plays no part, and 25569 is the
    // day number of 1970-01-01. The seconds are added outside the struct to keep their fraction.
    // 1980-01-01 00:00 is 3652 days later and gives 29221.0.
    return 25569.0 + (static_cast<double>(::timegm(&wall)) + second) / 86400.0;
}

}  // namespace

TEST(PieceInfo, EveryFieldOfTheHeaderIsRead) {
    TempDir dir;
    const std::string data = SplitThree(dir, "movie.mkv", 5, "movie");
    PieceInfo info;
    ASSERT_EQ(ReadPieceInfo(dir / "movie.002", info), stamina::Failure{});
    EXPECT_EQ(info.Record.PieceNumber, 2);
    EXPECT_EQ(info.Record.PieceCount, 3);
    EXPECT_EQ(info.Record.Reserved0, 1);
    EXPECT_EQ(StoredName(info.Record), "movie.mkv");
    EXPECT_EQ(info.OriginalSize, 2500);
    // (2 - 1) * 1000: the offset counts data bytes of the original, without headers.
    EXPECT_EQ(info.DataOffset, 1000);
    EXPECT_EQ(info.DataLength, 1000);
    EXPECT_EQ(info.PieceSize, kPieceSize);
    EXPECT_EQ(info.WholeCrc, CrcOf(dir, data));
    // Covers just bytes 1000 to 1999 of the original, where WholeCrc covers all 2500.
    EXPECT_EQ(info.DataCrc, CrcOf(dir, data.substr(1000, 1000)));
    ASSERT_EQ(ReadPieceInfo(dir / "movie.003", info), stamina::Failure{});
    EXPECT_EQ(info.DataLength, 500) << "the last piece holds the rest";
    EXPECT_EQ(info.DataCrc, CrcOf(dir, data.substr(2000)));
}

TEST(PieceInfo, AFileThatIsNoPieceIsRefused) {
    TempDir dir;
    // Longer than a header, so the refusal comes from the content and not from the length.
    WriteFile(dir / "plain.001", std::string(700, 'x'));
    PieceInfo info;
    EXPECT_EQ(ReadPieceInfo(dir / "plain.001", info).Code, kNotAPiece);
    EXPECT_EQ(ReadPieceInfo(dir / "missing.001", info).Code, kFileNotFound);
}

TEST(PieceData, EachFaultOfAPieceIsNamed) {
    struct Case {
        const char* What;
        std::function<void(const TempDir&)> Spoil;   // spoils movie.002
        int Code;
    };
    const std::vector<Case> cases = {
        {"intact", [](const TempDir&) {}, kOk},
        {"a byte flipped in the data",
         [](const TempDir& dir) {
             std::string piece = ReadFile(dir / "movie.002");
             // Skips the header and flips one bit of the data. Length and header stay right, so
             // only the data checksum can tell.
             piece[512 + 700] ^= 0x01;
             WriteFile(dir / "movie.002", piece);
         },
         kPieceDamaged},
        {"cut short", [](const TempDir& dir) { ASSERT_EQ(::truncate((dir / "movie.002").c_str(), 512 + 999), 0); },
         kPieceTruncated},
        {"the third piece under the second's name",
         [](const TempDir& dir) { WriteFile(dir / "movie.002", ReadFile(dir / "movie.003")); }, kPieceOutOfOrder},
        {"the same name and date from other bytes",
         [](const TempDir& dir) {
             // A second folder lets the other set use the same file and base names; only its piece
             // 2 is copied over.
             TempDir other;
             SplitThree(other, "movie.mkv", 6, "movie");
             WriteFile(dir / "movie.002", ReadFile(other / "movie.002"));
         },
         kPieceFromAnotherSet},
        {"no piece", [](const TempDir& dir) { WriteFile(dir / "movie.002", std::string(1512, 'x')); }, kNotAPiece},
        {"gone", [](const TempDir& dir) { ASSERT_EQ(::unlink((dir / "movie.002").c_str()), 0); }, kFileNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TempDir dir;
        SplitThree(dir, "movie.mkv", 5, "movie");
        c.Spoil(dir);
        PieceInfo first;
        // Read after the spoiling, which touches movie.002 alone; this header is the reference the
        // second piece is held against.
        ASSERT_EQ(ReadPieceInfo(dir / "movie.001", first), stamina::Failure{});
        EXPECT_EQ(CheckPieceData(nullptr, dir / "movie.002", first, 2).Code, c.Code);
    }
}

TEST(PieceData, TheProgressHearsTheDataAndCanStopTheCheck) {
    TempDir dir;
    SplitThree(dir, "movie.mkv", 5, "movie");
    PieceInfo first;
    ASSERT_EQ(ReadPieceInfo(dir / "movie.001", first), stamina::Failure{});
    int64_t heard = 0;
    // Piece 3 holds 500 data bytes, so the total leaves out its header. Returning 0 lets the check
    // go on, while the 1 returned in the next call ends it.
    EXPECT_EQ(CheckPieceData([&](int64_t done, int64_t total) { heard = done; EXPECT_EQ(total, 500); return 0; },
                             dir / "movie.003", first, 3), stamina::Failure{});
    EXPECT_EQ(heard, 500);
    EXPECT_EQ(CheckPieceData([](int64_t, int64_t) { return 1; }, dir / "movie.003", first, 3).Code, kOperationAborted);
}

TEST(PieceNames, TheJoinNameIsTheLastComponentOfAPlainName) {
    const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> cases = {
        // field -> stored name, join name
        {"movie.mkv", {"movie.mkv", "movie.mkv"}},
        {"  movie.mkv  ", {"movie.mkv", "movie.mkv"}},
        {"../../etc/passwd", {"../../etc/passwd", "passwd"}},
        {"/abs/name", {"/abs/name", "name"}},
        {"..", {"..", ""}},
        {".", {".", ""}},
        {"up/..", {"up/..", ""}},
        {"folder/", {"folder/", ""}},
        {"", {"", ""}},
        {std::string("a\0b", 3), {"a", "a"}},
        {"-rf", {"-rf", "-rf"}},
    };
    for (const auto& [field, names] : cases) {
        SplitHeader header{};
        // Copies no terminator; the zeroed header supplies it. The field with a NUL inside is
        // three bytes long, and the name read from it ends at that NUL.
        std::memcpy(header.OriginalName, field.data(), field.size());
        EXPECT_EQ(StoredName(header), names.first) << field;
        EXPECT_EQ(TargetNameOf(header), names.second) << field;
    }
    SplitHeader full{};
    // All 234 bytes are taken, so reading the name has to stop at the end of the field and not run
    // on into what follows.
    std::memset(full.OriginalName, 'n', sizeof full.OriginalName);
    EXPECT_EQ(StoredName(full), std::string(234, 'n')) << "a name filling the field has no NUL";
}

TEST(PieceDates, IsoDatesShowTheWallClockToTheSecond) {
    EXPECT_EQ(IsoDate(Days(2001, 5, 6, 12, 34, 49)), "2001-05-06 12:34:49");
    EXPECT_EQ(IsoDate(Days(2001, 5, 6, 12, 34, 49.9)), "2001-05-06 12:34:49") << "cut, not rounded, as the windows show it";
    EXPECT_EQ(IsoDate(Days(1980, 1, 1, 0, 0, 0)), "1980-01-01 00:00:00");
    EXPECT_EQ(IsoDate(Days(2107, 12, 31, 23, 59, 59)), "2107-12-31 23:59:59");
    // One second before and one second after the accepted years 1980 to 2107, then a negative, a
    // NaN and an infinite value; each gives an empty text.
    for (double outside : {Days(1979, 12, 31, 23, 59, 59), Days(2108, 1, 1, 0, 0, 0), -1.0, double{NAN}, double{INFINITY}})
        EXPECT_EQ(IsoDate(outside), "") << outside;
}

TEST(PieceSet, RowsCarryTheHeadersAndCountTheirErrors) {
    TempDir dir;
    SplitThree(dir, "movie.mkv", 5, "movie");
    // Changes only the third header's name, so the file still reads as a piece but disagrees with
    // the first.
    testing_support::ForgeHeaderName(dir / "movie.003", "../other.mkv");
    // The path finds the files while the shown name labels the rows: movie.002 on disk is listed
    // as shown.002.
    const SetCheck check = CheckPieceSet(dir / "movie.001", "shown.001", PieceReach::Direct);
    ASSERT_TRUE(check.FirstIsPiece);
    ASSERT_EQ(check.Rows.size(), 3u);
    PieceInfo first;
    ASSERT_EQ(ReadPieceInfo(dir / "movie.001", first), stamina::Failure{});
    const double date = first.Record.OriginalDate;
    for (int i = 0; i < 3; ++i) {
        const SetCheckRow& row = check.Rows[static_cast<size_t>(i)];
        EXPECT_EQ(row.Name, "shown" + PieceExtension(i + 1));
        EXPECT_EQ(row.Path, dir / ("movie" + PieceExtension(i + 1)));
        EXPECT_TRUE(row.HasHeader);
        EXPECT_EQ(row.Number, i + 1);
        EXPECT_EQ(row.Count, 3);
        EXPECT_EQ(row.Date, date);
    }
    EXPECT_EQ(check.Rows[2].OriginalName, "../other.mkv");
    EXPECT_EQ(check.Rows[2].Message, "File name mismatch");
    EXPECT_EQ(check.Rows[2].Errors, 1);
    EXPECT_EQ(check.Rows[1].Errors, 0);
    EXPECT_EQ(check.Errors, 1);
    // A check has to start at piece 1; movie.002 is a sound piece and still does not count as the
    // first.
    EXPECT_FALSE(CheckPieceSet(dir / "movie.002", "movie.002", PieceReach::Direct).FirstIsPiece);
}
