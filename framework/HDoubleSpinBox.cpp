#include "framework/HDoubleSpinBox.h"

#include "framework/TypedNumber.h"
#include "framework/ValueText.h"
#include "framework/WidgetLocale.h"

#include <QLineEdit>
#include <QWheelEvent>

#include <cmath>

HDoubleSpinBox::HDoubleSpinBox(QWidget *parent) : QAbstractSpinBox(parent)
{
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    connect(lineEdit(), &QLineEdit::textChanged, this, &HDoubleSpinBox::onTextChanged);
    connect(this, &QAbstractSpinBox::editingFinished, this, &HDoubleSpinBox::onEditFinished);
}

void HDoubleSpinBox::setDecimals(int decimals)
{
    m_decimals = decimals;
}

void HDoubleSpinBox::setRange(double min, double max)
{
    m_min = min;
    m_max = max;
}

bool HDoubleSpinBox::tooManyDecimals(const QString &text) const
{
    return m_format != 1 && TypedNumber::read(text).decimals > m_decimals;
}

QString HDoubleSpinBox::valueText(double v) const
{
    if (std::isnan(v))
        return QString();
    const QLocale locale = widgetLocale();
    if (m_format == 1)
        return locale.toString(v, 'E', m_decimals);
    QString text = editNumberText(v, m_decimals);
    if (!text.contains(locale.decimalPoint()))
        text += locale.decimalPoint() + QStringLiteral("0");
    return text;
}

void HDoubleSpinBox::setValue(double value)
{
    m_value = value;
    m_committed = value;
    lineEdit()->setText(valueText(value));
}

void HDoubleSpinBox::setText(QString text)
{
    lineEdit()->setText(text);
}

void HDoubleSpinBox::onTextChanged(QString text)
{
    if (m_showing)
        return;
    const TypedNumber typed = TypedNumber::read(text);
    const bool ok = typed.number;
    const double x = typed.value;
    // Text on its way to a number ("", "-", ",", or "0" on its way to "0,75"
    // with a minimum of 0,5) is no value: the old one stays and comes back
    // when the edit ends, so nothing reads it as 0 or as a limit.
    if (!ok || !inRange(x) || tooManyDecimals(text) || !typed.kept())
        return;
    m_value = x;
    emit valueChanged(x);
}

void HDoubleSpinBox::onEditFinished()
{
    const QString typed = lineEdit()->text();
    const TypedNumber number = TypedNumber::read(typed);
    const bool ok = number.number;
    const double x = number.value;
    // A text that is no number ("1,2,3", "1,234.5") is refused whole as one outside the range is;
    // only an emptied field goes back to its value without a word.
    const bool refused =
        ok ? !inRange(x) || tooManyDecimals(typed) || !number.kept() : !typed.trimmed().isEmpty();
    if (!ok || refused)
        m_value = m_committed;
    // The text is set right first: a message about the refusal takes the
    // focus, which ends the edit once more. Showing the value is no edit.
    m_showing = true;
    lineEdit()->setText(valueText(m_value));
    m_showing = false;
    m_committed = m_value;
    if (refused)
        emit valueRefused(typed);
}

QValidator::State HDoubleSpinBox::validate(QString &text, int &) const
{
    return TypedNumber::keystroke(text);
}

void HDoubleSpinBox::fixup(QString &) const
{
    // The text stays as typed: the end of the edit reads it or refuses it whole.
}

void HDoubleSpinBox::wheelEvent(QWheelEvent *event)
{
    event->accept();
}
