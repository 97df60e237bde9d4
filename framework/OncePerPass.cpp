#include "framework/OncePerPass.h"

#include "framework/Timing.h"

#include <QApplication>
#include <QThread>
#include <QTimer>

struct OncePerPass::Latch {
    bool set = false;
    int level = 0;
};

namespace {

bool modalWindowShown()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) && QApplication::activeModalWidget();
}

// Looks again while a deeper loop (a modal box) runs; the latch lives as long as a look is pending.
// A deeper loop with no modal window is the program's own loop, started after a first call made
// while the window was built, unless it is a box's loop between its closing and its end: a second
// look a pass later tells them apart.
void releaseLater(const std::shared_ptr<OncePerPass::Latch> &latch, int delayMs, bool looked = false)
{
    QTimer::singleShot(delayMs, QCoreApplication::instance(), [latch, looked] {
        if (QThread::currentThread()->loopLevel() <= latch->level)
            latch->set = false;
        else if (modalWindowShown())
            releaseLater(latch, Timing::ms(50));
        else if (!looked)
            releaseLater(latch, 0, true);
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
