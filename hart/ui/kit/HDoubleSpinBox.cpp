#include "hart/ui/kit/HDoubleSpinBox.h"

#include "framework/TypedNumber.h"
#include "hart/ui/kit/GlobalTexts.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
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
    // The spin box asks validate(), which lets every character of a number through as
    // typed; the end of the edit reads the text once (TypedNumber).
    connect(lineEdit(), &QLineEdit::textChanged, this, &HDoubleSpinBox::onTextChanged);
}

void HDoubleSpinBox::setDecimals(int decimals)
{
    m_decimals = decimals;
}

void HDoubleSpinBox::setRange(double minimum, double maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
}

void HDoubleSpinBox::setMinimum(double minimum)
{
    m_minimum = minimum;
}

void HDoubleSpinBox::setMaximum(double maximum)
{
    m_maximum = maximum;
}

QString HDoubleSpinBox::textFromValue(double value) const
{
    if (!std::isfinite(value))
        return QStringLiteral("-");
    if (m_format == 1)
        return GlobalTexts::locale().toString(value, 'E', m_decimals);
    // "-0" is the number 0; a value too small for the decimals is shown in exponent form, never
    // as a zero it is not.
    value += 0.0;
    // No group separators: the editor never shows a text its own reading refuses.
    QString text = formatTrimmed(value, m_decimals);
    text.remove(GlobalTexts::locale().groupSeparator());
    if (value != 0 && !text.contains(QRegularExpression(QStringLiteral("[1-9]"))))
        return GlobalTexts::locale().toString(value, 'E', QLocale::FloatingPointShortest);
    const QString point = locale().decimalPoint();
    if (!text.contains(point))
        text += point + QLatin1Char('0');
    return text;
}

QString HDoubleSpinBox::withoutNote(const QString &text) const
{
    return !m_note.isEmpty() && text.endsWith(m_note) ? text.left(text.size() - m_note.size()) : text;
}

QString HDoubleSpinBox::typedText() const
{
    return withoutNote(lineEdit()->text());
}

double HDoubleSpinBox::valueFromText(const QString &text) const
{
    const TypedNumber typed = TypedNumber::read(withoutNote(text));
    // "-0" is the number 0.
    return typed.number ? typed.value + 0.0 : 0;
}

QValidator::State HDoubleSpinBox::typedKeystroke(const QString &text)
{
    QString characters = text;
    characters.remove(QLatin1Char(' '));
    if (TypedNumber::keystroke(characters) == QValidator::Invalid)
        return QValidator::Invalid;
    return TypedNumber::read(text).number ? QValidator::Acceptable : QValidator::Intermediate;
}

QValidator::State HDoubleSpinBox::validate(QString &input, int &) const
{
    // Every character a number holds passes as typed, never changed or dropped; the
    // value shown with its note passes too.
    return typedKeystroke(withoutNote(input));
}

void HDoubleSpinBox::fixup(QString &) const
{
    // The text stays as typed: the end of the edit reads it or refuses it whole.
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
    fitShownText();
}

void HDoubleSpinBox::fitShownText()
{
    // A value with its note ("2500000,0 (вне пределов)") is shown whole: a smaller font
    // when the box's own is too wide for it, the box's own for anything that fits.
    QFont f = font();
    const QString text = lineEdit()->text();
    const QMargins margins = lineEdit()->textMargins();
    const int room = lineEdit()->contentsRect().width() - margins.left() - margins.right() - 4;
    if (room > 0) {
        const bool points = f.pointSizeF() > 0;
        qreal size = points ? f.pointSizeF() : f.pixelSize();
        const qreal smallest = size / 2;
        while (QFontMetrics(f).horizontalAdvance(text) > room && size > smallest) {
            size -= points ? 0.5 : 1;
            if (points)
                f.setPointSizeF(size);
            else
                f.setPixelSize(int(size));
        }
    }
    if (lineEdit()->font() != f)
        lineEdit()->setFont(f);
}

void HDoubleSpinBox::resizeEvent(QResizeEvent *event)
{
    QAbstractSpinBox::resizeEvent(event);
    fitShownText();
}

void HDoubleSpinBox::onTextChanged(const QString &text)
{
    if (!m_settingValue)
        m_noValueShown = false;
    const QString plain = withoutNote(text);
    // A text on its way to a number, or no number at all, holds no value either: the end of
    // the edit refuses it whole.
    const TypedNumber typed = TypedNumber::read(plain);
    m_value = typed.number ? typed.value + 0.0 : std::nan("");
    if (!m_settingValue)
        fitShownText();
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
