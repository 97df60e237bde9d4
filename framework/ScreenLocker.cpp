#include "framework/ScreenLocker.h"

#include "framework/HButton.h"
#include "framework/MainWindowHooks.h"

#include <QEvent>
#include <QGridLayout>
#include <QPointer>
#include <QProgressBar>
#include <QResizeEvent>
#include <QTimer>

namespace {
QPointer<ScreenLocker> g_locker;
// Progress repaints are at most this often: more is not seen, and each costs a repaint of the
// translucent overlay over the window.
constexpr int kRepaintIntervalMs = 40;
} // namespace

ScreenLocker::ScreenLocker(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_AlwaysStackOnTop);
    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::Window, QColor(0, 0, 0, 150));
    setPalette(pal);
    setAutoFillBackground(true);

    m_panel = new QWidget(this);
    m_panel->setFixedSize(300, 70);
    auto *grid = new QGridLayout(m_panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(3);

    m_progress = new QProgressBar(m_panel);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(true);
    m_progress->setAlignment(Qt::AlignCenter);
    m_progress->setFormat(tr("Идет обмен... ") + QStringLiteral("%p%"));
    m_progress->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grid->addWidget(m_progress, 0, 0);

    m_cancel = new HButton(tr("Отмена"), m_panel);
    m_cancel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grid->addWidget(m_cancel, 1, 0);
    connect(m_cancel, &QPushButton::clicked, this, &ScreenLocker::signalStop);

    m_repaint = new QTimer(this);
    m_repaint->setSingleShot(true);
    m_repaint->setInterval(kRepaintIntervalMs);
    connect(m_repaint, &QTimer::timeout, this, [this]() { m_progress->setUpdatesEnabled(true); });
}

ScreenLocker::~ScreenLocker()
{
    // The panel is a child and goes with the overlay at the latest.
    m_panel->deleteLater();
}

void ScreenLocker::create(QWidget *mainWindow)
{
    if (g_locker)
        return;
    g_locker = new ScreenLocker(mainWindow);
    g_locker->hide();
    if (mainWindow) {
        g_locker->resize(mainWindow->size());
        mainWindow->installEventFilter(g_locker);
    }
}

ScreenLocker *ScreenLocker::instance()
{
    return g_locker.data();
}

bool ScreenLocker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        resize(static_cast<QResizeEvent *>(event)->size());
    return QWidget::eventFilter(watched, event);
}

void ScreenLocker::bringToFront()
{
    raise();
    m_panel->raise();
    const int h = qMax(40, m_progress->fontMetrics().height() + 30);
    m_progress->setMaximumHeight(h);
    m_cancel->setMaximumHeight(h);
}

void ScreenLocker::setLocked(bool state)
{
    if (state == m_locked)
        return;
    m_locked = state;
    MainWindowHooks::setLocked(state);
    if (state) {
        show();
        raise();
        m_progress->setValue(0);
    } else {
        hide();
    }
    setLockerMode(0);
}

void ScreenLocker::setLockerMode(uchar mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    m_cancel->setVisible(mode == 1);
}

void ScreenLocker::setProgress(int value)
{
    // A progress bar paints synchronously on every change, and a worker may report many values in
    // a few milliseconds: the first change is painted at the next turn of the event loop, later ones
    // at most once per repaint interval, with the latest value.
    m_progress->setUpdatesEnabled(false);
    m_progress->setValue(value);
    if (!m_repaint->isActive()) {
        m_progress->setUpdatesEnabled(true);
        m_repaint->start();
    }
}

void ScreenLocker::setMaxPorgress(int value)
{
    m_progress->setMaximum(value);
}

void ScreenLocker::setText(QString text)
{
    m_progress->setFormat(text + QStringLiteral(" %p%"));
}

void ScreenLocker::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_panel->move((width() - m_panel->width()) / 2, (height() - m_panel->height()) / 2);
    emit signalResize();
}
