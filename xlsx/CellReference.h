#pragma once

#include <QString>
#include <QStringView>

namespace QXlsx {

// A cell address, rows and columns counted from 1 ("B3" is row 3, column 2).
class CellReference {
public:
    static constexpr int MaxRow = 1048576;
    static constexpr int MaxColumn = 16384;

    CellReference() = default;
    CellReference(int row, int column) : m_row(row), m_column(column) {}
    // "B3" or "$B$3"; invalid when the text is not an address.
    explicit CellReference(const QString &text);
    explicit CellReference(QStringView text);

    int row() const { return m_row; }
    int column() const { return m_column; }
    bool isValid() const { return m_row >= 1 && m_row <= MaxRow && m_column >= 1 && m_column <= MaxColumn; }
    QString toString() const;

    static QString columnName(int column);
    // 0 when the text is not a column name.
    static int columnNumber(const QString &letters);

    bool operator==(const CellReference &o) const { return m_row == o.m_row && m_column == o.m_column; }
    bool operator!=(const CellReference &o) const { return !(*this == o); }

private:
    int m_row = -1;
    int m_column = -1;
};

} // namespace QXlsx
