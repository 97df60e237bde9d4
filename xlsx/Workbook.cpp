/*
 * Loads a workbook from its package, edits its sheet list and writes the package again. Loading
 * follows the relationships from the package root to the workbook part, then to the shared strings
 * and the sheets. The workbook part's text is kept with the positions of the elements that may
 * change, so saving splices new text into it and copies the rest. Renaming, deleting and inserting
 * rows rewrite formulas and defined names across sheets. Saving works on a copy of the package and
 * touches only the parts that the edits made stale.
 */
#include "xlsx/Workbook.h"

#include "xlsx/FormulaText.h"

#include <QSet>

#include <atomic>
#include <utility>

namespace QXlsx {

namespace {

const QString relNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// Adds one string for each "si", an empty one too, because cells refer to shared strings by
// position and a skipped entry would shift all later ones.
bool parseSharedStrings(const QByteArray &data, const QString &partName, QStringList *out, QString *error)
{
    const QString text = Xml::decode(data);
    Xml::Scanner scanner(text);
    QXmlStreamReader &r = scanner.reader();
    int depth = 0;
    int phonetic = 0;
    QString current;
    while (!scanner.atEnd()) {
        const QXmlStreamReader::TokenType t = scanner.next();
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 2 && r.name() == QLatin1String("si")) {
                current.clear();
            } else if (r.name() == QLatin1String("rPh")) {
                // Text inside "rPh" is a reading aid for the string, not part of it; while the
                // counter is above zero, "t" elements are passed over.
                ++phonetic;
            } else if (r.name() == QLatin1String("t") && phonetic == 0 && depth >= 3) {
                // A string may be split into formatted runs, each with its own "t": the runs "Hel"
                // and "lo" join to "Hello".
                current += r.readElementText(QXmlStreamReader::SkipChildElements);
                // readElementText also consumes the end tag, so the EndElement branch does not see
                // it and the depth is put back here.
                --depth;
            }
        } else if (t == QXmlStreamReader::EndElement) {
            if (depth == 2 && r.name() == QLatin1String("si"))
                out->append(FormulaText::decodeEscapes(current));
            else if (r.name() == QLatin1String("rPh"))
                --phonetic;
            --depth;
        }
    }
    if (scanner.hasError()) {
        *error = scanner.errorString(partName);
        return false;
    }
    return true;
}

// With selfClosing false only the start tag is made; the caller has to supply the end tag.
QString spanTag(const QString &name, const XmlNamespaces &ns, const XmlAttributes &attrs, bool selfClosing)
{
    return QLatin1Char('<') + name + Xml::namespacesText(ns) + Xml::attributesText(attrs) +
           (selfClosing ? QStringLiteral("/>") : QStringLiteral(">"));
}

} // namespace

namespace {
// One limit for all workbooks of the process; being atomic, it can be read and set from different
// threads without a lock.
std::atomic<qint64> cellLimit{2000000};
}

qint64 Workbook::maxCells()
{
    return cellLimit.load();
}

void Workbook::setMaxCells(qint64 count)
{
    cellLimit.store(qMax<qint64>(0, count));
}

Workbook::~Workbook() = default;

QStringList Workbook::sheetNames() const
{
    QStringList names;
    for (const Sheet &s : m_sheets)
        names.append(s.name);
    return names;
}

// Does not set m_structureChanged: save finds the change by comparing m_active with
// m_loadedActive, so going back to the loaded sheet leaves nothing to write.
bool Workbook::setActiveSheet(int index)
{
    if (index < 0 || index >= sheetCount())
        return false;
    m_active = index;
    return true;
}

// Null for an index out of range and also for a sheet that is not a worksheet, such as a chart
// sheet. The workbook keeps ownership, and deleting the sheet ends the pointer's life.
Worksheet *Workbook::worksheet(int index) const
{
    if (index < 0 || index >= sheetCount())
        return nullptr;
    return m_sheets[size_t(index)].worksheet.get();
}

int Workbook::visibleCount() const
{
    int n = 0;
    for (const Sheet &s : m_sheets)
        n += s.hidden ? 0 : 1;
    return n;
}

// The length counts UTF-16 units, so a character beyond the basic plane takes two of the 31. An
// apostrophe is refused only at the ends: "Q1's" passes, "'Q1" does not.
bool Workbook::isValidSheetName(const QString &name)
{
    if (name.isEmpty() || name.size() > 31 || name.startsWith(QLatin1Char('\'')) ||
        name.endsWith(QLatin1Char('\'')))
        return false;
    for (const QChar ch : name) {
        if (ch.unicode() < 0x20 || QStringLiteral(":\\/?*[]").contains(ch))
            return false;
    }
    return true;
}

bool Workbook::renameSheet(int index, const QString &name)
{
    if (index < 0 || index >= sheetCount() || !isValidSheetName(name))
        return false;
    // Names that differ only in case would be the same sheet to a formula. The sheet itself is
    // left out of the comparison, so "data" can become "Data".
    for (int i = 0; i < sheetCount(); ++i) {
        if (i != index && m_sheets[size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return false;
    }
    Sheet &sheet = m_sheets[size_t(index)];
    // A copy, since the formulas below are still searched for the old name after the sheet has
    // taken the new one.
    const QString old = sheet.name;
    if (old == name)
        return true;
    sheet.name = name;
    // workbookXml writes the sheet's attributes, not its name field, so both have to change
    // together.
    Xml::setAttribute(sheet.attributes, QStringLiteral("name"), name);
    if (sheet.worksheet)
        sheet.worksheet->setName(name);
    for (DefinedName &n : m_names)
        n.text = FormulaText::renamedSheet(n.text, old, name);
    // The renamed sheet is included, as its own formulas may name it as well.
    for (Sheet &s : m_sheets) {
        if (s.worksheet)
            s.worksheet->rewriteFormulas(
                [&](const QString &f) { return FormulaText::renamedSheet(f, old, name); });
    }
    m_structureChanged = true;
    return true;
}

// Refuses to take the last sheet or the last visible one. Deleting a hidden sheet needs no check
// of the visible count, since that count stays the same.
bool Workbook::deleteSheet(int index)
{
    if (index < 0 || index >= sheetCount() || sheetCount() <= 1)
        return false;
    if (!m_sheets[size_t(index)].hidden && visibleCount() <= 1)
        return false;
    // Copied before the erase below, because the formulas are searched for this name afterwards.
    const QString name = m_sheets[size_t(index)].name;
    if (const Worksheet *gone = m_sheets[size_t(index)].worksheet.get()) {
        // Its cells no longer count against the workbook's bound.
        qint64 cells = gone->m_rows.size();
        for (const auto &row : gone->m_cells)
            cells += row.size();
        m_cellCount = qMax<qint64>(0, m_cellCount - cells);
    }
    // The package is not touched here. save drops this relationship from its copy, after which the
    // sheet's part is no longer reached and is collected.
    m_removedRelationships.append(m_sheets[size_t(index)].relationshipId);
    m_sheets.erase(m_sheets.begin() + index);

    QVector<DefinedName> names;
    for (DefinedName &n : m_names) {
        // localSheetId is the position, counted from 0, of the sheet a name belongs to. Deleting
        // sheet 1 drops the names with id 1, turns id 3 into 2 and leaves id 0. The null default
        // tells a name without the attribute, valid for the whole workbook, from one that has it.
        const QString local = Xml::attribute(n.attributes, QStringLiteral("localSheetId"), QString());
        if (!local.isNull()) {
            const int id = local.toInt();
            if (id == index)
                continue;
            if (id > index)
                Xml::setAttribute(n.attributes, QStringLiteral("localSheetId"), QString::number(id - 1));
        }
        n.text = FormulaText::removedSheet(n.text, name);
        names.append(n);
    }
    m_names = names;
    for (Sheet &s : m_sheets) {
        if (s.worksheet)
            s.worksheet->rewriteFormulas(
                [&](const QString &f) { return FormulaText::removedSheet(f, name); });
    }

    // Keeps the same sheet active when an earlier one goes: active 2 becomes 1 after sheet 0 is
    // deleted. If the active sheet itself goes, its index now means the next sheet, or the
    // previous one when it was the last.
    if (m_active > index || m_active >= sheetCount())
        --m_active;
    // The neighbour taken over may be hidden; the first visible sheet is used then, and the checks
    // at the top ensure there is one.
    if (m_sheets[size_t(m_active)].hidden) {
        for (int i = 0; i < sheetCount(); ++i) {
            if (!m_sheets[size_t(i)].hidden) {
                m_active = i;
                break;
            }
        }
    }
    if (m_firstSheet > index || m_firstSheet >= sheetCount())
        m_firstSheet = qMax(0, m_firstSheet - 1);
    m_structureChanged = true;
    return true;
}

// Meant for a fresh workbook: sheets and names are appended to the lists, and several positions
// are recorded only while still unset.
bool Workbook::load(Package package, QString *error, Failure *failure)
{
    // Any failure past the two below is a part not as a workbook's (malformed XML among them).
    Failure::set(failure, Failure::DamagedContent);
    m_package = std::move(package);
    Relationships &root = m_rootRelationships;
    if (!m_package.contains(QStringLiteral("_rels/.rels"))) {
        *error = QStringLiteral("the file is not a workbook: it has no package relationships");
        Failure::set(failure, Failure::NotWorkbook);
        return false;
    }
    if (!root.parse(m_package.data(QStringLiteral("_rels/.rels")), QStringLiteral("_rels/.rels"), error))
        return false;
    const Relationship *office = root.byType(QStringLiteral("/officeDocument"));
    if (office)
        m_workbookPart = m_package.find(Package::resolve(QString(), office->target));
    if (m_workbookPart.isEmpty()) {
        *error = QStringLiteral("the file is not a workbook: it has no workbook part");
        Failure::set(failure, Failure::NotWorkbook);
        return false;
    }
    // A missing relationships part is not an error yet, but without it no sheet finds its
    // relationship, and the loop over the sheets below fails.
    const QString relsName = Package::relationshipsName(m_workbookPart);
    if (m_package.contains(relsName) && !m_relationships.parse(m_package.data(relsName), relsName, error))
        return false;

    // Read before the worksheets, whose cells hold indexes into this list. A workbook without
    // shared strings is accepted.
    QStringList sharedStrings;
    if (const Relationship *sst = m_relationships.byType(QStringLiteral("/sharedStrings"))) {
        const QString part = m_package.find(Package::resolve(m_workbookPart, sst->target));
        if (!part.isEmpty() && !parseSharedStrings(m_package.data(part), part, &sharedStrings, error))
            return false;
    }
    if (!loadWorkbookPart(error, failure))
        return false;
    if (m_sheets.empty()) {
        *error = QStringLiteral("the workbook has no sheets");
        return false;
    }
    for (Sheet &sheet : m_sheets) {
        const Relationship *rel = m_relationships.byId(sheet.relationshipId);
        if (!rel || rel->external) {
            *error = QStringLiteral("sheet \"%1\" has no part").arg(sheet.name);
            return false;
        }
        sheet.partName = m_package.find(Package::resolve(m_workbookPart, rel->target));
        if (sheet.partName.isEmpty()) {
            *error = QStringLiteral("the part of sheet \"%1\" is missing").arg(sheet.name);
            return false;
        }
        // Chart sheets and the like stay in the list with their part but get no Worksheet; hence
        // the tests of s.worksheet throughout.
        if (!rel->type.endsWith(QLatin1String("/worksheet")))
            continue;
        sheet.worksheet.reset(new Worksheet);
        sheet.worksheet->setName(sheet.name);
        // The worksheet points back at this object, so the workbook has to stay at its address
        // while its sheets live.
        sheet.worksheet->m_workbook = this;
        if (!sheet.worksheet->load(Xml::decode(m_package.data(sheet.partName)), sharedStrings, sheet.partName,
                                   error))
            return false;
    }
    // The file's numbers are taken unchecked while parsing; a negative one or one past the last
    // sheet falls back to the first sheet here.
    if (m_active < 0 || m_active >= sheetCount())
        m_active = 0;
    if (m_firstSheet < 0 || m_firstSheet >= sheetCount())
        m_firstSheet = 0;
    m_loadedActive = m_active;
    Failure::set(failure, Failure::None);
    return true;
}

// Collects sheets, names and view settings, and records where the elements that may be rewritten
// lie in m_workbookText. Those positions are character offsets, so that text must not change
// afterwards.
bool Workbook::loadWorkbookPart(QString *error, Failure *failure)
{
    m_workbookText = Xml::decode(m_package.data(m_workbookPart));
    Xml::Scanner scanner(m_workbookText);
    QXmlStreamReader &r = scanner.reader();
    int depth = 0;
    // Set while the scan is inside "sheets" or "definedNames"; it makes sure that "sheet" and
    // "definedName" are taken only from their own list.
    Span *open = nullptr;
    DefinedName *openName = nullptr;
    while (!scanner.atEnd()) {
        const QXmlStreamReader::TokenType t = scanner.next();
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            const QString name = r.name().toString();
            if (depth == 1) {
                if (name != QLatin1String("workbook")) {
                    *error = QStringLiteral("%1: not a workbook").arg(m_workbookPart);
                    Failure::set(failure, Failure::NotWorkbook);
                    return false;
                }
                m_prefix = r.prefix().toString();
            } else if (depth == 2 &&
                       (name == QLatin1String("sheets") || name == QLatin1String("definedNames"))) {
                // This span covers the whole element: the start is noted here and the end at the
                // end tag. The reader reports an end for a self-closed element too, so that case
                // needs no branch.
                open = name == QLatin1String("sheets") ? &m_sheetsSpan : &m_namesSpan;
                open->start = scanner.elementStart();
                open->name = r.qualifiedName().toString();
                open->namespaces = Xml::namespaces(r);
                open->attributes = Xml::attributes(r);
                open->selfClosing = scanner.selfClosing();
            } else if (depth == 2 && name == QLatin1String("calcPr") && m_calcSpan.start < 0) {
                // Unlike the two lists, this span ends with the start tag. On saving only that tag
                // is replaced, in the same open or self-closed form, and any content and end tag
                // stay in the copied text.
                m_calcSpan.start = scanner.elementStart();
                m_calcSpan.end = scanner.tokenEnd();
                m_calcSpan.name = r.qualifiedName().toString();
                m_calcSpan.namespaces = Xml::namespaces(r);
                m_calcSpan.attributes = Xml::attributes(r);
                m_calcSpan.selfClosing = scanner.selfClosing();
            } else if (depth == 3 && name == QLatin1String("workbookView") && m_viewSpan.start < 0) {
                m_viewSpan.start = scanner.elementStart();
                m_viewSpan.end = scanner.tokenEnd();
                m_viewSpan.name = r.qualifiedName().toString();
                m_viewSpan.namespaces = Xml::namespaces(r);
                m_viewSpan.attributes = Xml::attributes(r);
                m_viewSpan.selfClosing = scanner.selfClosing();
                // toInt gives 0 for a missing or unreadable attribute, which means the first
                // sheet.
                m_active = Xml::attribute(m_viewSpan.attributes, QStringLiteral("activeTab")).toInt();
                m_firstSheet = Xml::attribute(m_viewSpan.attributes, QStringLiteral("firstSheet")).toInt();
            } else if (depth == 3 && open == &m_sheetsSpan && name == QLatin1String("sheet")) {
                Sheet sheet;
                sheet.attributes = Xml::attributes(r);
                sheet.namespaces = Xml::namespaces(r);
                sheet.name = Xml::attribute(sheet.attributes, QStringLiteral("name"));
                sheet.relationshipId = Xml::attribute(sheet.attributes, QStringLiteral("id"), relNs);
                for (const XmlAttribute &a : sheet.attributes) {
                    if (sheet.relationshipId.isEmpty() && a.name == QLatin1String("id") &&
                        !a.namespaceUri.isEmpty())
                        sheet.relationshipId = a.value; // strict documents name the namespace otherwise
                }
                const QString state = Xml::attribute(sheet.attributes, QStringLiteral("state"));
                sheet.hidden = state == QLatin1String("hidden") || state == QLatin1String("veryHidden");
                m_sheets.push_back(std::move(sheet));
            } else if (depth == 3 && open == &m_namesSpan && name == QLatin1String("definedName")) {
                m_names.append({Xml::attributes(r), QString()});
                openName = &m_names.last();
                openName->text = r.readElementText(QXmlStreamReader::IncludeChildElements);
                // readElementText has already passed the end tag, so the depth is corrected by
                // hand.
                --depth;
                openName = nullptr;
            }
        } else if (t == QXmlStreamReader::EndElement) {
            if (depth == 2 && open) {
                open->end = scanner.tokenEnd();
                open = nullptr;
            }
            // The schema puts calcPr after these four elements. The last one met therefore leaves
            // the position where a calcPr can be inserted if the file has none.
            if (depth == 2 &&
                (r.name() == QLatin1String("sheets") || r.name() == QLatin1String("functionGroups") ||
                 r.name() == QLatin1String("externalReferences") ||
                 r.name() == QLatin1String("definedNames")))
                m_calcInsertAt = scanner.tokenEnd();
            --depth;
        }
    }
    if (scanner.hasError()) {
        *error = scanner.errorString(m_workbookPart);
        return false;
    }
    // An empty "sheets" element passes here; load reports it afterwards as a workbook without
    // sheets.
    if (m_sheetsSpan.start < 0 || m_sheetsSpan.end < 0) {
        *error = QStringLiteral("%1: the workbook lists no sheets").arg(m_workbookPart);
        return false;
    }
    return true;
}

// Gathers replacements for pieces of m_workbookText and splices them in, so elements that are not
// modelled here come out as they were read.
QByteArray Workbook::workbookXml() const
{
    // Replaces the characters from start up to but not including end; with both equal, the text is
    // inserted.
    struct Edit {
        int start;
        int end;
        QString text;
    };
    QVector<Edit> edits;

    // Built with an open start tag even if the element was self-closed, since the sheets and the
    // end tag follow.
    QString sheets = spanTag(m_sheetsSpan.name, m_sheetsSpan.namespaces, m_sheetsSpan.attributes, false);
    const QString sheetName = Xml::qualified(m_prefix, QStringLiteral("sheet"));
    for (const Sheet &s : m_sheets)
        sheets += QLatin1Char('<') + sheetName + Xml::namespacesText(s.namespaces) +
                  Xml::attributesText(s.attributes) + QStringLiteral("/>");
    sheets += QStringLiteral("</") + m_sheetsSpan.name + QLatin1Char('>');

    QString view;
    // Zero is the default of both attributes, so they are removed rather than written as "0".
    XmlAttributes viewAttrs = m_viewSpan.attributes;
    if (m_active != 0)
        Xml::setAttribute(viewAttrs, QStringLiteral("activeTab"), QString::number(m_active));
    else
        Xml::removeAttribute(viewAttrs, QStringLiteral("activeTab"));
    // The first tab shown must not lie beyond the active one: with first sheet 3 and active sheet
    // 1, 1 is written. m_firstSheet itself keeps its value.
    const int first = qMin(m_firstSheet, m_active);
    if (first != 0)
        Xml::setAttribute(viewAttrs, QStringLiteral("firstSheet"), QString::number(first));
    else
        Xml::removeAttribute(viewAttrs, QStringLiteral("firstSheet"));
    if (m_viewSpan.start >= 0) {
        edits.append({m_viewSpan.start, m_viewSpan.end,
                      spanTag(m_viewSpan.name, m_viewSpan.namespaces, viewAttrs, m_viewSpan.selfClosing)});
    } else if (m_active != 0) {
        // Without a view in the file, one is needed only to name an active sheet other than the
        // first. It is put in front of "sheets", where the schema expects bookViews.
        sheets.prepend(
            QLatin1Char('<') + Xml::qualified(m_prefix, QStringLiteral("bookViews")) + QLatin1Char('>') +
            spanTag(Xml::qualified(m_prefix, QStringLiteral("workbookView")), {}, viewAttrs, true) +
            QStringLiteral("</") + Xml::qualified(m_prefix, QStringLiteral("bookViews")) + QLatin1Char('>'));
    }
    edits.append({m_sheetsSpan.start, m_sheetsSpan.end, sheets});

    QString names;
    if (!m_names.isEmpty()) {
        const QString nameTag = Xml::qualified(m_prefix, QStringLiteral("definedNames"));
        const QString itemTag = Xml::qualified(m_prefix, QStringLiteral("definedName"));
        names = m_namesSpan.start >= 0
                    ? spanTag(m_namesSpan.name, m_namesSpan.namespaces, m_namesSpan.attributes, false)
                    : QLatin1Char('<') + nameTag + QLatin1Char('>');
        for (const DefinedName &n : m_names)
            names += QLatin1Char('<') + itemTag + Xml::attributesText(n.attributes) + QLatin1Char('>') +
                     Xml::escapeText(n.text) + QStringLiteral("</") + itemTag + QLatin1Char('>');
        names +=
            QStringLiteral("</") + (m_namesSpan.start >= 0 ? m_namesSpan.name : nameTag) + QLatin1Char('>');
    }
    // With no names left the replacement is empty, and the whole element disappears from the text.
    if (m_namesSpan.start >= 0)
        edits.append({m_namesSpan.start, m_namesSpan.end, names});

    // Cached results of moved or rewritten cells are stale: the program recalculates on opening.
    if (m_calcSpan.start >= 0) {
        XmlAttributes attrs = m_calcSpan.attributes;
        Xml::setAttribute(attrs, QStringLiteral("fullCalcOnLoad"), QStringLiteral("1"));
        edits.append({m_calcSpan.start, m_calcSpan.end,
                      spanTag(m_calcSpan.name, m_calcSpan.namespaces, attrs, m_calcSpan.selfClosing)});
    } else if (m_calcInsertAt >= 0) {
        // An edit of zero length: it inserts the element without replacing any text.
        edits.append({m_calcInsertAt, m_calcInsertAt,
                      QLatin1Char('<') + Xml::qualified(m_prefix, QStringLiteral("calcPr")) +
                          QStringLiteral(" fullCalcOnLoad=\"1\"/>")});
    }
    // The copy below only moves forward through the text, while the edits were gathered in order
    // of kind, not of position.
    std::stable_sort(edits.begin(), edits.end(),
                     [](const Edit &a, const Edit &b) { return a.start < b.start; });
    // The declaration is written anew; the rest of the text is copied around the edits.
    int from = 0;
    if (m_workbookText.startsWith(QLatin1String("<?xml"))) {
        // The old declaration is skipped because the result is encoded as UTF-8, whatever encoding
        // the part was read from.
        const int end = m_workbookText.indexOf(QLatin1String("?>"));
        from = end < 0 ? 0 : end + 2;
    }
    QString out = Xml::declaration();
    for (const Edit &e : edits) {
        // With edits at 10 to 14 and 20 to 20, this copies 0 to 10, adds the first text, copies 14
        // to 20 and adds the second; the remainder follows after the loop.
        out += m_workbookText.midRef(from, e.start - from);
        out += e.text;
        from = e.end;
    }
    out += m_workbookText.midRef(from);
    return out.toUtf8();
}

// Expects the package as it will be saved, with the dropped parts already gone, because each
// override is checked against it.
QByteArray Workbook::contentTypesXml(const Package &package) const
{
    const QString name = QStringLiteral("[Content_Types].xml");
    const QString text = Xml::decode(package.data(name));
    Xml::Scanner scanner(text);
    QXmlStreamReader &r = scanner.reader();
    QString out = Xml::declaration();
    QString root;
    int depth = 0;
    while (!scanner.atEnd()) {
        const QXmlStreamReader::TokenType t = scanner.next();
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1) {
                root = r.qualifiedName().toString();
                out += spanTag(root, Xml::namespaces(r), Xml::attributes(r), false);
            } else if (depth == 2) {
                // An entry is kept as it was written; an override of a part no longer there goes.
                const int start = scanner.elementStart();
                QString part;
                if (r.name() == QLatin1String("Override"))
                    part = Xml::attribute(Xml::attributes(r), QStringLiteral("PartName"));
                // Entries other than overrides, such as the defaults for file extensions, stay.
                // Part names here start with a slash that the package's names do not have, so it
                // is cut off for the lookup.
                const bool keep = r.name() != QLatin1String("Override") ||
                                  package.contains(part.startsWith(QLatin1Char('/')) ? part.mid(1) : part);
                const int end = scanner.skipElement();
                if (keep)
                    out += text.midRef(start, end - start);
                // skipElement has consumed the end tag along with the content, so its depth is
                // taken back here.
                --depth;
            }
        } else if (t == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // A list that cannot be read in full is passed on unchanged instead of being cut short.
    if (scanner.hasError() || root.isEmpty())
        return package.data(name);
    out += QStringLiteral("</") + root + QLatin1Char('>');
    return out.toUtf8();
}

// Adjusts what lies outside the sheet that got the rows: the defined names and the other sheets. A
// reference without a sheet name means the formula's own sheet, so false is passed and only
// references naming this sheet move.
void Workbook::rowsInserted(Worksheet *sheet, int row, int count)
{
    const QString name = sheet->sheetName();
    for (DefinedName &n : m_names) {
        const QString moved = FormulaText::insertedRows(n.text, name, false, row, count);
        // The structure counts as changed only if a name really moved; otherwise an insertion
        // would force the workbook part to be rewritten for nothing.
        if (moved != n.text) {
            n.text = moved;
            m_structureChanged = true;
        }
    }
    for (Sheet &s : m_sheets) {
        if (s.worksheet && s.worksheet.get() != sheet && s.worksheet->m_otherSheetFormulas)
            s.worksheet->rewriteFormulas(
                [&](const QString &f) { return FormulaText::insertedRows(f, name, false, row, count); });
    }
}

namespace {

// Anchors of one drawing part: rows of "from" and "to" counted from 0, with where their text lies.
struct AnchorRow {
    // Stays -1 when the element is missing or holds no number, and such a corner is not edited.
    int row = -1;
    int start = -1;
    int end = -1;
};

// Moves the drawings anchored to cells past the inserted rows, where each insertion gives the
// first row that moves, counted from 0, and the number of rows. An anchor from row 4 to 8 becomes
// 6 to 10 after (4, 2); after (6, 2) it becomes 4 to 10 if the drawing resizes with its cells.
// Returns the text unchanged when there is nothing to move.
QString movedAnchors(const QString &xml, const QVector<QPair<int, int>> &insertions)
{
    struct Edit {
        int start;
        int end;
        int row;
    };
    QVector<Edit> edits;
    QXmlStreamReader r(xml);
    // Names now arrive with their prefix, which local cuts off: "xdr:from" is compared as "from".
    r.setNamespaceProcessing(false);
    auto local = [](const QStringRef &n) {
        const int colon = n.lastIndexOf(QLatin1Char(':'));
        return colon < 0 ? n : n.mid(colon + 1);
    };
    int depth = 0;
    // -1 while outside an anchor; otherwise the depth of the anchor element, against which its
    // corners and their rows are recognised.
    int anchorDepth = -1;
    bool sizes = false;
    bool moves = false;
    AnchorRow *marker = nullptr;
    AnchorRow from;
    AnchorRow to;
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType t = r.readNext();
        // Such documents are left as they are; the edits below rely on character offsets into the
        // plain text.
        if (t == QXmlStreamReader::DTD || t == QXmlStreamReader::EntityReference)
            return xml;
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            const QStringRef name = local(r.qualifiedName());
            if (anchorDepth < 0 &&
                (name == QLatin1String("twoCellAnchor") || name == QLatin1String("oneCellAnchor"))) {
                anchorDepth = depth;
                from = AnchorRow();
                to = AnchorRow();
                const QStringRef editAs = r.attributes().value(QLatin1String("editAs"));
                // "absolute" keeps a drawing in place, "oneCell" lets it move without resizing. A
                // two-cell anchor without the attribute, or with "twoCell", does both.
                moves = editAs != QLatin1String("absolute");
                sizes = name == QLatin1String("twoCellAnchor") &&
                        (editAs.isEmpty() || editAs == QLatin1String("twoCell"));
            } else if (anchorDepth >= 0 && depth == anchorDepth + 1) {
                // Any other child of the anchor resets the marker, so a "row" element inside the
                // shape itself is not mistaken for a corner's row.
                marker = name == QLatin1String("from") ? &from : name == QLatin1String("to") ? &to : nullptr;
            } else if (marker && depth == anchorDepth + 2 && name == QLatin1String("row")) {
                // The reader stands just behind the start tag here, which is where the digits
                // begin.
                marker->start = int(r.characterOffset());
                bool ok = false;
                marker->row = r.readElementText(QXmlStreamReader::SkipChildElements).trimmed().toInt(&ok);
                // By now the reader is behind the end tag, so the nearest "</" searched backwards
                // marks the end of the digits.
                marker->end = xml.lastIndexOf(QLatin1String("</"), int(r.characterOffset()) - 1);
                if (!ok)
                    marker->row = -1;
                --depth;
            }
        } else if (t == QXmlStreamReader::EndElement) {
            if (depth == anchorDepth) {
                anchorDepth = -1;
                marker = nullptr;
                if (moves && from.row >= 0) {
                    int f = from.row;
                    int e = to.row;
                    // Insertions are applied in list order, each to the rows as the earlier ones
                    // left them; a different order could give different rows.
                    for (const auto &ins : insertions) {
                        // The anchor starts at or after the inserted rows, so both corners move
                        // alike and the height in rows is kept, whether or not the drawing may
                        // resize.
                        if (f >= ins.first) {
                            f += ins.second;
                            if (e >= 0)
                                e += ins.second;
                        } else if (sizes && e >= ins.first) {
                            e += ins.second;
                        }
                    }
                    if (f != from.row)
                        edits.append({from.start, from.end, f});
                    if (e != to.row && to.start >= 0)
                        edits.append({to.start, to.end, e});
                }
            } else if (anchorDepth >= 0 && depth == anchorDepth + 1) {
                marker = nullptr;
            }
            --depth;
        }
    }
    // Malformed XML gives back the original text, even if some anchors were already worked out.
    if (r.hasError() || edits.isEmpty())
        return xml;
    std::sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.start < b.start; });
    QString out;
    int pos = 0;
    for (const Edit &e : qAsConst(edits)) {
        out += xml.midRef(pos, e.start - pos);
        // The file counts rows from 0, so the last one is MaxRow - 1; an anchor pushed past the
        // sheet's end is held there.
        out += QString::number(qMin(e.row, CellReference::MaxRow - 1));
        pos = e.end;
    }
    out += xml.midRef(pos);
    return out;
}

} // namespace

// Needs a sheet that has a worksheet, which save checks before the call. The change goes into the
// package passed in; a missing or unreadable relationships part leaves the drawings as they are.
void Workbook::moveDrawingAnchors(Package &package, const Sheet &sheet) const
{
    if (sheet.worksheet->m_insertions.isEmpty())
        return;
    const QString relsName = package.find(Package::relationshipsName(sheet.partName));
    if (relsName.isEmpty())
        return;
    Relationships rels;
    QString error;
    if (!rels.parse(package.data(relsName), relsName, &error))
        return;
    for (const Relationship &rel : rels.items()) {
        if (rel.external || !rel.type.endsWith(QLatin1String("/drawing")))
            continue;
        const QString part = package.find(Package::resolve(sheet.partName, rel.target));
        if (part.isEmpty())
            continue;
        const QString xml = Xml::decode(package.data(part));
        const QString moved = movedAnchors(xml, sheet.worksheet->m_insertions);
        // Writing only real changes lets an unaffected drawing keep its packed bytes.
        if (moved != xml)
            package.setData(part, moved.toUtf8());
    }
}

// Drops the parts that no relationship reaches any more; keeps everything when a
// relationships part cannot be read.
bool Workbook::collectGarbage(Package &package, const QHash<QString, const Relationships *> &known) const
{
    QSet<QString> reached;
    // The empty name stands for the package itself, whose relationships are in "_rels/.rels"; the
    // search spreads from there over all internal targets.
    QStringList queue{QString()};
    QSet<QString> relsParts;
    while (!queue.isEmpty()) {
        const QString part = queue.takeFirst();
        const QString relsName = package.find(Package::relationshipsName(part));
        if (relsName.isEmpty())
            continue;
        relsParts.insert(relsName);
        Relationships parsed;
        // Lists the caller already holds in memory are used directly, and others are parsed from
        // the package.
        const Relationships *rels = known.value(relsName);
        if (!rels) {
            QString error;
            // Nothing has been removed at this point, so giving up leaves the package complete.
            if (!parsed.parse(package.data(relsName), relsName, &error))
                return false;
            rels = &parsed;
        }
        for (const Relationship &rel : rels->items()) {
            if (rel.external)
                continue;
            const QString target = package.find(Package::resolve(part, rel.target));
            // Parts may point at each other, as a sheet and its pivot table can; queueing each
            // target once ends the search.
            if (!target.isEmpty() && !reached.contains(target)) {
                reached.insert(target);
                queue.append(target);
            }
        }
    }
    // names() returns a copy of the list, so parts can be removed during the loop. The
    // relationships part of an unreached part is not in relsParts and goes with it.
    for (const QString &name : package.names()) {
        if (name != QLatin1String("[Content_Types].xml") && !reached.contains(name) &&
            !relsParts.contains(name))
            package.remove(name);
    }
    return true;
}

bool Workbook::save(const QString &path, QString *error, Failure *failure) const
{
    // All edits go into this copy. Since m_package stays as loaded, a second save starts from the
    // original drawings again and does not move their anchors twice.
    Package package = m_package;
    bool changed = m_structureChanged || m_active != m_loadedActive;
    // Once a cell or a sheet changed, cached formula results anywhere may be stale: they are left
    // out, so that spreadsheet programs compute them on opening.
    bool recalc = m_structureChanged;
    // All sheets are looked at before any is written, because a change on the last sheet can make
    // results on the first one stale.
    for (const Sheet &s : m_sheets)
        recalc = recalc || (s.worksheet && s.worksheet->isModified());
    for (int i = 0; i < sheetCount(); ++i) {
        const Sheet &s = m_sheets[size_t(i)];
        if (!s.worksheet)
            continue;
        // Reads the tab selection from the first sheet view that the sheet has; without one it
        // counts as not selected.
        bool selected = false;
        for (const Worksheet::Child &c : s.worksheet->m_children) {
            if (c.kind == Worksheet::Child::SheetViews && c.viewStart >= 0) {
                const QString v = Xml::attribute(c.viewAttributes, QStringLiteral("tabSelected"), QString());
                selected = v == QLatin1String("1") || v == QLatin1String("true");
                break;
            }
        }
        // A selection that disagrees with the active sheet matters only once something else has
        // changed, so saving an unedited workbook rewrites no sheet.
        if (s.worksheet->isModified() || (selected != (i == m_active) && changed) ||
            (recalc && s.worksheet->hasCachedResults())) {
            package.setData(s.partName, s.worksheet->save(i == m_active, recalc));
            moveDrawingAnchors(package, s);
            changed = true;
        }
    }
    // Nothing to update: the parts go out with the packed bytes they were loaded with.
    if (!changed)
        return package.save(path, error, failure);

    // Also a copy, so the loaded relationships remain complete for a later save.
    Relationships rels = m_relationships;
    for (const QString &id : m_removedRelationships)
        rels.removeId(id);
    bool relsChanged = !m_removedRelationships.isEmpty();
    // Cells moved or sheets changed: the calculation chain is stale; the program rebuilds it.
    while (const Relationship *calc = rels.byType(QStringLiteral("/calcChain"))) {
        package.remove(Package::resolve(m_workbookPart, calc->target));
        rels.removeId(calc->id);
        relsChanged = true;
    }
    // Relationships left as they were are saved as read.
    if (relsChanged)
        package.setData(Package::relationshipsName(m_workbookPart), rels.toXml());
    package.setData(m_workbookPart, workbookXml());
    // Only a deleted sheet leaves parts behind, such as its drawings and comments, so the search
    // is spared otherwise.
    if (!m_removedRelationships.isEmpty()) {
        const QHash<QString, const Relationships *> known = {
            {package.find(Package::relationshipsName(m_workbookPart)), &rels},
            {package.find(QStringLiteral("_rels/.rels")), &m_rootRelationships}};
        // The result can be ignored: on false nothing was removed, and the file merely keeps parts
        // that it no longer uses.
        collectGarbage(package, known);
    }
    // Comes last, when all removals are done, so that the overrides of removed parts are dropped
    // too.
    if (package.contains(QStringLiteral("[Content_Types].xml")))
        package.setData(QStringLiteral("[Content_Types].xml"), contentTypesXml(package));
    return package.save(path, error, failure);
}

} // namespace QXlsx
