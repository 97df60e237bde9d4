#include "framework/OncePerPass.h"

#include "framework/Timing.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

struct OncePerPass::Latch {
    bool set = false;
    int level = 0;
};

namespace {

// Looks again while a deeper loop (a modal box) runs; the latch lives as long as a look is pending.
void releaseLater(const std::shared_ptr<OncePerPass::Latch> &latch, int delayMs)
{
    QTimer::singleShot(delayMs, QCoreApplication::instance(), [latch] {
        if (QThread::currentThread()->loopLevel() > latch->level)
            releaseLater(latch, Timing::ms(50));
        else
            latch->set = false;
    });
}

} // namespace

OncePerPass::OncePerPass() : m_latch(std::make_shared<Latch>()) {}

bool OncePerPass::first()
{
    if (!QCoreApplication::instance())
        return true;
    if (m_latch->set)
        return false;
    m_latch->set = true;
    m_latch->level = QThread::currentThread()->loopLevel();
    releaseLater(m_latch, 0);
    return true;
}
