/*
 * Turns a loaded and edited worksheet back into the XML of its part. save() writes the root tag,
 * the kept elements of position 0 and a fresh dimension, then walks m_children in document order.
 * The cell table and the merged ranges are rebuilt from m_cells, m_rows and m_merged; other
 * children are copied as text, some of them rewritten for inserted rows or for the selected tab.
 * The done flags in save() put both rebuilt parts at a place the schema allows, once, even when
 * the sheet was read without them.
 */
#include "xlsx/CellReference.h"
#include "xlsx/FormulaText.h"
#include "xlsx/Worksheet.h"

#include <QSet>

namespace QXlsx {

namespace {

// Children of a worksheet that come after the merged cells, in schema order.
bool isAfterMergeCells(const QString &name)
{
    // The page-layout names belong here too, so that a Kept child makes save() write pending
    // merged ranges ahead of it, just as a Raw one does.
    static const QSet<QString> names = {
        QStringLiteral("phoneticPr"),       QStringLiteral("conditionalFormatting"),
        QStringLiteral("dataValidations"),  QStringLiteral("hyperlinks"),
        QStringLiteral("printOptions"),     QStringLiteral("pageMargins"),
        QStringLiteral("pageSetup"),        QStringLiteral("headerFooter"),
        QStringLiteral("rowBreaks"),        QStringLiteral("colBreaks"),
        QStringLiteral("customProperties"), QStringLiteral("cellWatches"),
        QStringLiteral("ignoredErrors"),    QStringLiteral("smartTags"),
        QStringLiteral("drawing"),          QStringLiteral("legacyDrawing"),
        QStringLiteral("legacyDrawingHF"),  QStringLiteral("drawingHF"),
        QStringLiteral("picture"),          QStringLiteral("oleObjects"),
        QStringLiteral("controls"),         QStringLiteral("webPublishItems"),
        QStringLiteral("tableParts"),       QStringLiteral("extLst"),
        QStringLiteral("AlternateContent")};
    return names.contains(name);
}

// Children of a worksheet that come after the cell table, in schema order.
bool isAfterSheetData(const QString &name)
{
    // "mergeCells" counts as following the table, so a sheet that has merged ranges but no table
    // element still gets the table first.
    static const QSet<QString> names = {QStringLiteral("sheetCalcPr"),     QStringLiteral("sheetProtection"),
                                        QStringLiteral("protectedRanges"), QStringLiteral("scenarios"),
                                        QStringLiteral("autoFilter"),      QStringLiteral("sortState"),
                                        QStringLiteral("dataConsolidate"), QStringLiteral("customSheetViews"),
                                        QStringLiteral("mergeCells")};
    return names.contains(name) || isAfterMergeCells(name);
}

// Children of a worksheet whose ranges and formulas follow inserted rows.
bool refersToRows(const QString &name)
{
    // Row breaks are missing from this list because they are a kept element, which save() takes
    // from keptXml(1) and not from a child's text.
    return name == QLatin1String("conditionalFormatting") || name == QLatin1String("dataValidations") ||
           name == QLatin1String("hyperlinks") || name == QLatin1String("autoFilter") ||
           name == QLatin1String("extLst");
}

} // namespace

// The parts come out in the order the schema sets for a cell: formula, value, inline text, then
// any extra markup.
void Worksheet::appendCellXml(QString &out, const CellNames &names, int row, int column, const Cell &cell,
                              bool dropResults) const
{
    // Indexed by m_typeText, so the order here must match the numbers stored there: 2 gives "s", 5
    // gives "str".
    static const QLatin1String typeTexts[] = {
        QLatin1String(""),  QLatin1String("n"),   QLatin1String("s"),         QLatin1String("b"),
        QLatin1String("e"), QLatin1String("str"), QLatin1String("inlineStr"), QLatin1String("d")};
    // An inline string is exempt because its text lies outside the value element and is written
    // below regardless; without its type attribute a reader would take the cell for a number.
    const bool dropValue = dropResults && cell.m_hasFormula && cell.m_type != Cell::Type::InlineString;
    out += names.cStart;
    out += CellReference(row, column).toString();
    out += QLatin1Char('"');
    // Style 0 is a real index and is written; a negative one means that the cell names no style.
    if (cell.m_style >= 0) {
        out += QLatin1String(" s=\"");
        out += QString::number(cell.m_style);
        out += QLatin1Char('"');
    }
    if (!cell.m_attributes.isEmpty())
        out += Xml::attributesText(cell.m_attributes);
    // The type describes the value, so it goes when a cached result is dropped, and also when a
    // blank cell has neither formula nor value element left to describe.
    if (!dropValue && cell.m_typeText != Cell::NoTypeText &&
        (cell.m_type != Cell::Type::Blank || cell.m_hasFormula || cell.m_hasValueElement)) {
        out += QLatin1String(" t=\"");
        out += typeTexts[cell.m_typeText];
        out += QLatin1Char('"');
    }
    const bool value = cell.m_hasValueElement && !dropValue;
    const bool inlineText = cell.m_type == Cell::Type::InlineString && !cell.m_richInline;
    // With nothing to put inside, the start tag closes itself: a cell that has just a format
    // becomes <c r="B2" s="3"/>.
    if (!cell.m_hasFormula && !value && !inlineText && cell.m_extraXml.isEmpty()) {
        out += QLatin1String("/>");
        return;
    }
    out += QLatin1Char('>');
    if (cell.m_hasFormula) {
        out += names.fStart;
        if (!cell.m_formulaAttributes.isEmpty())
            out += Xml::attributesText(cell.m_formulaAttributes);
        // A formula may consist of attributes alone, as a follower of a shared formula does, so
        // the element is written even without text.
        if (cell.m_formula.isEmpty()) {
            out += QLatin1String("/>");
        } else {
            out += QLatin1Char('>');
            out += Xml::escapeText(cell.m_formula);
            out += names.fEnd;
        }
    }
    if (value) {
        out += names.v;
        // A shared string is stored as its index in the string table; other types write their own
        // text, which needs escaping.
        if (cell.m_type == Cell::Type::SharedString)
            out += QString::number(cell.m_stringIndex);
        else
            out += Xml::escapeText(cell.m_text);
        out += names.vEnd;
    }
    if (inlineText) {
        out += names.isStart;
        // The spreadsheet's own escapes are applied first and XML escaping last, the reverse of
        // the order in which a reader undoes them.
        out += Xml::escapeText(FormulaText::encodeEscapes(cell.m_text));
        out += names.isEnd;
    }
    out += cell.m_extraXml;
    out += names.cEnd;
}

// Merges two maps sorted by row number, so rows come out ascending whether they have cells,
// properties or both. With cells on rows 1 and 3 and properties on rows 2 and 3, it writes 1, 2
// and 3, and row 2 closes itself.
void Worksheet::appendSheetDataXml(QString &out, bool dropResults) const
{
    CellNames names;
    // The tag pieces are put together once per table rather than once per cell. cStart stops
    // inside the r attribute, where appendCellXml adds the reference and the closing quote; fStart
    // stops before the ">" because formula attributes may follow.
    names.cStart = QLatin1Char('<') + q(QStringLiteral("c")) + QStringLiteral(" r=\"");
    names.cEnd = QStringLiteral("</") + q(QStringLiteral("c")) + QLatin1Char('>');
    names.fStart = QLatin1Char('<') + q(QStringLiteral("f"));
    names.fEnd = QStringLiteral("</") + q(QStringLiteral("f")) + QLatin1Char('>');
    names.v = QLatin1Char('<') + q(QStringLiteral("v")) + QLatin1Char('>');
    names.vEnd = QStringLiteral("</") + q(QStringLiteral("v")) + QLatin1Char('>');
    const QString t = q(QStringLiteral("t"));
    names.isStart = QLatin1Char('<') + q(QStringLiteral("is")) + QLatin1String("><") + t +
                    QStringLiteral(" xml:space=\"preserve\">");
    names.isEnd =
        QStringLiteral("</") + t + QStringLiteral("></") + q(QStringLiteral("is")) + QLatin1Char('>');
    const QString rowStart = QLatin1Char('<') + q(QStringLiteral("row")) + QStringLiteral(" r=\"");
    const QString rowEnd = QStringLiteral("</") + q(QStringLiteral("row")) + QLatin1Char('>');

    out += QLatin1Char('<') + q(QStringLiteral("sheetData")) + QLatin1Char('>');
    auto cells = m_cells.constBegin();
    auto rows = m_rows.constBegin();
    while (cells != m_cells.constEnd() || rows != m_rows.constEnd()) {
        int row;
        if (cells == m_cells.constEnd())
            row = rows.key();
        else if (rows == m_rows.constEnd())
            row = cells.key();
        else
            row = qMin(cells.key(), rows.key());
        out += rowStart;
        // The number comes from the map key, so a row that moves to another key needs no change in
        // its properties.
        out += QString::number(row);
        out += QLatin1Char('"');
        if (rows != m_rows.constEnd() && rows.key() == row) {
            out += Xml::attributesText(rows.value());
            ++rows;
        }
        if (cells != m_cells.constEnd() && cells.key() == row) {
            out += QLatin1Char('>');
            for (auto c = cells->constBegin(); c != cells->constEnd(); ++c)
                appendCellXml(out, names, row, c.key(), c.value(), dropResults);
            out += rowEnd;
            ++cells;
        } else {
            out += QLatin1String("/>");
        }
    }
    out += QStringLiteral("</") + q(QStringLiteral("sheetData")) + QLatin1Char('>');
}

void Worksheet::appendMergeCellsXml(QString &out) const
{
    // The schema wants at least one mergeCell inside mergeCells, so an empty list writes no
    // element.
    if (m_merged.empty())
        return;
    const QString item = QLatin1Char('<') + q(QStringLiteral("mergeCell")) + QStringLiteral(" ref=\"");
    out += QLatin1Char('<') + q(QStringLiteral("mergeCells")) + QStringLiteral(" count=\"");
    out += QString::number(qint64(m_merged.size()));
    out += QLatin1String("\">");
    for (const CellRange &range : m_merged) {
        out += item;
        out += CellReference(range.firstRow(), range.firstColumn()).toString();
        // A range of one cell is written as "B2", not "B2:B2".
        if (range.rowCount() > 1 || range.columnCount() > 1) {
            out += QLatin1Char(':');
            out += CellReference(range.lastRow(), range.lastColumn()).toString();
        }
        out += QLatin1String("\"/>");
    }
    out += QStringLiteral("</") + q(QStringLiteral("mergeCells")) + QLatin1Char('>');
}

QByteArray Worksheet::save(bool tabSelected, bool dropResults) const
{
    // A sheet read from 400000 characters reserves 400000 + 100000 + 4096 = 504096. The upper
    // bound limits just this first reservation; the string can still grow past it.
    QString out;
    // About the text read, and what the fill adds: the text is built without growing it in steps.
    out.reserve(qMin(m_loadedSize + m_loadedSize / 4 + 4096, 64 * 1024 * 1024));
    out += Xml::declaration();
    out += QLatin1Char('<') + m_rootName + Xml::namespacesText(m_rootNamespaces) +
           Xml::attributesText(m_rootAttributes) + QLatin1Char('>');
    out += keptXml(0);
    // The dimension comes from m_dimension, with "A1" for a sheet without cells. The one that was
    // read is skipped in the loop below, or there would be two.
    out += QLatin1Char('<') + q(QStringLiteral("dimension")) + QStringLiteral(" ref=\"") +
           (m_dimension.isValid() ? m_dimension.toString() : QStringLiteral("A1")) + QStringLiteral("\"/>");
    bool sheetDataDone = false;
    bool mergeDone = false;
    bool keptDone = false;
    for (const Child &child : m_children) {
        // The first child that must follow the table forces it out. The SheetData child is left to
        // its own case in the switch.
        if (!sheetDataDone && child.kind != Child::SheetData && isAfterSheetData(child.name)) {
            appendSheetDataXml(out, dropResults);
            sheetDataDone = true;
        }
        // This test must come after the one above: names that follow the merged ranges also follow
        // the table, so the table is already out here. A sheet read with sheetData and pageMargins
        // that gained a merge gets mergeCells between the two.
        if (!mergeDone && child.kind != Child::MergeCells && isAfterMergeCells(child.name)) {
            appendMergeCellsXml(out);
            mergeDone = true;
        }
        switch (child.kind) {
        case Child::Raw:
            out +=
                m_insertions.isEmpty() || !refersToRows(child.name) ? child.xml : insertedRowsXml(child.xml);
            break;
        case Child::SheetViews: {
            const QString selected =
                Xml::attribute(child.viewAttributes, QStringLiteral("tabSelected"), QString());
            const bool isSelected = selected == QLatin1String("1") || selected == QLatin1String("true");
            // The text is copied untouched when no view's start tag was located or when the view
            // already has the wanted state. Both "1" and "true" are valid XML booleans.
            if (child.viewStart < 0 || isSelected == tabSelected) {
                out += child.xml;
                break;
            }
            XmlAttributes attrs = child.viewAttributes;
            if (tabSelected)
                Xml::setAttribute(attrs, QStringLiteral("tabSelected"), QStringLiteral("1"));
            else
                Xml::removeAttribute(attrs, QStringLiteral("tabSelected"));
            // Replaces just the first view's start tag and keeps the text on both sides. In
            // <sheetViews><sheetView tabSelected="1"/></sheetViews> the tag runs from 12 to 40,
            // viewEnd being the position right after it; deselecting leaves <sheetView/> there.
            out += child.xml.leftRef(child.viewStart);
            out += QLatin1Char('<') + child.viewName + Xml::attributesText(attrs) +
                   (child.viewSelfClosing ? QStringLiteral("/>") : QStringLiteral(">"));
            out += child.xml.midRef(child.viewEnd);
            break;
        }
        case Child::SheetData:
            // The flag is also set when an earlier child forced the table out, so a SheetData
            // child found later adds no second one.
            if (!sheetDataDone)
                appendSheetDataXml(out, dropResults);
            sheetDataDone = true;
            break;
        case Child::MergeCells:
            if (!mergeDone)
                appendMergeCellsXml(out);
            mergeDone = true;
            break;
        case Child::Dimension:
            break;
        case Child::Kept:
            // keptXml(1) writes the whole group of page-layout elements where the first of them
            // stood; the others add nothing. A kept "sheetPr" fails this test, having gone out
            // through keptXml(0).
            if (isKeptElement(1, child.name) && !keptDone) {
                out += keptXml(1);
                keptDone = true;
            }
            break;
        }
    }
    // Reached with a flag unset when no child stood for that part or had to follow it. The table
    // still goes before the merged ranges.
    if (!sheetDataDone)
        appendSheetDataXml(out, dropResults);
    if (!mergeDone)
        appendMergeCellsXml(out);
    out += QStringLiteral("</") + m_rootName + QLatin1Char('>');
    return out.toUtf8();
}

} // namespace QXlsx
