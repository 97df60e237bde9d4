/*
 * Holds a worksheet as sparse maps of rows and columns, loads it from its XML text and edits it.
 * load() first tries a fast reader on the raw text for the cell table and the merged ranges and
 * gives the remainder to loadXml(); if that fails, loadXml() reads the whole text again. Row
 * copies go through copyRow(), which reserves the cells, shifts the rows below, inserts the copies
 * and then adjusts the merged ranges, an order the steps depend on. Insertions are also recorded,
 * so that parts kept as text can be moved later by insertedRowsXml(). Loading, writing and copying
 * count their cells through addCells() against a limit shared by the workbook.
 */
#include "xlsx/Worksheet.h"

#include "xlsx/FormulaText.h"
#include "xlsx/Workbook.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>

namespace QXlsx {

namespace {

// Columns that row copies take from the template row, and the column the used range is widened to.
constexpr int CopyColumns = 49;
// Given to widen() after a shift, so the used range then reaches column 50 at least, even when the
// moved rows are narrower.
constexpr int WidenColumn = 50;
// Kept elements nest two levels deep; anything nested deeper than this is dropped.
constexpr int MaxKeptDepth = 16;

// Numbers become number cells; anything else (texts included) is written as text.
bool isNumber(const QVariant &value)
{
    // Decided by the stored type, not by whether the value converts: the string "12" stays text,
    // and a bool falls to the default and is written as "true" or "false".
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        // NaN and the infinities are no number cells; write() stores them as the text that
        // toString() gives.
        return qIsFinite(value.toDouble());
    default:
        return false;
    }
}

// Expects a value that isNumber() accepted. A float is widened to double before it is printed, so
// 0.1f comes out as 0.10000000149011612.
QString numberText(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // The shortest text that reads back as the same number.
        char text[40];
        // to_chars() does not depend on the locale and writes no terminating zero, so the length
        // has to come from r.ptr.
        const std::to_chars_result r = std::to_chars(text, text + sizeof text, value.toDouble());
        if (r.ec == std::errc())
            return QString::fromLatin1(text, int(r.ptr - text));
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    // Unsigned 64-bit values have a case of their own because those above 9223372036854775807 do
    // not fit toLongLong().
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return QString::number(value.toULongLong());
    default:
        return QString::number(value.toLongLong());
    }
}

// Needed where the reader runs without namespace processing and gives qualified names alone:
// "x:formula" becomes "formula", and a name without a colon stays as it is.
QString localName(const QStringRef &name)
{
    const int colon = name.lastIndexOf(QLatin1Char(':'));
    return (colon < 0 ? name : name.mid(colon + 1)).toString();
}

// The elements whose text loadKeptElement() stores; for other kept elements it takes just
// attributes and children.
bool isHeaderFooterText(const QString &name)
{
    return name == QLatin1String("oddHeader") || name == QLatin1String("oddFooter") ||
           name == QLatin1String("evenHeader") || name == QLatin1String("evenFooter") ||
           name == QLatin1String("firstHeader") || name == QLatin1String("firstFooter");
}

} // namespace

Worksheet::~Worksheet() = default;

// The pointer leads into the map itself, so it must not be used after the cell's row was moved or
// removed. Rows made by copyRow() can share one column map; the non-const find() detaches it
// first, so a change made through the pointer stays in this row.
Cell *Worksheet::cellAt(int row, int column)
{
    auto r = m_cells.find(row);
    if (r == m_cells.end())
        return nullptr;
    auto c = r->find(column);
    return c == r->end() ? nullptr : &c.value();
}

// constFind() keeps a mere lookup from detaching, and so copying, a column map that several rows
// share.
const Cell *Worksheet::cellAt(int row, int column) const
{
    auto r = m_cells.constFind(row);
    if (r == m_cells.constEnd())
        return nullptr;
    auto c = r->constFind(column);
    return c == r->constEnd() ? nullptr : &c.value();
}

// Gives the columns in ascending order, blank cells included. The list is cleared first, so a row
// without cells leaves it empty.
void Worksheet::rowColumns(int row, int lastColumn, QVector<int> *columns) const
{
    columns->clear();
    const auto r = m_cells.constFind(row);
    if (r == m_cells.constEnd())
        return;
    for (auto c = r->constBegin(); c != r->constEnd() && c.key() <= lastColumn; ++c)
        columns->append(c.key());
}

// The given row itself counts: with cells in rows 2 and 7, asking for 3 or 7 gives 7 and asking
// for 8 gives 0. Zero can mean "none" because rows start at 1. Passing the last result plus 1
// walks through the rows in order.
int Worksheet::nextRowWithCells(int row) const
{
    const auto r = m_cells.lowerBound(row);
    return r == m_cells.constEnd() ? 0 : r.key();
}

QVariant Worksheet::read(int row, int column) const
{
    const Cell *cell = cellAt(row, column);
    if (!cell)
        return QVariant();
    // m_formula is stored without its "=", which is put back here. A formula element with no text,
    // such as a member of a shared formula whose master was not found, falls through to the stored
    // value.
    if (cell->m_hasFormula && !cell->m_formula.isEmpty())
        return QVariant(QLatin1Char('=') + cell->m_formula);
    return cell->value();
}

// Replaces what the cell holds but keeps its look: m_style is not touched. The position and the
// cell limit are checked before anything changes, so a refused write leaves the sheet as it was.
bool Worksheet::write(int row, int column, const QVariant &value, const Format &)
{
    if (!CellReference(row, column).isValid())
        return false;
    auto r = m_cells.find(row);
    QMap<int, Cell>::iterator c;
    if (r == m_cells.end()) {
        // Counted before the insertion, so that a refusal leaves no empty row behind.
        if (!addCells(1))
            return false;
        r = m_cells.insert(row, QMap<int, Cell>());
        c = r->insert(column, Cell());
    } else {
        // lowerBound() finds either the cell or the place where it belongs, which then serves
        // insert() as a hint.
        c = r->lowerBound(column);
        if (c == r->end() || c.key() != column) {
            if (!addCells(1))
                return false;
            c = r->insert(c, column, Cell());
        }
    }
    Cell &cell = c.value();
    XmlAttributes kept;
    // Loading puts a style into m_attributes instead of m_style when its text is not a plain
    // number, for example "05"; it has to survive here or the cell would lose its style.
    // Attributes that belong to the old content, such as an unknown "t", are dropped.
    for (const XmlAttribute &a : qAsConst(cell.m_attributes)) {
        if (a.namespaceUri.isEmpty() && (a.name == QLatin1String("s") || a.name == QLatin1String("ph")))
            kept.append(a);
    }
    cell.m_attributes = kept;
    cell.m_hasFormula = false;
    cell.m_formula.clear();
    cell.m_formulaAttributes.clear();
    cell.m_extraXml.clear();
    cell.m_richInline = false;
    // Cleared together with the text, or the cell would go on naming its old shared string.
    cell.m_stringIndex = -1;
    cell.m_hasValueElement = false;
    cell.m_typeText = Cell::NoTypeText;
    if (isNumber(value)) {
        cell.m_type = Cell::Type::Number;
        cell.m_hasValueElement = true;
        cell.m_text = numberText(value);
    } else {
        // An invalid value and an empty string both give a blank cell. The cell stays in the map
        // with its style and still counts against the limit.
        cell.m_text = value.isValid() ? value.toString() : QString();
        if (cell.m_text.isEmpty()) {
            cell.m_text = QString();
            cell.m_type = Cell::Type::Blank;
        } else {
            cell.m_type = Cell::Type::InlineString;
            cell.m_typeText = Cell::TextInline;
        }
    }
    widen(row, column);
    m_modified = true;
    return true;
}

// Both ends are included. Hiding makes a record in m_rows for each row of the range that has none,
// so a large range makes many records.
bool Worksheet::setRowHidden(int rowFirst, int rowLast, bool hidden)
{
    if (rowFirst < 1 || rowLast > CellReference::MaxRow || rowFirst > rowLast)
        return false;
    for (int r = rowFirst; r <= rowLast; ++r) {
        if (hidden) {
            Xml::setAttribute(m_rows[r], QStringLiteral("hidden"), QStringLiteral("1"));
        } else {
            // find() instead of operator[], so that showing a row creates no record. A record left
            // without attributes is removed, since a row without properties needs none.
            auto it = m_rows.find(r);
            if (it == m_rows.end())
                continue;
            Xml::removeAttribute(*it, QStringLiteral("hidden"));
            if (it->isEmpty())
                m_rows.erase(it);
        }
    }
    m_modified = true;
    return true;
}

// Both spellings of an XML boolean count. A row without a record gives an empty list here and so
// is not hidden.
bool Worksheet::isRowHidden(int row) const
{
    const QString v = Xml::attribute(m_rows.value(row), QStringLiteral("hidden"), QString());
    return v == QLatin1String("1") || v == QLatin1String("true");
}

namespace {

// Compares the top left corners alone, so ranges of different size at the same corner count as
// equivalent. The probes built with column 0 sort before the real ranges of their row, whose
// columns start at 1.
bool mergeOrder(const CellRange &a, const CellRange &b)
{
    return a.firstRow() < b.firstRow() || (a.firstRow() == b.firstRow() && a.firstColumn() < b.firstColumn());
}

} // namespace

// Merged ranges are kept in row order, so that those near a row are found without a walk
// through all of them; m_mergeHeight bounds how far above a row a range reaching it can start.
bool Worksheet::mergeIntersects(const CellRange &range) const
{
    // With m_mergeHeight 3 and a range starting in row 10, the search begins at row 8: a range
    // starting in row 7 is at most 3 rows high, ends in row 9 and can't reach row 10. The walk
    // ends at the first range that starts below the last row asked for.
    const CellRange from(qMax(1, range.firstRow() - m_mergeHeight + 1), 0, 0, 0);
    for (auto it = std::lower_bound(m_merged.begin(), m_merged.end(), from, mergeOrder);
         it != m_merged.end() && it->firstRow() <= range.lastRow(); ++it) {
        if (it->intersects(range))
            return true;
    }
    return false;
}

// Refuses a single cell and a range that overlaps an existing one. The contents of the covered
// cells are not changed.
bool Worksheet::mergeCells(const CellRange &range, const Format &)
{
    if (!range.isValid() || (range.rowCount() == 1 && range.columnCount() == 1))
        return false;
    if (mergeIntersects(range))
        return false;
    // Inserted at its sorted place, because the other methods look ranges up by binary search.
    m_merged.insert(std::upper_bound(m_merged.begin(), m_merged.end(), range, mergeOrder), range);
    // Has to be raised along with the insertion; with too small a height mergeIntersects() would
    // start its search below a tall range and miss it.
    m_mergeHeight = qMax(m_mergeHeight, range.rowCount());
    widen(range.lastRow(), range.lastColumn());
    m_modified = true;
    return true;
}

// Removes a range only when it matches exactly; part of a merged range is not enough. The loop
// passes through the ranges with the same top left corner, which mergeOrder() can't tell apart.
bool Worksheet::unmergeCells(const CellRange &range)
{
    auto it = std::lower_bound(m_merged.begin(), m_merged.end(), range, mergeOrder);
    for (; it != m_merged.end() && !mergeOrder(range, *it); ++it) {
        if (*it == range) {
            // m_mergeHeight stays as it is. It is an upper bound, so a value too large costs a
            // longer search but no wrong answer.
            m_merged.erase(it);
            m_modified = true;
            return true;
        }
    }
    return false;
}

QList<CellRange> Worksheet::mergedCells() const
{
    QList<CellRange> out;
    out.reserve(int(m_merged.size()));
    for (const CellRange &range : m_merged)
        out.append(range);
    return out;
}

// The used range grows and does not shrink here. With B2:C5, widening to row 7, column 1 gives
// A2:C7; the first call on an invalid range sets it to that one cell.
void Worksheet::widen(int row, int column)
{
    if (!m_dimension.isValid()) {
        m_dimension = CellRange(row, column, row, column);
        return;
    }
    m_dimension = CellRange(qMin(m_dimension.firstRow(), row), qMin(m_dimension.firstColumn(), column),
                            qMax(m_dimension.lastRow(), row), qMax(m_dimension.lastColumn(), column));
}

// An array formula's range moves with its cell.
void Worksheet::moveCell(Cell &cell, int rows) const
{
    // Adjusts the "ref" attribute and nothing else. The formula's text is the caller's part:
    // insertedRows() updates it after a shift and copyRow() for a copy.
    if (!cell.m_hasFormula || rows == 0)
        return;
    const QString ref = Xml::attribute(cell.m_formulaAttributes, QStringLiteral("ref"));
    if (ref.isEmpty())
        return;
    const CellRange range(ref);
    if (!range.isValid())
        return;
    // Only the rows change: A5:A7 moved by 2 becomes A7:A9.
    const CellRange moved(range.firstRow() + rows, range.firstColumn(), range.lastRow() + rows,
                          range.lastColumn());
    if (moved.isValid())
        Xml::setAttribute(cell.m_formulaAttributes, QStringLiteral("ref"), moved.toString());
}

// Opens count empty rows below row, where row 0 means above the first row. It returns false before
// the first change when the rows would not fit. Cells keep their number, so nothing is counted,
// and merged ranges are left to the caller, which is why copyRow() runs adjustMerges() afterwards.
bool Worksheet::shiftRowsDown(int row, int count)
{
    // Written as a subtraction so that a huge count can't overflow, as row + count could.
    if (count < 1 || row < 0 || row > CellReference::MaxRow - count)
        return false;
    auto first = m_cells.upperBound(row);
    // Cells are not pushed off the sheet: if the last used row would pass the end, the whole
    // insertion is refused. This matters only when there are cells below row.
    if (first != m_cells.end() && m_cells.lastKey() > CellReference::MaxRow - count)
        return false;
    if (first != m_cells.end()) {
        // Read before the loop, which changes the keys.
        const int greatest = m_cells.lastKey();
        QList<int> rows;
        // The keys are listed first because the take() and insert() calls below would disturb an
        // iteration over the same map.
        for (auto it = first; it != m_cells.end(); ++it)
            rows.append(it.key());
        // From the last row upwards, so that a target row is already empty. With rows 5 and 6
        // moved by 1, row 6 goes to 7 and then 5 to 6; the other way round, row 5 would overwrite
        // row 6.
        for (int i = rows.size() - 1; i >= 0; --i) {
            QMap<int, Cell> cells = m_cells.take(rows[i]);
            for (Cell &cell : cells)
                moveCell(cell, count);
            m_cells.insert(rows[i] + count, cells);
        }
        widen(greatest + count, WidenColumn);
    }
    // Heights and hidden flags go with their rows; a row pushed off the sheet loses them.
    auto props = m_rows.upperBound(row);
    if (props != m_rows.end()) {
        QList<QPair<int, XmlAttributes>> moved;
        // The records are all taken out before the first one goes back in, so a moved record can't
        // replace one that still waits.
        while (props != m_rows.end()) {
            moved.append({props.key(), props.value()});
            props = m_rows.erase(props);
        }
        for (const auto &p : qAsConst(moved)) {
            if (p.first <= CellReference::MaxRow - count)
                m_rows.insert(p.first + count, p.second);
        }
    }
    // Comes after the move, because it visits the cells under their new row numbers and notes
    // changed formulas there.
    insertedRows(row, count);
    m_modified = true;
    return true;
}

// What refers to rows below `row` follows them down: formulas of this sheet, manual row breaks,
// and (through the workbook) defined names and the other sheets' formulas. Conditional formats,
// validations, hyperlinks and drawing anchors are moved when the sheet is saved.
void Worksheet::insertedRows(int row, int count)
{
    // The order of this list matters: insertedRowsXml() replays it from the start, and each entry
    // counts rows as they were after the entries before it.
    m_insertions.append({row, count});
    // Only formulas below row - reach can refer to rows below row.
    const int from = row - m_formulaReach + 1;
    // With row 20 and a reach of 4, a formula in row 16 refers to row 20 at most, which does not
    // move; one in row 17 may refer to row 21. So the walk starts at 20 - 4 + 1 = 17.
    for (auto r = m_cells.lowerBound(from); r != m_cells.end(); ++r) {
        for (auto it = r->begin(); it != r->end(); ++it) {
            Cell &c = it.value();
            if (!c.m_hasFormula || c.m_formula.isEmpty())
                continue;
            const QString changed = FormulaText::insertedRows(c.m_formula, m_name, true, row, count);
            if (changed != c.m_formula) {
                c.m_formula = changed;
                // A reference that moved down may now lie further from its cell, so the reach is
                // noted again; left too small, it would make a later insertion skip this formula.
                noteFormula(r.key(), c.m_formula);
            }
        }
    }
    for (const auto &node : m_kept) {
        if (node->name != QLatin1String("rowBreaks"))
            continue;
        for (const auto &brk : node->children) {
            for (auto &a : brk->attributes) {
                if (a.first != QLatin1String("id"))
                    continue;
                // A break lies above the row of that index from 0, so it goes with that row.
                bool ok = false;
                const int id = a.second.toInt(&ok);
                // With 2 rows inserted below row 10, the break with id 10 lies above row 11, which
                // moves to row 13, so its id becomes 12; id 9 stays. A break that would reach the
                // end of the sheet keeps its place.
                if (ok && id >= row && id < CellReference::MaxRow - count)
                    a.second = QString::number(id + count);
            }
        }
    }
    if (m_workbook)
        m_workbook->rowsInserted(this, row, count);
}

// Moves the ranges ("sqref", "ref") and formulas of an element kept as text by every insertion made.
QString Worksheet::insertedRowsXml(const QString &xml) const
{
    // Replays the whole list of insertions, so the text given must be the one from loading. A text
    // that was adjusted before would be moved twice.
    auto adjust = [this](QString text) {
        for (const auto &ins : m_insertions)
            text = FormulaText::insertedRows(text, m_name, true, ins.first, ins.second);
        return text;
    };
    // Group 3 is the value between the quotes, and \2 asks for the same quote at its end. The
    // leading space keeps names that merely end in "ref" out, and values with references or angle
    // brackets do not match.
    static const QRegularExpression rangeAttribute(
        QStringLiteral("(\\s(?:[A-Za-z0-9_]+:)?(?:sqref|ref)\\s*=\\s*)([\"'])([^\"'<>&]*)\\2"));
    struct Edit {
        int start;
        int end;
        QString text;
    };
    // Changes are collected and applied at the end, because the reader's offsets refer to the
    // unchanged text.
    QVector<Edit> edits;
    QXmlStreamReader r(xml);
    // The text is a fragment that may use prefixes declared on the worksheet's root; with
    // namespace processing on, the reader would reject them as undeclared.
    r.setNamespaceProcessing(false);
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType t = r.readNext();
        if (t == QXmlStreamReader::DTD || t == QXmlStreamReader::EntityReference)
            return xml;
        if (t != QXmlStreamReader::StartElement)
            continue;
        const int tagEnd = int(r.characterOffset());
        // A "<" can't stand inside a well-formed tag's attribute values, so the last one before
        // the offset opens this tag.
        const int tagStart = xml.lastIndexOf(QLatin1Char('<'), tagEnd - 1);
        const QString tag = xml.mid(tagStart, tagEnd - tagStart);
        QString newTag = tag;
        int shift = 0;
        auto m = rangeAttribute.globalMatch(tag);
        while (m.hasNext()) {
            const QRegularExpressionMatch match = m.next();
            const QString moved = adjust(match.captured(3));
            if (moved == match.captured(3))
                continue;
            // Match positions refer to tag, while newTag may already have changed its length.
            // Turning "A9" into "A11" adds one character, so later matches in the same tag are
            // replaced one place further on.
            newTag.replace(match.capturedStart(3) + shift, match.capturedLength(3), moved);
            shift += moved.size() - match.capturedLength(3);
        }
        if (newTag != tag)
            edits.append({tagStart, tagEnd, newTag});
        const QString name = localName(r.qualifiedName());
        if (name == QLatin1String("formula") || name == QLatin1String("formula1") ||
            name == QLatin1String("formula2") || name == QLatin1String("sqref") ||
            name == QLatin1String("f")) {
            const QString text = r.readElementText(QXmlStreamReader::SkipChildElements);
            const int end = int(r.characterOffset());
            // An empty element written as one tag has no end tag of its own. The search then finds
            // an earlier one or none, and the test endTag >= tagEnd below rejects it.
            const int endTag = xml.lastIndexOf(QLatin1String("</"), end - 1);
            const QString moved = adjust(text);
            // The reader gave the text with its references replaced, so it has to be escaped again
            // on the way back.
            if (!r.hasError() && endTag >= tagEnd && moved != text)
                edits.append({tagEnd, endTag, Xml::escapeText(moved)});
        }
    }
    // After a reading error the text is returned unchanged, not with some of its ranges moved.
    if (r.hasError() || edits.isEmpty())
        return xml;
    QString out;
    int from = 0;
    // The edits are in text order and do not overlap: a tag's edit ends at tagEnd, where the edit
    // of its content begins. So one pass copies the stretches between them.
    for (const Edit &e : qAsConst(edits)) {
        out += xml.midRef(from, e.start - from);
        out += e.text;
        from = e.end;
    }
    out += xml.midRef(from);
    return out;
}

// The reach is the greatest distance from a formula down to a row it refers to: a formula in row 5
// that refers to row 9 gives 4. Both values can only grow here; they are cautious bounds that tell
// which formulas an insertion may concern, not exact figures.
void Worksheet::noteFormula(int row, const QString &formula)
{
    const int last = FormulaText::lastRow(formula, m_name, true);
    m_formulaReach = qMax(m_formulaReach, last - row);
    if (FormulaText::refersToOtherSheets(formula))
        m_otherSheetFormulas = true;
}

void Worksheet::insertRowCopies(int row, int count)
{
    insertRowCopiesAt(row, 0, count);
}

// Offset is the number of rows left between the row and its copies: row 5 with offset 2 puts the
// first copy in row 8.
void Worksheet::insertRowCopiesAt(int row, int offset, int count)
{
    copyRow(row, offset, count);
}

// One call to copyRow() for the whole count shifts the rows below once, where the loop shifts them
// for each copy, so the single step is tried first.
void Worksheet::insertStackedRowCopies(int row, int count)
{
    // Each single copy is made of the row above it and then moves down with the insertions
    // below it. A formula of the row that refers below the row is moved by those insertions,
    // which a copy made in one step would not do; such rows, and copies refused in one step,
    // are made one by one.
    bool reachesBelow = false;
    const auto source = m_cells.constFind(row);
    if (source != m_cells.constEnd()) {
        // Columns beyond CopyColumns are not copied, so their formulas do not matter here.
        for (auto it = source->constBegin(); it != source->constEnd() && it.key() <= CopyColumns; ++it) {
            if (it->m_hasFormula && !it->m_formula.isEmpty() &&
                FormulaText::lastRow(it->m_formula, m_name, true) > row) {
                reachesBelow = true;
                break;
            }
        }
    }
    if (count > 1 && !reachesBelow && copyRow(row, 0, count))
        return;
    // Step k copies the copy made in the step before. For row 5 and count 3, rows 5, 6 and 7 are
    // copied in turn, and the copies lie in rows 6, 7 and 8.
    for (int k = 0; k < count; ++k)
        insertRowCopies(row + k, 1);
}

// Puts count copies of a row below row + offset. The limits of the sheet and of the workbook are
// checked before the first change, so false means that rows, cells and merged ranges are as they
// were. A row without an entry in m_cells can't be copied.
bool Worksheet::copyRow(int row, int offset, int count)
{
    if (!m_cells.contains(row) || count < 1 || offset < 0)
        return false;
    // Bounds both numbers before they are added or multiplied, so that row + offset can't
    // overflow.
    if (offset > CellReference::MaxRow || count > CellReference::MaxRow)
        return false;
    const int insertion = row + offset;
    if (insertion > CellReference::MaxRow - count)
        return false;
    // A merged range that would move past the last row is refused like a cell would be.
    const CellRange below(insertion + 1, 0, 0, 0);
    for (auto it = std::lower_bound(m_merged.begin(), m_merged.end(), below, mergeOrder);
         it != m_merged.end(); ++it) {
        // Tested here because shiftRowsDown() looks at cells alone and knows nothing of merged
        // ranges.
        if (it->lastRow() > CellReference::MaxRow - count)
            return false;
    }
    // The copies are made from the row as it was, as a spreadsheet pastes a copied row: relative
    // references keep their distance from the cell.
    const QMap<int, Cell> source = m_cells.value(row);
    // upperBound() stands on the first cell after column 49. With cells in columns 1, 3 and 60,
    // copied is 2, and 10 copies reserve 20 cells.
    const qint64 copied = std::distance(source.constBegin(), source.upperBound(CopyColumns));
    // Reserved before the shift: a refusal after it would leave empty rows in the sheet.
    if (!addCells(copied * count))
        return false;
    // source keeps the row as it was, even though the shift may rewrite the formulas of that row
    // in m_cells. If the shift is refused, the reservation is given back.
    if (!shiftRowsDown(insertion, count)) {
        addCells(-copied * count);
        return false;
    }
    QMap<int, Cell> copy;
    for (auto it = source.constBegin(); it != source.constEnd() && it.key() <= CopyColumns; ++it)
        copy.insert(copy.constEnd(), it.key(), it.value());
    bool formulas = false;
    for (const Cell &cell : qAsConst(copy))
        formulas = formulas || cell.m_hasFormula;
    // Without formulas the inserted rows share one column map, which Qt copies for a row when that
    // row is first changed.
    for (int k = 1; k <= count; ++k) {
        // Only formulas differ from row to row.
        if (formulas) {
            // For row 5 and offset 2, insertion is 7 and the first copy lies 3 rows below its
            // source, so B5 in a formula becomes B8.
            const int distance = insertion + k - row;
            // copy holds the first cells of source in the same column order, so both iterators can
            // advance together.
            auto from = source.constBegin();
            for (auto it = copy.begin(); it != copy.end(); ++it, ++from) {
                Cell &cell = it.value();
                if (!cell.m_hasFormula)
                    continue;
                // Starts again from the source cell, because copy still holds the formula of the
                // row before. Without this the distances would add up: with offset 0 the second
                // copy would be moved by 1 + 2 = 3 rows instead of 2.
                cell = from.value();
                moveCell(cell, distance);
                if (!cell.m_formula.isEmpty())
                    cell.m_formula = FormulaText::shifted(cell.m_formula, distance, 0);
            }
        }
        // The rows below were moved away: the copies are new rows.
        m_cells.insert(insertion + k, copy);
    }
    if (!copy.isEmpty()) {
        widen(insertion + 1, copy.firstKey());
        widen(insertion + count, copy.lastKey());
    }
    // Has to follow the shift: the copies' rows exist by now, and the merged ranges still have
    // their old places.
    adjustMerges(row, insertion, count);
    m_modified = true;
    return true;
}

// Brings the merged ranges in line with rows inserted below insertion and repeats those of the
// copied row. Ranges that start at or above the insertion stay as they are, also when they reach
// across it.
void Worksheet::adjustMerges(int row, int insertion, int count)
{
    // Ranges below the insertion move down as a block; their order stays.
    const CellRange below(insertion + 1, 0, 0, 0);
    const auto firstMoved = std::lower_bound(m_merged.begin(), m_merged.end(), below, mergeOrder);
    const auto movedIndex = firstMoved - m_merged.begin();
    int lastRow = 0;
    int lastColumn = 0;
    // Moved before the copies are tested below; at their old places these ranges would seem to
    // cover the new rows.
    for (auto it = firstMoved; it != m_merged.end(); ++it) {
        *it = CellRange(it->firstRow() + count, it->firstColumn(), it->lastRow() + count, it->lastColumn());
        lastRow = qMax(lastRow, it->lastRow());
        lastColumn = qMax(lastColumn, it->lastColumn());
    }
    // Single-row ranges of the copied row are merged on every copy, unless a range that stays
    // (one reaching across the insertion) already covers those cells.
    std::vector<CellRange> added;
    const CellRange onRow(row, 0, 0, 0);
    for (auto it = std::lower_bound(m_merged.begin(), m_merged.end(), onRow, mergeOrder);
         it != m_merged.end() && it->firstRow() == row; ++it) {
        // Ranges of several rows are not repeated. With A5:C5 merged, a copy of row 5 made twice
        // right below it gets A6:C6 and A7:C7. The copies are one row high, so m_mergeHeight stays
        // valid.
        if (it->lastRow() != row)
            continue;
        for (int r = insertion + 1; r <= insertion + count; ++r) {
            const CellRange copy(r, it->firstColumn(), r, it->lastColumn());
            if (!mergeIntersects(copy)) {
                // Collected apart, since adding to m_merged here would invalidate the iterator of
                // the loop.
                added.push_back(copy);
                lastRow = qMax(lastRow, r);
                lastColumn = qMax(lastColumn, it->lastColumn());
            }
        }
    }
    // They were collected range by range: A5:B5 and D5:E5 copied twice give A6, A7, D6, D7, where
    // row order wants A6, D6, A7, D7.
    std::sort(added.begin(), added.end(), mergeOrder);
    // The copies start between insertion + 1 and insertion + count, after the ranges that stay and
    // before those that moved. Inserting the sorted block here keeps m_merged in order without
    // sorting it again.
    m_merged.insert(m_merged.begin() + movedIndex, added.begin(), added.end());
    // A last row of 0 means that no range was moved or added.
    if (lastRow > 0)
        widen(lastRow, lastColumn);
    m_modified = true;
}

// Position 0 asks for sheetPr alone, 1 for the page elements, and other values for both groups.
// Loading passes 2, since at that point just the name matters.
bool Worksheet::isKeptElement(int position, const QString &name)
{
    const bool first = name == QLatin1String("sheetPr");
    const bool second = name == QLatin1String("pageMargins") || name == QLatin1String("pageSetup") ||
                        name == QLatin1String("rowBreaks") || name == QLatin1String("headerFooter");
    if (position == 0)
        return first;
    if (position == 1)
        return second;
    return first || second;
}

// Names go in without their prefix, and the prefixes go into a second list. Both must grow
// together, because saveKeptElement() pairs them by index.
static void takeAttributes(KeptElement &node, const QXmlStreamReader &reader)
{
    for (const QXmlStreamAttribute &a : reader.attributes()) {
        node.attributes.append({a.name().toString(), a.value().toString()});
        node.attributePrefixes.append(a.prefix().toString());
    }
    node.namespaces = Xml::namespaces(reader);
}

// Expects the reader on the element's start tag and leaves it on the matching end tag, so that
// loadXml() can go on with the next element. The tree is built without recursion: current is the
// open element, and its parent pointer leads back up.
void Worksheet::loadKeptElement(QXmlStreamReader &reader)
{
    if (!reader.isStartElement() || !isKeptElement(2, reader.name().toString()))
        return;
    auto top = std::make_unique<KeptElement>();
    top->name = reader.name().toString();
    takeAttributes(*top, reader);
    KeptElement *current = top.get();
    // Moving the owning pointer does not move the element, so current stays valid.
    m_kept.push_back(std::move(top));
    // Counts the open elements, the top one included; 0 means that its end tag was read.
    int depth = 1;
    while (depth > 0 && !reader.atEnd()) {
        const QXmlStreamReader::TokenType t = reader.readNext();
        if (t == QXmlStreamReader::StartElement) {
            if (depth >= MaxKeptDepth) {
                // Reads up to the end tag of the skipped element, so neither depth nor current may
                // change.
                reader.skipCurrentElement();
                continue;
            }
            auto child = std::make_unique<KeptElement>();
            child->name = reader.name().toString();
            child->parent = current;
            KeptElement *node = child.get();
            current->children.push_back(std::move(child));
            takeAttributes(*node, reader);
            if (isHeaderFooterText(node->name)) {
                // This reads the end tag too. The element is finished at once and is not made the
                // current one.
                node->text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
            } else {
                current = node;
                ++depth;
            }
        } else if (t == QXmlStreamReader::EndElement) {
            --depth;
            if (depth > 0 && current->parent)
                current = current->parent;
        }
    }
}

// Writes the element with its declarations, attributes, text and then its children, calling itself
// for each child. Text therefore comes before the children, wherever it stood.
void Worksheet::saveKeptElement(QXmlStreamWriter &writer, const KeptElement &node) const
{
    writer.writeStartElement(q(node.name));
    // Declarations made on the element are written back as plain attributes, ahead of the
    // attributes that may use their prefixes.
    for (const XmlNamespace &ns : node.namespaces)
        writer.writeAttribute(
            ns.prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + ns.prefix, ns.uri);
    for (int i = 0; i < node.attributes.size(); ++i) {
        // value() gives an empty prefix for an attribute that has no entry in the prefix list,
        // where operator[] would fail.
        const QString prefix = node.attributePrefixes.value(i);
        writer.writeAttribute(Xml::qualified(prefix, node.attributes[i].first), node.attributes[i].second);
    }
    // A carriage return written as it is would come back as a line feed: it goes as a reference.
    const QStringList lines = node.text.split(QLatin1Char('\r'));
    // Split at the carriage returns, "a\rb" gives two pieces and is written as "a&#13;b". The
    // reference goes before every piece but the first, so returns at either end of the text are
    // kept too.
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            writer.writeEntityReference(QStringLiteral("#13"));
        if (!lines[i].isEmpty())
            writer.writeCharacters(lines[i]);
    }
    for (const auto &child : node.children)
        saveKeptElement(writer, *child);
    writer.writeEndElement();
}

void Worksheet::saveKeptElements(QXmlStreamWriter &writer, int position) const
{
    for (const auto &node : m_kept) {
        if (isKeptElement(position, node->name))
            saveKeptElement(writer, *node);
    }
}

// Gives a bare fragment, possibly with several elements side by side or none at all, in the order
// they were loaded.
QString Worksheet::keptXml(int position) const
{
    QString out;
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(false);
    saveKeptElements(writer, position);
    return out;
}

namespace {

bool isXmlSpace(ushort c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// After an attribute's name at pos: the "=" and the quoted value (its text from *valueStart up to
// the new pos, which stands on the closing quote); false when the text is not of that form.
bool quotedAttributeValue(const QChar *d, int n, int &pos, int *valueStart)
{
    while (pos < n && isXmlSpace(d[pos].unicode()))
        ++pos;
    if (pos >= n || d[pos] != QLatin1Char('='))
        return false;
    ++pos;
    while (pos < n && isXmlSpace(d[pos].unicode()))
        ++pos;
    if (pos >= n || (d[pos] != QLatin1Char('"') && d[pos] != QLatin1Char('\'')))
        return false;
    // The other kind of quote may stand inside the value, so the search is for the one that opened
    // it.
    const QChar quote = d[pos++];
    *valueStart = pos;
    while (pos < n && d[pos] != quote)
        ++pos;
    // Reaching the end means that the closing quote is missing. On success the caller still has to
    // step over that quote.
    return pos < n;
}

// Short texts compared in place (element and attribute names).
bool sameChars(const QChar *a, const QChar *b, int size)
{
    for (int i = 0; i < size; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// A number written in decimal digits alone, as QStringRef::toInt() reads it.
int plainNumber(const QStringRef &text, bool *ok)
{
    const int size = text.size();
    // Nine digits can't overflow an int: 999999999 is below 2147483647. Empty and longer texts,
    // signs and spaces go to toInt(), which then decides about ok.
    if (size == 0 || size > 9)
        return text.toInt(ok);
    int value = 0;
    for (int i = 0; i < size; ++i) {
        const ushort u = text.at(i).unicode();
        if (u < '0' || u > '9')
            return text.toInt(ok);
        value = value * 10 + (u - '0');
    }
    *ok = true;
    return value;
}

// Whether an attribute's name is that one letter.
bool isLetterName(const QStringRef &name, char letter)
{
    return name.size() == 1 && name.at(0) == QLatin1Char(letter);
}

// Characters of a namespace prefix as the fast reader takes them.
bool isNameChar(ushort c)
{
    // load() uses this to walk back over the prefix before "sheetData". A prefix with other
    // letters is not matched there, and the sheet is then read by the XML reader.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

// Text or an attribute value as an XML reader gives it: references replaced, line ends made
// line feeds (spaces in attributes); a null string when the text is not plain well-formed XML.
QString plainText(const QStringRef &raw, bool attribute)
{
    // Most texts need no change, and this scan lets them be returned as they are. Characters from
    // 0xD800 up are sent to the loop below, since surrogates and the two forbidden codes lie
    // there.
    bool simple = true;
    for (const QChar ch : raw) {
        const ushort u = ch.unicode();
        if (u < 0x20 || u == '&' || u == '<' || u >= 0xD800) {
            simple = false;
            break;
        }
    }
    // An empty text must come back as an empty string that is not null, because null tells the
    // caller that the text was refused.
    if (simple)
        return raw.isEmpty() ? QString(QLatin1String("")) : raw.toString();
    // The text never grows: every reference and line end is at least as long as what it stands for.
    const int n = raw.size();
    QString out(n, Qt::Uninitialized);
    QChar *o = out.data();
    int w = 0;
    for (int i = 0; i < n; ++i) {
        const ushort u = raw.at(i).unicode();
        if (u == '<')
            return QString();
        // A carriage return and line feed together are one line end: "a\r\nb" becomes "a\nb" in
        // text and "a b" in an attribute.
        if (u == '\r') {
            if (i + 1 < n && raw.at(i + 1).unicode() == '\n')
                ++i;
            o[w++] = attribute ? QLatin1Char(' ') : QLatin1Char('\n');
        } else if (u == '\n' || u == '\t') {
            o[w++] = attribute ? QLatin1Char(' ') : QChar(u);
        } else if (u < 0x20 || u == 0xFFFE || u == 0xFFFF) {
            return QString();
        } else if (u >= 0xD800 && u < 0xE000) {
            // Surrogates only in pairs.
            if (u >= 0xDC00 || i + 1 >= n || raw.at(i + 1).unicode() < 0xDC00 ||
                raw.at(i + 1).unicode() >= 0xE000)
                return QString();
            o[w++] = raw.at(i);
            o[w++] = raw.at(++i);
        } else if (u == '&') {
            if (i + 2 < n && raw.at(i + 1).unicode() == '#' && raw.at(i + 2).unicode() != 'x') {
                // Decimal character reference, the form most writers use for letters.
                uint code = 0;
                int j = i + 2;
                // Takes 8 digits at most, so code can't overflow. For "&#233;" code becomes 233
                // and j stands on the semicolon; a longer number does not end there and the text
                // is refused.
                while (j < n && j - i < 10 && raw.at(j).unicode() >= '0' && raw.at(j).unicode() <= '9')
                    code = code * 10 + (raw.at(j++).unicode() - '0');
                const bool valid =
                    j > i + 2 && j < n && raw.at(j).unicode() == ';' &&
                    (code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code < 0xD800) ||
                     (code >= 0xE000 && code < 0xFFFE) || (code >= 0x10000 && code <= 0x10FFFF));
                if (!valid)
                    return QString();
                // Codes above 0xFFFF need two UTF-16 units: 128512, which is 0x1F600, becomes
                // 0xD83D and 0xDE00. The reference itself has 9 characters, so there is room for
                // both.
                if (code >= 0x10000) {
                    o[w++] = QChar(QChar::highSurrogate(code));
                    o[w++] = QChar(QChar::lowSurrogate(code));
                } else {
                    o[w++] = QChar(ushort(code));
                }
                i = j;
                continue;
            }
            const int semi = raw.indexOf(QLatin1Char(';'), i);
            // A long distance to the semicolon means that this is none of the references known
            // here.
            if (semi < 0 || semi - i > 12)
                return QString();
            const QStringRef name = raw.mid(i + 1, semi - i - 1);
            if (name == QLatin1String("amp"))
                o[w++] = QLatin1Char('&');
            else if (name == QLatin1String("lt"))
                o[w++] = QLatin1Char('<');
            else if (name == QLatin1String("gt"))
                o[w++] = QLatin1Char('>');
            else if (name == QLatin1String("quot"))
                o[w++] = QLatin1Char('"');
            else if (name == QLatin1String("apos"))
                o[w++] = QLatin1Char('\'');
            else if (name.startsWith(QLatin1Char('#'))) {
                bool ok = false;
                const uint code = name.startsWith(QLatin1String("#x")) ? name.mid(2).toUInt(&ok, 16)
                                                                       : name.mid(1).toUInt(&ok, 10);
                const bool valid =
                    ok && (code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code < 0xD800) ||
                           (code >= 0xE000 && code < 0xFFFE) || (code >= 0x10000 && code <= 0x10FFFF));
                if (!valid)
                    return QString();
                if (code >= 0x10000) {
                    o[w++] = QChar(QChar::highSurrogate(code));
                    o[w++] = QChar(QChar::lowSurrogate(code));
                } else {
                    o[w++] = QChar(ushort(code));
                }
            } else {
                // Other names would need a document type declaration to have a meaning, so they
                // are left to the XML reader.
                return QString();
            }
            i = semi;
        } else {
            o[w++] = QChar(u);
        }
    }
    out.resize(w);
    return out;
}

} // namespace

// The merged ranges read straight from the text, for the plain form every spreadsheet program
// writes: a "mergeCells" element holding only empty "mergeCell" elements, each with its "ref".
// Gives the element's start tag, where its content begins and ends, and the ranges; false for
// any other form, which the XML reader then reads.
struct PlainMerges {
    // Offsets into the sheet's text: tagStart is the "<" of the start tag, contentStart follows
    // its ">", and contentEnd is the "<" of the end tag. load() cuts out the text between the last
    // two.
    int tagStart = -1;
    int contentStart = -1;
    int contentEnd = -1;
    std::vector<CellRange> ranges;
};

// Takes the first match after from, which load() sets to the end of the cell table. When it
// returns false, *out may be filled in part and must not be used.
bool readPlainMerges(const QString &xml, int from, const QString &prefix, PlainMerges *out)
{
    const QString name = Xml::qualified(prefix, QStringLiteral("mergeCells"));
    const QString item = Xml::qualified(prefix, QStringLiteral("mergeCell"));
    const QChar *d = xml.constData();
    const int n = xml.size();
    const QStringView text(xml);
    int pos = xml.indexOf(QLatin1Char('<') + name, from);
    if (pos < 0)
        return false;
    out->tagStart = pos;
    auto skipSpace = [&] {
        while (pos < n && isXmlSpace(d[pos].unicode()))
            ++pos;
    };
    // Plain attributes up to the tag's end: their local names and values; false on anything else.
    auto tagAttributes = [&](QVarLengthArray<QPair<QStringView, QStringView>, 4> &attrs, bool *empty) {
        attrs.clear();
        for (;;) {
            skipSpace();
            if (pos >= n)
                return false;
            if (d[pos] == QLatin1Char('>') ||
                (d[pos] == QLatin1Char('/') && pos + 1 < n && d[pos + 1] == QLatin1Char('>'))) {
                *empty = d[pos] == QLatin1Char('/');
                pos += *empty ? 2 : 1;
                return true;
            }
            const int start = pos;
            while (pos < n && ((d[pos] >= QLatin1Char('a') && d[pos] <= QLatin1Char('z')) ||
                               (d[pos] >= QLatin1Char('A') && d[pos] <= QLatin1Char('Z'))))
                ++pos;
            const QStringView attr = text.mid(start, pos - start);
            // A declaration could give the names another meaning, so such a tag is refused. A
            // prefixed name such as "x:ref" is refused as well, since the colon ends the letters
            // and no "=" follows.
            if (attr.isEmpty() || attr.startsWith(QLatin1String("xmlns")))
                return false;
            int valueStart = 0;
            if (!quotedAttributeValue(d, n, pos, &valueStart))
                return false;
            for (int i = valueStart; i < pos; ++i) {
                const ushort u = d[i].unicode();
                if (u < 0x20 || u == '<' || u == '&' || u >= 0xD800)
                    return false;
            }
            // A repeated attribute is not well-formed; the XML reader is left to report it.
            for (const auto &a : attrs) {
                if (a.first == attr)
                    return false;
            }
            attrs.append({attr, text.mid(valueStart, pos - valueStart)});
            ++pos;
        }
    };
    QVarLengthArray<QPair<QStringView, QStringView>, 4> attrs;
    bool empty = false;
    pos += 1 + name.size();
    // The character after the name must end it, or a longer name would match. An element closed in
    // its own tag has no content to cut out and is left to the XML reader.
    if (pos >= n || !(isXmlSpace(d[pos].unicode()) || d[pos] == QLatin1Char('>')) ||
        !tagAttributes(attrs, &empty) || empty)
        return false;
    out->contentStart = pos;
    for (;;) {
        skipSpace();
        if (pos + 2 + name.size() < n && d[pos] == QLatin1Char('<') && d[pos + 1] == QLatin1Char('/') &&
            text.mid(pos + 2, name.size()) == name) {
            out->contentEnd = pos;
            pos += 2 + name.size();
            skipSpace();
            return pos < n && d[pos] == QLatin1Char('>');
        }
        // The bound makes sure that the character after the name exists, as the next test reads
        // it. That test asks for a space, so that "mergeCells" is not taken for "mergeCell".
        if (pos + 1 + item.size() >= n || d[pos] != QLatin1Char('<') ||
            text.mid(pos + 1, item.size()) != item)
            return false;
        pos += 1 + item.size();
        if (!isXmlSpace(d[pos].unicode()) || !tagAttributes(attrs, &empty) || !empty)
            return false;
        for (const auto &a : attrs) {
            if (a.first == QLatin1String("ref")) {
                const CellRange range(a.second);
                // A range that can't be read is passed over without failing, just as
                // loadMergeCells() does.
                if (range.isValid())
                    out->ranges.push_back(range);
            }
        }
    }
}

// The cell table read straight from the text, for the common plain form of it (the one every
// spreadsheet program writes). Anything else (comments, rich texts, unknown elements, namespace
// declarations...) makes it give up, and the sheet is read by the XML reader instead.
bool Worksheet::fastLoadSheetData(const QString &xml, int pos, const QStringList &sharedStrings,
                                  int *closeStart)
{
    // Starts right behind the table's start tag and on success sets *closeStart to the "<" of its
    // end tag. On failure the rows read so far stay in the maps and in the workbook's count, so
    // the caller must undo them with clearLoaded() before reading again. No error text is set
    // here; that is the second reader's task.
    const QChar *d = xml.constData();
    const int n = xml.size();
    const QString rowName = q(QStringLiteral("row"));
    const QString cName = q(QStringLiteral("c"));
    const QString vName = q(QStringLiteral("v"));
    const QString fName = q(QStringLiteral("f"));
    const QString isName = q(QStringLiteral("is"));
    const QString tName = q(QStringLiteral("t"));
    const QString dataName = q(QStringLiteral("sheetData"));
    auto skipSpace = [&] {
        while (pos < n && isXmlSpace(d[pos].unicode()))
            ++pos;
    };
    // At "<name" (or "</name") followed by a space, '>' or '/': moves past the name.
    auto at = [&](const QString &name, bool close) {
        // Works on a copy of pos, so a name that does not match leaves the position alone and
        // another name can be tried.
        int p = pos;
        if (p >= n || d[p] != QLatin1Char('<'))
            return false;
        ++p;
        if (close) {
            if (p >= n || d[p] != QLatin1Char('/'))
                return false;
            ++p;
        }
        const int size = name.size();
        // Also assures that a character follows the name. That character is checked next, so that
        // looking for "c" does not accept "cols".
        if (p + size >= n || !sameChars(d + p, name.constData(), size))
            return false;
        const ushort next = d[p + size].unicode();
        if (!isXmlSpace(next) && next != '>' && next != '/')
            return false;
        pos = p + size;
        return true;
    };
    auto endTag = [&](const QString &name) {
        if (!at(name, true))
            return false;
        skipSpace();
        if (pos >= n || d[pos] != QLatin1Char('>'))
            return false;
        ++pos;
        return true;
    };
    struct Attr {
        // Both references point into the sheet's text, which saves a string for each attribute and
        // requires that text to outlive them.
        QStringRef name;
        QStringRef raw;     // as written
        bool plain = false; // raw is the value: no references, line ends or unusual characters
        QString value() const { return plain ? raw.toString() : plainText(raw, true); }
    };
    auto attributes = [&](QVarLengthArray<Attr, 8> &out, bool *selfClosing) {
        out.clear();
        for (;;) {
            skipSpace();
            if (pos >= n)
                return false;
            const ushort first = d[pos].unicode();
            if (first == '/') {
                if (pos + 1 >= n || d[pos + 1] != QLatin1Char('>'))
                    return false;
                pos += 2;
                *selfClosing = true;
                return true;
            }
            if (first == '>') {
                ++pos;
                *selfClosing = false;
                return true;
            }
            // Plain ASCII names only; anything else is left to the XML reader to judge.
            const int start = pos;
            for (; pos < n; ++pos) {
                const ushort u = d[pos].unicode();
                const bool letter = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
                const bool other = (u >= '0' && u <= '9') || u == '.' || u == '-' || u == ':';
                if (!(letter || (pos > start && other)))
                    break;
            }
            if (pos == start || pos >= n)
                return false;
            const ushort after = d[pos].unicode();
            if (!isXmlSpace(after) && after != '=')
                return false;
            const int nameSize = pos - start;
            // Prefixes are looked up among the root's declarations alone, so a declaration further
            // down makes the fast reader give up.
            if (nameSize >= 5 && d[start] == QLatin1Char('x') && d[start + 1] == QLatin1Char('m') &&
                d[start + 2] == QLatin1Char('l') && d[start + 3] == QLatin1Char('n') &&
                d[start + 4] == QLatin1Char('s'))
                return false;
            int valueStart = 0;
            if (!quotedAttributeValue(d, n, pos, &valueStart))
                return false;
            bool plain = true;
            for (int i = valueStart; i < pos; ++i) {
                const ushort u = d[i].unicode();
                if (u < 0x20 || u == '&' || u == '<' || u >= 0xD800) {
                    plain = false;
                    break;
                }
            }
            const QStringRef raw(&xml, valueStart, pos - valueStart);
            // Checked at once, so that value() can't give a null string for an attribute that was
            // accepted.
            if (!plain && plainText(raw, true).isNull())
                return false;
            ++pos;
            // Duplicate names are not well-formed XML, and the XML reader is left to report them.
            for (const Attr &a : out) {
                if (a.name.size() == nameSize && sameChars(a.name.unicode(), d + start, nameSize))
                    return false;
            }
            out.append({QStringRef(&xml, start, nameSize), raw, plain});
        }
    };
    auto text = [&](QString *out) {
        const int start = pos;
        // Stops at the next tag, whatever it is. A comment or CDATA section within the text makes
        // the end tag test that follows fail, and so leads to the XML reader.
        while (pos < n && d[pos] != QLatin1Char('<'))
            ++pos;
        *out = plainText(xml.midRef(start, pos - start), false);
        return !out->isNull();
    };
    // Turns "x14ac:dyDescent" into its qualified name, the local name "dyDescent" and the address
    // the root declares for the prefix. An undeclared prefix makes the reading fail; a name
    // without a prefix has an empty address.
    auto toAttribute = [&](const Attr &a, XmlAttribute *out) {
        const int colon = a.name.indexOf(QLatin1Char(':'));
        QString uri;
        if (colon >= 0) {
            const QStringRef prefix = a.name.left(colon);
            if (prefix == QLatin1String("xml")) {
                uri = QStringLiteral("http://www.w3.org/XML/1998/namespace");
            } else {
                for (const XmlNamespace &ns : qAsConst(m_rootNamespaces)) {
                    if (ns.prefix == prefix)
                        uri = ns.uri;
                }
                if (uri.isEmpty())
                    return false;
            }
        }
        *out = {a.name.toString(), colon >= 0 ? a.name.mid(colon + 1).toString() : a.name.toString(), uri,
                a.value()};
        return true;
    };
    static const struct {
        const char *text;
        int size;
        Cell::TypeText code;
    } typeTexts[] = {{"inlineStr", 9, Cell::TextInline}, {"n", 1, Cell::TextN}, {"s", 1, Cell::TextS},
                     {"b", 1, Cell::TextB},                {"e", 1, Cell::TextE}, {"str", 3, Cell::TextStr},
                     {"d", 1, Cell::TextD}};

    QVarLengthArray<Attr, 8> attrs;
    // Rows mostly have the properties of the row before them: they share its list.
    QVarLengthArray<Attr, 8> rowRaw;
    QVarLengthArray<Attr, 8> lastRowRaw;
    XmlAttributes rowAttributes;
    int lastRow = 0;
    for (;;) {
        skipSpace();
        if (at(dataName, true)) {
            // at() has moved past "</" and the name. Going back by the name's length plus 2 gives
            // the position of the "<", from which endTag() then checks the complete tag.
            pos -= dataName.size() + 2;
            *closeStart = pos;
            return endTag(dataName);
        }
        bool selfClosing = false;
        if (!at(rowName, false) || !attributes(attrs, &selfClosing))
            return false;
        // A row without a number follows the one before it.
        int row = lastRow + 1;
        rowRaw.clear();
        for (const Attr &a : attrs) {
            if (isLetterName(a.name, 'r')) {
                bool ok = false;
                // ok stays false for a value that is not plain, so that case ends in the refusal
                // below too.
                row = a.plain ? plainNumber(a.raw, &ok) : 0;
                if (!ok)
                    return false;
            } else if (a.name != QLatin1String("spans")) {
                rowRaw.append(a);
            }
        }
        // Rows must ascend strictly. The insertions at constEnd() count on it, and it also refuses
        // duplicate rows and row 0.
        if (row <= lastRow || row > CellReference::MaxRow)
            return false;
        lastRow = row;
        // Compared as written and in the same order, which costs less than building the list. A
        // mere change of order builds a new list, which does no harm.
        bool same = rowRaw.size() == lastRowRaw.size();
        for (int i = 0; same && i < rowRaw.size(); ++i)
            same = rowRaw[i].name == lastRowRaw[i].name && rowRaw[i].raw == lastRowRaw[i].raw;
        if (!same) {
            XmlAttributes list;
            list.reserve(rowRaw.size());
            for (const Attr &a : rowRaw) {
                XmlAttribute attribute;
                if (!toAttribute(a, &attribute))
                    return false;
                list.append(attribute);
            }
            rowAttributes = list;
            lastRowRaw = rowRaw;
        }
        // Rows without properties get no record in m_rows and cost nothing against the limit.
        if (!rowAttributes.isEmpty()) {
            if (!addCells(1))
                return false;
            m_rows.insert(m_rows.constEnd(), row, rowAttributes);
        }
        if (selfClosing)
            continue;
        QMap<int, Cell> cells;
        int column = 0;
        for (;;) {
            skipSpace();
            if (endTag(rowName))
                break;
            bool cellClosed = false;
            if (!at(cName, false) || !attributes(attrs, &cellClosed) || !addCells(1))
                return false;
            Cell cell;
            int col = column + 1;
            for (const Attr &a : attrs) {
                // The code below reads these three from the raw text, so a reference within them
                // has to go to the XML reader.
                if ((isLetterName(a.name, 'r') || isLetterName(a.name, 't') || isLetterName(a.name, 's')) &&
                    !a.plain)
                    return false;
                if (isLetterName(a.name, 'r')) {
                    // Column letters, then the row's digits.
                    int i = 0;
                    int letters = 0;
                    int number = 0;
                    const int size = a.raw.size();
                    // Letters are digits in base 26 from A = 1: "AB12" gives 1 * 26 + 2 = 28 for
                    // the column and 12 for the row. Reading up to 4 letters and 8 digits lets a
                    // name that is too long be noticed without overflowing an int.
                    for (; i < size && letters < 4; ++i, ++letters) {
                        const ushort u = a.raw.at(i).unicode();
                        if (u < 'A' || u > 'Z')
                            break;
                        number = number * 26 + (u - 'A' + 1);
                    }
                    int digits = 0;
                    int refRow = 0;
                    for (; i < size && digits < 8; ++i, ++digits) {
                        const ushort u = a.raw.at(i).unicode();
                        if (u < '0' || u > '9')
                            break;
                        refRow = refRow * 10 + (u - '0');
                    }
                    // The whole text must have been used, and the row in the reference must be the
                    // row the cell stands in.
                    if (i != size || letters == 0 || letters > 3 || digits == 0 || refRow != row ||
                        number > CellReference::MaxColumn)
                        return false;
                    col = number;
                } else if (isLetterName(a.name, 't')) {
                    for (const auto &tt : typeTexts) {
                        if (a.raw.size() == tt.size && a.raw == QLatin1String(tt.text, tt.size)) {
                            cell.m_typeText = tt.code;
                            break;
                        }
                    }
                    // An unknown type is kept as an attribute, so its text is not lost;
                    // settleType() then treats the cell as one without a type.
                    if (cell.m_typeText == Cell::NoTypeText)
                        cell.m_attributes.append(
                            {QStringLiteral("t"), QStringLiteral("t"), QString(), a.raw.toString()});
                } else {
                    bool ok = false;
                    // Goes into m_style only when the number has the same text when written again:
                    // digits alone, no leading zero, fewer than 10 characters. "0" and "15"
                    // qualify; "05" stays an ordinary attribute, as do attributes with other
                    // names.
                    bool canonical = isLetterName(a.name, 's') && cell.m_style < 0 && !a.raw.isEmpty() &&
                                     a.raw.size() < 10 &&
                                     (a.raw.size() == 1 || a.raw.at(0) != QLatin1Char('0'));
                    for (const QChar ch : a.raw)
                        canonical = canonical && ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
                    const int style = canonical ? plainNumber(a.raw, &ok) : -1;
                    if (ok && style >= 0) {
                        cell.m_style = style;
                    } else {
                        XmlAttribute attribute;
                        if (!toAttribute(a, &attribute))
                            return false;
                        cell.m_attributes.append(attribute);
                    }
                }
            }
            // Columns must ascend strictly, which refuses duplicates and makes the insertion at
            // constEnd() right.
            if (col <= column || col > CellReference::MaxColumn)
                return false;
            column = col;
            QString inlineText;
            while (!cellClosed) {
                skipSpace();
                if (endTag(cName))
                    break;
                bool closed = false;
                if (at(vName, false)) {
                    if (!attributes(attrs, &closed) || !attrs.isEmpty())
                        return false;
                    cell.m_hasValueElement = true;
                    cell.m_text = QLatin1String("");
                    if (!closed && (!text(&cell.m_text) || !endTag(vName)))
                        return false;
                } else if (at(fName, false)) {
                    if (!attributes(attrs, &closed))
                        return false;
                    cell.m_hasFormula = true;
                    for (const Attr &a : attrs) {
                        XmlAttribute attribute;
                        if (!toAttribute(a, &attribute))
                            return false;
                        cell.m_formulaAttributes.append(attribute);
                    }
                    cell.m_formula = QLatin1String("");
                    if (!closed && (!text(&cell.m_formula) || !endTag(fName)))
                        return false;
                } else if (at(isName, false)) {
                    // Takes an inline text made of a single plain "t" element in a cell typed as
                    // inline. Formatted runs and other forms need their XML kept, which loadCell()
                    // does.
                    if (cell.m_typeText != Cell::TextInline || !attributes(attrs, &closed) ||
                        !attrs.isEmpty() || closed)
                        return false;
                    skipSpace();
                    if (!at(tName, false) || !attributes(attrs, &closed))
                        return false;
                    for (const Attr &a : attrs) {
                        if (a.name != QLatin1String("xml:space"))
                            return false;
                    }
                    if (!closed && (!text(&inlineText) || !endTag(tName)))
                        return false;
                    skipSpace();
                    if (!endTag(isName))
                        return false;
                } else {
                    return false;
                }
            }
            // Fails for a shared string that does not exist. The second reading by the XML reader
            // then meets the same cell and words the error.
            if (!settleType(cell, inlineText, sharedStrings))
                return false;
            cells.insert(cells.constEnd(), col, cell);
        }
        // A row without cells gets no entry in m_cells. Its first and last column are enough to
        // widen the used range, since the keys are sorted.
        if (!cells.isEmpty()) {
            m_cells.insert(m_cells.constEnd(), row, cells);
            widen(row, cells.firstKey());
            widen(row, cells.lastKey());
        }
    }
}

// Undoes a reading that was given up, so that the next one starts from an empty sheet. The
// workbook's count goes back to its value before the sheet; otherwise the cells read twice would
// count twice. Prefix and root data are not cleared, since loadXml() sets them anew.
void Worksheet::clearLoaded(qint64 cellsBefore)
{
    m_children.clear();
    m_cells.clear();
    m_rows.clear();
    m_merged.clear();
    m_mergeHeight = 1;
    m_kept.clear();
    m_dimension = CellRange();
    m_formulaReach = 0;
    m_otherSheetFormulas = false;
    if (m_workbook)
        m_workbook->m_cellCount = cellsBefore;
}

bool Worksheet::load(const QString &xml, const QStringList &sharedStrings, const QString &partName,
                     QString *error)
{
    // Remembered so that a second reading can start from the same count.
    const qint64 cellsBefore = m_workbook ? m_workbook->m_cellCount : 0;
    m_overLimit = false;
    m_loadedSize = xml.size();
    // A sheet with more cell elements than the workbook may still take is refused before it
    // costs any memory.
    if (m_workbook) {
        // Includes the sheet's prefix, if it has one by now, and is the text each cell element
        // begins with.
        const QString tag = QLatin1Char('<') + q(QStringLiteral("c"));
        qint64 tags = 0;
        // A text too short to hold that many cells, each at least "<c/>", is not searched.
        const bool fits = cellsBefore + xml.size() / (tag.size() + 2) <= Workbook::maxCells();
        const QStringView text(xml);
        // A text of 8,000,000 characters can hold 2,000,000 cells of 4 characters each. With the
        // default limit and no cells counted before, it fits, and last becomes 0 so that the loop
        // does not run.
        const int last = fits ? 0 : xml.size() - tag.size();
        const QChar *d = xml.constData();
        for (int at = 0; at < last; ++at) {
            // The first two characters are compared directly, which rules out most places before
            // the full comparison. As at is below last, the character after the tag lies within
            // the text.
            if (d[at] != QLatin1Char('<') || d[at + 1] != tag.at(1) || text.mid(at, tag.size()) != tag)
                continue;
            const ushort next = d[at + tag.size()].unicode();
            // Keeps elements whose names merely begin with "c", such as "<cols", out of the count.
            if (isXmlSpace(next) || next == '/' || next == '>')
                ++tags;
        }
        if (cellsBefore + tags > Workbook::maxCells()) {
            *error = tooManyCells();
            return false;
        }
    }
    // Where the cell table lies: read by the fast reader, the rest by the XML reader.
    int tagStart = -1;
    int tagEnd = -1;
    // The fast reader needs the root element's prefix and namespaces: the XML reader reads the
    // root's start tag alone here. Where the table's start tag lies is found in the text; the
    // XML reader checks it when it reads the rest.
    const int guess = xml.indexOf(QLatin1String("sheetData"));
    const int guessEnd = guess < 0 ? -1 : xml.indexOf(QLatin1Char('>'), guess);
    // A table closed in its own tag holds no rows, so there is nothing for the fast reader to do.
    if (guessEnd > 0 && xml.at(guessEnd - 1) != QLatin1Char('/')) {
        // The text is cut off behind the table's start tag. Errors don't matter here, because
        // loadXml() reads the root again.
        const QString head = xml.left(guessEnd + 1);
        Xml::Scanner scanner(head);
        QXmlStreamReader &r = scanner.reader();
        bool root = false;
        while (!scanner.atEnd() && !root) {
            if (scanner.next() == QXmlStreamReader::StartElement) {
                m_prefix = r.prefix().toString();
                m_rootNamespaces = Xml::namespaces(r);
                root = true;
            }
        }
        // Walks back from the name to the "<". For "<x:sheetData", guess is at the "s", p first at
        // the colon, prefixStart ends at the "x" and p at the "<".
        int p = guess - 1;
        int prefixStart = guess;
        if (p > 0 && xml.at(p) == QLatin1Char(':')) {
            prefixStart = p;
            while (prefixStart > 0 && isNameChar(xml.at(prefixStart - 1).unicode()))
                --prefixStart;
            p = prefixStart - 1;
        }
        // 9 is the length of "sheetData".
        const int nameEnd = guess + 9;
        const ushort after = nameEnd < xml.size() ? xml.at(nameEnd).unicode() : 0;
        // The word was found by a plain search and could stand in a text or in a longer name. It
        // counts when a "<" and the root's own prefix come before it and the name ends right after
        // it.
        if (root && p >= 0 && xml.at(p) == QLatin1Char('<') &&
            xml.midRef(prefixStart, qMax(0, guess - 1 - prefixStart)) == m_prefix &&
            (isXmlSpace(after) || after == '>' || after == '/')) {
            tagStart = p;
            tagEnd = guessEnd + 1;
        }
    }
    int closeStart = -1;
    if (tagStart >= 0 && fastLoadSheetData(xml, tagEnd, sharedStrings, &closeStart)) {
        // The merged ranges are taken out of the rest too when they are in their plain form.
        PlainMerges merges;
        const bool fastMerges = readPlainMerges(xml, closeStart, m_prefix, &merges);
        // The rest is the sheet with an emptied cell table: the start tag is followed directly by
        // the end tag. loadXml() can read it like a complete sheet, without walking through the
        // cells again.
        QString rest = xml.left(tagEnd);
        int expectedMergeStart = -1;
        if (fastMerges) {
            rest += xml.midRef(closeStart, merges.contentStart - closeStart);
            // Where the merge element's tag must lie in rest. With tagEnd 500, closeStart 90500
            // and the tag at 90512, this gives 500 + 90512 - 90500 = 512.
            expectedMergeStart = tagEnd + merges.tagStart - closeStart;
            rest += xml.midRef(merges.contentEnd);
        } else {
            rest += xml.midRef(closeStart);
        }
        QString restError;
        int dataStart = -1;
        int mergeStart = -1;
        // The XML reader has to confirm what the text search assumed: the table and the merge
        // element start where they were found, and no merged range is left besides those taken
        // out. Otherwise the result is dropped, restError with it, and the whole text is read
        // again. This call also unshares and notes the formulas of the cells already loaded.
        if (loadXml(rest, sharedStrings, partName, &restError, &dataStart, &mergeStart) &&
            dataStart == tagStart &&
            (!fastMerges || (mergeStart == expectedMergeStart && m_merged.empty()))) {
            // Comes after loadXml(), which reads the emptied merge element and so leaves m_merged
            // empty.
            if (fastMerges)
                setMerges(std::move(merges.ranges));
            return true;
        }
    }
    // A second reading would run into the same limit, so the error is given right away.
    if (m_overLimit) {
        *error = tooManyCells();
        return false;
    }
    clearLoaded(cellsBefore);
    int dataStart = -1;
    return loadXml(xml, sharedStrings, partName, error, &dataStart);
}

// Walks through the root's children and adds an entry to m_children for each, in order: parsed
// into members of its own or kept as raw text. *dataStart must come in as -1 and receives the
// position of the cell table's start tag, or -2 when the tag is not a plain one or there is more
// than one table. mergeStart, if given, works the same way for the merged ranges.
bool Worksheet::loadXml(const QString &xml, const QStringList &sharedStrings, const QString &partName,
                        QString *error, int *dataStart, int *mergeStart)
{
    Xml::Scanner scanner(xml);
    QXmlStreamReader &r = scanner.reader();
    bool root = false;
    bool finished = false;
    while (!scanner.atEnd() && !finished) {
        const QXmlStreamReader::TokenType t = scanner.next();
        if (t == QXmlStreamReader::StartElement && !root) {
            if (r.name() != QLatin1String("worksheet")) {
                *error = QStringLiteral("%1: not a worksheet").arg(partName);
                return false;
            }
            root = true;
            m_prefix = r.prefix().toString();
            m_rootName = r.qualifiedName().toString();
            m_rootNamespaces = Xml::namespaces(r);
            m_rootAttributes = Xml::attributes(r);
        } else if (t == QXmlStreamReader::StartElement) {
            const QString name = r.name().toString();
            const int start = scanner.elementStart();
            Child child;
            child.name = name;
            if (name == QLatin1String("sheetData")) {
                child.kind = Child::SheetData;
                // Where the table's start tag lies, when it is the plain one the fast reader reads.
                const bool plain =
                    r.prefix() == m_prefix && Xml::namespaces(r).isEmpty() && !scanner.selfClosing();
                *dataStart = *dataStart == -1 && plain ? start : -2;
                if (!loadSheetData(scanner, sharedStrings, error)) {
                    if (error->isEmpty() || scanner.hasError())
                        *error = scanner.errorString(partName);
                    return false;
                }
            } else if (name == QLatin1String("mergeCells")) {
                child.kind = Child::MergeCells;
                if (mergeStart) {
                    const bool plain = r.prefix() == m_prefix && Xml::namespaces(r).isEmpty();
                    *mergeStart = *mergeStart == -1 && plain ? start : -2;
                }
                loadMergeCells(scanner);
            } else if (name == QLatin1String("dimension")) {
                child.kind = Child::Dimension;
                // The stored range is not read, since widen() builds it from the cells.
                scanner.skipElement();
            } else if (isKeptElement(2, name)) {
                child.kind = Child::Kept;
                loadKeptElement(r);
            } else if (name == QLatin1String("sheetViews")) {
                child.kind = Child::SheetViews;
                // The views stay as text. Only the place and the attributes of the first sheetView
                // tag are noted, so that the tag can be found again within child.xml.
                int depth = 1;
                while (depth > 0 && !scanner.atEnd()) {
                    const QXmlStreamReader::TokenType vt = scanner.next();
                    if (vt == QXmlStreamReader::StartElement) {
                        ++depth;
                        // Depth 2 is a direct child of the views element, and the test on
                        // viewStart keeps the first such view.
                        if (depth == 2 && child.viewStart < 0 && r.name() == QLatin1String("sheetView")) {
                            // Made relative to the element's start, because child.xml begins
                            // there.
                            child.viewStart = scanner.elementStart() - start;
                            child.viewEnd = scanner.tokenEnd() - start;
                            child.viewSelfClosing = scanner.selfClosing();
                            child.viewName = r.qualifiedName().toString();
                            child.viewAttributes = Xml::attributes(r);
                            // Declarations made on the view itself stay with it.
                            for (const XmlNamespace &ns : Xml::namespaces(r))
                                child.viewAttributes.prepend(
                                    {ns.prefix.isEmpty() ? QStringLiteral("xmlns")
                                                         : QStringLiteral("xmlns:") + ns.prefix,
                                     QStringLiteral("xmlns"), QStringLiteral("xmlns"), ns.uri});
                        }
                    } else if (vt == QXmlStreamReader::EndElement) {
                        --depth;
                    }
                }
                child.xml = xml.mid(start, scanner.tokenEnd() - start);
            } else {
                child.kind = Child::Raw;
                const int end = scanner.skipElement();
                child.xml = xml.mid(start, end - start);
            }
            // After a reading error the child may be incomplete, so it is not recorded; the error
            // is reported below the loop.
            if (scanner.hasError())
                break;
            m_children.append(child);
        } else if (t == QXmlStreamReader::EndElement && root) {
            // The branches above read their elements to the end, so an end tag met here is the
            // root's.
            finished = true;
        }
    }
    if (scanner.hasError()) {
        *error = scanner.errorString(partName);
        return false;
    }
    // The text ended without an error being reported and without the root's end tag.
    if (!finished) {
        *error = QStringLiteral("%1: the worksheet ends early").arg(partName);
        return false;
    }
    // Must come before the formulas are noted: members of a shared formula get their own text
    // here, and noteFormula() needs that text to work out the reach.
    unshareFormulas();
    for (auto row = m_cells.constBegin(); row != m_cells.constEnd(); ++row) {
        for (auto it = row->constBegin(); it != row->constEnd(); ++it) {
            if (it->m_hasFormula && !it->m_formula.isEmpty())
                noteFormula(row.key(), it->m_formula);
        }
    }
    return true;
}

// Takes cells or row records from the workbook's allowance before they are created; a negative
// count gives them back. A sheet without a workbook has no limit.
bool Worksheet::addCells(qint64 count)
{
    if (!m_workbook)
        return true;
    // Filling the allowance exactly is accepted: with 1,999,995 of 2,000,000 used, 5 more pass and
    // 6 do not. m_overLimit tells load() that the limit, not the form of the text, ended the
    // reading.
    if (m_workbook->m_cellCount + count > Workbook::maxCells()) {
        m_overLimit = true;
        return false;
    }
    m_workbook->m_cellCount += count;
    return true;
}

QString Worksheet::tooManyCells() const
{
    return QStringLiteral(
               "sheet \"%1\": the workbook holds more than %2 cells and rows, the most that can be loaded")
        .arg(m_name)
        .arg(Workbook::maxCells());
}

// The tolerant counterpart of fastLoadSheetData(): unknown elements are skipped instead of ending
// the reading. It expects the scanner on the table's start tag and leaves it on the end tag.
bool Worksheet::loadSheetData(Xml::Scanner &scanner, const QStringList &sharedStrings, QString *error)
{
    QXmlStreamReader &r = scanner.reader();
    int lastRow = 0;
    while (!scanner.atEnd()) {
        const QXmlStreamReader::TokenType t = scanner.next();
        if (t == QXmlStreamReader::EndElement)
            return true; // end of sheetData
        if (t != QXmlStreamReader::StartElement)
            continue;
        if (r.name() != QLatin1String("row")) {
            scanner.skipElement();
            continue;
        }
        XmlAttributes attrs;
        int row = lastRow + 1;
        QStringRef rText;
        // Held in a variable because rText points into it and is used after the loop.
        const QXmlStreamAttributes rowAttributes = r.attributes();
        for (const QXmlStreamAttribute &a : rowAttributes) {
            if (a.isDefault())
                continue;
            if (a.namespaceUri().isEmpty() && a.name() == QLatin1String("r"))
                rText = a.value();
            else if (!(a.namespaceUri().isEmpty() && a.name() == QLatin1String("spans")))
                attrs.append({a.qualifiedName().toString(), a.name().toString(), a.namespaceUri().toString(),
                              a.value().toString()});
        }
        // toInt() gives 0 for a text that is no number, and the next test refuses that, as it does
        // a row that does not follow the last one.
        if (!rText.isNull())
            row = rText.toInt();
        if (row <= lastRow || row > CellReference::MaxRow) {
            *error = QStringLiteral("bad row number \"%1\" in sheet \"%2\"").arg(rText.toString(), m_name);
            return false;
        }
        lastRow = row;
        if (!attrs.isEmpty()) {
            if (!addCells(1)) {
                *error = tooManyCells();
                return false;
            }
            m_rows.insert(m_rows.constEnd(), row, attrs);
        }
        QMap<int, Cell> cells;
        int column = 0;
        while (!scanner.atEnd()) {
            const QXmlStreamReader::TokenType ct = scanner.next();
            if (ct == QXmlStreamReader::EndElement)
                break; // end of row
            if (ct != QXmlStreamReader::StartElement)
                continue;
            if (r.name() != QLatin1String("c")) {
                scanner.skipElement();
                continue;
            }
            // Counted before the cell is read, so a sheet over the limit stops here and not after
            // its cells took memory.
            if (!addCells(1)) {
                *error = tooManyCells();
                return false;
            }
            if (!loadCell(scanner, row, &column, sharedStrings, &cells, error))
                return false;
        }
        if (!cells.isEmpty()) {
            m_cells.insert(m_cells.constEnd(), row, cells);
            widen(row, cells.firstKey());
            widen(row, cells.lastKey());
        }
    }
    // Reached when the text ends inside the table. *error may still be empty then, and loadXml()
    // fills it from the scanner.
    return false;
}

// Turns the written type and the raw value into the cell's final type and text; both readers end
// here, so that they agree. It expects the content of "v" in m_text and returns false just for a
// shared string index that is no number or out of range.
bool Worksheet::settleType(Cell &cell, const QString &inlineText, const QStringList &sharedStrings)
{
    if (cell.m_typeText == Cell::TextInline) {
        cell.m_type = Cell::Type::InlineString;
        cell.m_text = FormulaText::decodeEscapes(inlineText);
        return true;
    }
    // Without a value the type says nothing: a cell marked "s" that has no "v" stays blank instead
    // of being refused.
    if (!cell.m_hasValueElement)
        return true; // stays blank
    switch (cell.m_typeText) {
    case Cell::TextS: {
        bool ok = false;
        const int index = cell.m_text.trimmed().toInt(&ok);
        if (!ok || index < 0 || index >= sharedStrings.size())
            return false;
        cell.m_type = Cell::Type::SharedString;
        cell.m_stringIndex = index;
        // The text is looked up once, so reading the cell needs no table, and the index is kept
        // beside it.
        cell.m_text = sharedStrings.at(index);
        break;
    }
    case Cell::TextStr:
        cell.m_type = Cell::Type::FormulaString;
        break;
    case Cell::TextB:
        cell.m_type = Cell::Type::Boolean;
        break;
    case Cell::TextE:
        cell.m_type = Cell::Type::Error;
        break;
    case Cell::TextD:
        cell.m_type = Cell::Type::Date;
        break;
    // No type, "n" and unknown types all mean a number.
    default:
        cell.m_type = Cell::Type::Number;
    }
    return true;
}

// Reads one cell from its start tag to its end tag and appends it to cells. *column is the last
// column used in the row, and it moves on to this cell's.
bool Worksheet::loadCell(Xml::Scanner &scanner, int row, int *column, const QStringList &sharedStrings,
                         QMap<int, Cell> *cells, QString *error)
{
    QXmlStreamReader &r = scanner.reader();
    const QString &text = scanner.text();
    Cell cell;
    QStringRef ref;
    QStringRef typeText;
    const QXmlStreamAttributes attributes = r.attributes(); // the references below point into it
    for (const QXmlStreamAttribute &a : attributes) {
        if (a.isDefault())
            continue;
        if (a.namespaceUri().isEmpty()) {
            const QStringRef name = a.name();
            if (name == QLatin1String("r")) {
                ref = a.value();
                continue;
            }
            if (name == QLatin1String("t")) {
                typeText = a.value();
                continue;
            }
            if (name == QLatin1String("s") && cell.m_style < 0) {
                bool ok = false;
                const int style = a.value().toInt(&ok);
                // Accepted as m_style only if the number gives the same text again; "05" and "+5"
                // do not, and stay attributes as they were written.
                if (ok && style >= 0 && QString::number(style) == a.value()) {
                    cell.m_style = style;
                    continue;
                }
            }
        }
        cell.m_attributes.append({a.qualifiedName().toString(), a.name().toString(),
                                  a.namespaceUri().toString(), a.value().toString()});
    }
    // A cell without a reference takes the column after the previous one.
    int col = *column + 1;
    if (!ref.isNull()) {
        const CellReference cr{QStringView(ref)};
        if (!cr.isValid() || cr.row() != row) {
            *error = QStringLiteral("bad cell reference \"%1\" in sheet \"%2\"").arg(ref.toString(), m_name);
            return false;
        }
        col = cr.column();
    }
    // Columns must ascend, so a column that appears twice in a row is an error. The insertion at
    // constEnd() below depends on this order.
    if (col <= *column || col > CellReference::MaxColumn) {
        *error = QStringLiteral("bad cell position in row %1 of sheet \"%2\"").arg(row).arg(m_name);
        return false;
    }
    *column = col;
    static const struct {
        const char *text;
        int size;
        Cell::TypeText code;
    } typeTexts[] = {{"inlineStr", 9, Cell::TextInline}, {"n", 1, Cell::TextN}, {"s", 1, Cell::TextS},
                     {"b", 1, Cell::TextB},                {"e", 1, Cell::TextE}, {"str", 3, Cell::TextStr},
                     {"d", 1, Cell::TextD}};
    if (!typeText.isNull()) {
        for (const auto &tt : typeTexts) {
            if (typeText == QLatin1String(tt.text)) {
                cell.m_typeText = tt.code;
                break;
            }
        }
        if (cell.m_typeText == Cell::NoTypeText) // not a type the format knows: kept as it was
            cell.m_attributes.append(
                {QStringLiteral("t"), QStringLiteral("t"), QString(), typeText.toString()});
    }
    QString inlineText;
    while (!scanner.atEnd()) {
        const QXmlStreamReader::TokenType t = scanner.next();
        if (t == QXmlStreamReader::EndElement)
            break; // end of c
        if (t != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = r.name();
        if (name == QLatin1String("v")) {
            cell.m_hasValueElement = true;
            cell.m_text = r.readElementText(QXmlStreamReader::SkipChildElements);
        } else if (name == QLatin1String("f")) {
            cell.m_hasFormula = true;
            cell.m_formulaAttributes = Xml::attributes(r);
            cell.m_formula = r.readElementText(QXmlStreamReader::SkipChildElements);
        } else if (name == QLatin1String("is")) {
            const int start = scanner.elementStart();
            // Joins the texts of the "t" elements: two runs holding "ab" and "cd" give "abcd".
            // Those inside "rPh" are left out, as they are pronunciation hints and not part of the
            // cell's text. An element other than a direct plain "t" marks the text as rich.
            int depth = 1;
            int phonetic = 0;
            bool rich = false;
            while (depth > 0 && !scanner.atEnd()) {
                const QXmlStreamReader::TokenType it = scanner.next();
                if (it == QXmlStreamReader::StartElement) {
                    ++depth;
                    if (r.name() == QLatin1String("rPh")) {
                        ++phonetic;
                        rich = true;
                    } else if (r.name() == QLatin1String("t") && phonetic == 0) {
                        inlineText += r.readElementText(QXmlStreamReader::SkipChildElements);
                        // readElementText() has read the end tag as well, so the level counted
                        // above is taken back here.
                        --depth;
                    } else {
                        rich = true;
                    }
                } else if (it == QXmlStreamReader::EndElement) {
                    --depth;
                    if (r.name() == QLatin1String("rPh"))
                        --phonetic;
                }
            }
            if ((rich || cell.m_typeText != Cell::TextInline) && !cell.m_richInline) {
                // The plain text can't hold the formatting, so the element is kept as it was
                // written. It goes in front of the other kept children. A text element in a cell
                // of another type is kept the same way.
                cell.m_extraXml.prepend(text.mid(start, scanner.tokenEnd() - start));
                cell.m_richInline = true;
            }
        } else {
            const int start = scanner.elementStart();
            const int end = scanner.skipElement();
            // Children not known here are collected as text in their order.
            cell.m_extraXml += text.midRef(start, end - start);
        }
    }
    // No message is set here; loadXml() takes it from the scanner.
    if (scanner.hasError())
        return false;

    if (!settleType(cell, inlineText, sharedStrings)) {
        *error = QStringLiteral("cell %1 of sheet \"%2\" names a missing shared string")
                     .arg(CellReference(row, col).toString(), m_name);
        return false;
    }
    cells->insert(cells->constEnd(), col, cell);
    return true;
}

void Worksheet::loadMergeCells(Xml::Scanner &scanner)
{
    QXmlStreamReader &r = scanner.reader();
    int depth = 1;
    while (depth > 0 && !scanner.atEnd()) {
        const QXmlStreamReader::TokenType t = scanner.next();
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            if (r.name() == QLatin1String("mergeCell")) {
                CellRange range;
                const QXmlStreamAttributes attributes = r.attributes();
                for (const QXmlStreamAttribute &a : attributes) {
                    if (a.name() == QLatin1String("ref")) {
                        range = CellRange(QStringView(a.value()));
                        break;
                    }
                }
                // A missing or unreadable "ref" leaves the range invalid, and it is passed over
                // without an error.
                if (range.isValid()) {
                    m_merged.push_back(range);
                    m_mergeHeight = qMax(m_mergeHeight, range.rowCount());
                }
            }
        } else if (t == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // Sorts the ranges, since a sheet may list them in another order than the binary searches
    // need.
    setMerges(std::move(m_merged));
}

// Replaces the ranges and sets up what the lookups rely on: row order and a height bound of at
// least 1 that covers the tallest range. Ranges from a loaded sheet that overlap are not refused
// here, unlike in mergeCells().
void Worksheet::setMerges(std::vector<CellRange> ranges)
{
    m_merged = std::move(ranges);
    m_mergeHeight = 1;
    for (const CellRange &range : m_merged)
        m_mergeHeight = qMax(m_mergeHeight, range.rowCount());
    std::sort(m_merged.begin(), m_merged.end(), mergeOrder);
    // unique() drops equal ranges that stand next to each other after sorting.
    m_merged.erase(std::unique(m_merged.begin(), m_merged.end()), m_merged.end());
}

// Shared formulas become a formula of their own in each cell, so that cells can move freely.
void Worksheet::unshareFormulas()
{
    // The cell of a shared group that carries the formula's text. The others name it by the
    // group's "si" and have to be worked out from their distance to it.
    struct Master {
        int row;
        int column;
        QString formula;
    };
    // Filled in a pass of its own, so that a member is resolved wherever it lies in relation to
    // its master.
    QHash<QString, Master> masters;
    for (auto row = m_cells.begin(); row != m_cells.end(); ++row) {
        for (auto it = row->begin(); it != row->end(); ++it) {
            const Cell &c = it.value();
            if (c.m_hasFormula &&
                Xml::attribute(c.m_formulaAttributes, QStringLiteral("t")) == QLatin1String("shared") &&
                !c.m_formula.isEmpty()) {
                const QString si = Xml::attribute(c.m_formulaAttributes, QStringLiteral("si"));
                // If several cells of a group carry a text, the first in row and column order is
                // the master.
                if (!masters.contains(si))
                    masters.insert(si, {row.key(), it.key(), c.m_formula});
            }
        }
    }
    if (masters.isEmpty())
        return;
    for (auto row = m_cells.begin(); row != m_cells.end(); ++row) {
        for (auto it = row->begin(); it != row->end(); ++it) {
            Cell &c = it.value();
            if (!c.m_hasFormula ||
                Xml::attribute(c.m_formulaAttributes, QStringLiteral("t")) != QLatin1String("shared"))
                continue;
            auto m = masters.constFind(Xml::attribute(c.m_formulaAttributes, QStringLiteral("si")));
            // A group without a text anywhere can't be resolved; its cells keep their attributes.
            if (m == masters.constEnd())
                continue;
            // With the master A2*2 in C2, the member in C5 lies 3 rows below and gets A5*2. The
            // master keeps its own text.
            if (m->row != row.key() || m->column != it.key())
                c.m_formula = FormulaText::shifted(m->formula, row.key() - m->row, it.key() - m->column);
            Xml::removeAttribute(c.m_formulaAttributes, QStringLiteral("t"));
            Xml::removeAttribute(c.m_formulaAttributes, QStringLiteral("si"));
            // The range described the group, which no longer exists; left in place, moveCell()
            // would move it along with the cell.
            Xml::removeAttribute(c.m_formulaAttributes, QStringLiteral("ref"));
        }
    }
}

// Finds out whether a formula cell carries a value element, which is its stored result, and stops
// at the first one. An empty value element counts as well.
bool Worksheet::hasCachedResults() const
{
    for (const auto &row : m_cells) {
        for (const Cell &c : row) {
            if (c.m_hasFormula && c.m_hasValueElement)
                return true;
        }
    }
    return false;
}

} // namespace QXlsx
