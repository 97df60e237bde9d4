#include "hart/ui/kit/HDoubleSpinBox.h"

#include "hart/ui/kit/GlobalTexts.h"

#include <QDoubleValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>
#include <cmath>

namespace NavuHart {

HDoubleSpinBox::HDoubleSpinBox(QWidget *parent) : QAbstractSpinBox(parent)
{
    // Texts are written in the dictionary's locale; reading them back with the
    // same locale keeps a value whatever the system's locale is.
    setLocale(GlobalTexts::locale());
    // A wheel rolled over the box never gives it the focus (and so the value).
    setFocusPolicy(Qt::StrongFocus);
    m_validator = new QDoubleValidator(m_minimum, m_maximum, m_decimals, this);
    m_validator->setLocale(locale());
    // The spin box asks validate(), which asks the validator; the spin box itself
    // reports the end of an edit once.
    connect(lineEdit(), &QLineEdit::textChanged, this, &HDoubleSpinBox::onTextChanged);
}

void HDoubleSpinBox::setDecimals(int decimals)
{
    m_decimals = decimals;
    m_validator->setDecimals(decimals);
}

void HDoubleSpinBox::setRange(double minimum, double maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    m_validator->setRange(minimum, maximum, m_decimals);
}

void HDoubleSpinBox::setMinimum(double minimum)
{
    m_minimum = minimum;
    m_validator->setBottom(minimum);
}

void HDoubleSpinBox::setMaximum(double maximum)
{
    m_maximum = maximum;
    m_validator->setTop(maximum);
}

QString HDoubleSpinBox::textFromValue(double value) const
{
    if (!std::isfinite(value))
        return QStringLiteral("-");
    if (m_format == 1)
        return GlobalTexts::locale().toString(value, 'E', m_decimals);
    QString text = formatTrimmed(value, m_decimals);
    const QString point = locale().decimalPoint();
    if (!text.contains(point))
        text += point + QLatin1Char('0');
    return text;
}

QString HDoubleSpinBox::withoutNote(const QString &text) const
{
    return !m_note.isEmpty() && text.endsWith(m_note) ? text.left(text.size() - m_note.size()) : text;
}

double HDoubleSpinBox::valueFromText(const QString &text) const
{
    QString plain = withoutNote(text);
    const QString point = locale().decimalPoint();
    if (point != QLatin1String("."))
        plain.replace(point, QLatin1String("."));
    bool ok = false;
    const double value = QLocale::c().toDouble(plain, &ok);
    return ok ? value : 0;
}

QValidator::State HDoubleSpinBox::validate(QString &input, int &position) const
{
    // A point typed where the locale writes a comma is read as the decimal separator.
    QString text = withoutNote(input);
    const QString point = locale().decimalPoint();
    if (point != QLatin1String("."))
        text.replace(QLatin1Char('.'), point);
    int inText = qMin(position, int(text.size()));
    return m_validator->validate(text, inText);
}

void HDoubleSpinBox::fixup(QString &input) const
{
    input = withoutNote(input);
    input.remove(locale().groupSeparator());
}

void HDoubleSpinBox::stepBy(int steps)
{
    // A stepped value is the user's: no note of the value held.
    m_note.clear();
    double d = m_value + steps / 10.0;
    if (m_minimum > d)
        d = m_minimum;
    if (d > m_maximum)
        d = m_maximum;
    setValue(d);
}

QAbstractSpinBox::StepEnabled HDoubleSpinBox::stepEnabled() const
{
    StepEnabled enabled = StepNone;
    if (m_value < m_maximum)
        enabled |= StepUpEnabled;
    if (m_value > m_minimum)
        enabled |= StepDownEnabled;
    return enabled;
}

void HDoubleSpinBox::setValue(double value)
{
    m_value = std::isfinite(value) ? value : std::nan("");
    m_settingValue = true;
    const QString note = std::isfinite(value) ? m_note : QString();
    lineEdit()->setText(textFromValue(value) + note);
    m_settingValue = false;
    m_noValueShown = std::isnan(m_value);
}

void HDoubleSpinBox::onTextChanged(const QString &text)
{
    if (!m_settingValue)
        m_noValueShown = false;
    // A text without a number ("-", empty, "NAN") is no value rather than 0.
    const QString plain = withoutNote(text);
    const bool none = plain.isEmpty() || plain == QLatin1String("-") || plain == QLatin1String("NAN");
    m_value = none ? std::nan("") : valueFromText(plain);
    emit valueChanged(m_value);
}

void HDoubleSpinBox::keyPressEvent(QKeyEvent *event)
{
    // Typing over the no-value mark replaces it rather than extending it to a sign; so
    // does typing or erasing over a value shown with its note.
    const bool typed = !event->text().isEmpty() && event->text().at(0).isPrint();
    const bool erased = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
    const bool noted = !m_note.isEmpty() && lineEdit()->text().endsWith(m_note);
    if ((m_noValueShown && typed) || (noted && (typed || erased)))
        lineEdit()->selectAll();
    QAbstractSpinBox::keyPressEvent(event);
}

void HDoubleSpinBox::wheelEvent(QWheelEvent *event)
{
    // Rolling over a box the user is not editing scrolls the page, never the value.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QAbstractSpinBox::wheelEvent(event);
}

} // namespace NavuHart
