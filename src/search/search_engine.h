// The file search without its window: each drive is walked on a background thread,
// its entries are then filtered on a worker thread, and the result rows are handed
// over to the window's thread in batches.
#pragma once

#include "app_context.h"
#include "search_filter.h"
#include "stamina.h"

#include <QEventLoop>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace search {

// The roots a search walks: the listed fixed drives that `selectedDrives` (the
// stored list, "All" or drive texts separated by commas) chooses, at most 30.
QStringList SearchRoots(const std::vector<shell::DriveEntry>& drives, const QString& selectedDrives);

class SearchEngine : public QObject {
public:
    // `pieceSize` counts the pieces shown for each file found.
    SearchEngine(SearchCriteria criteria, int64_t pieceSize, QObject* parent = nullptr);
    ~SearchEngine() override;

    // All optional. Cancelled is polled from the walk's and the filter's threads; the
    // others are called on the thread that runs the search.
    std::function<bool()> Cancelled;                                 // polled often
    std::function<void(const QString& root, qint64 scanned)> Scanned;
    std::function<void(qint64 read, qint64 found)> TextSearched;
    std::function<void(std::vector<QStringList>& rows)> Found;       // cells of SearchCells

    // Walks the roots one after another, letting window events run; returns the
    // number of rows found. Rows found before a cancel stay handed over.
    qint64 Run(const QStringList& roots);
    // The largest size among the rows found.
    int64_t Largest() const { return largest_; }

private:
    bool Stopped() const { return Cancelled && Cancelled(); }
    void WalkNotice(int code, int generation);
    void FilterPass();
    bool KeepEntry(const stamina::FileEntry& entry, size_t index, QStringList& cells);
    void Hand(QStringList&& cells);
    void Flush();

    SearchCriteria criteria_;
    int64_t pieceSize_;
    std::unique_ptr<stamina::DirWalk> walk_;
    QString root_;
    int generation_ = 0;
    bool treeDone_ = false;
    QEventLoop* waitingForTree_ = nullptr;   // the wait for the walk's last notice
    qint64 scanned_ = 0, filesRead_ = 0, filesFound_ = 0, results_ = 0, handed_ = 0;
    int64_t largest_ = 0;
    std::vector<stamina::FileEntry> members_;
    std::vector<QStringList> pending_;
};

}  // namespace search
