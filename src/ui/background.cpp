#include "ui/background.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

#include <atomic>
#include <exception>
#include <thread>

namespace kestrune {

void runInBackground(
    const std::function<void()>& work, const std::function<void()>& tick, const std::function<void()>& stop)
{
    constexpr int TickMilliseconds = 200;
    QEventLoop loop;
    QTimer ticker;
    ticker.setInterval(TickMilliseconds);
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] { tick(); });
    std::atomic<bool> done {false};
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        // Delivered only while the loop still lives; it outlives this thread.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    ticker.start();
    // The loop ends when the work has, or earlier when every loop of the thread is told to end.
    if (!done)
        loop.exec();
    ticker.stop();
    if (!done)
        stop();
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace kestrune
