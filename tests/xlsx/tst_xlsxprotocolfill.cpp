/*
 * Fills the protocol template once for a passed and once for a failed verification and compares
 * the saved workbook with the template. The filling code goes through the sheets in order and
 * scans each kept sheet twice: first for text, row and list markers, which may insert rows, then
 * for point values, so that the copied rows exist before values are handed out. The point counters
 * run on from sheet to sheet, and unwanted sheets are deleted after the last scan. A failed check
 * inside a helper ends just that helper, so callers ask whether the test has failed before they go
 * on.
 */
#include "XlsxTestTools.h"
#include "xlsx/Document.h"

#include <QJsonArray>

using namespace QXlsx;
using namespace XlsxTestTools;

// A verification protocol template filled the way the protocol writer fills one: sheets renamed
// or removed by their markers, text markers replaced, a list marker turned into one row per
// point, a row hidden, value markers replaced point by point; then saved and read back by openpyxl.
class TestXlsxProtocolFill : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void filledProtocolReadsBack();
    void failedVerificationKeepsNotice();

private:
    void fill(const QString &out, bool allPass);
    QString fixture(const QString &name) const { return m_dir.filePath(name); }
    QString output(const QString &name) const { return m_out.filePath(name); }

    // Fixtures and results live in separate folders, so a saved workbook cannot overwrite the
    // template that the test reads again for comparison.
    QTemporaryDir m_dir;
    QTemporaryDir m_out;
};

namespace {

// The number of points fixes how many rows the list markers produce and where the backward
// counters start. The value table has this many columns, so a change here needs new values and new
// expected cells too.
const int Points = 3;

// The order of the pairs does not matter: no marker is part of another and no replacement text
// contains an ampersand, so one replacement cannot create or spoil a later one.
const QList<QPair<QString, QString>> &textMarkers()
{
    static const QList<QPair<QString, QString>> markers = {
        {QStringLiteral("&CD_NUM"), QStringLiteral("17")},
        {QStringLiteral("&CD_DATE"), QStringLiteral("14.12.2026")},
        {QStringLiteral("&CD_VERIF"), QStringLiteral("Иванов И. И.")},
        {QStringLiteral("&D_TYPE"), QStringLiteral("ТСМ-100")},
        {QStringLiteral("&D_SERIAL"), QStringLiteral("12345")},
        {QStringLiteral("&VR_D_RESULT"), QStringLiteral("Прибор годен")}};
    return markers;
}

// Reference, reading and error of point i (from 0).
QString pointValue(int kind, int i)
{
    // The first index is the kind, in the order of the marker list in secondPass, and the second
    // is the point: kind 1, point 1 gives "49,97". Neither index is checked here; secondPass tests
    // the point before it calls.
    static const char *const values[3][Points] = {
        {"10", "50", "90"}, {"10,02", "49,97", "90,05"}, {"0,02", "-0,03", "0,05"}};
    return QString::fromUtf8(values[kind][i]);
}

// Handles one cell of the first scan. Text markers may stand anywhere in the cell, while a list
// marker must be the whole text. Rows are inserted below the current row, so the caller's downward
// scan reaches them later.
void firstPass(Document &doc, int row, int column)
{
    const QVariant v = doc.read(row, column);
    if (!v.isValid())
        return;
    QString text = v.toString();
    if (!text.contains(QLatin1Char('&')))
        return;
    // A cell may hold several markers. The text is carried from one replacement to the next, so
    // the last write has them all replaced. Text with an ampersand but no known marker is never
    // written back.
    for (const auto &m : textMarkers()) {
        if (text.contains(m.first)) {
            text.replace(m.first, m.second);
            QVERIFY(doc.write(row, column, text));
        }
    }
    Worksheet *ws = doc.currentWorksheet();
    if (text == QLatin1String("&LST_D2")) {
        // The marker goes but the row's other cells stay: in the protocol B3 keeps its text
        // although row 3 is hidden.
        QVERIFY(doc.write(row, column, QVariant()));
        QVERIFY(ws->setRowHidden(row, row, true));
    } else if (text == QLatin1String("&LST_F")) {
        // The marker is cleared before the row is copied. Otherwise the copies would carry it and
        // the scan, on reaching them, would expand the list again.
        QVERIFY(doc.write(row, column, QVariant()));
        // Each step copies the row made by the step before. With three points and the marker on
        // row 6, j takes 6 and 7 and the point rows become 6 to 8.
        for (int j = row; j <= row + Points - 2; ++j)
            ws->insertRowCopies(j, 1);
    } else if (text == QLatin1String("&LST_VR_STEPS+E_V")) {
        QVERIFY(doc.write(row, column, QVariant()));
        // Here the marker stands above a pair of rows that must alternate. A copy with offset 1
        // skips one row, so row i lands on i + 2. With the marker on row 4, i runs from 5 to 8 and
        // fills rows 7 to 10, which gives three pairs on rows 5 to 10.
        for (int i = row + 1; i <= row + 2 * Points - 2; ++i)
            ws->insertRowCopiesAt(i, 1, 1);
    }
}

// Markers with "_I" take the points forwards, with "_D" backwards.
void secondPass(Document &doc, int row, int column, int *front, int *back)
{
    // A position without a cell gives a null pointer, which is the usual case in a scan this wide,
    // so it is tested before the value.
    const Cell *cell = doc.cellAt(row, column);
    if (!cell || !cell->value().isValid())
        return;
    const QString text = cell->value().toString();
    // The position in this list is the kind, and it selects the counters as well as the row of
    // values in pointValue. The three orders must stay the same.
    static const QStringList markers = {QStringLiteral("&ET_REFF"), QStringLiteral("&D_VAL"),
                                        QStringLiteral("&D_ACC")};
    for (int kind = 0; kind < markers.size(); ++kind) {
        if (!text.startsWith(markers[kind]))
            continue;
        // Each kind has its own pair of counters, moved on by every marker met. The backward ones
        // start at the last point, so the certificate shows 90, 50, 10 where the protocol shows
        // 10, 50, 90.
        const int i =
            text.mid(markers[kind].size()).startsWith(QLatin1String("_D")) ? back[kind]-- : front[kind]++;
        // A marker met after the points have run out gets a dash. The counter has moved past the
        // range by then, and this test keeps it from being used as an index.
        QVERIFY(doc.write(row, column, i >= 0 && i < Points ? pointValue(kind, i) : QStringLiteral("-")));
        // One cell takes one value; the return keeps a second kind from being tried on the same
        // text.
        return;
    }
}

} // namespace

void TestXlsxProtocolFill::initTestCase()
{
    QVERIFY(m_dir.isValid() && m_out.isValid());
    QVERIFY(makeFixtures(m_dir.path(), {"protocol"}));
}

// Fills the template as the protocol writer does and saves it as out.
void TestXlsxProtocolFill::fill(const QString &out, bool allPass)
{
    Document doc(fixture(QStringLiteral("protocol.xlsx")));
    QVERIFY2(doc.isLoaded(), qPrintable(doc.errorString()));
    // The names are taken before any renaming. Renaming keeps the sheets in place and nothing is
    // deleted inside the loop, so index i means the same sheet in this list and in the workbook
    // throughout.
    const QStringList names = doc.sheetNames();
    QCOMPARE(doc.workbook()->sheetCount(), 4);
    // Indexes of the sheets to delete, in rising order: the notice at 2 when all points pass, the
    // certificate at 1 when they do not.
    QList<int> marked;
    // Declared outside the loop over the sheets, so a sheet goes on where the one before stopped.
    // The certificate can still take its points because it counts backwards, with counters the
    // protocol leaves unused.
    int front[3] = {0, 0, 0};
    int back[3] = {Points - 1, Points - 1, Points - 1};
    for (int i = 0; i < names.size(); ++i) {
        QVERIFY(doc.workbook()->setActiveSheet(i));
        const QString &name = names[i];
        if (name.startsWith(QLatin1String("&DEV_SH"))) {
            QVERIFY(doc.renameSheet(name, QStringLiteral("Протокол")));
        } else if (name.startsWith(QLatin1String("&DEV_VCR"))) {
            if (!allPass) {
                marked.append(i);
                // A sheet that will be deleted is not scanned, so its markers use up no points.
                continue;
            }
            QVERIFY(doc.renameSheet(name, QStringLiteral("Свидетельство")));
        } else if (name.startsWith(QLatin1String("&DEV_VER"))) {
            if (allPass) {
                marked.append(i);
                continue;
            }
            QVERIFY(doc.renameSheet(name, QStringLiteral("Извещение")));
        }
        // Rows and columns count from 1. The bounds are fixed instead of taken from the used range
        // because the first pass adds rows while it runs; a marker beyond row 999 or column 99
        // would stay.
        for (int r = 1; r <= 999; ++r) {
            for (int c = 1; c <= 99; ++c) {
                firstPass(doc, r, c);
                // The check macros return from firstPass alone, so without this test the scan
                // would go on after a failure and report it over and over.
                if (QTest::currentTestFailed())
                    return;
            }
        }
        // A separate pass, because the value markers have to be copied along with their rows
        // first. Filled earlier, a copied row would repeat the first point instead of taking the
        // next one.
        for (int r = 1; r <= 999; ++r) {
            for (int c = 1; c <= 99; ++c) {
                secondPass(doc, r, c, front, back);
                if (QTest::currentTestFailed())
                    return;
            }
        }
    }
    // Deleting from the highest index down keeps the smaller indexes valid.
    for (int k = marked.size() - 1; k >= 0; --k)
        QVERIFY(doc.workbook()->deleteSheet(marked[k]));
    // The loop leaves a later sheet active; the saved file is expected to open on the protocol.
    QVERIFY(doc.workbook()->setActiveSheet(0));
    QVERIFY2(doc.saveAs(out), qPrintable(doc.errorString()));
}

// All points pass: the certificate stays, the notice goes.
void TestXlsxProtocolFill::filledProtocolReadsBack()
{
    const QString templatePath = fixture(QStringLiteral("protocol.xlsx"));
    const QString out = output(QStringLiteral("Протокол поверки 17.xlsx"));
    fill(out, true);
    if (QTest::currentTestFailed())
        return;

    // The template is inspected from its file, which fill() does not write to, so it still has the
    // marker names and the unfilled cells.
    const QJsonObject before = inspect(templatePath);
    const QJsonObject after = inspect(out);
    QVERIFY(!before.isEmpty() && !after.isEmpty());
    QCOMPARE(
        strings(after.value("sheetnames")),
        QStringList({QStringLiteral("Протокол"), QStringLiteral("Свидетельство"), QStringLiteral("Данные")}));
    QCOMPARE(after.value("active").toInt(), 0);

    const QString p = QStringLiteral("Протокол");
    const QJsonObject b = sheet(before, QStringLiteral("&DEV_SH Протокол"));
    const QJsonObject a = sheet(after, p);
    // The expected ranges are in text order, so A10:F10 precedes A1:F1. D6:E6 appears again on
    // rows 7 and 8 because each copied row brings its own merged range.
    QCOMPARE(strings(a.value("merged")),
             QStringList({"A10:F10", "A1:F1", "A2:F2", "A9:B9", "D5:E5", "D6:E6", "D7:E7", "D8:E8"}));
    // Row 3 was hidden by its marker during the fill; row 4 was hidden in the template already.
    QCOMPARE(strings(a.value("hidden_rows")), QStringList({"3", "4"}));
    // Heights are listed by row number, so equality also means that the two inserted rows brought
    // no height of their own.
    QCOMPARE(a.value("row_heights"), b.value("row_heights"));
    QCOMPARE(a.value("col_widths"), b.value("col_widths"));
    for (const char *key : {"margins", "page_setup", "odd_header", "odd_footer", "print_title_rows", "state"})
        QVERIFY2(a.value(key) == b.value(key), key);
    // The print area and the break below the result follow the two inserted rows.
    QCOMPARE(a.value("print_area").toString(), QStringLiteral("$A$1:$F$32"));
    // The break was on row 8 and lies on the result row, now row 10.
    QCOMPARE(strings(a.value("row_breaks")), QStringList({"10"}));
    QCOMPARE(a.value("print_title_rows").toString(), QStringLiteral("1:2"));

    // ref -> value (empty: no value); copies of a formula refer to their own row, the total
    // refers to the template row only, as a spreadsheet leaves a range that ends above the insertion.
    const QStringList expected = {"A1=ПРОТОКОЛ ПОВЕРКИ № 17",
                                  "A2=от 14.12.2026, ТСМ-100 зав. № 12345",
                                  "A3=",
                                  "B3=строка для скрытия",
                                  "A4=скрыта в шаблоне",
                                  "B5=Эталон",
                                  "D5=Погрешность",
                                  "A6=",
                                  "A7=",
                                  "A8=",
                                  "B6=10",
                                  "B7=50",
                                  "B8=90",
                                  "C6=10,02",
                                  "C7=49,97",
                                  "C8=90,05",
                                  "D6=0,02",
                                  "D7=-0,03",
                                  "D8=0,05",
                                  "F6==C6-B6",
                                  "F7==C7-B7",
                                  "F8==C8-B8",
                                  "A9=Итого",
                                  "C9==COUNTA(C6:C6)",
                                  "A10=Прибор годен",
                                  "A11=Поверитель: Иванов И. И.",
                                  "A12="};
    for (const QString &item : expected) {
        // The first equals sign separates the two halves, so a formula keeps its own: "F6==C6-B6"
        // splits into F6 and "=C6-B6".
        const int eq = item.indexOf(QLatin1Char('='));
        const QString ref = item.left(eq);
        const QJsonValue value = cell(after, p, ref).value("value");
        // A number is printed with a decimal point, so "10,02" matches only if the cell still
        // holds text with its comma. A cell without a value gives an empty string, which is what
        // "A6=" expects.
        const QString actual = value.isDouble() ? QString::number(value.toDouble()) : value.toString();
        QVERIFY2(actual == item.mid(eq + 1), qPrintable(ref + ": " + actual));
    }
    // Formats: the header stays bold, the result italic; every copy of the point row has the
    // template's number format and border.
    QVERIFY(cell(after, p, "A1").value("bold").toBool());
    QVERIFY(cell(after, p, "A10").value("italic").toBool());
    for (const char *ref : {"D6", "D7", "D8"}) {
        QCOMPARE(cell(after, p, ref).value("number_format").toString(), QStringLiteral("0.000"));
        QCOMPARE(cell(after, p, ref).value("border_left").toString(), QStringLiteral("thin"));
    }

    // Page layout, drawing and image as in the template, in schema order.
    const QJsonObject bx = sheetXml(before, QStringLiteral("&DEV_SH Протокол"));
    const QJsonObject ax = sheetXml(after, p);
    for (const char *key : {"children", "header_footer", "page_setup_xml", "rels", "anchors"})
        QVERIFY2(ax.value(key) == bx.value(key), key);
    QCOMPARE(strings(ax.value("children")).last(), QStringLiteral("drawing"));
    // Only the positions of the breaks may differ from the template; the attributes of the
    // enclosing element must be unchanged.
    QCOMPARE(ax.value("row_breaks_xml").toObject().value("attrs"),
             bx.value("row_breaks_xml").toObject().value("attrs"));

    // The certificate keeps its layout and follows the rename; the data sheet's references follow
    // the renames and the deleted notice becomes #REF!.
    const QString v = QStringLiteral("Свидетельство");
    QCOMPARE(cell(after, v, "A1").value("value").toString(),
             QStringLiteral("Свидетельство к протоколу № 17"));
    // The total was on row 7 and moved to row 9, so this reference has followed both the new sheet
    // name and the two inserted rows.
    QCOMPARE(cell(after, v, "A2").value("value").toString(), QStringLiteral("='Протокол'!C9"));
    // In each pair the reference row has C and D merged and the signal row does not, so the ranges
    // recur on rows 5, 7 and 9. The closing row moved from 7 to 11 with the four inserted rows.
    QCOMPARE(strings(sheet(after, v).value("merged")),
             QStringList({"A11:D11", "A1:D1", "C5:D5", "C7:D7", "C9:D9"}));
    const QStringList pairs = {"A4=",       "A5=Эталон",  "C5=90",     "A6=Сигнал", "C6=90,05",
                               "A7=Эталон", "C7=50",      "A8=Сигнал", "C8=49,97",  "A9=Эталон",
                               "C9=10",     "A10=Сигнал", "C10=10,02", "A11=конец", "A12="};
    for (const QString &item : pairs) {
        const int eq = item.indexOf(QLatin1Char('='));
        const QString ref = item.left(eq);
        const QString actual = cell(after, v, ref).value("value").toString();
        QVERIFY2(actual == item.mid(eq + 1), qPrintable(ref + ": " + actual));
    }
    QCOMPARE(sheet(after, v).value("print_area").toString(), QStringLiteral("$A$1:$D$14"));
    // The line break in the footer is checked in the template first, so the next comparison shows
    // that saving keeps both of its characters.
    QCOMPARE(sheet(before, QStringLiteral("&DEV_VCR Свидетельство")).value("odd_footer").toString(),
             QStringLiteral("Свидетельство\r\nлист &P"));
    QCOMPARE(sheet(after, v).value("odd_footer").toString(), QStringLiteral("Свидетельство\r\nлист &P"));
    const QString d = QStringLiteral("Данные");
    QCOMPARE(cell(after, d, "A1").value("value").toString(), QStringLiteral("='Свидетельство'!A2"));
    QCOMPARE(cell(after, d, "A2").value("value").toString(), QStringLiteral("=#REF!A1"));
    // The reference points at the first point row. Copies go in below that row, so only the sheet
    // name changes.
    QCOMPARE(cell(after, d, "A3").value("value").toString(), QStringLiteral("='Протокол'!B6"));
    const QJsonArray definedNames = after.value("package").toObject().value("defined_names_xml").toArray();
    QStringList nameTexts;
    for (const QJsonValue &n : definedNames)
        nameTexts.append(n.toArray()[1].toString() + QLatin1Char(' ') + n.toArray()[2].toString());
    // Sorted so that the comparison does not depend on the order in which the names are stored.
    nameTexts.sort();
    QCOMPARE(nameTexts,
             QStringList({"0 'Протокол'!$A$1:$F$32", "0 'Протокол'!1:2", "1 'Свидетельство'!$A$1:$D$14"}));

    // Parts the fill does not touch are copied byte for byte; the notice's part is gone.
    const QJsonObject bh = before.value("package").toObject().value("hashes").toObject();
    const QJsonObject ah = after.value("package").toObject().value("hashes").toObject();
    for (const char *part : {"xl/styles.xml", "xl/theme/theme1.xml", "xl/drawings/drawing1.xml",
                             "xl/drawings/_rels/drawing1.xml.rels", "xl/media/image1.png",
                             "xl/worksheets/_rels/sheet1.xml.rels", "docProps/core.xml"})
        QVERIFY2(ah.value(part) == bh.value(part), part);
    // The remaining parts keep their file names: three sheets are left, yet none of them takes
    // over the name of the deleted one.
    QVERIFY(!ah.contains("xl/worksheets/sheet3.xml"));
    const QJsonObject pkg = after.value("package").toObject();
    QVERIFY(pkg.value("zip_ok").toBool());
    const QStringList parts = strings(pkg.value("parts"));
    // Overrides name parts with a leading slash, which mid(1) drops. An entry left behind for the
    // deleted sheet would fail here.
    for (const QString &o : strings(pkg.value("overrides")))
        QVERIFY2(parts.contains(o.mid(1)), qPrintable(o));
}

// A failed verification: the certificate goes, the notice stays; references to the certificate
// become #REF! and its print area goes with it.
void TestXlsxProtocolFill::failedVerificationKeepsNotice()
{
    const QString out = output(QStringLiteral("Извещение 17.xlsx"));
    fill(out, false);
    if (QTest::currentTestFailed())
        return;
    const QJsonObject info = inspect(out);
    QVERIFY(!info.isEmpty());
    QCOMPARE(
        strings(info.value("sheetnames")),
        QStringList({QStringLiteral("Протокол"), QStringLiteral("Извещение"), QStringLiteral("Данные")}));
    const QString d = QStringLiteral("Данные");
    QCOMPARE(cell(info, d, "A1").value("value").toString(), QStringLiteral("=#REF!A2"));
    QCOMPARE(cell(info, d, "A2").value("value").toString(), QStringLiteral("='Извещение'!A1"));
    // The protocol itself is filled to the last point even when the verification failed.
    QCOMPARE(cell(info, QStringLiteral("Протокол"), "B8").value("value").toString(), QStringLiteral("90"));
    QCOMPARE(sheet(info, QStringLiteral("Извещение")).value("print_area").toString(),
             QStringLiteral("$A$1:$D$10"));
    const QJsonArray definedNames = info.value("package").toObject().value("defined_names_xml").toArray();
    QStringList nameTexts;
    for (const QJsonValue &n : definedNames)
        nameTexts.append(n.toArray()[1].toString() + QLatin1Char(' ') + n.toArray()[2].toString());
    nameTexts.sort();
    // The leading number is the sheet's place in the saved workbook. The notice was third in the
    // template, and with the certificate gone its name has to carry 1 instead of 2.
    QCOMPARE(nameTexts,
             QStringList({"0 'Протокол'!$A$1:$F$32", "0 'Протокол'!1:2", "1 'Извещение'!$A$1:$D$10"}));
    const QJsonObject pkg = info.value("package").toObject();
    QVERIFY(!strings(pkg.value("parts")).contains("xl/worksheets/sheet2.xml"));
    // Deleting a sheet must not take along the picture that the protocol still shows.
    QVERIFY(strings(pkg.value("parts")).contains("xl/media/image1.png"));
    QVERIFY(pkg.value("zip_ok").toBool());
}

QTEST_GUILESS_MAIN(TestXlsxProtocolFill)
#include "tst_xlsxprotocolfill.moc"
