#include "xlsx/Document.h"

#include <QMutex>
#include <QMutexLocker>

#include <utility>
#include <vector>

namespace QXlsx {

namespace {

// The workbooks read last, with the bytes of their files. A file holding the same bytes again (the
// protocol template, read for every protocol) is not read anew: its document is a copy of the one
// read, sharing cells, texts and parts until it changes them. Small workbooks only, a few of them.
struct ReadBook {
    QByteArray bytes;
    std::unique_ptr<Workbook> workbook;
};
constexpr int MaxReadBooks = 3;
constexpr int MaxReadBookSize = 1024 * 1024; // of the file, and of its parts unpacked
QMutex readBooksMutex;
std::vector<ReadBook> readBooks; // the latest first

} // namespace

Document::Document(const QString &path) : m_workbook(new Workbook)
{
    QByteArray bytes;
    if (!Package::readFile(path, &bytes, &m_error))
        return;
    bool small = bytes.size() <= MaxReadBookSize;
    if (small) {
        QMutexLocker lock(&readBooksMutex);
        for (const ReadBook &book : readBooks) {
            // A smaller allowance of cells set since is kept as on reading.
            if (book.bytes == bytes && book.workbook->m_cellCount <= Workbook::maxCells()) {
                m_workbook = book.workbook->copy();
                m_loaded = true;
                return;
            }
        }
    }
    Package package;
    if (!package.load(bytes, path, &m_error))
        return;
    qint64 unpacked = 0;
    for (const QString &name : package.names())
        unpacked += package.data(name).size();
    small = small && unpacked <= MaxReadBookSize;
    std::unique_ptr<Workbook> workbook(new Workbook);
    if (!workbook->load(std::move(package), &m_error))
        return;
    if (small) {
        QMutexLocker lock(&readBooksMutex);
        readBooks.insert(readBooks.begin(), ReadBook{bytes, workbook->copy()});
        if (readBooks.size() > size_t(MaxReadBooks))
            readBooks.pop_back();
    }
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
        return false;
    }
    return m_workbook->save(path, &m_error);
}

} // namespace QXlsx
