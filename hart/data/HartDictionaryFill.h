#pragma once

#include "hart/data/HParameter.h"

#include <QCoreApplication>
#include <QList>

// Filling the dictionary's lists from their item tables.
namespace NavuHart {
namespace HartDictionary {

struct FillItem {
    uchar code;
    const char *text; // UTF-8
    bool translate;   // passed through the QObject translation context
};

// Clears the list and appends every item in order.
template <int N> void fillList(QList<EnumItem> &list, const FillItem (&items)[N])
{
    list.clear();
    list.reserve(N);
    for (const FillItem &item : items) {
        const QString text =
            item.translate ? QCoreApplication::translate("QObject", item.text) : QString::fromUtf8(item.text);
        list.append(EnumItem(text, item.code));
    }
}

// Runs every fill routine once, in the dictionary's order.
void fillAllLists();

} // namespace HartDictionary
} // namespace NavuHart
