#include "aside.h"

#include "run_state.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <exception>
#include <system_error>
#include <thread>

namespace corvzip {
namespace {

// Waits for the worker however the host's wait ended. A wait that ended before the
// work did (the host quits, or its loop threw) cancels every child the work still
// starts, as the host's Cancel would, so that the work unwinds soon.
class Joined {
public:
    Joined(std::thread& worker, const std::atomic<bool>& done) : worker_(worker), done_(done) {}
    ~Joined() {
        const bool early = !done_;
        while (!done_) {
            Shared().CancelRequested = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        worker_.join();
        // Meant for this work alone, which is over.
        if (early) Shared().CancelRequested = false;
    }
    Joined(const Joined&) = delete;
    Joined& operator=(const Joined&) = delete;

private:
    std::thread& worker_;
    const std::atomic<bool>& done_;
};

}  // namespace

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
            // Done first: a wait that this quit ends must find the work over.
            done = true;
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        return work();
    }
    {
        const Joined joined(worker, done);
        loop.exec();
    }
    if (thrown) std::rethrow_exception(thrown);
}

}  // namespace corvzip
