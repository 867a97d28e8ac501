// The program's grids: a header row set from a format string ("<" left, "^" centred,
// ">" right; each column as wide as its header text) and data rows added as one text
// with the cells separated by tabs. Row 0 is the header, as the grid printer counts.
// The rows live in a plain model, so that a search can add hundreds of thousands.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QTableView>

#include <vector>

namespace shell {

class FlexModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void SetColumns(const QStringList& headers, const std::vector<Qt::Alignment>& alignments);
    void Append(const QStringList& cells);
    // Many rows at once: one insert for the views to take in.
    void AppendRows(std::vector<QStringList>& rows);
    void SetCell(int row, int col, const QString& text);
    void Remove(int row);
    // Reorders the rows; `less` compares two rows.
    template <typename Less>
    void SortRows(Less less) {
        beginResetModel();
        std::stable_sort(rows_.begin(), rows_.end(), less);
        endResetModel();
    }
    const QStringList& Row(int row) const { return rows_[static_cast<size_t>(row)]; }
    const QStringList& Headers() const { return headers_; }

private:
    QStringList headers_;
    std::vector<Qt::Alignment> alignments_;
    std::vector<QStringList> rows_;
};

class FlexGrid : public QTableView {
    Q_OBJECT
public:
    enum class Order { Text, TextAnyCase, Number };

    explicit FlexGrid(QWidget* parent);

    // Replaces the columns and removes every data row. A column with an empty header
    // is kept hidden (it holds sort keys).
    void SetFormatString(const QString& format);
    // One data row; cells beyond the tabs given stay empty.
    void AddItem(const QString& row);
    // Data rows given as cells; the vector is left empty.
    void AddRows(std::vector<QStringList>& rows) { model_->AppendRows(rows); }
    // Removes a data row (1-based, as TextMatrix counts).
    void RemoveItem(int row);
    // Header row included.
    int Rows() const { return model_->rowCount() + 1; }
    int Cols() const { return model_->columnCount(); }
    QString TextMatrix(int row, int col) const;
    // Changes one cell of a data row (1-based).
    void SetTextMatrix(int row, int col, const QString& text);
    // The cells of a data row (1-based, as TextMatrix counts).
    QStringList RowCells(int row) const;
    // Sorts the data rows on a column: as text (upper case before lower), as text in
    // any case, or as whole numbers.
    void Sort(int col, Order order, bool descending);
    void SortByText(int col) { Sort(col, Order::Text, false); }
    // A click on a column header: sorts on `key`, descending at the first click on
    // that column and the other way at each next one, and shows the first row.
    void SortByClick(int col, int key, Order order);

private:
    FlexModel* model_;
    std::vector<bool> ascendingNext_;   // by clicked column
};

// Takes a row out the way the Logs and Backup sets grids do: its cells are emptied,
// the rows go back to the order of their numbers in the last column (the emptied one
// last) and the empty row is removed.
void DropGridRow(FlexGrid& grid, int row);

}  // namespace shell
