#include "xlsx/FormulaText.h"
#include "xlsx/Worksheet.h"
#include "xlsx/XmlBytes.h"

#include <QSet>

#include <cstring>

namespace QXlsx {

namespace {

// Children of a worksheet that come after the merged cells, in schema order.
bool isAfterMergeCells(const QString &name)
{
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
    return name == QLatin1String("conditionalFormatting") || name == QLatin1String("dataValidations") ||
           name == QLatin1String("hyperlinks") || name == QLatin1String("autoFilter") ||
           name == QLatin1String("extLst");
}

} // namespace

void Worksheet::appendCellXml(XmlBytes &out, const CellNames &names, int row, int column, const Cell &cell,
                              bool dropResults) const
{
    static const char *const typeTexts[] = {"", "n", "s", "b", "e", "str", "inlineStr", "d"};
    const bool dropValue = dropResults && cell.m_hasFormula && cell.m_type != Cell::Type::InlineString;
    out.add(names.cStart);
    out.addReference(row, column);
    out.add('"');
    if (cell.m_style >= 0) {
        out.add(" s=\"");
        out.addNumber(cell.m_style);
        out.add('"');
    }
    if (!cell.m_attributes.isEmpty())
        out.addAttributes(cell.m_attributes);
    if (!dropValue && cell.m_typeText != Cell::NoTypeText &&
        (cell.m_type != Cell::Type::Blank || cell.m_hasFormula || cell.m_hasValueElement)) {
        out.add(" t=\"");
        out.add(typeTexts[cell.m_typeText], int(std::strlen(typeTexts[cell.m_typeText])));
        out.add('"');
    }
    const bool value = cell.m_hasValueElement && !dropValue;
    const bool inlineText = cell.m_type == Cell::Type::InlineString && !cell.m_richInline;
    if (!cell.m_hasFormula && !value && !inlineText && cell.m_extraXml.isEmpty()) {
        out.add("/>");
        return;
    }
    out.add('>');
    if (cell.m_hasFormula) {
        out.add(names.fStart);
        if (!cell.m_formulaAttributes.isEmpty())
            out.addAttributes(cell.m_formulaAttributes);
        if (cell.m_formula.isEmpty()) {
            out.add("/>");
        } else {
            out.add('>');
            out.addEscapedText(cell.m_formula);
            out.add(names.fEnd);
        }
    }
    if (value) {
        out.add(names.v);
        if (cell.m_type == Cell::Type::SharedString)
            out.addNumber(cell.m_stringIndex);
        else
            out.addEscapedText(cell.m_text);
        out.add(names.vEnd);
    }
    if (inlineText) {
        out.add(names.isStart);
        out.addEscapedText(FormulaText::encodeEscapes(cell.m_text));
        out.add(names.isEnd);
    }
    out.add(cell.m_extraXml);
    out.add(names.cEnd);
}

void Worksheet::appendSheetDataXml(XmlBytes &out, bool dropResults) const
{
    const auto name = [this](const char *local) { return q(QLatin1String(local)).toUtf8(); };
    CellNames names;
    names.cStart = '<' + name("c") + " r=\"";
    names.cEnd = "</" + name("c") + '>';
    names.fStart = '<' + name("f");
    names.fEnd = "</" + name("f") + '>';
    names.v = '<' + name("v") + '>';
    names.vEnd = "</" + name("v") + '>';
    names.isStart = '<' + name("is") + "><" + name("t") + " xml:space=\"preserve\">";
    names.isEnd = "</" + name("t") + "></" + name("is") + '>';
    const QByteArray rowStart = '<' + name("row") + " r=\"";
    const QByteArray rowEnd = "</" + name("row") + '>';

    out.add('<');
    out.add(name("sheetData"));
    out.add('>');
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
        out.add(rowStart);
        out.addNumber(row);
        out.add('"');
        if (rows != m_rows.constEnd() && rows.key() == row) {
            out.addAttributes(rows.value());
            ++rows;
        }
        if (cells != m_cells.constEnd() && cells.key() == row) {
            out.add('>');
            for (auto c = cells->constBegin(); c != cells->constEnd(); ++c)
                appendCellXml(out, names, row, c.key(), c.value(), dropResults);
            out.add(rowEnd);
            ++cells;
        } else {
            out.add("/>");
        }
    }
    out.add("</");
    out.add(name("sheetData"));
    out.add('>');
}

void Worksheet::appendMergeCellsXml(XmlBytes &out) const
{
    if (m_merged.empty())
        return;
    const QByteArray item = '<' + q(QStringLiteral("mergeCell")).toUtf8() + " ref=\"";
    out.add('<');
    out.add(q(QStringLiteral("mergeCells")));
    out.add(" count=\"");
    out.addNumber(qint64(m_merged.size()));
    out.add("\">");
    for (const CellRange &range : m_merged) {
        out.add(item);
        out.addReference(range.firstRow(), range.firstColumn());
        if (range.rowCount() > 1 || range.columnCount() > 1) {
            out.add(':');
            out.addReference(range.lastRow(), range.lastColumn());
        }
        out.add("\"/>");
    }
    out.add("</");
    out.add(q(QStringLiteral("mergeCells")));
    out.add('>');
}

QByteArray Worksheet::save(bool tabSelected, bool dropResults) const
{
    // About the text read, and what the fill adds: the text is built without growing it in steps.
    XmlBytes out(qMin(m_loadedSize + m_loadedSize / 4 + 4096, 64 * 1024 * 1024));
    out.add(Xml::declaration());
    out.add('<');
    out.add(m_rootName);
    out.addNamespaces(m_rootNamespaces);
    out.addAttributes(m_rootAttributes);
    out.add('>');
    out.add(keptXml(0));
    out.add('<');
    out.add(q(QStringLiteral("dimension")));
    out.add(" ref=\"");
    if (m_dimension.isValid())
        out.add(m_dimension.toString());
    else
        out.add("A1");
    out.add("\"/>");
    bool sheetDataDone = false;
    bool mergeDone = false;
    bool keptDone = false;
    for (const Child &child : m_children) {
        if (!sheetDataDone && child.kind != Child::SheetData && isAfterSheetData(child.name)) {
            appendSheetDataXml(out, dropResults);
            sheetDataDone = true;
        }
        if (!mergeDone && child.kind != Child::MergeCells && isAfterMergeCells(child.name)) {
            appendMergeCellsXml(out);
            mergeDone = true;
        }
        switch (child.kind) {
        case Child::Raw:
            if (m_insertions.isEmpty() || !refersToRows(child.name))
                out.add(child.xml);
            else
                out.add(insertedRowsXml(child.xml));
            break;
        case Child::SheetViews: {
            const QString selected =
                Xml::attribute(child.viewAttributes, QStringLiteral("tabSelected"), QString());
            const bool isSelected = selected == QLatin1String("1") || selected == QLatin1String("true");
            if (child.viewStart < 0 || isSelected == tabSelected) {
                out.add(child.xml);
                break;
            }
            XmlAttributes attrs = child.viewAttributes;
            if (tabSelected)
                Xml::setAttribute(attrs, QStringLiteral("tabSelected"), QStringLiteral("1"));
            else
                Xml::removeAttribute(attrs, QStringLiteral("tabSelected"));
            out.add(child.xml.leftRef(child.viewStart));
            out.add('<');
            out.add(child.viewName);
            out.addAttributes(attrs);
            if (child.viewSelfClosing)
                out.add("/>");
            else
                out.add('>');
            out.add(child.xml.midRef(child.viewEnd));
            break;
        }
        case Child::SheetData:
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
            if (isKeptElement(1, child.name) && !keptDone) {
                out.add(keptXml(1));
                keptDone = true;
            }
            break;
        }
    }
    if (!sheetDataDone)
        appendSheetDataXml(out, dropResults);
    if (!mergeDone)
        appendMergeCellsXml(out);
    out.add("</");
    out.add(m_rootName);
    out.add('>');
    return out.take();
}

} // namespace QXlsx
