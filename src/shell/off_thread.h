// Long work on a worker thread while the window's thread goes on serving its events.
#pragma once

#include "stamina.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

#include <exception>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>

namespace shell {

// Runs `work` on a worker thread and serves the window's events until it has ended;
// its result. The window's thread only waits here, so the reads, writes and syncs of
// `work` never keep it from answering. `work` touches no widget: its progress goes
// through the thread-safe reports of the progress windows, its stop through the run's
// stop token. The one run state keeps every other start disabled meanwhile.
template <typename Work>
std::invoke_result_t<Work&> OffThread(Work&& work) {
    using Result = std::invoke_result_t<Work&>;
    QEventLoop loop;
    std::exception_ptr thrown;
    constexpr bool kVoid = std::is_void_v<Result>;
    std::optional<std::conditional_t<kVoid, bool, Result>> result;
    const auto run = [&] {
        try {
            if constexpr (kVoid) {
                work();
                result = true;
            } else {
                result.emplace(work());
            }
        } catch (...) {
            thrown = std::current_exception();
        }
    };
    std::thread worker;
    try {
        worker = std::thread([&] {
            run();
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        run();   // no thread to run it on: the window waits for it
    }
    if (worker.joinable()) {
        loop.exec();
        worker.join();
    }
    if (thrown) std::rethrow_exception(thrown);
    if constexpr (!kVoid) return std::move(*result);
}

// From a worker: runs `show` on the window's thread, after what was posted before it.
// What a worker posts runs before the OffThread that runs the worker returns. On the
// window's thread (work run there for want of a thread) it runs at once.
template <typename Show>
void OnWindowThread(Show&& show) {
    QCoreApplication* app = QCoreApplication::instance();
    if (QThread::currentThread() == app->thread()) return show();
    QMetaObject::invokeMethod(app, std::forward<Show>(show), Qt::QueuedConnection);
}

}  // namespace shell
