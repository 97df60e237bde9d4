/*
 * Keeps one window pointer and one lock callback for the whole process, so that callers can lock
 * the window or read its title without knowing its class.
 */
#include "framework/MainWindowHooks.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>

namespace {
QPointer<QWidget> &windowPointer()
{
    // A QPointer turns null by itself when the window is destroyed, so window() cannot return a
    // dangling pointer.
    static QPointer<QWidget> w;
    return w;
}
std::function<void(bool)> &lockHandler()
{
    static std::function<void(bool)> h;
    return h;
}
} // namespace

QWidget *MainWindowHooks::window()
{
    return windowPointer().data();
}

void MainWindowHooks::registerWindow(QWidget *window)
{
    windowPointer() = window;
}

void MainWindowHooks::setLockHandler(const std::function<void(bool)> &handler)
{
    lockHandler() = handler;
}

void MainWindowHooks::setLocked(bool locked)
{
    if (lockHandler()) {
        lockHandler()(locked);
        return;
    }
    // A registered window of another class is left as it is.
    auto *mw = qobject_cast<QMainWindow *>(window());
    if (!mw)
        return;
    if (QWidget *central = mw->centralWidget())
        central->setEnabled(!locked);
    if (QWidget *menu = mw->menuWidget())
        menu->setEnabled(!locked);
}

QString MainWindowHooks::windowTitle()
{
    QWidget *w = window();
    return w ? w->windowTitle() : QString();
}
