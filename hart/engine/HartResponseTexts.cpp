/*
 * Turns a device's response code into text for the user, through a binary search for the command's
 * row and a scan of that row's entries. A lookup leaves its prefix and text in two function-local
 * statics that the accessors read, so a result lasts until the next lookup or, for the text alone,
 * a clear.
 */
#include "hart/engine/HartResponseTexts.h"
#include "hart/engine/HartFrame.h"
#include "hart/engine/HartResponseTable.h"

#include <algorithm>

namespace NavuHart {

namespace {

QString &prefixStore()
{
    static QString prefix;
    return prefix;
}

QString &textStore()
{
    static QString text;
    return text;
}

QString unknownError(uchar code)
{
    return QString::fromUtf8("HART прибор выдал неизвестную ошибку: ") + QString::number(code);
}

const HartResponseTable::Row *findRow(uint commandId)
{
    using namespace HartResponseTable;
    // The search relies on rowIds being ascending by id; the equality check keeps an absent id
    // from yielding its neighbour's row.
    const RowId *end = rowIds + rowIdCount;
    const RowId *it =
        std::lower_bound(rowIds, end, commandId, [](const RowId &r, uint id) { return r.id < id; });
    return it != end && it->id == commandId ? &rows[it->row] : nullptr;
}

} // namespace

bool lookupResponseText(uchar responseCode, uint commandId)
{
    QString &text = textStore();
    text.clear();
    // Set before the early returns, so the prefix names the command even for code 0.
    prefixStore() =
        QString::fromUtf8("Команда ") + QString::number(foldCommandId(commandId)) + QStringLiteral(" :");

    if (responseCode == 64) {
        text = QString::fromUtf8("Неизвестная команда");
        return true;
    }
    if (responseCode == 0)
        return false;

    const HartResponseTable::Row *row = findRow(commandId);
    if (!row) {
        text = unknownError(responseCode);
        return true;
    }
    for (int i = row->first; i < row->first + row->count; ++i) {
        const HartResponseTable::Entry &entry = HartResponseTable::entries[i];
        if (entry.code != responseCode)
            continue;
        // A tolerated code keeps its text although false is returned, so hasResponseText() can be
        // true without an error.
        if (entry.text)
            text = QString::fromUtf8(entry.text);
        if (entry.noError)
            return false;
        if (text.isEmpty())
            text = unknownError(responseCode);
        return true;
    }
    text = row->otherText ? QString::fromUtf8(row->otherText) : unknownError(responseCode);
    return true;
}

QString responseMessage()
{
    return prefixStore() + QLatin1Char(' ') + textStore();
}

bool hasResponseText()
{
    return !textStore().isEmpty();
}

const QString &responsePrefix()
{
    return prefixStore();
}

const QString &responseText()
{
    return textStore();
}

void clearResponseText()
{
    textStore().clear();
}

} // namespace NavuHart
