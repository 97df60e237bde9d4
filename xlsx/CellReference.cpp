#include "xlsx/CellReference.h"

namespace QXlsx {

CellReference::CellReference(const QString &text)
{
    int i = 0;
    const int n = text.size();
    if (i < n && text[i] == QLatin1Char('$'))
        ++i;
    const int letters = i;
    while (i < n && i - letters < 4 && text[i].isLetter() && text[i].unicode() < 128)
        ++i;
    const int column = columnNumber(text.mid(letters, i - letters));
    if (i < n && text[i] == QLatin1Char('$'))
        ++i;
    const int digits = i;
    while (i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'))
        ++i;
    if (column == 0 || i != n || i == digits || i - digits > 7)
        return;
    const int row = text.midRef(digits).toInt();
    CellReference ref(row, column);
    if (ref.isValid())
        *this = ref;
}

QString CellReference::toString() const
{
    if (!isValid())
        return QString();
    return columnName(m_column) + QString::number(m_row);
}

QString CellReference::columnName(int column)
{
    QString name;
    while (column > 0) {
        const int rem = (column - 1) % 26;
        name.prepend(QChar('A' + rem));
        column = (column - 1) / 26;
    }
    return name;
}

int CellReference::columnNumber(const QString &letters)
{
    if (letters.isEmpty() || letters.size() > 3)
        return 0;
    int column = 0;
    for (const QChar ch : letters) {
        const QChar up = ch.toUpper();
        if (up < QLatin1Char('A') || up > QLatin1Char('Z'))
            return 0;
        column = column * 26 + (up.unicode() - 'A' + 1);
    }
    return column <= MaxColumn ? column : 0;
}

} // namespace QXlsx
