// The piece progress window, a dialog of the main window that follows it around:
// where a piece comes from and goes to, where the whole run stands, a bar, Cancel.
// Its Progress method is the callback the piece writer and joiner report to, from the
// worker thread that runs them.
#pragma once

#include "app_context.h"
#include "run_line.h"
#include "stamina.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QPointer>
#include <QWidget>

#include <atomic>

namespace shell {

// The look both progress windows share, in the palette's colours, with the animated
// picture Vantrel.gif (from the start folder, else the one the program ships).
QLabel* MakeAnimation(QWidget& window, const QString& startupFolder);

class frmAVI : public QDialog {
    Q_OBJECT
public:
    // Cancel stops the run that holds the window (RunStop, AbortRequested). Not modal.
    frmAVI(AppContext& context, QWidget* owner);

    void SetLines(const QString& from, const QString& to, const QString& date);
    // The piece about to be written or joined, for the whole-run line; the bar starts
    // it at 0. Speed and time left count from the first step this window was given.
    void SetRunStep(const RunStep& step);
    // The percentage, from any thread: shown at once on the window's thread, through a
    // queued update from a worker (one at a time, the latest value). -1 once the run
    // was asked to stop (Cancel, Exit).
    int Progress(int percent);
    stamina::ProgressCallback Callback() {
        return [this](int percent) { return Progress(percent); };
    }
    // The same for a job that reports bytes after every block.
    int Progress(int64_t done, int64_t total);

    // Escape and the title bar's close button cancel, as Cancel does.
    void reject() override;
    // Shown anew, it opens centred on the main window.
    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CentreOnOwner();
    void ShowRunLine(int percent);
    // The latest percentage reported, on the bar and the run line.
    void ShowProgress();

    AppContext& context_;
    QPointer<QWidget> ownerWindow_;
    RunStep step_;
    int64_t firstDone_ = -1;
    QElapsedTimer runClock_;
    QLabel* lblFrom;
    QLabel* lblTo;
    QLabel* lblDate;
    QLabel* lblRun;
    QLabel* picAnimation;
    QProgressBar* ProgressBar1;
    QPushButton* cmdCancel;
    std::atomic<int> reported_{0};
    std::atomic<bool> showPosted_{false};
};

}  // namespace shell
