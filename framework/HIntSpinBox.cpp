#include "framework/HIntSpinBox.h"

#include "framework/TypedNumber.h"
#include "framework/ValueText.h"

#include <QLineEdit>
#include <QWheelEvent>

HIntSpinBox::HIntSpinBox(QWidget *parent) : QAbstractSpinBox(parent)
{
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    connect(lineEdit(), &QLineEdit::textChanged, this, &HIntSpinBox::onTextChanged);
    connect(this, &QAbstractSpinBox::editingFinished, this, &HIntSpinBox::onEditFinished);
}

void HIntSpinBox::setMinimum(int min)
{
    m_min = min;
}

void HIntSpinBox::setMaximum(int max)
{
    m_max = max;
}

void HIntSpinBox::setValue(int value)
{
    m_value = value;
    m_committed = value;
    lineEdit()->setText(editNumberText(value, 0));
}

void HIntSpinBox::setText(QString text)
{
    lineEdit()->setText(text);
}

void HIntSpinBox::onTextChanged(QString text)
{
    if (m_showing)
        return;
    const TypedNumber typed = TypedNumber::read(text);
    // Unfinished text ("", "-", or a number outside the range that more digits
    // may bring in) keeps the old value; the edit's end shows it again.
    if (!typed.whole() || typed.value < m_min || typed.value > m_max)
        return;
    const int x = int(typed.value);
    m_value = x;
    emit valueChanged(x);
}

void HIntSpinBox::onEditFinished()
{
    const QString typed = lineEdit()->text();
    const TypedNumber number = TypedNumber::read(typed);
    const bool ok = number.whole();
    // A fraction, an exponent or a text that is no number ("1,2,3", "1e3") is refused whole, as a
    // number outside the range is; only an emptied field goes back to its value without a word.
    const bool refused = ok ? number.value < m_min || number.value > m_max : !typed.trimmed().isEmpty();
    if (!ok || refused)
        m_value = m_committed;
    // The text is set right first: a message about the refusal takes the
    // focus, which ends the edit once more. Showing the value is no edit.
    m_showing = true;
    lineEdit()->setText(editNumberText(m_value, 0));
    m_showing = false;
    m_committed = m_value;
    if (refused)
        emit valueRefused(typed);
}

QValidator::State HIntSpinBox::validate(QString &text, int &) const
{
    // Separators and exponents pass too: the end of the edit refuses them whole, never joining the
    // digits around them.
    return TypedNumber::keystroke(text);
}

void HIntSpinBox::fixup(QString &) const
{
    // The text stays as typed.
}

bool HIntSpinBox::isWholeForm(const QString &text)
{
    return TypedNumber::read(text).whole();
}

void HIntSpinBox::wheelEvent(QWheelEvent *event)
{
    event->accept();
}
