/*
 * Drives the xlsx layer from outside: each test loads a workbook made by a Python script, reads or
 * edits it through Document, saves it and, where the file matters, has openpyxl and the raw
 * package XML judge the result. The input fixtures are created once before the first test and
 * edited results go to a second directory, so tests share files but no Document. Cell calls on a
 * Document act on the active sheet, which explains the setActiveSheet calls before reads and
 * writes. Rows and columns count from 1, sheet indexes from 0.
 */
#include "XlsxTestTools.h"
#include "xlsx/Document.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <sys/resource.h>

#include <csignal>

#include <QJsonArray>
#include <QScopeGuard>
#include <QStandardPaths>

using namespace QXlsx;
using namespace XlsxTestTools;

// QtTest runs the private slots in the order of declaration and calls a slot ending in _data
// before the test of the same name to fill its table. A new test needs its declaration here, and a
// data slot needs the exact name of its test plus the suffix, or its rows are not used.
class TestXlsxDocument : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readValues_data();
    void readValues();
    void cellTableForms();
    void mergedRangeForms();
    void sheetsAndActiveSheet();
    void writeKeepsFormat();
    void saveWithoutChangesKeepsEveryPart();
    void fillKeepsLayoutAndParts();
    void untouchedPartsCopiedPacked_data();
    void untouchedPartsCopiedPacked();
    void renameSheet();
    void foreignMarkupKept();
    void deleteSheetKeepsWorkbookConsistent();
    void lastSheetsCannotBeDeleted();
    void chartSheet();
    void brokenInputs_data();
    void brokenInputs();
    void deeplyNestedLayoutElement();
    void cellLimit();
    void rowsOfOneHeightChangeAlone();
    void saveFailsOnUnwritablePath();
    void saveFailsOnAFullDisk();
    void libreOfficeOpensResult();

private:
    // Builds a path among the generated inputs. It does not check that the file exists, and
    // brokenInputs relies on that for its missing file row.
    QString fixture(const QString &name) const { return m_dir.filePath(name); }
    QString output(const QString &name) const { return m_out.filePath(name); }

    // Inputs and results are kept apart because some tests save under the name of the fixture they
    // loaded, for example foreign.xlsx and deep.xlsx. In one directory such a save would replace
    // the fixture. Both directories are removed with the test object.
    QTemporaryDir m_dir;
    QTemporaryDir m_out;
};

void TestXlsxDocument::initTestCase()
{
    // A failed check in initTestCase stops the whole run, so no later test has to ask whether its
    // directory or fixture is there.
    QVERIFY(m_dir.isValid() && m_out.isValid());
    // The strings are group names of the fixture script, not file names; one group may write
    // several workbooks. A test that loads a fixture from a new group needs that group added here.
    QVERIFY(makeFixtures(m_dir.path(), {"template", "foreign", "values", "chartsheet", "forms", "broken"}));
}

// The expected column is a QVariant so that a row also fixes the type: text, double, bool or, for
// a place without a cell, an invalid variant.
void TestXlsxDocument::readValues_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("shared string") << 1 << 1 << QVariant(QStringLiteral("plain"));
    // The text of a rich string is its formatted runs joined together, and the phonetic reading
    // stored beside them must not end up in it.
    QTest::newRow("rich shared string without phonetic run")
        << 2 << 1 << QVariant(QStringLiteral("Жир и простой"));
    // Numbers come back as double even when they are whole, so the expected value is 1.0 and an
    // int 1 would fail the type check in readValues.
    QTest::newRow("number") << 3 << 1 << QVariant(1.0);
    QTest::newRow("inline string") << 1 << 3 << QVariant(QStringLiteral("встроенный"));
    QTest::newRow("rich inline string") << 1 << 4 << QVariant(QStringLiteral("раздва"));
    QTest::newRow("boolean") << 1 << 5 << QVariant(false);
    // The cell holds a formula and a stored text result; read returns the formula with a leading
    // equals sign, not the result.
    QTest::newRow("formula with text result") << 1 << 6 << QVariant(QStringLiteral("=\"a\"&\"b\""));
    QTest::newRow("error") << 1 << 7 << QVariant(QStringLiteral("#DIV/0!"));
    QTest::newRow("escaped control character") << 1 << 8 << QVariant(QStringLiteral("a\tb"));
    QTest::newRow("shared formula master") << 3 << 2 << QVariant(QStringLiteral("=A3*2+$A$3"));
    // A follower of a shared formula has to be worked out from the master. The master in B3 is
    // A3*2+$A$3; B5 lies two rows lower, so the relative A3 becomes A5 while the absolute $A$3
    // stays.
    QTest::newRow("shared formula follower") << 5 << 2 << QVariant(QStringLiteral("=A5*2+$A$3"));
    QTest::newRow("no cell") << 99 << 26 << QVariant();
}

void TestXlsxDocument::readValues()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QVariant, expected);
    Document doc(fixture(QStringLiteral("values.xlsx")));
    QVERIFY2(doc.isLoaded(), qPrintable(doc.errorString()));
    const QVariant value = doc.read(row, column);
    // The type is compared first because QVariant equality can hold across numeric types: an int 1
    // equals a double 1.0 and would slip through the value comparison alone.
    QCOMPARE(value.userType(), expected.userType());
    QCOMPARE(value, expected);
    // An invalid variant is also what a blanked cell reads as, and that cell still exists. For a
    // place with no cell at all, cellAt must return null too.
    if (!expected.isValid())
        QVERIFY(!doc.cellAt(row, column));
}

// The plain cell table and the same table with a comment in it (which only the full XML reader
// takes) read alike and are written back alike.
void TestXlsxDocument::cellTableForms()
{
    // Both files hold the same cells; only the comment inside the table of the second sends it
    // through the other reader. Any difference found below is therefore a difference between the
    // two readers.
    Document plain(fixture(QStringLiteral("forms.xlsx")));
    Document commented(fixture(QStringLiteral("forms_comment.xlsx")));
    QVERIFY2(plain.isLoaded(), qPrintable(plain.errorString()));
    QVERIFY2(commented.isLoaded(), qPrintable(commented.errorString()));
    for (int r = 1; r <= 7; ++r) {
        QCOMPARE(plain.currentWorksheet()->isRowHidden(r), commented.currentWorksheet()->isRowHidden(r));
        for (int c = 1; c <= 7; ++c) {
            const QString where = CellReference(r, c).toString();
            const Cell *a = plain.cellAt(r, c);
            const Cell *b = commented.cellAt(r, c);
            // The negations turn the pointers into presence flags: a cell must exist in both
            // documents or in neither. After this check, testing one pointer for null is enough
            // for both.
            QVERIFY2(!a == !b, qPrintable(where));
            if (!a)
                continue;
            // Value and type are checked apart, since equal variants may still have different
            // types, and the place is printed on failure because the loop gives no row name.
            QVERIFY2(a->value() == b->value(), qPrintable(where + ": " + a->value().toString()));
            QVERIFY2(a->value().userType() == b->value().userType(), qPrintable(where));
            QVERIFY2(a->cellType() == b->cellType(), qPrintable(where));
            QVERIFY2(a->styleIndex() == b->styleIndex(), qPrintable(where));
            QVERIFY2(a->formula() == b->formula(), qPrintable(where));
        }
    }
    const QList<CellRange> merged = {CellRange(QStringLiteral("A5:B5")), CellRange(QStringLiteral("C5:D6")),
                                     CellRange(QStringLiteral("A7:C7"))};
    // The list is compared with its order, so the ranges must come in the order in which the sheet
    // lists them, not merely as the same set.
    QCOMPARE(plain.currentWorksheet()->mergedCells(), merged);
    QCOMPARE(commented.currentWorksheet()->mergedCells(), merged);
    QCOMPARE(plain.read(1, 1), QVariant(42.0));
    QCOMPARE(plain.cellAt(1, 1)->styleIndex(), 1);
    // Leading and trailing spaces belong to the text and must survive, and the ampersand and angle
    // brackets must arrive decoded.
    QCOMPARE(plain.read(1, 2).toString(), QStringLiteral(" a & b <c> тт A "));
    QCOMPARE(plain.read(1, 3).toString(), QStringLiteral("=SUM(A2:A3)&\"x\""));
    QCOMPARE(plain.cellAt(1, 4)->value(), QVariant(QStringLiteral("ab")));
    QCOMPARE(plain.cellAt(1, 5)->value(), QVariant(true));
    QCOMPARE(plain.cellAt(1, 6)->cellType(), Cell::Type::Error);
    QCOMPARE(plain.cellAt(2, 5)->styleIndex(), -1); // not a number: kept as written
    QCOMPARE(plain.read(3, 1), QVariant(7.0));
    QCOMPARE(plain.read(3, 5), QVariant(8.0));
    QVERIFY(plain.currentWorksheet()->isRowHidden(5));
    QCOMPARE(plain.read(6, 1).toString(), QStringLiteral("line1\r\nline2\nline3\ttab"));
    QCOMPARE(plain.read(6, 2).toString(), QStringLiteral("=A6&\"\n\""));

    // The same edit in both documents makes both saves write the sheet anew. Without it the sheet
    // part could be copied as it stood, and the comment in one of them would make the parts
    // differ.
    QVERIFY(plain.write(7, 1, QStringLiteral("новая")));
    QVERIFY(commented.write(7, 1, QStringLiteral("новая")));
    const QString a = output(QStringLiteral("forms-plain.xlsx"));
    const QString b = output(QStringLiteral("forms-commented.xlsx"));
    QVERIFY2(plain.saveAs(a), qPrintable(plain.errorString()));
    QVERIFY2(commented.saveAs(b), qPrintable(commented.errorString()));
    // Only the sheet part is compared, not the archives as files: zip entries also carry data such
    // as times that say nothing about the cell table.
    QuaZip za(a);
    QuaZip zb(b);
    QVERIFY(za.open(QuaZip::mdUnzip) && zb.open(QuaZip::mdUnzip));
    QVERIFY(za.setCurrentFile(QStringLiteral("xl/worksheets/sheet1.xml")));
    QVERIFY(zb.setCurrentFile(QStringLiteral("xl/worksheets/sheet1.xml")));
    QuaZipFile fa(&za);
    QuaZipFile fb(&zb);
    QVERIFY(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
    // Reading consumes the device, so the bytes are kept in a variable for the comparison and the
    // three searches below.
    const QByteArray xa = fa.readAll();
    QCOMPARE(xa, fb.readAll());
    // Row attributes and cell markup that the tests do not read through the API, such as the
    // dyDescent attribute, the cm attribute and the array formula range, must come out as they
    // went in.
    QVERIFY(xa.contains("<row r=\"1\" ht=\"20\" customHeight=\"1\" x14ac:dyDescent=\"0.25\">"));
    QVERIFY(xa.contains("<c r=\"B2\" cm=\"1\"><f t=\"array\" ref=\"B2\">A2*2</f></c>"));
    // E2 is row 2, column 5, the cell whose styleIndex is -1 above. The index is unusable as a
    // number, yet the attribute goes back into the file with its own text.
    QVERIFY(xa.contains("<c r=\"E2\" s=\"x7\"><v>5</v></c>"));
}

// Merged ranges in the forms XML allows, each on a sheet of its own, read as openpyxl reads them
// and written back so that openpyxl reads the same again.
void TestXlsxDocument::mergedRangeForms()
{
    // The Python script creates this file on its first run below; it is no fixture from
    // initTestCase.
    const QString path = output(QStringLiteral("merge-forms.xlsx"));
    // The script lets openpyxl make a valid workbook with one sheet per form, then replaces each
    // sheet's XML by hand, because openpyxl itself would write a single form. It prints one JSON
    // line per file, mapping sheet names to sorted ranges. The first argument is always written
    // anew and then read; a second argument is only read.
    const char *script = R"(
import json, sys, zipfile
from openpyxl import Workbook, load_workbook
M = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
DATA = ('<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>a</t></is></c></row>'
        '<row r="3"><c r="C3" t="inlineStr"><is><t>c</t></is></c></row></sheetData>')
TWO = '<mergeCell ref="A1:B1"/><mergeCell ref="C3:D4"/>'
forms = {
    "plain": '<mergeCells count="2">' + TWO + '</mergeCells>',
    "spaced": "<mergeCells\n count = '2' >\n\t<mergeCell\tref = 'A1:B1' />\r\n<mergeCell ref=\"C3:D4\"/>\n</mergeCells >",
    "open and close": '<mergeCells><mergeCell ref="A1:B1"></mergeCell><mergeCell ref="C3:D4"/></mergeCells>',
    "character reference": '<mergeCells><mergeCell ref="A1&#58;B1"/><mergeCell ref="C3:D4"/></mergeCells>',
    "comment": '<mergeCells><!-- x -->' + TWO + '</mergeCells>',
    "prefixed attribute": '<mergeCells><mergeCell xr:uid="{1}" ref="A1:B1"/><mergeCell ref="C3:D4"/></mergeCells>',
    "empty": '<mergeCells count="0"/>',
    "foreign only": '<extLst><ext uri="{X}" xmlns="urn:other"><mergeCells>' + TWO + '</mergeCells></ext></extLst>',
    "element before": '<mergeCells>' + TWO + '</mergeCells>',
    "prefixed": '<x:mergeCells count="2"><x:mergeCell ref="A1:B1"/><x:mergeCell ref="C3:D4"/></x:mergeCells>',
}
wb = Workbook()
for i, name in enumerate(forms):
    ws = wb.active if i == 0 else wb.create_sheet()
    ws.title = name
wb.save(sys.argv[1])
src = zipfile.ZipFile(sys.argv[1])
parts = {n: src.read(n) for n in src.namelist()}
src.close()
for i, (name, merges) in enumerate(forms.items()):
    root = '<worksheet xmlns="%s" xmlns:xr="http://schemas.microsoft.com/office/spreadsheetml/2014/revision">' % M
    body = DATA + merges + '</worksheet>'
    if name == "element before":
        body = DATA + '<sheetProtection algorithmName="&lt;mergeCells&gt;"/>' + merges + '</worksheet>'
    if name == "prefixed":
        root = '<x:worksheet xmlns:x="%s">' % M
        body = DATA.replace("<", "<x:").replace("<x:/", "</x:") + merges + '</x:worksheet>'
    parts["xl/worksheets/sheet%d.xml" % (i + 1)] = (root + body).encode()
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for n, d in parts.items():
        z.writestr(n, d)
def merged(path):
    wb = load_workbook(path)
    return {ws.title: sorted(str(r) for r in ws.merged_cells.ranges) for ws in wb.worksheets}
print(json.dumps(merged(sys.argv[1])))
if len(sys.argv) > 2:
    print(json.dumps(merged(sys.argv[2])))
)";
    // Returns one object for each line the script prints. On failure the list is empty, so each
    // caller checks the size before it touches an element.
    auto run = [&](const QStringList &files) {
        QProcess p;
        p.start(python(), QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + files);
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            qWarning("%s", p.readAllStandardError().constData());
            return QList<QJsonObject>();
        }
        QList<QJsonObject> out;
        // The output ends with a newline, which leaves an empty last piece after the split;
        // parsing it would add an empty object and break the size checks.
        for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                out.append(QJsonDocument::fromJson(line).object());
        return out;
    };
    // This run both writes the workbook and yields openpyxl's reading of it, the reference for
    // everything below.
    const QList<QJsonObject> expected = run({path});
    QCOMPARE(expected.size(), 1);
    const QJsonObject reference = expected.first();
    // The reference itself shows the forms apart: the foreign element and the empty list hold none.
    QCOMPARE(strings(reference.value("plain")), QStringList({"A1:B1", "C3:D4"}));
    QVERIFY(strings(reference.value("foreign only")).isEmpty());

    Document doc(path);
    QVERIFY2(doc.isLoaded(), qPrintable(doc.errorString()));
    const QStringList names = doc.sheetNames();
    QCOMPARE(names.size(), reference.size());
    for (int i = 0; i < names.size(); ++i) {
        QVERIFY(doc.workbook()->setActiveSheet(i));
        QStringList got;
        for (const CellRange &range : doc.currentWorksheet()->mergedCells())
            got << range.toString();
        // The script sorts the ranges as text, while mergedCells gives them in its own order, so
        // the names are sorted before the comparison.
        got.sort();
        QVERIFY2(got == strings(reference.value(names[i])), qPrintable(names[i] + ": " + got.join(' ')));
        QCOMPARE(doc.read(1, 1).toString(), QStringLiteral("a"));
        QCOMPARE(doc.read(3, 3).toString(), QStringLiteral("c"));
        // E5 lies outside both ranges, A1:B1 and C3:D4. The write changes each sheet, so the save
        // has to write out its merged ranges again instead of copying the part.
        QVERIFY(doc.write(5, 5, QStringLiteral("новая")));
    }
    // Written back: openpyxl reads the same ranges from our output.
    const QString out = output(QStringLiteral("merge-forms-out.xlsx"));
    QVERIFY2(doc.saveAs(out), qPrintable(doc.errorString()));
    // The script overwrites its first argument, so a spare name goes there and our output goes
    // second, where it is only read. With our file first, the test would compare the script's own
    // work with itself.
    const QList<QJsonObject> both = run({output(QStringLiteral("merge-forms-2.xlsx")), out});
    QCOMPARE(both.size(), 2);
    QCOMPARE(both[1], reference);
}

void TestXlsxDocument::sheetsAndActiveSheet()
{
    Document doc(fixture(QStringLiteral("template.xlsx")));
    QVERIFY2(doc.isLoaded(), qPrintable(doc.errorString()));
    const QStringList names{QStringLiteral("Данные"), QStringLiteral("&DEV_SH Протокол"),
                            QStringLiteral("&DEV_VCR"), QStringLiteral("Скрытый")};
    QCOMPARE(doc.sheetNames(), names);
    // With four sheets the valid indexes are 0 to 3, which is why 4 and -1 are refused below; a
    // refused call leaves the active sheet at 2.
    QCOMPARE(doc.workbook()->sheetCount(), 4);
    QCOMPARE(doc.workbook()->activeSheetIndex(), 0);
    QCOMPARE(doc.currentWorksheet()->sheetName(), names[0]);
    QCOMPARE(doc.read(2, 1), QVariant(42.0));
    QVERIFY(doc.workbook()->setActiveSheet(2));
    QCOMPARE(doc.currentWorksheet()->sheetName(), names[2]);
    QCOMPARE(doc.read(1, 1).toString(), QStringLiteral("свидетельство"));
    QCOMPARE(doc.cellAt(1, 1)->value().toString(), QStringLiteral("свидетельство"));
    QVERIFY(!doc.workbook()->setActiveSheet(4));
    QVERIFY(!doc.workbook()->setActiveSheet(-1));
    QCOMPARE(doc.workbook()->activeSheetIndex(), 2);
    // The stored result of a formula is the cell's value; read gives the formula.
    QVERIFY(doc.workbook()->setActiveSheet(0));
    // A5 holds a formula, and read gives its text with the equals sign. Code that needs the
    // calculated result has to take it from cellAt and value.
    QCOMPARE(doc.read(5, 1).toString(), QStringLiteral("=A2*2"));
    QVERIFY(doc.cellAt(5, 1)->hasFormula());
}

void TestXlsxDocument::writeKeepsFormat()
{
    Document doc(fixture(QStringLiteral("template.xlsx")));
    QVERIFY2(doc.isLoaded(), qPrintable(doc.errorString()));
    // A default Format passed along with the value must not wipe the cell's own one: A6 is checked
    // after the save for its number format, border and alignment.
    QVERIFY(doc.write(6, 1, QStringLiteral("t=36,6 °C"), Format()));
    // A text that starts with an equals sign stays text. This keeps filled-in data from turning
    // into a formula; after the save openpyxl must report type s for A2.
    QVERIFY(doc.write(2, 1, QStringLiteral("=1+2")));
    QVERIFY(doc.write(8, 1, QStringLiteral("http://example.com")));
    // An invalid variant empties the cell but does not remove it. B1 stays in the sheet with its
    // italic style.
    QVERIFY(doc.write(1, 2, QVariant()));
    // XML 1.0 cannot carry the control character 1, so the file has to hold it as _x0001_.
    // openpyxl shows that escape as it stands, while our own reader turns it back at the end of
    // this test.
    QVERIFY(doc.write(1, 1, QStringLiteral("  пробелы & <теги>\nстрока\x01")));
    QVERIFY(doc.write(3, 10, QStringLiteral("новая")));
    QVERIFY(doc.write(4, 1, 12.5));                 // numbers become number cells
    QVERIFY(doc.write(4, 10, qint64(-3)));          // of any numeric type
    QVERIFY(doc.write(5, 10, QStringLiteral("7"))); // a number in a text stays text
    // The sum is 0.30000000000000004 as a double; fewer than 17 significant digits in the file
    // would read back as a different number.
    QVERIFY(doc.write(6, 10, 0.1 + 0.2));           // every digit kept
    QVERIFY(doc.write(7, 10, -1.5e300));
    // Texts longer than a cell's usual markup, plain and with characters to escape.
    const QString longText = QStringLiteral("длинный текст ").repeated(40);
    const QString longEscaped = QStringLiteral("<a & b> ").repeated(60);
    QVERIFY(doc.write(8, 10, longText));
    QVERIFY(doc.write(9, 10, longEscaped));
    // Row 0 lies before the first row, and column 16385 is one past the last column of the format,
    // 16384 or XFD.
    QVERIFY(!doc.write(0, 1, QStringLiteral("x")));
    QVERIFY(!doc.write(1, 16385, QStringLiteral("x")));
    QCOMPARE(doc.read(2, 1), QVariant(QStringLiteral("=1+2")));
    QVERIFY(!doc.cellAt(2, 1)->hasFormula());
    QVERIFY(!doc.read(1, 2).isValid());
    QVERIFY(doc.cellAt(1, 2)); // a blanked cell keeps its format
    const QString out = output(QStringLiteral("write.xlsx"));
    QVERIFY2(doc.saveAs(out), qPrintable(doc.errorString()));

    const QJsonObject info = inspect(out);
    QVERIFY(!info.isEmpty());
    const QString s = QStringLiteral("Данные");
    QJsonObject c = cell(info, s, QStringLiteral("A6"));
    QCOMPARE(c.value("value").toString(), QStringLiteral("t=36,6 °C"));
    // Type s means a string cell in openpyxl's terms. The type is checked beside the value because
    // a formula and a text can look the same, as with A2 below.
    QCOMPARE(c.value("type").toString(), QStringLiteral("s"));
    QCOMPARE(c.value("number_format").toString(), QStringLiteral("0.00"));
    QCOMPARE(c.value("border_left").toString(), QStringLiteral("thin"));
    QCOMPARE(c.value("align").toString(), QStringLiteral("center"));
    c = cell(info, s, QStringLiteral("A2"));
    QCOMPARE(c.value("value").toString(), QStringLiteral("=1+2"));
    QCOMPARE(c.value("type").toString(), QStringLiteral("s"));
    QCOMPARE(cell(info, s, QStringLiteral("A8")).value("type").toString(), QStringLiteral("s"));
    c = cell(info, s, QStringLiteral("B1"));
    QVERIFY(c.value("value").isNull());
    QVERIFY(c.value("italic").toBool());
    c = cell(info, s, QStringLiteral("A1"));
    QCOMPARE(c.value("value").toString(), QStringLiteral("  пробелы & <теги>\nстрока_x0001_"));
    QVERIFY(c.value("bold").toBool());
    QCOMPARE(c.value("fill").toString(), QStringLiteral("FFFFFF00"));
    QCOMPARE(cell(info, s, QStringLiteral("J3")).value("value").toString(), QStringLiteral("новая"));
    QCOMPARE(cell(info, s, QStringLiteral("A4")).value("value").toDouble(), 12.5);
    QCOMPARE(cell(info, s, QStringLiteral("A4")).value("type").toString(), QStringLiteral("n"));
    QCOMPARE(cell(info, s, QStringLiteral("J4")).value("value").toDouble(), -3.0);
    QCOMPARE(cell(info, s, QStringLiteral("J4")).value("type").toString(), QStringLiteral("n"));
    QCOMPARE(cell(info, s, QStringLiteral("J5")).value("value").toString(), QStringLiteral("7"));
    QCOMPARE(cell(info, s, QStringLiteral("J5")).value("type").toString(), QStringLiteral("s"));
    // QCOMPARE accepts doubles that differ slightly, so the exact comparison is written out; the
    // fuzzy one would pass even with the last digits lost.
    QVERIFY(cell(info, s, QStringLiteral("J6")).value("value").toDouble() == 0.1 + 0.2); // exactly
    QCOMPARE(cell(info, s, QStringLiteral("J7")).value("value").toDouble(), -1.5e300);
    QCOMPARE(cell(info, s, QStringLiteral("A5")).value("value").toString(), QStringLiteral("=A2*2"));
    QCOMPARE(cell(info, s, QStringLiteral("J8")).value("value").toString(), longText);
    QCOMPARE(cell(info, s, QStringLiteral("J9")).value("value").toString(), longEscaped);

    // Our own reader gets back what was written, the control character included.
    Document again(out);
    QVERIFY2(again.isLoaded(), qPrintable(again.errorString()));
    QCOMPARE(again.read(1, 1).toString(), QStringLiteral("  пробелы & <теги>\nстрока\x01"));
    QCOMPARE(again.read(2, 1).toString(), QStringLiteral("=1+2"));
    QCOMPARE(again.read(4, 1), QVariant(12.5));
}

void TestXlsxDocument::saveWithoutChangesKeepsEveryPart()
{
    Document doc(fixture(QStringLiteral("template.xlsx")));
    QVERIFY2(doc.isLoaded(), qPrintable(doc.errorString()));
    const QString out = output(QStringLiteral("same.xlsx"));
    QVERIFY2(doc.saveAs(out), qPrintable(doc.errorString()));
    const QJsonObject before = inspect(fixture(QStringLiteral("template.xlsx")));
    const QJsonObject after = inspect(out);
    QVERIFY(!after.isEmpty());
    // The whole table of hashes is compared, so a part that was added, lost or altered fails
    // alike. That includes the calculation chain, which stays as long as nothing was edited;
    // fillKeepsLayoutAndParts shows it dropped after a write.
    QCOMPARE(after.value("package").toObject().value("hashes"),
             before.value("package").toObject().value("hashes"));
}

void TestXlsxDocument::fillKeepsLayoutAndParts()
{
    Document doc(fixture(QStringLiteral("template.xlsx")));
    QVERIFY2(doc.isLoaded(), qPrintable(doc.errorString()));
    // Only the first three sheets are filled. The fourth, hidden one stays untouched and serves
    // below as a sheet part that has to be copied unchanged.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(doc.workbook()->setActiveSheet(i));
        QVERIFY(doc.write(30, 3, QStringLiteral("заполнено %1").arg(i)));
    }
    QVERIFY(doc.workbook()->setActiveSheet(0));
    const QString out = output(QStringLiteral("fill.xlsx"));
    QVERIFY2(doc.saveAs(out), qPrintable(doc.errorString()));

    const QJsonObject before = inspect(fixture(QStringLiteral("template.xlsx")));
    const QJsonObject after = inspect(out);
    QVERIFY(!after.isEmpty());
    QCOMPARE(after.value("sheetnames"), before.value("sheetnames"));
    for (const QString &name : strings(before.value("sheetnames"))) {
        QJsonObject b = sheet(before, name);
        QJsonObject a = sheet(after, name);
        QVERIFY(!a.isEmpty());
        for (const char *key : {"merged", "hidden_rows", "row_heights", "col_widths", "margins", "page_setup",
                                "fit_to_page", "tab_color", "odd_header", "odd_footer", "row_breaks",
                                "print_area", "print_title_rows", "validations", "conditional", "state"})
            QVERIFY2(a.value(key) == b.value(key), qPrintable(name + QLatin1Char(' ') + QLatin1String(key)));
        // The loop goes over the cells that existed before, so the newly written C30 does not
        // count as a difference, while a lost or altered old cell does.
        QJsonObject cells = b.value("cells").toObject();
        for (auto it = cells.begin(); it != cells.end(); ++it)
            QVERIFY2(a.value("cells").toObject().value(it.key()) == it.value(), qPrintable(name + it.key()));
        // The raw XML is compared as well, because openpyxl reports only what it understands; the
        // child elements, with their order, and the relations have to match too.
        const QJsonObject bx = sheetXml(before, name);
        const QJsonObject ax = sheetXml(after, name);
        for (const char *key : {"children", "header_footer", "row_breaks_xml", "page_setup_xml", "rels"})
            QVERIFY2(ax.value(key) == bx.value(key),
                     qPrintable(name + QLatin1Char(' ') + QLatin1String(key)));
    }
    QCOMPARE(cell(after, QStringLiteral("&DEV_VCR"), QStringLiteral("C30")).value("value").toString(),
             QStringLiteral("заполнено 2"));
    QCOMPARE(sheet(after, QStringLiteral("Данные")).value("print_area").toString(),
             QStringLiteral("$A$1:$H$40"));
    QCOMPARE(sheet(after, QStringLiteral("Данные")).value("print_title_rows").toString(),
             QStringLiteral("1:2"));
    // The dimension has grown to take in C30: column C is already within A to G, so only the last
    // row moves, to 30.
    QCOMPARE(sheet(after, QStringLiteral("Данные")).value("dimension").toString(), QStringLiteral("A1:G30"));

    // Parts the layer does not change are copied byte for byte; the stale calculation chain goes.
    const QJsonObject bh = before.value("package").toObject().value("hashes").toObject();
    const QJsonObject ah = after.value("package").toObject().value("hashes").toObject();
    for (const char *part :
         {"xl/styles.xml", "xl/theme/theme1.xml", "xl/drawings/drawing1.xml", "xl/charts/chart1.xml",
          "xl/printerSettings/printerSettings1.bin", "xl/worksheets/sheet4.xml", "docProps/core.xml"})
        QVERIFY2(ah.value(part) == bh.value(part), part);
    // The template is checked for the calculation chain first; otherwise its absence afterwards
    // would prove nothing. When the part goes, its content type entry and its workbook relation
    // have to go too, or they would point at a part that is not there.
    QVERIFY(bh.contains("xl/calcChain.xml"));
    QVERIFY(!ah.contains("xl/calcChain.xml"));
    const QJsonObject pkg = after.value("package").toObject();
    QVERIFY(!strings(pkg.value("overrides")).contains("/xl/calcChain.xml"));
    QVERIFY(!strings(pkg.value("workbook_rel_types")).contains("calcChain"));
    QVERIFY(pkg.value("zip_ok").toBool());
}

void TestXlsxDocument::untouchedPartsCopiedPacked_data()
{
    // The column holds the tail of a Python call and is pasted into the repacking script, so its
    // text must be valid Python arguments for ZipFile.
    QTest::addColumn<QString>("packing");
    QTest::newRow("stored") << QStringLiteral("zipfile.ZIP_STORED, compresslevel=None");
    QTest::newRow("deflated at the best level") << QStringLiteral("zipfile.ZIP_DEFLATED, compresslevel=9");
}

void TestXlsxDocument::untouchedPartsCopiedPacked()
{
    QFETCH(QString, packing);
    const QString source = output(QStringLiteral("repacked.xlsx"));
    const QString out = output(QStringLiteral("repacked-filled.xlsx"));
    // The template packed by zipfile in another way than the layer packs.
    const QString repack = QStringLiteral("import sys, zipfile\n"
                                          "src = zipfile.ZipFile(sys.argv[1])\n"
                                          "with zipfile.ZipFile(sys.argv[2], 'w', %1) as dst:\n"
                                          "    for i in src.infolist():\n"
                                          "        dst.writestr(i.filename, src.read(i.filename))\n")
                               .arg(packing);
    // This local process hides the helper of the same name, hence the qualified calls below. One
    // object serves all the scripts, which works because each run is waited for before the next
    // start.
    QProcess python;
    python.start(XlsxTestTools::python(),
                 {QStringLiteral("-c"), repack, fixture(QStringLiteral("template.xlsx")), source});
    QVERIFY(python.waitForFinished(60000) && python.exitCode() == 0);

    Document doc(source);
    QVERIFY2(doc.isLoaded(), qPrintable(doc.errorString()));
    QVERIFY(doc.write(30, 3, QStringLiteral("заполнено")));
    QVERIFY2(doc.saveAs(out), qPrintable(doc.errorString()));

    // Every entry's check sum and size hold; untouched parts keep their data and their packing.
    const QJsonObject before = inspect(source);
    const QJsonObject after = inspect(out);
    QVERIFY(!after.isEmpty());
    QVERIFY(after.value("package").toObject().value("zip_ok").toBool());
    const QString sizes = QStringLiteral("import sys, zipfile\n"
                                         "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                         "    print(i.filename, i.compress_type, i.compress_size)\n");
    // Maps an entry name to its method and packed size as one text, for the source in packed[0]
    // and the result in packed[1]. A deflated entry of 512 bytes would read "8 512", a stored one
    // "0 512".
    QMap<QString, QString> packed[2];
    for (int k = 0; k < 2; ++k) {
        python.start(XlsxTestTools::python(), {QStringLiteral("-c"), sizes, k == 0 ? source : out});
        QVERIFY(python.waitForFinished(60000) && python.exitCode() == 0);
        for (const QByteArray &line : python.readAllStandardOutput().split('\n')) {
            // Only the first space separates the name from the rest. The empty piece after the
            // last newline has none, gives -1 and is skipped.
            const int space = line.indexOf(' ');
            if (space > 0)
                packed[k].insert(QString::fromUtf8(line.left(space)), QString::fromUtf8(line.mid(space + 1)));
        }
    }
    const QJsonObject bh = before.value("package").toObject().value("hashes").toObject();
    const QJsonObject ah = after.value("package").toObject().value("hashes").toObject();
    for (const char *part : {"xl/styles.xml", "xl/theme/theme1.xml", "xl/worksheets/sheet4.xml",
                             "xl/printerSettings/printerSettings1.bin", "docProps/core.xml"}) {
        QVERIFY2(ah.value(part) == bh.value(part), part);
        // Equal content alone would also hold for a part that was unpacked and packed again.
        // Unchanged method and packed size show that the packed bytes were passed on.
        QVERIFY2(packed[1].value(part) == packed[0].value(part), part);
    }
    // No sheet was chosen before the write, so it went to the first one, the sheet that is active
    // when the template is loaded.
    QCOMPARE(cell(after, strings(after.value("sheetnames")).value(0), QStringLiteral("C30"))
                 .value("value")
                 .toString(),
             QStringLiteral("заполнено"));
}

void TestXlsxDocument::renameSheet()
{
    Document doc(fixture(QStringLiteral("template.xlsx")));
    QVERIFY2(doc.isLoaded(), qPrintable(doc.errorString()));
    // A successful rename has to reach everything that mentions the sheet: its own formulas, those
    // of other sheets and the defined names. The four refused calls cover a taken name, a
    // forbidden character, an empty name and an unknown sheet.
    QVERIFY(doc.renameSheet(QStringLiteral("&DEV_SH Протокол"), QStringLiteral("Протокол")));
    QVERIFY(!doc.renameSheet(QStringLiteral("&DEV_VCR"), QStringLiteral("протокол"))); // taken, any case
    QVERIFY(!doc.renameSheet(QStringLiteral("&DEV_VCR"), QStringLiteral("a/b")));
    QVERIFY(!doc.renameSheet(QStringLiteral("&DEV_VCR"), QString()));
    QVERIFY(!doc.renameSheet(QStringLiteral("нет такого"), QStringLiteral("Новый")));
    QVERIFY(doc.renameSheet(QStringLiteral("&DEV_VCR"), QStringLiteral("Свидетельство")));
    QCOMPARE(doc.sheetNames(), QStringList({QStringLiteral("Данные"), QStringLiteral("Протокол"),
                                            QStringLiteral("Свидетельство"), QStringLiteral("Скрытый")}));
    QVERIFY(doc.workbook()->setActiveSheet(1));
    QCOMPARE(doc.currentWorksheet()->sheetName(), QStringLiteral("Протокол"));
    // The formula refers to its own sheet and already shows the new name before any save, so the
    // renaming happens in the loaded cells and not only in the written file.
    QCOMPARE(doc.read(1, 2).toString(), QStringLiteral("='Протокол'!A1&\"!\""));
    QVERIFY(doc.workbook()->setActiveSheet(0));
    const QString out = output(QStringLiteral("rename.xlsx"));
    QVERIFY2(doc.saveAs(out), qPrintable(doc.errorString()));

    const QJsonObject info = inspect(out);
    QVERIFY(!info.isEmpty());
    QCOMPARE(strings(info.value("sheetnames")), doc.sheetNames());
    QCOMPARE(sheet(info, QStringLiteral("Протокол")).value("print_area").toString(),
             QStringLiteral("$A$1:$D$20"));
    QCOMPARE(sheet(info, QStringLiteral("Свидетельство")).value("print_area").toString(),
             QStringLiteral("$A$1:$C$10"));
    const QJsonArray names = info.value("package").toObject().value("defined_names_xml").toArray();
    QCOMPARE(names.size(), 4);
    // In each entry the third element is the reference text. Entries 2 and 3 belong to the renamed
    // sheets, and the quotes around the names have to stay.
    QCOMPARE(names[2].toArray()[2].toString(), QStringLiteral("'Протокол'!$A$1:$D$20"));
    QCOMPARE(names[3].toArray()[2].toString(), QStringLiteral("'Свидетельство'!$A$1:$C$10"));
    QCOMPARE(cell(info, QStringLiteral("Свидетельство"), QStringLiteral("B1")).value("value").toString(),
             QStringLiteral("='Протокол'!A1"));
    QCOMPARE(cell(info, QStringLiteral("Протокол"), QStringLiteral("B2")).value("value").toString(),
             QStringLiteral("='Данные'!A2+1"));
}

// Sheets as other programs write them: markup-compatibility attributes, row extensions and an
// extension list; element names with a namespace prefix.
void TestXlsxDocument::foreignMarkupKept()
{
    Document doc(fixture(QStringLiteral("foreign.xlsx")));
    QVERIFY2(doc.isLoaded(), qPrintable(doc.errorString()));
    // The rename comes before the row copies, so the references shifted below already carry the
    // new sheet name.
    QVERIFY(doc.renameSheet(QStringLiteral("&DEV_SH Протокол"), QStringLiteral("Протокол")));
    for (int i : {1, 2}) {
        QVERIFY(doc.workbook()->setActiveSheet(i));
        // One copy of row 1 is put under it and the former row 2 becomes row 3. The write to row 4
        // that follows therefore counts rows after the insertion.
        doc.currentWorksheet()->insertRowCopies(1, 1);
        QVERIFY(doc.write(4, 1, QStringLiteral("новое %1").arg(i)));
    }
    QVERIFY(doc.workbook()->setActiveSheet(0));
    const QString out = output(QStringLiteral("foreign.xlsx"));
    QVERIFY2(doc.saveAs(out), qPrintable(doc.errorString()));

    const QJsonObject info = inspect(out);
    QVERIFY(!info.isEmpty());
    const QString protocol = QStringLiteral("Протокол");
    const QString certificate = QStringLiteral("&DEV_VCR");
    QCOMPARE(cell(info, protocol, "A2").value("value").toString(), QStringLiteral("ссылка"));
    // The copy's relative references point at its own row, here and on the other sheet.
    QCOMPARE(cell(info, protocol, "B1").value("value").toString(), QStringLiteral("='Протокол'!A1&\"!\""));
    QCOMPARE(cell(info, protocol, "B2").value("value").toString(), QStringLiteral("='Протокол'!A2&\"!\""));
    // This formula moved down from row 2 with its row. Its reference stays at A2 because it names
    // another sheet, where no row was inserted.
    QCOMPARE(cell(info, protocol, "B3").value("value").toString(), QStringLiteral("='Данные'!A2+1"));
    QCOMPARE(cell(info, protocol, "A4").value("value").toString(), QStringLiteral("новое 1"));
    QCOMPARE(cell(info, certificate, "A2").value("value").toString(), QStringLiteral("свидетельство"));
    QCOMPARE(cell(info, certificate, "B2").value("value").toString(), QStringLiteral("='Протокол'!A2"));
    QCOMPARE(cell(info, certificate, "A4").value("value").toString(), QStringLiteral("новое 2"));

    const QString excel = sheetXml(info, protocol).value("raw").toString();
    for (const char *kept :
         {"mc:Ignorable=\"x14ac xr\"", "xr:uid=\"{8E0C6F4B-0000-4000-8000-000000000002}\"",
          "<row r=\"3\" x14ac:dyDescent=\"0.25\">",
          "<x14:dataBar minLength=\"0\" maxLength=\"100\"/></x14:cfRule><xm:sqref>A1:A6</xm:sqref>"})
        QVERIFY2(excel.contains(QString::fromUtf8(kept)), kept);
    // The sheet schema wants the extension list as the last child, so nothing the save adds may
    // come after it.
    QCOMPARE(strings(sheetXml(info, protocol).value("children")).last(), QStringLiteral("extLst"));

    const QString prefixed = sheetXml(info, certificate).value("raw").toString();
    QVERIFY(prefixed.contains(QStringLiteral("<x:worksheet xmlns:x=")));
    QVERIFY(prefixed.contains(QStringLiteral("<x:sheetData><x:row r=\"1\"><x:c r=\"A1\"")));
    QVERIFY(prefixed.contains(QStringLiteral("<x:dimension ref=")));
    QVERIFY(prefixed.contains(QStringLiteral("<x:pageMargins ")));
    // Elements created by the edits need the sheet's prefix as well. Without it they would fall
    // outside the spreadsheet namespace, and a reader would not take them for rows or cells; the
    // new text makes this visible in its inline string element.
    QVERIFY(!prefixed.contains(QStringLiteral("<sheetData")) && !prefixed.contains(QStringLiteral("<row ")) &&
            !prefixed.contains(QStringLiteral("<is>")));
}

void TestXlsxDocument::deleteSheetKeepsWorkbookConsistent()
{
    Document doc(fixture(QStringLiteral("template.xlsx")));
    QVERIFY2(doc.isLoaded(), qPrintable(doc.errorString()));
    QVERIFY(doc.workbook()->setActiveSheet(2));
    // The active sheet itself is deleted, the case in which the active index has to move. Three
    // sheets are left, the hidden one last at index 2.
    QVERIFY(doc.workbook()->deleteSheet(2));
    QCOMPARE(doc.sheetNames(), QStringList({QStringLiteral("Данные"), QStringLiteral("&DEV_SH Протокол"),
                                            QStringLiteral("Скрытый")}));
    QVERIFY(!doc.workbook()->deleteSheet(3));
    QVERIFY(doc.workbook()->activeSheetIndex() < 2); // never the hidden sheet
    QVERIFY(doc.workbook()->deleteSheet(0));
    QCOMPARE(doc.workbook()->activeSheetIndex(), 0);
    QCOMPARE(doc.currentWorksheet()->sheetName(), QStringLiteral("&DEV_SH Протокол"));
    // The sheet this formula pointed at is gone, so its name turns into #REF! while the rest of
    // the formula stays.
    QCOMPARE(doc.read(2, 2).toString(), QStringLiteral("=#REF!A2+1"));
    const QString out = output(QStringLiteral("delete.xlsx"));
    QVERIFY2(doc.saveAs(out), qPrintable(doc.errorString()));

    const QJsonObject info = inspect(out);
    QVERIFY(!info.isEmpty());
    QCOMPARE(strings(info.value("sheetnames")),
             QStringList({QStringLiteral("&DEV_SH Протокол"), QStringLiteral("Скрытый")}));
    QCOMPARE(info.value("active").toInt(), 0);
    QCOMPARE(sheet(info, QStringLiteral("&DEV_SH Протокол")).value("print_area").toString(),
             QStringLiteral("$A$1:$D$20"));
    // Names of the deleted sheets are gone; the others point at their sheets' new positions.
    const QJsonArray names = info.value("package").toObject().value("defined_names_xml").toArray();
    // The template has four defined names, as renameSheet shows, and one is left. Its second
    // element is the sheet's position, which fell from 1 to 0 once the sheet before it was
    // deleted; a stale number would tie the print area to the hidden sheet.
    QCOMPARE(names.size(), 1);
    QCOMPARE(names[0].toArray()[1].toString(), QStringLiteral("0"));
    QCOMPARE(names[0].toArray()[2].toString(), QStringLiteral("'&DEV_SH Протокол'!$A$1:$D$20"));
    QVERIFY(sheet(info, QStringLiteral("Скрытый")).value("print_area").isNull());
    QCOMPARE(sheet(info, QStringLiteral("Скрытый")).value("state").toString(), QStringLiteral("hidden"));
    const QJsonObject pkg = info.value("package").toObject();
    QVERIFY(
        pkg.value("sheets").toObject().value("&DEV_SH Протокол").toObject().value("tab_selected").toBool());
    // The deleted sheets' parts, their drawing, chart and printer settings are gone with them.
    const QStringList parts = strings(pkg.value("parts"));
    // Part names are not renumbered: the remaining protocol sheet keeps its own file, and sheet1
    // and sheet3 vanish together with the parts that only they used. Styles are shared by the
    // workbook and must stay.
    for (const char *gone :
         {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet3.xml", "xl/drawings/drawing1.xml",
          "xl/charts/chart1.xml", "xl/printerSettings/printerSettings1.bin", "xl/calcChain.xml"})
        QVERIFY2(!parts.contains(gone), gone);
    QVERIFY(parts.contains("xl/styles.xml"));
    const QStringList overrides = strings(pkg.value("overrides"));
    // Every content type override has to name a part that exists. Overrides start with a slash and
    // part names do not, so /xl/styles.xml is looked up as xl/styles.xml.
    for (const QString &o : overrides)
        QVERIFY2(parts.contains(o.mid(1)), qPrintable(o));
}

void TestXlsxDocument::lastSheetsCannotBeDeleted()
{
    Document single(fixture(QStringLiteral("good.xlsx")));
    QVERIFY2(single.isLoaded(), qPrintable(single.errorString()));
    // A workbook needs at least one sheet, so the last one is refused and the count stays at 1.
    QVERIFY(!single.workbook()->deleteSheet(0));
    QCOMPARE(single.workbook()->sheetCount(), 1);

    Document doc(fixture(QStringLiteral("template.xlsx")));
    // Index 0 is deleted twice because the sheets move up: the first call removes the data sheet,
    // the second the protocol sheet that took its place.
    QVERIFY(doc.workbook()->deleteSheet(0));
    QVERIFY(doc.workbook()->deleteSheet(0));
    // Left: one visible sheet and one hidden sheet; the visible one must stay.
    QVERIFY(!doc.workbook()->deleteSheet(0));
    // The hidden sheet may go, since the visible one remains; the refusal above is about
    // visibility, not about the number of sheets.
    QVERIFY(doc.workbook()->deleteSheet(1));
    QCOMPARE(doc.sheetNames(), QStringList{QStringLiteral("&DEV_VCR")});
}

void TestXlsxDocument::chartSheet()
{
    Document doc(fixture(QStringLiteral("chartsheet.xlsx")));
    QVERIFY2(doc.isLoaded(), qPrintable(doc.errorString()));
    QCOMPARE(doc.sheetNames(), QStringList({QStringLiteral("Данные"), QStringLiteral("Диаграмма")}));
    QVERIFY(doc.workbook()->setActiveSheet(1));
    // A chart sheet can be active, but it has no cells: the worksheet pointer is null and the cell
    // calls report failure instead of crashing. Callers have to check the pointer before they use
    // it.
    QVERIFY(!doc.currentWorksheet());
    QVERIFY(!doc.read(1, 1).isValid());
    QVERIFY(!doc.cellAt(1, 1));
    QVERIFY(!doc.write(1, 1, QStringLiteral("x")));
    QVERIFY(doc.renameSheet(QStringLiteral("Диаграмма"), QStringLiteral("График")));
    QVERIFY(doc.workbook()->setActiveSheet(0));
    QVERIFY(doc.write(5, 1, QStringLiteral("итог")));
    QString out = output(QStringLiteral("chartsheet-renamed.xlsx"));
    QVERIFY2(doc.saveAs(out), qPrintable(doc.errorString()));
    QJsonObject info = inspect(out);
    QVERIFY(!info.isEmpty());
    QStringList sheetParts = info.value("package").toObject().value("sheets").toObject().keys();
    sheetParts.sort();
    QCOMPARE(sheetParts, QStringList({QStringLiteral("График"), QStringLiteral("Данные")}));
    QVERIFY(strings(info.value("package").toObject().value("parts")).contains("xl/charts/chart1.xml"));

    // The same Document is edited and saved again after its first save, and the text written to A5
    // earlier must be in the second file too. Deleting the chart sheet has to take the chart part
    // with it.
    QVERIFY(doc.workbook()->deleteSheet(1));
    out = output(QStringLiteral("chartsheet-deleted.xlsx"));
    QVERIFY2(doc.saveAs(out), qPrintable(doc.errorString()));
    info = inspect(out);
    QVERIFY(!info.isEmpty());
    QCOMPARE(strings(info.value("sheetnames")), QStringList{QStringLiteral("Данные")});
    QCOMPARE(cell(info, QStringLiteral("Данные"), "A5").value("value").toString(), QStringLiteral("итог"));
    const QStringList parts = strings(info.value("package").toObject().value("parts"));
    QVERIFY(!parts.contains("xl/charts/chart1.xml"));
    for (const QString &o : strings(info.value("package").toObject().value("overrides")))
        QVERIFY2(parts.contains(o.mid(1)), qPrintable(o));
}

void TestXlsxDocument::brokenInputs_data()
{
    QTest::addColumn<QString>("file");
    // Matched as a part of the error text, so a row gives just the words that tell its failure
    // apart; the kind is compared exactly.
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("kind"); // the failure as a code
    QTest::newRow("missing file") << "nothing-here.xlsx"
                                  << "cannot open" << int(Failure::File);
    QTest::newRow("not a zip") << "notzip.xlsx"
                               << "not a zip archive" << int(Failure::NotZip);
    QTest::newRow("zip without a workbook") << "noworkbook.xlsx"
                                            << "not a workbook" << int(Failure::NotWorkbook);
    QTest::newRow("text document renamed") << "document.xlsx"
                                           << "not a workbook" << int(Failure::NotWorkbook);
    QTest::newRow("empty file") << "empty.xlsx"
                                << "not a zip archive" << int(Failure::NotZip);
    QTest::newRow("workbook part missing") << "norels.xlsx"
                                           << "no workbook part" << int(Failure::NotWorkbook);
    QTest::newRow("truncated sheet") << "truncatedsheet.xlsx"
                                     << "malformed XML" << int(Failure::DamagedContent);
    QTest::newRow("mismatched tags") << "badxml.xlsx"
                                     << "malformed XML" << int(Failure::DamagedContent);
    QTest::newRow("bad attribute name in the cell table") << "badattribute.xlsx"
                                                          << "malformed XML" << int(Failure::DamagedContent);
    QTest::newRow("unknown entity in the cell table") << "badreference.xlsx"
                                                      << "malformed XML" << int(Failure::DamagedContent);
    QTest::newRow("shared string out of range") << "badstring.xlsx"
                                                << "missing shared string" << int(Failure::DamagedContent);
    QTest::newRow("document type declaration") << "dtd.xlsx"
                                               << "document type" << int(Failure::DamagedContent);
    // An entry name that would lead out of the package makes the whole file refused, not just that
    // entry.
    QTest::newRow("entry name leaving the package") << "traversal.xlsx"
                                                    << "bad entry name" << int(Failure::DamagedZip);
    QTest::newRow("sheet part missing") << "missingsheet.xlsx"
                                        << "is missing" << int(Failure::DamagedContent);
    // The bound applies to the sum of the entries, so many entries of moderate size are stopped as
    // well as a single huge one.
    QTest::newRow("entries too large together") << "bigtotal.xlsx"
                                                << "together hold more than 256 MB" << int(Failure::TooLarge);
    // A zip file keeps its directory at the end, so a file cut short has lost it and counts as no
    // archive at all rather than as a damaged one.
    QTest::newRow("truncated zip") << "truncatedzip.xlsx"
                                   << "zip" << int(Failure::NotZip);
}

void TestXlsxDocument::brokenInputs()
{
    QFETCH(QString, file);
    QFETCH(QString, message);
    QFETCH(int, kind);
    Document doc(fixture(file));
    QVERIFY(!doc.isLoaded());
    QVERIFY2(doc.errorString().contains(message), qPrintable(doc.errorString()));
    QCOMPARE(int(doc.failure().kind), kind);
    // A Document that failed to load must still take every call: workbook is not null and has no
    // sheets, reads give nothing and edits return false. Callers can then report the error without
    // guarding each access.
    QVERIFY(doc.sheetNames().isEmpty());
    QVERIFY(doc.workbook());
    QCOMPARE(doc.workbook()->sheetCount(), 0);
    QVERIFY(!doc.workbook()->setActiveSheet(0));
    QVERIFY(!doc.workbook()->deleteSheet(0));
    QVERIFY(!doc.currentWorksheet());
    QVERIFY(!doc.read(1, 1).isValid());
    QVERIFY(!doc.cellAt(1, 1));
    QVERIFY(!doc.write(1, 1, QStringLiteral("x")));
    QVERIFY(!doc.renameSheet(QStringLiteral("Sheet"), QStringLiteral("x")));
    const QString out = output(QStringLiteral("broken.xlsx"));
    QVERIFY(!doc.saveAs(out));
    // A refused save must not leave a file behind. All rows use the same output name, so a file
    // left by one row would make the later ones fail too.
    QVERIFY(!QFile::exists(out));
}

void TestXlsxDocument::deeplyNestedLayoutElement()
{
    Document doc(fixture(QStringLiteral("deep.xlsx")));
    QVERIFY2(doc.isLoaded(), qPrintable(doc.errorString()));
    // The write forces the sheet to be written anew, so the deep element has to pass through the
    // save as well as through loading.
    QVERIFY(doc.write(1, 1, QStringLiteral("x")));
    const QString out = output(QStringLiteral("deep.xlsx"));
    QVERIFY2(doc.saveAs(out), qPrintable(doc.errorString()));
    const QJsonObject info = inspect(out);
    QVERIFY(!info.isEmpty());
    QCOMPARE(cell(info, QStringLiteral("Sheet"), "A1").value("value").toString(), QStringLiteral("x"));
}

// A workbook beyond the bound on cells is refused with a clear error; within it, writes and row
// copies that would pass it fail and change nothing.
void TestXlsxDocument::cellLimit()
{
    QCOMPARE(Workbook::maxCells(), qint64(2000000));
    // The bound is static and applies to each workbook loaded afterwards. A failed check returns
    // from the test at once, so the guard restores the default on every way out; otherwise later
    // tests would fail to load their files.
    const auto restore = qScopeGuard([] { Workbook::setMaxCells(2000000); });
    for (const char *file : {"good.xlsx", "forms_comment.xlsx"}) {
        // good.xlsx holds 49 cells, so 48 is just too few. The second file, read by the full XML
        // reader, is refused at 10; both ways of reading have to count.
        Workbook::setMaxCells(file == QLatin1String("good.xlsx") ? 48 : 10);
        Document big(fixture(QLatin1String(file)));
        QVERIFY(!big.isLoaded());
        QVERIFY2(big.errorString().contains(QStringLiteral("more than %1 cells").arg(Workbook::maxCells())),
                 qPrintable(big.errorString()));
    }
    Workbook::setMaxCells(50);
    Document doc(fixture(QStringLiteral("good.xlsx"))); // 49 cells
    QVERIFY2(doc.isLoaded(), qPrintable(doc.errorString()));
    // A1 already exists, so this write adds no cell: 49 stay 49. The next one, in row 50, brings
    // the total to exactly 50 and is still allowed; row 51 would make 51 and is refused.
    QVERIFY(doc.write(1, 1, QStringLiteral("x")));
    QVERIFY(doc.write(50, 1, QStringLiteral("y")));
    QVERIFY(!doc.write(51, 1, QStringLiteral("z")));
    QVERIFY(!doc.cellAt(51, 1));
    // The copy would add a cell to a full workbook, so it is dropped without a return value to
    // tell. A2 still holds its own text; had the copy been made, it would hold the x from A1.
    doc.currentWorksheet()->insertRowCopies(1, 1);
    QCOMPARE(doc.read(2, 1).toString(), QStringLiteral("строка 2"));
}

// Rows written with the same properties (the templates give every row its height) are read into
// one shared list; hiding some of them leaves the others as they were.
void TestXlsxDocument::rowsOfOneHeightChangeAlone()
{
    const QString path = output(QStringLiteral("heights.xlsx"));
    // Rows 1 to 6 get the same height and so the same properties; row 7 has another height and no
    // cell, which also covers a row that carries properties alone.
    const char *script = R"(
import sys
from openpyxl import Workbook
wb = Workbook()
ws = wb.active
for r in range(1, 7):
    ws.cell(r, 1, "строка %d" % r)
    ws.row_dimensions[r].height = 15
ws.row_dimensions[7].height = 20
wb.save(sys.argv[1])
)";
    QProcess p;
    p.start(python(), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    QVERIFY(p.waitForFinished(60000) && p.exitCode() == 0);
    Document doc(path);
    QVERIFY2(doc.isLoaded(), qPrintable(doc.errorString()));
    Worksheet *rows = doc.currentWorksheet();
    // The arguments are the first row, the last row and the state. Row 3 is hidden, then 5 and 6,
    // then 6 is shown again, which leaves 3 and 5 hidden.
    QVERIFY(rows->setRowHidden(3, 3, true));
    QVERIFY(rows->setRowHidden(5, 6, true));
    QVERIFY(rows->setRowHidden(6, 6, false));
    for (int r = 1; r <= 7; ++r)
        QCOMPARE(rows->isRowHidden(r), r == 3 || r == 5);
    const QString out = output(QStringLiteral("heights-saved.xlsx"));
    QVERIFY2(doc.saveAs(out), qPrintable(doc.errorString()));
    const QJsonObject info = inspect(out);
    QVERIFY(!info.isEmpty());
    const QJsonObject saved = sheet(info, doc.sheetNames().at(0));
    QCOMPARE(strings(saved.value("hidden_rows")), QStringList({"3", "5"}));
    // Heights are keyed by the row number as text. Hiding a row must not cost it its height, so
    // rows 3 and 5 still give 15, like their neighbours.
    const QJsonObject heights = saved.value("row_heights").toObject();
    for (int r = 1; r <= 7; ++r)
        QCOMPARE(heights.value(QString::number(r)).toDouble(), r == 7 ? 20.0 : 15.0);
}

void TestXlsxDocument::saveFailsOnUnwritablePath()
{
    Document doc(fixture(QStringLiteral("good.xlsx")));
    QVERIFY2(doc.isLoaded(), qPrintable(doc.errorString()));
    // The save does not create missing folders; it returns false and leaves a message for the
    // user.
    QVERIFY(!doc.saveAs(output(QStringLiteral("no/such/folder/out.xlsx"))));
    QVERIFY(!doc.errorString().isEmpty());
}

// A disk that takes only part of the file: the save reports the failure and
// the file saved before stays whole.
void TestXlsxDocument::saveFailsOnAFullDisk()
{
    Document doc(fixture(QStringLiteral("good.xlsx")));
    QVERIFY2(doc.isLoaded(), qPrintable(doc.errorString()));
    const QString out = output(QStringLiteral("full-disk.xlsx"));
    const QByteArray before("saved before");
    {
        // The block closes the file before the save starts, so the earlier content is fully on
        // disk when saveAs meets it.
        QFile old(out);
        QVERIFY(old.open(QIODevice::WriteOnly));
        QCOMPARE(old.write(before), qint64(before.size()));
    }
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write call fails with an error, much as it does on a full disk.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered; the hard one is kept, so the process may raise the limit
    // again. After 1024 bytes a file takes no more, which is less than the saved workbook needs.
    small.rlim_cur = 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later: the limit holds for the whole process, and a failed
    // check here would return before the limit and the signal handler are put back.
    const bool ok = doc.saveAs(out);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    QVERIFY(!ok);
    QVERIFY(!doc.errorString().isEmpty());
    QFile old(out);
    QVERIFY(old.open(QIODevice::ReadOnly));
    // The earlier bytes are all there, so a failed save must neither truncate the target nor write
    // part of the new workbook over it.
    QCOMPARE(old.readAll(), before);
}

void TestXlsxDocument::libreOfficeOpensResult()
{
    const QString office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (office.isEmpty())
        QSKIP("libreoffice is not installed");
    Document doc(fixture(QStringLiteral("template.xlsx")));
    QVERIFY(doc.write(6, 1, QStringLiteral("заполнено")));
    QVERIFY(doc.currentWorksheet());
    // Combines the edits that the other tests try one by one: a written cell, two copies of its
    // row, a rename and a deleted sheet, so that a second program judges the combined result.
    doc.currentWorksheet()->insertRowCopies(6, 2);
    QVERIFY(doc.renameSheet(QStringLiteral("&DEV_SH Протокол"), QStringLiteral("Протокол")));
    QVERIFY(doc.workbook()->deleteSheet(2));
    const QString out = output(QStringLiteral("office.xlsx"));
    QVERIFY2(doc.saveAs(out), qPrintable(doc.errorString()));
    // A profile of its own keeps the conversion apart from the user's settings and from an
    // instance that may be running.
    QTemporaryDir profile;
    QProcess p;
    p.start(office, {QStringLiteral("-env:UserInstallation=file://") + profile.path(),
                     QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                     QStringLiteral("--outdir"), m_out.path(), out});
    QVERIFY(p.waitForFinished(120000));
    QCOMPARE(p.exitCode(), 0);
    // The converter names its result after the input, so office.xlsx gives office.pdf. The file
    // and its size are checked because an exit code of 0 alone does not show that pages were
    // written.
    QFileInfo pdf(output(QStringLiteral("office.pdf")));
    QVERIFY(pdf.exists() && pdf.size() > 1000);
}

// No widgets are used, so a core application is enough and the tests need no display. It must
// exist all the same: the reader process behind inspect is shut down by a routine that runs when
// the application object goes away.
QTEST_GUILESS_MAIN(TestXlsxDocument)
#include "tst_xlsxdocument.moc"
