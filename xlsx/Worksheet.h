#pragma once

#include "xlsx/Cell.h"
#include "xlsx/CellRange.h"
#include "xlsx/Format.h"
#include "xlsx/XmlText.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <memory>
#include <vector>

namespace QXlsx {

class Workbook;

// One node of a kept page-layout element.
struct KeptElement {
    QString name; // local name
    QString text; // only for header and footer texts
    std::vector<std::unique_ptr<KeptElement>> children;
    QVector<QPair<QString, QString>> attributes; // (local name, value), in document order
    QStringList attributePrefixes;               // namespace prefix of each attribute ("" for none)
    XmlNamespaces namespaces;                    // namespace declarations made on the element
    KeptElement *parent = nullptr;
};

// A worksheet: its cell table, merged ranges, used range and row properties; every other
// element of the sheet is kept as it was read.
class Worksheet {
public:
    ~Worksheet();
    Worksheet(const Worksheet &) = delete;
    Worksheet &operator=(const Worksheet &) = delete;

    QString sheetName() const { return m_name; }

    // The cell at (row, column), counted from 1; null when the sheet has none there.
    Cell *cellAt(int row, int column);
    const Cell *cellAt(int row, int column) const;
    // The cell's value; "=" followed by the formula for a formula cell; invalid when blank.
    QVariant read(int row, int column) const;
    // Writes a number as a number cell and anything else as text (never as a formula or link),
    // keeping the cell's format; an invalid value or an empty text blanks the cell and keeps its format.
    bool write(int row, int column, const QVariant &value, const Format &format = Format());

    bool setRowHidden(int rowFirst, int rowLast, bool hidden);
    bool isRowHidden(int row) const;

    bool mergeCells(const CellRange &range, const Format &format = Format());
    bool unmergeCells(const CellRange &range);
    QList<CellRange> mergedCells() const;
    // The used range; invalid for a sheet without cells.
    CellRange dimension() const { return m_dimension; }
    // The columns of the cells the sheet has on that row, in order, up to lastColumn.
    void rowColumns(int row, int lastColumn, QVector<int> *columns) const;
    // The first row from that one on that has cells; 0 when there is none.
    int nextRowWithCells(int row) const;

    // Row copies. Rows below move down with their cells, heights and hidden flags, and whatever
    // refers to them follows as in a spreadsheet (formulas, defined names, row breaks, conditional
    // formats, validations, hyperlinks, drawing anchors). Formulas of a copy keep their relative
    // references pointing at the copy's own row. A copy that would push cells or merged ranges
    // past the last row of the sheet is refused.
    bool shiftRowsDown(int row, int count);
    void insertRowCopies(int row, int count);
    void insertRowCopiesAt(int row, int offset, int count);
    // The same as insertRowCopies(row + k, 1) for k = 0 .. count - 1, each copy made of the one
    // above it (the protocol's list rows), done in one step wherever that gives the same rows.
    void insertStackedRowCopies(int row, int count);
    // The number of rows inserted since the sheet was loaded; added up as the insertions come, so
    // that asking after every row costs next to nothing.
    int insertedRowCount() const
    {
        for (; m_countedInsertions < m_insertions.size(); ++m_countedInsertions)
            m_insertedRows += m_insertions[m_countedInsertions].second;
        return m_insertedRows;
    }

    // Kept page layout: position 0 is "sheetPr"; position 1 is "pageMargins", "pageSetup",
    // "rowBreaks" and "headerFooter"; any other position takes all five.
    static bool isKeptElement(int position, const QString &name);
    void loadKeptElement(QXmlStreamReader &reader);
    void saveKeptElements(QXmlStreamWriter &writer, int position) const;
    void saveKeptElement(QXmlStreamWriter &writer, const KeptElement &node) const;
    const std::vector<std::unique_ptr<KeptElement>> &keptElements() const { return m_kept; }

private:
    friend class Workbook;

    Worksheet() = default;
    // Reads the sheet part; false with a message when it is malformed.
    bool load(const QString &xml, const QStringList &sharedStrings, const QString &partName, QString *error);
    // dropResults leaves out the cached results of formulas, which the cells they read may have outdated.
    QByteArray save(bool tabSelected, bool dropResults) const;
    bool hasCachedResults() const;
    bool isModified() const { return m_modified; }
    void setName(const QString &name) { m_name = name; }
    // Rewrites every cell formula with f; marks the sheet changed when one changed.
    template <typename F> void rewriteFormulas(F f);

    // dataStart and mergeStart: where the first cell table and merged ranges start, -2 when they are
    // not in the plain form the fast readers read.
    bool loadXml(const QString &xml, const QStringList &sharedStrings, const QString &partName,
                 QString *error, int *dataStart, int *mergeStart = nullptr);
    bool fastLoadSheetData(const QString &xml, int pos, const QStringList &sharedStrings, int *closeStart);
    void clearLoaded(qint64 cellsBefore);
    bool loadSheetData(Xml::Scanner &scanner, const QStringList &sharedStrings, QString *error);
    // Gives a read cell its type from its "t" attribute; false when it names a
    // shared string that isn't there.
    static bool settleType(Cell &cell, const QString &inlineText, const QStringList &sharedStrings);
    bool loadCell(Xml::Scanner &scanner, int row, int *column, const QStringList &sharedStrings,
                  QMap<int, Cell> *cells, QString *error);
    // Takes count cells or rows from the workbook's allowance; false when it is used up.
    bool addCells(qint64 count);
    QString tooManyCells() const;
    void loadMergeCells(Xml::Scanner &scanner);
    // The merged ranges as read: kept in order, each once.
    void setMerges(std::vector<CellRange> ranges);
    void unshareFormulas();
    void widen(int row, int column);
    void insertedRows(int row, int count);
    // Takes note of how far below its row a formula reaches and whether it names other sheets.
    void noteFormula(int row, const QString &formula);
    QString insertedRowsXml(const QString &xml) const;
    void moveCell(Cell &cell, int rows) const;
    // Row copies; false, with nothing changed, when there is no such row or the copy is refused.
    bool copyRow(int row, int offset, int count);
    void adjustMerges(int row, int insertion, int count);
    bool mergeIntersects(const CellRange &range) const;
    // Element names of the cell table as this sheet writes them.
    struct CellNames {
        QString cStart, cEnd, fStart, fEnd, v, vEnd, isStart, isEnd;
    };
    void appendSheetDataXml(QString &out, bool dropResults) const;
    void appendCellXml(QString &out, const CellNames &names, int row, int column, const Cell &cell,
                       bool dropResults) const;
    void appendMergeCellsXml(QString &out) const;
    QString keptXml(int position) const;
    QString q(const QString &name) const { return Xml::qualified(m_prefix, name); }

    struct Child {
        enum Kind { Raw, SheetData, MergeCells, Dimension, Kept, SheetViews };
        Kind kind = Raw;
        QString name;
        QString xml;
        // For sheet views: where the first view's start tag lies within xml.
        int viewStart = -1;
        int viewEnd = -1;
        bool viewSelfClosing = false;
        QString viewName;
        XmlAttributes viewAttributes;
    };

    QString m_name;
    QString m_prefix;   // prefix of the sheet's elements ("" for the default namespace)
    QString m_rootName; // the root element's name as written
    XmlNamespaces m_rootNamespaces;
    XmlAttributes m_rootAttributes;
    QVector<Child> m_children;
    QMap<int, QMap<int, Cell>> m_cells;
    QMap<int, XmlAttributes> m_rows; // row properties by row number
    std::vector<CellRange> m_merged; // in the order of their first row and column
    int m_mergeHeight = 1;           // no range has more rows
    CellRange m_dimension;
    std::vector<std::unique_ptr<KeptElement>> m_kept;
    Workbook *m_workbook = nullptr;
    QVector<QPair<int, int>> m_insertions; // (row, count) of every row insertion, in order
    mutable int m_countedInsertions = 0;   // the first insertions, added up in m_insertedRows
    mutable int m_insertedRows = 0;
    int m_formulaReach = 0;            // no formula refers further below its own row
    bool m_otherSheetFormulas = false; // some formula may name another sheet
    bool m_overLimit = false;          // the workbook's allowance of cells ran out
    bool m_modified = false;
    int m_loadedSize = 0; // characters of the sheet's text as read
};

template <typename F> void Worksheet::rewriteFormulas(F f)
{
    for (auto row = m_cells.begin(); row != m_cells.end(); ++row) {
        for (auto it = row->begin(); it != row->end(); ++it) {
            if (!it->m_hasFormula)
                continue;
            const QString changed = f(it->m_formula);
            if (changed != it->m_formula) {
                it->m_formula = changed;
                m_modified = true;
            }
        }
    }
}

} // namespace QXlsx
