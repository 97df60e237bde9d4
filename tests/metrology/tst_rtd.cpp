/*
 * Checks the temperature-to-resistance formulas of platinum, copper and nickel thermometers
 * against fixed reference numbers. Qt Test calls a function such as iec60751 once per row filled
 * in by its partner with the _data suffix. The static formulas take a temperature and the
 * resistance at 0 °C; resistanceCvd also follows the coefficients of the shared instance. The
 * ITS-90, range and parameter tests build a local set instead, so values changed there do not
 * reach other tests.
 */
#include "metrology/RtdNsx.h"

#include <QtTest>

#include <cmath>

// Resistance thermometers against IEC 60751, the GOST 6651-2009 defining
// ratios and the ITS-90 fixed points.
class TestRtd : public QObject {
    Q_OBJECT

private slots:
    // Needed before the tests because resistanceCvd, though static, works with the coefficients of
    // the shared instance, as userCoefficients shows.
    void initTestCase() { RtdNsx::create(); }

    void iec60751_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("ohm");
        QTest::newRow("-200") << -200.0 << 18.5201;
        QTest::newRow("-100") << -100.0 << 60.2558;
        QTest::newRow("0") << 0.0 << 100.0;
        QTest::newRow("100") << 100.0 << 138.5055;
        QTest::newRow("850") << 850.0 << 390.4811;
    }

    void iec60751()
    {
        QFETCH(double, t);
        QFETCH(double, ohm);
        // The reference has four decimals and may be 0.00005 off by rounding; the limit leaves
        // 0.00001 beyond that. For 1000 Ω both the reference and the limit grow tenfold.
        QVERIFY(std::fabs(double(RtdNsx::resistancePt385(t, 100)) - ohm) < 0.00006);
        QVERIFY(std::fabs(double(RtdNsx::resistancePt385(t, 1000)) - 10 * ohm) < 0.0006);
        // the user function with its default coefficients is the IEC one
        QVERIFY(std::fabs(double(RtdNsx::resistanceCvd(t, 100)) - ohm) < 0.00006);
    }

    // W100 = R(100 °C) / R0, the ratio that names each GOST type.
    void gostRatios_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("w100");
        QTest::addColumn<double>("tolerance");
        QTest::newRow("Pt 1,385") << 0 << 1.385 << 0.0001;
        QTest::newRow("П 1,391") << 1 << 1.391 << 0.0001;
        QTest::newRow("М 1,426") << 2 << 1.426 << 1e-9;
        QTest::newRow("М 1,428") << 3 << 1.428 << 1e-9;
        QTest::newRow("Н 1,617") << 4 << 1.617 << 0.0002;
    }

    void gostRatios()
    {
        QFETCH(int, kind);
        QFETCH(double, w100);
        QFETCH(double, tolerance);
        // The order must match the kind column of the data rows: 0 is platinum 1,385 and 4 is
        // nickel 1,617.
        long double (*functions[])(long double, long double) = {
            RtdNsx::resistancePt385, RtdNsx::resistancePt391, RtdNsx::resistanceCu426,
            RtdNsx::resistanceCu428, RtdNsx::resistanceNi617};
        QCOMPARE(double(functions[kind](0, 50)), 50.0);
        // A nominal resistance of 1 Ω makes the result equal to W100 itself, with no division.
        QVERIFY(std::fabs(double(functions[kind](100, 1)) - w100) <= tolerance);
        QVERIFY(std::isnan(functions[kind](qQNaN(), 100)));
    }

    void gostBranches()
    {
        // copper 1,428 below 0 °C: 1 + A t + B t (t + 6.7) + C t^3, worked by hand
        QVERIFY(std::fabs(double(RtdNsx::resistanceCu428(-100, 100)) - 56.5360874) < 1e-6);
        // nickel above 100 °C adds C (t - 100) t^2
        QVERIFY(std::fabs(double(RtdNsx::resistanceNi617(150, 100)) - 198.67965) < 1e-5);
        // At exactly 100 °C the factor t - 100 is zero, so both branches must give the same value
        // and the curve has no step.
        QVERIFY(std::fabs(double(RtdNsx::resistanceNi617(100, 100)) - 161.7186) < 1e-5);
        // platinum 1,391 at -200 °C with its C term
        QVERIFY(std::fabs(double(RtdNsx::resistancePt391(-200, 100)) - 17.2444) < 1e-4);
    }

    void userCoefficients()
    {
        RtdNsx *set = RtdNsx::instance();
        // Raising A from the IEC value 0.0039083 to 0.004 adds 100 × 0.0000917 × 100 = 0.917 Ω at
        // 100 °C, well over the 0.05 Ω asked for.
        set->prA->setValue(0.004);
        QVERIFY(std::fabs(double(RtdNsx::resistanceCvd(100, 100)) - RtdNsx::resistancePt385(100, 100)) >
                0.05);
        // Puts the shared coefficients back, so the changed A does not stay in force for later
        // calls of resistanceCvd.
        set->setDefaults();
        for (double t = -200; t <= 850; t += 10)
            QCOMPARE(double(RtdNsx::resistanceCvd(t, 100)), double(RtdNsx::resistancePt385(t, 100)));
    }

    // ITS-90 table 1: Wr at the defining fixed points (zero deviation, Rtt = 1 Ω and 25 Ω).
    void its90FixedPoints_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("wr");
        QTest::newRow("Ar") << -189.3442 << 0.21585975;
        QTest::newRow("Hg") << -38.8344 << 0.84414211;
        QTest::newRow("H2O") << 0.01 << 1.0;
        QTest::newRow("Ga") << 29.7646 << 1.11813889;
        QTest::newRow("In") << 156.5985 << 1.60980185;
        QTest::newRow("Sn") << 231.928 << 1.89279768;
        QTest::newRow("Zn") << 419.527 << 2.56891730;
        QTest::newRow("Al") << 660.323 << 3.37600860;
        QTest::newRow("Ag") << 961.78 << 4.28642053;
    }

    void its90FixedPoints()
    {
        QFETCH(double, t);
        QFETCH(double, wr);
        RtdNsx set;
        QVERIFY(std::fabs(double(set.resistanceIts90(t, 1)) - wr) < 2e-8);
        // The limit of 2e-8 on the ratio becomes 25.5 × 2e-8 = 5.1e-7 Ω here, which 1e-6 covers.
        QVERIFY(std::fabs(double(set.resistanceIts90(t, 25.5)) - 25.5 * wr) < 1e-6);
    }

    void its90Examples()
    {
        RtdNsx set;
        QVERIFY(std::fabs(double(set.resistanceIts90(100, 100)) - 139.2773) < 0.0001);
        // The second argument is the resistance at the water triple point, 0.01 °C, not at 0 °C as
        // in the static formulas.
        QVERIFY(std::fabs(double(set.resistanceIts90(0.01, 100)) - 100) < 0.001);
        QVERIFY(std::isnan(set.resistanceIts90(qQNaN(), 100)));
    }

    // The result W = R / Rtt satisfies the deviation equation of its range.
    void its90Deviation_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("wr");
        QTest::newRow("Hg") << -38.8344 << 0.84414211;
        QTest::newRow("Ar") << -189.3442 << 0.21585975;
        QTest::newRow("Zn") << 419.527 << 2.56891730;
        QTest::newRow("Ag") << 961.78 << 4.28642053;
    }

    void its90Deviation()
    {
        QFETCH(double, t);
        QFETCH(double, wr);
        RtdNsx set;
        // The coefficients ending in 1, with prWal, act above 0 °C; prA2 and prB2 act below it.
        set.prA1->setValue(-2e-4);
        set.prB1->setValue(3e-5);
        set.prC1->setValue(-1e-6);
        set.prD1->setValue(5e-4);
        set.prWal->setValue(3.3761);
        set.prA2->setValue(-1.5e-4);
        set.prB2->setValue(2e-5);
        const double rtt = 25.5;
        // The deviation is a function of the measured W, not of the reference ratio. The test
        // therefore puts the returned W into the equation and checks that W - Wr equals the
        // deviation, which needs no expected resistance.
        const long double w = set.resistanceIts90(t, rtt) / rtt;
        long double deviation;
        if (t < 0) {
            deviation = -1.5e-4L * (w - 1) + 2e-5L * (w - 1) * std::log(w);
        } else {
            deviation = -2e-4L * (w - 1) + 3e-5L * (w - 1) * (w - 1) - 1e-6L * (w - 1) * (w - 1) * (w - 1);
            if (t > 660.323) // ITS-90: d applies above the aluminium point only
                deviation += 5e-4L * (w - 3.3761L) * (w - 3.3761L);
        }
        QVERIFY2(std::fabs(double(w - wr - deviation)) < 2e-8,
                 qPrintable(QString::number(double(w), 'f', 10)));
        // Guards against a converter that ignores the coefficients. The mercury row has the
        // smallest deviation, about 2.4e-5, so 1e-5 still separates it from zero.
        QVERIFY(std::fabs(double(w - wr)) > 1e-5); // the deviation did take part
    }

    void ranges_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::newRow("Pt100") << 2 << -200.0 << 850.0;
        QTest::newRow("50П") << 6 << -200.0 << 850.0;
        QTest::newRow("100М 1,426") << 7 << -50.0 << 200.0;
        QTest::newRow("53М 1,428") << 12 << -180.0 << 200.0;
        QTest::newRow("Ni100") << 15 << -60.0 << 180.0;
        QTest::newRow("КВД") << 16 << -200.0 << 850.0;
        QTest::newRow("МТШ-90") << 17 << -189.3442 << 961.78;
        // A type number outside the known ones gets a wide default range instead of an error.
        QTest::newRow("other") << 200 << -1000.0 << 1000.0;
    }

    void ranges()
    {
        QFETCH(int, type);
        QFETCH(double, low);
        QFETCH(double, high);
        RtdNsx set;
        // Until setType is called the type reads 255 and the upper limit is 0.
        QCOMPARE(int(set.type()), 255);
        QCOMPARE(double(set.temperatureMax()), 0.0);
        set.setType(uchar(type), true);
        QCOMPARE(int(set.type()), type);
        QCOMPARE(double(set.temperatureMin()), low);
        QCOMPARE(double(set.temperatureMax()), high);
    }

    void parameters()
    {
        RtdNsx set;
        QCOMPARE(set.prR0->value(), 100.0);
        QCOMPARE(set.prWal->value(), 3.0);
        QCOMPARE(set.prC->value(), -4.183e-12);
        QCOMPARE(int(set.prA->format()), 1);
        QCOMPARE(int(set.prA->precision()), 7);
        QVERIFY(!set.cvdNegativeFormula->isEditable());
        QCOMPARE(set.its90NegativeFormula->name(), QStringLiteral("t от -190 ˚C до 0 ˚C"));
        QCOMPARE(set.cvdCaption->value(), QStringLiteral("Функция Каллендара – Ван Дюзена"));
        // A value above the upper bound is cut to the bound, not refused: 5000 is stored as 4000.
        set.prRtt->setValue(5000);
        QCOMPARE(set.prRtt->value(), 4000.0);
        QVERIFY(RtdNsx::instance() != &set);
    }
};

// Generates a main() without a GUI application, so the tests need no display. The moc include has
// to follow because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestRtd)
#include "tst_rtd.moc"
