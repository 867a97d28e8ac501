// What the benches that drive the main window's tabs share: a work folder with its
// own settings, a large file of random bytes, the window on the offscreen platform,
// a watch on its event loop, the page cache, and the system's own tools.
#pragma once

#include "contest.h"
#include "run_program.h"
#include "vantrel_main_window.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bench {

// A fresh folder below `base` holding config/ (the settings, through XDG_CONFIG_HOME)
// and start/ (the program's start-up folder, made the current one); removed at the end.
class WorkFolder {
public:
    WorkFolder(const QString& base, const QString& name);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    QString operator/(const QString& name) const { return path_ + "/" + name; }
    // A value in the settings file, before the window reads it.
    void Set(const QString& key, const QString& value);

private:
    QString path_;
};

// The main window with every tab page, shown on the offscreen platform once its
// start-up settled, every folder counted as a fixed disk.
std::unique_ptr<shell::frmVantrel> OpenWindow();

// Shows `tab` as a click on its page tab would.
void ShowTab(shell::frmVantrel& window, shell::frmVantrel::Tab tab);
// Clicks the window's button named `name`, which returns when its run has ended.
void Click(shell::frmVantrel& window, const char* name);

// The longest time the event loop went unserved while it ran: a timer that should
// tick every kTickMs, and what the window showed at the tick before that gap (the
// status line and the progress window's lines) to tell where the loop was held.
class LoopWatch {
public:
    static constexpr int kTickMs = 10;
    explicit LoopWatch(shell::frmVantrel& window);
    void Start();
    void Stop();
    qint64 LongestGapMs() const { return longest_; }
    QString Where() const { return where_; }

private:
    QString Showing() const;

    shell::frmVantrel& window_;
    QTimer ticker_;
    QElapsedTimer sinceTick_;
    QString lastShowing_, where_;
    qint64 longest_ = 0;
};

// Writes out the dirty pages of the files, then drops their pages from the cache.
void DropFromCache(const QStringList& files);
// The whole system's clean caches dropped after a sync; false where not allowed.
bool DropAllCaches();
// A new modification time for the file: the program keeps the sums of files it has
// read by their identity, so that a run after it sums the file afresh.
void Touch(const QString& path);
// The regular files of `folder` (hidden ones too), with their paths.
QStringList FilesIn(const QString& folder);

// One run through a tab: its boxes filled first (untimed), the button that starts it,
// and whether it did its work.
struct TabRun {
    const char* Name;
    shell::frmVantrel::Tab Tab;
    std::function<void()> Before;
    const char* Button;
    std::function<bool()> Done;
};
// The files the runs work on: a source with its pieces beside it, the folder the merge
// writes into, a file the Encrypt tab encrypts and decrypts in turn, and the archive
// the Zip tab makes of the source.
struct RunFiles {
    QString Source, First, Out, Secret, Archive;
};
// The split of the source into pieces of `pieceSize` (the other files beside it
// removed first), the merge of its pieces, the compare of both, the Encrypt tab and
// the Zip tab.
std::vector<TabRun> TabRuns(shell::frmVantrel& window, const RunFiles& files, qint64 pieceSize);

// Answers the windows a run opens and waits on, for as long as it lives: the summary
// goes on, the history notes are left empty.
class ModalAnswers {
public:
    ModalAnswers();

private:
    QTimer poll_;
};

}  // namespace bench
