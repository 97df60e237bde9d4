/*
 * Adds a replaceable height hint to the standard table, and a static setup that works on any
 * QTableView. Header style sheets are applied only when a style set exists at construction and has
 * its windows10 flag on.
 */
#include "framework/HTableView.h"

#include "framework/HAbstractTableModel.h"
#include "framework/StyleSet.h"

#include <QHeaderView>

HTableView::HTableView(QWidget *parent) : QTableView(parent)
{
    const StyleSet *style = StyleSet::instance();
    if (style && style->windows10) {
        horizontalHeader()->setStyleSheet(style->headerStyleSheet);
        verticalHeader()->setStyleSheet(style->headerStyleSheet);
    }
}

void HTableView::setPreferredHeight(int height)
{
    if (m_preferredHeight == height)
        return;
    m_preferredHeight = height;
    // Makes the layout ask for sizeHint again; otherwise the new height would wait for some other
    // layout change.
    updateGeometry();
}

QSize HTableView::sizeHint() const
{
    QSize size = QTableView::sizeHint();
    if (m_preferredHeight > 0)
        size.setHeight(m_preferredHeight);
    return size;
}

void HTableView::setupView(QTableView *view)
{
    if (!view)
        return;
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    QHeaderView *h = view->horizontalHeader();
    h->setDefaultAlignment(Qt::AlignLeft);
    h->setSectionResizeMode(QHeaderView::ResizeToContents);
    h->setStretchLastSection(true);
    QHeaderView *v = view->verticalHeader();
    v->setSectionResizeMode(QHeaderView::Fixed);
    // Without a model, or with one of another type, the cast gives null and the default row height
    // stays.
    if (auto *model = qobject_cast<HAbstractTableModel *>(view->model()))
        v->setDefaultSectionSize(model->cellSize().height());
    // Hiding comes without loss: the vertical header still governs the row heights.
    v->hide();
}
