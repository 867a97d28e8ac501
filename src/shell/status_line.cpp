#include "status_line.h"

#include <QPainter>
#include <QStyle>

namespace shell {

QString ShownStatus(const QString& text, const QFontMetrics& metrics, int width) {
    QString line = text;
    for (QChar& c : line)
        if (c.isSpace()) c = u' ';
    return metrics.elidedText(line, Qt::ElideRight, width);
}

QString StatusTip(const QString& text) {
    if (text.isEmpty()) return {};
    return "<p style='white-space:pre-wrap'>" + text.toHtmlEscaped() + "</p>";
}

StatusLine::StatusLine(QWidget* owner) : QLabel(owner) {
    // File names go into the status: a name with "<b>" in it is no markup.
    setTextFormat(Qt::PlainText);
}

void StatusLine::Show(const QString& text) {
    setText(text);
    setToolTip(StatusTip(text));
}

QSize StatusLine::minimumSizeHint() const {
    // One line high, and narrow: the layout gives the line what the buttons leave.
    const int frame = 2 * margin();
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("M…")) + frame, fontMetrics().height() + frame)
        .grownBy(contentsMargins());
}

QSize StatusLine::sizeHint() const { return minimumSizeHint(); }

void StatusLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QString shown = ShownStatus(text(), fontMetrics(), room.width());
    style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown, foregroundRole());
}

}  // namespace shell
