// The calibration protocol's header and points: construction values and "protocol.ini", the
// tolerance sets, errors and results, the parsing of the records' point lines, and the load of a
// serial's records from "grad.db" (written by the sqlite3 shell) whatever the database page's filter.

#include "CalibDbFixture.h"

#include "calibration/ModelCalibProtocolCommon.h"
#include "calibration/ModelCalibProtocolPoints.h"
#include "framework/GlobalTexts.h"
#include "framework/StyleSet.h"

#include <QColor>
#include <QFile>
#include <QtTest>

#include <cmath>

using namespace CalibDb;

// Drives the protocol's header model and points model through their shared instances and checks
// the texts, numbers, flags and colours they give out. Both models live through the whole run, so
// init() puts the header back to its defaults, derives the tolerances from it and empties the
// points before a test starts. NaN stands for "no value" in a point throughout. Values are read
// either as shown text, through rowOf() and cell(), or as numbers through pointValue(range,
// column, point). The load tests write table rows with the shell, set the header's serial and then
// call loadFromDatabase().
class TestCalibProtocolPoints : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() once and init() before each test function, and again before
    // each data row of a test that has a _data slot.
    void initTestCase();
    void init();

    void headerDefaultsAndStore();
    void headerLoadRefusesBeyondLimits();
    void tolerancesFollowAccuracyIndex();
    void emptyTableShowsNoData();
    void errorAndResult_data();
    void errorAndResult();
    void pointValues();
    void fillRangeParsesPointLines_data();
    void fillRangeParsesPointLines();
    void loadSerialWhateverFilter();
    void loadUnknownSerialFails();

private:
    // Reads through data() as a view does, so an expected value includes its formatting and unit,
    // such as "-4 мкВ".
    static QString cell(int row, int column, int role = Qt::DisplayRole)
    {
        ModelCalibProtocolPoints *m = ModelCalibProtocolPoints::instance();
        return m->data(m->index(row, column), role).toString();
    }
    // Model row of the n-th point of a range.
    static int rowOf(int range, int n)
    {
        // pointRow() and rowAt() hand out pointers to the same row objects, so comparing addresses
        // finds the model row without knowing how many headings and points come before it. The
        // first point of range 0 is found at row 1, under its heading. The result is -1 when no
        // row matches.
        ModelCalibProtocolPoints *m = ModelCalibProtocolPoints::instance();
        const CalibProtocolRow *target = m->pointRow(range, n);
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->rowAt(r) == target)
                return r;
        return -1;
    }
    static void clearPoints()
    {
        ModelCalibProtocolPoints *m = ModelCalibProtocolPoints::instance();
        // Only rows of kind 1 carry point values; the range headings between them are passed over.
        // Tolerances are left alone, because setTolerances() looks after those.
        for (int r = 0; r < m->rowCount(); ++r)
            if (CalibProtocolRow *row = m->rowAt(r); row->kind == 1) {
                row->point->setValue(NAN);
                row->measurement->setValue(NAN);
                row->error->setValue(NAN);
            }
    }

    // Started once in initTestCase(), before the models are created, and cleared by init() so that
    // records written by one test don't reach the next.
    Home m_home;
    // Both pointers come from instance() and are null until initTestCase() has run.
    ModelCalibProtocolCommon *m_common = nullptr;
    ModelCalibProtocolPoints *m_points = nullptr;
};

void TestCalibProtocolPoints::initTestCase()
{
    StyleSet::create();
    GlobalTexts::create();
    QVERIFY(m_home.start(this));
    ModelCalibProtocolCommon::create(this);
    ModelCalibProtocolPoints::create(this);
    m_common = ModelCalibProtocolCommon::instance();
    m_points = ModelCalibProtocolPoints::instance();
    // A failure here makes Qt Test skip the test functions, so they use the two pointers without
    // checking them again.
    QVERIFY(m_common && m_points);
}

void TestCalibProtocolPoints::init()
{
    m_home.clear();
    // The defaults must come before setTolerances(), which reads the accuracy index from the
    // header. In the other order, a test that ended with index 1 would leave its wider tolerances
    // to the next one.
    m_common->setDefaults();
    m_points->setTolerances();
    clearPoints();
}

void TestCalibProtocolPoints::headerDefaultsAndStore()
{
    QCOMPARE(m_common->rowCount(), 7);
    QStringList values;
    // Column 1 holds the values. The empty third one is the verifier, the only header field that
    // starts without a text.
    for (int r = 0; r < 7; ++r)
        values << m_common->data(m_common->index(r, 1)).toString();
    QCOMPARE(values, QStringList({QStringLiteral("0"), QStringLiteral("A"), QString(),
                                  QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")),
                                  QStringLiteral("23 °C"), QStringLiteral("40 %"),
                                  QStringLiteral("740 мм рт. ст.")}));

    m_common->verifier->setString(QStringLiteral("Иванов И. И."));
    m_common->accuracyIndexParameter->setValue(1);
    // Raised by hand so that the check after saveProtocol() proves that saving lowers it.
    m_common->changed = true;
    QVERIFY(Configurator::instance()->saveProtocol());
    QVERIFY(!m_common->changed);
    QFile ini(Configurator::instance()->configFolder() + QStringLiteral("protocol.ini"));
    QVERIFY2(ini.open(QIODevice::ReadOnly), qPrintable(ini.fileName()));
    QStringList lines = QString::fromUtf8(ini.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0), QStringLiteral("[PROTOCOL]"));
    QStringList keys;
    // The section line is skipped and the part before the first '=' is kept, so this compares the
    // names and order of the keys and not their values.
    for (const QString &line : lines.mid(1))
        keys << line.section(QLatin1Char('='), 0, 0);
    // Six keys for seven rows: the date is not stored. The order of the others is that of the
    // rows.
    QCOMPARE(keys, QStringList({QStringLiteral("&*prSerial"), QStringLiteral("&*prAccIndex"),
                                QStringLiteral("&*prVerif"), QStringLiteral("&*prConTemperature"),
                                QStringLiteral("&*prConHumidity"), QStringLiteral("&*prConPressure")}));
    // Both fields are moved away from the saved values first; otherwise the comparisons below
    // would pass even if loadProtocol() did nothing.
    m_common->verifier->setString(QString());
    m_common->accuracyIndexParameter->setValue(0);
    Configurator::instance()->loadProtocol();
    QCOMPARE(m_common->verifier->value(), QStringLiteral("Иванов И. И."));
    QCOMPARE(int(m_common->accuracyIndex()), 1);
    // The file would otherwise remain in the configuration folder for whatever loads the protocol
    // next.
    QFile::remove(ini.fileName());
}

void TestCalibProtocolPoints::headerLoadRefusesBeyondLimits()
{
    const QString path = Configurator::instance()->configFolder() + QStringLiteral("protocol.ini");
    QFile ini(path);
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[PROTOCOL]\n&*prSerial=12345678901234567890\n&*prConTemperature=150\n");
    // Closing writes the buffered bytes out, so loadProtocol() finds the complete file.
    ini.close();
    // Beyond their rows' limits: named to the user, neither cut nor clamped.
    const QString serial = m_common->serial->value();
    // The values from before the load are the expected ones: a 20-digit serial and a temperature
    // of 150 must both leave their fields as they were.
    const double temperature = m_common->temperature->value();
    Configurator::instance()->loadProtocol();
    QCOMPARE(m_common->serial->value(), serial);
    QCOMPARE(m_common->temperature->value(), temperature);
    QFile::remove(path);
}

void TestCalibProtocolPoints::tolerancesFollowAccuracyIndex()
{
    QStringList a, b;
    // Column 3 is the tolerance. init() has left the accuracy index at 0, so these are the values
    // for "A", and they differ from point to point within one range.
    for (int n = 0; n < 8; ++n)
        a << cell(rowOf(0, n), 3);
    QCOMPARE(a, QStringList({QStringLiteral("± 5 мкВ"), QStringLiteral("± 4 мкВ"), QStringLiteral("± 3 мкВ"),
                             QStringLiteral("± 4 мкВ"), QStringLiteral("± 5 мкВ"), QStringLiteral("± 15 мкВ"),
                             QStringLiteral("± 30 мкВ"), QStringLiteral("± 50 мкВ")}));
    m_common->accuracyIndexParameter->setValue(1);
    // A new accuracy index reaches the points only through this call. Point 1 of range 0 then goes
    // from 4 to 5.5.
    m_points->setTolerances();
    QCOMPARE(m_points->pointValue(0, 3, 1), 5.5);
    QCOMPARE(m_points->pointValue(13, 3, 4), 16.5);
    QCOMPARE(m_points->pointValue(9, 3, 2), 3.5);
    // After index 7 is set, the tolerance must still be the 5.5 of index 1 and not fall back to
    // the 4 of index 0.
    m_common->accuracyIndexParameter->setValue(7);
    m_points->setTolerances();
    QCOMPARE(m_points->pointValue(0, 3, 1), 5.5);
}

void TestCalibProtocolPoints::emptyTableShowsNoData()
{
    // 16 range headings and 67 points; pointValues() derives the same total from pointCount().
    QCOMPARE(m_points->rowCount(), 83);
    QCOMPARE(cell(0, 0), QStringLiteral("Воспроизведение напряжения в диапазоне от минус 100 до 1000 мВ"));
    // A heading row gives its title in the result column too, where a point row gives its verdict.
    QCOMPARE(cell(0, 4), cell(0, 0));
    const int r = rowOf(0, 0);
    QCOMPARE(r, 1);
    QCOMPARE(cell(r, 0), QStringLiteral("-"));
    QCOMPARE(cell(r, 2), QStringLiteral("-"));
    QCOMPARE(cell(r, 4), QStringLiteral("НЕТ ДАННЫХ"));
    QCOMPARE(m_points->data(m_points->index(r, 4), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    QVERIFY(!m_points->allPointsMeasured());
    // An empty point counts as not measured but not as out of tolerance. A caller that wants a
    // complete and passing protocol therefore has to ask both questions.
    QVERIFY(m_points->allPointsInTolerance());
    // Column 1 of a point can be typed into. The error in column 2 is calculated and stays
    // read-only, as does a heading.
    QVERIFY(m_points->flags(m_points->index(r, 1)) & Qt::ItemIsEditable);
    QVERIFY(!(m_points->flags(m_points->index(r, 2)) & Qt::ItemIsEditable));
    QVERIFY(!(m_points->flags(m_points->index(0, 0)) & Qt::ItemIsEditable));
}

void TestCalibProtocolPoints::errorAndResult_data()
{
    QTest::addColumn<int>("range");
    QTest::addColumn<double>("point");
    QTest::addColumn<double>("measurement");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("result");
    // The error is measurement minus point, scaled to the unit shown: 100.0012 - 100 = 0.0012 mV,
    // shown as 1.2 мкВ. The tolerance of this point is 5 мкВ.
    QTest::newRow("mV within") << 0 << 100.0 << 100.0012 << QStringLiteral("1.2 мкВ") << QStringLiteral("OK");
    QTest::newRow("negative within") << 0 << 100.0 << 99.996 << QStringLiteral("-4 мкВ")
                                     << QStringLiteral("OK");
    // 100.009 has no exact binary form, so the difference need not come out as exactly 0.009. A
    // point on the limit must still pass, which a bare comparison of the two doubles would not
    // ensure.
    QTest::newRow("equal to tolerance")
        << 2 << 100.0 << 100.009 << QStringLiteral("0.009 Ом") << QStringLiteral("OK");
    // With a nominal of 0 the subtraction changes nothing, so the error is the same double as the
    // measurement.
    QTest::newRow("equal, exact in binary")
        << 2 << 0.0 << 0.009 << QStringLiteral("0.009 Ом") << QStringLiteral("OK");
    // Only 0.0001 above the 0.009 limit, so the allowance for rounding must stay well below that.
    QTest::newRow("just outside") << 2 << 100.0 << 100.0091 << QStringLiteral("0.0091 Ом")
                                  << QStringLiteral("ВНЕ ДОПУСКА");
    QTest::newRow("outside") << 1 << 10.0 << 10.001 << QStringLiteral("1 мВ")
                             << QStringLiteral("ВНЕ ДОПУСКА");
    // A measurement without a nominal has no error, so the row stays at "no data" even though 5.0
    // was entered.
    QTest::newRow("no nominal") << 0 << double(NAN) << 5.0 << QStringLiteral("-")
                                << QStringLiteral("НЕТ ДАННЫХ");
}

void TestCalibProtocolPoints::errorAndResult()
{
    QFETCH(int, range);
    QFETCH(double, point);
    QFETCH(double, measurement);
    QFETCH(QString, error);
    QFETCH(QString, result);
    CalibProtocolRow *row = m_points->pointRow(range, 0);
    row->point->setValue(point);
    row->measurement->setValue(measurement);
    // Error and result are read only after this call, which derives them from the two values just
    // set.
    m_points->recalculate();
    const int r = rowOf(range, 0);
    QCOMPARE(cell(r, 2), error);
    QCOMPARE(cell(r, 4), result);
    const QColor colour = m_points->data(m_points->index(r, 4), Qt::ForegroundRole).value<QColor>();
    QCOMPARE(colour, result == QStringLiteral("OK") ? QColor(Qt::green).darker(200) : QColor(Qt::red));
    // init() has emptied the other points, so the answer depends on this row alone. It is true for
    // the "no data" case as well.
    QCOMPARE(m_points->allPointsInTolerance(), result != QStringLiteral("ВНЕ ДОПУСКА"));
}

void TestCalibProtocolPoints::pointValues()
{
    QCOMPARE(m_points->pointValue(15, 3, 0), 0.15);
    // NaN is unequal even to itself, hence std::isnan() for values that must be absent.
    QVERIFY(std::isnan(m_points->pointValue(15, 0, 1)));
    QVERIFY(std::isnan(m_points->pointValue(3, 5, 0)));
    // Column 4 gives 0 for an emptied point, while column 5, in the line above, gives NaN.
    QCOMPARE(m_points->pointValue(2, 4, 0), 0.0);
    QCOMPARE(m_points->pointCount(14), 6);
    // Ranges run from 0 to 15; one past the end has no points.
    QCOMPARE(m_points->pointCount(16), 0);
    int total = 0;
    // Each range takes one heading row plus its points, and together they must fill the table
    // exactly.
    for (int range = 0; range < 16; ++range)
        total += 1 + m_points->pointCount(range);
    QCOMPARE(total, m_points->rowCount());
}

void TestCalibProtocolPoints::fillRangeParsesPointLines_data()
{
    QTest::addColumn<int>("range");
    QTest::addColumn<QString>("info");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("end");
    QTest::addColumn<QList<double>>("points"); // nominal, deviation pairs from point `first` on
    // Each arg() fills the lowest-numbered marker left, so the unit, given last, goes into both
    // places of %3. The first line built reads "Точка 500 Ом,  ΔА = 0.004 Ом  ".
    const QString line = QStringLiteral("Точка %1 %3,  ΔА = %2 %3  ");
    QTest::newRow("sorted by nominal") << 10
                                       << line.arg(500).arg(0.004).arg(QStringLiteral("Ом")) +
                                              line.arg(100).arg(-0.001).arg(QStringLiteral("Ом")) +
                                              line.arg(300).arg(0.002).arg(QStringLiteral("Ом"))
                                       << 0 << 65535 << QList<double>({100, -0.001, 300, 0.002, 500, 0.004});
    // With the window 2 to 4 the two upper nominals land on points 2 and 3 and the line for 10 is
    // dropped. The end is exclusive; 65535 in the other cases lies far beyond the number of points
    // and so sets no limit.
    QTest::newRow("window of the second half") << 3
                                               << line.arg(3990).arg(0.1).arg(QStringLiteral("Ом")) +
                                                      line.arg(2000).arg(0.05).arg(QStringLiteral("Ом")) +
                                                      line.arg(10).arg(0.01).arg(QStringLiteral("Ом"))
                                               << 2 << 4 << QList<double>({2000, 0.05, 3990, 0.1});
    QTest::newRow("comma decimals and no-break spaces")
        << 0 << QStringLiteral("Точка\u00a0100,5 мВ,  ΔА = -0,0012 мВ  ") << 0 << 65535
        << QList<double>({100.5, -0.0012});
    // The line with "abc" leaves no gap: the 5 that follows it takes point 0.
    QTest::newRow("unparsable line skipped")
        << 0 << QStringLiteral("Точка abc мВ,  ΔА = 1 мВ  Точка 5 мВ,  ΔА = 0.1 мВ") << 0 << 65535
        << QList<double>({5, 0.1});
}

void TestCalibProtocolPoints::fillRangeParsesPointLines()
{
    QFETCH(int, range);
    QFETCH(QString, info);
    QFETCH(int, first);
    QFETCH(int, end);
    QFETCH(QList<double>, points);
    m_points->fillRange(range, info, first, end);
    const CalibProtocolRow *scale = m_points->pointRow(range, 0);
    for (int i = 0; i < points.size() / 2; ++i) {
        const double nominal = points[2 * i], deviation = points[2 * i + 1];
        QCOMPARE(m_points->pointValue(range, 0, first + i), nominal);
        // The record holds only the deviation, so the measurement is rebuilt: 300 and 0.002 give
        // 300.002. The sum may be off in its last bits, hence the fuzzy comparison.
        QVERIFY(qFuzzyCompare(m_points->pointValue(range, 1, first + i), nominal + deviation));
        // The error is kept in the shown unit. In range 0 the scale is 1000, so a deviation of
        // -0.0012 mV becomes -1.2 мкВ.
        QVERIFY(qFuzzyCompare(m_points->pointValue(range, 2, first + i), deviation * scale->errorScale));
    }
    // Points outside the filled part must still hold the NaN that init() gave them.
    for (int n = 0; n < m_points->pointCount(range); ++n)
        if (n < first || n >= first + points.size() / 2)
            QVERIFY2(std::isnan(m_points->pointValue(range, 0, n)), qPrintable(QString::number(n)));
}

void TestCalibProtocolPoints::loadSerialWhateverFilter()
{
    const qint64 older = midnight(QDate(2026, 1, 10)), newer = midnight(QDate(2026, 3, 20));
    // An empty answer from shell() means that the statement went through. The rows cover an older
    // and a newer date of serial 123, one record of type 1, whose deviation of 9 must not show up
    // in range 0, and a second serial.
    QCOMPARE(
        shell(QStringLiteral(
                  "INSERT INTO table_calib (serial, datetime, device, signal, type, `index`, info) VALUES "
                  "(123, %1, 0, 0, 0, 0, 'Точка 100 мВ,  ΔА = 0.005 мВ  Точка -100 мВ,  ΔА = 0.001 мВ  '),"
                  "(123, %1, 3, 9, 0, 0, 'Точка 100 Ом,  ΔА = 0.001 Ом  '),"
                  "(123, %2, 0, 0, 0, 0, 'Точка 100 мВ,  ΔА = 0.0012 мВ  Точка -100 мВ,  ΔА = -0.002 мВ  '),"
                  "(123, %2, 0, 0, 1, 0, 'Точка 1 мВ,  ΔА = 9 мВ  '),"
                  "(123, %2, 1, 2, 0, 0, 'Точка 2000 Ом,  ΔА = 0.02 Ом  Точка 4000 Ом,  ΔА = -0.1 Ом  '),"
                  "(99, %2, 3, 1, 0, 0, 'Точка 10 мВ,  ΔА = 0.001 мВ  ');")
                  .arg(older)
                  .arg(newer)),
        QString());
    // The database page shows only serial 99.
    ModelDatabaseCalibList::instance()->setFilter(QStringLiteral("99"));
    QCOMPARE(ModelDatabaseCalibList::instance()->serials(), QStringList({QStringLiteral("99")}));
    // The leading zeros must not keep the stored serial 123 from being found; currentSerial()
    // gives it without them at the end.
    m_common->serial->setString(QStringLiteral("000123"));
    m_points->pointRow(6, 0)->point->setValue(1); // cleared by the load
    QVERIFY(m_points->loadFromDatabase());
    // Range 0: the newer date overwrites the older one's points.
    QCOMPARE(m_points->pointValue(0, 0, 0), -100.0);
    QCOMPARE(m_points->pointValue(0, 2, 0), -2.0);
    QCOMPARE(m_points->pointValue(0, 0, 1), 100.0);
    QVERIFY(qFuzzyCompare(m_points->pointValue(0, 2, 1), 1.2));
    QVERIFY(m_points->pointRow(0, 1)->loaded);
    // This record exists only under the older date, so the load merges the dates and doesn't take
    // the newest alone.
    QCOMPARE(m_points->pointValue(10, 0, 0), 100.0);
    QCOMPARE(m_points->pointValue(3, 0, 2), 2000.0);
    // 4000 - 0.1. The record with device 1, signal 2 and index 0 fills points 2 and 3 of range 3
    // and leaves the first two empty.
    QCOMPARE(m_points->pointValue(3, 1, 3), 3999.9);
    QVERIFY(std::isnan(m_points->pointValue(3, 0, 0)));
    QVERIFY(std::isnan(m_points->pointValue(6, 0, 0)));
    QCOMPARE(ModelDatabaseCalibList::instance()->currentSerial(), QStringLiteral("123"));
}

void TestCalibProtocolPoints::loadUnknownSerialFails()
{
    QCOMPARE(shell(QStringLiteral(
                 "INSERT INTO table_calib (serial, datetime, device, signal, type, `index`, info) "
                 "VALUES (5, 1, 0, 0, 0, 0, 'Точка 1 мВ,  ΔА = 0.001 мВ  ');")),
             QString());
    // A leftover value that a failed load must clear too; otherwise the table would show points
    // that don't belong to the serial in the header.
    m_points->pointRow(0, 0)->point->setValue(3);
    // Serial 5 is the only one stored. The second text begins with it but must be taken as a whole
    // and match nothing, or the stored 1 mV point would appear.
    for (const QString &serial : {QStringLiteral("6"), QStringLiteral("5 OR 1=1"), QStringLiteral("x")}) {
        m_common->serial->setString(serial);
        QVERIFY2(!m_points->loadFromDatabase(), qPrintable(serial));
        QVERIFY(std::isnan(m_points->pointValue(0, 0, 0)));
    }
}

// The .moc include has to stay below the class: Q_OBJECT is used in a .cpp here, so its
// meta-object code is compiled as part of this same source.
QTEST_MAIN(TestCalibProtocolPoints)
#include "tst_calib_protocol_points.moc"
