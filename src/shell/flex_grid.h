// The program's grids: a header row set from a format string ("<" left, "^" centred,
// ">" right; each column as wide as its header text) and data rows added as one text
// with the cells separated by tabs. Row 0 is the header, as the grid printer counts.
#pragma once

#include <QTableWidget>

namespace shell {

class FlexGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit FlexGrid(QWidget* parent);

    // Replaces the columns and removes every data row. A column with an empty header
    // is kept hidden (it holds sort keys).
    void SetFormatString(const QString& format);
    // One data row; cells beyond the tabs given stay empty.
    void AddItem(const QString& row);
    // Header row included.
    int Rows() const { return rowCount() + 1; }
    int Cols() const { return columnCount(); }
    QString TextMatrix(int row, int col) const;
    // The cells of a data row (1-based, as TextMatrix counts).
    QStringList RowCells(int row) const;
    // Sorts the data rows on a column's text, ascending, upper case before lower.
    void SortByText(int col);

private:
    std::vector<Qt::Alignment> alignments_;
};

}  // namespace shell
