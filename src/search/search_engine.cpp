#include "search_engine.h"

#include "formats.h"
#include "off_thread.h"
#include "piece_header.h"
#include "plain_set.h"
#include "setting_keys.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <cstdlib>

namespace search {
namespace {

constexpr int kMaxDrives = 30;
constexpr int kMemberTable = 10000;
constexpr int kNotifyEvery = 500;
// Between batches of rows handed to the window while entries are filtered.
constexpr int kEventSliceMs = 15;
// How often a wait for the walk looks whether the search was cancelled.
constexpr int kStopPollMs = 20;

}  // namespace

QStringList SearchRoots(const std::vector<shell::DriveEntry>& drives, const QString& selectedDrives) {
    const QStringList chosen = selectedDrives.split(',', Qt::SkipEmptyParts);
    auto selected = [&](const QString& root) {
        if (selectedDrives == platform::kAllDrives) return true;
        // Mount points nest ("/" and "/home/"): a drive is chosen by its exact root.
        for (const QString& item : chosen)
            if (item.section("    (", 0, 0) == root) return true;
        return false;
    };
    QStringList roots;
    for (const shell::DriveEntry& drive : drives) {
        if (drive.Kind != '3' || !drive.Listed || !selected(drive.Root)) continue;
        if (roots.size() == kMaxDrives) break;
        roots << drive.Root;
    }
    return roots;
}

SearchEngine::SearchEngine(SearchCriteria criteria, int64_t pieceSize, QObject* parent)
    : QObject(parent), criteria_(std::move(criteria)), pieceSize_(pieceSize) {}

SearchEngine::~SearchEngine() = default;

qint64 SearchEngine::Run(const QStringList& roots) {
    scanned_ = filesRead_ = filesFound_ = results_ = handed_ = 0;
    largest_ = 0;
    members_.assign(kMemberTable, {});
    for (const QString& root : roots) {
        if (Stopped()) break;
        root_ = root;
        treeDone_ = false;
        const int generation = ++generation_;
        stamina::WalkOptions options;
        options.NotifyEvery = kNotifyEvery;
        options.Notify = [this, generation](int code) {
            QMetaObject::invokeMethod(this, [this, code, generation] { WalkNotice(code, generation); },
                                      Qt::QueuedConnection);
        };
        // The cheap tests run on the walk's threads: only their survivors are kept.
        options.Keep = [this](const stamina::WalkItem& item) { return PassesCheapTests(item, criteria_); };
        options.KeepReadsSize = CheapTestsReadSize(criteria_);
        walk_ = stamina::DxDirTree(root.toStdString(), options);
        if (!walk_) continue;
        // The window goes on while the walk's thread reads the tree: its notices come as
        // events, the last one ends the wait; a cancel ends it too.
        QEventLoop waiting;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &waiting, [this, &waiting] {
            if (!Stopped()) return;
            walk_->Cancel();
            waiting.quit();
        });
        poll.start(kStopPollMs);
        waitingForTree_ = &waiting;
        if (!treeDone_) waiting.exec();
        waitingForTree_ = nullptr;
        // The entries are looked into (headers, archives, text) off the window's thread.
        if (treeDone_ && !Stopped()) shell::OffThread([this] { FilterPass(); });
        walk_.reset();
    }
    Flush();
    members_.clear();
    return results_;
}

void SearchEngine::WalkNotice(int code, int generation) {
    // Late notices of a walk that was left behind are not this run's.
    if (generation != generation_ || !walk_) return;
    if (Stopped()) {
        treeDone_ = true;
    } else if (code == 1) {
        scanned_ += kNotifyEvery;
        if (Scanned) Scanned(root_, scanned_);
        return;
    }
    treeDone_ = true;
    if (waitingForTree_) waitingForTree_->quit();
}

void SearchEngine::FilterPass() {
    auto showText = [this] {
        if (criteria_.Text && TextSearched)
            shell::OnWindowThread([this, read = filesRead_, found = filesFound_] { TextSearched(read, found); });
    };
    showText();
    const int count = std::abs(walk_->ExitCode());
    const std::vector<stamina::FileEntry>& table = walk_->Table();
    QElapsedTimer slice;
    slice.start();
    for (int i = 0; i < count; ++i) {
        if (slice.elapsed() >= kEventSliceMs) {
            Flush();
            showText();
            slice.restart();
        }
        if (Stopped()) break;
        if (criteria_.Text) ++filesRead_;
        QStringList cells;
        if (KeepEntry(table[static_cast<size_t>(i)], static_cast<size_t>(i), cells)) Hand(std::move(cells));
    }
    Flush();
    showText();
}

bool SearchEngine::KeepEntry(const stamina::FileEntry& entry, size_t index, QStringList& cells) {
    const std::string path = stamina::DxPathFromTree(*walk_, index);
    if (criteria_.Dates) {
        const QDate modified = platform::DateFromDays(entry.Modified).date();
        if (!modified.isValid() || modified < criteria_.From || modified > criteria_.To) return false;
    }
    if (criteria_.ZipMembers) {
        if (!stamina::IsZipArchive(path)) return false;
        const stamina::Result<int> listed = stamina::DxReadZipDir(path, members_, kMemberTable);
        int read = listed.Value;
        if (listed.Failed()) {
            if (listed.Why != stamina::kTableFull) return false;
            read = kMemberTable;
        }
        bool any = false;
        for (int m = 0; m < read && m < static_cast<int>(members_.size()) && !any; ++m)
            any = MatchesSearchPattern(criteria_.MemberPattern, QString::fromStdString(members_[static_cast<size_t>(m)].Name));
        if (!any) return false;
    } else if (criteria_.Text) {
        if (stamina::FindTextInFile(path, criteria_.FindText.toStdString(), 1, !criteria_.MatchCase).Value <= 0)
            return false;
        ++filesFound_;
    }
    QString pieces;
    const QString qpath = QString::fromStdString(path);
    if (criteria_.AnySets() && SearchExtension(QString::fromStdString(entry.Name)) == "001") {
        const bool ours = criteria_.SplitSets && entry.Size >= 256 && shell::IsSplitPiece(qpath);
        if (!ours && !(criteria_.PlainSets && stamina::IsPlainSetStart(path))) return false;
    } else {
        // The walk's record has the size of a plain file: no second look-up.
        const int n = entry.Attributes & stamina::kAttrFile ? stamina::SplitPiecesForSize(pieceSize_, entry.Size)
                                                             : stamina::CountSplitPieces(pieceSize_, path).Value;
        pieces = QString::number(n == -1 ? 0 : n);
    }
    cells = SearchCells(qpath, entry, pieces);
    largest_ = std::max(largest_, entry.Size);
    return true;
}

void SearchEngine::Hand(QStringList&& cells) {
    ++results_;
    pending_.push_back(std::move(cells));
    // The first rows show one by one; later ones wait for a batch that grows with the
    // rows shown, so that the grid takes in a few large inserts, not one per row.
    if (pending_.size() * 4 >= static_cast<size_t>(handed_)) Flush();
}

void SearchEngine::Flush() {
    if (pending_.empty()) return;
    handed_ += static_cast<qint64>(pending_.size());
    if (!Found) {
        pending_.clear();
    } else if (QThread::currentThread() == thread()) {
        Found(pending_);
        pending_.clear();
    } else {
        // From the filter's worker the rows go to the window's thread, after those before.
        shell::OnWindowThread([this, rows = std::move(pending_)]() mutable { Found(rows); });
        pending_.clear();
    }
}

}  // namespace search
