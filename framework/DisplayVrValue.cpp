/*
 * Shows a number in large type under a caption and lets it be edited in place. A press on the
 * value fills a hidden line edit and activates it; Return, Enter or loss of focus closes it and
 * then applies the text, while Escape only closes it. An accepted number travels by signal to the
 * display widget, which stores it, repaints and signals it on. NaN means there is no value and is
 * shown as "-".
 */
#include "framework/DisplayVrValue.h"

#include "framework/EditField.h"
#include "framework/FontHandler.h"
#include "framework/HDoubleValidator.h"
#include "framework/HeaderPainting.h"
#include "framework/StyleSet.h"
#include "framework/TypedNumber.h"
#include "framework/UserMessage.h"
#include "framework/ValueText.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFrame>

#include <cmath>

namespace {
// The value as the editor shows it: the display text without group separators
// (so that it converts back), "-" for NaN.
QString editText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("-");
    return editNumberText(value, 7);
}
} // namespace

DisplayVrValueEdit::DisplayVrValueEdit(QWidget *parent) : QLineEdit(parent)
{
    m_validator = new HDoubleValidator(this);
    setValidator(m_validator);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void DisplayVrValueEdit::setActive(bool on, double value)
{
    // Set before hide(): hiding a focused editor sends it a focus-out, and with the flag still
    // true focusOutEvent() would apply the text, even after Escape.
    m_active = on;
    if (!on) {
        hide();
        return;
    }
    // Kept because the shown text may hold fewer digits than the value; an untouched edit returns
    // this number instead of reading the text back.
    m_original = value;
    setValidator(m_validator);
    setModified(false);
    show();
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

void DisplayVrValueEdit::apply()
{
    if (!isModified()) {
        // The pre-filled text, untouched: the value stays as it was.
        if (!std::isnan(m_original))
            emit signalValueChanged(m_original);
        return;
    }
    const TypedNumber typed = TypedNumber::read(text());
    if (typed.number) {
        emit signalValueChanged(typed.value);
        return;
    }
    // A text that is no number ("1,2,3") is refused whole and the user told; the value stays.
    const auto *owner = qobject_cast<DisplayVrValue *>(parentWidget());
    // A blank text is dropped without a message.
    if (!text().trimmed().isEmpty())
        UserMessage::show(EditField::notNumberText(text().trimmed(), owner ? owner->caption() : QString()));
}

void DisplayVrValueEdit::keyPressEvent(QKeyEvent *event)
{
    QLineEdit::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_active) {
            // Closed first: a message about the text takes the focus.
            setActive(false);
            apply();
        }
        break;
    case Qt::Key_Escape:
        // Nothing needs restoring, since the display's value changes only through apply().
        setActive(false);
        break;
    default:
        break;
    }
}

void DisplayVrValueEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (m_active) {
        // Closing first keeps the hide from applying twice. Text and modified flag survive hiding,
        // so apply() can still read them.
        setActive(false);
        apply();
    }
}

DisplayVrValue::DisplayVrValue(const QString &caption, int id, QWidget *parent)
    : QWidget(parent), m_id(id), m_value(NAN), m_caption(caption)
{
    const StyleSet *style = StyleSet::instance();
    m_headerHeight = (style ? style->headerHeight : 30) - 1;
    m_valueFont = font();
    // Three times the normal size but at least 20 points: 9 gives 27, 6 gives 20. A font set in
    // pixels reports -1 and also ends at 20.
    m_valueFont.setPointSize(qMax(20, font().pointSize() * 3));
    // The width of -1 states no preference; only the height is fixed by header, font and margin.
    m_sizeHint = QSize(-1, m_headerHeight + QFontMetrics(m_valueFont).height() + 5);
    setMinimumHeight(m_sizeHint.height());
    m_editor = new DisplayVrValueEdit(this);
    m_editor->hide();
    connect(m_editor, &DisplayVrValueEdit::signalValueChanged, this, &DisplayVrValue::onValueChanged);
}

void DisplayVrValue::setValue(double v)
{
    m_value = v;
    update();
}

void DisplayVrValue::onValueChanged(double value)
{
    // Stored before the signal goes out, so a slot that calls value() already sees the new number.
    m_value = value;
    update();
    emit signalValueChanged(value);
}

void DisplayVrValue::setCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void DisplayVrValue::setEditable(bool on)
{
    // Without this check a repeated call with true would reset an edited value to 10.0.
    if (on == m_editable)
        return;
    m_editable = on;
    if (on)
        m_value = 10.0;
}

QString DisplayVrValue::valueText() const
{
    if (std::isnan(m_value))
        return QStringLiteral("-");
    return numberText(m_value, 7) + QStringLiteral(" ") + m_units;
}

QRect DisplayVrValue::valueArea() const
{
    // Both corners belong to the rectangle: at 100 by 80 with a header height of 29 it spans x 1
    // to 99 and y 29 to 78.
    return QRect(QPoint(1, m_headerHeight), QPoint(width() - 1, height() - 2));
}

void DisplayVrValue::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(FontHandler::instance().headerFont);
    paintBoxFrame(&painter, this, QRect(QPoint(0, 0), QPoint(width() - 1, height() - 2)));
    paintHeaderBar(&painter, this, QRect(QPoint(0, 0), QPoint(width() - 1, m_headerHeight)), m_caption);
    const QRect area = valueArea();
    if (m_editable) {
        QStyleOptionFrame panel;
        panel.initFrom(this);
        panel.rect = area;
        panel.lineWidth = 1;
        panel.state |= QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    }
    painter.setFont(m_valueFont);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, valueText());
}

void DisplayVrValue::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    if (!m_editable || !valueArea().contains(event->pos()))
        return;
    m_editor->setGeometry(valueArea());
    m_editor->setFont(m_valueFont);
    // The text has to be in place before setActive(), which selects it and marks it unmodified.
    m_editor->setText(editText(m_value));
    m_editor->setActive(true, m_value);
}

void DisplayVrValue::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // A release outside the widget is no click. Inside, the signal also follows a press that has
    // just opened the editor.
    if (rect().contains(event->pos()))
        emit signalClicked();
}
