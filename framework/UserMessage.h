#pragma once

#include <QString>

#include <functional>

// Messages for the user raised below the widget layer (a failed save, a port
// not chosen). The widget layer installs its message box as the handler; until
// then, and when it is removed, the text goes to the warning log.
namespace UserMessage {

using Handler = std::function<void(const QString &text)>;

void setHandler(Handler handler);
void show(const QString &text);

} // namespace UserMessage
