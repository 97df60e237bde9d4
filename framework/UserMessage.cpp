#include "framework/UserMessage.h"

#include "framework/HMessageBox.h"

#include <QApplication>
#include <QMetaObject>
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

void UserMessage::post(const QString &text, std::function<void()> closed)
{
    QCoreApplication *app = QCoreApplication::instance();
    auto tell = [text, closed] {
        show(text);
        if (closed)
            closed();
    };
    if (!app)
        tell();
    else
        QMetaObject::invokeMethod(app, tell, Qt::QueuedConnection);
}
