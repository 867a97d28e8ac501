// Tells when a mount table file changes. The kernel's table (/proc) reports a change
// through poll() (POLLPRI with POLLERR) on an open descriptor and never through
// inotify; any other file (a copy of the table) is watched through inotify. Both lead
// to one re-read, and Changed comes only when the text differs from the last one.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QSocketNotifier;

namespace shell {

class MountWatcher : public QObject {
    Q_OBJECT
public:
    MountWatcher(const QString& path, QObject* parent);
    ~MountWatcher() override;
    MountWatcher(const MountWatcher&) = delete;
    MountWatcher& operator=(const MountWatcher&) = delete;

    // The text last read; empty when the file could not be read.
    const QByteArray& Text() const { return text_; }

signals:
    void Changed(const QByteArray& text);

private:
    void Recheck();
    void Rewatch();

    QString path_;
    QByteArray text_;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QFileSystemWatcher* files_ = nullptr;
};

}  // namespace shell
