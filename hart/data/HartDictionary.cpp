/*
 * Looks up device and unit texts by linear scan, where the first match wins. init() has to come
 * first, since it fills the list that unitItem() scans and the fallback text of deviceName(). A
 * miss returns a shared fallback text or -1.
 */
#include "hart/data/HartDictionary.h"
#include "hart/data/HartDictionaryFill.h"

#include <QObject>

namespace NavuHart {
namespace HartDictionary {

QString unlistedDeviceText;

namespace {
bool prepared = false;

int findRow(int expandedType)
{
    for (int i = 0; i < deviceCount; ++i) {
        if (deviceIds[i] == expandedType)
            return i;
    }
    return -1;
}

const QString &emptyText()
{
    static const QString empty;
    return empty;
}
} // namespace

const QString &deviceName(int expandedType)
{
    const int row = findRow(expandedType);
    return row < 0 ? unlistedDeviceText : deviceNames[row];
}

int deviceMask(int expandedType, const quint16 *maskTable)
{
    const int row = findRow(expandedType);
    if (row < 0 || row >= maskCount || !maskTable)
        return -1;
    return maskTable[row];
}

void init()
{
    if (prepared)
        return;
    fillAllLists();
    unlistedDeviceText = QObject::tr("Неизвестное устройство");
    // Set last, so isPrepared() turns true once the lists and text are filled.
    prepared = true;
}

bool isPrepared()
{
    return prepared;
}

const QString &unitItem(uchar code)
{
    for (const EnumItem &item : unitList) {
        if (item.code == code)
            return item.text;
    }
    return emptyText();
}

} // namespace HartDictionary
} // namespace NavuHart
