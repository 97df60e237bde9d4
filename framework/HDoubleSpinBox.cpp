#include "framework/HDoubleSpinBox.h"

#include "framework/TypedNumber.h"
#include "framework/ValueText.h"
#include "framework/WidgetLocale.h"

#include <QDoubleValidator>
#include <QLineEdit>
#include <QWheelEvent>

#include <cmath>

namespace {
constexpr int kAnyDecimals = 1000;

// Keeps digits, Unicode numbers above U+007F, the exponent letters, the
// decimal point and the signs.
void keepNumberCharacters(QString &text, QChar point)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : qAsConst(text)) {
        const bool asciiDigit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool wideNumber = c.unicode() > 0x7f && c.isNumber();
        if (asciiDigit || wideNumber || c == QLatin1Char('e') || c == QLatin1Char('E') || c == point ||
            c == QLatin1Char('+') || c == QLatin1Char('-'))
            out.append(c);
    }
    text = out;
}
} // namespace

HDoubleSpinBox::HDoubleSpinBox(QWidget *parent) : QAbstractSpinBox(parent)
{
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    // The validator takes any number of decimals: more than the box shows are
    // refused when the edit ends, with a message, not dropped as typed.
    m_validator = new QDoubleValidator(0, 0, kAnyDecimals, this);
    // Group separators are refused, so that a ',' typed in a '.' locale (or the
    // reverse) goes through fixup and becomes the decimal point.
    QLocale locale = widgetLocale();
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    m_validator->setLocale(locale);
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
    m_validator->setRange(min, max, kAnyDecimals);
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
    QString text = numberText(v, m_decimals);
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
    if (!ok || !inRange(x) || tooManyDecimals(text))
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
    const bool refused = ok && (!inRange(x) || tooManyDecimals(typed));
    // A text that is no number, or a refused one, leaves the value from before the edit.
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

QValidator::State HDoubleSpinBox::validate(QString &text, int &pos) const
{
    return validateWithFixup(
        m_validator, [this](QString &t) { fixup(t); }, text, pos);
}

void HDoubleSpinBox::fixup(QString &text) const
{
    const QLocale locale = widgetLocale();
    // A group separator that is '.' or ',' (the point and comma locales use
    // them) is kept: it is the other decimal separator and is swapped below.
    const QChar group = locale.groupSeparator();
    if (group != QLatin1Char('.') && group != QLatin1Char(','))
        text.remove(group);
    const QChar point = locale.decimalPoint();
    if (point == QLatin1Char('.'))
        text.replace(QLatin1Char(','), QLatin1Char('.'));
    else if (point == QLatin1Char(','))
        text.replace(QLatin1Char('.'), QLatin1Char(','));
    keepNumberCharacters(text, point);
}

void HDoubleSpinBox::wheelEvent(QWheelEvent *event)
{
    event->accept();
}
