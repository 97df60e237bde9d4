#pragma once

#include <QString>
#include <functional>

class QWidget;

// What the framework needs of the main window, which lives in a higher layer:
// the window registers itself (and, if it wants, its own lock handler) once it
// exists; framework widgets reach it only through here.
class MainWindowHooks {
public:
    // The main window; null before registration or after it was destroyed.
    static QWidget *window();
    static void registerWindow(QWidget *window);

    // Locks (true) or unlocks the main window. Calls the registered handler;
    // without one, a QMainWindow gets its central widget and menu bar disabled
    // while locked. Nothing happens when no window is registered.
    static void setLocked(bool locked);
    static void setLockHandler(const std::function<void(bool)> &handler);

    // The main window's current title; empty without a window.
    static QString windowTitle();
};
