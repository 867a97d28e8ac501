// Where the main window stands, kept in the settings store in twips (1/1440 inch)
// as "left,top,width,height".
#pragma once

#include "settings.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <optional>

namespace shell {

// The four numbers of a stored placement; none unless there are exactly four whole
// numbers that each fit in 16 bits.
std::optional<QRect> ParsePlacement(const QString& value);
QString FormatPlacement(const QRect& twips);

// Twips per pixel of the screen the window is on.
double TwipsPerPixel(const QWidget& window);

// Centres the window's frame on its owner, or on the free area of its screen when it
// has none or the owner is not shown yet. Done when the window is shown, once its
// layout has given it its size (at once when it is shown already).
void CentreWhenShown(QWidget& window, const QWidget* owner = nullptr);

// An empty value centres the window; a stored one moves and sizes it in one step; a
// value that does not parse leaves it where the platform put it.
void RestoreWindowPlacement(QWidget& window, platform::SettingsStore& store, const platform::Setting<QString>& key);
// Nothing is stored while the window is minimised or maximised. A given size in
// twips is stored as it is instead of the window's own (pixels round).
void SaveWindowPlacement(const QWidget& window, platform::SettingsStore& store, const platform::Setting<QString>& key,
                         std::optional<QSize> twipsSize = std::nullopt);

}  // namespace shell
