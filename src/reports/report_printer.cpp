#include "report_printer.h"

#include "formats.h"

#include <QDateTime>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <memory>

namespace reports {
namespace {

struct Job {
    std::unique_ptr<QPrinter> Printer;
    QString Pdf;
};

// The default printer; a PDF in the Reports folder when the system has none.
Job StartJob(const QString& startupFolder, const QString& name) {
    Job job;
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    job.Printer = printer.isNull() ? std::make_unique<QPrinter>(QPrinter::HighResolution)
                                   : std::make_unique<QPrinter>(printer, QPrinter::HighResolution);
    if (printer.isNull()) {
        QDir().mkpath(startupFolder + "/Reports");
        job.Pdf = startupFolder + "/Reports/" + name + "-" +
                  QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss-zzz") + ".pdf";
        job.Printer->setOutputFormat(QPrinter::PdfFormat);
        job.Printer->setOutputFileName(job.Pdf);
    }
    return job;
}

QString Now() { return platform::GeneralDate(QDateTime::currentDateTime()); }

struct MemberLayout {
    QString Font;
    int Size;
    QString Title, Gap, PageText;
    int RowX;                          // twips right of X0
    QList<std::pair<int, int>> Line1;  // (tab column or 0 for none, grid column)
    QList<std::pair<int, int>> Line2;
    QList<int> Trimmed;                // columns whose text is trimmed
};

MemberLayout LayoutOf(GridMember member) {
    const QList<std::pair<int, int>> archiveLine2{{10, 1}, {25, 2}, {40, 3}, {50, 5}, {65, 6}, {75, 7}, {83, 8}};
    switch (member) {
    case GridMember::Verify:
        return {"Arial", 8, "Merge verify information            ", QString(12, ' '), "              Page ", 0,
                {{10, 0}, {40, 1}, {70, 2}, {100, 3}, {130, 4}}, {}, {0}};
    case GridMember::Search:
        return {"Arial", 8, "Search Results            ", QString(12, ' '), "              Page ", 500, {{0, 0}},
                {{10, 1}, {30, 2}, {50, 3}, {80, 4}, {110, 5}, {140, 6}}, {0}};
    case GridMember::Logs:
        return {"Arial", 8, "Vantrel history index            ", QString(12, ' '), "              Page ", 500,
                {{5, 0}, {30, 1}, {55, 2}}, {}, {0}};
    case GridMember::Unzip:
        return {"Courier New", 10, "Vantrel unzip information  ", QString(4, ' '), "    Page ", 500,
                {{0, 0}, {65, 4}}, archiveLine2, {}};
    case GridMember::Update:
        return {"Courier New", 10, "Vantrel Update zip achive  ", QString(4, ' '), "    Page ", 500,
                {{0, 0}, {65, 4}}, archiveLine2, {}};
    }
    return {};
}

// Prints cells at their tab columns (column 1 at the left edge); a text longer than
// the room before the next tab pushes the rest on.
void PrintLine(QPainter& painter, double left, double baseline, const QList<std::pair<int, int>>& cells,
               const QStringList& texts, double columnWidth) {
    double x = left;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const int tab = cells[i].first;
        if (tab > 0) x = std::max(x, left + (tab - 1) * columnWidth);
        painter.drawText(QPointF(x, baseline), texts[i]);
        x += painter.fontMetrics().horizontalAdvance(texts[i]);
    }
}

}  // namespace

QString PrintSummary(const QString& startupFolder, const Summary& summary) {
    Job job = StartJob(startupFolder, "summary");
    QPainter painter;
    if (!painter.begin(job.Printer.get())) return {};
    const double twip = job.Printer->resolution() / 1440.0;
    double y = 0;
    auto line = [&](const QString& text, int size) {
        painter.setFont(QFont("Courier New", size));
        y += painter.fontMetrics().height();
        painter.drawText(QPointF(0, y), text);
    };
    line(summary.Title + Now(), summary.AllTen ? 10 : 12);
    line(QString(21, ' '), summary.AllTen ? 10 : 12);
    line(QString(21, ' '), 10);
    const double bottom = painter.viewport().height() - 1000 * twip;
    for (const QString& text : summary.Lines) {
        if (y > bottom) {
            job.Printer->newPage();
            y = 0;
        }
        line(text, 10);
    }
    painter.end();
    return job.Pdf;
}

QString PrintGridReport(const QString& startupFolder, const shell::FlexGrid& grid, GridMember member,
                        const QStringList& extraLines) {
    const MemberLayout layout = LayoutOf(member);
    Job job = StartJob(startupFolder, "grid");
    QPainter painter;
    if (!painter.begin(job.Printer.get())) return {};
    painter.setFont(QFont(layout.Font, layout.Size));
    const QString date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    const QString time = platform::LongTime(QTime::currentTime());
    const double twip = job.Printer->resolution() / 1440.0;
    const double p = std::round(1440.0 / 96.0) * twip;   // the screen's vertical twips per pixel
    const double bottom = painter.viewport().height() - 1000 * twip;
    // The printed pitch follows the grid's row height on screen.
    const double rowHeight = std::max<double>(grid.verticalHeader()->defaultSectionSize() * 15.0 * twip,
                                              painter.fontMetrics().height());
    const double columnWidth = painter.fontMetrics().averageCharWidth();
    const double rowX = layout.RowX * twip;
    double y = bottom + 1000 * twip;
    int page = 0;
    auto texts = [&](int row, const QList<std::pair<int, int>>& cells) {
        QStringList out;
        for (const auto& [tab, col] : cells) {
            const QString cell = grid.TextMatrix(row, col);
            out << (layout.Trimmed.contains(col) ? cell.trimmed() : cell);
        }
        return out;
    };
    for (int r = 1; r < grid.Rows(); ++r) {
        if (y > bottom) {
            if (page > 0) job.Printer->newPage();
            ++page;
            painter.drawText(QPointF(0, p + painter.fontMetrics().ascent()),
                             layout.Title + date + layout.Gap + time + layout.PageText + QString::number(page));
            y = rowHeight;
            painter.drawText(QPointF(0, p + y + painter.fontMetrics().ascent()), " ");
            y += rowHeight;
            for (const QString& extra : extraLines) {
                painter.drawText(QPointF(0, p + y + painter.fontMetrics().ascent()), extra);
                y += rowHeight;
            }
        }
        PrintLine(painter, rowX, p + y + painter.fontMetrics().ascent(), layout.Line1, texts(r, layout.Line1), columnWidth);
        y += rowHeight;
        if (!layout.Line2.isEmpty()) {
            PrintLine(painter, rowX, p + y + painter.fontMetrics().ascent(), layout.Line2, texts(r, layout.Line2),
                      columnWidth);
            y += rowHeight;
        }
    }
    painter.end();
    return job.Pdf;
}

}  // namespace reports
