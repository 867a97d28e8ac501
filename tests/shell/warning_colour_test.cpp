/*
 * Checks the arithmetic behind a warning's red, then the colour chosen for a given window
 * background, then a live label that has to keep up with palette changes. The first two tests work
 * on plain values, and the second measures its results with the ratio that the first one pins
 * down. The last test shows a real window and changes the palette of the program and of the window
 * in turn, so its steps depend on the state left by those before them.
 */
#include "warning_colour.h"
#include "dark_palette.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

using namespace shell;

namespace {

const QColor kRed(192, 0, 0);

std::string Name(const QColor& colour) { return colour.name().toStdString(); }

// Only the Window role is set here, so a widget given this palette still takes its other colours,
// text included, from its parent or the program.
QPalette WithWindow(const QColor& window) {
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    return palette;
}

}  // namespace

TEST(WarningColour, ContrastRatioFollowsTheLuminanceFormula) {
    struct Case {
        QColor First, Second;
        double Ratio;
    };
    // Each ratio is (lighter + 0.05) / (darker + 0.05): white on black gives 1.05 / 0.05 = 21 in
    // either order, and a colour on itself gives 1.
    for (const Case& c : {Case{Qt::black, Qt::white, 21.0}, Case{Qt::white, Qt::black, 21.0},
                          Case{kRed, kRed, 1.0}, Case{kRed, Qt::white, 6.48},
                          Case{QColor(0x76, 0x76, 0x76), Qt::white, 4.54},
                          Case{Qt::white, QColor(0x35, 0x35, 0x35), 12.27}, Case{kRed, QColor(0x35, 0x35, 0x35), 1.89}})
        EXPECT_NEAR(ContrastRatio(c.First, c.Second), c.Ratio, 0.01) << Name(c.First) << " on " << Name(c.Second);
    EXPECT_DOUBLE_EQ(RelativeLuminance(Qt::black), 0.0);
    EXPECT_DOUBLE_EQ(RelativeLuminance(Qt::white), 1.0);
}

// The red stays the program's red where it reads, and elsewhere moves only as far as
// it must: one step less of a change would fall below 4.5:1.
TEST(WarningColour, KeepsItsContrastOnEveryWindowColour) {
    enum Move { Same, Lighter, Darker };
    struct Case {
        const char* Palette;
        QColor Window;
        Move Expected;
    };
    // On white the red has 6.48:1 and stays; on the classic grey it has about 4.21:1 and must
    // darken. Mid grey leaves no choice of direction: even white reaches just 3.95:1 on it, while
    // black reaches about 5.3:1.
    for (const Case& c : {Case{"light (Fusion)", QColor(0xef, 0xef, 0xef), Same}, Case{"white", Qt::white, Same},
                          Case{"classic grey", QColor(0xd4, 0xd0, 0xc8), Darker},
                          Case{"dark (Fusion-dark)", QColor(0x35, 0x35, 0x35), Lighter}, Case{"black", Qt::black, Lighter},
                          Case{"mid grey", QColor(0x80, 0x80, 0x80), Darker}}) {
        SCOPED_TRACE(c.Palette);
        const QColor red = WarningColour(WithWindow(c.Window));
        EXPECT_GE(ContrastRatio(red, c.Window), kLeastWarningContrast) << Name(red);
        // Qt gives a grey the hue -1, so this fails if the red is bleached to white or darkened to
        // black.
        EXPECT_EQ(red.hslHue(), 0) << Name(red);
        EXPECT_GT(red.red(), red.green()) << "still a red: " << Name(red);
        EXPECT_EQ(red.green(), red.blue()) << Name(red);
        const int moved = red.lightness() - kRed.lightness();
        EXPECT_EQ(moved == 0 ? Same : moved > 0 ? Lighter : Darker, c.Expected) << Name(red);
        EXPECT_EQ(red == kRed, c.Expected == Same) << Name(red);
        if (moved != 0) {
            // Rebuilds the colour one lightness step back towards the red, whose own lightness is
            // 96 of 255 at full saturation.
            const QColor lessMoved = QColor::fromHsl(0, 255, red.lightness() + (moved > 0 ? -1 : 1));
            EXPECT_LT(ContrastRatio(lessMoved, c.Window), kLeastWarningContrast) << "moved further than needed";
        }
    }
    EXPECT_EQ(WarningColour(testing_support::DarkPalette()), WarningColour(WithWindow(QColor(0x35, 0x35, 0x35))));
}

// A warning label follows its window's palette, set on a parent or on the whole
// program while it shows; taken off, it has its parent's text colour again.
TEST(WarningColour, AWarningFollowsPaletteChanges) {
    // Declared before the window, so it is destroyed after it; the program's palette is
    // process-wide and would otherwise outlast the test.
    const testing_support::KeepApplicationPalette keep;
    QWidget window;
    auto* warning = new QLabel("Error: splits over 99", &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(warning);
    window.show();
    auto textOf = [&] { return warning->palette().color(QPalette::WindowText); };
    auto contrast = [&] { return ContrastRatio(textOf(), window.palette().color(QPalette::Window)); };

    ShowAsWarning(*warning);
    // The change reaches open windows as posted events.
    QApplication::setPalette(WithWindow(Qt::white));
    QCoreApplication::processEvents();
    EXPECT_EQ(textOf(), kRed);

    QApplication::setPalette(testing_support::DarkPalette());
    QCoreApplication::processEvents();
    // Shows that the new background has arrived, since the contrast below is measured against the
    // window's current colour.
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(0x35, 0x35, 0x35));
    EXPECT_GE(contrast(), kLeastWarningContrast) << Name(textOf());

    // A palette set on the window outranks the program's and reaches the child label during the
    // call, so no events are processed here.
    window.setPalette(WithWindow(Qt::black));
    EXPECT_GE(contrast(), kLeastWarningContrast) << Name(textOf());
    // The red has only about 3.2:1 on black, so it cannot be the right answer here.
    EXPECT_NE(textOf(), kRed);

    window.setPalette(WithWindow(Qt::white));
    EXPECT_EQ(textOf(), kRed);

    ShowAsWarning(*warning, false);
    EXPECT_EQ(textOf(), window.palette().color(QPalette::WindowText));
    window.setPalette(testing_support::DarkPalette());
    EXPECT_EQ(textOf(), QColor(Qt::white)) << "no longer kept red";
    // Switched on while the dark palette is already in place: the colour must fit at once, without
    // a palette change to prompt it.
    ShowAsWarning(*warning);
    EXPECT_GE(contrast(), kLeastWarningContrast) << Name(textOf());
}
