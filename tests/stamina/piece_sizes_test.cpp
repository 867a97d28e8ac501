// Piece sizes as typed: byte counts, units of 1024 and of 1000, decimals and presets.
#include "piece_sizes.h"
#include "set_names.h"
#include "stamina.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using stamina::ParsePieceSize;

// The table fixes these rules: K, M, G and T count in 1024, alone or with iB, and in 1000 with B,
// in upper or lower case. A fraction of a byte is cut, so 4.7G, which is 5046586572.8, gives
// 5046586572. A result of zero is refused, as for 0.0001K, a tenth of a byte.
TEST(PieceSizes, ParsesCountsUnitsDecimalsAndPresets) {
    const struct {
        const char* Text;
        // -1 marks a refused text. 8388608T is 2^63 and just too large, while 8388607.99999T fits
        // and is right to the last byte, which a double could not hold.
        int64_t Bytes;
    } cases[] = {
        {"1048576", 1048576},      {"513", 513},
        {"1K", 1024},              {"1k", 1024},            {"1KiB", 1024},          {"1kib", 1024},
        {"1KB", 1000},             {"1kb", 1000},           {"2M", 2097152},         {"2MiB", 2097152},
        {"2MB", 2000000},          {"3G", 3221225472},      {"3GB", 3000000000},     {"3gib", 3221225472},
        {"1T", 1099511627776},     {"1TB", 1000000000000},  {"1TiB", 1099511627776},
        {"4.7G", 5046586572},      {"4.7GB", 4700000000},   {"1.5K", 1536},          {".5K", 512},
        {"1.0009765625K", 1025},   {"1.", 1},               {"0.0001K", -1},
        {"floppy720", 728822},     {"floppy", 1457664},     {"floppy288", 2915288},  {"cd", 700000000},
        {"fat32", 4294967295},     {"dvd", 4700000000},     {"dvd-dl", 8500000000},  {"bd", 25000000000},
        {"CD", 700000000},         {"DVD-DL", 8500000000},  {"100MB", 100000000},
        {"", -1},                  {"0", -1},               {"-1", -1},              {"+5", -1},
        {"K", -1},                 {".", -1},               {"1.5", -1},             {"12X", -1},
        {"1 K", -1},               {" 1K", -1},             {"1K ", -1},             {"1KiBB", -1},
        {"1iB", -1},               {"1Ki", -1},             {"1P", -1},              {"1.2.3K", -1},
        {"dvd-", -1},              {"floppy1", -1},         {"0x10", -1},            {"1e3", -1},
        {"9223372036854775807", 9223372036854775807},       {"9223372036854775808", -1},
        {"99999999999999999999", -1},                       {"8388608T", -1},        {"8388607.99999T", 9223372036843780691},
        {"1.00000000000000000000000001K", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(ParsePieceSize(c.Text), c.Bytes) << '"' << c.Text << '"';
}

TEST(PieceSizes, PresetsAreOrderedAndEachParsesToItsBytes) {
    int64_t before = 0;
    for (const auto& preset : stamina::PieceSizePresets()) {
        // Strictly greater than the one before, starting from 0, so sizes are positive and none
        // occurs twice.
        EXPECT_GT(preset.Bytes, before) << preset.Name;
        EXPECT_EQ(ParsePieceSize(preset.Name), preset.Bytes) << preset.Name;
        before = preset.Bytes;
    }
    // Also catches an empty list, over which the loop would pass without a check.
    EXPECT_EQ(stamina::PieceSizePresets().size(), 9u);
}

// The piece that cuts a file into a count: never one piece more for an uneven size.
TEST(PieceSizes, PieceSizeForACount) {
    const struct {
        int64_t Size;
        int Count;
        // The 512-byte header plus the size divided by the count, rounded up and at least 1: 2500
        // in 7 is 357.14, so 358. A count below 1 gives 0.
        int64_t Bytes;
        // 10 bytes in 6 need 2 per piece, and 5 such pieces already hold them. -1 means that no
        // split is possible.
        int Pieces;   // what that size makes: fewer than asked only for a tiny file
    } cases[] = {
        {2500, 7, 512 + 358, 7},       {100000003, 3, 512 + 33333335, 3}, {100000003, 99, 512 + 1010102, 99},
        {99, 99, 512 + 1, 99},         {0, 1, 512 + 1, 1},                {10, 6, 512 + 2, 5},
        // No overflow for the largest size; a header cannot hold it, so no split.
        {9223372036854775807, 99, 512 + 93165374109644201, -1},           {5, 0, 0, -1},
        {5, -1, 0, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stamina::PieceSizeForCount(c.Size, c.Count), c.Bytes) << c.Size << " in " << c.Count;
        // Feeds the size just computed back in, so the two functions are held to agree.
        EXPECT_EQ(stamina::SplitPiecesForSize(c.Bytes, c.Size), c.Pieces) << c.Size << " in " << c.Count;
    }
}

TEST(SetNames, BaseNamesAndTargetNames) {
    EXPECT_EQ(stamina::SplitBaseName("movie.mkv"), "movie");
    EXPECT_EQ(stamina::SplitBaseName("a.b.c"), "a.b");
    EXPECT_EQ(stamina::SplitBaseName("archive"), "archive");
    // The forms of a set's own files, present or not.
    for (const auto& [name, own] : std::vector<std::pair<const char*, bool>>{
             {"film.003", true}, {"film.000", true}, {"film.1000", true}, {"film.r02", true}, {"film.R02", true},
             {"film.sha256", true}, {"film.SHA256", true}, {"film.crc", true}, {"film.md5", true}, {"film.sfv", true},
             {"film.sha1", true}, {"film.mkv", false}, {"film", false}, {"film.01", false}, {"film.r", false},
             {"film.rar", false}, {"films.003", false}, {"film.003.bak", false}})
        EXPECT_EQ(stamina::IsSetOwnName(name, "film"), own) << name;
    EXPECT_EQ(stamina::SplitBaseName("-x.\xff"), "-x");
    for (const char* bad : {"", ".", "..", "a/b", "/"}) EXPECT_FALSE(stamina::IsPlainFileName(bad)) << bad;
    // The explicit length keeps the NUL inside the view; as a C string it would end after the "a"
    // and pass as plain.
    EXPECT_FALSE(stamina::IsPlainFileName(std::string_view("a\0b", 3)));
    EXPECT_TRUE(stamina::IsPlainFileName("-rf"));
    EXPECT_TRUE(stamina::IsPlainFileName("\xff\xfe name"));
    stamina::SplitHeader header{};
    const char stored[] = "../x/\xff name.bin";
    std::memcpy(header.OriginalName, stored, sizeof stored);
    EXPECT_EQ(stamina::TargetNameOf(header), "\xff name.bin") << "the bytes of the name are kept as they are";
    // Five bytes include the NUL, which ends the name before the rest of the longer one still in
    // the field.
    std::memcpy(header.OriginalName, "x/..", 5);
    EXPECT_EQ(stamina::TargetNameOf(header), "");
}

TEST(SetNames, CompareTexts) {
    EXPECT_EQ(stamina::CompareResultText("1E10A0B3", "1e10a0b3"), "CRC32 values are equal: 1E10A0B3");
    EXPECT_EQ(stamina::CompareResultText("1E10A0B3", "1E10A0B4"), "CRC32 values are not equal: 1E10A0B3  1E10A0B4");
    // Two empty texts are not equal, so two absent checksums do not pass for a match.
    EXPECT_EQ(stamina::CompareResultText("", ""), "CRC32 values are not equal:   ");
    EXPECT_FALSE(stamina::CrcTextsMatch("1E10A0B3", "1E10A0B"));
}
