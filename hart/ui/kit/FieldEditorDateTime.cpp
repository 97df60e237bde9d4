#include "hart/ui/kit/FieldEditorDateTime.h"

#include "hart/ui/kit/SelectorDateTime.h"
#include "hart/ui/kit/UiStyle.h"

namespace NavuHart {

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
    move(int(0.2 * screen.width()), int(0.2 * screen.height()));
    resize(int(0.6 * screen.width()), int(0.6 * screen.height() + 10));
    m_selector->setFocus(Qt::OtherFocusReason);
}

void FieldEditorDateTime::resizeEvent(QResizeEvent *event)
{
    FieldEditor::resizeEvent(event);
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
    if (m_parameter) {
        if (m_parameter->type() == HParameter::TypeTime)
            static_cast<ParameterTime *>(m_parameter.get())->setValue(m_selector->time());
        else if (m_parameter->type() == HParameter::TypeDateTime)
            static_cast<ParameterDateTime *>(m_parameter.get())->setValue(m_selector->dateTime());
        else
            return;
    }
    emit signalBack();
}

} // namespace NavuHart
