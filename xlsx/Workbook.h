#pragma once

#include "xlsx/Package.h"
#include "xlsx/Worksheet.h"
#include "xlsx/XmlText.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace QXlsx {

class Document;

// The sheets of a workbook, its defined names and its active tab.
class Workbook {
public:
    // The most cells (and row records) a workbook may hold, 2,000,000 unless changed (about
    // 200 bytes each); larger workbooks are refused on loading, and writes or row copies beyond
    // it fail.
    static qint64 maxCells();
    static void setMaxCells(qint64 count);

    ~Workbook();
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    int sheetCount() const { return int(m_sheets.size()); }
    QStringList sheetNames() const;
    int activeSheetIndex() const { return m_active; }
    bool setActiveSheet(int index);
    // The worksheet at that index; null for a chart sheet or an index out of range.
    Worksheet *worksheet(int index) const;
    // Fails for the last sheet, and for the last visible one.
    bool deleteSheet(int index);
    // Fails when another sheet has that name (names compare without regard to case) or the
    // name is not a valid sheet name.
    bool renameSheet(int index, const QString &name);

private:
    friend class Document;
    friend class Worksheet;

    struct Sheet {
        QString name;
        XmlAttributes attributes; // of the <sheet> element
        XmlNamespaces namespaces; // declared on the <sheet> element
        QString relationshipId;
        QString partName;
        bool hidden = false;
        std::unique_ptr<Worksheet> worksheet; // null for other kinds of sheet
    };
    struct DefinedName {
        XmlAttributes attributes;
        QString text;
    };
    // Where an element of the workbook part lies in its text.
    struct Span {
        int start = -1;
        int end = -1;
        QString name;
        XmlNamespaces namespaces;
        XmlAttributes attributes;
        bool selfClosing = false;
    };

    Workbook() = default;
    bool load(Package package, QString *error, Failure *failure = nullptr);
    bool loadWorkbookPart(QString *error, Failure *failure);
    bool save(const QString &path, QString *error, Failure *failure = nullptr) const;
    QByteArray workbookXml() const;
    QByteArray contentTypesXml(const Package &package) const;
    // known: relationships parts already read, by their stored name, as they are in the package.
    bool collectGarbage(Package &package, const QHash<QString, const Relationships *> &known) const;
    int visibleCount() const;
    // Count rows were inserted below row of sheet: defined names and the other sheets' formulas follow.
    void rowsInserted(Worksheet *sheet, int row, int count);
    // Moves the anchors of the sheet's drawings by the rows inserted into it.
    void moveDrawingAnchors(Package &package, const Sheet &sheet) const;
    static bool isValidSheetName(const QString &name);

    Package m_package;
    QString m_workbookPart;
    QString m_workbookText;
    QString m_prefix;
    Relationships m_relationships;
    Relationships m_rootRelationships; // of the package, as read
    std::vector<Sheet> m_sheets;
    QVector<DefinedName> m_names;
    QStringList m_removedRelationships; // ids of the deleted sheets
    Span m_sheetsSpan;
    Span m_namesSpan;
    Span m_viewSpan;
    Span m_calcSpan;
    int m_calcInsertAt = -1; // where a calculation element goes when there is none
    qint64 m_cellCount = 0;  // cells and row records of all sheets, against maxCells()
    int m_active = 0;
    int m_firstSheet = 0;
    int m_loadedActive = 0;
    bool m_structureChanged = false;
};

} // namespace QXlsx
