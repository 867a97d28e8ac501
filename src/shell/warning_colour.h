// The red of warning texts and the status line, kept readable on light and dark
// palettes alike.
#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace shell {

// Relative luminance of an sRGB colour: 0 for black, 1 for white.
double RelativeLuminance(const QColor& colour);
// Contrast ratio of two colours, from 1 (alike) to 21 (black and white).
double ContrastRatio(const QColor& first, const QColor& second);

// The least contrast a warning text keeps against the window behind it.
inline constexpr double kLeastWarningContrast = 4.5;
// The program's red (192, 0, 0), made lighter or darker only as far as it takes to
// keep kLeastWarningContrast against the palette's Window colour.
QColor WarningColour(const QPalette& palette);

// Shows the widget's text in WarningColour and keeps it so when the palette changes
// (a theme switched while the program runs); off gives the widget its parent's
// colours again.
void ShowAsWarning(QWidget& widget, bool on = true);

}  // namespace shell
