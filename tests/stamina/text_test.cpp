/*
 * Pins down the text, formatting, wildcard and date helpers with literal inputs and no files. The
 * find and delete helpers count positions from 1, which leaves 0 free to mean "not found". Many
 * cases sit on an edge: empty text, a start past the end, a count longer than what is left. The
 * tests share no state and can run in any order; only the date test feeds one helper's result into
 * another.
 */
#include "stamina.h"

#include <gtest/gtest.h>

using namespace stamina;

TEST(Text, Utilities) {
    EXPECT_EQ(TrimSpaces("  name.txt  "), "name.txt");
    // The length 6 keeps the three NULs in the string; without it the constructor would stop at
    // the first one and leave nothing to trim.
    EXPECT_EQ(TrimSpaces(std::string("abc\0\0\0", 6)), "abc");
    EXPECT_EQ(TrimSpaces("   "), "");
    EXPECT_EQ(FindText(1, "/, /home/", "/home/"), 4);
    EXPECT_EQ(FindText(5, "abcabc", "abc"), 0);
    // The result counts from the beginning of the text, not from the start position: searching
    // from 2 finds the second "abc" at 4.
    EXPECT_EQ(FindText(2, "abcabc", "abc"), 4);
    EXPECT_EQ(FindText(1, "abc", ""), 0);
    EXPECT_EQ(FindText(9, "abc", "a"), 0);
    EXPECT_EQ(FindChar(1, "H0802\tname", '\t'), 6);
    EXPECT_EQ(FindChar(7, "H0802\tname", '\t'), 0);
    EXPECT_EQ(FindCharReverse(1, "archive.tar.gz", '.'), 12);
    EXPECT_EQ(FindCharReverse(1, "README", '.'), 0);
    EXPECT_EQ(CutLeft("archive.tar", 7), "archive");
    EXPECT_EQ(CutLeft("ab", 5), "ab");
    EXPECT_EQ(CutLeft("ab", 0), "");
    EXPECT_EQ(DeleteChars("/home/user/", 1, 1), "home/user/");
    EXPECT_EQ(DeleteChars("abcdef", 3, 2), "abef");
    // Only one character is left at position 3, so the count of 10 is cut to 1; position 4 lies
    // past the end and deletes nothing.
    EXPECT_EQ(DeleteChars("abc", 3, 10), "ab");
    EXPECT_EQ(DeleteChars("abc", 4, 1), "abc");
    EXPECT_EQ(RemoveText("\"my file\".txt\"", "\""), "my file.txt");
    EXPECT_EQ(RemoveText("/data (Include sub directories)", " (Include sub directories)"), "/data");
    EXPECT_EQ(StripTrailingBackslash("/tmp/zip/"), "/tmp/zip");
    EXPECT_EQ(StripTrailingBackslash("/tmp/zip"), "/tmp/zip");
    EXPECT_EQ(ReplaceChar("line1\nline2\r", '\n', ' '), "line1 line2\r");
    EXPECT_TRUE(BitIsSet(0, 1));
    EXPECT_TRUE(BitIsSet(14, 0x4000));
    // 0x4007 has bits 0, 1, 2 and 14 set, so bit 3 is clear.
    EXPECT_FALSE(BitIsSet(3, 0x4007));
    EXPECT_FALSE(BitIsSet(40, 0xFFFFFFFF));
}

TEST(Text, FormatValueStyles) {
    EXPECT_EQ(FormatValue(0x0A0B0C0D, 3), "0A0B-0C0D");
    EXPECT_EQ(FormatValue(0xDEADBEEF, 3), "DEAD-BEEF");
    EXPECT_EQ(FormatValue(0x4007, 7), "0x00004007");
    EXPECT_EQ(FormatValue(0, 7), "0x00000000");
    EXPECT_EQ(FormatValue(42, 1), "42");
}

TEST(Text, AttributeTextReadsLikeAListing) {
    EXPECT_EQ(AttributeText(0644), "rw-r--r--");
    EXPECT_EQ(AttributeText(0755), "rwxr-xr-x");
    EXPECT_EQ(AttributeText(0), "---------");
    EXPECT_EQ(AttributeText(04755), "rwsr-xr-x");
    // Without the group's execute bit, setgid shows as a capital S; with execute, setuid above
    // shows as a small s.
    EXPECT_EQ(AttributeText(02644), "rw-r-Sr--");
    EXPECT_EQ(AttributeText(01777), "rwxrwxrwt");
}

TEST(Text, SortIgnoresCase) {
    std::vector<std::string> roots = {"/media/usb/", "/Data/", "/", "/home/"};
    DxSortArray(roots);
    EXPECT_EQ(roots, (std::vector<std::string>{"/", "/Data/", "/home/", "/media/usb/"}));
}

TEST(Text, WildcardMatch) {
    struct Case {
        const char* Pattern;
        const char* Name;
        bool Match;
    };
    // A final ".*" may match nothing, so "notes.*" takes "notes" but not "notesx". A star inside a
    // name is an ordinary character.
    for (const Case& c : {Case{"*.*", "README", true}, Case{"*.*", "a.txt", true},
                          Case{"*.txt", "NOTES.TXT", true}, Case{"*.txt", "notes.txt.bak", false},
                          Case{"zia*.*", "ziAB12", true}, Case{"zia*", "xzia", false},
                          Case{"file?.001", "file1.001", true}, Case{"file?.001", "file12.001", false},
                          Case{"*", "", true}, Case{"a*b*c", "axxbyyc", true}, Case{"a*b*c", "axxbyy", false},
                          Case{"", "a", false}, Case{"*.001", "movie.001", true},
                          Case{"notes.*", "notes", true}, Case{"notes.*", "notes.txt", true},
                          Case{"notes.*", "notesx", false}, Case{"*.*", "*star", true},
                          Case{"*.001", "*.001", true}, Case{"a*", "a*b", true}, Case{"*x", "*y", false}}) {
        EXPECT_EQ(WildcardMatch(c.Pattern, c.Name), c.Match) << c.Pattern << " vs " << c.Name;
    }
}

TEST(Text, DatesRoundTripThroughDays) {
    // 1980-01-01 00:00 local is 29221 whatever the zone.
    int64_t seconds = 0, nanoseconds = 0;
    ASSERT_TRUE(FromOleDate(29221.0, seconds, nanoseconds));
    EXPECT_DOUBLE_EQ(ToOleDate(seconds, nanoseconds), 29221.0);
    ASSERT_TRUE(FromOleDate(ToOleDate(1700000000, 500000000), seconds, nanoseconds));
    EXPECT_EQ(seconds, 1700000000);
    // Near day 45245 a double moves in steps of about 0.63 microseconds, so the half second comes
    // back only to within rounding.
    EXPECT_NEAR(static_cast<double>(nanoseconds), 5e8, 1e3);
    EXPECT_FALSE(FromOleDate(-1, seconds, nanoseconds));
    EXPECT_FALSE(FromOleDate(1e300, seconds, nanoseconds));
}
