#pragma once

#include <QString>

namespace QXlsx {
namespace FormulaText {

// Moves the relative cell references of a formula by (rows, columns), as a formula
// shared from one cell to another reads; a reference pushed off the sheet becomes #REF!.
QString shifted(const QString &formula, int rows, int columns);
// References to sheetName (and, when ownSheet, references without a sheet) after count rows
// were inserted below row: references to later rows move down, ranges across the insertion grow.
QString insertedRows(const QString &formula, const QString &sheetName, bool ownSheet, int row, int count);
// The last row such references reach; 0 when there are none (whole columns reach none).
int lastRow(const QString &formula, const QString &sheetName, bool ownSheet);
// Whether the formula names any sheet.
bool refersToOtherSheets(const QString &formula);
// Points the references to sheet oldName at newName (sheet names match without regard to case).
QString renamedSheet(const QString &formula, const QString &oldName, const QString &newName);
// Turns every reference to that sheet into #REF!.
QString removedSheet(const QString &formula, const QString &sheetName);
// Whether the formula refers to that sheet.
bool refersToSheet(const QString &formula, const QString &sheetName);
// The sheet name as a formula writes it, quoted where needed.
QString quotedSheetName(const QString &name);
// Decodes and encodes the _xHHHH_ escapes of spreadsheet text.
QString decodeEscapes(const QString &text);
QString encodeEscapes(const QString &text);

} // namespace FormulaText
} // namespace QXlsx
