/*
 * Paints a parameter's row by hand and keeps its child EditField in step with it. resizeEvent()
 * divides the row into title, editor and text areas, which paintEvent() then fills from the
 * parameter's current state. Painting also shows, hides and refreshes the editor, so a value
 * changed elsewhere reaches it with the next repaint. Edits come back from the editor as
 * signalChanged().
 */
#include "hart/ui/kit/ParameterField.h"

#include "hart/data/HParameter.h"
#include "hart/ui/kit/EditField.h"
#include "hart/ui/kit/UiStyle.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>

namespace NavuHart {

ParameterField::ParameterField(HParameter *parameter, QWidget *parent)
    : QWidget(parent), m_parameter(parameter)
{
    setFocusPolicy(Qt::ClickFocus);
    setFixedHeight(UiMetrics::instance()->rowHeight);
    m_editField = new EditField(parameter, this);
    connect(m_editField, &EditField::changed, this, &ParameterField::signalChanged);
    // Without a parameter paintEvent() returns before it sets the editor's visibility, so the
    // editor has to be hidden here.
    m_parameter.setOnDeleted([this] {
        m_shownText.clear();
        m_editField->hide();
        update();
    });
}

ParameterField::ParameterField(QWidget *parent) : ParameterField(nullptr, parent) {}

void ParameterField::setParameter(HParameter *parameter)
{
    // The row and its editor each hold the parameter, so both are switched together.
    m_parameter = parameter;
    m_editField->setParameter(parameter);
}

void ParameterField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width(), h = height();
    // The corners are inclusive. A row of 200 by 40 gives a title from x 1 to 95, an editor from
    // 101 to 198 and text from 104 to 195, three pixels inside the editor on each side.
    if (m_titleVisible) {
        m_titleRect = QRect(QPoint(1, 1), QPoint(w - w / 2 - 5, h - 2));
        m_editRect = QRect(QPoint(w / 2 + 1, 1), QPoint(w - 2, h - 2));
        m_textRect = QRect(QPoint(w / 2 + 4, 4), QPoint(w - 5, h - 5));
    } else {
        m_titleRect = QRect();
        m_editRect = QRect(QPoint(1, 1), QPoint(w - 2, h - 2));
        m_textRect = QRect(QPoint(4, 4), QPoint(w - 5, h - 5));
    }
    m_editField->setGeometry(m_editRect);
}

void ParameterField::paintEvent(QPaintEvent *)
{
    if (!m_parameter)
        return;
    QPainter painter(this);
    const bool showEditor = m_parameter->isEditable() && m_editorEnabled;
    if (showEditor) {
        if (m_parameter->type() == HParameter::TypeEnum) {
            QStyleOptionComboBox option;
            option.initFrom(this);
            option.rect = m_editRect;
            if (hasFocus())
                option.state |= QStyle::State_HasFocus;
            style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, this);
        } else {
            QStyleOptionFrame option;
            option.initFrom(this);
            option.rect = m_editRect;
            option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
            option.midLineWidth = 0;
            option.features = QStyleOptionFrame::None;
            option.state |= QStyle::State_Sunken;
            if (hasFocus())
                option.state |= QStyle::State_HasFocus;
            style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
        }
    }
    // Visibility is set only when it differs, so an ordinary repaint does not touch the child
    // widget.
    if (m_editField->isVisible() != showEditor)
        m_editField->setVisible(showEditor);
    const QString text = m_parameter->toString();
    // The last painted text tells whether the value changed; an unchanged one leaves the editor,
    // and whatever is being typed there, alone.
    if (text != m_shownText) {
        m_shownText = text;
        m_editField->refresh();
    }
    painter.setPen(UiPalette::instance()->text);
    painter.drawText(m_titleRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap, m_parameter->name());
    // A parameter that is not visible keeps its name in the row but loses its value and unit.
    if (m_parameter->isVisible()) {
        const QString shown = m_unit ? text + QLatin1Char(' ') + *m_unit : text;
        // A value too long for one line goes on over the next.
        painter.drawText(m_textRect, m_valueAlignment | Qt::TextWordWrap, shown);
    }
}

void ParameterField::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter stop at the row; other keys are ignored so that Qt passes them on to the
    // parent.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        event->accept();
    else
        event->ignore();
}

void ParameterField::mousePressEvent(QMouseEvent *event)
{
    // Accepting keeps the press from reaching the parent widget.
    event->accept();
}

void ParameterField::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    emit focusSignal();
}

} // namespace NavuHart
