#pragma once

#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace telvora::testing {

/// Runs the event loop until `done` holds or `timeoutMs` pass; returns `done()`. The loop
/// sleeps between events and looks at the condition every few milliseconds.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(5);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

} // namespace telvora::testing
