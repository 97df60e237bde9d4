#include "framework/Configurator.h"
#include "framework/Timing.h"
#include "framework/UserMessage.h"
#include "support/TestSupport.h"
#include "verification/ExcelHandler.h"
#include "verification/ProtocolRunFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace ProtocolRun;

namespace {

// The text of k + i / 1000 with at most three decimals, trailing zeros dropped.
QString pointText(int k, int i)
{
    QString text = QStringLiteral("%1.%2").arg(k + i / 1000).arg(i % 1000, 3, 10, QLatin1Char('0'));
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace

// The rows and columns the protocol writer walks, and the progress it reports on the way.
class TstProtocolScan : public QObject, ProtocolRun::State {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void scanWindow();
    void thousandPoints_data();
    void thousandPoints();
    void progressAndCancelAfterAnyRow_data();
    void progressAndCancelAfterAnyRow();
    void progressWithRemovedAndChartSheets();

private:
    int runToEnd(ExcelHandler &handler, const QString &name)
    {
        return ProtocolRun::runToEnd(handler, m_data, name);
    }
};

void TstProtocolScan::initTestCase()
{
    QVERIFY2(startHome(this), "a home folder, and the verification template beside the programs");
}

void TstProtocolScan::init()
{
    newRun();
}

void TstProtocolScan::cleanup()
{
    removeProtocols();
}

// The passes visit the rows that have cells: the template's rows 1 .. 999 wherever the copies a list
// marker makes pushed them, and those copies; columns 1 .. 99.
void TstProtocolScan::scanWindow()
{
    const QString path = m_home.filePath(QStringLiteral("window.xlsx"));
    const char *script = R"(
import sys
from openpyxl import Workbook
wb = Workbook()
ws = wb.active
ws.title = "&DEV_SH"
ws["A2"] = "&CD_ORG"
ws["A5"] = "&LST_F"
ws["B5"] = "&D_UNITS"
ws["C5"] = "&ET_REFF_I"
ws["A9"] = "&CD_NUM"
ws["A997"] = "&D_TYPE"
ws["A998"] = "&D_TYPE"
ws["CU2"] = "&CD_NUM"
ws["CV2"] = "&CD_NUM"
ws["CU3"] = "&D_VAL_D"
ws["CV3"] = "&D_VAL_D"
ws["B997"] = "&ET_REFF_D"
ws["B998"] = "&ET_REFF_D"
ws["CU997"] = "&D_TYPE"
ws["CU998"] = "&D_TYPE"
ws["CV998"] = "&D_TYPE"
ws["A1000"] = "&D_TYPE"
wb.save(sys.argv[1])
)";
    QVERIFY(TestSupport::runPython(script, {path}));
    m_data.templatePath = path;
    ExcelHandler handler(nullptr);
    QCOMPARE(runToEnd(handler, QStringLiteral("окно")), 0);
    const QJsonObject book =
        readBack(Configurator::instance()->protocolsFolder() + QStringLiteral("окно.xlsx"));
    const QJsonObject cells = book.value("cells").toObject().value("Протокол").toObject();
    auto at = [&cells](const char *ref) { return cells.value(QLatin1String(ref)).toString(); };
    QCOMPARE(at("A2"), QStringLiteral("Лаборатория"));
    for (const char *ref : {"B5", "B6", "B7"})
        QCOMPARE(at(ref), QStringLiteral("°C"));
    QCOMPARE(QStringList({at("C5"), at("C6"), at("C7")}), QStringList({"0", "50", "100"}));
    QCOMPARE(at("A11"), QStringLiteral("17"));
    // Rows 997 and 998 of the template, two rows lower.
    QCOMPARE(at("A999"), QStringLiteral("ТСМ"));
    QCOMPARE(at("A1000"), QStringLiteral("ТСМ"));
    QCOMPARE(at("B999"), QStringLiteral("100"));
    QCOMPARE(at("B1000"), QStringLiteral("50"));
    QCOMPARE(at("CU999"), QStringLiteral("ТСМ"));
    QCOMPARE(at("CU1000"), QStringLiteral("ТСМ"));
    // Column 99 is filled, column 100 is not; the template's row 1000 is past the window.
    QCOMPARE(at("CU2"), QStringLiteral("17"));
    QCOMPARE(at("CV2"), QStringLiteral("&CD_NUM"));
    QCOMPARE(at("CU3"), QStringLiteral("99.75"));
    QCOMPARE(at("CV3"), QStringLiteral("&D_VAL_D"));
    QCOMPARE(at("CV1000"), QStringLiteral("&D_TYPE"));
    QCOMPARE(at("A1002"), QStringLiteral("&D_TYPE"));
}

// A thousand points push the rows of the list and the template's rows below them far past row
// 999: every row the copies made is filled, and so is every template row below them.
void TstProtocolScan::thousandPoints_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("sheets");
    // Cell, then the value kind and point (from 1; 0 for none) that the cell must hold, then the
    // text a template row below the lists must hold.
    QTest::addColumn<QStringList>("expected");
    QStringList plain;
    for (int i = 1; i <= 1000; ++i)
        plain << QStringLiteral("B%1 1 %2").arg(19 + i).arg(i)
              << QStringLiteral("C%1 2 %2").arg(19 + i).arg(i)
              << QStringLiteral("G%1 6 %2").arg(19 + i).arg(i);
    plain << QStringLiteral("A1023 = Примечания: -") << QStringLiteral("F1027 = Сидоров С. С.");
    QTest::newRow("the protocol template") << QString() << QStringList{"Протокол", "Свидетельство"} << plain;

    // Pairs of rows on half lists, alternating rows and whole lists, one below the other: 499 +
    // 1998 + 999 rows are added.
    const char *script = R"(
import sys
from openpyxl import Workbook
wb = Workbook()
ws = wb.active
ws.title = "&DEV_SH"
ws["A1"] = "&CD_ORG"
ws["A3"] = "&LST_H"
ws["B3"] = "&ET_REFF_I"
ws["C3"] = "&ET_REFF_D"
ws["A5"] = "&LST_VR_STEPS+E_V"
ws["A6"] = "&ET_SD_REFF_I"
ws["A7"] = "&D_VAL_I"
ws["A9"] = "&LST_F"
ws["B9"] = "&D_ACC_I"
ws["C9"] = "&CD_NUM"
ws["A998"] = "&CD_NUM"
ws["B999"] = "&D_TYPE"
wb.save(sys.argv[1])
)";
    QStringList lists;
    for (int k = 0; k < 500; ++k)
        lists << QStringLiteral("B%1 1 %2").arg(3 + k).arg(1 + k)
              << QStringLiteral("C%1 1 %2").arg(3 + k).arg(1000 - k);
    for (int k = 0; k < 1000; ++k)
        lists << QStringLiteral("A%1 7 %2").arg(505 + 2 * k).arg(1 + k)
              << QStringLiteral("A%1 2 %2").arg(506 + 2 * k).arg(1 + k)
              << QStringLiteral("B%1 3 %2").arg(2506 + k).arg(1 + k)
              << QStringLiteral("C%1 = 17").arg(2506 + k);
    lists << QStringLiteral("A1 = Лаборатория") << QStringLiteral("A4494 = 17")
          << QStringLiteral("B4495 = ТСМ");
    QTest::newRow("half lists, pairs and whole lists")
        << QString::fromUtf8(script) << QStringList{"Протокол"} << lists;
}

void TstProtocolScan::thousandPoints()
{
    QFETCH(QString, script);
    QFETCH(QStringList, sheets);
    QFETCH(QStringList, expected);
    if (!script.isEmpty()) {
        m_data.templatePath = m_home.filePath(QStringLiteral("lists.xlsx"));
        QVERIFY(TestSupport::runPython(script.toUtf8().constData(), {m_data.templatePath}));
    }
    // Point i (from 1) holds k + i / 1000 in its value of kind k: below 1000, so no digit groups.
    m_data.points.clear();
    for (int i = 1; i <= 1000; ++i) {
        VrProtocolPoint p;
        for (int k = 1; k <= 7; ++k)
            p.cells[k] = {k + i / 1000.0, 0};
        p.result = 1;
        m_data.points.append(p);
    }
    ExcelHandler handler(nullptr);
    handler.setRowPause(0);
    QVector<int> progress;
    connect(
        &handler, &ExcelHandler::signalLockProgress, &handler, [&](int v) { progress.append(v); },
        Qt::DirectConnection);
    QCOMPARE(runToEnd(handler, QStringLiteral("тысяча")), 0);
    QVERIFY(m_messages.isEmpty());
    const QJsonObject book =
        readBack(Configurator::instance()->protocolsFolder() + QStringLiteral("тысяча.xlsx"));
    QCOMPARE(book.value("sheets").toArray(), QJsonArray::fromStringList(sheets));
    const QJsonObject all = book.value("cells").toObject();
    for (auto s = all.begin(); s != all.end(); ++s) {
        const QJsonObject sheet = s.value().toObject();
        for (auto c = sheet.begin(); c != sheet.end(); ++c)
            QVERIFY2(!c.value().toString().contains(QLatin1Char('&')),
                     qPrintable(s.key() + " " + c.key() + ": " + c.value().toString()));
    }
    const QJsonObject cells = all.value(QStringLiteral("Протокол")).toObject();
    for (const QString &line : qAsConst(expected)) {
        const QString ref = line.section(QLatin1Char(' '), 0, 0);
        const QString kind = line.section(QLatin1Char(' '), 1, 1);
        const QString want = kind == QLatin1String("=")
                                 ? line.section(QLatin1Char(' '), 2)
                                 : pointText(kind.toInt(), line.section(' ', 2, 2).toInt());
        QCOMPARE(cells.value(ref).toString(), want);
    }
    // Rows past 999 hold the progress within the sheet's share.
    QVERIFY(!progress.isEmpty());
    for (int i = 1; i < progress.size(); ++i)
        QVERIFY(progress[i] > progress[i - 1]);
    QVERIFY(progress.last() < 100);
}

void TstProtocolScan::progressAndCancelAfterAnyRow_data()
{
    QTest::addColumn<int>("cancelAt"); // the run is cancelled in the row that brings this progress
    QTest::newRow("whole run") << -1;
    for (const int p : {0, 1, 30, 49, 50, 98, 99})
        QTest::newRow(qPrintable(QStringLiteral("at %1").arg(p))) << p;
}

// Two sheets with few cells: the progress still goes row by row, 0 .. 49 in the first sheet and
// 50 .. 99 in the second, and a cancel is seen after the row that asked for it, with or without
// cells.
void TstProtocolScan::progressAndCancelAfterAnyRow()
{
    QFETCH(int, cancelAt);
    const QString path = m_home.filePath(QStringLiteral("two.xlsx"));
    if (!QFile::exists(path)) {
        const char *script = R"(
import sys
from openpyxl import Workbook
wb = Workbook()
ws = wb.active
ws.title = "&DEV_SH"
ws["A3"] = "&CD_NUM"
ws["A500"] = "&LST_F"
ws["B500"] = "&D_VAL_I"
ws2 = wb.create_sheet("Данные")
ws2["A999"] = "&CD_NUM"
wb.save(sys.argv[1])
)";
        QVERIFY(TestSupport::runPython(script, {path}));
    }
    m_data.templatePath = path;
    ExcelHandler handler(nullptr);
    handler.setRowPause(0);
    QVector<int> values; // written by the worker only until it finishes
    connect(
        &handler, &ExcelHandler::signalLockProgress, &handler,
        [&](int p) {
            values.append(p);
            if (p == cancelAt)
                handler.onLockStop();
        },
        Qt::DirectConnection);
    QCOMPARE(runToEnd(handler, QStringLiteral("два")), cancelAt < 0 ? 0 : 3);
    QVector<int> expected;
    for (int p = 0; p <= (cancelAt < 0 ? 99 : cancelAt); ++p)
        expected.append(p);
    QCOMPARE(values, expected);
    const QString out = Configurator::instance()->protocolsFolder() + QStringLiteral("два.xlsx");
    QCOMPARE(QFile::exists(out), cancelAt < 0);
    if (cancelAt < 0) {
        const QJsonObject cells = readBack(out).value("cells").toObject();
        QCOMPARE(cells.value("Протокол").toObject().value("A3").toString(), QStringLiteral("17"));
        QCOMPARE(cells.value("Протокол").toObject().value("B502").toString(), QStringLiteral("99.75"));
        QCOMPARE(cells.value("Данные").toObject().value("A999").toString(), QStringLiteral("17"));
    }
}

// A sheet the verdict removes still counts in the progress's whole but is not scanned; a chart
// sheet has no rows to fill but its rows still count: 0 .. 33, then 33 .. 66.
void TstProtocolScan::progressWithRemovedAndChartSheets()
{
    const QString path = m_home.filePath(QStringLiteral("chart.xlsx"));
    const char *script = R"(
import sys
from openpyxl import Workbook
from openpyxl.chart import BarChart, Reference
wb = Workbook()
ws = wb.active
ws.title = "&DEV_SH"
ws["A1"] = "&CD_NUM"
ws["A2"] = 1
ws["A3"] = 2
vcr = wb.create_sheet("&DEV_VCR")
vcr["A1"] = "&CD_NUM"
chart = BarChart()
chart.add_data(Reference(ws, min_col=1, min_row=2, max_row=3))
wb.create_chartsheet("Диаграмма").add_chart(chart)
wb.save(sys.argv[1])
)";
    QVERIFY(TestSupport::runPython(script, {path}));
    m_data.templatePath = path;
    m_data.points[0].result = 0; // the verification failed: no certificate
    ExcelHandler handler(nullptr);
    handler.setRowPause(0);
    QVector<int> values;
    connect(
        &handler, &ExcelHandler::signalLockProgress, &handler, [&](int v) { values.append(v); },
        Qt::DirectConnection);
    QCOMPARE(runToEnd(handler, QStringLiteral("диаграмма")), 0);
    QVector<int> expected;
    for (int v = 0; v <= 66; ++v)
        expected.append(v);
    QCOMPARE(values, expected);
    const QJsonObject book =
        readBack(Configurator::instance()->protocolsFolder() + QStringLiteral("диаграмма.xlsx"));
    QCOMPARE(book.value("sheets").toArray(), QJsonArray({"Протокол", "Диаграмма"}));
    QCOMPARE(book.value("cells").toObject().value("Протокол").toObject().value("A1").toString(),
             QStringLiteral("17"));
}

QTEST_MAIN(TstProtocolScan)
#include "tst_ProtocolScan.moc"
