#include "framework/HIntSpinBox.h"

#include "framework/WidgetLocale.h"

#include <QIntValidator>
#include <QLineEdit>
#include <QWheelEvent>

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
    lineEdit()->setText(widgetLocale().toString(value));
}

void HIntSpinBox::setText(QString text)
{
    lineEdit()->setText(text);
}

void HIntSpinBox::onTextChanged(QString text)
{
    bool ok = false;
    int x = widgetLocale().toInt(text, &ok);
    // Unfinished text ("", "-") keeps the old value; the edit's end shows it again.
    if (!ok)
        return;
    x = qMax(x, m_min);
    x = qMin(x, m_max);
    m_value = x;
    emit valueChanged(x);
}

void HIntSpinBox::onEditFinished()
{
    lineEdit()->setText(widgetLocale().toString(m_value));
}

QValidator::State HIntSpinBox::validate(QString &text, int &pos) const
{
    return validateWithFixup(
        m_validator, [this](QString &t) { fixup(t); }, text, pos);
}

void HIntSpinBox::fixup(QString &text) const
{
    const QLocale locale = widgetLocale();
    text.remove(locale.groupSeparator());
    const QChar point = locale.decimalPoint();
    QString out;
    for (const QChar c : qAsConst(text)) {
        const bool asciiDigit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool wideNumber = c.unicode() > 0x7f && c.isNumber();
        if (asciiDigit || wideNumber || c == QLatin1Char('e') || c == QLatin1Char('E') || c == point ||
            c == QLatin1Char('+') || c == QLatin1Char('-'))
            out.append(c);
    }
    text = out;
}

void HIntSpinBox::wheelEvent(QWheelEvent *event)
{
    event->accept();
}
