#include "flex_grid.h"

#include <QHeaderView>

#include <algorithm>

namespace shell {

FlexGrid::FlexGrid(QWidget* parent) : QTableWidget(parent) {
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setWordWrap(false);
}

void FlexGrid::SetFormatString(const QString& format) {
    setRowCount(0);
    const QStringList columns = format.split('|');
    setColumnCount(static_cast<int>(columns.size()));
    alignments_.clear();
    for (int c = 0; c < columns.size(); ++c) {
        QString text = columns[c];
        Qt::Alignment align = Qt::AlignLeft;
        if (text.startsWith('<') || text.startsWith('^') || text.startsWith('>')) {
            align = text[0] == '^' ? Qt::AlignHCenter : text[0] == '>' ? Qt::AlignRight : Qt::AlignLeft;
            text.remove(0, 1);
        }
        alignments_.push_back(align | Qt::AlignVCenter);
        auto* header = new QTableWidgetItem(text);
        header->setTextAlignment(alignments_.back());
        setHorizontalHeaderItem(c, header);
        // The blanks of a header text give its column the width.
        setColumnWidth(c, fontMetrics().horizontalAdvance(text) + 8);
        setColumnHidden(c, text.isEmpty());
    }
}

void FlexGrid::AddItem(const QString& row) {
    const int r = rowCount();
    insertRow(r);
    const QStringList cells = row.split('\t');
    for (int c = 0; c < columnCount() && c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        item->setTextAlignment(alignments_[static_cast<size_t>(c)]);
        setItem(r, c, item);
    }
}

QString FlexGrid::TextMatrix(int row, int col) const {
    if (row == 0) return horizontalHeaderItem(col) ? horizontalHeaderItem(col)->text() : QString();
    const QTableWidgetItem* cell = item(row - 1, col);
    return cell ? cell->text() : QString();
}

QStringList FlexGrid::RowCells(int row) const {
    QStringList cells;
    for (int c = 0; c < columnCount(); ++c) cells << TextMatrix(row, c);
    return cells;
}

void FlexGrid::SortByText(int col) {
    QList<QStringList> rows;
    for (int r = 1; r < Rows(); ++r) rows << RowCells(r);
    std::stable_sort(rows.begin(), rows.end(), [col](const QStringList& a, const QStringList& b) {
        return QString::compare(a.value(col), b.value(col), Qt::CaseSensitive) < 0;
    });
    setRowCount(0);
    for (const QStringList& row : rows) AddItem(row.join('\t'));
}

}  // namespace shell
