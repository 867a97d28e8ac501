/*
 * Checks the animated picture and the colours of the two progress windows. One test decodes the
 * built GIF directly with QImageReader, the next has shell::MakeAnimation find a copy of it in a
 * temporary folder and play it, and the last builds both windows under a dark and then a light
 * palette. The palette belongs to the whole QApplication, so that last test puts the saved one
 * back at its end.
 */
#include "archive_progress_window.h"
#include "piece_progress_window.h"
#include "qt_print.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImageReader>
#include <QMovie>

// The animation the build draws decodes as a looping 64 by 64 picture of 12 frames.
TEST(Animation, ShippedGifDecodes) {
    QImageReader reader(VANTREL_BUILD_SHARE "/Vantrel.gif");
    ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
    EXPECT_EQ(reader.imageCount(), 12);
    // Qt reports -1 for an animation that repeats without end; 0 would mean it plays once.
    EXPECT_EQ(reader.loopCount(), -1);
    QImage first = reader.read();
    ASSERT_FALSE(first.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(first.size(), QSize(64, 64));
    EXPECT_EQ(first.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(first.pixelColor(36, 14), QColor(Qt::white)) << "the file";
}

TEST(Animation, ProgressWindowPlaysTheStartFoldersGif) {
    testing_support::TempDir dir;
    testing_support::WriteFile(dir / "Vantrel.gif", testing_support::ReadFile(VANTREL_BUILD_SHARE "/Vantrel.gif"));
    QWidget window;
    QLabel* picture = shell::MakeAnimation(window, QString::fromStdString(dir.Path()));
    ASSERT_NE(picture->movie(), nullptr);
    EXPECT_EQ(picture->movie()->fileName(), QString::fromStdString(dir / "Vantrel.gif"));
    EXPECT_EQ(picture->movie()->state(), QMovie::Running);
}

// Both progress windows draw in the palette's colours, so their texts read on a light
// and on a dark theme alike.
TEST(Animation, ProgressWindowsTakeThePalettesColours) {
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Window, QColor(0x20, 0x24, 0x2a));
    dark.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8));
    QPalette light = saved;
    light.setColor(QPalette::Window, QColor(0xf4, 0xf4, 0xf0));
    light.setColor(QPalette::WindowText, QColor(0x10, 0x10, 0x10));
    shell::AppContext context;
    // The palette is set before the windows are built, so each pass looks at fresh windows. The
    // two palettes differ in both roles, so a colour fixed in a window's code fails at least one
    // pass.
    for (const QPalette& palette : {dark, light}) {
        QApplication::setPalette(palette);
        shell::frmAVI pieces(context, nullptr);
        shell::frmAVI2 archive(QString(), {}, nullptr);
        for (QWidget* window : {static_cast<QWidget*>(&pieces), static_cast<QWidget*>(&archive)}) {
            EXPECT_EQ(window->palette().color(QPalette::Window), palette.color(QPalette::Window))
                << window->objectName().toStdString();
            EXPECT_EQ(window->palette().color(QPalette::WindowText), palette.color(QPalette::WindowText))
                << window->objectName().toStdString();
            EXPECT_TRUE(window->autoFillBackground());
        }
    }
    QApplication::setPalette(saved);
}
