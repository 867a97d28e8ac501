#include "verify_plan.h"

#include "dialogs.h"
#include "formats.h"
#include "merge_plan.h"
#include "piece_set_check.h"
#include "recovery.h"
#include "set_names.h"

namespace merge {
namespace {

// The grid takes a row as one text with a tab between cells: a tab in a file name
// would move the cells after it, so it shows as a blank.
QString Row(QStringList cells) {
    for (QString& cell : cells) cell.replace('\t', ' ');
    return cells.join('\t');
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

QString PieceRow(const stamina::SetCheckRow& row, bool first) {
    if (!row.HasHeader) return Row({Q(row.Name), " ", " ", Q(row.Message)});
    QStringList cells{Q(row.Name) + QString(" *").repeated(row.Errors),
                      QString::number(row.Number) + " of " + QString::number(row.Count), Q(row.OriginalName),
                      HeaderDateGeneral(row.Date)};
    // The first piece's row has no message cell, unless its data failed.
    if (!first || !row.Message.empty()) cells << Q(row.Message);
    return Row(cells);
}

QString ErrorCountRow(int errors) {
    return Row({(errors == 0 ? QString("No") : QString::number(errors)) + " Error(s)", " ", " ", " "});
}

// What the data check found, in the words the header check uses where they meet.
QString Finding(int error) {
    switch (error) {
    case stamina::kOk: return {};
    case stamina::kFileNotFound: return "File not found";
    case stamina::kNotAPiece: return "Not a Vantrels file header";
    default: return Q(stamina::ErrorText(error));
    }
}

// A plain piece's row: its shown name (its number: `piece`, or one less in a set
// numbered from ".000"), marked when something is wrong with it, its position, the
// name the set rebuilds (first row only), its size and the message.
QString PlainPieceRow(const QString& shownBase, int piece, int count, bool marked, const QString& target,
                      const QString& size, const QString& message, int first = 1) {
    return Row({PieceOf(shownBase, first + piece - 1) + (marked ? " *" : ""),
                QString::number(piece) + " of " + QString::number(count), target.isEmpty() ? " " : target, size,
                message});
}

// A set the engine refused (`why`: a gap, a piece of the wrong size): the pieces that
// are there up to the last one, the one it names with its text, any other missing one
// as not found.
QStringList BrokenPlainRows(const QString& path, const QString& shownBase, const stamina::Failure& why) {
    const QString text = Q(stamina::ErrorText(why.Code)), named = Q(why.File);
    const QString failure = shell::FailureMessage(why), base = MergeBasePath(path);
    int count = 0;
    for (int i = 1; i <= stamina::kMaxPlainPieces; ++i)
        if (stamina::FileExists(PieceOf(base, i).toStdString())) count = i;
    QStringList rows;
    int errors = 0;
    bool namedShown = false;
    for (int i = 1; i <= count; ++i) {
        const QString piece = PieceOf(base, i);
        stamina::FileEntry entry;
        const bool present = !stamina::DxFileInfo(piece.toStdString(), entry).Failed();
        QString message;
        if (piece == named) {
            message = text;
            namedShown = true;
        } else if (!present) {
            message = "File not found";
        }
        errors += message.isEmpty() ? 0 : 1;
        rows << PlainPieceRow(shownBase, i, count, !message.isEmpty(), {},
                              present ? platform::GroupedNumber(entry.Size) : QString(" "), message);
    }
    if (!namedShown) {
        ++errors;
        rows << Row({failure, " ", " ", " ", " "});
    }
    rows << ErrorCountRow(errors);
    return rows;
}

}  // namespace

QString VerifyFormatString() {
    return "<Merge file" + QString(17, ' ') + "|^  Number  |<Original file" + QString(17, ' ') + "|^Date/Time Stamp" +
           QString(18, ' ') + "|" + QString(50, ' ');
}

QStringList VerifyRows(const QString& path, const QString& name, PieceReach reach) {
    const stamina::SetCheck check = stamina::CheckPieceSet(path.toStdString(), name.toStdString(), reach);
    if (!check.FirstIsPiece) return {Row({"Error", " ", " ", "Not a Vantrels file header"})};
    QStringList rows;
    for (const stamina::SetCheckRow& row : check.Rows) rows << PieceRow(row, rows.isEmpty());
    rows << ErrorCountRow(check.Errors);
    return rows;
}

bool VerifiesWithRecovery(const QString& path, PieceReach reach) {
    const QString base = MergeBasePath(path);
    if (reach == PieceReach::Diskette || !stamina::HasRecoveryPieces(base.toStdString())) return false;
    if (reach == PieceReach::Direct || !stamina::FileExists(PieceOf(base, 1).toStdString())) return true;
    // A stick that holds only the first piece is one disk of several.
    for (int i = 2; i <= stamina::kMaxRecoveredSetPieces; ++i)
        if (stamina::FileExists(PieceOf(base, i).toStdString())) return true;
    return false;
}

std::optional<QStringList> RecoveryVerifyRows(const QString& path, const QString& name, PieceReach reach,
                                              const stamina::CrcProgress& progress) {
    const QString base = MergeBasePath(path), shownBase = MergeBasePath(name);
    stamina::RepairPlan plan;
    if (const stamina::Failure failed = stamina::CheckRecoverySet(progress, base.toStdString(), true, plan);
        failed.Failed()) {
        if (failed.Cancelled()) return std::nullopt;
        return VerifyRows(path, name, reach);
    }
    const stamina::SetCheck check =
        stamina::CheckPieceSet(PieceOf(base, 1).toStdString(), PieceOf(shownBase, 1).toStdString(), reach);
    QStringList rows;
    int errors = 0;
    for (size_t i = 0; i < plan.Data.size(); ++i) {
        const stamina::RepairPiece& piece = plan.Data[i];
        stamina::SetCheckRow row;
        if (check.FirstIsPiece && i < check.Rows.size()) {
            row = check.Rows[i];
        } else {
            // The first piece is lost: each piece shows its own header.
            row.Name = PieceOf(shownBase, piece.Number).toStdString();
            stamina::PieceInfo info;
            row.HasHeader = !stamina::ReadPieceInfo(piece.Path, info).Failed();
            row.Number = info.Record.PieceNumber;
            row.Count = info.Record.PieceCount;
            row.OriginalName = row.HasHeader ? stamina::StoredName(info.Record) : std::string();
            row.Date = info.Record.OriginalDate;
        }
        // What the header check found stands; the data check adds what it alone sees.
        if (row.Errors == 0 && !piece.Usable()) {
            row.Errors = 1;
            row.Message = Finding(piece.Error).toStdString();
        }
        errors += row.Errors;
        rows << PieceRow(row, i == 0);
    }
    for (const stamina::RepairPiece& piece : plan.Recovery) {
        stamina::RecoveryInfo info;
        const bool read = !stamina::ReadRecoveryInfo(piece.Path, info).Failed();
        const int marks = piece.Usable() ? 0 : 1;
        errors += marks;
        rows << Row({Q(shownBase.toStdString() + stamina::RecoveryExtension(piece.Number)) + QString(" *").repeated(marks),
                     "R" + QString::number(piece.Number) + " of " + QString::number(plan.Recovery.size()),
                     read ? Q(info.Name) : " ", read ? HeaderDateGeneral(info.Date) : " ", Finding(piece.Error)});
    }
    rows << ErrorCountRow(errors);
    rows << Row({Q(stamina::RepairVerdict(plan)), " ", " ", " "});
    return rows;
}

bool VerifiesPlainSet(const QString& path) {
    if (!stamina::IsPlainPiece(path.toStdString())) return false;
    stamina::PlainSet set;
    return stamina::FindPlainSet(path.toStdString(), set) != stamina::kNotAPieceSet;
}

QString PlainVerifyFormatString() {
    return "<Merge file" + QString(17, ' ') + "|^  Number  |<Original file" + QString(17, ' ') + "|>" + QString(22, ' ') +
           "Size(Bytes)|" + QString(50, ' ');
}

std::optional<QStringList> PlainVerifyRows(const QString& path, const QString& name, const PlainSetReader& read) {
    const QString shownBase = MergeBasePath(name);
    stamina::PlainSet set;
    if (const stamina::Failure failed = stamina::FindPlainSet(path.toStdString(), set); failed.Failed())
        return BrokenPlainRows(path, shownBase, failed);
    std::vector<stamina::SideFile> sides;
    stamina::PlainCheck check;
    QString failure;   // a side file that cannot be used, or pieces that cannot be read
    if (const stamina::Failure failed = stamina::FindSideFiles(set, sides); failed.Failed()) {
        failure = shell::FailureMessage(failed);
        sides.clear();
    } else if (!sides.empty()) {
        if (const stamina::Failure failed = read(set, sides, check); failed.Failed()) {
            if (failed.Cancelled()) return std::nullopt;
            failure = shell::FailureMessage(failed);
            check = {};
        }
    }
    QStringList rows;
    int errors = 0;
    const QString target = Q(stamina::PlainTargetName(set, sides));
    for (int i = 1; i <= set.Count(); ++i) {
        bool marked = false;
        for (const stamina::SumCheck& c : check.Checks) marked = marked || (c.Line.Piece == i && !c.Match());
        errors += marked ? 1 : 0;
        rows << PlainPieceRow(shownBase, i, set.Count(), marked, i == 1 ? target : QString(),
                              platform::GroupedNumber(set.Sizes[static_cast<size_t>(i - 1)]),
                              Q(stamina::PieceSumVerdict(check, i)), set.First);
    }
    for (const stamina::SumCheck& c : check.Checks) errors += c.Line.Piece == 0 && !c.Match() ? 1 : 0;
    errors += failure.isEmpty() ? 0 : 1;
    rows << ErrorCountRow(errors);
    rows << Row({failure.isEmpty() ? Q(stamina::SideFileVerdict(set, sides, check)) : failure, " ", " ", " "});
    return rows;
}

}  // namespace merge
