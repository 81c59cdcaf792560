#pragma once

#include "app/mainwindow.h"
#include "search/resultlistmodel.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>

#include <functional>

// Helpers of the tests that run the window on the real web engine: waits with the event loop
// running, so that the engine's answers come in, and the result list as text.
namespace kestrune::test {

// Lets the event loop run for `ms`. QTest's own waits sleep between their rounds, which slows the
// web engine down.
inline void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds or `ms` have passed; whether it holds.
inline bool runEventLoopUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || clock.hasExpired(ms))
            loop.quit();
    });
    poll.start(10);
    if (!done())
        loop.exec();
    return done();
}

// The numbers of the result list, in their order.
inline QStringList listed(MainWindow& form)
{
    QStringList numbers;
    for (int row = 0; row < form.results().rowCount(); ++row)
        numbers.append(form.results().data(form.results().index(row)).toString());
    return numbers;
}

} // namespace kestrune::test
