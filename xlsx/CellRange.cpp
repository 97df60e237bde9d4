/*
 * Parses, checks, compares and prints rectangles of cells, leaving the text of each corner to
 * CellReference. The text constructors assign only a range that passes isValid(), so bad or
 * reversed text such as "C3:A1" leaves the default corners, which fail that check.
 */
#include "xlsx/CellRange.h"

namespace QXlsx {

CellRange::CellRange(const QString &text) : CellRange(QStringView(text)) {}

CellRange::CellRange(QStringView text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const CellReference first(colon < 0 ? text : text.left(colon));
    const CellReference last(colon < 0 ? text : text.mid(colon + 1));
    if (!first.isValid() || !last.isValid())
        return;
    CellRange range(first, last);
    if (range.isValid())
        *this = range;
}

bool CellRange::isValid() const
{
    return CellReference(m_firstRow, m_firstColumn).isValid() &&
           CellReference(m_lastRow, m_lastColumn).isValid() && m_firstRow <= m_lastRow &&
           m_firstColumn <= m_lastColumn;
}

bool CellRange::contains(int row, int column) const
{
    return row >= m_firstRow && row <= m_lastRow && column >= m_firstColumn && column <= m_lastColumn;
}

bool CellRange::intersects(const CellRange &o) const
{
    // Two rectangles overlap when each starts no later than the other ends, by rows and by
    // columns; one shared cell is enough.
    return m_firstRow <= o.m_lastRow && o.m_firstRow <= m_lastRow && m_firstColumn <= o.m_lastColumn &&
           o.m_firstColumn <= m_lastColumn;
}

QString CellRange::toString() const
{
    if (!isValid())
        return QString();
    const QString first = topLeft().toString();
    if (m_firstRow == m_lastRow && m_firstColumn == m_lastColumn)
        return first;
    return first + QLatin1Char(':') + bottomRight().toString();
}

} // namespace QXlsx
