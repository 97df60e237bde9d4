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
    void renamedSheet_data();
    void renamedSheet();
    void removedSheet();
    void escapes_data();
    void escapes();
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
}

void TestXlsxFormulaText::shifted()
{
    QFETCH(QString, formula);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QString, expected);
    QCOMPARE(FormulaText::shifted(formula, rows, columns), expected);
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

QTEST_GUILESS_MAIN(TestXlsxFormulaText)
#include "tst_xlsxformulatext.moc"
