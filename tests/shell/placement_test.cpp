/*
 * Checks how window positions are stored as text, restored and centred. A stored value is four
 * numbers, left, top, width and height, in twips; restoring divides them by the window's twips per
 * pixel and saving multiplies. An empty value centres the window instead, and an unusable one
 * leaves it alone. Centring has to wait for the window to show, since its layout may enlarge it at
 * that moment.
 */
#include "placement.h"
#include "qt_print.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

using namespace shell;

TEST(Placement, ParsesOnlyFourSixteenBitNumbers) {
    EXPECT_EQ(ParsePlacement("1200,900,7875,6400"), QRect(1200, 900, 7875, 6400));
    EXPECT_EQ(ParsePlacement("-300,0,7875,6400"), QRect(-300, 0, 7875, 6400));
    // Rejected are too few or too many parts, text, trailing letters, fractions, and numbers
    // outside -32768 to 32767 such as 70000 and -40000. A negative left edge within that range is
    // valid, as on a screen to the left.
    for (const char* bad : {"", "10,20,30", "10,20,30,40,50", "a,b,c,d", "10,20,30,4x", "70000,0,10,10",
                            "0,0,10,-40000", "1.5,2,3,4"}) {
        EXPECT_FALSE(ParsePlacement(bad).has_value()) << bad;
    }
    EXPECT_EQ(FormatPlacement(QRect(1200, 900, 7875, 6400)), "1200,900,7875,6400");
}

class PlacementStore : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    platform::SettingsStore store{QString::fromStdString(dir / "VTRLCFG.ini")};
};

TEST_F(PlacementStore, StoredValueMovesAndSizesTheWindow) {
    QWidget window;
    const double unit = TwipsPerPixel(window);
    store.WriteSetting("Settings", "frmVantrel", "1500,900,7875,6405");
    RestoreWindowPlacement(window, store, platform::kMainPlacement);
    // At 15 twips per pixel, for example, 1500,900,7875,6405 becomes 100,60,525,427. The factor is
    // taken from the window, so the test holds at other resolutions.
    EXPECT_EQ(window.geometry(), QRect(qRound(1500 / unit), qRound(900 / unit), qRound(7875 / unit), qRound(6405 / unit)));
}

TEST_F(PlacementStore, UnusableValuesLeaveTheWindowWhereItWas) {
    for (const char* value : {"10,20,30", "left,top,width,height", "99999,1,1,1"}) {
        QWidget window;
        window.setGeometry(33, 44, 300, 200);
        store.WriteSetting("Settings", "frmVantrel", value);
        RestoreWindowPlacement(window, store, platform::kMainPlacement);
        EXPECT_EQ(window.geometry(), QRect(33, 44, 300, 200)) << value;
    }
}

// The window is centred as it shows, at the size its layout has grown it to.
TEST_F(PlacementStore, EmptyValueCentresTheWindowAtItsShownSize) {
    QWidget window;
    window.resize(400, 300);
    auto* layout = new QVBoxLayout(&window);
    auto* content = new QWidget(&window);
    content->setMinimumSize(600, 500);
    layout->addWidget(content);
    // The window is still 400 by 300 here. Centring it now would put it at least 100 pixels off in
    // each direction once the layout has grown it to 600 by 500 or more.
    RestoreWindowPlacement(window, store, platform::kMainPlacement);
    window.show();
    EXPECT_GE(window.width(), 600) << "the layout grew the window";
    const QRect area = window.screen()->availableGeometry();
    const QPoint off = window.frameGeometry().center() - area.center();
    // The two pixels allow for halves lost when centres of odd and even sizes are compared.
    EXPECT_LE(off.manhattanLength(), 2) << off.x() << "," << off.y();
}

TEST(Centring, OnTheOwnerOnceShownAndOnTheScreenBefore) {
    QWidget owner;
    owner.setGeometry(50, 60, 700, 500);
    owner.show();
    // A hidden owner has no useful place on the screen, so the second round expects the centre of
    // the screen instead.
    for (bool ownerShown : {true, false}) {
        owner.setVisible(ownerShown);
        QWidget dialog(&owner, Qt::Tool);
        dialog.resize(100, 100);
        auto* layout = new QVBoxLayout(&dialog);
        auto* content = new QWidget(&dialog);
        content->setMinimumSize(300, 200);
        layout->addWidget(content);
        CentreWhenShown(dialog, &owner);
        dialog.show();
        // The target is read after show(), when frame and screen are settled.
        const QPoint target = ownerShown ? owner.frameGeometry().center() : dialog.screen()->availableGeometry().center();
        const QPoint off = dialog.frameGeometry().center() - target;
        EXPECT_LE(off.manhattanLength(), 2) << ownerShown << ": " << off.x() << "," << off.y();
        // Already shown: centred at once.
        dialog.move(0, 0);
        CentreWhenShown(dialog, &owner);
        EXPECT_LE((dialog.frameGeometry().center() - target).manhattanLength(), 2) << ownerShown;
    }
}

TEST_F(PlacementStore, NothingIsSavedWhileMaximisedOrMinimised) {
    store.WriteSetting("Settings", "frmVantrel", "1,2,3,4");
    for (Qt::WindowState state : {Qt::WindowMaximized, Qt::WindowMinimized}) {
        QWidget window;
        window.setWindowState(state);
        // A maximised or minimised window does not have its normal geometry, so the earlier value
        // must stay.
        SaveWindowPlacement(window, store, platform::kMainPlacement);
        EXPECT_EQ(store.ReadSetting("Settings", "frmVantrel", ""), "1,2,3,4");
    }
    QWidget normal;
    normal.setGeometry(100, 50, 300, 200);
    // The size given replaces the window's own and is written as it is, already in twips; only the
    // position is converted. At 15 twips per pixel the text would be "1500,750,7875,6400".
    SaveWindowPlacement(normal, store, platform::kMainPlacement, QSize(7875, 6400));
    const double unit = TwipsPerPixel(normal);
    EXPECT_EQ(store.ReadSetting("Settings", "frmVantrel", ""),
              QString("%1,%2,7875,6400").arg(qRound(100 * unit)).arg(qRound(50 * unit)));
}
