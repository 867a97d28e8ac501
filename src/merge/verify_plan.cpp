#include "verify_plan.h"

#include "merge_plan.h"
#include "stamina.h"

#include <algorithm>

namespace merge {
namespace {

QString Row(const QStringList& cells) { return cells.join('\t'); }

const QString kNoHeader = "Not a Vantrels file header";
const QString kNotAPiece = Row({"Error", " ", " ", kNoHeader});

// Up to and including the last '.'; empty when there is none.
QString UpToDot(const QString& text) {
    const qsizetype dot = text.lastIndexOf('.');
    return dot < 0 ? QString() : text.left(dot + 1);
}

}  // namespace

QString VerifyFormatString() {
    return "<Merge file" + QString(17, ' ') + "|^  Number  |<Original file" + QString(17, ' ') + "|^Date/Time Stamp" +
           QString(18, ' ') + "|" + QString(50, ' ');
}

QStringList VerifyRows(const QString& path, const QString& name, PieceReach reach) {
    const qsizetype dot = path.lastIndexOf('.');
    if (dot < 0 || path.mid(dot + 1).toUpper() != "001") return {kNotAPiece};
    stamina::SplitHeader first{};
    if (!ReadSplitHeader(path, first)) return {kNotAPiece};

    const QString refDate = HeaderDateGeneral(first), refName = OriginalName(first);
    QStringList rows{Row({name, PiecePosition(first), refName, refDate})};
    const QString base = UpToDot(path), shownBase = UpToDot(name);
    const int last = std::min<int>(first.PieceCount, 99);
    // `base` ends in the dot already.
    auto extension = [](int i) { return QString::fromStdString(stamina::PieceExtension(i)).mid(1); };
    // A set spread over several disks: only the first piece is here.
    bool othersOnOtherDisks = reach == PieceReach::Diskette;
    if (reach == PieceReach::Removable) {
        othersOnOtherDisks = true;
        for (int i = 2; i <= last && othersOnOtherDisks; ++i)
            othersOnOtherDisks = !stamina::FileExists((base + extension(i)).toStdString());
    }
    int errors = 0;
    for (int i = 2; i <= last; ++i) {
        const QString shown = shownBase + extension(i);
        if (othersOnOtherDisks) {
            rows << Row({shown, " ", " ", "File is on diskette"});
            continue;
        }
        const QString piece = base + extension(i);
        if (!stamina::FileExists(piece.toStdString())) {
            ++errors;
            rows << Row({shown, " ", " ", "File not found"});
            continue;
        }
        stamina::SplitHeader header{};
        if (!ReadSplitHeader(piece, header)) {
            ++errors;
            // The row names the piece, as the rows of the other problems do.
            rows << Row({shown, " ", " ", kNoHeader});
            continue;
        }
        const QString date = HeaderDateGeneral(header), original = OriginalName(header);
        QString marked = shown, message;
        if (date != refDate) {
            ++errors;
            message = "Date mismatch";
            marked += " *";
        }
        if (original != refName) {
            ++errors;
            message = "File name mismatch";
            marked += " *";
        }
        rows << Row({marked, PiecePosition(header), original, date, message});
    }
    rows << Row({(errors == 0 ? QString("No") : QString::number(errors)) + " Error(s)", " ", " ", " "});
    return rows;
}

}  // namespace merge
