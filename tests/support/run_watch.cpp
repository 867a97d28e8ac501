#include "run_watch.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

namespace testing_support {

DuringRun::DuringRun(const QString& progressWindow, std::function<void()> act, std::function<bool()> ready)
    : poll_(std::make_unique<QTimer>()) {
    QObject::connect(poll_.get(), &QTimer::timeout, [this, progressWindow, act, ready] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != progressWindow || !w->isVisible() || (ready && !ready())) continue;
            poll_->stop();
            acted_ = true;
            act();
            return;
        }
    });
    poll_->start(5);
}

DuringRun::~DuringRun() = default;

int RunningChildren(const QString& path) {
    int count = 0;
    const QString me = QString::number(::getpid());
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat("/proc/" + pid + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // "pid (comm) state ppid ...": the comm may hold blanks, so read after its ")".
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 2 || fields[1] != me.toLatin1() || fields[0] == "Z") continue;
        if (QFileInfo("/proc/" + pid + "/exe").symLinkTarget() == path) ++count;
    }
    return count;
}

}  // namespace testing_support
