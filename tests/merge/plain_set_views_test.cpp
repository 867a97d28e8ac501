// Another tool's plain piece set in the Verify window and on the Compare tab: made
// with the system's split and sum programs beside movie.mkv.
#include "crc_text.h"
#include "formats.h"
#include "plain_set.h"
#include "plain_set_files.h"
#include "scripted_dialogs.h"
#include "tab_window.h"
#include "verify_plan.h"


#include <functional>

#include <unistd.h>

using namespace testing_support;

namespace {

class PlainSetViews : public TabWindow {
protected:
    // movie.mkv's 2500 bytes as movie.mkv.001 to .003 (1000, 1000 and 500 bytes).
    void SetUp() override {
        TabWindow::SetUp();
        ASSERT_EQ(SplitPlain(Folder() + "/movie.mkv", 1000, Folder() + "/movie.mkv"), 3);
    }
    std::string Folder() const { return dir / "start/Zip"; }
    std::string Piece(int n) const { return Folder() + "/movie.mkv.00" + std::to_string(n); }
    // The sum program's lines for `names`, in the folder, as movie.mkv + `extension`.
    void Sums(const std::string& program, const std::vector<std::string>& names, const std::string& extension) {
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), names.begin(), names.end());
        ASSERT_EQ(RunProgramInto(argv, Folder(), Folder() + "/movie.mkv" + extension), 0);
    }
    // A hand-written .sfv with a comment and a line for each piece.
    void Sfv() {
        std::string text = "; written by hand\r\n";
        for (int n = 1; n <= 3; ++n) text += SfvLine("movie.mkv.00" + std::to_string(n), Piece(n)) + "\r\n";
        WriteFile(Folder() + "/movie.mkv.sfv", text);
    }
    // One byte of the second piece changed, its size kept.
    void DamageSecondPiece() {
        std::string bytes = ReadFile(Piece(2));
        bytes[500] = static_cast<char>(bytes[500] ^ 0x40);
        WriteFile(Piece(2), bytes);
    }
    // Verify of the first piece, chosen on the Merge tab.
    QStringList VerifyOfSet(bool print = false) {
        ShowTab(shell::frmVantrel::Merge);
        Find<QPushButton>("cmdSelectSplitDir")->click();
        ClickEntry("File2", "movie.mkv.001");
        return VerifyRowsShown(print);
    }
    static QString Size(int64_t bytes) { return platform::GroupedNumber(bytes); }
    static QString ErrorText(int error) { return QString::fromStdString(stamina::ErrorText(error)); }
};

}  // namespace

// Each piece with its size and what the side file says of it; the last row the
// verdict of the whole. Pieces are read only when a side file is there.
TEST_F(PlainSetViews, VerifyListsThePiecesWithTheirSizesAndVerdicts) {
    const QString k1000 = Size(1000), k500 = Size(500);
    struct Case {
        const char* Name;
        std::function<void()> Prepare;
        QStringList Verdicts;   // of the three pieces
        QString Errors, Whole;
    } cases[] = {
        {"piece lines of sha256sum",
         [this] { Sums("sha256sum", {"movie.mkv.001", "movie.mkv.002", "movie.mkv.003"}, ".sha256"); },
         {"OK (movie.mkv.sha256)", "OK (movie.mkv.sha256)", "OK (movie.mkv.sha256)"}, "No Error(s)",
         "verified: movie.mkv.sha256"},
        {"a damaged piece against an .sfv",
         [this] {
             Sfv();
             DamageSecondPiece();
         },
         {"OK (movie.mkv.sfv)", "Does not match movie.mkv.sfv", "OK (movie.mkv.sfv)"}, "1 Error(s)",
         "movie.mkv.002 does not match movie.mkv.sfv"},
        {"a damaged piece against md5sum's line for the whole file",
         [this] {
             Sums("md5sum", {"movie.mkv"}, ".md5");
             DamageSecondPiece();
         },
         {"", "", ""}, "1 Error(s)", "movie.mkv does not match movie.mkv.md5"},
        {"no side file", [] {}, {"", "", ""}, "No Error(s)", "not verified: no checksum file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string keep = ReadFile(Piece(2));
        c.Prepare();
        EXPECT_EQ(VerifyOfSet(), (QStringList{"movie.mkv.001|1 of 3|movie.mkv|" + k1000 + "|" + c.Verdicts[0],
                                            QString("movie.mkv.002") + (c.Verdicts[1].startsWith("Does not") ? " *" : "") +
                                                "|2 of 3| |" + k1000 + "|" + c.Verdicts[1],
                                            "movie.mkv.003|3 of 3| |" + k500 + "|" + c.Verdicts[2],
                                            c.Errors + "| | | |", c.Whole + "| | | |"}));
        WriteFile(Piece(2), keep);
        for (const char* side : {".sha256", ".sfv", ".md5"}) QFile::remove(Q(Folder() + "/movie.mkv" + side));
    }
}

// A set the engine refuses shows the piece it names, with its text, and no verdict.
TEST_F(PlainSetViews, VerifyShowsAGapOrAPieceOfTheWrongSize) {
    const QString k1000 = Size(1000), k500 = Size(500);
    struct Case {
        const char* Name;
        std::function<void()> Break;
        QStringList Rows;
    } cases[] = {
        {"a gap", [this] { QFile::remove(Q(Piece(2))); },
         {"movie.mkv.001|1 of 3| |" + k1000 + "|", "movie.mkv.002 *|2 of 3| | |" + ErrorText(stamina::kPlainSetGap),
          "movie.mkv.003|3 of 3| |" + k500 + "|", "1 Error(s)| | | |"}},
        {"a short middle piece", [this] { ::truncate(Piece(2).c_str(), 900); },
         {"movie.mkv.001|1 of 3| |" + k1000 + "|", "movie.mkv.002 *|2 of 3| |" + Size(900) + "|" +
              ErrorText(stamina::kPlainPieceSize),
          "movie.mkv.003|3 of 3| |" + k500 + "|", "1 Error(s)| | | |"}},
        {"a last piece larger than the others",
         [this] { WriteFile(Piece(3), std::string(1200, 'x')); },
         {"movie.mkv.001|1 of 3| |" + k1000 + "|", "movie.mkv.002|2 of 3| |" + k1000 + "|",
          "movie.mkv.003 *|3 of 3| |" + Size(1200) + "|" + ErrorText(stamina::kPlainPieceSize), "1 Error(s)| | | |"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Break();
        EXPECT_EQ(VerifyOfSet(), c.Rows);
        ASSERT_EQ(SplitPlain(Folder() + "/movie.mkv", 1000, Folder() + "/movie.mkv"), 3);
    }
}

// Print writes the rows as they stand into the PDF, the verdict among them.
TEST_F(PlainSetViews, VerifyPrintsThePlainRows) {
    Sfv();
    DamageSecondPiece();
    EXPECT_EQ(VerifyOfSet(true).value(4), "movie.mkv.002 does not match movie.mkv.sfv| | | |");
    const QString prefix = "Print request completed. ";
    ASSERT_TRUE(Status().startsWith(prefix)) << Status().toStdString();
    ASSERT_EQ(RunProgram({"pdftotext", "-layout", Status().mid(prefix.size()).toStdString(), dir / "verify.txt"}), 0);
    const QString printed = Q(ReadFile(dir / "verify.txt"));
    for (const QString& text : {QString("Merge verify information"), QString("movie.mkv.002 *"), QString("2 of 3"),
                                QString("Does not match movie.mkv.sfv"), QString("OK (movie.mkv.sfv)"),
                                QString("movie.mkv.002 does not match movie.mkv.sfv")})
        EXPECT_TRUE(printed.contains(text)) << text.toStdString() << "\n" << printed.toStdString();
}

// Cancel while the pieces are read closes the progress window, and Verify shows nothing.
TEST_F(PlainSetViews, CancelWhileVerifyReadsShowsNoVerdict) {
    WriteFile(Folder() + "/big.bin", RandomBytes(6 << 20, 5));
    ASSERT_EQ(SplitPlain(Folder() + "/big.bin", 2 << 20, Folder() + "/big.bin"), 3);
    ASSERT_EQ(RunProgramInto({"sha256sum", "big.bin"}, Folder(), Folder() + "/big.bin.sha256"), 0);
    ShowTab(shell::frmVantrel::Merge);
    Find<QPushButton>("cmdSelectSplitDir")->click();
    ClickEntry("File2", "big.bin.001");
    EXPECT_EQ(WindowsSeenWhenVerifyIsCancelled(), QStringList{"progress"});
}

// A set of ours whose first header is gone is no plain set: Verify says so as before.
TEST_F(PlainSetViews, OurSetWithAWipedFirstHeaderIsNotTakenForAPlainSet) {
    SplitIntoThree();
    std::string first = ReadFile(Folder() + "/movie.001");
    std::fill(first.begin(), first.begin() + 512, '\0');
    WriteFile(Folder() + "/movie.001", first);
    EXPECT_FALSE(merge::VerifiesPlainSet(Q(Folder() + "/movie.001")));
    ShowTab(shell::frmVantrel::Merge);
    Find<QPushButton>("cmdSelectSplitDir")->click();
    ClickEntry("File2", "movie.001");
    EXPECT_EQ(VerifyRowsShown(), QStringList{"Error| | |Not a Vantrels file header|"});
}

// Compare reads the plain set and compares its CRC-32 with the original's; it writes
// nothing, neither a temporary file nor anything beside the pieces.
TEST_F(PlainSetViews, CompareTabTakesAPlainSet) {
    auto scripted = std::make_unique<ScriptedDialogs>(window->Context(), window.get());
    ScriptedDialogs& dialogs = *scripted;
    window->SetDialogs(std::move(scripted));
    WriteFile(dir / "other.mkv", RandomBytes(2500, 12));
    const std::vector<std::string> before = FolderNames(Folder()), temp = FolderNames(dir / "start/Temp");
    ShowTab(shell::frmVantrel::Compare);
    dialogs.Chosen = {Q(Folder() + "/movie.mkv"), Q(Piece(2))};
    Find<QPushButton>("cmdBrowseCompare")->click();
    Find<QPushButton>("cmdBrowseCompare001")->click();
    EXPECT_EQ(dialogs.Errors, QStringList{}) << "a piece of a plain set is taken";
    Find<QPushButton>("cmdCompare")->click();
    const QString crc = platform::GetCrc32Text(Q(Folder() + "/movie.mkv"));
    EXPECT_EQ(Text("txtCompareResults"), "CRC32 values are equal: " + crc);
    EXPECT_EQ(Text("txtCRC32Compare"), crc);

    DamageSecondPiece();
    WriteFile(dir / "joined", ReadFile(Piece(1)) + ReadFile(Piece(2)) + ReadFile(Piece(3)));
    Find<QPushButton>("cmdCompare")->click();
    EXPECT_EQ(Text("txtCompareResults"),
              "CRC32 values are not equal: " + platform::GetCrc32Text(Q(dir / "joined")) + "  " + crc);
    EXPECT_EQ(dialogs.Errors, QStringList{});
    EXPECT_EQ(FolderNames(Folder()), before);
    EXPECT_EQ(FolderNames(dir / "start/Temp"), temp);
}
