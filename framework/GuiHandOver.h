#pragma once

#include "framework/Timing.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <functional>
#include <memory>
#include <mutex>

// Hands a call from a worker thread to the thread of a GUI-owned object and
// waits for its result. The wait ends when the call has run, when `stopped`
// turns true (checked every 5 ms) or after limitMs; a call given up never runs
// later, so it never meets state the worker has moved on with. Called in the
// object's own thread, fn runs at once.
namespace GuiHandOver {

template <typename R>
R call(QObject *context, std::function<R()> fn, R fallback, std::function<bool()> stopped, int limitMs)
{
    if (!context || QThread::currentThread() == context->thread())
        return fn();
    struct Call {
        std::mutex lock;
        bool done = false;
        bool abandoned = false;
        R result;
    };
    auto pending = std::make_shared<Call>();
    pending->result = fallback;
    QPointer<QObject> guard(context);
    QMetaObject::invokeMethod(
        context,
        [pending, guard, fn] {
            std::lock_guard<std::mutex> lock(pending->lock);
            if (pending->abandoned)
                return;
            if (guard)
                pending->result = fn();
            pending->done = true;
        },
        Qt::QueuedConnection);
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(pending->lock);
            if (pending->done)
                return pending->result;
            if ((stopped && stopped()) || timer.elapsed() >= limitMs) {
                pending->abandoned = true;
                return fallback;
            }
        }
        Timing::sleep(5);
    }
}

} // namespace GuiHandOver
