// A whole-file sum on the Merge and Compare tabs shows the progress window, and its
// Cancel leaves everything as it was: no file joined or replaced, no box filled.
#include "run_watch.h"
#include "tab_window.h"

#include <QCheckBox>
#include <QFileInfo>

#include <fstream>

using namespace testing_support;

namespace {

constexpr int64_t kBig = int64_t{4} << 30;

class CrcCancelWindow : public TabWindow {
protected:
    void SetUp() override {
        TabWindow::SetUp();
        SplitIntoThree();
        SelectFirstPiece();
    }
    QStringList Entries(const std::string& folder) {
        return QDir(Q(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // Presses `button` and Cancel as soon as the progress window shows a whole-file
    // sum; the window must be gone afterwards.
    void PressAndCancel(const char* button) {
        EXPECT_TRUE(CancelSumDuring([&] { Find<QPushButton>(button)->click(); })) << "no progress window during the sum";
        EXPECT_FALSE(PieceProgressShowing()) << "the progress window stays after Cancel";
    }
};

TEST_F(CrcCancelWindow, TheMergeReplacingABigFileStartsNothing) {
    const std::string head = RandomBytes(1 << 20, 3);
    ASSERT_TRUE(WriteSparseFile(dir / "out/movie.mkv", head, kBig));
    window->Context().Settings->WriteSetting("Settings", "Mok", "1");
    ASSERT_TRUE(Find<QCheckBox>("SSCheck1MergeWarning")->isChecked());
    OnNextModal([](QWidget* replace) { replace->findChild<QPushButton*>("cmdDelete")->click(); });
    PressAndCancel("cmdMerge");
    EXPECT_EQ(Status(), "Merge cancelled.");
    EXPECT_EQ(Entries(dir / "out"), QStringList{"movie.mkv"}) << "a partial file was left";
    EXPECT_EQ(QFileInfo(Q(dir / "out/movie.mkv")).size(), kBig);
    std::ifstream old(dir / "out/movie.mkv", std::ios::binary);
    std::string start(head.size(), '\0');
    old.read(start.data(), static_cast<std::streamsize>(start.size()));
    EXPECT_TRUE(start == head) << "the old file was touched";
    EXPECT_EQ(Entries(dir / "start/History"), QStringList{}) << "a history file for a merge that never ran";
}

TEST_F(CrcCancelWindow, TheCompareOfABigOriginalFillsNothing) {
    ASSERT_TRUE(WriteSparseFile(dir / "start/Zip/big.iso", RandomBytes(1 << 20, 4), kBig));
    ShowTab(shell::frmVantrel::Compare);
    Find<QLineEdit>("txtNameCompare")->setText(Q(dir / "start/Zip/big.iso"));
    for (const char* button : {"cmdCompare", "cmdGetCRC32ValueC"}) {
        SCOPED_TRACE(button);
        PressAndCancel(button);
        EXPECT_EQ(Text("txtCompareResults"), "");
        EXPECT_EQ(Text("txtCRC32Compare"), "");
        EXPECT_FALSE(QFile::exists(Q(dir / "start/Temp/Vantrel.Tmp"))) << "the rebuilt copy stays";
    }
}

}  // namespace
