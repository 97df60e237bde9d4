/*
 * Keeps its own list of added pages beside the base class's tabs and walks it to refresh them,
 * pass on the connection state and find one by id. The pointers are guarded: a page deleted
 * elsewhere leaves a null entry, which each loop skips.
 */
#include "framework/HTabWidget.h"

#include "framework/Tab.h"
#include "framework/TabId.h"

HTabWidget::HTabWidget(QWidget *parent) : QTabWidget(parent) {}

void HTabWidget::addTab(Tab *tab)
{
    if (!tab)
        return;
    QTabWidget::addTab(tab, tab->title());
    m_pages.append(tab);
}

void HTabWidget::updateViews()
{
    for (const QPointer<Tab> &page : qAsConst(m_pages))
        if (page)
            page->updateView();
}

void HTabWidget::setConnected(bool connected)
{
    for (const QPointer<Tab> &page : qAsConst(m_pages)) {
        if (!page)
            continue;
        const uchar id = page->tabId();
        if (id == TabId::Connection || id == TabId::Archive || id == TabId::GrResults)
            continue;
        page->setConnected(connected);
    }
}

Tab *HTabWidget::tab(uchar id) const
{
    for (const QPointer<Tab> &page : m_pages)
        if (page && page->tabId() == id)
            return page.data();
    return nullptr;
}
