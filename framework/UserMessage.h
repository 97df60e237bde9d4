#pragma once

#include <QString>

#include <functional>

// Messages for the user raised below the widget layer (a failed save, a port
// not chosen). Shown with showMessage while a widget application runs,
// otherwise written to the warning log; a handler set here (a test, another
// front end) takes them instead. See setWindowGone for the program's end.
namespace UserMessage {

using Handler = std::function<void(const QString &text)>;

// An empty handler restores the default.
void setHandler(Handler handler);
void show(const QString &text);
// Shows the text once control is back in the event loop: the caller's action is over and none of
// its locks is held while the box runs its own loop. Posted boxes are shown one after another, never
// one over another. `closed` runs after the box has closed.
void post(const QString &text, std::function<void()> closed = nullptr);

// Once the main window is gone (its close has ended) or a terminate request came, a message
// goes to standard error instead of a box: no box stands alone on the screen or waits for a
// user of a program that is ending. The main window sets it when its close ends, and clears it
// when it is built.
void setWindowGone(bool gone);
// Whether a posted message still waits for its turn or is open.
bool postedPending();
// Writes the posted messages not shown yet to standard error; the program calls it when its event
// loop has ended, so that none is lost without a word.
void sayUnshown();

} // namespace UserMessage
