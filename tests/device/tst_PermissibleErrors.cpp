/*
 * Checks the permissible error limits of both channels on two levels. The table tests call
 * PermissibleErrors directly with a signal, a value and an accuracy class, and compare the result
 * with the figure in the row. The later tests set the device's variant, the live registers and the
 * channel parameters, then call permissibleError() on a channel, which has to find the class, the
 * live row and the table itself. The channel objects and registers are created once and keep their
 * values between tests, so a test sets what its result depends on before it asks for the limit.
 */
#include "ChannelsFixture.h"

#include "device/PermissibleErrors.h"
#include "metrology/SignalScale.h"

#include <QtTest>

using namespace ChannelsFixture;

namespace {
// The tolerance is relative for limits above 1 and an absolute 1e-12 below that: 200.0004 may
// differ by about 2e-10, 6e-7 by 1e-12. Some slack is needed because the rows work out their
// limits in double, while the comparison runs in long double. A NaN result fails, since a
// comparison with NaN is false.
bool near(long double actual, double expected)
{
    const long double tol = 1e-12L * qMax<long double>(1.0L, std::fabs((long double)expected));
    return std::fabs(actual - (long double)expected) <= tol;
}
} // namespace

// Qt Test runs the private slots in order of declaration. A slot ending in _data is not a test
// itself: it fills the table for the slot of the same name, which then runs once per row.
class TestPermissibleErrors : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, so the fixture's objects exist when prime(),
    // aux() and device() are used.
    void initTestCase() { createAll(); }

    void accuracyClass_data()
    {
        // Inside the temperature band the class equals the variant, 0 or 1; outside it is the
        // variant plus 2. Variant 1 gives 1 at 38 and 1 + 2 = 3 at 34.9.
        QTest::addColumn<int>("variant");
        QTest::addColumn<double>("temperature");
        QTest::addColumn<int>("cls");
        QTest::newRow("variant 0 at 47") << 0 << 47.0 << 2;
        QTest::newRow("variant 1 at 38") << 1 << 38.0 << 1;
        QTest::newRow("variant 5 counts as 0") << 5 << 40.0 << 0;
        // The border value 45 still belongs to the band.
        QTest::newRow("variant 1 at 45 inside") << 1 << 45.0 << 1;
        QTest::newRow("variant 1 at 34.9 outside") << 1 << 34.9 << 3;
        // Comparisons with NaN are false, so a missing temperature has to end up outside the band:
        // variant 0 gives 0 + 2 = 2.
        QTest::newRow("no temperature is outside") << 0 << double(NAN) << 2;
    }
    void accuracyClass()
    {
        QFETCH(int, variant);
        QFETCH(double, temperature);
        QFETCH(int, cls);
        QCOMPARE(PermissibleErrors::accuracyClass(variant, temperature), cls);
    }

    // Figures of the limit tables: signal, mode, value, class, types, limit.
    void mainChannel_data()
    {
        // Mode 0 measures and mode 1 reproduces. The column rtd matters for signal 0 and tc for
        // signal 1. Where a type does not apply the rows pass 0 as a filler, although 0 is also a
        // real type (Pt1000, thermocouple S).
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("cls");
        QTest::addColumn<int>("rtd");
        QTest::addColumn<int>("tc");
        QTest::addColumn<double>("limit");
        // Measurement, resistance thermometers.
        QTest::newRow("Pt100 at 100 class 0") << 0 << 0 << 100.0 << 0 << 2 << 0 << 0.0115;
        QTest::newRow("Pt1000 below -125") << 0 << 0 << -130.0 << 1 << 0 << 0 << 0.008;
        // The border -125 already belongs to the formula, which takes the magnitude of the value:
        // 9e-5 * 125 + 0.02 = 0.03125. Colder values, as in the row above, get a constant.
        QTest::newRow("Pt1000 at -125 by F1") << 0 << 0 << -125.0 << 2 << 0 << 0 << 9e-5 * 125 + 0.02;
        QTest::newRow("Pt500 at 0") << 0 << 0 << 0.0 << 3 << 1 << 0 << 0.03;
        QTest::newRow("100P at -50") << 0 << 0 << -50.0 << 1 << 4 << 0 << 0.03;
        QTest::newRow("Pt50 at 250") << 0 << 0 << 250.0 << 0 << 3 << 0 << 0.015;
        // Just past 250 the constant 0.015 gives way to the formula: 0.008785 + 0.008 = 0.016785.
        QTest::newRow("Pt50 at 251 by F2") << 0 << 0 << 251.0 << 0 << 3 << 0 << 3.5e-5 * 251 + 0.008;
        QTest::newRow("46P at 300") << 0 << 0 << 300.0 << 3 << 5 << 0 << 1.1e-4 * 300 + 0.028;
        // Same point as the row above but class 2: 0.018 + 0.016 = 0.034 instead of 0.061.
        QTest::newRow("46P at 300 class 2") << 0 << 0 << 300.0 << 2 << 5 << 0 << 6e-5 * 300 + 0.016;
        QTest::newRow("100M at 150 by F3") << 0 << 0 << 150.0 << 1 << 10 << 0 << 5e-5 * 150 + 0.012;
        QTest::newRow("50M") << 0 << 0 << 20.0 << 3 << 8 << 0 << 0.06;
        QTest::newRow("53M") << 0 << 0 << 20.0 << 1 << 12 << 0 << 0.025;
        QTest::newRow("Ni500") << 0 << 0 << 20.0 << 2 << 14 << 0 << 0.024;
        QTest::newRow("Ni100") << 0 << 0 << 20.0 << 3 << 15 << 0 << 0.03;
        // A type without a tabulated limit yields 0, so 0 means "no limit known" rather than a
        // perfect channel.
        QTest::newRow("Callendar-Van Dusen") << 0 << 0 << 20.0 << 0 << 16 << 0 << 0.0;
        // Measurement, thermocouples.
        QTest::newRow("K at -100 class 3") << 1 << 0 << -100.0 << 3 << 0 << 5 << 0.6;
        QTest::newRow("K at 1100 class 0") << 1 << 0 << 1100.0 << 0 << 0 << 5 << 0.12;
        QTest::newRow("K at 1000") << 1 << 0 << 1000.0 << 1 << 0 << 5 << 0.15;
        QTest::newRow("S at 200") << 1 << 0 << 200.0 << 0 << 0 << 0 << 0.7;
        // The limit drops from 0.7 to 0.4 directly after 200, so 200 itself belongs to the lower
        // row.
        QTest::newRow("S at 201") << 1 << 0 << 201.0 << 0 << 0 << 0 << 0.4;
        QTest::newRow("R at 500") << 1 << 0 << 500.0 << 2 << 0 << 1 << 1.1;
        QTest::newRow("B at 600") << 1 << 0 << 600.0 << 3 << 0 << 2 << 3.0;
        QTest::newRow("E at 10") << 1 << 0 << 10.0 << 1 << 0 << 4 << 0.08;
        QTest::newRow("N at -10") << 1 << 0 << -10.0 << 2 << 0 << 6 << 0.7;
        QTest::newRow("J at 10") << 1 << 0 << 10.0 << 3 << 0 << 8 << 0.24;
        QTest::newRow("A-1 above 1600") << 1 << 0 << 1700.0 << 1 << 0 << 10 << 0.65;
        QTest::newRow("A-3") << 1 << 0 << 100.0 << 3 << 0 << 12 << 0.9;
        QTest::newRow("user characteristic") << 1 << 0 << 100.0 << 0 << 0 << 13 << 0.0;
        // Measurement, other signals.
        QTest::newRow("R 500 at 100") << 2 << 0 << 100.0 << 0 << 0 << 0 << 0.003;
        QTest::newRow("R 500 at 50") << 2 << 0 << 50.0 << 3 << 0 << 0 << 1e-4 * 50;
        QTest::newRow("R 4000 at 499") << 3 << 0 << 499.0 << 0 << 0 << 0 << 4e-5 * 499;
        // The proportional rule of the row above would give the same 4e-5 * 500 = 0.02, so the
        // limit does not jump at this border.
        QTest::newRow("R 4000 at 500") << 3 << 0 << 500.0 << 0 << 0 << 0 << 0.02;
        // The part that depends on the value adds just 4e-10 to 0.0002. That is still 400 times
        // the tolerance of near(), so losing it would fail the row.
        QTest::newRow("I 25 at 20") << 6 << 0 << 20.0 << 0 << 0 << 0 << (2e-5 * 20 / 1000 + 0.2) / 1000;
        // A negative current counts by its magnitude: (0.00001 + 2) / 1000 = 0.00200001. With the
        // sign kept it would be 0.00199999.
        QTest::newRow("I 100 at -50") << 7 << 0 << -50.0 << 2 << 0 << 0 << (2e-4 * 50 / 1000 + 2) / 1000;
        QTest::newRow("U 12 at 10") << 8 << 0 << 10.0 << 1 << 0 << 0 << 1e-4 * 10 / 1000 + 0.4;
        QTest::newRow("U 60 at 30") << 9 << 0 << 30.0 << 3 << 0 << 0 << 1e-4 * 30 / 1000 + 1;
        QTest::newRow("U 78 mV at 50") << 10 << 0 << 50.0 << 0 << 0 << 0 << (2e-5 * 50 / 1000 + 3) / 1000;
        QTest::newRow("U 300 mV at -200")
            << 11 << 0 << -200.0 << 1 << 0 << 0 << (5e-5 * 200 / 1000 + 4) / 1000;
        // The table has no entry for signal 12; permissibleError() of the channel deals with it,
        // see unifiedCurrent().
        QTest::newRow("unified") << 12 << 0 << 5.0 << 0 << 0 << 0 << 0.0;
        QTest::newRow("frequency") << 13 << 0 << 5.0 << 2 << 0 << 0 << 0.5;
        QTest::newRow("counter") << 14 << 0 << 5.0 << 2 << 0 << 0 << 0.0;
        // Frequency has the limit 0.5 in modes 0 and 1, so the 0 expected here is due to the mode
        // alone.
        QTest::newRow("mode 2") << 13 << 2 << 5.0 << 2 << 0 << 0 << 0.0;
        // Reproduction.
        QTest::newRow("rep Pt1000 at 100") << 0 << 1 << 100.0 << 0 << 0 << 0 << 5e-5 * 100 + 0.025;
        QTest::newRow("rep Pt100 at -100") << 0 << 1 << -100.0 << 3 << 2 << 0 << 2.5e-5 * 100 + 0.07;
        QTest::newRow("rep Ni500") << 0 << 1 << 20.0 << 3 << 14 << 0 << 0.058;
        QTest::newRow("rep ITS-90") << 0 << 1 << 20.0 << 3 << 17 << 0 << 0.0;
        QTest::newRow("rep B at 100") << 1 << 1 << 100.0 << 0 << 0 << 2 << 7.5;
        QTest::newRow("rep B at 250") << 1 << 1 << 250.0 << 1 << 0 << 2 << 4.0;
        QTest::newRow("rep B at 601") << 1 << 1 << 601.0 << 3 << 0 << 2 << 1.4;
        QTest::newRow("rep K at -260") << 1 << 1 << -260.0 << 0 << 0 << 5 << 3.2;
        QTest::newRow("rep K at -250") << 1 << 1 << -250.0 << 1 << 0 << 5 << 1.4;
        QTest::newRow("rep T at -210") << 1 << 1 << -210.0 << 3 << 0 << 7 << 1.0;
        QTest::newRow("rep J at 0") << 1 << 1 << 0.0 << 1 << 0 << 8 << 0.22;
        QTest::newRow("rep E at -200") << 1 << 1 << -200.0 << 2 << 0 << 4 << 1.0;
        QTest::newRow("rep N at 5") << 1 << 1 << 5.0 << 3 << 0 << 6 << 0.3;
        QTest::newRow("rep R 500") << 2 << 1 << 100.0 << 3 << 0 << 0 << 0.025;
        QTest::newRow("rep R 2000 at 1000") << 4 << 1 << 1000.0 << 0 << 0 << 0 << 4e-5 * 1000 + 0.05;
        QTest::newRow("rep I 25 at 20") << 6 << 1 << 20.0 << 0 << 0 << 0 << (2e-5 * 20 / 1000 + 0.2) * 1000;
        QTest::newRow("rep U 12 at 10") << 8 << 1 << 10.0 << 3 << 0 << 0 << (2e-4 * 10 / 1000 + 0.8) * 1000;
        QTest::newRow("rep U mV at 150") << 10 << 1 << 150.0 << 2 << 0 << 0 << 1e-4 * 150;
        QTest::newRow("rep U mV at 100") << 10 << 1 << 100.0 << 0 << 0 << 0 << (2e-5 * 100 / 1000 + 3) * 1000;
        // Signal 7 has a table for measurement but none for reproduction, so the result is 0.
        QTest::newRow("rep I 100") << 7 << 1 << 50.0 << 0 << 0 << 0 << 0.0;
        QTest::newRow("rep frequency") << 13 << 1 << 50.0 << 3 << 0 << 0 << 0.5;
        QTest::newRow("rep pulses") << 14 << 1 << 50.0 << 3 << 0 << 0 << 0.0;
    }
    void mainChannel()
    {
        QFETCH(int, signal);
        QFETCH(int, mode);
        QFETCH(double, x);
        QFETCH(int, cls);
        QFETCH(int, rtd);
        QFETCH(int, tc);
        QFETCH(double, limit);
        const long double v = PermissibleErrors::mainChannel(signal, mode, x, cls, rtd, tc);
        // 17 significant digits identify a double exactly, so the message shows the computed limit
        // even when it differs in the last places.
        QVERIFY2(near(v, limit), qPrintable(QString::number(double(v), 'g', 17)));
    }

    void auxChannel_data()
    {
        // The range lo and hi selects the coefficients of the unified signal 2; the rows of the
        // other signals leave both at 0.
        QTest::addColumn<int>("signal");
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("cls");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<double>("limit");
        // The value is in mA while the formula works in µA: (2e-5 * 20000 + 0.2) / 1e6 = 6e-7.
        QTest::newRow("20 mA, 25 mA range") << 0 << 20.0 << 0 << 0.0 << 0.0 << 6e-7;
        QTest::newRow("50 mA, 100 mA range") << 1 << -50.0 << 3 << 0.0 << 0.0 << (3e-4 * 50000 + 3) / 1e6;
        QTest::newRow("unified 4..20") << 2 << 10.0 << 1 << 4.0 << 20.0 << (3e-5 * 10000 + 0.3) / 1e6;
        // Same value and class as the row above, but the wider range takes larger coefficients:
        // 3e-6 instead of 6e-7.
        QTest::newRow("unified 0..50") << 2 << 10.0 << 1 << 0.0 << 50.0 << (1.5e-4 * 10000 + 1.5) / 1e6;
        QTest::newRow("HART PV") << 4 << 10.0 << 1 << 0.0 << 0.0 << 0.0;
        // With the value taken as 0 only the constant term of class 2 is left.
        QTest::newRow("NaN counts as 0") << 0 << double(NAN) << 2 << 0.0 << 0.0 << 0.4 / 1e6;
    }
    void auxChannel()
    {
        QFETCH(int, signal);
        QFETCH(double, x);
        QFETCH(int, cls);
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(double, limit);
        QVERIFY(near(PermissibleErrors::auxChannel(signal, x, cls, lo, hi), limit));
    }

    // The main channel's own limit, from the live table and the device's variant.
    void fromChannels()
    {
        SettingsChPrime *m = prime();
        // The index inside a block is the register number less the block's first register, here
        // 43. Variant 0 together with 40 °C gives class 0.
        device()->blockInfo.setData(59 - 16, 0);
        setLiveDouble(116, 40);
        // Bit 2 of register 80 marks the main channel's row as active, so its value is read from
        // register 92.
        setLive(80, 0x0004);
        setLive(91, 0);
        setLiveDouble(92, 100);
        m->prActive->setValue(1);
        m->prMode->setValue(0);
        m->prSignal->setValue(0);
        m->prUscTs->setValue(2);
        QVERIFY(near(m->permissibleError(), 0.0115));

        // Variant 1 outside the temperature band is class 3.
        device()->blockInfo.setData(59 - 16, 1);
        setLiveDouble(116, 20);
        // The same 100 °C in class 3 gives 0.011 + 0.028 = 0.039.
        QVERIFY(near(m->permissibleError(), 1.1e-4 * 100 + 0.028));

        // Inactive rows give 0: type S then takes its row for X <= 200.
        device()->blockInfo.setData(59 - 16, 0);
        // Back inside the band; at the 20 °C left from the step above, variant 0 would be class 2.
        setLiveDouble(116, 40);
        setLive(80, 0);
        m->prSignal->setValue(1);
        m->prUscTp->setValue(0);
        QVERIFY(near(m->permissibleError(), 0.7));

        // Other signals take the signal row when it is active.
        setLive(80, 0x000C);
        // 999 is there to be ignored: the expected 3e-5 * 50 = 0.0015 comes out only if the value
        // is read from the signal row at register 97.
        setLiveDouble(92, 999);
        setLiveDouble(97, 50);
        m->prSignal->setValue(2);
        QVERIFY(near(m->permissibleError(), 3e-5 * 50));
    }

    // The auxiliary limit takes the signal row when it is active, else the channel row.
    void auxFromChannels_data()
    {
        // Bit 0 stands for the channel row and bit 1 for the signal row. The limits tell the
        // source apart: 4e-7 for the signal row's 10 mA, 6e-7 for the channel row's 20 mA, and
        // 2e-7, the constant term, with no row.
        QTest::addColumn<int>("state");
        QTest::addColumn<double>("limit");
        QTest::newRow("signal row active") << 0x0003 << (2e-5 * 10000 + 0.2) / 1e6;
        QTest::newRow("signal row only") << 0x0002 << (2e-5 * 10000 + 0.2) / 1e6;
        QTest::newRow("channel row only") << 0x0001 << (2e-5 * 20000 + 0.2) / 1e6;
        QTest::newRow("no row active") << 0x0000 << 0.2 / 1e6;
    }
    void auxFromChannels()
    {
        QFETCH(int, state);
        QFETCH(double, limit);
        SettingsChAux *a = aux();
        device()->blockInfo.setData(59 - 16, 0);
        setLiveDouble(116, 40);
        setLive(80, quint16(state));
        setLive(81, 0);
        setLiveDouble(82, 20);
        setLive(86, 0);
        setLiveDouble(87, 10);
        a->prSignal->setValue(0);
        QVERIFY(near(a->permissibleError(), limit));
    }

    // A unified current measurement borrows the auxiliary channel's limit.
    void unifiedCurrent()
    {
        SettingsChPrime *m = prime();
        SettingsChAux *a = aux();
        device()->blockInfo.setData(59 - 16, 0);
        setLiveDouble(116, 40);
        setLive(80, 0x0001);
        // The value comes from the auxiliary channel's row, made active by bit 0 above.
        setLiveDouble(82, 20);
        a->prSignal->setValue(0);
        m->prMode->setValue(0);
        m->prSignal->setValue(12);
        m->stPrime->setMode(0);
        m->stPrime->prInpUnits->setValue(1);
        // The signal type is applied after the units have been set; isCurrentMeasure() below
        // depends on both.
        m->stPrime->applySignalType();
        QVERIFY(m->stPrime->isCurrentMeasure());
        // This equals the auxiliary table's row for 20 mA in the 25 mA range. The main table alone
        // would give 0 for signal 12.
        QVERIFY(near(m->permissibleError(), 6e-7));

        // A voltage input takes the table of "U 12 В".
        m->stPrime->prInpUnits->setValue(3);
        m->stPrime->applySignalType();
        // Clears the auxiliary row's bit and sets the main row's, so the value is now the 10 from
        // register 92: 0.0000006 + 0.2 = 0.2000006.
        setLive(80, 0x0004);
        setLiveDouble(92, 10);
        QVERIFY(near(m->permissibleError(), 6e-5 * 10 / 1000 + 0.2));
    }
};

// Q_OBJECT stands in a .cpp file here, so the generated moc code has to be included after the
// class.
QTEST_MAIN(TestPermissibleErrors)
#include "tst_PermissibleErrors.moc"
