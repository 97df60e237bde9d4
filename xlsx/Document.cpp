/*
 * Opens a workbook and passes sheet and cell calls on to the Workbook and its active Worksheet.
 * The cell calls look up the active sheet each time, so changing it redirects them; when there is
 * no current worksheet, read() gives an invalid QVariant, cellAt() null and write() false.
 */
#include "xlsx/Document.h"

#include <utility>

namespace QXlsx {

Document::Document(const QString &path) : m_workbook(new Workbook)
{
    Package package;
    if (!package.load(path, &m_error, &m_failure))
        return;
    // The file is loaded into a second workbook, so a failed load leaves the empty one from the
    // initializer in place and workbook() stays non-null.
    std::unique_ptr<Workbook> workbook(new Workbook);
    if (!workbook->load(std::move(package), &m_error, &m_failure))
        return;
    m_workbook = std::move(workbook);
    m_loaded = true;
}

Document::~Document() = default;

QStringList Document::sheetNames() const
{
    return m_workbook->sheetNames();
}

Worksheet *Document::currentWorksheet() const
{
    return m_workbook->worksheet(m_workbook->activeSheetIndex());
}

bool Document::renameSheet(const QString &oldName, const QString &newName)
{
    const int index = m_workbook->sheetNames().indexOf(oldName);
    return index >= 0 && m_workbook->renameSheet(index, newName);
}

QVariant Document::read(int row, int column) const
{
    const Worksheet *sheet = currentWorksheet();
    return sheet ? sheet->read(row, column) : QVariant();
}

Cell *Document::cellAt(int row, int column) const
{
    Worksheet *sheet = currentWorksheet();
    return sheet ? sheet->cellAt(row, column) : nullptr;
}

bool Document::write(int row, int column, const QVariant &value, const Format &format)
{
    Worksheet *sheet = currentWorksheet();
    return sheet && sheet->write(row, column, value, format);
}

bool Document::saveAs(const QString &path) const
{
    if (!m_loaded) {
        m_error = QStringLiteral("no workbook to save");
        Failure::set(&m_failure, Failure::NotWorkbook);
        return false;
    }
    // Clears the codes of an earlier failure before this attempt.
    Failure::set(&m_failure, Failure::None);
    return m_workbook->save(path, &m_error, &m_failure);
}

} // namespace QXlsx
