// The Merge tab with a set that has recovery pieces: its recovery piece listed for a
// lost first piece, the repairing join, and the Verify window's data check.
#include "flex_grid.h"
#include "failure_print.h"
#include "qt_print.h"
#include "recovery.h"
#include "tab_window.h"


using namespace testing_support;

namespace {

// Adds to the shared tab window a recovery set made from its 2500 byte movie.mkv. With the default
// size the three pieces hold 1000, 1000 and 500 data bytes, and two recovery pieces can make up
// for two lost ones.
class RecoveryTab : public TabWindow {
protected:
    // movie.mkv split beside itself into three pieces and two recovery pieces.
    void MakeSet(int64_t pieceSize = 512 + 1000) {
        const std::string source = dir / "start/Zip/movie.mkv", base = dir / "start/Zip/movie";
        // The count of three is fixed here, so a test that passes another pieceSize needs a source
        // that fills three pieces. A failing ASSERT leaves only this helper; the test itself runs
        // on.
        for (int i = 1; i <= 3; ++i) ASSERT_EQ(stamina::WriteSplitPiece(nullptr, pieceSize, i, source, base), stamina::Failure{});
        ASSERT_EQ(stamina::WriteRecoveryPieces(nullptr, pieceSize, 2, 1, 2, source, base,
                                               static_cast<uint32_t>(stamina::DxFileCRC32(source).Value)), stamina::Failure{});
    }
    QString Piece(const char* extension) { return Q(dir / "start/Zip/movie") + extension; }
    QStringList Listed() {
        auto* files = Find<QListWidget>("File2");
        QStringList names;
        for (int i = 0; i < files->count(); ++i) names << files->item(i)->text();
        return names;
    }
};

}  // namespace

TEST_F(RecoveryTab, LostFirstPieceIsJoinedFromItsRecoveryPiece) {
    MakeSet();
    ShowTab(shell::frmVantrel::Merge);
    Find<QPushButton>("cmdSelectSplitDir")->click();
    EXPECT_TRUE(Listed().contains("movie.001"));
    EXPECT_FALSE(Listed().contains("movie.r01")) << "only while the first piece is lost";
    ASSERT_TRUE(QFile::remove(Piece(".001")));
    Find<QPushButton>("cmdFileRefreshM")->click();
    EXPECT_TRUE(Listed().contains("movie.r01"));
    // Later pieces and the second recovery piece stay out: one entry is enough to open the set.
    EXPECT_FALSE(Listed().contains("movie.r02"));
    EXPECT_FALSE(Listed().contains("movie.002"));
    ClickEntry("File2", "movie.r01");
    EXPECT_EQ(Text("txtFileMerge"), Piece(".r01"));
    EXPECT_EQ(Text("txtFileNameMerge"), "movie.mkv") << "the set's name from the recovery header";
    EXPECT_EQ(Find<QLabel>("Lab6")->text(), "3");
    EXPECT_EQ(Status(), "");
    Find<QPushButton>("cmdMerge")->click();
    EXPECT_EQ(Status(), "Merge completed. Rebuilt from recovery pieces: movie.001");
    EXPECT_TRUE(ReadFile(dir / "out/movie.mkv") == data);
    EXPECT_EQ(Text("txtNameMerge"), "movie.r01") << "the piece stays selected";
}

TEST_F(RecoveryTab, VerifyReadsTheDataAndGivesTheVerdict) {
    MakeSet();
    std::string third = ReadFile(Piece(".003").toStdString());
    // Byte 700 lies 188 bytes past the 512 byte header, inside the 500 data bytes of the last
    // piece, so the header stays as it was and the damage shows only when the data is read.
    third[700] = static_cast<char>(third[700] ^ 2);
    WriteFile(Piece(".003").toStdString(), third);
    ShowTab(shell::frmVantrel::Merge);
    Find<QPushButton>("cmdSelectSplitDir")->click();
    ClickEntry("File2", "movie.001");
    stamina::SplitHeader header{};
    ASSERT_TRUE(merge::ReadSplitHeader(Piece(".001"), header));
    const QString date = merge::HeaderDateGeneral(header);
    // Print is pressed as well, since the status text checked below comes from it. The damaged
    // piece is the one error, and one damaged piece against two recovery pieces makes the verdict
    // repairable.
    EXPECT_EQ(VerifyRowsShown(true),
              (QStringList{"movie.001|1 of 3|movie.mkv|" + date + "|", "movie.002|2 of 3|movie.mkv|" + date + "|",
                           "movie.003 *|3 of 3|movie.mkv|" + date + "|" +
                               QString::fromStdString(stamina::ErrorText(stamina::kPieceDamaged)),
                           "movie.r01|R1 of 2|movie.mkv|" + date + "|", "movie.r02|R2 of 2|movie.mkv|" + date + "|",
                           "1 Error(s)| | | |", "Repairable: 1 damaged, 2 recovery pieces| | | |"}));
    const QString prefix = "Print request completed. ";
    ASSERT_TRUE(Status().startsWith(prefix)) << Status().toStdString();
    // What follows the prefix is the path of the printed PDF; its text must carry the verdict too.
    ASSERT_EQ(RunProgram({"pdftotext", "-layout", Status().mid(prefix.size()).toStdString(), dir / "verify.txt"}), 0);
    EXPECT_TRUE(Q(ReadFile(dir / "verify.txt")).contains("Repairable: 1 damaged, 2 recovery pieces"));
}

TEST_F(RecoveryTab, CancelWhileVerifyReadsClosesWithoutAVerdict) {
    // Large enough for the reading to outlast the first Cancel.
    ASSERT_TRUE(testing_support::WriteSparseFile(dir / "start/Zip/movie.mkv", data, int64_t{96} << 20));
    // 96 MiB at 32 MiB of data per piece is again exactly the three pieces that MakeSet writes.
    MakeSet((int64_t{32} << 20) + 512);
    ShowTab(shell::frmVantrel::Merge);
    Find<QPushButton>("cmdSelectSplitDir")->click();
    ClickEntry("File2", "movie.001");
    // A Verify window opened after the Cancel would add "verify" to the list.
    EXPECT_EQ(WindowsSeenWhenVerifyIsCancelled(), QStringList{"progress"});
}
