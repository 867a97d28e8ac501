// The piece progress window, which shows no caption.
#include "piece_progress_window.h"

#include "startup.h"
#include "window_utils.h"

#include <QCoreApplication>
#include <QFile>
#include <QMovie>
#include <QVBoxLayout>

namespace shell {

QLabel* MakeAnimation(QWidget& window, const QString& startupFolder) {
    window.setAutoFillBackground(true);
    QPalette colours = window.palette();
    colours.setColor(QPalette::Window, Qt::black);
    colours.setColor(QPalette::WindowText, Qt::white);
    window.setPalette(colours);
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
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint), context_(context) {
    setObjectName("frmAVI");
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
    layout->addWidget(picAnimation);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(true);
    layout->addWidget(ProgressBar1);
    cmdCancel = MakeButton(this, " &Cancel", "cmdCancel", "Cancel Operation", [this] {
        context_.AbortRequested = true;
        QCoreApplication::processEvents();
        repaint();
    });
    layout->addWidget(cmdCancel, 0, Qt::AlignHCenter);
    context_.AbortRequested = false;
    resize(480, 300);
}

void frmAVI::SetLines(const QString& from, const QString& to, const QString& date) {
    lblFrom->setText(from);
    lblTo->setText(to);
    lblDate->setText(date);
}

int frmAVI::Progress(int percent) {
    ProgressBar1->setValue(percent);
    ProgressBar1->repaint();
    QCoreApplication::processEvents();
    return context_.AbortRequested ? -1 : 0;
}

int frmAVI::Progress(int64_t done, int64_t total) {
    constexpr qint64 kEventGapMs = 20;
    const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
    if (percent == ProgressBar1->value() && sinceEvents_.isValid() && sinceEvents_.elapsed() < kEventGapMs)
        return context_.AbortRequested ? -1 : 0;
    sinceEvents_.start();
    return Progress(percent);
}

}  // namespace shell
