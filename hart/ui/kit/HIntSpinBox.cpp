#include "hart/ui/kit/HIntSpinBox.h"

#include "framework/TypedNumber.h"
#include "hart/ui/kit/HDoubleSpinBox.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace NavuHart {

namespace {

// The typed text as a whole number: digits with an optional sign, no group separators.
bool wholeNumber(const QString &text, qlonglong *value)
{
    const QString plain = text.trimmed();
    int digits = 0;
    for (int k = 0; k < plain.size(); ++k) {
        const QChar c = plain.at(k);
        if (c.isDigit() && c.unicode() < 0x80)
            ++digits;
        else if (k != 0 || (c != QLatin1Char('-') && c != QLatin1Char('+')))
            return false;
    }
    bool ok = false;
    *value = plain.toLongLong(&ok);
    return digits > 0 && ok;
}

} // namespace

HIntSpinBox::HIntSpinBox(QWidget *parent) : QSpinBox(parent)
{
    // The value is read from the text only when the edit ends: a number on its way through
    // the range ("15" of "150") is never taken for the one typed.
    setKeyboardTracking(false);
    connect(this, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] { m_noValue = false; });
}

void HIntSpinBox::setNoValue(bool none)
{
    m_noValue = none;
    const QSignalBlocker blocker(this);
    lineEdit()->setText(textFromValue(value()));
}

QString HIntSpinBox::textFromValue(int value) const
{
    return m_noValue ? QStringLiteral("-") : QSpinBox::textFromValue(value);
}

void HIntSpinBox::takeTypedOverNoValue()
{
    qlonglong x = 0;
    if (!m_noValue || !wholeNumber(lineEdit()->text(), &x) || x != value())
        return;
    m_noValue = false;
    emit valueChanged(value());
}

QValidator::State HIntSpinBox::validate(QString &input, int &position) const
{
    // Every character a number holds passes as typed, never dropped; a whole number of
    // the range is the spin box's to take, anything else is refused whole as the edit ends.
    if (HDoubleSpinBox::typedKeystroke(input) == QValidator::Invalid)
        return QValidator::Invalid;
    qlonglong x = 0;
    if (wholeNumber(input, &x) && x >= minimum() && x <= maximum()) {
        const QValidator::State state = QSpinBox::validate(input, position);
        return state == QValidator::Invalid ? QValidator::Intermediate : state;
    }
    return QValidator::Intermediate;
}

void HIntSpinBox::refuseOutOfRange()
{
    const QString typed = lineEdit()->text();
    qlonglong x = 0;
    // An emptied box, or "-" left as shown, goes back to its value without a word.
    if (typed.trimmed().isEmpty() || typed == textFromValue(value()))
        return;
    if (wholeNumber(typed, &x) && x >= minimum() && x <= maximum()) {
        // Written the spin box's own way ("+5", " 7 "), so that it reads the number typed.
        const QString own = QSpinBox::textFromValue(int(x));
        if (typed != own)
            lineEdit()->setText(own);
        return;
    }
    {
        // The value from before the edit is shown again; it is no change.
        const QSignalBlocker blocker(this);
        lineEdit()->setText(textFromValue(value()));
    }
    emit valueRefused(typed);
}

void HIntSpinBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        refuseOutOfRange();
        takeTypedOverNoValue();
    }
    QSpinBox::keyPressEvent(event);
}

void HIntSpinBox::focusOutEvent(QFocusEvent *event)
{
    refuseOutOfRange();
    takeTypedOverNoValue();
    QSpinBox::focusOutEvent(event);
}

} // namespace NavuHart
