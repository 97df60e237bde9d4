#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// What the engine reports to the user and the program's end go through these
// registrations, so that the engine needs nothing of the program shell. Without a
// registration each report is a log line and the exit ends the application's loop.
namespace NavuHart {
namespace EngineReports {

// Error messages; called from the engine's worker thread. While an ActionScope is open
// in the calling thread the message joins the scope's box instead.
using ErrorHandler = std::function<void(const QString &text)>;
void setErrorHandler(ErrorHandler handler);
void showError(const QString &text);
// A message that tells no fault (what was done); called from the engine's worker thread
// outside any ActionScope. Without a registration of its own it goes as an error message.
void setNoticeHandler(ErrorHandler handler);
void showNotice(const QString &text);
// A refusal of command `commandId` (a device error text, a transfer error): joins the open
// scope, which names the command in its box; shown at once without one.
void reportRefusal(const QString &text, int commandId);

// The messages of one action (a read, a write, a sequence): collected while the scope
// is open in its thread and shown in one box when the outermost scope ends, so that a
// device refusing many commands raises one message that names them, not one each.
class ActionScope {
public:
    ActionScope();
    ~ActionScope();
    ActionScope(const ActionScope &) = delete;
    ActionScope &operator=(const ActionScope &) = delete;
    // The lines collected so far, taken out of the box (a periodic read tells each once).
    QStringList take();

private:
    struct Item {
        QString text;
        int commandId;
    };
    friend void showError(const QString &text);
    friend void reportRefusal(const QString &text, int commandId);
    static QStringList lines(const QVector<Item> &items);
    ActionScope *m_outer;
    QVector<Item> m_items;
};

// Modal message boxes of the request slots; called in the GUI thread.
using MessageBoxHandler = std::function<void(const QString &title, const QString &text)>;
void setMessageBoxHandler(MessageBoxHandler handler);
void showMessageBox(const QString &title, const QString &text);

// A notice with something the user may do about it now (a second key beside "Ок"); called
// from the worker thread. `act` is run in the GUI thread when the user takes it. Without a
// registration the notice is shown as an error message.
using OfferHandler = std::function<void(const QString &text, const std::function<void()> &act)>;
void setOfferHandler(OfferHandler handler);
void offer(const QString &text, const std::function<void()> &act);

// The program's end in the exit modes; called from the worker thread.
using ExitHandler = std::function<void(int code)>;
void setExitHandler(ExitHandler handler);
void exitProgram(int code);

} // namespace EngineReports
} // namespace NavuHart
