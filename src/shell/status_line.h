// The main window's one-line status: a label whose text() stays whole while a text
// too long for it shows cut with "…", and whose width never pushes the window wider.
#pragma once

#include <QFontMetrics>
#include <QLabel>

namespace shell {

// What the line shows of `text` in `width` pixels: line breaks and tabs (a file name
// may hold them) as blanks, and cut with "…" when it does not fit.
QString ShownStatus(const QString& text, const QFontMetrics& metrics, int width);
// The tool tip that shows the whole of `text`, wrapped, as written (a name that looks
// like markup shows as it is); none for no text.
QString StatusTip(const QString& text);

class StatusLine : public QLabel {
    Q_OBJECT
public:
    explicit StatusLine(QWidget* owner);

    // The text, and the whole of it in the tool tip for when it shows cut.
    void Show(const QString& text);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace shell
