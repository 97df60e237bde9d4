/*
 * Paints check boxes into chosen header sections and sorts mouse clicks into box toggles and
 * section clicks. A section's state lives in a map where a missing entry counts as 0, and both
 * setChecked() and a click on the box write it; only the click emits toggled(). A press on a
 * section without a box is remembered and becomes a section click when the release falls on the
 * same section.
 */
#include "framework/HHeaderViewCheck.h"

#include "framework/StyleSet.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>

HHeaderViewCheck::HHeaderViewCheck(Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent)
{
    const StyleSet *set = StyleSet::instance();
    if (set && set->windows10)
        setStyleSheet(set->headerStyleSheet);
    QStyleOptionButton option;
    // Measured once; the width sets how far from the section's edge a click counts as a hit on the
    // box.
    m_indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void HHeaderViewCheck::setCheckable(int section, bool on)
{
    if (on)
        m_checkable.append(section);
    else
        m_checkable.removeAll(section);
    viewport()->update();
}

void HHeaderViewCheck::setChecked(int section, uchar state)
{
    if (m_states.value(section, 0) == state)
        return;
    m_states[section] = state;
    updateSection(section);
}

void HHeaderViewCheck::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!m_checkable.contains(logicalIndex)) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    QStyleOptionHeader header;
    initStyleOption(&header);
    header.rect = rect;
    header.section = logicalIndex;
    header.state = QStyle::State_None;
    if (isEnabled())
        header.state |= QStyle::State_Enabled;
    if (window()->isActiveWindow())
        header.state |= QStyle::State_Active;
    if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex)
        header.sortIndicator = sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortDown
                                                                          : QStyleOptionHeader::SortUp;
    // The style draws only the background and the sort arrow here; the caption comes with the
    // check box below, and would appear twice otherwise.
    header.text.clear();
    painter->save();
    style()->drawControl(QStyle::CE_Header, &header, painter, this);
    painter->restore();

    QStyleOptionButton box;
    box.initFrom(this);
    box.state = isEnabled() ? QStyle::State_Enabled : QStyle::State_None;
    box.rect = rect.adjusted(3, 0, 0, 0);
    if (model())
        box.text = model()->headerData(logicalIndex, orientation()).toString();
    switch (m_states.value(logicalIndex, 0)) {
    case 1:
        box.state |= QStyle::State_On;
        break;
    case 2:
        box.state |= QStyle::State_NoChange;
        break;
    default:
        box.state |= QStyle::State_Off;
        break;
    }
    style()->drawControl(QStyle::CE_CheckBox, &box, painter, this);
}

void HHeaderViewCheck::mousePressEvent(QMouseEvent *event)
{
    const int along = orientation() == Qt::Horizontal ? event->pos().x() : event->pos().y();
    const int section = logicalIndexAt(along);
    if (isEnabled() && section >= 0) {
        // The box area reaches the indicator's width plus 4 from the section's start, 17 for a
        // width of 13; a press beyond it sets off neither signal.
        if (!m_checkable.contains(section)) {
            m_pressedSection = section;
        } else if (along - sectionViewportPosition(section) <= m_indicator.width() + 4) {
            // Off and partial both go to on, and on goes to off: 2 becomes 1, then 0.
            const uchar state = m_states.value(section, 0) == 1 ? 0 : 1;
            m_states[section] = state;
            updateSection(section);
            emit toggled(section, state != 0);
        }
    }
    QHeaderView::mousePressEvent(event);
}

void HHeaderViewCheck::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressedSection >= 0) {
        const int along = orientation() == Qt::Horizontal ? event->pos().x() : event->pos().y();
        // A release over another section cancels the click; the remembered section is cleared
        // either way.
        if (logicalIndexAt(along) == m_pressedSection)
            emit signalSectionClick(m_pressedSection);
        m_pressedSection = -1;
    }
    QHeaderView::mouseReleaseEvent(event);
}
