#include "framework/Configurator.h"
#include "framework/GlobalTexts.h"
#include "framework/Timing.h"
#include "framework/UserMessage.h"
#include "verification/CalProtocolFiller.h"
#include "verification/ExcelHandler.h"

#include "support/TestSupport.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <cmath>

// The calibration protocol written by the protocol writer (kind 1) from our templates and from
// small templates of the test's own, and read back with openpyxl.
namespace {

const char *const kRangeCodes[16] = {"EU1000MV", "EU12V",   "ER500", "ER4000", "EI25MA", "EFRQ",
                                     "MU78MV",   "MU300MV", "MU12V", "MU60V",  "MR500",  "MR4000",
                                     "MI25MA",   "MI100MA", "MFRQ",  "MCOMP"};
// Points of each range on the calibrator.
const int kPointCounts[16] = {8, 3, 4, 4, 3, 5, 5, 5, 3, 3, 3, 4, 5, 5, 6, 1};

// Tolerances of each range's points, sets A and B, as the calibration protocol carries them.
const char *const kTolerancesA[16] = {"5 4 3 4 5 15 30 50",
                                      "0.2 0.56 0.92",
                                      "0.009 0.009 0.009 0.009",
                                      "0.05 0.06 0.13 0.21",
                                      "0.2 0.45 0.7",
                                      "0.00001 0.00005 0.005 0.05 0.5",
                                      "4.56 3.78 3 3.78 4.56",
                                      "18 10.5 3 10.5 18",
                                      "0.2 0.56 0.92",
                                      "0.5 2 3.5",
                                      "0.003 0.005 0.015",
                                      "0.02 0.04 0.1 0.15",
                                      "0.7 0.45 0.2 0.45 0.7",
                                      "11 6 1 6 11",
                                      "0.0000003 0.00001 0.00005 0.005 0.05 0.5",
                                      "0.15"};
const char *const kTolerancesB[16] = {"7 5.5 4 5.5 7 21 42 70",
                                      "0.4 1 1.6",
                                      "0.015 0.015 0.015 0.015",
                                      "0.07 0.08 0.17 0.27",
                                      "0.3 0.68 1.05",
                                      "0.00001 0.00005 0.005 0.05 0.5",
                                      "6.34 5.17 4 5.17 6.34",
                                      "19 11.5 4 11.5 19",
                                      "0.4 1 1.6",
                                      "0.5 2 3.5",
                                      "0.005 0.008 0.025",
                                      "0.03 0.06 0.15 0.23",
                                      "1.05 0.68 0.3 0.68 1.05",
                                      "16.5 9 1.5 9 16.5",
                                      "0.0000003 0.00001 0.00005 0.005 0.05 0.5",
                                      "0.15"};

// Point, measurement, error and tolerance of one point: the number given and the text the
// protocol must show for it ("-" for none).
struct PointTexts {
    QString input[4];
    QString shown[4];
};

// Points of every range, with the texts expected in the protocol. Range 8 ("MU12V") has a point
// without a measurement; range 13 ("MI100MA") holds numbers that need rounding or trimming.
struct Fixture {
    CalProtocolData data;
    QVector<PointTexts> texts[16];
};

double number(const QString &text)
{
    if (text == QLatin1String("-"))
        return std::nan("");
    bool ok = false;
    const double x = text.toDouble(&ok);
    return ok ? x : std::nan("");
}

Fixture makeFixture(int accuracyIndex)
{
    Fixture f;
    CalProtocolData &d = f.data;
    d.accuracyIndex = accuracyIndex;
    d.serial = QStringLiteral("00001234");
    d.verifier = QStringLiteral("Иванов И. И.");
    d.date = QDate(2026, 12, 14);
    d.temperature = QStringLiteral("20,5");
    d.humidity = QStringLiteral("40");
    d.pressure = QStringLiteral("745");
    for (int r = 0; r < 16; ++r) {
        const QStringList tolerances =
            QString::fromLatin1(accuracyIndex ? kTolerancesB[r] : kTolerancesA[r]).split(QLatin1Char(' '));
        for (int k = 0; k < kPointCounts[r]; ++k) {
            PointTexts t;
            t.input[0] = QString::number(r * 100 + k * 10);
            t.input[1] = t.input[0] + (r % 2 ? QStringLiteral(".5") : QStringLiteral(".00012345"));
            t.input[2] = (k % 2 ? QStringLiteral("-") : QString()) + QString::number(k) + QLatin1Char('.') +
                         QString::number(r + 1) + QLatin1Char('3');
            t.input[3] = tolerances.value(k);
            for (int c = 0; c < 4; ++c)
                t.shown[c] = t.input[c];
            f.texts[r].append(t);
        }
    }
    // A point not measured yet.
    f.texts[8][1].input[1] = f.texts[8][1].shown[1] = QStringLiteral("-");
    f.texts[8][1].input[2] = f.texts[8][1].shown[2] = QStringLiteral("-");
    // At most 8 decimals, trailing zeros and a trailing point removed, integers kept whole.
    const char *const special[5][2][2] = {{{"-99.99999999", "-99.99999999"}, {"0.00000001", "0.00000001"}},
                                          {{"0.123456789", "0.12345679"}, {"12.5", "12.5"}},
                                          {{"0.000000001", "0"}, {"-3", "-3"}},
                                          {{"1000000", "1000000"}, {"100", "100"}},
                                          {{"2.50", "2.5"}, {"-0.10", "-0.1"}}};
    for (int k = 0; k < 5; ++k) {
        for (int c = 1; c <= 2; ++c) {
            f.texts[13][k].input[c] = QString::fromLatin1(special[k][c - 1][0]);
            f.texts[13][k].shown[c] = QString::fromLatin1(special[k][c - 1][1]);
        }
    }
    for (int r = 0; r < 16; ++r) {
        for (const PointTexts &t : qAsConst(f.texts[r])) {
            CalProtocolData::Point p{};
            for (int c = 0; c < 4; ++c)
                p[size_t(c)] = number(t.input[c]);
            p[4] = std::isnan(p[2]) ? 0 : 1;
            d.points[size_t(r)].append(p);
        }
    }
    return f;
}

// Workbooks as openpyxl reads them, in the order given: sheet names in order; per sheet every
// cell with a value as [text, type, format], the merged ranges, the manual row breaks and the
// page setup.
QJsonArray readBooks(const QStringList &paths)
{
    const char *script = R"(
import json, sys
from openpyxl import load_workbook
books = []
for path in sys.argv[1:]:
  wb = load_workbook(path)
  out = {"sheets": wb.sheetnames, "cells": {}, "merged": {}, "breaks": {}, "page": {}}
  books.append(out)
  for ws in wb.worksheets:
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is None:
                continue
            fmt = "%s|%s|%s|%s" % (c.font.b, c.border.left.style, c.alignment.horizontal, c.fill.fgColor.rgb)
            cells[c.coordinate] = [str(c.value), c.data_type, fmt]
    out["cells"][ws.title] = cells
    out["merged"][ws.title] = sorted(str(r) for r in ws.merged_cells.ranges)
    out["breaks"][ws.title] = [b.id for b in ws.row_breaks.brk]
    out["page"][ws.title] = [str(ws.page_setup.paperSize), str(ws.page_setup.orientation),
                             str(ws.page_setup.scale), ws.oddFooter.center.text or "",
                             str(ws.page_margins.left), str(ws.page_margins.top)]
print(json.dumps(books))
)";
    QByteArray out;
    return TestSupport::runPython(script, paths, &out) ? QJsonDocument::fromJson(out).array() : QJsonArray();
}

// Writes a workbook with openpyxl from [[sheet name, {cell: value}], ...]; a cell whose value is
// a number is written as a number; the cells listed in "styled" are bold with a yellow fill.
bool makeBook(const QString &path, const QJsonArray &sheets, const QStringList &styled = {})
{
    const char *script = R"(
import json, sys
from openpyxl import Workbook
from openpyxl.styles import Font, PatternFill
wb = Workbook()
wb.remove(wb.active)
styled = json.loads(sys.argv[3])
for name, cells in json.loads(sys.argv[2]):
    ws = wb.create_sheet(name)
    for ref, value in cells.items():
        ws[ref] = value
        if name + "!" + ref in styled:
            ws[ref].font = Font(bold=True)
            ws[ref].fill = PatternFill("solid", fgColor="FFFFFF00")
wb.save(sys.argv[1])
)";
    QDir().mkpath(QFileInfo(path).path());
    return TestSupport::runPython(
        script, {path, QString::fromUtf8(QJsonDocument(sheets).toJson(QJsonDocument::Compact)),
                 QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(styled)).toJson())});
}

QString text(const QJsonObject &book, const QString &sheet, const QString &ref)
{
    return book.value("cells").toObject().value(sheet).toObject().value(ref).toArray().at(0).toString();
}

} // namespace

class TstCalProtocolFiller : public QObject {
    Q_OBJECT

public slots:
    void openUrl(const QUrl &url) { m_opened << url.toLocalFile(); }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void templatePath();
    void shippedTemplates_data();
    void shippedTemplates();
    void markers_data();
    void markers();

private:
    int run(const CalProtocolData &data, const QString &name);
    QString protocolPath(const QString &name) const
    {
        return Configurator::instance()->protocolsFolder() + QStringLiteral("calib/") + name +
               QStringLiteral(".xlsx");
    }

    QTemporaryDir m_home;
    QStringList m_messages;
    QStringList m_opened;
};

void TstCalProtocolFiller::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("HOME", m_home.path().toUtf8());
    Timing::setScale(0.01);
    Configurator::create(this);
    GlobalTexts::create();
    UserMessage::setHandler([this](const QString &t) { m_messages << t; });
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
}

void TstCalProtocolFiller::init()
{
    m_messages.clear();
    m_opened.clear();
    *GlobalTexts::instance()->locale() = QLocale::c();
}

void TstCalProtocolFiller::cleanup()
{
    QDir(Configurator::instance()->protocolsFolder()).removeRecursively();
}

void TstCalProtocolFiller::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

int TstCalProtocolFiller::run(const CalProtocolData &data, const QString &name)
{
    ExcelHandler handler(nullptr);
    handler.setCalibrationSource([data]() { return data; });
    QSignalSpy finished(&handler, &ExcelHandler::signalFinished);
    if (!handler.startRun(1, name))
        return -1;
    if (!finished.wait(60000))
        return -2;
    return finished.first().first().toInt();
}

// The accuracy index chooses the template of the templates folder beside the program.
void TstCalProtocolFiller::templatePath()
{
    const QString folder = QStringLiteral(NAVU_BIN_DIR "/templates/calib/");
    QCOMPARE(QFileInfo(calibrationTemplatePath(0)).absoluteFilePath(),
             folder + QStringLiteral("calib_a.xlsx"));
    QCOMPARE(QFileInfo(calibrationTemplatePath(1)).absoluteFilePath(),
             folder + QStringLiteral("calib_b.xlsx"));
    QVERIFY(QFile::exists(calibrationTemplatePath(0)));
    QVERIFY(QFile::exists(calibrationTemplatePath(1)));
}

void TstCalProtocolFiller::shippedTemplates_data()
{
    QTest::addColumn<QString>("templateName"); // empty: the one the index chooses
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("indexText");
    QTest::newRow("calib_a") << QString() << 0 << QStringLiteral("(Индекс заказа А)"); // Cyrillic А
    QTest::newRow("calib_b") << QString() << 1 << QStringLiteral("(Индекс заказа B)"); // Latin B
    // The verification kind's template of a calibration: none of its markers is ours.
    QTest::newRow("verification kind's template")
        << QStringLiteral("Протокол калибровки.xlsx") << 0 << QString();
}

// Every point marker of a range takes that range's points in order and "-" past the last; the
// header is filled; nothing else of the template changes: other cells, formats, merged ranges,
// page breaks and page setup, sheet names.
void TstCalProtocolFiller::shippedTemplates()
{
    QFETCH(QString, templateName);
    QFETCH(int, index);
    QFETCH(QString, indexText);
    Fixture f = makeFixture(index);
    if (!templateName.isEmpty())
        f.data.templatePath = QStringLiteral(NAVU_BIN_DIR "/templates/") + templateName;
    const QString templateFile =
        templateName.isEmpty() ? calibrationTemplatePath(index) : f.data.templatePath;
    QCOMPARE(run(f.data, QStringLiteral("protocol")), 0);
    QVERIFY(m_messages.isEmpty());
    QCOMPARE(m_opened, QStringList{Configurator::instance()->protocolsFolder() + QStringLiteral("calib/")});

    // On request, a copy of the protocol to look at.
    const QString shots = qEnvironmentVariable("NAVU_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        const QString copy = shots + QStringLiteral("/calibration-%1.xlsx").arg(QTest::currentDataTag());
        QFile::remove(copy);
        QVERIFY(QFile::copy(protocolPath(QStringLiteral("protocol")), copy));
    }

    const QJsonArray books = readBooks({templateFile, protocolPath(QStringLiteral("protocol"))});
    const QJsonObject before = books.at(0).toObject();
    const QJsonObject after = books.at(1).toObject();
    QVERIFY(!before.isEmpty() && !after.isEmpty());
    QCOMPARE(after.value("sheets"), before.value("sheets"));
    QCOMPARE(after.value("merged"), before.value("merged"));
    QCOMPARE(after.value("breaks"), before.value("breaks"));
    QCOMPARE(after.value("page"), before.value("page"));

    const QString header[][2] = {
        {QStringLiteral("калибратора многофункционального НАВУ-7700 &CALIB_CD_INDEX"),
         QStringLiteral("калибратора многофункционального НАВУ-7700 ") + indexText},
        {QStringLiteral("Заводской номер: &CALIB_CD_SERIAL"), QStringLiteral("Заводской номер: 00001234")},
        {QStringLiteral("Дата калибровки: &CALIB_CD_DATE"), QStringLiteral("Дата калибровки: 2026.12.14")},
        {QStringLiteral(
             "Условия: температура &CALIB_CD_TEMP, влажность &CALIB_CD_HUM, давление &CALIB_CD_PRES"),
         QStringLiteral("Условия: температура 20,5 °C, влажность 40 %, давление 745 мм рт. ст.")},
        {QStringLiteral("Калибровку выполнил: &CALIB_CD_NAME"),
         QStringLiteral("Калибровку выполнил: Иванов И. И.")}};
    const QString columns[4] = {"&CB_P_", "&CB_M_", "&CB_D_", "&CB_A_"};
    int seen[16][4] = {};
    int headerCells = 0;
    const QJsonObject sheets = before.value("cells").toObject();
    for (auto s = sheets.begin(); s != sheets.end(); ++s) {
        const QJsonObject was = s.value().toObject();
        const QJsonObject now = after.value("cells").toObject().value(s.key()).toObject();
        QCOMPARE(now.keys(), was.keys());
        for (auto c = was.begin(); c != was.end(); ++c) {
            const QString where = s.key() + QLatin1Char('!') + c.key();
            const QJsonArray cell = c.value().toArray();
            const QJsonArray out = now.value(c.key()).toArray();
            QVERIFY2(out.at(2) == cell.at(2), qPrintable(where + ": format " + out.at(2).toString()));
            const QString t = cell.at(0).toString();
            QString expected = t;
            for (const auto &h : header)
                if (templateName.isEmpty() && t == h[0]) {
                    expected = h[1];
                    ++headerCells;
                }
            for (int r = 0; r < 16 && templateName.isEmpty(); ++r) {
                for (int col = 0; col < 4; ++col) {
                    if (t != columns[col] + QLatin1String(kRangeCodes[r]) + QStringLiteral("_I"))
                        continue;
                    const int k = seen[r][col]++;
                    expected = k < f.texts[r].size() ? f.texts[r][k].shown[col] : QStringLiteral("-");
                }
            }
            QVERIFY2(out.at(0).toString() == expected,
                     qPrintable(where + ": " + out.at(0).toString() + " instead of " + expected));
            if (expected != t)
                QCOMPARE(out.at(1).toString(), QStringLiteral("s")); // written as text
            if (templateName.isEmpty())
                QVERIFY2(!expected.contains(QLatin1Char('&')), qPrintable(where + ": " + expected));
        }
    }
    if (!templateName.isEmpty())
        return;
    QCOMPARE(headerCells, 5);
    // Each range has a row for every one of its points.
    for (int r = 0; r < 16; ++r)
        for (int col = 0; col < 4; ++col)
            QVERIFY2(seen[r][col] >= kPointCounts[r], kRangeCodes[r]);
}

void TstCalProtocolFiller::markers_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("russian");
    QTest::addColumn<QString>("verifier");
    QTest::addColumn<QDate>("date");
    QTest::newRow("index A") << 0 << false << QStringLiteral("Иванов И. И.") << QDate(2026, 12, 14);
    QTest::newRow("index B, Russian numbers, no verifier nor date") << 1 << true << QString() << QDate();
    // A typed text is shown as typed, even with a marker in it.
    QTest::newRow("name with a marker")
        << 0 << false << QStringLiteral("Иванов &CALIB_CD_SERIAL") << QDate(2026, 12, 14);
}

// Header markers anywhere and as often as they come; point markers only at the start of a
// cell, each (range, column) with a cursor of its own that runs on over the sheets; "_D" from
// the last point back; unknown markers and the other kind's markers left alone.
void TstCalProtocolFiller::markers()
{
    QFETCH(int, index);
    QFETCH(bool, russian);
    QFETCH(QString, verifier);
    QFETCH(QDate, date);
    if (russian)
        *GlobalTexts::instance()->locale() = QLocale(QLocale::Russian, QLocale::Russia);
    Fixture f = makeFixture(index);
    f.data.verifier = verifier;
    f.data.date = date;
    f.data.points[5].clear(); // "EFRQ" without points
    const QString dateText = date.isValid() ? QStringLiteral("2026.12.14") : QString();
    const QString indexText =
        index ? QStringLiteral("(Индекс заказа B)") : QStringLiteral("(Индекс заказа А)");

    const QJsonObject head{
        {"A1", "Дата: &CALIB_CD_DATE; ещё раз &CALIB_CD_DATE."},
        {"A2", "&CALIB_CD_TEMP|&CALIB_CD_HUM|&CALIB_CD_PRES|&CALIB_CD_NAME|&CALIB_CD_SERIAL|&CALIB_CD_INDEX"},
        {"A3", "&CALIB_CD_NAME"},
        {"A4", "&CALIB_CD_SERIAL_2"},
        {"A5", "&calib_cd_date"},
        {"A6", "&CALIB_CD"},
        {"A7", "&CD_TEMP &D_SERIAL"},
        {"A8", "&CALIB_CD_SERIAL"},
        {"A9", 42},
        {"A10", "&CB_P_MU12V_I"}, // the header pass leaves point markers to the second pass
    };
    const QJsonObject points{
        // Measurements of range 8 forwards, errors backwards.
        {"A1", "&CB_M_MU12V_I"},
        {"A2", "&CB_M_MU12V_I"},
        {"A3", "&CB_M_MU12V_I"},
        {"A4", "&CB_M_MU12V_I"},
        {"B1", "&CB_D_MU12V_D"},
        {"B2", "&CB_D_MU12V_D"},
        {"B3", "&CB_D_MU12V_D"},
        {"B4", "&CB_D_MU12V_D"},
        // No suffix walks forwards too.
        {"C1", "&CB_P_MU12V"},
        // Row by row, then column by column.
        {"D1", "&CB_A_EU1000MV_I"},
        {"E1", "&CB_A_EU1000MV_I"},
        {"D2", "&CB_A_EU1000MV_I"},
        // Front and back cursors of one column are apart.
        {"F1", "&CB_A_MU12V_I"},
        {"G1", "&CB_A_MU12V_D"},
        {"F2", "&CB_A_MU12V_I"},
        {"G2", "&CB_A_MU12V_D"},
        {"F3", "&CB_A_MU12V_I"},
        {"G3", "&CB_A_MU12V_D"},
        // Not ours: unknown column or range, the verdict column, lower case, not at the start,
        // cut short, the verification kind's value markers.
        {"H1", "&CB_X_MU12V_I"},
        {"H2", "&CB_M_XX12V_I"},
        {"H3", "&CB_R_MU12V_I"},
        {"H4", "&cb_m_mu12v_i"},
        {"H5", "Итого &CB_M_MU12V_I"},
        {"H6", "&CB_M_"},
        {"H7", "&CB_M_MU12"},
        {"H8", "&D_VAL_I"},
        // One point: the front and the back cursor each take it once.
        {"I1", "&CB_M_MCOMP_I"},
        {"I2", "&CB_M_MCOMP_D"},
        {"I3", "&CB_M_MCOMP_I"},
        {"I4", "&CB_M_MCOMP_D"},
        // Codes alike.
        {"J1", "&CB_P_MR500_I"},
        {"J2", "&CB_P_MR4000_I"},
        {"J3", "&CB_P_ER500_I"},
        {"J4", "&CB_P_EU12V_I"},
        // A range without points.
        {"K1", "&CB_P_EFRQ_I"},
        {"K2", "&CB_P_EFRQ_D"},
        // Rounding and trimming.
        {"L1", "&CB_M_MI100MA_I"},
        {"L2", "&CB_M_MI100MA_I"},
        {"L3", "&CB_M_MI100MA_I"},
        {"L4", "&CB_M_MI100MA_I"},
        {"L5", "&CB_M_MI100MA_I"},
        {"M1", "&CB_D_MI100MA_D"},
        {"M2", "&CB_D_MI100MA_D"},
        {"M3", "&CB_D_MI100MA_D"},
        {"M4", "&CB_D_MI100MA_D"},
        {"M5", "&CB_D_MI100MA_D"},
    };
    // A sheet marker of the verification kind means nothing here; the cursors run on over the
    // sheets; text after a point marker goes with it.
    const QJsonObject more{{"A1", "&CB_P_MU12V_I В"}, {"A2", "&CB_P_MU12V_I"}, {"A3", "&CALIB_CD_SERIAL"}};
    const QString path = m_home.filePath(QStringLiteral("templates/markers.xlsx"));
    QVERIFY(makeBook(
        path,
        QJsonArray{QJsonArray{"Шапка", head}, QJsonArray{"Точки", points}, QJsonArray{"&DEV_VCR", more}},
        {QStringLiteral("Шапка!A8")}));
    f.data.templatePath = path;
    QCOMPARE(run(f.data, QStringLiteral("markers")), 0);
    QVERIFY(m_messages.isEmpty());

    const QJsonObject book = readBooks({protocolPath(QStringLiteral("markers"))}).at(0).toObject();
    QCOMPARE(book.value("sheets").toArray(), QJsonArray({"Шапка", "Точки", "&DEV_VCR"}));
    auto at = [&book](const char *sheet, const char *ref) {
        return text(book, QString::fromUtf8(sheet), QLatin1String(ref));
    };
    QCOMPARE(at("Шапка", "A1"), QStringLiteral("Дата: %1; ещё раз %1.").arg(dateText));
    QCOMPARE(at("Шапка", "A2"),
             QStringLiteral("20,5 °C|40 %|745 мм рт. ст.|%1|00001234|%2").arg(verifier, indexText));
    QCOMPARE(at("Шапка", "A3"), verifier); // empty: no value left
    QCOMPARE(at("Шапка", "A4"), QStringLiteral("00001234_2"));
    QCOMPARE(at("Шапка", "A5"), QStringLiteral("&calib_cd_date"));
    QCOMPARE(at("Шапка", "A6"), QStringLiteral("&CALIB_CD"));
    QCOMPARE(at("Шапка", "A7"), QStringLiteral("&CD_TEMP &D_SERIAL"));
    QCOMPARE(at("Шапка", "A8"), QStringLiteral("00001234"));
    const QJsonObject headCells = book.value("cells").toObject().value("Шапка").toObject();
    QCOMPARE(headCells.value("A8").toArray().at(2).toString(), QStringLiteral("True|None|None|FFFFFF00"));
    QCOMPARE(headCells.value("A9").toArray().at(1).toString(), QStringLiteral("n"));
    QCOMPARE(at("Шапка", "A10"), f.texts[8][0].shown[0]);

    // In Russian: a decimal comma, and the thousands apart by no-break spaces.
    auto shown = [&f, russian](int range, int point, int column) {
        if (point < 0 || point >= f.texts[range].size())
            return QStringLiteral("-");
        QString t = f.texts[range][point].shown[column];
        if (!russian)
            return t;
        t.replace(QLatin1Char('.'), QLatin1Char(','));
        int end = t.indexOf(QLatin1Char(','));
        if (end < 0)
            end = t.size();
        const int begin = t.startsWith(QLatin1Char('-')) ? 1 : 0;
        for (int i = end - 3; i > begin; i -= 3)
            t.insert(i, QChar(0x00a0));
        return t;
    };
    struct Expect {
        const char *ref;
        int range, point, column;
    };
    const Expect expected[] = {
        {"A1", 8, 0, 1},  {"A2", 8, 1, 1},   {"A3", 8, 2, 1},  {"A4", 8, 3, 1},  {"B1", 8, 2, 2},
        {"B2", 8, 1, 2},  {"B3", 8, 0, 2},   {"B4", 8, -1, 2}, {"C1", 8, 1, 0},  {"D1", 0, 0, 3},
        {"E1", 0, 1, 3},  {"D2", 0, 2, 3},   {"F1", 8, 0, 3},  {"G1", 8, 2, 3},  {"F2", 8, 1, 3},
        {"G2", 8, 1, 3},  {"F3", 8, 2, 3},   {"G3", 8, 0, 3},  {"I1", 15, 0, 1}, {"I2", 15, 0, 1},
        {"I3", 15, 1, 1}, {"I4", 15, -1, 1}, {"J1", 10, 0, 0}, {"J2", 11, 0, 0}, {"J3", 2, 0, 0},
        {"J4", 1, 0, 0},  {"K1", 5, -1, 0},  {"K2", 5, -1, 0}, {"L1", 13, 0, 1}, {"L2", 13, 1, 1},
        {"L3", 13, 2, 1}, {"L4", 13, 3, 1},  {"L5", 13, 4, 1}, {"M1", 13, 4, 2}, {"M2", 13, 3, 2},
        {"M3", 13, 2, 2}, {"M4", 13, 1, 2},  {"M5", 13, 0, 2}};
    for (const Expect &e : expected) {
        const QString want = shown(e.range, e.point, e.column);
        QVERIFY2(at("Точки", e.ref) == want,
                 qPrintable(QString::fromLatin1(e.ref) + QStringLiteral(": ") + at("Точки", e.ref) +
                            QStringLiteral(" instead of ") + want));
    }
    for (const char *ref : {"H1", "H2", "H3", "H4", "H5", "H6", "H7", "H8"})
        QCOMPARE(at("Точки", ref), points.value(QLatin1String(ref)).toString());
    // Point 1 went to the first sheet, point 2 to the second, point 3 to the third.
    QCOMPARE(at("&DEV_VCR", "A1"), f.texts[8][2].shown[0]);
    QCOMPARE(at("&DEV_VCR", "A2"), QStringLiteral("-"));
    QCOMPARE(at("&DEV_VCR", "A3"), QStringLiteral("00001234"));
}

QTEST_MAIN(TstCalProtocolFiller)
#include "tst_CalProtocolFiller.moc"
