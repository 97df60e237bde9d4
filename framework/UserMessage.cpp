#include "framework/UserMessage.h"

#include "framework/HMessageBox.h"

#include <QApplication>
#include <QtDebug>

namespace {
UserMessage::Handler &handler()
{
    static UserMessage::Handler h;
    return h;
}
} // namespace

void UserMessage::setHandler(Handler h)
{
    handler() = std::move(h);
}

void UserMessage::show(const QString &text)
{
    if (handler())
        handler()(text);
    else if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        showMessage(text);
    else
        qWarning().noquote() << text;
}
