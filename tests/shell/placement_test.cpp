#include "placement.h"
#include "qt_print.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QWidget>

using namespace shell;

TEST(Placement, ParsesOnlyFourSixteenBitNumbers) {
    EXPECT_EQ(ParsePlacement("1200,900,7875,6400"), QRect(1200, 900, 7875, 6400));
    EXPECT_EQ(ParsePlacement("-300,0,7875,6400"), QRect(-300, 0, 7875, 6400));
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
    RestoreWindowPlacement(window, store, "frmVantrel");
    EXPECT_EQ(window.geometry(), QRect(qRound(1500 / unit), qRound(900 / unit), qRound(7875 / unit), qRound(6405 / unit)));
}

TEST_F(PlacementStore, UnusableValuesLeaveTheWindowWhereItWas) {
    for (const char* value : {"10,20,30", "left,top,width,height", "99999,1,1,1"}) {
        QWidget window;
        window.setGeometry(33, 44, 300, 200);
        store.WriteSetting("Settings", "frmVantrel", value);
        RestoreWindowPlacement(window, store, "frmVantrel");
        EXPECT_EQ(window.geometry(), QRect(33, 44, 300, 200)) << value;
    }
}

TEST_F(PlacementStore, EmptyValueCentresTheWindow) {
    QWidget window;
    window.resize(400, 300);
    RestoreWindowPlacement(window, store, "frmVantrel");
    const QRect screen = window.screen()->geometry();
    EXPECT_NEAR(window.x(), screen.x() + (screen.width() - 400) / 2, 1);
    EXPECT_NEAR(window.y(), screen.y() + (screen.height() - 300) / 2, 1);
}

TEST_F(PlacementStore, NothingIsSavedWhileMaximisedOrMinimised) {
    store.WriteSetting("Settings", "frmVantrel", "1,2,3,4");
    for (Qt::WindowState state : {Qt::WindowMaximized, Qt::WindowMinimized}) {
        QWidget window;
        window.setWindowState(state);
        SaveWindowPlacement(window, store, "frmVantrel");
        EXPECT_EQ(store.ReadSetting("Settings", "frmVantrel", ""), "1,2,3,4");
    }
    QWidget normal;
    normal.setGeometry(100, 50, 300, 200);
    SaveWindowPlacement(normal, store, "frmVantrel", QSize(7875, 6400));
    const double unit = TwipsPerPixel(normal);
    EXPECT_EQ(store.ReadSetting("Settings", "frmVantrel", ""),
              QString("%1,%2,7875,6400").arg(qRound(100 * unit)).arg(qRound(50 * unit)));
}
