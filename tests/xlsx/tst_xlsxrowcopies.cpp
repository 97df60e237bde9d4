/*
 * Loads small workbooks, inserts copies of rows and checks what moves, what is copied and what
 * stays. Some tests look at the worksheet in memory; others save it and compare what the
 * inspection tools read back, the bytes of the package parts or the results LibreOffice computes.
 * Operations act on the active sheet and run one after the other, so later row numbers refer to
 * the sheet as the earlier insertions left it. The last tests cover page-layout elements, which
 * are kept as a tree when a sheet is read and must be written back in their proper places.
 */
#include "XlsxTestTools.h"
#include "xlsx/Document.h"
#include "xlsx/Package.h"

#include <QJsonArray>
#include <QSet>
#include <QStandardPaths>

using namespace QXlsx;
using namespace XlsxTestTools;

class TestXlsxRowCopies : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void rowCopies_data();
    void rowCopies();
    void rowCopiesInMemory();
    void referencesFollowInsertedRows();
    void manyCopiesWithMergedCells();
    void stackedCopiesAsSingleCopies_data();
    void stackedCopiesAsSingleCopies();
    void mergedRangeAtSheetEndKept();
    void keptElementsAsRead();
    void keptLayoutWrittenBack();
    void sheetWithoutKeptElements();

private:
    QString fixture(const QString &name) const { return m_dir.filePath(name); }
    QString output(const QString &name) const { return m_out.filePath(name); }

    // Two folders, because a result may have the name of its fixture: moves.xlsx is read from the
    // first and saved to the second.
    QTemporaryDir m_dir;
    QTemporaryDir m_out;
};

void TestXlsxRowCopies::initTestCase()
{
    QVERIFY(m_dir.isValid() && m_out.isValid());
    QVERIFY(makeFixtures(m_dir.path(), {"template", "foreign", "rows", "moves", "copies"}));
}

// Each case runs operations on one sheet of rows.xlsx, saves, and lets openpyxl read the result.
// ops: "copies row count" or "at row offset count", separated by ";".
// cells: "A11=T1;A20=" (an empty value: no value there); bold: cells that must be bold.
void TestXlsxRowCopies::rowCopies_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("ops");
    QTest::addColumn<QStringList>("merged");
    QTest::addColumn<QString>("cells");
    QTest::addColumn<QString>("bold");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QString>("height10");

    // Row 10 is copied to row 11 with its merged range B10:D10, and the rows below move by one
    // with theirs. Column BH shows the limit of a copy: the text in BH10 is not repeated in BH11,
    // yet the one below it moves from BH11 to BH12.
    QTest::newRow("merged ranges inside and below the copied row")
        << "merged"
        << "copies 10 1" << QStringList{"A12:C12", "A13:C13", "A14:C14", "B10:D10", "B11:D11"}
        << "A9=выше;A10=T1;A11=T1;B11=T2;E10==A10&B10;E11==A11&B11;A12=ниже1;A13=ниже2;F13==A12&\"-\"&A13;"
           "A14=ниже3;A20=;A21=конец;BH10=далеко;BH11=;BH12=далеко11"
        << "A10,A11" << QStringList{"13"} << "40";
    // With a count of 2 the rows below move two rows at once, so the hidden row goes from 12 to
    // 14. Each copied formula refers to its own row.
    QTest::newRow("two copies at once")
        << "merged"
        << "copies 10 2" << QStringList{"A13:C13", "A14:C14", "A15:C15", "B10:D10", "B11:D11", "B12:D12"}
        << "A11=T1;A12=T1;E11==A11&B11;E12==A12&B12;A13=ниже1;A14=ниже2;F14==A13&\"-\"&A14;A15=ниже3;A22="
           "конец;"
           "BH11=;BH12=;BH13=далеко11"
        << "A12" << QStringList{"14"} << "40";
    // An offset of 2 leaves two rows between the original and its copy, which lands on 10 + 2 + 1
    // = 13. Rows 11 and 12 stay with their formula and the hidden state; row 13 moves to 14.
    QTest::newRow("copy inserted further down")
        << "merged"
        << "at 10 2 1" << QStringList{"A11:C11", "A12:C12", "A14:C14", "B10:D10", "B13:D13"}
        << "A11=ниже1;A12=ниже2;F12==A11&\"-\"&A12;A13=T1;E13==A13&B13;A14=ниже3;A21=конец"
        << "A13" << QStringList{"12"} << "40";
    // The merged range begins above the insertion and ends below the copied row. It stays B9:C11
    // and does not grow, although the cells under the copied row move.
    QTest::newRow("merged range across the copied row")
        << "across"
        << "copies 10 1" << QStringList{"B9:C11"} << "A9=x9;A10=x10;A11=x10;D11=t;A12=x11;A13=x12;B9=слито"
        << "" << QStringList{} << "";
    // Two operations double a pair of rows: row 5 is copied to 7, then row 6, which has not moved,
    // to 8. The second copy also brings the merged range C6:D6 along as C8:D8.
    QTest::newRow("alternating pair of rows")
        << "alternate"
        << "at 5 1 1;at 6 1 1" << QStringList{"C6:D6", "C8:D8"} << "A5=E;A6=V;A7=E;A8=V;B7=e5;B8=v6;A9=после"
        << "" << QStringList{} << "";
    // Nothing lies below row 10, so there is nothing to shift. The copies fill rows 11 to 13 and
    // row 14 stays empty.
    QTest::newRow("last row of the sheet")
        << "last"
        << "copies 10 3" << QStringList{} << "A10=только;A11=только;A13=только;B13=1.25;A14="
        << "" << QStringList{} << "";
    // Copying a row that has no cells leaves the sheet as it was: the closing text stays on row 20
    // and row 12 stays hidden.
    QTest::newRow("row without cells adds nothing")
        << "merged"
        << "copies 15 1" << QStringList{"A11:C11", "A12:C12", "A13:C13", "B10:D10"}
        << "A11=ниже1;A20=конец;A21=;A16="
        << "" << QStringList{"12"} << "40";
}

void TestXlsxRowCopies::rowCopies()
{
    QFETCH(QString, sheet);
    QFETCH(QString, ops);
    QFETCH(QStringList, merged);
    QFETCH(QString, cells);
    QFETCH(QString, bold);
    QFETCH(QStringList, hidden);
    QFETCH(QString, height10);

    Document doc(fixture(QStringLiteral("rows.xlsx")));
    QVERIFY2(doc.isLoaded(), qPrintable(doc.errorString()));
    const int index = doc.sheetNames().indexOf(sheet);
    QVERIFY(doc.workbook()->setActiveSheet(index));
    Worksheet *ws = doc.currentWorksheet();
    QVERIFY(ws);
    // The operations are run in the order given, each on the rows left by the one before.
    for (const QString &op : ops.split(QLatin1Char(';'))) {
        const QStringList p = op.split(QLatin1Char(' '));
        if (p[0] == QLatin1String("copies"))
            ws->insertRowCopies(p[1].toInt(), p[2].toInt());
        else
            ws->insertRowCopiesAt(p[1].toInt(), p[2].toInt(), p[3].toInt());
    }
    // The tag of the data row makes the file name, so the cases do not overwrite each other's
    // results.
    const QString out = output(QStringLiteral("rows-%1.xlsx").arg(QTest::currentDataTag()).replace(' ', '_'));
    QVERIFY2(doc.saveAs(out), qPrintable(doc.errorString()));

    const QJsonObject info = inspect(out);
    QVERIFY(!info.isEmpty());
    // The name needs its namespace here because the local variable called sheet hides the
    // function.
    const QJsonObject s = XlsxTestTools::sheet(info, sheet);
    QCOMPARE(strings(s.value("merged")), merged);
    for (const QString &item : cells.split(QLatin1Char(';'))) {
        // Only the first equals sign separates, so "E11==A11&B11" gives the cell E11 and the
        // formula "=A11&B11".
        const int eq = item.indexOf(QLatin1Char('='));
        const QString ref = item.left(eq);
        const QString expected = item.mid(eq + 1);
        const QJsonValue value = cell(info, sheet, ref).value("value");
        const QString actual = value.isDouble() ? QString::number(value.toDouble()) : value.toString();
        QVERIFY2(actual == expected, qPrintable(ref + ": " + actual + " instead of " + expected));
        // The text alone could be a string that merely begins with an equals sign; the type shows
        // that the cell holds a formula.
        if (expected.startsWith(QLatin1Char('=')))
            QCOMPARE(cell(info, sheet, ref).value("type").toString(), QStringLiteral("f"));
    }
    // Empty parts are skipped because splitting an empty list would otherwise give one empty cell
    // name to check.
    for (const QString &ref : bold.split(QLatin1Char(','), Qt::SkipEmptyParts))
        QVERIFY2(cell(info, sheet, ref).value("bold").toBool(), qPrintable(ref));
    // Row properties go with their rows: the copy of a tall row has the default height.
    QCOMPARE(strings(s.value("hidden_rows")), hidden);
    const QJsonObject heights = s.value("row_heights").toObject();
    // An empty string stands for no height, which differs from a height of 0.
    QCOMPARE(heights.value("10").isDouble() ? QString::number(heights.value("10").toDouble()) : QString(),
             height10);
    // At most one row has its own height, so a height entry on a copy or a shifted row would be
    // noticed.
    QCOMPARE(heights.size(), height10.isEmpty() ? 0 : 1);
}

void TestXlsxRowCopies::rowCopiesInMemory()
{
    Document doc(fixture(QStringLiteral("rows.xlsx")));
    QVERIFY2(doc.isLoaded(), qPrintable(doc.errorString()));
    Worksheet *ws = doc.currentWorksheet();
    QCOMPARE(ws->sheetName(), QStringLiteral("merged"));
    QCOMPARE(ws->dimension(), CellRange(QStringLiteral("A9:BH20")));
    ws->insertRowCopies(10, 1);
    // The used range takes in the moved rows and column 50.
    QCOMPARE(ws->dimension(), CellRange(QStringLiteral("A9:BH21")));
    QCOMPARE(ws->read(11, 5).toString(), QStringLiteral("=A11&B11"));
    QCOMPARE(ws->cellAt(11, 1)->styleIndex(), ws->cellAt(10, 1)->styleIndex());
    // Without this the equal style indexes above could simply both be the default style.
    QVERIFY(ws->cellAt(11, 1)->styleIndex() > 0);
    // Column 60 is BH: the cell is part of the used range but not of the copy.
    QVERIFY(!ws->cellAt(11, 60));
    QVERIFY(ws->isRowHidden(13));
    QVERIFY(!ws->isRowHidden(12));

    QVERIFY(ws->setRowHidden(3, 4, true));
    QVERIFY(ws->isRowHidden(3) && ws->isRowHidden(4));
    // Shows a single row again out of a range hidden together; its neighbour is not affected.
    QVERIFY(ws->setRowHidden(4, 4, false));
    QVERIFY(!ws->isRowHidden(4));
    // A range whose first row comes after its last is refused, not turned round.
    QVERIFY(!ws->setRowHidden(5, 4, true));

    // A shift that would push cells off the sheet is refused and changes nothing.
    QVERIFY(ws->write(CellReference::MaxRow, 1, QStringLiteral("край")));
    QVERIFY(!ws->shiftRowsDown(10, 1));
    QCOMPARE(ws->read(21, 1).toString(), QStringLiteral("конец"));
    // insertRowCopies() gives no result to check, so the refusal shows in the cells: both texts
    // are where they were.
    ws->insertRowCopies(10, 1);
    QCOMPARE(ws->read(21, 1).toString(), QStringLiteral("конец"));
    QCOMPARE(ws->read(CellReference::MaxRow, 1).toString(), QStringLiteral("край"));
}

// Two copies of row 5: whatever refers to the rows below follows them, as in a spreadsheet.
void TestXlsxRowCopies::referencesFollowInsertedRows()
{
    Document doc(fixture(QStringLiteral("moves.xlsx")));
    QVERIFY2(doc.isLoaded(), qPrintable(doc.errorString()));
    Worksheet *ws = doc.currentWorksheet();
    ws->insertRowCopies(5, 2);
    // The sum stood on row 6 and its range ends on the copied row itself. It moves to row 8, but
    // the range does not take in the copies.
    QCOMPARE(ws->read(8, 3).toString(), QStringLiteral("=SUM(C2:C5)"));
    const QString out = output(QStringLiteral("moves.xlsx"));
    QVERIFY2(doc.saveAs(out), qPrintable(doc.errorString()));

    const QJsonObject info = inspect(out);
    QVERIFY(!info.isEmpty());
    const QString l = QStringLiteral("Лист");
    // The formula D5 shows three rules at once. It referred to B6, which moved, so the original
    // now reads B8. The copies shift the reference as it was before the move, by their distance
    // from row 5: B7 on row 6 and B8 on row 7. The absolute $B$5 stays in all three.
    const QStringList formulas = {"C5==B5*10",   "D5==$B$5+B8", "C6==B6*10", "D6==$B$5+B7",    "C7==B7*10",
                                  "D7==$B$5+B8", "A8=итог",     "B8=3",      "C8==SUM(C2:C5)", "D8==C8+C11",
                                  "A9=скрыта",   "A10=Подпись", "C11=1"};
    for (const QString &item : formulas) {
        const int eq = item.indexOf(QLatin1Char('='));
        const QJsonValue value = cell(info, l, item.left(eq)).value("value");
        const QString actual = value.isDouble() ? QString::number(value.toDouble()) : value.toString();
        QVERIFY2(actual == item.mid(eq + 1), qPrintable(item + ": " + actual));
    }
    const QString o = QStringLiteral("Другой");
    QCOMPARE(cell(info, o, "A1").value("value").toString(), QStringLiteral("='Лист'!C8"));
    // This range began on the copied row and ended on the row below it, so its end moves from 6 to
    // 8 and the copies fall inside. The reference to A1 lies above the insertion and keeps its
    // row.
    QCOMPARE(cell(info, o, "A2").value("value").toString(), QStringLiteral("=SUM('Лист'!C5:C8)"));
    QCOMPARE(cell(info, o, "A3").value("value").toString(), QStringLiteral("='Лист'!A1"));
    // Results the template cached are stale now; no sheet keeps them.
    for (const QString &name : {l, o})
        QVERIFY2(!sheetXml(info, name).value("raw").toString().contains(QStringLiteral("999")),
                 qPrintable(name));

    const QJsonObject s = XlsxTestTools::sheet(info, l);
    QCOMPARE(s.value("print_area").toString(), QStringLiteral("$A$1:$D$11"));
    QCOMPARE(info.value("defined_names").toObject().value("Итог").toObject().value("value").toString(),
             QStringLiteral("'Лист'!$C$8"));
    // The break above the insertion stays on row 2; the one below moves from 6 to 8.
    QCOMPARE(strings(s.value("row_breaks")), QStringList({"2", "8"}));
    QCOMPARE(strings(s.value("hidden_rows")), QStringList({"9"}));
    QCOMPARE(s.value("row_heights").toObject(), QJsonObject({{"10", 30}}));
    // A range that reaches past the copied row grows from C5:C6 to C5:C8, while the one above is
    // unchanged.
    QCOMPARE(strings(s.value("conditional")), QStringList({"C5:C8", "E2:E3"}));
    QCOMPARE(strings(s.value("validations")), QStringList({"A10 \"да,нет\""}));
    QCOMPARE(strings(s.value("hyperlinks")), QStringList({"A10"}));
    const QJsonObject x = sheetXml(info, l);
    QVERIFY(x.value("raw").toString().contains(QStringLiteral("<formula>$C$11</formula>")));
    // Pictures below move, a picture across the insertion grows unless it keeps its size.
    QCOMPARE(x.value("anchors").toArray(), QJsonArray({QJsonArray({"twoCellAnchor", QJsonValue(), 9, 11}),
                                                       QJsonArray({"twoCellAnchor", QJsonValue(), 3, 9}),
                                                       QJsonArray({"twoCellAnchor", "oneCell", 3, 7}),
                                                       QJsonArray({"oneCellAnchor", QJsonValue(), 10}),
                                                       QJsonArray({"oneCellAnchor", QJsonValue(), 0})}));

    // A spreadsheet program computes the moved formulas from the moved cells.
    const QString office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    // Everything read from the saved file has been checked by now, so without the program only the
    // computed results are left out.
    if (office.isEmpty())
        QSKIP("libreoffice is not installed");
    // A profile of its own keeps the run apart from the user's settings and from an instance that
    // is already open.
    QTemporaryDir profile;
    QProcess p;
    p.start(office, {QStringLiteral("-env:UserInstallation=file://") + profile.path(),
                     QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("csv"),
                     QStringLiteral("--outdir"), m_out.path(), out});
    // The time limit is two minutes, as the first start with an empty profile can be slow.
    QVERIFY(p.waitForFinished(120000));
    QCOMPARE(p.exitCode(), 0);
    QFile csv(output(QStringLiteral("moves.csv")));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'));
    QVERIFY(lines.size() >= 11);
    QCOMPARE(lines[4].trimmed(), QStringLiteral("T,2,20,5"));
    QCOMPARE(lines[5].trimmed(), QStringLiteral("T,2,20,4"));
    QCOMPARE(lines[6].trimmed(), QStringLiteral("T,2,20,5"));
    // The label in column A is left out. The sum over C2:C5 is 20, and D8 adds the 1 in C11 to
    // give 21.
    QCOMPARE(lines[7].trimmed().section(QLatin1Char(','), 1), QStringLiteral("3,20,21"));
}

// Many copies of a row with merged cells, one by one below each other as the protocol writer
// makes them and all at once: every copy has its ranges and the ranges below moved once.
void TestXlsxRowCopies::manyCopiesWithMergedCells()
{
    // Large enough for a range that is moved twice or lost on the way to show up far from its
    // expected row.
    const int copies = 500;
    for (bool atOnce : {false, true}) {
        Document doc(fixture(QStringLiteral("rows.xlsx")));
        QVERIFY2(doc.isLoaded(), qPrintable(doc.errorString()));
        Worksheet *ws = doc.currentWorksheet();
        // A range across the insertion that stays: the copies must not merge into it.
        QVERIFY(ws->mergeCells(CellRange(QStringLiteral("F9:G11"))));
        if (atOnce) {
            ws->insertRowCopies(10, copies);
        } else {
            // Each step copies the row that the step before has just made, so the insertion point
            // moves down with i.
            for (int i = 0; i < copies; ++i)
                ws->insertRowCopies(10 + i, 1);
        }
        const QList<CellRange> merged = ws->mergedCells();
        // The sheet starts with four merged ranges, the test adds one and each copy brings one: 5
        // + 500.
        QCOMPARE(merged.size(), 5 + copies);
        QSet<QString> texts;
        for (const CellRange &r : merged)
            texts.insert(r.toString());
        // A set drops duplicates, so equal sizes mean that no range is listed twice.
        QCOMPARE(texts.size(), merged.size());
        for (int r = 10; r <= 10 + copies; ++r)
            QVERIFY2(texts.contains(QStringLiteral("B%1:D%1").arg(r)), qPrintable(QString::number(r)));
        // Rows 11 to 13 moved by 500 to 511 to 513, while the range across the insertion kept its
        // place.
        for (const char *range : {"F9:G11", "A511:C511", "A512:C512", "A513:C513"})
            QVERIFY2(texts.contains(QLatin1String(range)), range);
        QCOMPARE(ws->read(10 + copies + 1, 1).toString(), QStringLiteral("ниже1"));
        QCOMPARE(ws->read(10 + copies, 2).toString(), QStringLiteral("T2"));
        QVERIFY(ws->isRowHidden(12 + copies));
        // The ranges stay in row order, so that a range is found where it lies.
        for (int i = 1; i < merged.size(); ++i)
            QVERIFY(merged[i - 1].firstRow() <= merged[i].firstRow());
        // Row 300 lies among the copies, whose range B300:D300 overlaps this one, so merging is
        // refused. Once that range is removed the same call succeeds, which shows that it can be
        // found and deleted in the long list.
        QVERIFY(!ws->mergeCells(CellRange(QStringLiteral("C300:E300"))));
        QVERIFY(ws->unmergeCells(CellRange(QStringLiteral("B300:D300"))));
        QVERIFY(ws->mergeCells(CellRange(QStringLiteral("C300:E300"))));
    }
}

// Copies of a row made in one step, as the protocol's list rows are, give the very workbook that
// the same copies made one below the other give.
void TestXlsxRowCopies::stackedCopiesAsSingleCopies_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("count");
    // A text on this row brings the end of the sheet within reach, so the insertion runs out of
    // room before the count is used up.
    QTest::addColumn<int>("lastRow"); // a cell written on that row first; 0 for none

    // Formulas, defined names, row breaks, conditional formats, validations, a hyperlink,
    // pictures and another sheet's formulas below the copied row.
    QTest::newRow("everything below moves") << "moves.xlsx"
                                            << "Лист" << 1 << 4 << 0;
    // A formula of the copied row refers to the row below it.
    QTest::newRow("formula reaching below") << "moves.xlsx"
                                            << "Лист" << 5 << 3 << 0;
    QTest::newRow("sum above and a cell below") << "moves.xlsx"
                                                << "Лист" << 6 << 2 << 0;
    // Formulas above, on and beside the row, a merged range, a hyperlink, a validation,
    // conditional formats, a break, pictures and defined names on a hidden tall row.
    QTest::newRow("everything on the row") << "copies.xlsx"
                                           << "Лист" << 5 << 4 << 0;
    QTest::newRow("formulas referring to the row above") << "copies.xlsx"
                                                         << "Лист" << 6 << 3 << 0;
    QTest::newRow("prefixed element names") << "foreign.xlsx"
                                            << "&DEV_VCR" << 1 << 3 << 0;
    QTest::newRow("merged ranges, far column, heights") << "rows.xlsx"
                                                        << "merged" << 10 << 5 << 0;
    QTest::newRow("merged range across the row") << "rows.xlsx"
                                                 << "across" << 10 << 3 << 0;
    QTest::newRow("array formula") << "rows.xlsx"
                                   << "last" << 10 << 3 << 0;
    QTest::newRow("one copy") << "rows.xlsx"
                              << "merged" << 10 << 1 << 0;
    QTest::newRow("row without cells") << "rows.xlsx"
                                       << "merged" << 15 << 3 << 0;
    // Only two of the copies fit before the last row of the sheet.
    QTest::newRow("sheet end") << "rows.xlsx"
                               << "last" << 10 << 5 << CellReference::MaxRow - 2;
}

void TestXlsxRowCopies::stackedCopiesAsSingleCopies()
{
    QFETCH(QString, file);
    QFETCH(QString, sheet);
    QFETCH(int, row);
    QFETCH(int, count);
    QFETCH(int, lastRow);

    QMap<QString, QByteArray> parts[2];
    // The first round makes the single copies and serves as the reference; the second uses the
    // stacked call.
    for (int stacked = 0; stacked < 2; ++stacked) {
        Document doc(fixture(file));
        QVERIFY2(doc.isLoaded(), qPrintable(doc.errorString()));
        QVERIFY(doc.workbook()->setActiveSheet(doc.sheetNames().indexOf(sheet)));
        Worksheet *ws = doc.currentWorksheet();
        QVERIFY(ws);
        // Written before the copies in both rounds, so the two workbooks start out the same.
        if (lastRow > 0)
            QVERIFY(ws->write(lastRow, 1, QStringLiteral("край")));
        if (stacked) {
            ws->insertStackedRowCopies(row, count);
        } else {
            // Every copy is made of the copy just above it, after the rows below have moved k
            // times, and not of the first row again. The stacked call has to arrive at the same
            // formulas in one step.
            for (int k = 0; k < count; ++k)
                ws->insertRowCopies(row + k, 1);
        }
        const QString out = output(QStringLiteral("stacked-%1.xlsx").arg(stacked));
        QVERIFY2(doc.saveAs(out), qPrintable(doc.errorString()));
        // The saved file is taken apart into its parts, so that a difference can be named by the
        // part it is in.
        Package package;
        QString error;
        QVERIFY2(package.load(out, &error), qPrintable(error));
        for (const QString &name : package.names())
            parts[stacked].insert(name, package.data(name));
    }
    // The names are compared first: a part that only the stacked result has would not be met in
    // the loop below, which walks the reference.
    QCOMPARE(parts[1].keys(), parts[0].keys());
    for (auto it = parts[0].constBegin(); it != parts[0].constEnd(); ++it)
        QVERIFY2(parts[1].value(it.key()) == it.value(), qPrintable(it.key()));
    if (lastRow > 0) {
        // The copies that fit were made.
        Document doc(output(QStringLiteral("stacked-1.xlsx")));
        QVERIFY(doc.workbook()->setActiveSheet(doc.sheetNames().indexOf(sheet)));
        // The text started two rows above the last one, so two copies pushed it exactly to the end
        // and the other three had no room.
        QCOMPARE(doc.read(CellReference::MaxRow, 1).toString(), QStringLiteral("край"));
        QCOMPARE(doc.read(row + 2, 1).toString(), doc.read(row, 1).toString());
        // Rows 11 and 12 hold copies of row 10; row 13 must be empty, because the third copy was
        // refused.
        QVERIFY(!doc.cellAt(row + 3, 1));
    }
}

// A merged range on the last rows, below the last cell, cannot move down: the copy is refused.
void TestXlsxRowCopies::mergedRangeAtSheetEndKept()
{
    Document doc(fixture(QStringLiteral("rows.xlsx")));
    QVERIFY2(doc.isLoaded(), qPrintable(doc.errorString()));
    QVERIFY(doc.workbook()->setActiveSheet(3));
    Worksheet *ws = doc.currentWorksheet();
    // The range covers the last two rows of the sheet and has no cell in it, so a check of the
    // last used cell alone would let the shift through.
    const CellRange bottom(CellReference::MaxRow - 1, 1, CellReference::MaxRow, 2);
    QVERIFY(ws->mergeCells(bottom));
    ws->insertRowCopies(10, 1);
    // Refused as a whole: no copy appears and, as the next check shows, the range has not moved.
    QVERIFY(!ws->cellAt(11, 1));
    QCOMPARE(ws->mergedCells(), QList<CellRange>({bottom}));
    // An offset or a count as large as the sheet itself must also leave everything as it was.
    ws->insertRowCopiesAt(10, CellReference::MaxRow, 1);
    ws->insertRowCopies(10, CellReference::MaxRow + 1);
    QVERIFY(!ws->cellAt(11, 1));
    QCOMPARE(ws->read(10, 1).toString(), QStringLiteral("только"));
}

void TestXlsxRowCopies::keptElementsAsRead()
{
    Document doc(fixture(QStringLiteral("template.xlsx")));
    QVERIFY2(doc.isLoaded(), qPrintable(doc.errorString()));
    // The elements belong to the worksheet and are held here by reference, so the document has to
    // outlive their use.
    const auto &kept = doc.currentWorksheet()->keptElements();
    QStringList names;
    for (const auto &node : kept)
        names.append(node->name);
    // The order is that of the sheet's XML, and the checks below pick elements by their place in
    // it.
    QCOMPARE(names, QStringList({"sheetPr", "pageMargins", "pageSetup", "headerFooter", "rowBreaks"}));
    // Top-level elements have no parent, while a child points back to the element that holds it.
    for (const auto &node : kept)
        QVERIFY(!node->parent);

    const KeptElement &sheetPr = *kept[0];
    QCOMPARE(sheetPr.children.size(), size_t(3));
    QCOMPARE(sheetPr.children[0]->name, QStringLiteral("tabColor"));
    QCOMPARE(sheetPr.children[0]->parent, &sheetPr);
    QCOMPARE(sheetPr.children[0]->attributes.value(0),
             qMakePair(QStringLiteral("rgb"), QStringLiteral("00FF0000")));

    const KeptElement &pageSetup = *kept[2];
    // The name of an attribute is stored without its prefix, which is found at the same index in a
    // second list. r:id is therefore "id" here and "r" there.
    QCOMPARE(pageSetup.attributes.value(0), qMakePair(QStringLiteral("id"), QStringLiteral("rIdPrn1")));
    QCOMPARE(pageSetup.attributePrefixes.value(0), QStringLiteral("r"));

    const KeptElement &headerFooter = *kept[3];
    QCOMPARE(headerFooter.children[0]->name, QStringLiteral("oddHeader"));
    // The text is held with its entities resolved: a plain ampersand here, written as an entity
    // further down.
    QCOMPARE(headerFooter.children[0]->text, QStringLiteral("&CПротокол &D"));
    QCOMPARE(headerFooter.children[1]->text, QStringLiteral("&RСтр. &P из &N"));
    QVERIFY(headerFooter.children[0]->children.empty());

    const KeptElement &rowBreaks = *kept[4];
    QCOMPARE(rowBreaks.children.size(), size_t(3));
    QCOMPARE(rowBreaks.attributes.value(0), qMakePair(QStringLiteral("count"), QStringLiteral("3")));
    QCOMPARE(rowBreaks.children[2]->attributes.value(0),
             qMakePair(QStringLiteral("id"), QStringLiteral("30")));
    QVERIFY(rowBreaks.children[2]->text.isEmpty());

    // Written on their own, the elements read back the same.
    QString xml;
    QXmlStreamWriter writer(&xml);
    writer.writeStartElement(QStringLiteral("root"));
    // The prefix r has to be declared on the enclosing element, because pageSetup carries an
    // attribute that uses it.
    writer.writeNamespace(QStringLiteral("urn:r"), QStringLiteral("r"));
    // Starting at 1 leaves out sheetPr, the element at index 0; the last check confirms that it is
    // missing.
    doc.currentWorksheet()->saveKeptElements(writer, 1);
    writer.writeEndElement();
    QVERIFY(xml.contains(QStringLiteral("<pageMargins left=\"0.3\" right=\"0.4\"")));
    QVERIFY(xml.contains(QStringLiteral("<oddHeader>&amp;CПротокол &amp;D</oddHeader>")));
    // The elements must come out in the order in which they were read.
    QVERIFY(xml.indexOf(QStringLiteral("<pageSetup")) < xml.indexOf(QStringLiteral("<headerFooter")));
    QVERIFY(xml.indexOf(QStringLiteral("<headerFooter")) < xml.indexOf(QStringLiteral("<rowBreaks")));
    QVERIFY(!xml.contains(QStringLiteral("sheetPr")));
}

void TestXlsxRowCopies::keptLayoutWrittenBack()
{
    Document doc(fixture(QStringLiteral("template.xlsx")));
    QVERIFY2(doc.isLoaded(), qPrintable(doc.errorString()));
    doc.currentWorksheet()->insertRowCopies(6, 2);
    // The second sheet, which has no drawing, is changed as well, so the end of both kinds of
    // sheet can be checked in one saved file.
    QVERIFY(doc.workbook()->setActiveSheet(1));
    QVERIFY(doc.write(3, 1, QStringLiteral("строка")));
    QVERIFY(doc.workbook()->setActiveSheet(0));
    const QString out = output(QStringLiteral("kept.xlsx"));
    QVERIFY2(doc.saveAs(out), qPrintable(doc.errorString()));

    const QJsonObject before = inspect(fixture(QStringLiteral("template.xlsx")));
    const QJsonObject after = inspect(out);
    QVERIFY(!after.isEmpty());
    const QString data = QStringLiteral("Данные");
    const QJsonObject x = sheetXml(after, data);
    const QStringList children = strings(x.value("children"));
    // The schema fixes the order of a sheet's child elements: sheetPr comes first, the kept page
    // layout goes after the validations and before the drawing.
    QCOMPARE(children.first(), QStringLiteral("sheetPr"));
    QCOMPARE(children.last(), QStringLiteral("drawing"));
    QVERIFY(children.indexOf("pageMargins") < children.indexOf("pageSetup"));
    QVERIFY(children.indexOf("pageSetup") < children.indexOf("drawing"));
    QVERIFY(children.indexOf("dataValidations") < children.indexOf("pageMargins"));
    // A second headerFooter would mean that the element was written from two sources.
    QCOMPARE(children.count("headerFooter"), 1);
    QCOMPARE(x.value("header_footer"), sheetXml(before, data).value("header_footer"));
    QCOMPARE(x.value("row_breaks_xml").toObject().value("attrs"),
             sheetXml(before, data).value("row_breaks_xml").toObject().value("attrs"));
    // Inserting rows moves breaks but neither adds nor drops one, so the count in the attributes
    // stays right.
    QCOMPARE(x.value("row_breaks_xml").toObject().value("brk").toArray().size(), 3);
    QCOMPARE(x.value("page_setup_xml"), sheetXml(before, data).value("page_setup_xml"));
    QCOMPARE(XlsxTestTools::sheet(after, data).value("margins"),
             XlsxTestTools::sheet(before, data).value("margins"));
    QCOMPARE(XlsxTestTools::sheet(after, data).value("tab_color"),
             XlsxTestTools::sheet(before, data).value("tab_color"));
    // The code &C that puts the header in the centre is part of the raw text and is not repeated
    // in the value read here.
    QCOMPARE(XlsxTestTools::sheet(after, data).value("odd_header").toString(), QStringLiteral("Протокол &D"));
    QCOMPARE(XlsxTestTools::sheet(after, data).value("odd_footer").toString(),
             QStringLiteral("Стр. &P из &N"));
    // The breaks below the two inserted rows moved with their rows.
    QCOMPARE(strings(XlsxTestTools::sheet(after, data).value("row_breaks")), QStringList({"12", "22", "32"}));
    // A sheet without a drawing ends with the kept page-layout elements.
    QCOMPARE(strings(sheetXml(after, QStringLiteral("&DEV_SH Протокол")).value("children")).last(),
             QStringLiteral("pageMargins"));
}

void TestXlsxRowCopies::sheetWithoutKeptElements()
{
    Document doc(fixture(QStringLiteral("rows.xlsx")));
    QVERIFY2(doc.isLoaded(), qPrintable(doc.errorString()));
    QVERIFY(doc.workbook()->setActiveSheet(3));
    QVERIFY(doc.currentWorksheet()->keptElements().empty());
    doc.currentWorksheet()->insertRowCopies(10, 1);
    const QString out = output(QStringLiteral("bare.xlsx"));
    QVERIFY2(doc.saveAs(out), qPrintable(doc.errorString()));
    const QJsonObject info = inspect(out);
    QVERIFY(!info.isEmpty());
    // A sheet that kept nothing gets no empty page-layout elements on saving; these four are the
    // whole content.
    QCOMPARE(strings(sheetXml(info, QStringLiteral("last")).value("children")),
             QStringList({"dimension", "sheetViews", "sheetFormatPr", "sheetData"}));
    // An array formula's range goes with its cell.
    const QJsonObject refs =
        XlsxTestTools::sheet(info, QStringLiteral("last")).value("formula_refs").toObject();
    // The original keeps its range and the copy gets one of its own, one row down. A copy still
    // pointing at C10 would claim a range that does not contain its own cell.
    QCOMPARE(refs.value("C10").toString(), QStringLiteral("C10"));
    QCOMPARE(refs.value("C11").toString(), QStringLiteral("C11"));
}

QTEST_GUILESS_MAIN(TestXlsxRowCopies)
#include "tst_xlsxrowcopies.moc"
