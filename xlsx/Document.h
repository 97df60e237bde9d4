#pragma once

#include "xlsx/Cell.h"
#include "xlsx/CellRange.h"
#include "xlsx/CellReference.h"
#include "xlsx/Failure.h"
#include "xlsx/Format.h"
#include "xlsx/Workbook.h"
#include "xlsx/Worksheet.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace QXlsx {

// An xlsx workbook opened from a file. What the layer does not change (styles, theme,
// drawings, printer settings, defined names...) is saved back as it was read.
class Document {
public:
    // Opens the workbook; a file that cannot be read as one leaves the document not loaded,
    // with the reason in errorString().
    explicit Document(const QString &path);
    ~Document();
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    bool isLoaded() const { return m_loaded; }
    QString errorString() const { return m_error; }
    // The last failure (of opening or of saveAs) as codes.
    const Failure &failure() const { return m_failure; }

    QStringList sheetNames() const;
    // Never null; a document that is not loaded has an empty workbook.
    Workbook *workbook() const { return m_workbook.get(); }
    // The active sheet when it is a worksheet; null otherwise.
    Worksheet *currentWorksheet() const;
    bool renameSheet(const QString &oldName, const QString &newName);

    // Cells of the current worksheet, rows and columns counted from 1.
    QVariant read(int row, int column) const;
    Cell *cellAt(int row, int column) const;
    bool write(int row, int column, const QVariant &value, const Format &format = Format());

    // Writes the workbook to a new file (replacing it in one step); false with errorString() on failure.
    bool saveAs(const QString &path) const;

private:
    std::unique_ptr<Workbook> m_workbook;
    bool m_loaded = false;
    mutable QString m_error;
    mutable Failure m_failure;
};

} // namespace QXlsx
