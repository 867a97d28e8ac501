/*
 * Stores a window's place as twips and brings it back, or centres the window when nothing is
 * stored. SaveWindowPlacement and RestoreWindowPlacement convert between pixels and twips with the
 * factor of the window's current screen. Centring needs the final size, so for a hidden window it
 * is put off by an event filter until the first show.
 */
#include "placement.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace shell {
namespace {

void Centre(QWidget& window, const QWidget* owner) {
    // A hidden owner counts as none here and below, so the screen and the centre point come from
    // the same window.
    const QScreen* screen = owner && owner->isVisible() ? owner->screen() : window.screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QPoint centre = owner && owner->isVisible() ? owner->frameGeometry().center() : area.center();
    const QSize frame = window.frameGeometry().size();
    QPoint topLeft = centre - QPoint(frame.width() / 2, frame.height() / 2);
    // A window larger than the screen keeps its title bar in reach.
    topLeft.setX(std::max(topLeft.x(), area.left()));
    topLeft.setY(std::max(topLeft.y(), area.top()));
    window.move(topLeft);
}

// Waits for the first show: by then the layout has grown the window to its size.
class CentreOnShow : public QObject {
public:
    // As a child of the window, the filter is freed with it even if the window is never shown. The
    // owner may go before that show; its pointer is then null and the screen is used.
    CentreOnShow(QWidget& window, const QWidget* owner) : QObject(&window), window_(window), owner_(owner) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Show) {
            // Removed at once so that later shows leave the window where the user put it. The
            // object is still inside its own handler, hence deleteLater.
            window_.removeEventFilter(this);
            Centre(window_, owner_.data());
            deleteLater();
        }
        return false;
    }

private:
    QWidget& window_;
    QPointer<const QWidget> owner_;
};

}  // namespace

void CentreWhenShown(QWidget& window, const QWidget* owner) {
    if (window.isVisible())
        Centre(window, owner);
    else
        new CentreOnShow(window, owner);
}

std::optional<QRect> ParsePlacement(const QString& value) {
    const QStringList parts = value.split(',');
    // Empty parts are counted too: "1,2,,4" passes here with four parts and fails below, where the
    // empty one is no number.
    if (parts.size() != 4) return std::nullopt;
    int numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int n = parts[i].trimmed().toInt(&ok);
        if (!ok || n < std::numeric_limits<int16_t>::min() || n > std::numeric_limits<int16_t>::max())
            return std::nullopt;
        numbers[i] = n;
    }
    return QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

QString FormatPlacement(const QRect& twips) {
    return QString("%1,%2,%3,%4").arg(twips.x()).arg(twips.y()).arg(twips.width()).arg(twips.height());
}

double TwipsPerPixel(const QWidget& window) {
    const QScreen* screen = window.screen();
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    // At 96 dots per inch this gives 1440 / 96 = 15 twips per pixel.
    return 1440.0 / (dpi > 0 ? dpi : 96.0);
}

void RestoreWindowPlacement(QWidget& window, platform::SettingsStore& store, const platform::Setting<QString>& key) {
    const QString value = store.Read(key);
    const double unit = TwipsPerPixel(window);
    if (value.isEmpty()) return CentreWhenShown(window);
    const std::optional<QRect> twips = ParsePlacement(value);
    if (!twips) return;
    // At 15 twips per pixel a stored left of 1500 becomes pixel 100. These are the bounds without
    // the frame, matching the geometry() that is saved.
    window.setGeometry(static_cast<int>(std::lround(twips->x() / unit)), static_cast<int>(std::lround(twips->y() / unit)),
                       static_cast<int>(std::lround(twips->width() / unit)),
                       static_cast<int>(std::lround(twips->height() / unit)));
}

void SaveWindowPlacement(const QWidget& window, platform::SettingsStore& store, const platform::Setting<QString>& key,
                         std::optional<QSize> twipsSize) {
    if (window.isMinimized() || window.isMaximized()) return;
    const double unit = TwipsPerPixel(window);
    const QRect g = window.geometry();
    // Rounding can shift a size: 1000 twips at 15 per pixel show as 67 pixels, which would be
    // stored as 1005.
    const QSize size = twipsSize.value_or(QSize(static_cast<int>(std::lround(g.width() * unit)),
                                                static_cast<int>(std::lround(g.height() * unit))));
    const QRect twips(QPoint(static_cast<int>(std::lround(g.x() * unit)), static_cast<int>(std::lround(g.y() * unit))),
                      size);
    store.Write(key, FormatPlacement(twips));
}

}  // namespace shell
