// Piece sets written by an earlier release and checked in byte for byte (golden/): the
// program must go on verifying, joining and repairing them, and must still write the
// same bytes from the same file. A change of the formats shows here first.
#include "cli_checks.h"
#include "run_program.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

using clitest::CrcHex;
using clitest::Ran;
using clitest::RunVantrel;
using testing_support::FolderNames;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

const std::string kGolden = GOLDEN_FOLDER;
// The modification time the source had when the sets were written; the piece headers
// carry it (as local time, here UTC).
constexpr time_t kSourceTime = 1714564800;   // 2024-05-01 12:00:00 UTC

struct GoldenSet {
    const char* Folder;                  // under golden/, beside the source golden.bin
    const char* First;                   // the piece a join starts from
    std::vector<std::string> Make;       // the command that wrote it, after the source
};

const GoldenSet kSets[] = {
    {"ours", "golden.001", {"split", "-s", "1512"}},
    {"recovery", "golden.001", {"split", "-s", "1512", "-r", "2"}},
    {"plain", "golden.001", {"quicksplit", "-s", "1000"}},
};

std::string Source() { return ReadFile(kGolden + "/golden.bin"); }

// A copy of a golden set in a folder of its own.
void CopySet(const GoldenSet& set, const std::string& to) {
    for (const std::string& name : FolderNames(kGolden + "/" + set.Folder))
        WriteFile(to + "/" + name, ReadFile(kGolden + "/" + set.Folder + "/" + name));
}

class GoldenSets : public ::testing::TestWithParam<GoldenSet> {
protected:
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
};

TEST_P(GoldenSets, VerifyAndJoinGiveTheOriginalBack) {
    const GoldenSet& set = GetParam();
    TempDir dir;
    CopySet(set, dir.Path());
    const Ran verify = RunVantrel({"verify", dir / set.First});
    EXPECT_EQ(verify.Code, 0) << verify.Out << verify.Err;
    const Ran join = RunVantrel({"join", dir / set.First, "-o", dir / "rebuilt.bin"});
    ASSERT_EQ(join.Code, 0) << join.Err;
    EXPECT_TRUE(ReadFile(dir / "rebuilt.bin") == Source());
}

// The same file split the same way today gives the checked-in bytes, file for file.
TEST_P(GoldenSets, TheSameFileIsWrittenToTheSameBytes) {
    const GoldenSet& set = GetParam();
    TempDir dir;
    WriteFile(dir / "golden.bin", Source());
    const utimbuf times{kSourceTime, kSourceTime};
    ASSERT_EQ(::utime((dir / "golden.bin").c_str(), &times), 0);
    ::mkdir((dir / "out").c_str(), 0755);
    std::vector<std::string> args = set.Make;
    args.insert(args.begin() + 1, dir / "golden.bin");
    args.insert(args.end(), {"-o", dir / "out"});
    const Ran made = RunVantrel(args);
    ASSERT_EQ(made.Code, 0) << made.Err;
    const std::vector<std::string> names = FolderNames(kGolden + "/" + set.Folder);
    EXPECT_EQ(FolderNames(dir / "out"), names);
    for (const std::string& name : names)
        EXPECT_TRUE(ReadFile(dir / "out/" + name) == ReadFile(kGolden + "/" + set.Folder + "/" + name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Sets, GoldenSets, ::testing::ValuesIn(kSets),
                         [](const auto& info) { return std::string(info.param.Folder); });

// A lost piece and a damaged one are rebuilt from the recovery pieces to the bytes
// they had.
TEST(GoldenRecoverySet, RepairRebuildsLostAndDamagedPieces) {
    TempDir dir;
    CopySet(kSets[1], dir.Path());
    const std::string second = ReadFile(dir / "golden.002");
    std::string third = ReadFile(dir / "golden.003");
    ASSERT_EQ(::unlink((dir / "golden.002").c_str()), 0);
    third[700] = static_cast<char>(third[700] ^ 0x20);
    WriteFile(dir / "golden.003", third);
    const Ran repair = RunVantrel({"repair", dir / "golden.001"});
    ASSERT_EQ(repair.Code, 0) << repair.Out << repair.Err;
    EXPECT_TRUE(ReadFile(dir / "golden.002") == second);
    EXPECT_TRUE(ReadFile(dir / "golden.003") == ReadFile(kGolden + "/recovery/golden.003"));
}

uint64_t Field(const std::string& bytes, size_t at, size_t width) {
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) value |= uint64_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
    return value;
}

// The header of piece 1, field by field, as the format lays it out.
TEST(GoldenHeader, FieldsSitWhereTheFormatSays) {
    const std::string piece = ReadFile(kGolden + "/ours/golden.001");
    const std::string source = Source();
    ASSERT_EQ(piece.size(), 1512u);
    ASSERT_EQ(source.size(), 2600u);
    EXPECT_EQ(Field(piece, 0, 2), 1u) << "format version";
    EXPECT_EQ(Field(piece, 2, 2), 1u) << "piece number";
    EXPECT_EQ(piece.substr(4, 8), "VTRLSPLT");
    double date = 0;
    std::memcpy(&date, piece.data() + 12, sizeof date);
    EXPECT_DOUBLE_EQ(date, 25569.0 + kSourceTime / 86400.0) << "days since 1899-12-30";
    EXPECT_EQ(Field(piece, 20, 2), 3u) << "piece count";
    EXPECT_EQ(std::string(piece.data() + 22), "golden.bin");
    EXPECT_EQ(piece.substr(22 + 10, 234 - 10), std::string(224, '\0'));
    EXPECT_EQ(Field(piece, 256, 8), 2600u) << "original size";
    EXPECT_EQ(Field(piece, 264, 8), 0u) << "data offset";
    EXPECT_EQ(Field(piece, 272, 8), 1000u) << "data length";
    EXPECT_EQ(Field(piece, 280, 8), 1512u) << "piece size";
    const auto hex = [](uint64_t value) {
        char text[16];
        std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
        return std::string(text);
    };
    EXPECT_EQ(hex(Field(piece, 288, 4)), CrcHex(source.substr(0, 1000), "%08X")) << "data CRC-32";
    EXPECT_EQ(hex(Field(piece, 292, 4)), CrcHex(source, "%08X")) << "whole-file CRC-32";
    EXPECT_EQ(piece.substr(296, 212), std::string(212, '\0'));
    EXPECT_EQ(hex(Field(piece, 508, 4)), CrcHex(piece.substr(0, 508), "%08X")) << "header CRC-32";
    EXPECT_TRUE(piece.substr(512) == source.substr(0, 1000));
}

}  // namespace
