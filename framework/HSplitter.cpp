#include "framework/HSplitter.h"

HSplitter::HSplitter(Qt::Orientation orientation, QWidget *parent) : QSplitter(orientation, parent) {}

void HSplitter::setFirstSize(int size)
{
    if (size == 0)
        return;
    QList<int> list = sizes();
    if (list.size() < 2 || list.at(0) == size)
        return;
    list[1] += list.at(0) - size;
    list[0] = size;
    setSizes(list);
}
