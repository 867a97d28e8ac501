/*
 * Chooses how a set with recovery pieces is joined, and runs the join that rebuilds damaged
 * pieces. A RepairPlan carries the state: ChooseRepairRoute fills it from the headers, ReadPieces
 * from the data as well, and Join works from it. Both window operations run the library on a
 * worker and finish through Ended, except when a join finds the set beyond repair. The remaining
 * functions work out names and texts and classify errors.
 */
#include "repairing_join.h"

#include "formats.h"
#include "merge_plan.h"
#include "off_thread.h"

#include <QApplication>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>

#include <sys/stat.h>

namespace merge {

RepairRoute ChooseRepairRoute(const QString& base, PieceReach reach, stamina::RepairPlan& plan) {
    const std::string set = base.toStdString();
    if (reach == PieceReach::Diskette || !stamina::HasRecoveryPieces(set)) return RepairRoute::Plain;
    // The false leaves the data unread, so a piece with a good header and bad data still counts as
    // sound here; the Watched route covers that case. A failed check falls back to the ordinary
    // loops.
    if (stamina::CheckRecoverySet([](int64_t, int64_t) { return 0; }, set, false, plan).Failed())
        return RepairRoute::Plain;
    if (!plan.Repairable()) return reach == PieceReach::Direct ? RepairRoute::Refuse : RepairRoute::Plain;
    return plan.Damaged().empty() ? RepairRoute::Watched : RepairRoute::Repair;
}

bool RebuildableFailure(int code) {
    // The codes listed concern a piece that is missing, unreadable or not the one expected.
    // Anything else, an abort included, is false, so a new error code is not rebuildable until it
    // is added here.
    switch (code) {
    case stamina::kFileNotFound:
    case stamina::kReadFailed:
    case stamina::kNotAPiece:
    case stamina::kPieceTruncated:
    case stamina::kPieceDamaged:
    case stamina::kPieceFromAnotherSet:
    case stamina::kPieceOutOfOrder:
    case stamina::kSystemErrorBase + EIO: return true;
    default: return false;
    }
}

QString CopyForRepairHint() {
    return "The set has recovery pieces that can rebuild this piece: copy the pieces and the recovery pieces "
           "into one folder and join the set from there.";
}

QString PieceNames(const QString& base, const std::vector<int>& numbers) {
    QStringList names;
    for (int number : numbers) names << QFileInfo(PieceOf(base, number)).fileName();
    return names.join(", ");
}

QString NotRepairableText(const stamina::RepairPlan& plan) {
    return QString::fromStdString(stamina::RepairVerdict(plan)) +
           ". Missing or damaged: " + PieceNames(QString::fromStdString(plan.Base), plan.Damaged());
}

bool IsRecoveryPieceOfSet(const QString& path, const QString& base) {
    // Device and inode are compared instead of names, so symbolic links, hard links and other
    // spellings of the path are recognised. A path that does not exist yet cannot match.
    struct stat target {};
    if (::stat(path.toStdString().c_str(), &target) != 0) return false;
    // Every number is tried, since a missing recovery piece does not mean the later ones are
    // missing.
    for (int j = 1; j <= stamina::kMaxRecoveryPieces; ++j) {
        struct stat piece {};
        const std::string name = base.toStdString() + stamina::RecoveryExtension(j);
        if (::stat(name.c_str(), &piece) == 0 && piece.st_dev == target.st_dev && piece.st_ino == target.st_ino)
            return true;
    }
    return false;
}

QStringList FirstPieceStandIns(const QStringList& names) {
    static const QRegularExpression recovery(R"(^(.+)\.r(\d\d)$)");
    QSet<QString> firsts;
    // Sets that still have their first piece are collected beforehand, so the order of the names
    // does not matter.
    for (const QString& name : names)
        if (name.endsWith(".001")) firsts.insert(name.chopped(4));
    QMap<QString, QString> lowest;   // set name -> its lowest recovery piece
    // From film.r02, film.r01, clip.001 and clip.r01 only film.r01 is returned: it replaces
    // film.r02, and clip has its first piece. Comparing as text is enough because the names differ
    // only in two digits.
    for (const QString& name : names) {
        const QRegularExpressionMatch match = recovery.match(name);
        if (!match.hasMatch() || match.captured(2) == "00" || firsts.contains(match.captured(1))) continue;
        QString& kept = lowest[match.captured(1)];
        if (kept.isEmpty() || name < kept) kept = name;
    }
    return lowest.values();
}

QString RecoveryTargetName(const stamina::RecoveryInfo& info, const QString& piecePath) {
    if (info.WholeName) {
        const QString stored = QString::fromStdString(info.Name).trimmed();
        // Only the part after the last slash is kept, so a stored folder cannot move the target
        // elsewhere: "a/b/film.mkv" gives "film.mkv".
        const QString name = stored.section('/', -1);
        if (IsPlainFileName(name)) return name;
    }
    const QString own = QFileInfo(MergeBasePath(piecePath)).fileName();
    // The result is empty when neither name is a plain file name, and the caller has to expect
    // that.
    return IsPlainFileName(own) ? own : QString();
}

JoinEnd RepairingJoin::ReadPieces(const SetJoin& set, stamina::RepairPlan& plan) {
    shell::ShowPieceProgressFor(progress_, dialogs_, "  " + set.Base + ".*", "  CRC32", "");
    progress_->setWindowTitle(set.Title);
    // The worker uses this plain pointer, so progress_ must stay in place until OffThread has
    // returned; Ended releases it afterwards.
    shell::frmAVI* progress = progress_.get();
    return Ended(shell::OffThread([&] {
        return stamina::CheckRecoverySet(
            [progress](int64_t done, int64_t total) { return progress->Progress(done, total) != 0 ? 1 : 0; },
            set.Base.toStdString(), true, plan);
    }));
}

JoinEnd RepairingJoin::Join(const SetJoin& set, stamina::RepairPlan& plan, std::vector<int>& rebuilt) {
    // Count and size come from the plan, not from the SetJoin, so the plan must have been filled
    // first.
    const int count = static_cast<int>(plan.Data.size());
    const int64_t size = plan.Set.OriginalSize;
    // The rebuilt file grows at every piece's place at once, stripe by stripe.
    const QString from = "  " + PieceOf(set.Base, 1) + " - " + QFileInfo(PieceOf(set.Base, count)).fileName() +
                         ", rebuilding " + PieceNames(set.Base, plan.Damaged());
    shell::ShowPieceProgressFor(progress_, dialogs_, from, "  " + set.Target,
                                "  " + platform::FormatFileDate(QDateTime::currentDateTime()));
    progress_->setWindowTitle(set.Title);
    // No single piece is current, so the step is number 0 and spans the whole file from its start.
    progress_->SetRunStep({0, count, 0, size, size});
    QApplication::setOverrideCursor(Qt::WaitCursor);
    shell::frmAVI* progress = progress_.get();
    const stamina::Failure failure = shell::OffThread([&] {
        return stamina::JoinWithRepair(
            [progress](int64_t done, int64_t total) { return progress->Progress(done, total) != 0 ? 1 : 0; },
            set.RestoreDate, plan, set.Target.toStdString(), rebuilt);
    });
    QApplication::restoreOverrideCursor();
    // Handled apart from Ended so that the error names the damaged pieces, which the failure alone
    // would not tell.
    if (failure.Code == stamina::kNotRepairable) {
        // A piece that looked sound failed on the way, one too many.
        progress_.reset();
        dialogs_.ShowError(NotRepairableText(plan));
        return JoinEnd::Failed;
    }
    return Ended(failure);
}

JoinEnd RepairingJoin::Ended(const stamina::Failure& failure) {
    // The progress window goes before any error is shown. ReportFailure's answer then separates
    // the user's abort from a real failure.
    progress_.reset();
    if (!failure.Failed()) return JoinEnd::Joined;
    return shell::ReportFailure(dialogs_, failure) ? JoinEnd::Aborted : JoinEnd::Failed;
}

}  // namespace merge
