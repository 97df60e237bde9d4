// The sensor type a user picks on the configuration page presets the range, damping,
// sensor limits, span and Rc0 of that type on that model; the texts of the types are
// the dictionary's, so thermocouples E, J and K read apart. Devices from hart-sim.

#include "tst_hartpage_config_fixture.h"

#include "hart/engine/HartEngineReports.h"

#include <QtTest>
#include <cmath>

using namespace ConfigRig;

namespace {

// Data-driven Qt tests that start hart-sim with a chosen device type, read it, edit a row of the
// page by its caption and compare the neighbouring rows with a table. One rig serves the whole
// run, so a slot inherits the device and page left by the one before it. The read at the start of
// each test is therefore what separates cases: it has to come before the edit, or the values found
// could be those of an earlier row. Expected values are literals, kept apart from the tables the
// page works from.
const QString SensorType = QStringLiteral("Тип датчика:");
const QString RangeLower = QStringLiteral("Миним. преоб-я\nосн. переменной:");
// The captions are lookup keys and must match the page's character for character. Here that
// includes the "\n\r" and the space after it.
const QString RangeUpper = QStringLiteral("Максим. преоб-я\n\r осн. переменной");
const QString Damping = QStringLiteral("Время демпф-я\nОсн.перем-ой");
const QString PvUnits = QStringLiteral("Ед.Измерения\nОсн.переменной");
const QString SensorLower = QStringLiteral("Нижняя граница\nсенсора:");
const QString SensorUpper = QStringLiteral("Верхняя граница\nсенсора:");
const QString Span = QStringLiteral("Минимальный\nдиапазон:");
const QString Rc0 = QStringLiteral("Сопротивление\nRc0");

// Gives a row's number by caption. A row absent from the page yields -12345, which no table here
// expects, so the comparison fails with that number in its message instead of dereferencing null.
double value(const QString &caption)
{
    auto *p = Rig::parameter<ParameterDouble>(caption);
    return p ? p->value() : -12345;
}

// Equality with an absolute tolerance of about 1e-6. qFuzzyCompare is relative (1e-12 of the
// smaller operand) and useless next to zero; adding 1e6 to both sides turns it into a fixed
// margin, so 0 matches 0 and 0.3 matches 0.30000001. Two NaNs count as equal because NaN stands
// for an expected "no value"; a single NaN fails.
bool same(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || qFuzzyCompare(a + 1e6, b + 1e6);
}

} // namespace

class TstHartPageConfigSensorTypes : public QObject {
    Q_OBJECT

    Rig m_rig;
    // Type code that readDevice() last started hart-sim with; empty forces a restart.
    QString m_type;

    // Puts a freshly read device of this type on the page. Restarting the simulator is skipped
    // when it already runs that type and the sensor-type row is there, as between the four "1234"
    // rows; the plain read then brings back the device's own values over the previous row's edit.
    // The result is false when a step fails or the page has no sensor-type row.
    bool readDevice(const QString &type)
    {
        if (type == m_type && Rig::field(SensorType))
            return m_rig.read(0);
        m_type = type;
        if (!m_rig.restartSim({QStringLiteral("0:7:%1:010203").arg(type)}))
            return false;
        if (!m_rig.read(0))
            return false;
        Rig::open();
        return Rig::field(SensorType);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_rig.start({QStringLiteral("0:7:1234:010203")}));
        // Engine errors only go to the test log; they fail no test by themselves.
        EngineReports::setErrorHandler(
            [](const QString &text) { qDebug("engine: %s", qUtf8Printable(text)); });
    }
    void cleanupTestCase() { m_rig.stop(); }

    // Presets by model and type code. units -1: the device's own PV units (kPa, 12,
    // from hart-sim) stay; a NaN Rc0 means no resistance applies.
    void presets_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("code");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<double>("damping");
        QTest::addColumn<double>("span");
        QTest::addColumn<double>("rc0");
        QTest::addColumn<int>("units");
        QTest::addColumn<double>("sensorLower");
        QTest::addColumn<double>("sensorUpper");
        const double N = std::nan("");
        QTest::newRow("generic Pt100")
            << "1234" << 0 << -200.0 << 600.0 << 0.3 << 10.0 << 100.0 << 32 << -200.0 << 600.0;
        QTest::newRow("generic Pt50 keeps units")
            << "1234" << 1 << -200.0 << 600.0 << 0.3 << 10.0 << 50.0 << -1 << -200.0 << 600.0;
        QTest::newRow("generic B damping 10")
            << "1234" << 12 << 600.0 << 1800.0 << 10.0 << 10.0 << N << -1 << 600.0 << 1800.0;
        // Range 0..100, damping 0.5 and the units are what the device gave; only span, Rc0 and the
        // sensor limits are zeroed.
        QTest::newRow("generic unknown keeps range")
            << "1234" << 16 << 0.0 << 100.0 << 0.5 << 0.0 << 0.0 << -1 << 0.0 << 0.0;
        // Range and sensor limits are separate presets: the range ends at 850 while the sensor
        // limit is 800.
        QTest::newRow("PR 5337 Pt1000")
            << "6DEB" << 9 << -200.0 << 850.0 << 0.4 << 10.0 << 1000.0 << 32 << -200.0 << 800.0;
        QTest::newRow("Pretop 5335 mV")
            << "6DEF" << 4 << -200.0 << 600.0 << 0.3 << 10.0 << 0.0 << 36 << -800.0 << 800.0;
        QTest::newRow("PX Pt500") << "E4D5" << 3 << -200.0 << 800.0 << 0.0 << 10.0 << 500.0 << 32 << -200.0
                                  << 850.0;
        // Differs from the PX row above only in the upper sensor limit, 800 against 850, so a
        // mix-up of the two models' tables shows here.
        QTest::newRow("VEYA Pt500") << "E332" << 3 << -200.0 << 800.0 << 0.0 << 10.0 << 500.0 << 32 << -200.0
                                    << 800.0;
        // Codes mean different types on different models: 12 is J here but B on the generic
        // device, and 16 is S here but unknown there.
        QTest::newRow("VEYA J") << "E332" << 12 << -210.0 << 1200.0 << 0.0 << 10.0 << N << 32 << -210.0
                                << 1210.0;
        QTest::newRow("VEYA S") << "E332" << 16 << -50.0 << 1768.0 << 0.0 << 10.0 << N << 32 << -50.0
                                << 1760.0;
        QTest::newRow("VEYA unknown")
            << "E332" << 27 << 0.0 << 100.0 << 0.0 << 10.0 << 0.0 << 250 << 0.0 << 100.0;
        QTest::newRow("TMT82 polynickel")
            << "11CC" << 30 << 0.0 << 100.0 << 0.0 << 0.0 << 0.0 << 32 << 0.0 << 100.0;
        // Unlike code 30, which sets damping 0 and units 32, code 35 leaves the device's damping
        // and units alone and zeroes the sensor limits.
        QTest::newRow("TMT82 beyond the list")
            << "11CC" << 35 << 0.0 << 100.0 << 0.5 << 0.0 << 0.0 << -1 << 0.0 << 0.0;
    }
    void presets()
    {
        QFETCH(QString, type);
        QFETCH(int, code);
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(double, damping);
        QFETCH(double, span);
        QFETCH(double, rc0);
        QFETCH(int, units);
        QFETCH(double, sensorLower);
        QFETCH(double, sensorUpper);
        // A fresh read: the device's own range 0..100 kPa, damping 0.5.
        QVERIFY(readDevice(type));
        QVERIFY(Rig::edit(SensorType, code));
        // The message carries the value found, since a failed boolean check would not print it.
        QVERIFY2(same(value(RangeLower), lower), qPrintable(QString::number(value(RangeLower))));
        QVERIFY2(same(value(RangeUpper), upper), qPrintable(QString::number(value(RangeUpper))));
        QVERIFY2(same(value(Damping), damping), qPrintable(QString::number(value(Damping))));
        QVERIFY2(same(value(Span), span), qPrintable(QString::number(value(Span))));
        QVERIFY2(same(value(Rc0), rc0), qPrintable(QString::number(value(Rc0))));
        QVERIFY2(same(value(SensorLower), sensorLower), qPrintable(QString::number(value(SensorLower))));
        QVERIFY2(same(value(SensorUpper), sensorUpper), qPrintable(QString::number(value(SensorUpper))));
        // A negative entry expects 12, the unit the device was read with.
        QCOMPARE(int(Rig::parameter<ParameterEnum>(PvUnits)->value()), units < 0 ? 12 : units);
    }

    // The thermocouple types E, J and K of each list read as themselves.
    void thermocoupleTexts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QList<int>>("codes");
        QTest::newRow("VEYA TM-2Ex") << "E332" << QList<int>{11, 12, 13};
        QTest::newRow("PX 0612/M3-H") << "E4D5" << QList<int>{11, 12, 13};
        QTest::newRow("Rosemount 644") << "2618" << QList<int>{18, 19, 20};
        QTest::newRow("TMT82") << "11CC" << QList<int>{13, 14, 15};
    }
    void thermocoupleTexts()
    {
        QFETCH(QString, type);
        QFETCH(QList<int>, codes);
        QVERIFY(readDevice(type));
        // E is "ТХКн" (chromel-constantan), J "ТЖК" (iron-constantan), K "ТХА" (chromel-alumel).
        const QStringList marks = {QStringLiteral("ТХКн"), QStringLiteral("ТЖК"), QStringLiteral("ТХА")};
        const QStringList letters = {QStringLiteral("Е"), QStringLiteral("J"), QStringLiteral("K")};
        // Codes, marks and letters are matched by index, so each data row must list three codes in
        // the order E, J, K. Both the mark and the letter must appear; a Latin letter and its
        // Cyrillic lookalike are different characters to contains().
        for (int i = 0; i < 3; ++i) {
            QVERIFY(Rig::edit(SensorType, codes.at(i)));
            const QString text = Rig::text(SensorType);
            QVERIFY2(text.contains(marks.at(i)) && text.contains(letters.at(i)), qPrintable(text));
        }
    }

    // Reads again and again: the sensor-type row carries the VEYA's handler alone. A
    // second handler (the generic one) would take code 27 as unknown and clear the
    // span and the sensor limits after the VEYA's preset.
    void oneHandlerAfterReads()
    {
        QVERIFY(readDevice(QStringLiteral("E332")));
        QVERIFY(m_rig.read(0));
        QVERIFY(m_rig.read(0));
        QVERIFY(Rig::edit(SensorType, 27));
        // The generic preset for an unknown code leaves 0 in both rows, so 10 and 100 show it did
        // not run last. Units 250 show that the VEYA's handler did run, as the generic one keeps
        // 12.
        QCOMPARE(value(Span), 10.0);
        QCOMPARE(value(SensorUpper), 100.0);
        QCOMPARE(int(Rig::parameter<ParameterEnum>(PvUnits)->value()), 250);
    }

    // DAV-30M: the PV assignment sets the units and the range from the page's flow,
    // level or pressure values.
    void dav30mAssignment()
    {
        // This test restarts the simulator without readDevice(). With the old type still stored, a
        // later readDevice() of that type could take its shortcut and read the DAV-30M instead.
        m_type.clear();
        QVERIFY(m_rig.restartSim({QStringLiteral("0:7:E330:010203")}));
        QVERIFY(m_rig.read(0));
        Rig::open();
        // Five different numbers, so each range end checked below can come from one input only.
        QVERIFY(Rig::edit(QStringLiteral("Верхнее значение расхода"), 40));
        QVERIFY(Rig::edit(QStringLiteral("Верхнее значение уровня"), 20));
        QVERIFY(Rig::edit(QStringLiteral("Нижнее значение уровня"), 5));
        QVERIFY(Rig::edit(QStringLiteral("Давление при Мин.расходе|уровне"), 1));
        QVERIFY(Rig::edit(QStringLiteral("Давление при Макс.расходе|уровне"), 9));
        const QString assignment = QStringLiteral("Сенсоры для PV");
        // Assignment 2 takes the level values, 5..20, with unit 57.
        QVERIFY(Rig::edit(assignment, 2));
        QCOMPARE(int(Rig::parameter<ParameterEnum>(PvUnits)->value()), 57);
        QCOMPARE(value(RangeLower), 5.0);
        QCOMPARE(value(RangeUpper), 20.0);
        // Assignment 1 takes the flow: the upper end is the 40 entered, the lower end is 0.
        QVERIFY(Rig::edit(assignment, 1));
        QCOMPARE(value(RangeLower), 0.0);
        QCOMPARE(value(RangeUpper), 40.0);
        // Assignment 0 takes the pressures, 1..9, and must also bring the units back from the
        // level's to 12.
        QVERIFY(Rig::edit(assignment, 0));
        QCOMPARE(int(Rig::parameter<ParameterEnum>(PvUnits)->value()), 12);
        QCOMPARE(value(RangeLower), 1.0);
        QCOMPARE(value(RangeUpper), 9.0);
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included after it for the
// test to link.
QTEST_MAIN(TstHartPageConfigSensorTypes)
#include "tst_hartpage_config_sensor_types.moc"
