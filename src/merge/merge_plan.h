// The plain texts of joining a split set: piece headers as shown, the base path,
// and the merge history lines.
#pragma once

#include "history.h"
#include "piece_header.h"
#include "piece_set_check.h"
#include "stamina.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace merge {

// The header texts the merge windows share with the piece header window.
using shell::HeaderDateGeneral;
using shell::HeaderDateLong;
using shell::IsSplitPiece;
using shell::OriginalName;
using shell::PiecePosition;
using shell::ReadSplitHeader;

// The name to rebuild the file under: the last component of the original name,
// since a header is outside input; empty for a name that is empty, "." or "..".
QString TargetNameOf(const stamina::SplitHeader& header);
// A name typed or taken for the target that stays inside the target folder.
bool IsPlainFileName(const QString& name);

using stamina::PieceReach;
using stamina::ReachOf;

// The piece path up to, without, its last "."; the path itself when it has none.
QString MergeBasePath(const QString& piecePath);
// base + ".001", ".012", ...
QString PieceOf(const QString& base, int piece);

// What the merge history header shows.
struct MergeSummary {
    QString PiecePath, TypeText, SizeText, ModifiedText, AttributeText, Crc32Text;
    QString TargetFolder, TargetName, CountText;
    bool ReplaceWarning = false, RestoreDate = false;
};
// The lines its history header and its printed summary share; the printed one sets
// the file's lines apart from the target's by a blank line.
QStringList MergeSummaryLines(const MergeSummary& merge, bool printed);
// Lines 1 to 19, from an empty log.
void AddMergeHeader(shell::HistoryLines& lines, const MergeSummary& merge, const QDateTime& now);
// The block for a target that was there before and is replaced.
void AddReplacedBlock(shell::HistoryLines& lines, const QString& path, int64_t size, const QDateTime& modified,
                      uint32_t crc);
// The end lines with the rebuilt file's figures; the direct flow starts with a spacer.
void AddMergeEndLines(shell::HistoryLines& lines, bool directFlow, const QString& target, int64_t size,
                      const QDateTime& modified, uint32_t crc);

}  // namespace merge
