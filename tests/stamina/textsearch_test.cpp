#include "stamina.h"
#include "failure_print.h"
#include "test_files.h"

#include <gtest/gtest.h>

using namespace stamina;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

struct FoldCase {
    const char* Label;
    std::string Text;
    bool IgnoreCase;
    int64_t Expected;
};

// A file of 3 MiB: words in several scripts, one of them across the 1 MiB block
// boundary with its "Ü" cut in two, bytes that are no UTF-8, and a cut character at
// the very end.
class FoldedText : public ::testing::Test {
protected:
    void SetUp() override {
        content.assign(3 << 20, '.');
        put(10, "Herzliche GRÜSSE AUS Köln");
        put(200, "ΟΔΟΣ and ПРИВЕТ and STRAẞE");
        put(300, "\u212A\u00C4SE");   // the Kelvin sign (three bytes) before "ÄSE"
        put(500, "ÖÖÖÖÖÖÖÖKÖÖP KÖp");   // many near misses around the rare letter
        put(400, "\xC3\xC3\x9E\xFF\xC3\x9E");   // a lone lead byte, "Þ", a lone 0xFF, "Þ"
        // "Ü" is C3 9C: the block ends after its first byte.
        put((1 << 20) - 4, "MÜHLE");
        put(content.size() - 4, "Z\xC3\x9C\xC3");   // "ZÜ" and a lead byte cut off by the end
        WriteFile(dir / "f", content);
    }
    void put(size_t at, const std::string& text) { content.replace(at, text.size(), text); }

    TempDir dir;
    std::string content;
};

}  // namespace

TEST_F(FoldedText, LettersBeyondAsciiMatchInEitherCase) {
    const int64_t greek = 201, russian = 201 + std::string("ΟΔΟΣ and ").size();
    const int64_t german = 201 + std::string("ΟΔΟΣ and ПРИВЕТ and ").size();
    for (const FoldCase& c : {
             FoldCase{"Umlauts", "grüsse aus", true, 21},
             FoldCase{"UmlautsMatchingCase", "grüsse aus", false, 0},
             FoldCase{"SameCaseStillFound", "GRÜSSE AUS", false, 21},
             FoldCase{"FinalSigmaMeetsCapitalSigma", "οδος", true, greek},
             FoldCase{"Cyrillic", "привет", true, russian},
             FoldCase{"CapitalSharpS", "straße", true, german},
             FoldCase{"KelvinSignIsK", "käse", true, 301},
             FoldCase{"AcrossBlocks", "mühle", true, (1 << 20) - 3},
             FoldCase{"AfterALoneByte", "þ", true, 402},
             FoldCase{"LoneBytesMatchOnlyThemselves", "\xFFþ", true, 404},
             FoldCase{"CutCharacterAtTheEnd", "zü\xC3", true, static_cast<int64_t>(content.size()) - 3},
             FoldCase{"NotPastTheEnd", "züx", true, 0},
             FoldCase{"AsciiStillFolds", "herzliche", true, 11},
             FoldCase{"AfterNearMisses", "köp", true, 501 + static_cast<int64_t>(std::string("ÖÖÖÖÖÖÖÖKÖÖP ").size())},
             FoldCase{"Absent", "grüße", true, 0},
         }) {
        EXPECT_EQ(FindTextInFile(dir / "f", c.Text, 1, c.IgnoreCase).Value, c.Expected) << c.Label;
    }
    EXPECT_EQ(FindTextInFile(dir / "f", "þ", 404, true).Value, 405) << "from a start position";
}

// Every offset of a match around the block boundary: the bytes kept between blocks
// must cover a match whose bytes outnumber the text's (the Kelvin sign for "k").
TEST(FoldedTextAtTheBoundary, EveryOffsetAroundTheBlockEdge) {
    TempDir dir;
    const std::string match = "\u212A\u00C4\u212A\u00C4";   // 10 bytes for the 6 of "käkä"
    for (size_t back = 0; back <= match.size() + 1; ++back) {
        std::string content((2 << 20), '-');
        const size_t at = (1 << 20) - back;
        content.replace(at, match.size(), match);
        WriteFile(dir / "f", content);
        EXPECT_EQ(FindTextInFile(dir / "f", "käkä", 1, true).Value, static_cast<int64_t>(at) + 1) << back;
    }
}
