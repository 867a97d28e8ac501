#include "warning_colour.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

namespace shell {
namespace {

double Linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// Re-applies the red whenever the widget's palette changes; an application palette
// change reaches the widget as a PaletteChange too.
class WarningKeeper : public QObject {
public:
    explicit WarningKeeper(QWidget& widget) : QObject(&widget), widget_(widget) { widget.installEventFilter(this); }

    void Apply() {
        if (!on) {
            widget_.setPalette(QPalette());
            return;
        }
        QPalette colours = widget_.palette();
        const QColor red = WarningColour(colours);
        // Setting the colour sends another PaletteChange: only set what differs.
        if (widget_.testAttribute(Qt::WA_SetPalette) && colours.color(QPalette::Active, QPalette::WindowText) == red &&
            colours.color(QPalette::Inactive, QPalette::WindowText) == red)
            return;
        colours.setColor(QPalette::WindowText, red);
        widget_.setPalette(colours);
    }

    bool on = true;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (on && watched == &widget_ && event->type() == QEvent::PaletteChange) Apply();
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& widget_;
};

}  // namespace

double RelativeLuminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * Linear(rgb.redF()) + 0.7152 * Linear(rgb.greenF()) + 0.0722 * Linear(rgb.blueF());
}

double ContrastRatio(const QColor& first, const QColor& second) {
    const double a = RelativeLuminance(first), b = RelativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor WarningColour(const QPalette& palette) {
    const QColor red(192, 0, 0);
    const QColor window = palette.color(QPalette::Window);
    if (ContrastRatio(red, window) >= kLeastWarningContrast) return red;
    // Black or white ends the walk either way, and one of them is always more than
    // 4.58:1 from any colour, so the walk finds a red that reads.
    const int hue = red.hslHue(), saturation = red.hslSaturation(), lightness = red.lightness();
    for (int step = 1; step <= 255; ++step) {
        for (const int l : {lightness + step, lightness - step}) {
            if (l < 0 || l > 255) continue;
            const QColor candidate = QColor::fromHsl(hue, saturation, l).toRgb();
            if (ContrastRatio(candidate, window) >= kLeastWarningContrast) return candidate;
        }
    }
    return RelativeLuminance(window) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
}

void ShowAsWarning(QWidget& widget, bool on) {
    WarningKeeper* keeper = nullptr;
    for (QObject* child : widget.children())
        if (!keeper) keeper = dynamic_cast<WarningKeeper*>(child);
    if (!keeper) {
        if (!on) return;
        keeper = new WarningKeeper(widget);
    }
    keeper->on = on;
    keeper->Apply();
}

}  // namespace shell
