#include "framework/HIntSpinBox.h"

#include "framework/TypedNumber.h"
#include "framework/WidgetLocale.h"

#include <QIntValidator>
#include <QLineEdit>
#include <QRegularExpression>
#include <QWheelEvent>

namespace {
// A number with a decimal separator ("1.5", "1,5", "2."): it is never made a
// whole number by dropping the separator; it stays as typed and is refused
// when the edit ends.
bool holdsFraction(const QString &text)
{
    static const QRegularExpression fraction(QStringLiteral("^[+-]?[0-9]*[.,][0-9]*$"));
    return text.contains(fraction);
}
} // namespace

HIntSpinBox::HIntSpinBox(QWidget *parent) : QAbstractSpinBox(parent)
{
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_validator = new QIntValidator(0, 0, this);
    QLocale locale = widgetLocale();
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    m_validator->setLocale(locale);
    connect(lineEdit(), &QLineEdit::textChanged, this, &HIntSpinBox::onTextChanged);
    connect(this, &QAbstractSpinBox::editingFinished, this, &HIntSpinBox::onEditFinished);
}

void HIntSpinBox::setMinimum(int min)
{
    m_min = min;
    m_validator->setBottom(min);
}

void HIntSpinBox::setMaximum(int max)
{
    m_max = max;
    m_validator->setTop(max);
}

void HIntSpinBox::setValue(int value)
{
    m_value = value;
    m_committed = value;
    lineEdit()->setText(widgetLocale().toString(value));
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
    const bool refused = (ok && (number.value < m_min || number.value > m_max)) || isFraction(typed);
    // A text that is no number, or a refused one, leaves the value from before the edit.
    if (!ok || refused)
        m_value = m_committed;
    // The text is set right first: a message about the refusal takes the
    // focus, which ends the edit once more. Showing the value is no edit.
    m_showing = true;
    lineEdit()->setText(widgetLocale().toString(m_value));
    m_showing = false;
    m_committed = m_value;
    if (refused)
        emit valueRefused(typed);
}

QValidator::State HIntSpinBox::validate(QString &text, int &pos) const
{
    const QValidator::State state = validateWithFixup(
        m_validator, [this](QString &t) { fixup(t); }, text, pos);
    if (state == QValidator::Invalid && holdsFraction(text))
        return QValidator::Intermediate;
    return state;
}

bool HIntSpinBox::isFraction(const QString &text)
{
    // Any '.' or ',' among digits: never joined into a whole number, never read as a group separator.
    static const QRegularExpression separated(QStringLiteral("^[+-]?[0-9.,]*[.,][0-9.,]*$"));
    return text.trimmed().contains(separated);
}
void HIntSpinBox::fixup(QString &text) const
{
    const QLocale locale = widgetLocale();
    // A group separator that is '.' or ',' (the point and comma locales use
    // them) is a decimal separator to the user: kept, so that it is refused
    // rather than the digits around it joined.
    const QChar group = locale.groupSeparator();
    if (group != QLatin1Char('.') && group != QLatin1Char(','))
        text.remove(group);
    QString out;
    for (const QChar c : qAsConst(text)) {
        const bool asciiDigit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool wideNumber = c.unicode() > 0x7f && c.isNumber();
        if (asciiDigit || wideNumber || c == QLatin1Char('e') || c == QLatin1Char('E') ||
            c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char('+') || c == QLatin1Char('-'))
            out.append(c);
    }
    text = out;
}

void HIntSpinBox::wheelEvent(QWheelEvent *event)
{
    event->accept();
}
