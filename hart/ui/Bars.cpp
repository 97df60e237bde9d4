/*
 * Paints two strips, each with a line along one edge, and maps tab indexes to page ids. The strips
 * read the shared pen at each paint, while the tab bar reports selections as ids.
 */
#include "hart/ui/Bars.h"

#include "hart/ui/kit/UiStyle.h"

#include <QPainter>

namespace NavuHart {

NavigationBar::NavigationBar(QWidget *parent) : QWidget(parent) {}

NavigationBar::~NavigationBar() = default;

void NavigationBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().brush(backgroundRole()).color());
    const QPen pen = UiPalette::instance()->linePen;
    const int pw = qMax(1, pen.width());
    // A line of width pw centred on y covers rows y - pw / 2 .. y + (pw - 1) / 2.
    const int y = height() - pw + pw / 2;
    painter.setPen(pen);
    painter.drawLine(0, y, width(), y);
}

StatusBar::StatusBar(QWidget *parent) : QWidget(parent) {}

StatusBar::~StatusBar() = default;

void StatusBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), UiPalette::instance()->statusBackground);
    const QPen pen = UiPalette::instance()->linePen;
    const int pw = qMax(1, pen.width());
    painter.setPen(pen);
    // With pw 3 the line is centred on row 1 and covers rows 0 to 2, flush with the top edge.
    painter.drawLine(0, pw / 2, width(), pw / 2);
}

HTabBar::HTabBar(QWidget *parent) : QTabBar(parent)
{
    connect(this, &QTabBar::currentChanged, this, &HTabBar::onCurrentChanged);
}

void HTabBar::addPage(int pageId, const QString &title)
{
    // The id goes in first: adding the first tab selects it at once, and onCurrentChanged must
    // already find its id.
    m_pageIds.append(pageId);
    addTab(title);
}

void HTabBar::setCurrentPage(int pageId)
{
    const int index = m_pageIds.indexOf(pageId);
    if (index < 0)
        return;
    // A changed index already reports through onCurrentChanged, so listeners then hear the id
    // twice; an unchanged one is reported once, below.
    setCurrentIndex(index);
    m_currentPage = pageId;
    emit signalChecked(pageId);
}

void HTabBar::onCurrentChanged(int index)
{
    if (index < 0 || index >= m_pageIds.size())
        return;
    m_currentPage = m_pageIds.at(index);
    emit signalChecked(m_currentPage);
}

} // namespace NavuHart
