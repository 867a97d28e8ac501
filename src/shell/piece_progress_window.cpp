// The piece progress window.
#include "piece_progress_window.h"

#include "startup.h"
#include "window_utils.h"

#include <QFile>
#include <QMoveEvent>
#include <QMovie>
#include <QThread>
#include <QVBoxLayout>

namespace shell {

QLabel* MakeAnimation(QWidget& window, const QString& startupFolder) {
    // The palette's own window colours, so the texts read on light and dark themes.
    window.setAutoFillBackground(true);
    auto* picture = new QLabel(&window);
    picture->setObjectName("picAnimation");
    picture->setAlignment(Qt::AlignCenter);
    const QString gif = ShippedFile(startupFolder, "Vantrel.gif");
    if (QFile::exists(gif)) {
        auto* movie = new QMovie(gif, {}, picture);
        picture->setMovie(movie);
        movie->start();
    }
    return picture;
}

frmAVI::frmAVI(AppContext& context, QWidget* owner)
    : QDialog(owner), context_(context), ownerWindow_(owner ? owner->window() : nullptr) {
    setObjectName("frmAVI");
    setWindowTitle("Vantrel progress");
    setModal(false);
    if (ownerWindow_) ownerWindow_->installEventFilter(this);
    picAnimation = MakeAnimation(*this, context.StartupFolder);
    auto* layout = new QVBoxLayout(this);
    auto line = [&](const QString& caption, const char* name) {
        auto* title = new QLabel(caption, this);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        auto* value = new QLabel(this);
        value->setObjectName(name);
        layout->addWidget(title);
        layout->addWidget(value);
        return value;
    };
    lblFrom = line("  From:", "lblFrom");
    lblTo = line("  To:", "lblTo");
    lblDate = line("  Date:", "lblDate");
    lblRun = new QLabel(this);
    lblRun->setObjectName("lblRun");
    // Its line is kept from the start, so the dialog keeps its size and place.
    lblRun->setMinimumHeight(lblRun->fontMetrics().lineSpacing());
    lblRun->setIndent(lblRun->fontMetrics().horizontalAdvance("  "));
    layout->addWidget(lblRun);
    layout->addWidget(picAnimation);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(true);
    layout->addWidget(ProgressBar1);
    cmdCancel = MakeButton(this, " &Cancel", "cmdCancel", "Cancel Operation", [this] {
        context_.AbortRequested = true;
        context_.RunStop.request_stop();
    });
    // Enter in the dialog must not cancel a run, as it did not in a plain window.
    cmdCancel->setAutoDefault(false);
    layout->addWidget(cmdCancel, 0, Qt::AlignHCenter);
    resize(480, 300);
}

void frmAVI::SetLines(const QString& from, const QString& to, const QString& date) {
    lblFrom->setText(from);
    lblTo->setText(to);
    lblDate->setText(date);
}

void frmAVI::SetRunStep(const RunStep& step) {
    step_ = step;
    if (firstDone_ < 0) {
        firstDone_ = step.DoneBefore;
        runClock_.start();
    }
    // A new step starts from nothing, as the engine's first report of it would say.
    reported_.store(0, std::memory_order_relaxed);
    ProgressBar1->setValue(0);
    ShowRunLine(0);
}

void frmAVI::ShowRunLine(int percent) {
    if (step_.Count <= 0) return;
    const int64_t done = step_.DoneBefore + step_.PieceBytes * percent / 100;
    const int64_t moved = done - firstDone_, elapsed = runClock_.elapsed();
    lblRun->setText(step_.What.isEmpty() ? RunLineText(step_.Piece, step_.Count, done, step_.Total, moved, elapsed)
                                         : RunLineText(step_.What, done, step_.Total, moved, elapsed));
}

int frmAVI::Progress(int percent) {
    if (QThread::currentThread() == thread()) {
        reported_.store(percent, std::memory_order_relaxed);
        ShowProgress();
    } else if (reported_.exchange(percent, std::memory_order_relaxed) != percent &&
               !showPosted_.exchange(true, std::memory_order_acq_rel)) {
        // One update on its way at a time, showing the latest value when it arrives.
        QMetaObject::invokeMethod(
            this,
            [this] {
                showPosted_.exchange(false, std::memory_order_acq_rel);
                ShowProgress();
            },
            Qt::QueuedConnection);
    }
    return context_.RunStop.stop_requested() ? -1 : 0;
}

int frmAVI::Progress(int64_t done, int64_t total) {
    return Progress(total > 0 ? static_cast<int>(done * 100 / total) : 100);
}

void frmAVI::ShowProgress() {
    const int percent = reported_.load(std::memory_order_relaxed);
    ShowRunLine(percent);
    ProgressBar1->setValue(percent);
}

void frmAVI::reject() { cmdCancel->click(); }

void frmAVI::setVisible(bool visible) {
    if (visible && !isVisible()) CentreOnOwner();
    QDialog::setVisible(visible);
}

void frmAVI::CentreOnOwner() {
    if (!ownerWindow_) return;
    ensurePolished();
    if (layout()) layout()->activate();
    // A native window knows its frame where the platform tells it, so the frame is centred.
    create();
    QRect place = frameGeometry();
    place.moveCenter(ownerWindow_->frameGeometry().center());
    move(place.topLeft());
}

bool frmAVI::eventFilter(QObject* watched, QEvent* event) {
    // It keeps its place beside the main window as that one moves.
    if (watched == ownerWindow_ && event->type() == QEvent::Move && isVisible()) {
        const auto* moved = static_cast<QMoveEvent*>(event);
        move(pos() + moved->pos() - moved->oldPos());
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace shell
