#include "aside.h"

#include "run_state.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

namespace corvzip {

void WaitAside(const std::function<void()>& work) {
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return work();
    std::exception_ptr thrown;
    std::atomic<bool> done{false};
    QEventLoop loop;
    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                work();
            } catch (...) {
                thrown = std::current_exception();
            }
            done = true;
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        return work();
    }
    loop.exec();
    // The loop also ends when the host quits: its child is stopped as a cancel stops it.
    if (!done) Shared().CancelRequested = true;
    worker.join();
    if (thrown) std::rethrow_exception(thrown);
}

}  // namespace corvzip
