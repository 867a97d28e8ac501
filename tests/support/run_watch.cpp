/*
 * Lets a test step in while a blocking call runs its own event loop, and look at what is left
 * afterwards. A timer polls the top-level windows; CancelSumDuring builds on it to press a button
 * in the middle of a run. The other helpers only look, at the visible windows or at /proc.
 */
#include "run_watch.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

namespace testing_support {

DuringRun::DuringRun(const QString& progressWindow, std::function<void()> act, std::function<bool()> ready)
    : poll_(std::make_unique<QTimer>()) {
    QObject::connect(poll_.get(), &QTimer::timeout, [this, progressWindow, act, ready] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != progressWindow || !w->isVisible() || (ready && !ready())) continue;
            // Stopped before act() runs: if act() enters an event loop itself, another tick would
            // otherwise run it a second time.
            poll_->stop();
            acted_ = true;
            act();
            return;
        }
    });
    poll_->start(5);
}

DuringRun::~DuringRun() = default;

namespace {

QWidget* ShownSum() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "frmAVI" && w->isVisible() && w->findChild<QLabel*>("lblTo")->text() == "  CRC32")
            return w;
    return nullptr;
}

}  // namespace

bool CancelSumDuring(const std::function<void()>& press) {
    // The second lambda is checked in the same tick just before the first, so ShownSum() still
    // finds its window for the click.
    DuringRun during(
        "frmAVI", [] { ShownSum()->findChild<QPushButton*>("cmdCancel")->click(); },
        [] { return ShownSum() != nullptr; });
    press();
    return during.Acted();
}

bool PieceProgressShowing() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "frmAVI" && w->isVisible()) return true;
    return false;
}

int RunningChildren(const QString& path) {
    int count = 0;
    const QString me = QString::number(::getpid());
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat("/proc/" + pid + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // "pid (comm) state ppid ...": the comm may hold blanks, so read after its ")".
        const QByteArray line = stat.readAll();
        // For "12 (a b) S 7 ..." this leaves "S 7 ...", so fields[0] is the state and fields[1]
        // the parent's pid.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 2 || fields[1] != me.toLatin1() || fields[0] == "Z") continue;
        // The exe link holds an absolute path, so `path` must be absolute too.
        if (QFileInfo("/proc/" + pid + "/exe").symLinkTarget() == path) ++count;
    }
    return count;
}

}  // namespace testing_support
