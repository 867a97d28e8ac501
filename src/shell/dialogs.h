// The one seam for the modal questions and the progress windows, so that tests can
// answer them. WindowDialogs opens the real windows.
#pragma once

#include "app_context.h"
#include "piece_progress_window.h"
#include "archive_progress_window.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace shell {

struct SummaryRequest {
    QString Caption;
    QStringList Lines;
    QString ContinueTip = "Start the zip operation", CancelTip = "Cancel the zip operation";
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Sets ErrorMessage and shows it in the error window.
    virtual void ShowError(const QString& message) = 0;
    // Sets and returns ReplaceAnswer: "y" to replace.
    virtual QString AskReplace(const QString& path, const QString& size, const QString& date) = 0;
    // Sets and returns ReplaceAnswer: "y" to continue.
    virtual QString AskSummary(const SummaryRequest& request) = 0;
    // Whether the user stops the running work to quit ("A split is running. Stop it
    // and quit?"), told to `answered` ("y" or "n"). The question waits beside the run
    // rather than inside it: the call returns at once.
    virtual void AskStopRun(const QString& question, std::function<void(const QString&)> answered) = 0;
    // The notes typed in the notes window of a history file.
    virtual QString AskHistoryNotes(const QString& fileName) = 0;
    // The chosen folder, or "".
    virtual QString BrowseForFolder(const QString& preselect, const QString& title) = 0;
    // An existing file chosen in the file-open window, or "". `filter` pairs a
    // description with its patterns: "Vantrel files (*.001)|*.001"; the window opens
    // in `folder` when one is given.
    virtual QString OpenFile(const QString& title, const QString& filter, const QString& folder = {}) = 0;
    // A name chosen in the file-save window (which asks before replacing), or "".
    virtual QString SaveFile(const QString& title, const QString& filter, const QString& folder) = 0;
    // A new piece progress window, not shown yet.
    virtual std::unique_ptr<frmAVI> PieceProgress(const QString& from, const QString& to, const QString& date) = 0;
    // The same, shown.
    std::unique_ptr<frmAVI> ShowPieceProgress(const QString& from, const QString& to, const QString& date);
    virtual std::unique_ptr<frmAVI2> ShowArchiveProgress(std::function<void()> cancel) = 0;
};

class WindowDialogs : public Dialogs {
public:
    WindowDialogs(AppContext& context, QWidget* owner) : context_(context), owner_(owner) {}
    void ShowError(const QString& message) override;
    QString AskReplace(const QString& path, const QString& size, const QString& date) override;
    QString AskSummary(const SummaryRequest& request) override;
    void AskStopRun(const QString& question, std::function<void(const QString&)> answered) override;
    QString AskHistoryNotes(const QString& fileName) override;
    QString BrowseForFolder(const QString& preselect, const QString& title) override;
    QString OpenFile(const QString& title, const QString& filter, const QString& folder = {}) override;
    QString SaveFile(const QString& title, const QString& filter, const QString& folder) override;
    std::unique_ptr<frmAVI> PieceProgress(const QString& from, const QString& to, const QString& date) override;
    std::unique_ptr<frmAVI2> ShowArchiveProgress(std::function<void()> cancel) override;

private:
    AppContext& context_;
    QWidget* owner_;
};

// A file-dialog filter of description|patterns pairs in Qt's form; "*.*" takes every
// name, with or without a dot.
QString FileDialogFilter(const QString& pairs);

// Closes a log as a history file of its kind ("S", "M", "U", "Z"): names it, asks for
// the notes, registers it in the index and writes it. Returns the file name.
QString WriteHistoryFile(AppContext& context, Dialogs& dialogs, HistoryLines& lines, QChar typeLetter,
                         const QString& subject);

// The piece progress window of a run of pieces: opened by the first piece and given
// each next piece's lines, shown.
frmAVI& ShowPieceProgressFor(std::unique_ptr<frmAVI>& window, Dialogs& dialogs, const QString& from, const QString& to,
                             const QString& date);

// What a pass over a file gave: its value, or why it failed.
using Summed = stamina::Result<int64_t>;
// Runs `sum`, a pass over the file at `path`, on a worker thread with a progress
// callback; the piece progress window (`to` on its target line) opens once the pass
// outlasts a moment (a short one would only flash it). nullopt after Cancel or Exit.
std::optional<Summed> SumWithCancel(Dialogs& dialogs, const QString& path, const QString& to,
                                    const std::function<Summed(const stamina::CrcProgress&)>& sum);
// The file's CRC-32 text as GetCrc32Text gives it. A sum that runs longer than a
// moment shows the piece progress window with Cancel, which it then closes; nullopt
// when Cancel was pressed.
std::optional<QString> Crc32TextWithCancel(Dialogs& dialogs, const QString& path);
// The same for the number: the file's CRC-32, or why it cannot be read.
std::optional<Summed> Crc32WithCancel(Dialogs& dialogs, const QString& path);

// A refusal that says which file it is about: "path: text".
QString NamingFile(const QString& path, const QString& text);
// The failure's text, naming the file it concerns when it names one.
QString FailureMessage(const stamina::Failure& failure);
// After a failed piece write or join: shows the failure's text, naming the file it
// concerns, except for a cancel by the user. True when it was such a cancel.
bool ReportFailure(Dialogs& dialogs, const stamina::Failure& failure);

}  // namespace shell
