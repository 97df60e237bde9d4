/*
 * Routes engine messages to handlers that the program registers, with a fallback for each kind
 * when none is set. Errors and refusals raised while an ActionScope is open in the thread are
 * gathered in it; a nested scope passes its items outwards, and the outermost one shows them as
 * one text. The handlers share one mutex, while the chain of scopes belongs to its thread and
 * needs no lock.
 */
#include "hart/engine/HartEngineReports.h"

#include "hart/engine/HartFrame.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>

namespace NavuHart {
namespace EngineReports {

namespace {

// A static inside a function is built at its first use, so handlers can be registered even during
// the start-up of other static objects. The handler slots below work the same way.
QMutex &mutex()
{
    static QMutex m;
    return m;
}

ErrorHandler &errorHandler()
{
    static ErrorHandler h;
    return h;
}

ErrorHandler &noticeHandler()
{
    static ErrorHandler h;
    return h;
}

MessageBoxHandler &boxHandler()
{
    static MessageBoxHandler h;
    return h;
}

OfferHandler &offerHandler()
{
    static OfferHandler h;
    return h;
}

ExitHandler &exitHandler()
{
    static ExitHandler h;
    return h;
}

// The innermost scope open in this thread.
thread_local ActionScope *t_scope = nullptr;

void showNow(const QString &text)
{
    // The handler is copied under the lock and called after it is released. A handler that reports
    // or registers something itself would otherwise block on the mutex its own caller holds.
    ErrorHandler h;
    {
        QMutexLocker lock(&mutex());
        h = errorHandler();
    }
    if (h)
        h(text);
    else
        qWarning("HART engine: %s", qUtf8Printable(text));
}

} // namespace

ActionScope::ActionScope() : m_outer(t_scope)
{
    t_scope = this;
}

ActionScope::~ActionScope()
{
    // The scope leaves the chain before anything is shown, so a message raised by the handler does
    // not land in a scope being destroyed. Scopes must therefore end in the reverse order of their
    // creation, in their own thread.
    t_scope = m_outer;
    if (m_items.isEmpty())
        return;
    if (m_outer) {
        // Items are passed on raw, not as finished lines, so that the outer scope can still merge
        // equal texts and their commands.
        m_outer->m_items += m_items;
        return;
    }
    showNow(lines(m_items).join(QLatin1Char('\n')));
}

QStringList ActionScope::take()
{
    const QStringList out = lines(m_items);
    m_items.clear();
    return out;
}

QStringList ActionScope::lines(const QVector<Item> &items)
{
    // One line per distinct text; a text said of commands names them (a device's text
    // names its command itself), so an answer that never came says which command it was.
    QStringList texts;
    QVector<QList<int>> commands;
    // The same text refused for commands 1, 3 and 1 again gives one line ending in "(команды 1,
    // 3)". texts and commands run in parallel: one index serves both.
    for (const Item &item : items) {
        int at = texts.indexOf(item.text);
        if (at < 0) {
            texts << item.text;
            commands.append(QList<int>());
            at = texts.size() - 1;
        }
        if (item.commandId >= 0 && !commands[at].contains(item.commandId))
            commands[at] << item.commandId;
    }
    if (texts.size() == 1 && commands.first().isEmpty())
        return texts;
    QStringList out;
    for (int i = 0; i < texts.size(); ++i) {
        QString line = texts.at(i);
        const QList<int> &ids = commands.at(i);
        if (!ids.isEmpty() && !line.startsWith(QStringLiteral("Команда"))) {
            QStringList numbers;
            for (int id : ids)
                numbers << QString::number(foldCommandId(uint(id)));
            line += (ids.size() == 1 ? QStringLiteral(" (команда %1)") : QStringLiteral(" (команды %1)"))
                        .arg(numbers.join(QStringLiteral(", ")));
        }
        out << line;
    }
    return out;
}

void setOfferHandler(OfferHandler handler)
{
    QMutexLocker lock(&mutex());
    offerHandler() = std::move(handler);
}

void offer(const QString &text, const std::function<void()> &act)
{
    OfferHandler h;
    {
        QMutexLocker lock(&mutex());
        h = offerHandler();
    }
    // Without an offer handler the text is still shown, but act is dropped and never run.
    if (h)
        h(text, act);
    else
        showNow(text);
}

void reportRefusal(const QString &text, int commandId)
{
    if (t_scope)
        t_scope->m_items.append(ActionScope::Item{text, commandId});
    else
        showNow(text);
}

void setErrorHandler(ErrorHandler handler)
{
    QMutexLocker lock(&mutex());
    errorHandler() = std::move(handler);
}

void showError(const QString &text)
{
    // The id -1 marks a message of no command, so lines() adds no number to it.
    reportRefusal(text, -1);
}

void setNoticeHandler(ErrorHandler handler)
{
    QMutexLocker lock(&mutex());
    noticeHandler() = std::move(handler);
}

void showNotice(const QString &text)
{
    ErrorHandler h;
    {
        QMutexLocker lock(&mutex());
        h = noticeHandler();
    }
    if (h)
        h(text);
    else
        showNow(text);
}

void setMessageBoxHandler(MessageBoxHandler handler)
{
    QMutexLocker lock(&mutex());
    boxHandler() = std::move(handler);
}

void showMessageBox(const QString &title, const QString &text)
{
    MessageBoxHandler h;
    {
        QMutexLocker lock(&mutex());
        h = boxHandler();
    }
    if (h)
        h(title, text);
    else
        qWarning("HART engine: %s %s", qUtf8Printable(title), qUtf8Printable(text));
}

void setExitHandler(ExitHandler handler)
{
    QMutexLocker lock(&mutex());
    exitHandler() = std::move(handler);
}

void exitProgram(int code)
{
    ExitHandler h;
    {
        QMutexLocker lock(&mutex());
        h = exitHandler();
    }
    if (h)
        h(code);
    else
        QCoreApplication::exit(code);
}

} // namespace EngineReports
} // namespace NavuHart
