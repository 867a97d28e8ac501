// A dark palette as dark desktop themes give one (grey #353535 windows, white text),
// for the tests of colours and for pictures of the dark look.
#pragma once

#include <QApplication>
#include <QColor>
#include <QPalette>

#include <utility>

namespace testing_support {

inline QPalette DarkPalette() {
    const QColor window(0x35, 0x35, 0x35), base(0x2a, 0x2a, 0x2a), blue(0x2a, 0x82, 0xda), grey(0x7f, 0x7f, 0x7f);
    QPalette dark;
    for (auto [role, colour] : {std::pair{QPalette::Window, window}, {QPalette::WindowText, QColor(Qt::white)},
                                {QPalette::Base, base}, {QPalette::AlternateBase, QColor(0x42, 0x42, 0x42)},
                                {QPalette::ToolTipBase, window}, {QPalette::ToolTipText, QColor(Qt::white)},
                                {QPalette::Text, QColor(Qt::white)}, {QPalette::PlaceholderText, grey},
                                {QPalette::Button, window}, {QPalette::ButtonText, QColor(Qt::white)},
                                {QPalette::BrightText, QColor(Qt::red)}, {QPalette::Link, blue},
                                {QPalette::Highlight, blue}, {QPalette::HighlightedText, QColor(Qt::white)},
                                {QPalette::Light, QColor(0x50, 0x50, 0x50)}, {QPalette::Midlight, QColor(0x45, 0x45, 0x45)},
                                {QPalette::Mid, QColor(0x2a, 0x2a, 0x2a)}, {QPalette::Dark, QColor(0x23, 0x23, 0x23)},
                                {QPalette::Shadow, QColor(0x14, 0x14, 0x14)}})
        dark.setColor(role, colour);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        dark.setColor(QPalette::Disabled, role, grey);
    return dark;
}

// Puts the application palette back as it was when the test ends, pass or fail.
struct KeepApplicationPalette {
    QPalette Old = QApplication::palette();
    ~KeepApplicationPalette() { QApplication::setPalette(Old); }
};

}  // namespace testing_support
