/*
 * Joins the parts of the value picker and passes events between them. The private object holds the
 * value, does the layout and painting and handles the mouse; this class turns its state into
 * widget state, opens the line editor over the value and shows the step settings. Values arrive
 * silently through setValue(), or through onExtValueApply() from the value switch, which counts as
 * a user change. Disabling ends an open edit and the automatic stepping, resizing ends the edit,
 * and entering counter mode ends the stepping.
 */
#include "app/OutputValueSelector.h"

#include "app/EmulValueSwitch.h"
#include "app/OutputValueSelectorPrivate.h"
#include "device/ModelControl.h"
#include "device/SettingsChPrime.h"
#include "framework/UserMessage.h"

#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

OutputValueSelector::OutputValueSelector(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    d = new OutputValueSelectorPrivate(this);

    // Without a ModelControl there is no channel object and install() gets null; the null checks
    // below let the widget work without a switch.
    SettingsChPrime *prime = ModelControl::instance() ? ModelControl::instance()->chPrime() : nullptr;
    d->valueSwitch = EmulValueSwitch::install(prime);

    auto *grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    m_editorContainer = new QWidget(this);
    auto *editorGrid = new QGridLayout(m_editorContainer);
    editorGrid->setContentsMargins(5, 5, 5, 5);
    editorGrid->setSpacing(1);
    m_editorContainer->hide();
    m_input = new OutputValueSelectorInput(d, this);
    m_input->hide();
    m_stepSettings = new OutputValueSelectorStepSettings(d->valueSwitch, this);
    d->updateFixedHeight();
    setMouseTracking(true);

    connect(d, &OutputValueSelectorPrivate::signalOpenEdit, this, &OutputValueSelector::onOpenEdit);
    connect(m_stepSettings, &OutputValueSelectorStepSettings::signalClose, this,
            &OutputValueSelector::onStepSettingsClose);
    if (d->valueSwitch) {
        connect(d->valueSwitch, &EmulValueSwitch::signalSendValue, this,
                &OutputValueSelector::onExtValueApply);
        connect(d->valueSwitch, &EmulValueSwitch::signalAutoSwitchStateChange, d,
                &OutputValueSelectorPrivate::onEvsAutoStateChanged);
    }
    if (prime)
        connect(prime, &SettingsChPrime::signalFrqSetActiveState, d,
                &OutputValueSelectorPrivate::onFrqUpdateActiveState);
    updateEnabled();
}

OutputValueSelector::~OutputValueSelector() = default;

EmulValueSwitch *OutputValueSelector::valueSwitch() const
{
    return d->valueSwitch;
}

void OutputValueSelector::setTitle(const QString &text)
{
    d->title = text;
    update();
}

void OutputValueSelector::setUnits(const QString &text)
{
    d->units = text;
    update();
}

void OutputValueSelector::setRange(double min, double max, uchar decimals)
{
    d->setRange(min, max, decimals);
}

void OutputValueSelector::setValue(double v)
{
    d->setValue(v);
}

double OutputValueSelector::value() const
{
    return d->value;
}

void OutputValueSelector::setCounterMode(bool on)
{
    const int mode = on ? 1 : 0;
    if (mode == d->mode)
        return;
    d->mode = mode;
    // Counter mode lays out one button instead of three, so the user would have no button left to
    // end the automatic stepping.
    if (on)
        d->stopAutoSwitch();
    d->layout();
    update();
}

void OutputValueSelector::setActive(bool on)
{
    d->active = on;
    updateEnabled();
}

void OutputValueSelector::setLocked(bool on)
{
    d->locked = on;
    updateEnabled();
}

void OutputValueSelector::updateEnabled()
{
    const bool enabled = d->active && !d->locked;
    setEnabled(enabled);
    // A disabled widget takes no clicks, so stepping is ended here and an open edit is dropped
    // without being applied.
    if (!enabled) {
        d->stopAutoSwitch();
        if (m_input->isOpen())
            m_input->close(false);
    }
}

void OutputValueSelector::setHeaderHeight(int h)
{
    // The height goes in first: updateFixedHeight() and layout() both start from titleRect.
    d->titleRect.setHeight(h);
    d->updateFixedHeight();
    d->layout();
    update();
}

void OutputValueSelector::setStepSettingsVisible(bool on)
{
    d->settingsShown = on;
    m_stepSettings->setVisible(on);
    update();
}

int OutputValueSelector::neededWidth() const
{
    return d->widthForRange();
}

void OutputValueSelector::onOpenEdit()
{
    m_input->open();
}

void OutputValueSelector::onStepSettingsClose()
{
    d->settingsShown = false;
    update();
}

void OutputValueSelector::onExtValueApply(double value)
{
    // Both are read before applyValue() overwrites them. With two decimals, 5.00 held and a step
    // to 5.001, the value rounds back to 5.00: the new value differs from given but shown is
    // unchanged, so stepping ends.
    const double given = d->given;
    const double shown = d->value;
    d->applyValue(value);
    // A step finer than the decimals shown rounds back to the value shown: the
    // stepping would never move. It ends, and the user is told why.
    if (std::isfinite(value) && value != given && d->value == shown) {
        d->stopAutoSwitch();
        UserMessage::show(
            tr("Шаг переключения меньше единицы последнего показанного разряда! Значение не изменено."));
    }
}

void OutputValueSelector::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        d->mousePress(event->pos());
    QWidget::mousePressEvent(event);
}

void OutputValueSelector::mouseReleaseEvent(QMouseEvent *event)
{
    d->mouseRelease();
    QWidget::mouseReleaseEvent(event);
}

void OutputValueSelector::mouseMoveEvent(QMouseEvent *event)
{
    d->mouseMove(event->pos());
    QWidget::mouseMoveEvent(event);
}

void OutputValueSelector::focusOutEvent(QFocusEvent *event)
{
    // The release may go to another widget once focus is lost; without this the repeat timer would
    // keep changing the value.
    d->mouseRelease();
    QWidget::focusOutEvent(event);
}

void OutputValueSelector::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    d->paint(painter);
}

void OutputValueSelector::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The editor got its geometry from valueRect when it opened and would no longer cover the
    // value, so it closes unapplied.
    if (m_input->isOpen())
        m_input->close(false);
    if (!d->sized) {
        // The first real size fits the value font once more.
        d->sized = true;
        d->fontFitted = false;
    }
    d->layout();
}
