#pragma once

#include "xlsx/CellReference.h"

#include <QString>

namespace QXlsx {

// A rectangle of cells: first and last row and column, counted from 1.
class CellRange {
public:
    CellRange() = default;
    CellRange(int firstRow, int firstColumn, int lastRow, int lastColumn)
        : m_firstRow(firstRow), m_firstColumn(firstColumn), m_lastRow(lastRow), m_lastColumn(lastColumn)
    {
    }
    CellRange(const CellReference &topLeft, const CellReference &bottomRight)
        : CellRange(topLeft.row(), topLeft.column(), bottomRight.row(), bottomRight.column())
    {
    }
    // "A1:C3", or a single cell "B2"; invalid when the text is not a range.
    explicit CellRange(const QString &text);
    explicit CellRange(QStringView text);

    int firstRow() const { return m_firstRow; }
    int firstColumn() const { return m_firstColumn; }
    int lastRow() const { return m_lastRow; }
    int lastColumn() const { return m_lastColumn; }
    int rowCount() const { return m_lastRow - m_firstRow + 1; }
    int columnCount() const { return m_lastColumn - m_firstColumn + 1; }
    CellReference topLeft() const { return {m_firstRow, m_firstColumn}; }
    CellReference bottomRight() const { return {m_lastRow, m_lastColumn}; }
    bool isValid() const;
    bool contains(int row, int column) const;
    bool intersects(const CellRange &other) const;
    // "A1:C3"; a single cell gives "B2".
    QString toString() const;

    bool operator==(const CellRange &o) const
    {
        return m_firstRow == o.m_firstRow && m_firstColumn == o.m_firstColumn && m_lastRow == o.m_lastRow &&
               m_lastColumn == o.m_lastColumn;
    }
    bool operator!=(const CellRange &o) const { return !(*this == o); }

private:
    int m_firstRow = -1;
    int m_firstColumn = -1;
    int m_lastRow = -2;
    int m_lastColumn = -2;
};

} // namespace QXlsx
