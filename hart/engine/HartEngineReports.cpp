#include "hart/engine/HartEngineReports.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>

namespace NavuHart {
namespace EngineReports {

namespace {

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

MessageBoxHandler &boxHandler()
{
    static MessageBoxHandler h;
    return h;
}

ExitHandler &exitHandler()
{
    static ExitHandler h;
    return h;
}

} // namespace

void setErrorHandler(ErrorHandler handler)
{
    QMutexLocker lock(&mutex());
    errorHandler() = std::move(handler);
}

void showError(const QString &text)
{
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
