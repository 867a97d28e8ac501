/*
 * Keeps rows of text cells in a flat model and shows them in a table view that counts rows from 1,
 * with the header as row 0. The grid's methods subtract one before they reach the model, and the
 * model announces each change so that the view stays in step. Columns must be set before rows are
 * added: new rows are cut to the number of headers, and setting columns drops the rows already
 * there. Sorting really reorders the stored rows, so a row number held from before a sort may then
 * name another row.
 */
#include "flex_grid.h"

#include <QHeaderView>

#include <algorithm>

namespace shell {

int FlexModel::rowCount(const QModelIndex& parent) const {
    // Only the invisible root has rows; a cell reports none, which keeps the model a table rather
    // than a tree.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FlexModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant FlexModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // value() gives an empty text for a row with fewer cells than columns, so short rows need no
    // padding.
    if (role == Qt::DisplayRole) return rows_[static_cast<size_t>(index.row())].value(index.column());
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(alignments_[static_cast<size_t>(index.column())]);
    return {};
}

QVariant FlexModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= headers_.size()) return {};
    if (role == Qt::DisplayRole) return headers_[section];
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(alignments_[static_cast<size_t>(section)]);
    return {};
}

// Both lists must have the same length, because the alignment look-ups use a column number checked
// only against the headers.
void FlexModel::SetColumns(const QStringList& headers, const std::vector<Qt::Alignment>& alignments) {
    beginResetModel();
    headers_ = headers;
    alignments_ = alignments;
    rows_.clear();
    endResetModel();
}

void FlexModel::Append(const QStringList& cells) {
    const int row = static_cast<int>(rows_.size());
    beginInsertRows({}, row, row);
    rows_.push_back(cells.mid(0, static_cast<qsizetype>(headers_.size())));
    endInsertRows();
}

void FlexModel::AppendRows(std::vector<QStringList>& rows) {
    if (rows.empty()) return;
    const int first = static_cast<int>(rows_.size());
    // The last index is inclusive: 3 rows added to 5 are announced as 5 to 7. An empty batch would
    // give a last index before the first, hence the early return.
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    for (QStringList& cells : rows) {
        if (cells.size() > headers_.size()) cells.resize(headers_.size());
        rows_.push_back(std::move(cells));
    }
    endInsertRows();
    rows.clear();
}

void FlexModel::SetCell(int row, int col, const QString& text) {
    if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount()) return;
    // A short row grows just far enough: writing column 3 of a row with one cell adds three empty
    // ones first.
    QStringList& cells = rows_[static_cast<size_t>(row)];
    while (cells.size() <= col) cells << QString();
    cells[col] = text;
    emit dataChanged(index(row, col), index(row, col));
}

void FlexModel::Remove(int row) {
    if (row < 0 || row >= rowCount()) return;
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
}

FlexGrid::FlexGrid(QWidget* parent) : QTableView(parent), model_(new FlexModel(this)) {
    setModel(model_);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setWordWrap(false);
}

// "<Name|>Size|" gives a left-aligned "Name", a right-aligned "Size" and a hidden third column,
// since the text after the last bar is empty.
void FlexGrid::SetFormatString(const QString& format) {
    QStringList headers;
    std::vector<Qt::Alignment> alignments;
    for (QString text : format.split('|')) {
        Qt::Alignment align = Qt::AlignLeft;
        if (text.startsWith('<') || text.startsWith('^') || text.startsWith('>')) {
            align = text[0] == '^' ? Qt::AlignHCenter : text[0] == '>' ? Qt::AlignRight : Qt::AlignLeft;
            text.remove(0, 1);
        }
        alignments.push_back(align | Qt::AlignVCenter);
        headers << text;
    }
    model_->SetColumns(headers, alignments);
    for (int c = 0; c < headers.size(); ++c) {
        // The blanks of a header text give its column the width.
        setColumnWidth(c, fontMetrics().horizontalAdvance(headers[c]) + 8);
        // Called for shown columns too, so that one hidden under an earlier format comes back.
        setColumnHidden(c, headers[c].isEmpty());
    }
}

void FlexGrid::AddItem(const QString& row) { model_->Append(row.split('\t')); }

// The header's number 0 becomes -1 here, which the model ignores.
void FlexGrid::RemoveItem(int row) { model_->Remove(row - 1); }

QString FlexGrid::TextMatrix(int row, int col) const {
    if (row == 0) return model_->Headers().value(col);
    if (row < 1 || row >= Rows()) return {};
    return model_->Row(row - 1).value(col);
}

void FlexGrid::SetTextMatrix(int row, int col, const QString& text) { model_->SetCell(row - 1, col, text); }

QStringList FlexGrid::RowCells(int row) const {
    QStringList cells;
    for (int c = 0; c < Cols(); ++c) cells << TextMatrix(row, c);
    return cells;
}

// A missing cell compares as empty text, and text that is no whole number counts as 0 in number
// order.
void FlexGrid::Sort(int col, Order order, bool descending) {
    static const QString none;
    auto compare = [col, order](const QStringList& a, const QStringList& b) {
        // By reference: a sort of many rows makes millions of comparisons.
        const QString& x = col >= 0 && col < a.size() ? a[col] : none;
        const QString& y = col >= 0 && col < b.size() ? b[col] : none;
        if (order == Order::Number) {
            const qlonglong p = x.toLongLong(), q = y.toLongLong();
            return p < q ? -1 : p > q ? 1 : 0;
        }
        return QString::compare(x, y, order == Order::Text ? Qt::CaseSensitive : Qt::CaseInsensitive);
    };
    model_->SortRows([&](const QStringList& a, const QStringList& b) {
        const int c = compare(a, b);
        // Equal rows give false in both directions, as a strict ordering must, and the stable sort
        // then keeps their present order even when descending.
        return descending ? c > 0 : c < 0;
    });
}

void FlexGrid::SortByClick(int col, int key, Order order) {
    if (col < 0) return;
    // A new entry starts as false, so the first click sorts descending. Each column keeps its own
    // direction while others are clicked.
    if (ascendingNext_.size() <= static_cast<size_t>(col)) ascendingNext_.resize(static_cast<size_t>(col) + 1, false);
    const bool ascending = ascendingNext_[static_cast<size_t>(col)];
    ascendingNext_[static_cast<size_t>(col)] = !ascending;
    Sort(key, order, !ascending);
    scrollToTop();
}

void DropGridRow(FlexGrid& grid, int row) {
    const int key = grid.Cols() - 1;
    for (int c = 0; c < key; ++c) grid.SetTextMatrix(row, c, "");
    // The large key puts the emptied row behind smaller row numbers: dropping 2 from 1, 2, 3 sorts
    // the keys as 1, 3, 9999999999. It exceeds 32 bits, which the 64-bit number comparison allows
    // for.
    grid.SetTextMatrix(row, key, "9999999999");
    grid.Sort(key, FlexGrid::Order::Number, false);
    // Going from the bottom up keeps the numbers of the rows still to be checked valid after a
    // removal.
    for (int r = grid.Rows() - 1; r >= 1; --r)
        if (grid.TextMatrix(r, 0).isEmpty()) grid.RemoveItem(r);
}

}  // namespace shell
