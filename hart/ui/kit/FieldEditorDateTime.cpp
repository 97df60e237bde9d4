/*
 * Edits a time, or a date with a time, in a selector that fills the editor. setParameter() loads
 * the value and sets the mode; the selector's apply signal leads to apply(), while its back signal
 * is passed on and so ends the edit without writing. apply() checks the limits first: a refused
 * value shows a warning, leaves the parameter as it was and keeps the editor open.
 */
#include "hart/ui/kit/FieldEditorDateTime.h"

#include "hart/ui/kit/GlobalTexts.h"
#include "hart/ui/kit/MessageBox.h"
#include "hart/ui/kit/SelectorDateTime.h"
#include "hart/ui/kit/UiStyle.h"

namespace NavuHart {

namespace {

// The range text of a parameter's limits, or an empty text when the value fits.
template <typename T> QString refusal(const T &value, const T &low, const T &high, const QString &format)
{
    // Limits are inclusive and an invalid one is open. With a lower limit of 08:00 and no upper
    // one, 07:30 gives a range text from 08:00 to a dash, while 08:00 itself gives an empty text.
    if ((!low.isValid() || value >= low) && (!high.isValid() || value <= high))
        return QString();
    const QString from = low.isValid() ? low.toString(format) : QStringLiteral("-");
    const QString to = high.isValid() ? high.toString(format) : QStringLiteral("-");
    return FieldEditorDateTime::tr("От %1 до %2").arg(from, to);
}

} // namespace

// ---------------------------------------------------------------- FieldEditorDateTime

FieldEditorDateTime::FieldEditorDateTime(QWidget *parent) : FieldEditor(parent)
{
    m_selector = new SelectorDateTime(this);
    connect(m_selector, &SelectorDateTime::signalApply, this, &FieldEditorDateTime::onSelectorApply);
    connect(m_selector, &SelectorDateTime::signalBack, this, &FieldEditor::signalBack);
}

void FieldEditorDateTime::setParameter(HParameter *parameter)
{
    if (!parameter)
        return;
    m_parameter = parameter;
    m_selector->setTitle(parameter->name());
    if (parameter->type() == HParameter::TypeTime) {
        m_selector->setTime(static_cast<ParameterTime *>(parameter)->value());
        m_selector->setMode(SelectorDateTime::TimeOnly);
    } else if (parameter->type() == HParameter::TypeDateTime) {
        m_selector->setDateTime(static_cast<ParameterDateTime *>(parameter)->value());
        m_selector->setMode(SelectorDateTime::DateAndTime);
    }
    const QSize screen = UiMetrics::instance()->screenSize;
    // A fifth of the screen stays free at the left and the top: 800 by 480 gives an editor at
    // (160, 96), 480 wide and 298 high.
    move(int(0.2 * screen.width()), int(0.2 * screen.height()));
    resize(int(0.6 * screen.width()), int(0.6 * screen.height() + 10));
    m_selector->setFocus(Qt::OtherFocusReason);
}

void FieldEditorDateTime::resizeEvent(QResizeEvent *event)
{
    FieldEditor::resizeEvent(event);
    // No layout holds the selector, so it has to be given the editor's new size here.
    m_selector->resize(size());
}

void FieldEditorDateTime::onSelectorApply()
{
    apply();
}

void FieldEditorDateTime::apply()
{
    if (!m_selector->dateTime().isValid())
        return;
    // If the parameter has been deleted there is nothing to write, and the edit just ends.
    if (m_parameter) {
        // A value outside the parameter's limits is refused; the edit stays open.
        QString refused;
        const GlobalTexts *texts = GlobalTexts::instance();
        if (m_parameter->type() == HParameter::TypeTime) {
            auto *p = static_cast<ParameterTime *>(m_parameter.get());
            refused = refusal(m_selector->time(), p->minimum(), p->maximum(), texts->timeFormat);
            if (refused.isEmpty()) {
                p->setValue(m_selector->time());
                p->markEdited();
            }
        } else if (m_parameter->type() == HParameter::TypeDateTime) {
            auto *p = static_cast<ParameterDateTime *>(m_parameter.get());
            refused = refusal(m_selector->dateTime(), p->minimum(), p->maximum(), texts->dateTimeFormat);
            if (refused.isEmpty()) {
                p->setValue(m_selector->dateTime());
                p->markEdited();
            }
        } else {
            return;
        }
        if (!refused.isEmpty()) {
            // Without a message handler the refusal is silent, but the edit stays open all the
            // same.
            if (MessageHandler *messages = MessageHandler::instance())
                messages->showWarning(refused);
            return;
        }
    }
    emit signalBack();
}

} // namespace NavuHart
