#include "calibration/RecordsProgress.h"

#include "framework/MainWindowHooks.h"
#include "framework/ScreenLocker.h"
#include "framework/Timing.h"

#include <QProgressBar>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <thread>

namespace {

// How often the word is painted again while the work goes on.
constexpr int kPaintMs = 200;

} // namespace

bool RecordsProgress::windowShown()
{
    QWidget *window = MainWindowHooks::window();
    ScreenLocker *locker = ScreenLocker::instance();
    return window && locker && locker->parentWidget() == window && window->isVisible() &&
           window->windowHandle() && window->windowHandle()->isExposed();
}

RecordsProgress::RecordsProgress(bool large) : m_told(large && windowShown()) {}

void RecordsProgress::lock()
{
    ScreenLocker *locker = ScreenLocker::instance();
    if (m_bar || !locker)
        return;
    m_bar = locker->progressBar();
    m_format = m_bar->format();
    m_value = m_bar->value();
    m_maximum = m_bar->maximum();
    // A progress the lock's owner reported last may have left the bar unpainted for a moment.
    m_bar->setUpdatesEnabled(true);
    if (!locker->isLocked()) {
        locker->setLocked(true);
        m_lockedHere = true;
    }
    locker->bringToFront();
}

RecordsProgress::~RecordsProgress()
{
    if (!m_told || !m_bar)
        return;
    // Put away first: what the bar showed before is not painted again meanwhile.
    if (m_lockedHere && ScreenLocker::instance())
        ScreenLocker::instance()->setLocked(false);
    m_bar->setFormat(m_format);
    m_bar->setMaximum(m_maximum);
    m_bar->setValue(m_value);
}

void RecordsProgress::stage(const QString &word, int steps)
{
    if (!m_told)
        return;
    // Locked only once there is something to say.
    lock();
    if (!m_bar)
        return;
    m_bar->setFormat(steps > 0 ? word + QStringLiteral(" %p%") : word);
    m_bar->setMaximum(qMax(steps, 1));
    m_bar->setValue(0);
    paint(true);
}

void RecordsProgress::step(int done)
{
    // The bar paints itself at each new percent: it is given a value only as often as it is painted.
    if (!m_told || !m_bar || (m_painted.isValid() && m_painted.elapsed() < kPaintMs))
        return;
    m_bar->setValue(qMin(done, m_bar->maximum()));
    paint(true);
}

void RecordsProgress::paint(bool now)
{
    if (!now && m_painted.isValid() && m_painted.elapsed() < kPaintMs)
        return;
    m_painted.start();
    // Painted at once: the event loop does not run until the work is over.
    if (ScreenLocker *locker = ScreenLocker::instance())
        locker->repaint();
}

void RecordsProgress::runAside(const std::function<void()> &work)
{
    if (!m_told) {
        work();
        return;
    }
    std::atomic<bool> done{false};
    std::thread worker([&work, &done] {
        work();
        done.store(true);
    });
    while (!done.load()) {
        Timing::sleep(20);
        paint(false);
    }
    worker.join();
}
