/*
 * Converts between addresses such as "AB12" and row and column numbers, reading column letters as
 * base 26 with digits from 1 to 26. Parsing fills the object only when the whole text fits and
 * lies within the sheet limits; otherwise row and column stay -1.
 */
#include "xlsx/CellReference.h"

namespace QXlsx {

namespace {

int columnOf(QStringView letters)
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
    return column <= CellReference::MaxColumn ? column : 0;
}

} // namespace

CellReference::CellReference(const QString &text) : CellReference(QStringView(text)) {}

CellReference::CellReference(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && text[i] == QLatin1Char('$'))
        ++i;
    const qsizetype letters = i;
    // Takes up to four letters, one more than columnOf() accepts, so a longer word gives 0 and is
    // refused.
    while (i < n && i - letters < 4 && text[i].isLetter() && text[i].unicode() < 128)
        ++i;
    const int column = columnOf(text.mid(letters, i - letters));
    if (i < n && text[i] == QLatin1Char('$'))
        ++i;
    const qsizetype digits = i;
    int row = 0;
    while (i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) {
        // Digits past the seventh are counted but not added, so row cannot overflow before the
        // length check.
        if (i - digits < 7)
            row = row * 10 + (text[i].unicode() - '0');
        ++i;
    }
    if (column == 0 || i != n || i == digits || i - digits > 7)
        return;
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
        // There is no zero digit, hence the 1 taken off: 28 gives B (27 % 26 = 1), then 27 / 26 =
        // 1 gives A, so "AB".
        const int rem = (column - 1) % 26;
        name.prepend(QChar('A' + rem));
        column = (column - 1) / 26;
    }
    return name;
}

int CellReference::columnNumber(const QString &letters)
{
    return columnOf(letters);
}

} // namespace QXlsx
