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

    // Replaces the columns and removes every data row.
    void SetFormatString(const QString& format);
    // One data row; cells beyond the tabs given stay empty.
    void AddItem(const QString& row);
    // Header row included.
    int Rows() const { return rowCount() + 1; }
    int Cols() const { return columnCount(); }
    QString TextMatrix(int row, int col) const;

private:
    std::vector<Qt::Alignment> alignments_;
};

}  // namespace shell
