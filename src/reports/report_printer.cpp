#include "report_printer.h"

#include "formats.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace reports {
namespace {

struct Job {
    std::unique_ptr<QPrinter> Printer;
    QString Pdf;    // the name the finished PDF takes
    std::unique_ptr<QTemporaryDir> Private;   // a 0700 folder of its own: no link can be planted at Part
    QString Part;   // the name it is written under until then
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
        job.Private = std::make_unique<QTemporaryDir>(startupFolder + "/Reports/.report-XXXXXX");
        if (!job.Private->isValid()) {
            job.Printer.reset();
            return job;
        }
        job.Part = job.Private->filePath("report.pdf");
        job.Printer->setOutputFileName(job.Part);
        // The paper a printer of the user's country would hold.
        job.Printer->setPageSize(QPageSize(QLocale().measurementSystem() == QLocale::ImperialUSSystem
                                               ? QPageSize::Letter : QPageSize::A4));
    }
    return job;
}

// Ends the job: a PDF takes its name only once its trailer is on the disk (a full
// disk or a killed job leaves no report that looks whole). The PDF's name, or "".
QString Finish(Job& job, QPainter& painter) {
    if (painter.isActive()) painter.end();
    job.Printer.reset();
    if (job.Pdf.isEmpty() || job.Part.isEmpty()) return {};
    QFile part(job.Part);
    bool whole = part.open(QIODevice::ReadOnly) && part.seek(std::max<qint64>(0, part.size() - 1024)) &&
                 part.readAll().contains("%%EOF");
    part.close();
    if (whole) whole = QFile::rename(job.Part, job.Pdf);   // never over an existing name
    if (!whole) QFile::remove(job.Part);
    return whole ? job.Pdf : QString();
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

// A text in pieces: the first no wider than `room`, the others than `nextRoom`;
// broken after a "/" or a blank near the end of a piece when there is one.
QStringList BreakToFit(const QFontMetricsF& metrics, QString text, double room, double nextRoom) {
    QStringList pieces;
    while (metrics.horizontalAdvance(text) > room && text.size() > 1) {
        qsizetype fit = 1;   // the longest head that fits, one character at least
        for (qsizetype low = 1, high = text.size() - 1; low <= high;) {
            const qsizetype mid = (low + high) / 2;
            if (metrics.horizontalAdvance(text.left(mid)) <= room) fit = mid, low = mid + 1;
            else high = mid - 1;
        }
        if (text[fit - 1].isHighSurrogate() && fit > 1) --fit;
        const qsizetype soft = std::max(text.lastIndexOf('/', fit - 1), text.lastIndexOf(' ', fit - 1));
        if (soft >= fit / 2) fit = soft + 1;
        pieces << text.left(fit);
        text.remove(0, fit);
        room = nextRoom;
    }
    return pieces << text;
}

// Printed lines of text, each a list of (x, text).
using PrintedLine = QList<std::pair<double, QString>>;

// One line of a row: each cell at its tab stop (column 1 at the left edge), pushed
// on by a longer text before it. A cell that would cross the right edge goes to the
// next line at its stop, in pieces when it is longer than the room there.
QList<PrintedLine> LayOutCells(const QFontMetricsF& metrics, double rowX, double unit, double width,
                               const QList<std::pair<int, int>>& cells, const QStringList& texts) {
    QList<PrintedLine> lines(1);
    double x = rowX;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const double stop = cells[i].first > 0 ? (cells[i].first - 1) * unit : x;
        // A cell pushed on by the text before it keeps a blank from it.
        x = x > stop && !lines.last().isEmpty() ? x + metrics.horizontalAdvance(' ') : std::max(x, stop);
        if (x + metrics.horizontalAdvance(texts[i]) > width && !lines.last().isEmpty() && x > stop) {
            lines.append(PrintedLine());
            x = stop;
        }
        const QStringList pieces = BreakToFit(metrics, texts[i], width - x, width - stop);
        for (qsizetype p = 0; p < pieces.size(); ++p) {
            if (p > 0) {
                lines.append(PrintedLine());
                x = stop;
            }
            lines.last().append(std::make_pair(x, pieces[p]));
            x += metrics.horizontalAdvance(pieces[p]);
        }
    }
    return lines;
}

// The width of a tab column: the font's average character, or less when the last
// stop of a line would leave too little room for its cell (up to a third of the page).
double TabUnit(const QFontMetricsF& metrics, const shell::FlexGrid& grid, const MemberLayout& layout, double width) {
    double unit = metrics.averageCharWidth();
    for (const auto* line : {&layout.Line1, &layout.Line2}) {
        if (line->isEmpty() || line->last().first <= 1) continue;
        double last = 0;
        for (int r = 1; r < grid.Rows(); ++r)
            last = std::max(last, metrics.horizontalAdvance(grid.TextMatrix(r, line->last().second)));
        unit = std::min(unit, (width - std::min(last, width / 3)) / (line->last().first - 1));
    }
    return unit;
}

}  // namespace

QString PrintSummary(const QString& startupFolder, const Summary& summary) {
    Job job = StartJob(startupFolder, "summary");
    QPainter painter;
    if (!job.Printer || !painter.begin(job.Printer.get())) return Finish(job, painter);
    const double twip = job.Printer->resolution() / 1440.0;
    double y = 0;
    const double width = painter.viewport().width();
    const double bottom = painter.viewport().height() - 1000 * twip;
    // A line longer than the page goes on under its value, after the label's 21 columns.
    auto line = [&](const QString& text, int size) {
        painter.setFont(QFont("Courier New", size));
        const QFontMetricsF metrics(painter.font(), painter.device());
        const double indent = metrics.horizontalAdvance(QString(21, ' '));
        const QStringList pieces = BreakToFit(metrics, text, width, width - indent);
        for (qsizetype p = 0; p < pieces.size(); ++p) {
            if (y > bottom) {
                job.Printer->newPage();
                y = 0;
            }
            y += metrics.height();
            painter.drawText(QPointF(p > 0 ? indent : 0, y), pieces[p]);
        }
    };
    line(summary.Title + Now(), summary.AllTen ? 10 : 12);
    line(QString(21, ' '), summary.AllTen ? 10 : 12);
    line(QString(21, ' '), 10);
    for (const QString& text : summary.Lines) line(text, 10);
    return Finish(job, painter);
}

QString PrintGridReport(const QString& startupFolder, const shell::FlexGrid& grid, GridMember member,
                        const QStringList& extraLines) {
    const MemberLayout layout = LayoutOf(member);
    Job job = StartJob(startupFolder, "grid");
    QPainter painter;
    if (!job.Printer || !painter.begin(job.Printer.get())) return Finish(job, painter);
    painter.setFont(QFont(layout.Font, layout.Size));
    const QString date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    const QString time = platform::LongTime(QTime::currentTime());
    const double twip = job.Printer->resolution() / 1440.0;
    const double p = std::round(1440.0 / 96.0) * twip;   // the screen's vertical twips per pixel
    const double bottom = painter.viewport().height() - 1000 * twip;
    // The printed pitch follows the grid's row height on screen.
    const double rowHeight = std::max<double>(grid.verticalHeader()->defaultSectionSize() * 15.0 * twip,
                                              painter.fontMetrics().height());
    const QFontMetricsF metrics(painter.font(), painter.device());
    const double width = painter.viewport().width(), height = painter.viewport().height();
    const double unit = TabUnit(metrics, grid, layout, width);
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
    auto print = [&](const PrintedLine& line) {
        for (const auto& [x, text] : line) painter.drawText(QPointF(x, p + y + metrics.ascent()), text);
        y += rowHeight;
    };
    // The lines under the title have a label of 25 columns; a long value goes on under it.
    const double labelWidth = metrics.horizontalAdvance(QString(25, ' '));
    auto startPage = [&] {
        if (page > 0) job.Printer->newPage();
        ++page;
        y = 0;
        const QString title = layout.Title + date + layout.Gap + time + layout.PageText + QString::number(page);
        for (const QString& piece : BreakToFit(metrics, title, width, width)) print({{0, piece}});
        print({{0, " "}});
        for (const QString& extra : extraLines) {
            const QStringList pieces = BreakToFit(metrics, extra, width, width - labelWidth);
            for (qsizetype i = 0; i < pieces.size(); ++i) print({{i == 0 ? 0 : labelWidth, pieces[i]}});
        }
    };
    auto printLines = [&](const QList<PrintedLine>& lines) {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // The pieces of a long cell go on the next page rather than off this one.
            if (i > 0 && p + y + rowHeight > height) startPage();
            print(lines[i]);
        }
    };
    for (int r = 1; r < grid.Rows(); ++r) {
        if (y > bottom) startPage();
        printLines(LayOutCells(metrics, rowX, unit, width, layout.Line1, texts(r, layout.Line1)));
        if (!layout.Line2.isEmpty())
            printLines(LayOutCells(metrics, rowX, unit, width, layout.Line2, texts(r, layout.Line2)));
    }
    return Finish(job, painter);
}

}  // namespace reports
