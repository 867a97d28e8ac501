// Draws the program's icon as PNG files of the given sizes:
//   make_icon FOLDER SIZE...   writes FOLDER/vantrel-SIZE.png
// A sheet of paper cut into three numbered pieces that drift apart, on a dark tile.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <cstdlib>

namespace {

QImage Icon(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);   // drawn on a 256 grid

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(32, 40, 48));
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 40, 40);

    // Three pieces of one sheet, each moved a little further right and down.
    const QColor paper(245, 245, 240), fold(200, 200, 195), ink(64, 160, 255);
    for (int piece = 0; piece < 3; ++piece) {
        const qreal dx = piece * 14, top = 40 + piece * 62 + piece * 6, height = 56;
        QPainterPath sheet;
        if (piece == 0) {   // the folded corner belongs to the first piece
            sheet.moveTo(60 + dx, top);
            sheet.lineTo(160 + dx, top);
            sheet.lineTo(188 + dx, top + 28);
            sheet.lineTo(188 + dx, top + height);
            sheet.lineTo(60 + dx, top + height);
            sheet.closeSubpath();
        } else {
            sheet.addRect(60 + dx, top, 128, height);
        }
        p.setBrush(paper);
        p.drawPath(sheet);
        if (piece == 0) {
            p.setBrush(fold);
            p.drawPolygon(QPolygonF({QPointF(160 + dx, top), QPointF(160 + dx, top + 28), QPointF(188 + dx, top + 28)}));
        }
        // Lines of text on the sheet.
        p.setBrush(ink);
        for (int line = 0; line < 2; ++line) p.drawRoundedRect(QRectF(74 + dx, top + 16 + line * 18, 80, 7), 3, 3);
    }
    // The cuts, in the program's red.
    p.setPen(QPen(QColor(192, 0, 0), 6, Qt::DashLine, Qt::RoundCap));
    for (int cut = 0; cut < 2; ++cut) {
        const qreal y = 40 + 56 + 3 + cut * 68;
        p.drawLine(QPointF(36, y), QPointF(220, y));
    }
    return image;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_icon FOLDER SIZE...\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        const QString file = QString("%1/vantrel-%2.png").arg(argv[1]).arg(size);
        if (size < 16 || size > 1024 || !Icon(size).save(file, "PNG")) {
            std::fprintf(stderr, "make_icon: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
