#include "verify_plan.h"

#include "merge_plan.h"
#include "piece_set_check.h"

namespace merge {
namespace {

QString Row(const QStringList& cells) { return cells.join('\t'); }

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

QString VerifyFormatString() {
    return "<Merge file" + QString(17, ' ') + "|^  Number  |<Original file" + QString(17, ' ') + "|^Date/Time Stamp" +
           QString(18, ' ') + "|" + QString(50, ' ');
}

QStringList VerifyRows(const QString& path, const QString& name, PieceReach reach) {
    const stamina::SetCheck check = stamina::CheckPieceSet(path.toStdString(), name.toStdString(), reach);
    if (!check.FirstIsPiece) return {Row({"Error", " ", " ", "Not a Vantrels file header"})};
    QStringList rows;
    for (const stamina::SetCheckRow& row : check.Rows) {
        if (!row.HasHeader) {
            rows << Row({Q(row.Name), " ", " ", Q(row.Message)});
            continue;
        }
        QStringList cells{Q(row.Name) + QString(" *").repeated(row.Errors),
                          QString::number(row.Number) + " of " + QString::number(row.Count), Q(row.OriginalName),
                          HeaderDateGeneral(row.Date)};
        // The first piece's row has no message cell.
        if (rows.size() > 0) cells << Q(row.Message);
        rows << Row(cells);
    }
    rows << Row({(check.Errors == 0 ? QString("No") : QString::number(check.Errors)) + " Error(s)", " ", " ", " "});
    return rows;
}

}  // namespace merge
