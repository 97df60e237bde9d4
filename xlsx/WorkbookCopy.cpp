/*
 * Makes a deep copy of a workbook, member by member. Workbook::copy() drives it: it has
 * Worksheet::copy() duplicate every worksheet for the new workbook, and that in turn rebuilds the
 * trees of kept elements through copyKept(). The worksheets and kept elements are held by owning
 * pointers, so they can't simply be assigned. A member added to either class must be added here
 * too, or copies come out without it.
 */
#include "xlsx/Workbook.h"
#include "xlsx/Worksheet.h"

namespace QXlsx {

namespace {

std::unique_ptr<KeptElement> copyKept(const KeptElement &node, KeptElement *parent)
{
    std::unique_ptr<KeptElement> out(new KeptElement);
    out->name = node.name;
    out->text = node.text;
    out->attributes = node.attributes;
    out->attributePrefixes = node.attributePrefixes;
    out->namespaces = node.namespaces;
    // The parent is the new node, not node.parent, which would point into the source tree.
    out->parent = parent;
    for (const auto &child : node.children)
        out->children.push_back(copyKept(*child, out.get()));
    return out;
}

} // namespace

std::unique_ptr<Worksheet> Worksheet::copy(Workbook *workbook) const
{
    std::unique_ptr<Worksheet> out(new Worksheet);
    out->m_name = m_name;
    out->m_prefix = m_prefix;
    out->m_rootName = m_rootName;
    out->m_rootNamespaces = m_rootNamespaces;
    out->m_rootAttributes = m_rootAttributes;
    out->m_children = m_children;
    out->m_cells = m_cells;
    out->m_rows = m_rows;
    out->m_merged = m_merged;
    out->m_mergeHeight = m_mergeHeight;
    out->m_dimension = m_dimension;
    for (const auto &node : m_kept)
        out->m_kept.push_back(copyKept(*node, nullptr));
    // The copy reports its cell counts and row insertions to the workbook passed in, not to the
    // source's.
    out->m_workbook = workbook;
    out->m_insertions = m_insertions;
    out->m_countedInsertions = m_countedInsertions;
    out->m_insertedRows = m_insertedRows;
    out->m_formulaReach = m_formulaReach;
    out->m_otherSheetFormulas = m_otherSheetFormulas;
    out->m_overLimit = m_overLimit;
    out->m_modified = m_modified;
    out->m_loadedSize = m_loadedSize;
    return out;
}

std::unique_ptr<Workbook> Workbook::copy() const
{
    std::unique_ptr<Workbook> out(new Workbook);
    out->m_package = m_package;
    out->m_workbookPart = m_workbookPart;
    out->m_workbookText = m_workbookText;
    out->m_prefix = m_prefix;
    out->m_relationships = m_relationships;
    out->m_rootRelationships = m_rootRelationships;
    for (const Sheet &s : m_sheets) {
        Sheet sheet;
        sheet.name = s.name;
        sheet.attributes = s.attributes;
        sheet.namespaces = s.namespaces;
        sheet.relationshipId = s.relationshipId;
        sheet.partName = s.partName;
        sheet.hidden = s.hidden;
        // An entry without a worksheet, such as a chart sheet, stays without one.
        if (s.worksheet)
            sheet.worksheet = s.worksheet->copy(out.get());
        out->m_sheets.push_back(std::move(sheet));
    }
    out->m_names = m_names;
    out->m_removedRelationships = m_removedRelationships;
    out->m_sheetsSpan = m_sheetsSpan;
    out->m_namesSpan = m_namesSpan;
    out->m_viewSpan = m_viewSpan;
    out->m_calcSpan = m_calcSpan;
    out->m_calcInsertAt = m_calcInsertAt;
    // Taken over as it is, because Worksheet::copy() fills the cell maps without counting them
    // through addCells().
    out->m_cellCount = m_cellCount;
    out->m_active = m_active;
    out->m_firstSheet = m_firstSheet;
    out->m_loadedActive = m_loadedActive;
    out->m_structureChanged = m_structureChanged;
    return out;
}

} // namespace QXlsx
