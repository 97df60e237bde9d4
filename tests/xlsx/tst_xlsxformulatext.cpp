#include "xlsx/CellRange.h"
#include "xlsx/FormulaText.h"

#include <QtTest>

using namespace QXlsx;

// Formula references follow the spreadsheet formula syntax: strings, quoted sheet names
// (with doubled apostrophes), external book prefixes, function names and anchored parts.
class TestXlsxFormulaText : public QObject {
    Q_OBJECT

private slots:
    void shifted_data();
    void shifted();
    void insertedRows_data();
    void insertedRows();
    void renamedSheet_data();
    void renamedSheet();
    void removedSheet();
    void escapes_data();
    void escapes();
    void addresses_data();
    void addresses();
};

void TestXlsxFormulaText::shifted_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("expected");
    QTest::newRow("relative and anchored") << "A1*2+$A$3" << 1 << 0 << "A2*2+$A$3";
    QTest::newRow("range") << "SUM(B2:B5)" << 2 << 1 << "SUM(C4:C7)";
    QTest::newRow("mixed anchors") << "$B1+B$1" << 3 << 2 << "$B4+D$1";
    QTest::newRow("function name with digits") << "LOG10(A1)" << 1 << 0 << "LOG10(A2)";
    QTest::newRow("string literal") << "\"A1\"\"B2\"&A1" << 1 << 0 << "\"A1\"\"B2\"&A2";
    QTest::newRow("sheet prefixes") << "'My A1'!A1+Sheet2!$B1" << 1 << 1 << "'My A1'!B2+Sheet2!$B2";
    QTest::newRow("structured reference") << "Table1[Col1]+A1" << 1 << 0 << "Table1[Col1]+A2";
    QTest::newRow("number with exponent") << "1E5+A1" << 1 << 0 << "1E5+A2";
    QTest::newRow("off the top") << "A1+B2" << -1 << 0 << "#REF!+B1";
    QTest::newRow("off the right") << "XFD1" << 0 << 1 << "#REF!";
    QTest::newRow("boolean") << "TRUE" << 1 << 1 << "TRUE";
    QTest::newRow("no references") << "ROW()-19" << 5 << 0 << "ROW()-19";
    QTest::newRow("lower case") << "a1+b$2" << 1 << 0 << "A2+B$2";
}

void TestXlsxFormulaText::shifted()
{
    QFETCH(QString, formula);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QString, expected);
    QCOMPARE(FormulaText::shifted(formula, rows, columns), expected);
}

// Rows 6 and 7 inserted below row 5 of sheet "Лист", as a spreadsheet inserts them above row 6.
void TestXlsxFormulaText::insertedRows_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<bool>("ownSheet");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("lastRowBefore");
    QTest::newRow("cells above and below, anchored or not")
        << "A5+B6*$C$6-D$9+$E10" << true << "A5+B8*$C$8-D$11+$E12" << 10;
    QTest::newRow("range across the insertion grows")
        << "SUM(C2:C6)+SUM(C5:C5)" << true << "SUM(C2:C8)+SUM(C5:C5)" << 6;
    QTest::newRow("range below moves") << "COUNTA($C$6:$D$7)" << true << "COUNTA($C$8:$D$9)" << 7;
    QTest::newRow("whole rows and columns")
        << "SUM(3:9)+SUM(A:B)+SUM($6:$6)" << true << "SUM(3:11)+SUM(A:B)+SUM($8:$8)" << 9;
    QTest::newRow("own sheet named") << "'Лист'!A6+лист!B7" << false << "'Лист'!A8+лист!B9" << 7;
    QTest::newRow("other sheet and other book untouched")
        << "Other!A6+[1]Лист!A6+'Лист'!A6:B7+A6" << false << "Other!A6+[1]Лист!A6+'Лист'!A8:B9+A6" << 7;
    QTest::newRow("strings and functions untouched")
        << "\"A6\"&LOG10(A6)&ROW()" << true << "\"A6\"&LOG10(A8)&ROW()" << 6;
    QTest::newRow("print area") << "'Лист'!$A$1:$F$30,'Лист'!$1:$2" << false
                                << "'Лист'!$A$1:$F$32,'Лист'!$1:$2" << 30;
    QTest::newRow("list of ranges") << "A1:B5 D7 E2:E3" << true << "A1:B5 D9 E2:E3" << 7;
    QTest::newRow("pushed off the sheet")
        << "A1048576+SUM(B1:B1048576)" << true << "#REF!+SUM(B1:B1048576)" << 1048576;
    QTest::newRow("no references") << "1+2" << true << "1+2" << 0;
    QTest::newRow("whole rows only") << "SUM(6:7)+ROWS($9:$9)" << true << "SUM(8:9)+ROWS($11:$11)" << 9;
}

void TestXlsxFormulaText::insertedRows()
{
    QFETCH(QString, formula);
    QFETCH(bool, ownSheet);
    QFETCH(QString, expected);
    QFETCH(int, lastRowBefore);
    QCOMPARE(FormulaText::insertedRows(formula, QStringLiteral("Лист"), ownSheet, 5, 2), expected);
    QCOMPARE(FormulaText::lastRow(formula, QStringLiteral("Лист"), ownSheet), lastRowBefore);
}

void TestXlsxFormulaText::renamedSheet_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("expected");
    QTest::newRow("quoted, string untouched") << "'&DEV_SH'!A1&\"'&DEV_SH'!\""
                                              << "&DEV_SH"
                                              << "Протокол"
                                              << "'Протокол'!A1&\"'&DEV_SH'!\"";
    QTest::newRow("unquoted, any case") << "Sheet1!A1+sheet1!B2"
                                        << "Sheet1"
                                        << "Итог"
                                        << "'Итог'!A1+'Итог'!B2";
    QTest::newRow("plain new name") << "Sheet1!A1"
                                    << "Sheet1"
                                    << "New"
                                    << "New!A1";
    QTest::newRow("other workbook") << "[1]Sheet1!A1"
                                    << "Sheet1"
                                    << "X"
                                    << "[1]Sheet1!A1";
    QTest::newRow("apostrophe in old name") << "'It''s'!A1"
                                            << "It's"
                                            << "Its"
                                            << "Its!A1";
    QTest::newRow("apostrophe in new name") << "Sheet1!A1"
                                            << "Sheet1"
                                            << "O'Neil"
                                            << "'O''Neil'!A1";
    QTest::newRow("cell-like new name") << "Sheet1!A1"
                                        << "Sheet1"
                                        << "A1"
                                        << "'A1'!A1";
    QTest::newRow("longer name") << "'Sheet10'!A1"
                                 << "Sheet1"
                                 << "X"
                                 << "'Sheet10'!A1";
    QTest::newRow("no sheet") << "A1+1"
                              << "Sheet1"
                              << "X"
                              << "A1+1";
}

void TestXlsxFormulaText::renamedSheet()
{
    QFETCH(QString, formula);
    QFETCH(QString, oldName);
    QFETCH(QString, newName);
    QFETCH(QString, expected);
    QCOMPARE(FormulaText::renamedSheet(formula, oldName, newName), expected);
}

void TestXlsxFormulaText::removedSheet()
{
    QCOMPARE(FormulaText::removedSheet("'Данные'!A2+1", "Данные"), QStringLiteral("#REF!A2+1"));
    QCOMPARE(FormulaText::removedSheet("SUM(Sheet2!A1:A3)+Sheet3!A1", "sheet2"),
             QStringLiteral("SUM(#REF!A1:A3)+Sheet3!A1"));
    QVERIFY(FormulaText::refersToSheet("1+'Данные'!A2", "данные"));
    QVERIFY(!FormulaText::refersToSheet("\"Данные!A2\"", "Данные"));
}

void TestXlsxFormulaText::escapes_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("text");
    QTest::newRow("control character") << "a_x0001_b"
                                       << "a\x01"
                                          "b";
    QTest::newRow("tab escaped by another writer") << "a_x0009_b"
                                                   << "a\tb";
    QTest::newRow("literal escape-like text") << "_x005F_x0041_"
                                              << "_x0041_";
    QTest::newRow("plain") << "x_y_1"
                           << "x_y_1";
}

void TestXlsxFormulaText::escapes()
{
    QFETCH(QString, stored);
    QFETCH(QString, text);
    QCOMPARE(FormulaText::decodeEscapes(stored), text);
    QCOMPARE(FormulaText::decodeEscapes(FormulaText::encodeEscapes(text)), text);
    if (!stored.contains(QLatin1String("_x0009_")))
        QCOMPARE(FormulaText::encodeEscapes(text), stored);
}

// Cell and range addresses as A1 notation writes them: columns A..XFD, rows 1..1048576.
void TestXlsxFormulaText::addresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("range"); // first row, first column, last row, last column; "" when invalid
    QTest::newRow("cell") << "B3"
                          << "3 2 3 2";
    QTest::newRow("anchored") << "$B$3"
                              << "3 2 3 2";
    QTest::newRow("lower case, last cell") << "xfd1048576"
                                           << "1048576 16384 1048576 16384";
    QTest::newRow("leading zero") << "A01"
                                  << "1 1 1 1";
    QTest::newRow("range") << "A1:C30"
                           << "1 1 30 3";
    QTest::newRow("column past the last") << "XFE1"
                                          << "";
    QTest::newRow("four letters") << "ABCD1"
                                  << "";
    QTest::newRow("row 0") << "A0"
                           << "";
    QTest::newRow("row past the last") << "A1048577"
                                       << "";
    QTest::newRow("eight digits") << "A00000001"
                                  << "";
    QTest::newRow("digits first") << "1A"
                                  << "";
    QTest::newRow("trailing space") << "A1 "
                                    << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("reversed range") << "C3:A1"
                                    << "";
    QTest::newRow("open range") << "A1:"
                                << "";
}

void TestXlsxFormulaText::addresses()
{
    QFETCH(QString, text);
    QFETCH(QString, range);
    const CellRange r(text);
    const QString actual = r.isValid() ? QStringLiteral("%1 %2 %3 %4")
                                             .arg(r.firstRow())
                                             .arg(r.firstColumn())
                                             .arg(r.lastRow())
                                             .arg(r.lastColumn())
                                       : QString();
    QCOMPARE(actual, range);
    if (!text.contains(QLatin1Char(':'))) {
        const CellReference ref{QStringView(text)};
        QCOMPARE(ref.isValid(), !range.isEmpty());
        if (ref.isValid())
            QCOMPARE(CellRange(ref, ref), r);
    }
}

QTEST_GUILESS_MAIN(TestXlsxFormulaText)
#include "tst_xlsxformulatext.moc"
