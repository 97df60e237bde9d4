#include "framework/HSplitter.h"

HSplitter::HSplitter(Qt::Orientation orientation, QWidget *parent) : QSplitter(orientation, parent) {}

void HSplitter::setFirstSize(int size)
{
    if (size == 0)
        return;
    QList<int> list = sizes();
    if (list.size() < 2)
        return;
    // A position stored on a larger screen takes no more than the panes hold: the second
    // keeps its least size and is never collapsed by it, the first stays within its most.
    const bool horizontal = orientation() == Qt::Horizontal;
    const QWidget *first = widget(0);
    const QWidget *second = widget(1);
    const int total = list.at(0) + list.at(1);
    const int secondLeast = horizontal ? qMax(second->minimumWidth(), second->minimumSizeHint().width())
                                       : qMax(second->minimumHeight(), second->minimumSizeHint().height());
    if (total > secondLeast)
        size = qMin(size, total - secondLeast);
    size = qMin(size, horizontal ? first->maximumWidth() : first->maximumHeight());
    if (list.at(0) == size)
        return;
    list[1] += list.at(0) - size;
    list[0] = size;
    setSizes(list);
}
