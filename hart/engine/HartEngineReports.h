#pragma once

#include <QString>

#include <functional>

// What the engine reports to the user and the program's end go through these
// registrations, so that the engine needs nothing of the program shell. Without a
// registration each report is a log line and the exit ends the application's loop.
namespace NavuHart {
namespace EngineReports {

// Error messages; called from the engine's worker thread.
using ErrorHandler = std::function<void(const QString &text)>;
void setErrorHandler(ErrorHandler handler);
void showError(const QString &text);

// Modal message boxes of the request slots; called in the GUI thread.
using MessageBoxHandler = std::function<void(const QString &title, const QString &text)>;
void setMessageBoxHandler(MessageBoxHandler handler);
void showMessageBox(const QString &title, const QString &text);

// The program's end in the exit modes; called from the worker thread.
using ExitHandler = std::function<void(int code)>;
void setExitHandler(ExitHandler handler);
void exitProgram(int code);

} // namespace EngineReports
} // namespace NavuHart
