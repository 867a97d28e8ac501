/*
 * Clicks through the Compare tab by widget name and reads the text boxes back. Each test begins
 * with SplitIntoThree, which leaves the original and its pieces in start/Zip; expected sums are
 * computed from those files with GetCrc32Text instead of being written down as constants. The
 * paths reach the tab from the Split and Merge tabs, or from scripted browse answers that are used
 * up in order.
 */
#include "crc_text.h"
#include "flex_grid.h"
#include "qt_print.h"
#include "scripted_dialogs.h"
#include "tab_window.h"

using namespace testing_support;

namespace {

using CompareTabWindow = TabWindow;

}  // namespace

TEST_F(CompareTabWindow, TheSelectedFileAndPieceCompareEqual) {
    SplitIntoThree();
    EXPECT_EQ(Text("txtNameCompare"), Q(dir / "start/Zip/movie.mkv")) << "filled by the Split tab";
    SelectFirstPiece();
    EXPECT_EQ(Text("txtCompareMergeFiles"), Q(dir / "start/Zip/movie.001")) << "filled by the Merge tab";
    ShowTab(shell::frmVantrel::Compare);
    EXPECT_FALSE(Text("txtSizeCompare").isEmpty());
    // Nine characters is the length of a permission string such as rw-r--r--.
    EXPECT_EQ(Text("txtAttrCompare").size(), 9);
    Find<QPushButton>("cmdCompare")->click();
    const QString crc = platform::GetCrc32Text(Q(dir / "start/Zip/movie.mkv"));
    EXPECT_EQ(Text("txtCompareResults"), "CRC32 values are equal: " + crc);
    EXPECT_EQ(Text("txtCRC32Compare"), crc);
    EXPECT_FALSE(QFile::exists(Q(dir / "start/Temp/Vantrel.Tmp")));
}

TEST_F(CompareTabWindow, CrcButtonsOfTheThreeTabs) {
    SplitIntoThree();
    Find<QPushButton>("cmdGetCRC32ValueS")->click();
    EXPECT_EQ(Text("txtCRC32"), platform::GetCrc32Text(Q(dir / "start/Zip/movie.mkv")));
    EXPECT_EQ(window->focusWidget(), Find<QLineEdit>("txtSegSize"));
    SelectFirstPiece();
    Find<QPushButton>("cmdGetCRC32ValueM")->click();
    // The Merge tab sums the first piece by itself, not the joined file, so the expected value
    // comes from movie.001 here and from movie.mkv on the other two tabs.
    EXPECT_EQ(Text("txtCRC32Merge"), platform::GetCrc32Text(Q(dir / "start/Zip/movie.001")));
    ShowTab(shell::frmVantrel::Compare);
    Find<QPushButton>("cmdGetCRC32ValueC")->click();
    EXPECT_EQ(Text("txtCRC32Compare"), platform::GetCrc32Text(Q(dir / "start/Zip/movie.mkv")));
    EXPECT_EQ(window->focusWidget(), Find<QLineEdit>("txtCompareMergeFiles"));
}

TEST_F(CompareTabWindow, BrowsingActivationAndReset) {
    SplitIntoThree();
    // At 700 bytes the file has room for a 512-byte header and it has the right extension, so only
    // its content can get it refused.
    testing_support::WriteFile(dir / "start/Zip/junk.001", std::string(700, 'j'));
    auto scripted = std::make_unique<ScriptedDialogs>(window->Context(), window.get());
    // The reference is taken before the move, because the pointer is empty once the window owns
    // the dialogs.
    ScriptedDialogs& dialogs = *scripted;
    window->SetDialogs(std::move(scripted));
    ShowTab(shell::frmVantrel::Compare);
    // One answer for each browse click below, in this order: the original, the junk file, then the
    // second piece.
    dialogs.Chosen = {Q(dir / "start/Zip/movie.mkv"), Q(dir / "start/Zip/junk.001"), Q(dir / "start/Zip/movie.002")};
    Find<QPushButton>("cmdBrowseCompare")->click();
    EXPECT_EQ(Text("txtNameCompare"), Q(dir / "start/Zip/movie.mkv"));
    EXPECT_FALSE(Text("txtTypeCompare").isEmpty());
    Find<QPushButton>("cmdBrowseCompare001")->click();
    EXPECT_EQ(dialogs.Errors, QStringList{Q(dir / "start/Zip/junk.001") + ": Invalid Vantrel merge file"});
    EXPECT_EQ(Text("txtCompareMergeFiles"), Q(dir / "start/Zip/junk.001")) << "the path stays";
    Find<QPushButton>("cmdBrowseCompare001")->click();
    EXPECT_EQ(dialogs.Opened, (QStringList{"Vantrel - Browse for the original file to compare. All Files (*.*)|*.*",
                                           "Vantrel - Browse for the split files to compare. Vantrel files (*.001)|*.001",
                                           "Vantrel - Browse for the split files to compare. Vantrel files (*.001)|*.001"}));
    Find<QPushButton>("cmdCompare")->click();
    EXPECT_TRUE(Text("txtCompareResults").startsWith("CRC32 values are equal: ")) << "the second piece names the whole set";

    // A piece that went away is dropped when the tab shows again.
    QFile::remove(Q(dir / "start/Zip/movie.002"));
    // The tab has to be left and shown again, since showing it is what checks the paths. The
    // original still exists, so its path stays.
    ShowTab(shell::frmVantrel::Search);
    ShowTab(shell::frmVantrel::Compare);
    EXPECT_EQ(Text("txtCompareMergeFiles"), "");
    EXPECT_EQ(Text("txtNameCompare"), Q(dir / "start/Zip/movie.mkv"));
    EXPECT_EQ(Text("txtCRC32Compare"), "") << "the original's figures are read again";
    Find<QPushButton>("cmdReset")->click();
    for (const char* box : {"txtNameCompare", "txtSizeCompare", "txtTypeCompare", "txtDateCompare", "txtAttrCompare",
                            "txtCompareResults"})
        EXPECT_EQ(Text(box), "") << box;
    // Both paths are empty by now: the pieces' box since the tab was shown again, the original's
    // since Reset.
    Find<QPushButton>("cmdCompare")->click();
    EXPECT_EQ(dialogs.Errors.last(), "Select the files to compare");
}

TEST_F(CompareTabWindow, VerifyWindowOfTheSelectedSet) {
    SplitIntoThree();
    SelectFirstPiece();
    // The first piece stays selected and still tells of three pieces, so the missing one gets a
    // row of its own in the grid.
    QFile::remove(Q(dir / "start/Zip/movie.002"));
    QString caption;
    QStringList cells;
    // Registered before the click on Verify, which does not return until the modal window closes;
    // the handler therefore has to press cmdExit itself.
    OnNextModal([&](QWidget* verify) {
        caption = verify->windowTitle();
        auto* grid = verify->findChild<shell::FlexGrid*>("grdVerify");
        cells << grid->TextMatrix(0, 0) << grid->TextMatrix(1, 1) << grid->TextMatrix(2, 3)
              << grid->TextMatrix(grid->Rows() - 1, 0);
        verify->findChild<QPushButton*>("cmdExit")->click();
    });
    Find<QPushButton>("cmdVerify")->click();
    EXPECT_EQ(caption, "Merge verify");
    EXPECT_EQ(cells, (QStringList{"Merge file" + QString(17, ' '), "1 of 3", "File not found", "1 Error(s)"}));
    EXPECT_EQ(window->focusWidget(), Find<QLineEdit>("txtFileNameMerge"));
    EXPECT_EQ(window->Context().HeaderFileName, "movie.001");
}
