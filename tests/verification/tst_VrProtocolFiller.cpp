/*
 * Checks how VrProtocolFiller turns a marked-up workbook into a filled protocol, working on real
 * .xlsx files that openpyxl writes into a temporary directory. Most tests follow one path: load a
 * workbook, write markers into cells, build a VrProtocolData, create ProtocolCursors with the
 * number of its points, run the filler and read the cells back. Text markers go through
 * fillVerificationText and measured values through fillVerificationValue; where a test needs both,
 * the text pass covers the whole range first. The filled documents are never saved, so tests can
 * share the same template files.
 */
#include "framework/ValueText.h"
#include "verification/VrProtocolFiller.h"
#include "xlsx/Document.h"
#include "xlsx/Workbook.h"

#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds a workbook with openpyxl: sheets given as {"name": [[row, column, text], ...]}.
bool makeWorkbook(const QString &path, const QJsonArray &sheets)
{
    // Workbook() starts with a sheet of its own, which is removed so that the file holds just the
    // listed sheets in the listed order; sheet indexes in the tests rely on that. Rows and columns
    // count from 1. Each sheet must have "cells", while "merged" may be absent.
    const char *script = R"(
import json, sys
from openpyxl import Workbook
wb = Workbook()
wb.remove(wb.active)
for sheet in json.loads(sys.argv[2]):
    ws = wb.create_sheet(sheet["name"])
    for row, column, text in sheet["cells"]:
        ws.cell(row=row, column=column, value=text)
    for rng in sheet.get("merged", []):
        ws.merge_cells(rng)
wb.save(sys.argv[1])
)";
    // The script takes the path as its first argument and the sheets as JSON text in its second,
    // so the order of this list matters.
    return TestSupport::runPython(
        script, {path, QString::fromUtf8(QJsonDocument(sheets).toJson(QJsonDocument::Compact))});
}

// Makes one element of the array makeWorkbook takes. An empty cell list is allowed and gives an
// empty sheet.
QJsonObject sheet(const QString &name, const QJsonArray &cells)
{
    return QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("cells"), cells}};
}

// Fills kinds 1 to 3 (reference, reading, error), each with state 0, and derives the error:
// point(100, 100.05, 0) holds an error of about 0.05. Kind 4, the tolerance, is left to the tests
// that need it. A result of 0 means failed, 1 passed.
VrProtocolPoint point(double reference, double reading, int result)
{
    VrProtocolPoint p;
    p.cells[1] = {reference, 0};
    p.cells[2] = {reading, 0};
    p.cells[3] = {reading - reference, 0};
    p.result = result;
    return p;
}

// Holds no points, so each test adds its own. The marker list is deliberately awkward: &CD_VERIF
// comes before &CD_VERIF_POS, which it begins, and the value of &D_SERIAL is itself the text of
// another marker.
VrProtocolData sampleData()
{
    VrProtocolData d;
    d.parameterMarkers = {{QStringLiteral("&CD_TEMP"), QStringLiteral("20,5")},
                          {QStringLiteral("&CD_VERIF"), QStringLiteral("Иванов И. И.")},
                          {QStringLiteral("&CD_VERIF_POS"), QStringLiteral("поверитель")},
                          {QStringLiteral("&D_TYPE"), QStringLiteral("Метран-150")},
                          {QStringLiteral("&D_SIGNAL_TYPE"), QStringLiteral("Термопара")},
                          {QStringLiteral("&D_SIGNAL_LO"), QStringLiteral("-50")},
                          {QStringLiteral("&D_SIGNAL_HI"), QStringLiteral("150")},
                          {QStringLiteral("&D_UNIT"), QStringLiteral("°C")},
                          {QStringLiteral("&D_SERIAL"), QStringLiteral("&D_TYPE")}};
    d.conTemperature = QStringLiteral("20,5");
    d.units = QStringLiteral("°C");
    d.signalCode = 3;
    d.signalText = QStringLiteral("Термопара");
    d.limitLo = -50;
    d.limitHi = 150;
    return d;
}

} // namespace

// Qt Test finds the slots by name: initTestCase runs once before the others, and a slot ending in
// _data supplies the rows for the slot it is named after, so the two must be renamed together.
class TstVrProtocolFiller : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void textMarkers_data();
    void textMarkers();
    void unifiedSignal();
    void valueMarkers_data();
    void valueMarkers();
    void toleranceAsTheTableShowsIt();
    void marginBesideTheVerdict_data();
    void marginBesideTheVerdict();
    void pointRows_data();
    void pointRows();
    void stepPairsAndHiddenRows();
    void sheetsByVerdict_data();
    void sheetsByVerdict();

private:
    // Deleted with its files when the test object is destroyed.
    QTemporaryDir m_dir;
};

// A failed check here makes Qt Test skip the remaining tests, which all depend on this directory
// and, for the most part, on these two files.
void TstVrProtocolFiller::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The one filled cell, row 20 column 20, lies away from the cells the tests write and read.
    // Wrapping the inner array in QJsonValue makes it a single element, so the sheet gets a list
    // of one cell.
    QVERIFY(makeWorkbook(m_dir.filePath(QStringLiteral("blank.xlsx")),
                         {sheet(QStringLiteral("Лист"), QJsonArray({QJsonValue(QJsonArray{20, 20, "x"})}))}));
    const QJsonArray cell({QJsonValue(QJsonArray{1, 1, "x"})});
    // Four sheets named by markers and one with an ordinary name, which must survive every
    // verdict. sheetsByVerdict compares names in this order.
    QVERIFY(makeWorkbook(m_dir.filePath(QStringLiteral("sheets.xlsx")),
                         {sheet("&DEV_SH", cell), sheet("&DEV_CCR", cell), sheet("&DEV_VCR", cell),
                          sheet("&DEV_VER", cell), sheet("Прочее", cell)}));
}

void TstVrProtocolFiller::textMarkers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("marker after text") << "t = &CD_TEMP"
                                       << "t = 20,5";
    QTest::newRow("full marker") << "&CD_TEMP_FULL"
                                 << "температура 20,5 °C";
    // &CD_VERIF begins &CD_VERIF_POS; if the shorter were replaced first, the cell would start
    // with "Иванов И. И._POS".
    QTest::newRow("longer marker of a row") << "&CD_VERIF_POS &CD_VERIF"
                                            << "поверитель Иванов И. И.";
    QTest::newRow("signal markers whole") << "&D_SIGNAL_TYPE: &D_SIGNAL_LO..&D_SIGNAL_HI; &D_SIGNAL"
                                          << "Термопара: -50..150; Термопара";
    // &D_UNITS is filled from the units field and &D_UNIT from the marker list. Taking the shorter
    // first would turn &D_UNITS into "°CS".
    QTest::newRow("units and unit") << "&D_UNITS/&D_UNIT"
                                    << "°C/°C";
    // &D1_ is read as &D_, so this is the marker &D_CHECK_THT.
    QTest::newRow("rewritten device prefix") << "&D1_CHECK_THT"
                                             << "соответствует";
    // Just the number 1 directly before the underscore is rewritten: &D1_UNITS becomes the unit,
    // &D11_UNITS stays. The sample has no points, and the result then counts as negative.
    QTest::newRow("rewritten verification prefix") << "&VR_D1_RESULT_SHORT, &D11_UNITS, &D1_UNITS"
                                                   << "отрицательны, &D11_UNITS, °C";
    QTest::newRow("marker before punctuation and at the end") << "(&D_TYPE).&D_UNITS"
                                                              << "(Метран-150).°C";
    QTest::newRow("bare check stays") << "&D_CHECK"
                                      << "&D_CHECK";
    // &D_TYPE is known, but the X carries the word on, so the marker does not match here.
    QTest::newRow("unknown marker stays") << "&D_TYPEX &XYZ"
                                          << "&D_TYPEX &XYZ";
    // The value of &D_SERIAL is "&D_TYPE"; a second search over the replaced text would turn it
    // into "Метран-150".
    QTest::newRow("replacement not searched again") << "&D_SERIAL"
                                                    << "&D_TYPE";
    QTest::newRow("interval") << "&D_FINTERVAL"
                              << "-50 ... 150 °C";
    QTest::newRow("every occurrence") << "&D_TYPE, &D_TYPE"
                                      << "Метран-150, Метран-150";
    QTest::newRow("adjacent markers") << "&D_TYPE&D_UNITS&D_TYPE"
                                      << "Метран-150°CМетран-150";
    // The first ampersand starts no marker and stays as text, without hiding the one right after
    // it.
    QTest::newRow("doubled ampersand") << "&&D_TYPE"
                                       << "&Метран-150";
    // A Cyrillic letter ends a marker, unlike the Latin X in &D_TYPEX, so a unit may be followed
    // directly by Russian text.
    QTest::newRow("marker before a Cyrillic letter") << "&D_UNITSмин"
                                                     << "°Cмин";
    // Each of these characters takes two UTF-16 units in a QString, so positions before and after
    // the marker must be counted in the same units.
    QTest::newRow("characters outside the basic plane") << "😀&D_TYPE😀"
                                                        << "😀Метран-150😀";
    // A list marker takes effect when it fills the cell alone, as in pointRows; with more text
    // beside it, it stays as written and the other markers are still replaced.
    QTest::newRow("list marker with more text") << "&LST_F &D_TYPE"
                                                << "&LST_F Метран-150";
}

// Zero cursors match the sample's empty point list. The marker is written into a loaded document,
// so the test covers reading and writing the cell as well as the replacement.
void TstVrProtocolFiller::textMarkers()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QXlsx::Document doc(m_dir.filePath(QStringLiteral("blank.xlsx")));
    QVERIFY(doc.isLoaded());
    doc.write(2, 3, text);
    const VrProtocolData data = sampleData();
    ProtocolCursors cursors(0);
    VrProtocolFiller filler(data, cursors);
    filler.fillVerificationText(doc, 2, 3);
    QCOMPARE(doc.read(2, 3).toString(), expected);
}

// With signal code 12, &D_SIGNAL gives the output range and its unit instead of the signal text.
// signalText still holds "Термопара" here, so falling back to it would fail the test.
void TstVrProtocolFiller::unifiedSignal()
{
    VrProtocolData data = sampleData();
    data.signalCode = 12;
    data.outLevelLo = 0;
    data.outLevelHi = 1.6;
    data.outUnitsText = QStringLiteral("МПа");
    // With no markers given, the static replacement leaves the text alone: the value of &D_SIGNAL
    // has to come from the filler's data.
    QCOMPARE(VrProtocolFiller::replaceMarkers(QStringLiteral("&D_SIGNAL"), {}), QStringLiteral("&D_SIGNAL"));
    QXlsx::Document doc(m_dir.filePath(QStringLiteral("blank.xlsx")));
    doc.write(1, 1, QStringLiteral("&D_SIGNAL"));
    ProtocolCursors cursors(0);
    VrProtocolFiller filler(data, cursors);
    filler.fillVerificationText(doc, 1, 1);
    // The upper limit is formatted with numberText rather than typed in, so the expectation
    // follows that function's number format.
    QCOMPARE(doc.read(1, 1).toString(),
             QStringLiteral("0 ... ") + numberText(1.6, 8) + QStringLiteral(" МПа"));
}

// Value markers obey other rules than text markers. They must open the cell, case counts, and what
// follows is dropped: "&D_VAL_D °C" gives 202 and &D_VALUE is taken as &D_VAL. The ending _D takes
// a point from the back, _I or no ending from the front.
void TstVrProtocolFiller::valueMarkers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Point 1 holds 101 .. 107 in kinds 1 .. 7, point 2 holds 201 .. 207; point 2 has no error.
    QTest::newRow("bare") << "&D_VAL"
                          << "102";
    QTest::newRow("front") << "&D_VAL_I"
                           << "102";
    QTest::newRow("back") << "&D_VAL_D"
                          << "202";
    QTest::newRow("back with a unit") << "&D_VAL_D °C"
                                      << "202";
    QTest::newRow("longer word") << "&D_VALUE"
                                 << "102";
    QTest::newRow("error") << "&D_ACC"
                           << "103";
    QTest::newRow("error of a point without it") << "&D_ACC_D"
                                                 << "-";
    QTest::newRow("tolerance") << "&D_ALL_ACC_D"
                               << "204";
    QTest::newRow("uncertainty") << "&D_UNC_I"
                                 << "105";
    QTest::newRow("deviation of readings") << "&D_SD_UNC_D"
                                           << "206";
    QTest::newRow("reference") << "&ET_REFF"
                               << "101";
    QTest::newRow("deviation of references") << "&ET_SD_REFF_D"
                                             << "207";
    QTest::newRow("not at the start") << " &D_VAL"
                                      << " &D_VAL";
    QTest::newRow("after text") << "x&ET_REFF"
                                << "x&ET_REFF";
    QTest::newRow("other case") << "&D_val"
                                << "&D_val";
    QTest::newRow("text marker") << "&ET_UNITS"
                                 << "&ET_UNITS";
    QTest::newRow("part of a marker") << "&D_VA"
                                      << "&D_VA";
}

void TstVrProtocolFiller::valueMarkers()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    VrProtocolData data = sampleData();
    data.points.clear();
    for (int i = 1; i <= 2; ++i) {
        VrProtocolPoint p;
        // The value names its source: 204 is kind 4 of point 2. Kinds count from 1.
        for (int k = 1; k <= 7; ++k)
            p.cells[size_t(k)] = {100.0 * i + k, 0};
        p.result = 1;
        data.points.append(p);
    }
    // A state other than 0 marks the value as absent although a number is stored: &D_ACC_D must
    // print "-" and not 203.
    data.points[1].cells[3].state = 1;
    QXlsx::Document doc(m_dir.filePath(QStringLiteral("blank.xlsx")));
    doc.write(2, 3, text);
    ProtocolCursors cursors(data.points.size());
    VrProtocolFiller filler(data, cursors);
    filler.fillVerificationValue(doc, 2, 3);
    QCOMPARE(doc.read(2, 3).toString(), expected);
}

// The tolerance goes on paper as the result table shows it, without the verdict's margin
// coefficient: 0.270085 for an error of 0.05 that failed against 0.1 x 0.270085.
void TstVrProtocolFiller::toleranceAsTheTableShowsIt()
{
    VrProtocolData data = sampleData();
    // In binary, 100.05 - 100 comes out slightly below 0.05, so the expected text also checks that
    // the error is rounded for print.
    VrProtocolPoint p = point(100, 100.05, 0);
    p.cells[4] = {0.270085, 0};
    p.margin = 0.1;
    data.points = {p};
    QXlsx::Document doc(m_dir.filePath(QStringLiteral("blank.xlsx")));
    doc.write(2, 3, QStringLiteral("&D_ALL_ACC_I"));
    doc.write(2, 4, QStringLiteral("&D_ACC_I"));
    ProtocolCursors cursors(data.points.size());
    VrProtocolFiller filler(data, cursors);
    filler.fillVerificationValue(doc, 2, 3);
    filler.fillVerificationValue(doc, 2, 4);
    // The numbers are expected with the system's decimal separator, so the test passes on machines
    // that use a point and on those that use a comma.
    const QChar sep = QLocale::system().decimalPoint();
    QCOMPARE(doc.read(2, 3).toString(), QStringLiteral("0") + sep + QStringLiteral("270085"));
    QCOMPARE(doc.read(2, 4).toString(), QStringLiteral("0") + sep + QStringLiteral("05"));
}

// A template without a place for the margin coefficient gets it beside the verdict, when the
// verdicts applied one other than 1 (a tolerance column shows the tolerance without it); a template
// with one, or a margin of 1, the verdict alone.
void TstVrProtocolFiller::marginBesideTheVerdict_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<double>("margin");
    QTest::addColumn<QString>("verdict");
    // The coefficient goes in directly after the verdict, before the full stop that follows the
    // marker in the cell.
    const QString withMargin = QStringLiteral("Результат: Прибор непригоден (коэффициент запаса 0") +
                               QLocale::system().decimalPoint() + QStringLiteral("1).");
    const QString alone = QStringLiteral("Результат: Прибор непригоден.");
    QTest::newRow("no place, margin 0.1") << QString() << 0.1 << withMargin;
    QTest::newRow("no place, margin 1") << QString() << 1.0 << alone;
    QTest::newRow("tolerance column only, margin 0.1") << QStringLiteral("&D_ALL_ACC_I") << 0.1 << withMargin;
    QTest::newRow("a place, margin 0.1") << QStringLiteral("Коэффициент запаса &CD_VRCOEFF") << 0.1 << alone;
}

void TstVrProtocolFiller::marginBesideTheVerdict()
{
    QFETCH(QString, place);
    QFETCH(double, margin);
    QFETCH(QString, verdict);
    VrProtocolData data = sampleData();
    VrProtocolPoint p = point(100, 100.05, 0);
    p.cells[4] = {0.270085, 0};
    p.margin = margin;
    data.points = {p};
    const QString path = m_dir.filePath(QStringLiteral("verdict.xlsx"));
    // The verdict and the optional place for the coefficient are on the second sheet, so looking
    // at the first sheet alone would not find the place.
    QJsonArray cells{QJsonArray{30, 1, QStringLiteral("Результат: &VR_D_RESULT.")}};
    if (!place.isEmpty())
        cells.append(QJsonArray{20, 5, place});
    QVERIFY(makeWorkbook(
        path, {sheet(QStringLiteral("&DEV_SH"), QJsonArray{}), sheet(QStringLiteral("Ещё"), cells)}));
    QXlsx::Document doc(path);
    QVERIFY(doc.isLoaded());
    ProtocolCursors cursors(data.points.size());
    VrProtocolFiller filler(data, cursors);
    // start() gets the whole template while its markers are still unfilled, before any cell is
    // processed.
    filler.start(doc);
    // fillVerificationText is told a row and a column but no sheet, so the sheet to fill must be
    // made active first. Indexes count from 0, so 1 is the second sheet.
    doc.workbook()->setActiveSheet(1);
    filler.fillVerificationText(doc, 30, 1);
    QCOMPARE(doc.read(30, 1).toString(), verdict);
}

void TstVrProtocolFiller::pointRows_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("points");
    QTest::addColumn<QStringList>("expected"); // columns 2 and 3 of each row from row 3, "|"-joined
    QTest::newRow("one row per point") << "&LST_F" << 3 << QStringList{"1|3", "2|2", "3|1", "after|"};
    // Five points make three rows: the front column counts up 1, 2, 3 and the back column down 5,
    // 4, 3, so the middle point appears in both.
    QTest::newRow("pairs from both ends") << "&LST_H" << 5 << QStringList{"1|5", "2|4", "3|3", "after|"};
    // Without points the list row is kept and shows dashes, and the row after it does not move.
    QTest::newRow("no point") << "&LST_F" << 0 << QStringList{"-|-", "after|"};
}

void TstVrProtocolFiller::pointRows()
{
    QFETCH(QString, list);
    QFETCH(int, points);
    QFETCH(QStringList, expected);
    VrProtocolData data = sampleData();
    // The reference equals the point's number, so the expected strings show directly which point
    // landed in which row.
    for (int i = 1; i <= points; ++i)
        data.points.append(point(i, i + 0.5, 1));
    QXlsx::Document doc(m_dir.filePath(QStringLiteral("blank.xlsx")));
    doc.write(3, 1, list);
    doc.write(3, 2, QStringLiteral("&ET_REFF_I"));
    doc.write(3, 3, QStringLiteral("&ET_REFF_D °C"));
    doc.write(4, 2, QStringLiteral("after"));
    ProtocolCursors cursors(data.points.size());
    VrProtocolFiller filler(data, cursors);
    // The text pass finishes over the whole range before the value pass begins. Ten rows leave
    // room for growth: three points push "after" from row 4 to row 6.
    for (int r = 1; r <= 10; ++r)
        for (int c = 1; c <= 5; ++c)
            filler.fillVerificationText(doc, r, c);
    for (int r = 1; r <= 10; ++r)
        for (int c = 1; c <= 5; ++c)
            filler.fillVerificationValue(doc, r, c);
    QStringList rows;
    // The last expected entry is the "after" row, which shows that the list moved the row below it
    // down instead of overwriting it.
    for (int r = 3; r < 3 + expected.size(); ++r)
        rows << doc.read(r, 2).toString() + QLatin1Char('|') + doc.read(r, 3).toString();
    QCOMPARE(rows, expected);
    // The list marker's cell must end up without a value, not with an empty string.
    QVERIFY(!doc.read(3, 1).isValid());
}

// The two rows below the list marker are repeated as a pair for each point. With two points they
// fill rows 3 to 6, which moves &LST_D3 from row 5 to row 7 and "end" from row 6 to row 8.
// References and readings advance separately, so each pair shows both values of the same point.
void TstVrProtocolFiller::stepPairsAndHiddenRows()
{
    QXlsx::Document doc(m_dir.filePath(QStringLiteral("blank.xlsx")));
    doc.write(2, 1, QStringLiteral("&LST_VR_STEPS+E_V"));
    doc.write(3, 1, QStringLiteral("&ET_REFF_I"));
    doc.write(4, 1, QStringLiteral("&D_VAL_I"));
    doc.write(5, 1, QStringLiteral("&LST_D3"));
    doc.write(6, 1, QStringLiteral("end"));
    VrProtocolData data = sampleData();
    data.points = {point(1, 1.5, 1), point(2, 2.5, 1)};
    ProtocolCursors cursors(data.points.size());
    VrProtocolFiller filler(data, cursors);
    for (int r = 1; r <= 12; ++r)
        filler.fillVerificationText(doc, r, 1);
    for (int r = 1; r <= 12; ++r)
        filler.fillVerificationValue(doc, r, 1);
    QStringList column;
    for (int r = 2; r <= 8; ++r)
        column << doc.read(r, 1).toString();
    // Reference and reading alternate, one pair per point; list markers leave empty cells.
    QCOMPARE(column, (QStringList{QString(), "1", "1.5", "2", "2.5", QString(), "end"}));
    // &LST_D3 hides the row it has moved to and leaves the next one visible.
    QVERIFY(doc.currentWorksheet()->isRowHidden(7));
    QVERIFY(!doc.currentWorksheet()->isRowHidden(8));
}

void TstVrProtocolFiller::sheetsByVerdict_data()
{
    QTest::addColumn<QList<int>>("results");
    QTest::addColumn<QStringList>("sheets");
    // Both 1 and 2 count as passed; 0 is a failure.
    QTest::newRow("all pass") << QList<int>{1, 2}
                              << QStringList{"Протокол", "Сертификат", "Свидетельство", "Прочее"};
    QTest::newRow("one fails") << QList<int>{1, 0}
                               << QStringList{"Протокол", "Сертификат", "Извещение", "Прочее"};
    // An empty point list is treated like a failure, not like a missing verdict.
    QTest::newRow("no point") << QList<int>{} << QStringList{"Протокол", "Сертификат", "Извещение", "Прочее"};
    // A point whose values are missing has no verdict: neither certificate nor notice.
    QTest::newRow("one without verdict")
        << QList<int>{1, -1} << QStringList{"Протокол", "Сертификат", "Прочее"};
}

void TstVrProtocolFiller::sheetsByVerdict()
{
    QFETCH(QList<int>, results);
    QFETCH(QStringList, sheets);
    VrProtocolData data = sampleData();
    // Just the result matters here; reference and reading are equal fillers.
    for (int r : results)
        data.points.append(point(1, 1, r));
    QXlsx::Document doc(m_dir.filePath(QStringLiteral("sheets.xlsx")));
    ProtocolCursors cursors(data.points.size());
    VrProtocolFiller filler(data, cursors);
    // The names are taken before the loop, so each call gets the template's own sheet name.
    // Removal waits until the loop is over, because deleting a sheet earlier would shift the
    // indexes of those after it.
    const QStringList names = doc.sheetNames();
    for (int i = 0; i < names.size(); ++i)
        filler.prepareVerificationSheet(doc, i, names[i]);
    filler.removeMarkedSheets(doc);
    QCOMPARE(doc.sheetNames(), sheets);
}

// Runs on QCoreApplication, so no display is needed. The .moc include below is required because a
// class with Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(TstVrProtocolFiller)
#include "tst_VrProtocolFiller.moc"
