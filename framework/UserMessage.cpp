#include "framework/UserMessage.h"

#include "framework/HMessageBox.h"
#include "framework/TerminationGuard.h"
#include "framework/TerminationSignal.h"
#include "framework/Timing.h"

#include <QApplication>
#include <QEventLoop>
#include <QList>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <QtDebug>

namespace {
UserMessage::Handler &handler()
{
    static UserMessage::Handler h;
    return h;
}

bool g_windowGone = false;

// No box any more: the text goes to standard error.
bool toStandardError()
{
    return !handler() && (g_windowGone || TerminationSignal::requested());
}

// A message box already open is never covered (no window manager stacks boxes, and the one below
// would hold the program after the top one is answered): a new box waits until it is closed.
// A terminate request answers the open box, and the text then goes to standard error.
void waitForOpenBox()
{
    for (;;) {
        auto *open = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!open || !open->isVisible() || toStandardError())
            return;
        QEventLoop loop;
        QObject::connect(open, &QDialog::finished, &loop, &QEventLoop::quit);
        QObject::connect(open, &QObject::destroyed, &loop, &QEventLoop::quit);
        loop.exec();
    }
}
} // namespace

void UserMessage::setWindowGone(bool gone)
{
    g_windowGone = gone;
}

void UserMessage::setHandler(Handler h)
{
    handler() = std::move(h);
}

void UserMessage::show(const QString &text)
{
    if (handler())
        handler()(text);
    else if (toStandardError())
        TerminationGuard::say(text);
    else if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        waitForOpenBox();
        if (toStandardError())
            TerminationGuard::say(text);
        else
            showMessage(text);
    } else
        qWarning().noquote() << text;
}

namespace {

struct Posted {
    QString text;
    std::function<void()> closed;
};

// Posted messages not shown yet, and whether one is open; the application's thread only.
QList<Posted> &posted()
{
    static QList<Posted> list;
    return list;
}

bool &postedOpen()
{
    static bool open = false;
    return open;
}

// One at a time: a box runs a loop of its own, and the next one shown from there would lie over it
// (no window manager stacks them). A box or dialog already open, shown by whoever, is waited for;
// so is a box just answered whose loop has not returned yet: a busy machine may bring this try in
// the same turn of that loop as the answer, and the box shown from there would hold its caller.
void showPosted()
{
    if (postedOpen() || posted().isEmpty())
        return;
    if (!toStandardError() && qobject_cast<QApplication *>(QCoreApplication::instance()) &&
        (QApplication::activeModalWidget() || HMessageBox::loopRunning())) {
        static bool waiting = false;
        if (!waiting) {
            waiting = true;
            QTimer::singleShot(Timing::ms(100), QCoreApplication::instance(), [] {
                waiting = false;
                showPosted();
            });
        }
        return;
    }
    const Posted next = posted().takeFirst();
    postedOpen() = true;
    UserMessage::show(next.text);
    postedOpen() = false;
    if (next.closed)
        next.closed();
    if (!posted().isEmpty())
        QMetaObject::invokeMethod(QCoreApplication::instance(), &showPosted, Qt::QueuedConnection);
}

} // namespace

void UserMessage::post(const QString &text, std::function<void()> closed)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        show(text);
        if (closed)
            closed();
        return;
    }
    if (QThread::currentThread() == app->thread()) {
        // Kept at once, so that an end of the event loop before its turn does not lose it.
        if (toStandardError()) {
            show(text);
            if (closed)
                closed();
            return;
        }
        posted().append({text, closed});
        QMetaObject::invokeMethod(app, &showPosted, Qt::QueuedConnection);
        return;
    }
    QMetaObject::invokeMethod(
        app,
        [text, closed] {
            posted().append({text, closed});
            showPosted();
        },
        Qt::QueuedConnection);
}

bool UserMessage::postedPending()
{
    return postedOpen() || !posted().isEmpty();
}

void UserMessage::sayUnshown()
{
    while (!posted().isEmpty()) {
        const Posted next = posted().takeFirst();
        TerminationGuard::say(next.text);
    }
}
