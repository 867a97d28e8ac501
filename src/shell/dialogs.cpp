/*
 * Puts real windows behind the Dialogs interface and builds the shared helpers on top of it. The
 * modal questions block in exec and hand back the answer, with errors and yes/no answers also kept
 * in the AppContext. The helpers reach windows only through a Dialogs reference, so they work with
 * any implementation of it. Checksum passes run through SumWithCancel, which joins a worker
 * thread, a delayed progress window and the cancel result.
 */
#include "dialogs.h"

#include "error_window.h"
#include "history_notes_window.h"
#include "summary_window.h"
#include "file_replace_window.h"
#include "off_thread.h"
#include "window_utils.h"

#include "crc_text.h"
#include "stamina.h"

#include <QDateTime>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

namespace shell {

void WindowDialogs::ShowError(const QString& message) {
    context_.ErrorMessage = message;
    frmError1 window(context_.ErrorMessage, owner_);
    window.exec();
}

QString WindowDialogs::AskReplace(const QString& path, const QString& size, const QString& date) {
    // The shared answer is "n" while the window is open, so code that reads it during exec never
    // sees a "y" left by an earlier question.
    context_.ReplaceAnswer = "n";
    frmReplace window(path, size, date, owner_);
    window.exec();
    return context_.ReplaceAnswer = window.Answer();
}

QString WindowDialogs::AskSummary(const SummaryRequest& request) {
    context_.ReplaceAnswer = "n";
    frmOverlay window(request.Caption, request.Lines, owner_);
    window.SetToolTips(request.ContinueTip, request.CancelTip);
    window.exec();
    return context_.ReplaceAnswer = window.Answer();
}

// Uses open instead of exec, so the caller goes on at once and the answer comes later through the
// callback. The box deletes itself on close, which is why it is on the heap. Any result but Yes,
// such as closing the box, counts as "n".
void WindowDialogs::AskStopRun(const QString& question, std::function<void(const QString&)> answered) {
    auto* box = new QMessageBox(QMessageBox::Question, "Vantrel", question, QMessageBox::Yes | QMessageBox::No, owner_);
    box->setDefaultButton(QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box, [answered = std::move(answered)](int result) {
        answered(result == QMessageBox::Yes ? "y" : "n");
    });
    box->open();
}

QString WindowDialogs::AskHistoryNotes(const QString& fileName) {
    frmHistory window(fileName, "", owner_);
    window.exec();
    return window.Notes();
}

QString WindowDialogs::BrowseForFolder(const QString& preselect, const QString& title) {
    return shell::BrowseForFolder(owner_, preselect, title);
}

QString WindowDialogs::OpenFile(const QString& title, const QString& filter, const QString& folder) {
    return QFileDialog::getOpenFileName(owner_, title, folder, FileDialogFilter(filter));
}

QString WindowDialogs::SaveFile(const QString& title, const QString& filter, const QString& folder) {
    QFileDialog window(owner_, title, folder, FileDialogFilter(filter));
    window.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets the first filter's before the window
    // checks for an existing file, so it asks about the file that will be written.
    const QString first = filter.section('|', 1, 1).section(';', 0, 0), suffix = first.mid(2);
    // Only a plain extension can be a default suffix. For "Zip files|*.zip;*.exe" the first
    // pattern is "*.zip" and the suffix "zip"; for "*.*" the suffix would be "*", so none is set.
    if (first.startsWith("*.") && !suffix.isEmpty() && !suffix.contains('*') && !suffix.contains('?'))
        window.setDefaultSuffix(suffix);
    return window.exec() == QDialog::Accepted ? window.selectedFiles().value(0) : QString();
}

QString FileDialogFilter(const QString& pairs) {
    const QStringList parts = pairs.split('|');
    QStringList filters;
    // Steps over whole pairs; a last description without patterns is dropped. The description's
    // own parentheses are cut because Qt reads the patterns from there: "Text (*.txt)|*.txt;*.log"
    // becomes "Text (*.txt *.log)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        const qsizetype open = description.indexOf('(');
        if (open >= 0) description = description.left(open).trimmed();
        QStringList patterns = parts[i + 1].split(';');
        for (QString& p : patterns) p = p == "*.*" ? "*" : p;
        filters << description + " (" + patterns.join(' ') + ")";
    }
    return filters.join(";;");
}

std::unique_ptr<frmAVI> WindowDialogs::PieceProgress(const QString& from, const QString& to, const QString& date) {
    auto window = std::make_unique<frmAVI>(context_, owner_);
    window->SetLines(from, to, date);
    return window;
}

std::unique_ptr<frmAVI> Dialogs::ShowPieceProgress(const QString& from, const QString& to, const QString& date) {
    auto window = PieceProgress(from, to, date);
    window->show();
    return window;
}

std::unique_ptr<frmAVI2> WindowDialogs::ShowArchiveProgress(std::function<void()> cancel) {
    auto window = std::make_unique<frmAVI2>(context_.StartupFolder, std::move(cancel), owner_);
    window->show();
    return window;
}

// The name is fixed before the notes are asked for, since the notes window shows it; its time is
// therefore that of the call, however long the user types.
QString WriteHistoryFile(AppContext& context, Dialogs& dialogs, HistoryLines& lines, QChar typeLetter,
                         const QString& subject) {
    const QString name = HistoryFileName(QDateTime::currentDateTime(), typeLetter);
    const QString notes = dialogs.AskHistoryNotes(name);
    return SaveHistoryFile(lines, name, notes, subject, context.History, *context.Settings, context.StartupFolder);
}

frmAVI& ShowPieceProgressFor(std::unique_ptr<frmAVI>& window, Dialogs& dialogs, const QString& from, const QString& to,
                             const QString& date) {
    if (!window) window = dialogs.ShowPieceProgress(from, to, date);
    // Needed for a window kept from an earlier piece; for one just opened it repeats the same
    // texts.
    window->SetLines(from, to, date);
    window->show();
    return *window;
}

// The window is made on the calling thread before the pass starts, because the callback needs it
// from the first report. It is destroyed on return, so callers have nothing to close.
std::optional<Summed> SumWithCancel(Dialogs& dialogs, const QString& path, const QString& to,
                                    const std::function<Summed(const stamina::CrcProgress&)>& sum) {
    constexpr int kQuietMs = 50;
    const std::unique_ptr<frmAVI> window = dialogs.PieceProgress("  " + path, "  " + to, "");
    QTimer opening;
    opening.setSingleShot(true);
    QObject::connect(&opening, &QTimer::timeout, window.get(), &QWidget::show);
    // The timer is local, so a pass that returns after 30 ms destroys it before it fires and the
    // window is never shown.
    opening.start(kQuietMs);
    frmAVI* progress = window.get();
    bool cancelled = false;
    const Summed summed = OffThread([&] {
        return sum([&](int64_t done, int64_t total) {
            // Runs inside the pass. The flag outlives the callback, so a cancel is still known
            // afterwards even if the result of `sum` does not tell of it.
            cancelled = progress->Progress(done, total) != 0;
            return cancelled ? 1 : 0;
        });
    });
    // Both signs of a cancel give nullopt; any other failure is returned inside the Summed for the
    // caller to report.
    if (cancelled || summed.Why.Cancelled()) return std::nullopt;
    return summed;
}

std::optional<QString> Crc32TextWithCancel(Dialogs& dialogs, const QString& path) {
    QString text;
    // The text leaves through the captured variable because SumWithCancel carries only a number;
    // the zero returned here is a filler that nobody reads.
    const auto done = SumWithCancel(dialogs, path, "CRC32", [&](const stamina::CrcProgress& progress) {
        text = platform::GetCrc32Text(path, progress);
        return Summed{0, {}};
    });
    if (!done) return std::nullopt;
    return text;
}

std::optional<Summed> Crc32WithCancel(Dialogs& dialogs, const QString& path) {
    return SumWithCancel(dialogs, path, "CRC32",
                         [&](const stamina::CrcProgress& progress) { return stamina::DxFileCRC32(path.toStdString(), progress); });
}

QString NamingFile(const QString& path, const QString& text) { return path + ": " + text; }

QString FailureMessage(const stamina::Failure& failure) {
    const QString text = QString::fromStdString(stamina::ErrorText(failure.Code));
    return failure.File.empty() ? text : NamingFile(QString::fromStdString(failure.File), text);
}

// True means cancelled, not succeeded: callers use it to tell a silent stop from a failure already
// shown to the user.
bool ReportFailure(Dialogs& dialogs, const stamina::Failure& failure) {
    if (failure.Cancelled()) return true;
    dialogs.ShowError(FailureMessage(failure));
    return false;
}

}  // namespace shell
