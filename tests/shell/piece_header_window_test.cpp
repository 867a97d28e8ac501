/*
 * Writes a real split piece and checks that the header window reads its number, name and date,
 * while a file without a header shows the invalid text in all three labels. The same piece is then
 * shown through the modal path, where a hook reads the window and closes it.
 */
#include "piece_header_window.h"
#include "failure_print.h"
#include "modal.h"
#include "piece_header.h"
#include "stamina.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLabel>
#include <QPushButton>

using namespace shell;

TEST(HeaderWindow, ShowsThePieceOrInvalid) {
    testing_support::TempDir dir;
    testing_support::WriteFile(dir / "a.dat", std::string(3000, 'a'));
    // Of each piece's 1512 bytes, 1000 hold file data, so 3000 bytes make three pieces and the
    // second reads "2 of 3".
    ASSERT_EQ(stamina::WriteSplitPiece(nullptr, 512 + 1000, 2, dir / "a.dat", dir / "a"), stamina::Failure{});
    frmHeader piece(QString::fromStdString(dir / "a.002"), nullptr);
    EXPECT_EQ(piece.windowTitle(), "Split file header");
    EXPECT_EQ(piece.findChild<QLabel*>("lblNumber")->text(), "2 of 3");
    EXPECT_EQ(piece.findChild<QLabel*>("lblName")->text(), "a.dat");
    EXPECT_TRUE(piece.findChild<QLabel*>("lblDate")->text().contains(QString::number(QDate::currentDate().year())));
    frmHeader other(QString::fromStdString(dir / "a.dat"), nullptr);
    for (const char* name : {"lblNumber", "lblName", "lblDate"})
        EXPECT_EQ(other.findChild<QLabel*>(name)->text(), "Invalid Vantrel Header") << name;
    EXPECT_TRUE(IsSplitPiece(QString::fromStdString(dir / "a.002")));
    EXPECT_FALSE(IsSplitPiece(QString::fromStdString(dir / "a.dat")));

    // Shown modally for the shared path.
    AppContext context;
    QString shown;
    // Set beforehand, because ShowHeaderWindow returns only once cmdExit has closed the window.
    testing_support::OnNextModal([&](QWidget* header) {
        shown = header->findChild<QLabel*>("lblNumber")->text();
        header->findChild<QPushButton*>("cmdExit")->click();
    });
    ShowHeaderWindow(context, QString::fromStdString(dir / "a.002"), nullptr);
    EXPECT_EQ(shown, "2 of 3");
    EXPECT_EQ(context.HeaderFilePath, QString::fromStdString(dir / "a.002"));
}
