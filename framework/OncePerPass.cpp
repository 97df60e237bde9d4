#include "framework/OncePerPass.h"

#include <QCoreApplication>
#include <QMetaObject>

OncePerPass::OncePerPass() : m_set(std::make_shared<bool>(false)) {}

bool OncePerPass::first()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return true;
    if (*m_set)
        return false;
    *m_set = true;
    // Cleared when the event loop takes its next event; the latch outlives this object if need be.
    std::shared_ptr<bool> set = m_set;
    QMetaObject::invokeMethod(
        app, [set] { *set = false; }, Qt::QueuedConnection);
    return true;
}
