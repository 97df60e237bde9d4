/*
 * Makes a close end without a user and within a time limit. begin() marks the state, installs an
 * application-wide event filter that answers dialogs, and starts a detached watchdog thread. Work
 * objects and endWithProgram() record what is still running in one locked Watch, which the
 * watchdog reads at its deadline to signal programs, report and exit. finished() must come before
 * that deadline to keep the process from being cut off.
 */
#include "framework/TerminationGuard.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMap>
#include <QMessageBox>
#include <QStringList>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <sys/types.h>

namespace {

// Shared with the watchdog thread, which may outlive every other object: never freed.
struct Watch {
    // Guards the fields below; wake is waited on with this same mutex.
    std::mutex lock;
    std::condition_variable wake;
    bool ended = false;
    bool begun = false;
    // Works are keyed by id, not text, so two with the same description end separately. Ids only
    // grow, so the report lists works in the order they started.
    quint64 nextId = 1;
    QMap<quint64, QString> works;
    QList<qint64> programs;
};

Watch &watch()
{
    static Watch *w = new Watch;
    return *w;
}

QString plain(const QString &text)
{
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// The answer a user gives by Esc; a box that has none is closed without a button.
void answer(QDialog *dialog)
{
    // The answer is queued, so the dialog may have been closed before its turn came.
    if (!dialog->isVisible())
        return;
    auto *box = qobject_cast<QMessageBox *>(dialog);
    if (!box) {
        dialog->reject();
        return;
    }
    QString text = plain(box->text());
    if (!box->informativeText().isEmpty())
        text += QLatin1Char('\n') + plain(box->informativeText());
    TerminationGuard::say(text);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &escape);
    if (box->isVisible())
        box->done(-1);
}

// Queued: a dialog answered while exec() has not yet entered its loop would leave that loop
// running for a hidden dialog.
void answerLater(QDialog *dialog)
{
    // With the dialog as context, Qt drops the call if the dialog is destroyed first.
    QTimer::singleShot(0, dialog, [dialog] { answer(dialog); });
}

class DialogAnswerer : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            if (auto *dialog = qobject_cast<QDialog *>(watched))
                answerLater(dialog);
        }
        // The event is only observed; returning true would swallow the Show event.
        return false;
    }
};

void startWatchdog(int boundMs)
{
    const QString program = QCoreApplication::applicationName();
    std::thread([boundMs, program] {
        Watch &w = watch();
        std::unique_lock<std::mutex> lock(w.lock);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
        // The predicate is tested before the first wait, so a finished() that ran before this
        // thread got here still counts, and a spurious wake-up does not end the wait.
        if (w.wake.wait_until(lock, deadline, [&w] { return w.ended; }))
            return;
        QStringList open = w.works.values();
        const QList<qint64> programs = w.programs;
        // The lists are copied by now; releasing the lock lets other threads begin and end works
        // while the report is written.
        lock.unlock();
        for (qint64 pid : programs)
            ::kill(pid_t(pid), SIGTERM);
        if (open.isEmpty())
            open << QStringLiteral("закрытие программы");
        // Seconds are rounded up: a bound of 2500 ms is reported as 3.
        TerminationGuard::say(
            QStringLiteral("%1: программа не завершилась за %2 с после запроса на завершение "
                           "и завершается без ожидания. Не завершено: %3.")
                .arg(program)
                .arg((boundMs + 999) / 1000)
                .arg(open.join(QStringLiteral("; "))));
        // Skips destructors and exit handlers, which might wait for the very work that is stuck.
        std::_Exit(EXIT_FAILURE);
    }).detach();
}

} // namespace

void TerminationGuard::begin(int boundMs)
{
    {
        Watch &w = watch();
        std::lock_guard<std::mutex> lock(w.lock);
        // Tested and set under one lock, so there is only one filter and one watchdog.
        if (w.begun)
            return;
        w.begun = true;
    }
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        app->installEventFilter(new DialogAnswerer(app));
        // Dialogs already visible had their Show event before the filter existed, so they are
        // queued here.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QDialog *>(top);
            if (dialog && dialog->isVisible())
                answerLater(dialog);
        }
    }
    if (boundMs > 0)
        startWatchdog(boundMs);
}

bool TerminationGuard::active()
{
    Watch &w = watch();
    std::lock_guard<std::mutex> lock(w.lock);
    return w.begun;
}

void TerminationGuard::finished()
{
    Watch &w = watch();
    {
        std::lock_guard<std::mutex> lock(w.lock);
        // Set under the lock, so the change cannot fall between the watchdog's test and its sleep
        // and be missed.
        w.ended = true;
    }
    w.wake.notify_all();
}

void TerminationGuard::endWithProgram(qint64 pid)
{
    Watch &w = watch();
    std::lock_guard<std::mutex> lock(w.lock);
    // kill() takes zero and negative numbers as process groups, so only positive pids are kept.
    if (pid > 0 && !w.programs.contains(pid))
        w.programs.append(pid);
}

void TerminationGuard::forgetProgram(qint64 pid)
{
    Watch &w = watch();
    std::lock_guard<std::mutex> lock(w.lock);
    // Once a program has ended and been reaped, the system may give its pid to another process,
    // which the watchdog would then signal.
    w.programs.removeAll(pid);
}

void TerminationGuard::say(const QString &text)
{
    const QByteArray line = text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

TerminationGuard::Work::Work(const QString &what)
{
    Watch &w = watch();
    std::lock_guard<std::mutex> lock(w.lock);
    m_id = w.nextId++;
    w.works.insert(m_id, what);
}

TerminationGuard::Work::~Work()
{
    Watch &w = watch();
    std::lock_guard<std::mutex> lock(w.lock);
    w.works.remove(m_id);
}
