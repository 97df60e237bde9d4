/*
 * Shows the calibrator link as one of two texts, with a note beside it. The connection and
 * answering slots store their flags and end in showState, which needs both set to show the link as
 * up. Texts come from GlobalTexts when it exists, otherwise from the UTF-8 literals passed as
 * fallback.
 */
#include "framework/HStatusBar.h"

#include "framework/GlobalTexts.h"

#include <QLabel>
#include <QPointer>

namespace {
QPointer<HStatusBar> g_statusBar;

// A function-local static exists from its first use, so a hook can be registered before any bar is
// made.
HStatusBar::ConnectionHook &connectionHook()
{
    static HStatusBar::ConnectionHook hook;
    return hook;
}

QString text(QString GlobalTexts::*member, const char *fallback)
{
    GlobalTexts *texts = GlobalTexts::instance();
    return texts ? texts->*member : QString::fromUtf8(fallback);
}
} // namespace

HStatusBar::HStatusBar(QWidget *parent) : QStatusBar(parent)
{
    m_state = new QLabel(this);
    m_state->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    addWidget(m_state, 0);
    m_note = new QLabel(this);
    m_note->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_note->setWordWrap(true);
    addWidget(m_note, 1);
    fitStateLabel();
    onConnectionChanged(false);
    // Set last: the hook run by onConnectionChanged(false) above still finds the earlier bar or
    // null in instance().
    g_statusBar = this;
}

HStatusBar::~HStatusBar() = default;

HStatusBar *HStatusBar::instance()
{
    return g_statusBar.data();
}

void HStatusBar::setConnectionHook(const ConnectionHook &hook)
{
    connectionHook() = hook;
}

void HStatusBar::fitStateLabel()
{
    m_state->setFixedWidth(
        fontMetrics().horizontalAdvance(text(&GlobalTexts::strLinkUp, "Связь установлена")) + 10);
}

void HStatusBar::onConnectionChanged(bool state)
{
    m_connected = state;
    // Without this, a silence on the old link would keep a new connection shown as down.
    m_answering = true;
    showState();
    if (connectionHook())
        connectionHook()(state);
}

void HStatusBar::onAnsweringChanged(bool answering)
{
    m_answering = answering;
    showState();
}

void HStatusBar::onSharedPollingChanged(bool shared)
{
    m_note->setText(shared ? tr("Калибратор опрашивает другая программа: показания 1-Wire сенсоров не "
                                "принимаются до перезапуска программы")
                           : QString());
}

void HStatusBar::showState()
{
    m_state->setText(m_connected && m_answering ? text(&GlobalTexts::strLinkUp, "Связь установлена")
                                                : text(&GlobalTexts::strLinkDown, "Нет связи"));
}
