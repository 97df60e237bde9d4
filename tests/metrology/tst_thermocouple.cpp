/*
 * Checks thermocouple conversion from temperature to EMF and back against printed tables,
 * coefficient values and stated error bands. Most tests obtain a private converter for one type
 * and call emf or temperature with the individual correction switched off. Others look at the
 * range bounds, at how far a curve continues past its ends, and at the cases that answer NaN. One
 * test switches the type while a second thread converts, since a converter may be read during
 * setType.
 */
#include "framework/GlobalTexts.h"
#include "metrology/TcExpData.h"
#include "metrology/ThermocoupleNsx.h"

#include <QtTest>

#include <atomic>
#include <cmath>
#include <thread>

// Thermocouple characteristics against the published ITS-90 tables
// (NIST Monograph 175 / IEC 60584-1) and the GOST range ends.
class TestThermocouple : public QObject {
    Q_OBJECT

private:
    // These values are the type numbers that setType expects, so they must not be renumbered; the
    // rows of publishedTable_data use the same numbers as plain literals.
    enum { S = 0, R = 1, B = 2, L = 3, E = 4, K = 5, N = 6, T = 7, J = 8, M = 9, A1 = 10, A2 = 11, A3 = 12 };

    // The caller owns the result. The tests keep it in a QScopedPointer, which deletes it even
    // when a failing QVERIFY returns early. With keepRange set, the lower temperature bound stays
    // at the start of the full table: type B then begins at 0 °C instead of 250 °C.
    static ThermocoupleNsx *converter(int type, bool keepRange = false)
    {
        auto *c = new ThermocoupleNsx;
        c->setType(uchar(type), 0, 0, keepRange);
        return c;
    }

private slots:
    void initTestCase() { GlobalTexts::create(); }

    void publishedTable_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("t");
        // Each row holds two references for the same point: the printed value shows agreement with
        // the table, and the finer one catches a coefficient error too small to alter the third
        // decimal.
        QTest::addColumn<double>("table");        // printed table value, mV
        QTest::addColumn<double>("coefficients"); // reference function to 6 decimals, mV
        QTest::newRow("S -50") << 0 << -50.0 << -0.236 << -0.235555;
        QTest::newRow("S 0") << 0 << 0.0 << 0.000 << 0.000000;
        QTest::newRow("S 100") << 0 << 100.0 << 0.646 << 0.645913;
        QTest::newRow("S 250") << 0 << 250.0 << 1.874 << 1.873570;
        QTest::newRow("S 500") << 0 << 500.0 << 4.233 << 4.233294;
        QTest::newRow("S 1000") << 0 << 1000.0 << 9.587 << 9.587098;
        QTest::newRow("S 1064") << 0 << 1064.0 << 10.332 << 10.332091;
        // The two references may differ by nearly half a printed digit: 11.951 - 11.950549 =
        // 0.000451 mV, still inside the 0.0005 mV allowed.
        QTest::newRow("S 1200") << 0 << 1200.0 << 11.951 << 11.950549;
        QTest::newRow("S 1500") << 0 << 1500.0 << 15.582 << 15.581669;
        QTest::newRow("S 1665") << 0 << 1665.0 << 17.542 << 17.541797;
        QTest::newRow("S 1768") << 0 << 1768.0 << 18.693 << 18.692510;
        QTest::newRow("R -50") << 1 << -50.0 << -0.226 << -0.226465;
        QTest::newRow("R 0") << 1 << 0.0 << 0.000 << 0.000000;
        QTest::newRow("R 100") << 1 << 100.0 << 0.647 << 0.647396;
        QTest::newRow("R 250") << 1 << 250.0 << 1.923 << 1.923431;
        QTest::newRow("R 500") << 1 << 500.0 << 4.471 << 4.471261;
        QTest::newRow("R 1000") << 1 << 1000.0 << 10.506 << 10.505958;
        QTest::newRow("R 1064") << 1 << 1064.0 << 11.361 << 11.361315;
        QTest::newRow("R 1200") << 1 << 1200.0 << 13.228 << 13.227965;
        QTest::newRow("R 1500") << 1 << 1500.0 << 17.451 << 17.450653;
        QTest::newRow("R 1665") << 1 << 1665.0 << 19.746 << 19.745680;
        QTest::newRow("R 1768") << 1 << 1768.0 << 21.101 << 21.101477;
        QTest::newRow("B 0") << 2 << 0.0 << 0.000 << 0.000000;
        QTest::newRow("B 100") << 2 << 100.0 << 0.033 << 0.033204;
        QTest::newRow("B 250") << 2 << 250.0 << 0.291 << 0.291280;
        QTest::newRow("B 500") << 2 << 500.0 << 1.242 << 1.241850;
        QTest::newRow("B 700") << 2 << 700.0 << 2.431 << 2.430626;
        QTest::newRow("B 1000") << 2 << 1000.0 << 4.834 << 4.834339;
        QTest::newRow("B 1500") << 2 << 1500.0 << 10.099 << 10.099061;
        QTest::newRow("B 1820") << 2 << 1820.0 << 13.820 << 13.820279;
        QTest::newRow("E -270") << 4 << -270.0 << -9.835 << -9.834951;
        QTest::newRow("E -200") << 4 << -200.0 << -8.825 << -8.824581;
        QTest::newRow("E -100") << 4 << -100.0 << -5.237 << -5.237184;
        QTest::newRow("E 0") << 4 << 0.0 << 0.000 << 0.000000;
        QTest::newRow("E 100") << 4 << 100.0 << 6.319 << 6.318930;
        QTest::newRow("E 200") << 4 << 200.0 << 13.421 << 13.421296;
        QTest::newRow("E 500") << 4 << 500.0 << 37.005 << 37.005354;
        QTest::newRow("E 1000") << 4 << 1000.0 << 76.373 << 76.372826;
        // This point lies below the default lower bound of type K, which is -200 °C.
        QTest::newRow("K -270") << 5 << -270.0 << -6.458 << -6.457738;
        QTest::newRow("K -200") << 5 << -200.0 << -5.891 << -5.891404;
        QTest::newRow("K -100") << 5 << -100.0 << -3.554 << -3.553631;
        QTest::newRow("K 0") << 5 << 0.0 << 0.000 << 0.000000;
        QTest::newRow("K 100") << 5 << 100.0 << 4.096 << 4.096230;
        QTest::newRow("K 200") << 5 << 200.0 << 8.138 << 8.138473;
        QTest::newRow("K 500") << 5 << 500.0 << 20.644 << 20.644286;
        QTest::newRow("K 1000") << 5 << 1000.0 << 41.276 << 41.275606;
        QTest::newRow("K 1200") << 5 << 1200.0 << 48.838 << 48.838238;
        QTest::newRow("K 1372") << 5 << 1372.0 << 54.886 << 54.886364;
        QTest::newRow("N -270") << 6 << -270.0 << -4.345 << -4.345135;
        QTest::newRow("N -200") << 6 << -200.0 << -3.990 << -3.990376;
        QTest::newRow("N -100") << 6 << -100.0 << -2.407 << -2.406811;
        QTest::newRow("N 0") << 6 << 0.0 << 0.000 << 0.000000;
        QTest::newRow("N 100") << 6 << 100.0 << 2.774 << 2.774124;
        QTest::newRow("N 500") << 6 << 500.0 << 16.748 << 16.747857;
        QTest::newRow("N 600") << 6 << 600.0 << 20.613 << 20.613107;
        QTest::newRow("N 1000") << 6 << 1000.0 << 36.256 << 36.255538;
        QTest::newRow("N 1300") << 6 << 1300.0 << 47.513 << 47.512772;
        QTest::newRow("T -270") << 7 << -270.0 << -6.258 << -6.257505;
        QTest::newRow("T -200") << 7 << -200.0 << -5.603 << -5.602961;
        QTest::newRow("T -100") << 7 << -100.0 << -3.379 << -3.378582;
        QTest::newRow("T 0") << 7 << 0.0 << 0.000 << 0.000000;
        QTest::newRow("T 100") << 7 << 100.0 << 4.279 << 4.278519;
        QTest::newRow("T 200") << 7 << 200.0 << 9.288 << 9.288102;
        QTest::newRow("T 300") << 7 << 300.0 << 14.862 << 14.861928;
        QTest::newRow("T 400") << 7 << 400.0 << 20.872 << 20.871970;
        QTest::newRow("J -210") << 8 << -210.0 << -8.095 << -8.095380;
        QTest::newRow("J -100") << 8 << -100.0 << -4.633 << -4.632524;
        QTest::newRow("J 0") << 8 << 0.0 << 0.000 << 0.000000;
        QTest::newRow("J 100") << 8 << 100.0 << 5.269 << 5.268916;
        QTest::newRow("J 500") << 8 << 500.0 << 27.393 << 27.392631;
        QTest::newRow("J 760") << 8 << 760.0 << 42.919 << 42.918641;
        QTest::newRow("J 1000") << 8 << 1000.0 << 57.953 << 57.953410;
        QTest::newRow("J 1200") << 8 << 1200.0 << 69.553 << 69.553180;
    }

    void publishedTable()
    {
        QFETCH(int, type);
        QFETCH(double, t);
        QFETCH(double, table);
        QFETCH(double, coefficients);
        // The full range is selected because several rows lie below the default lower bound of
        // their type.
        QScopedPointer<ThermocoupleNsx> c(converter(type, true));
        // The second argument switches the individual correction; false gives the nominal
        // characteristic, the one that the tables describe.
        const double e = double(c->emf(t, false));
        // 0.0005 mV is half of the last printed digit. The second check allows 1e-6 mV, twice the
        // rounding error of a value with six decimals.
        QVERIFY2(std::fabs(e - table) <= 0.0005, qPrintable(QString::number(e, 'f', 6)));
        QVERIFY2(std::fabs(e - coefficients) <= 1e-6, qPrintable(QString::number(e, 'f', 7)));
    }

    // GOST characteristics: the ends of each type's own inverse range
    // (E(t) at the range ends), and M at 100 °C.
    void gostTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("emf");
        QTest::addColumn<double>("tolerance");
        QTest::newRow("L -200") << int(L) << -200.0 << -9.488 << 0.0005;
        QTest::newRow("L 800") << int(L) << 800.0 << 66.466 << 0.0005;
        QTest::newRow("M -200") << int(M) << -200.0 << -6.154 << 0.0005;
        QTest::newRow("M 100") << int(M) << 100.0 << 4.722 << 0.0005;
        // This reference has two decimals, so its tolerance is 0.005 mV instead of 0.0005 mV.
        QTest::newRow("A-1 2500") << int(A1) << 2500.0 << 33.64 << 0.005;
        QTest::newRow("A-2 1800") << int(A2) << 1800.0 << 27.232 << 0.0005;
        QTest::newRow("A-3 1800") << int(A3) << 1800.0 << 26.773 << 0.0005;
    }

    void gostTypes()
    {
        QFETCH(int, type);
        QFETCH(double, t);
        QFETCH(double, emf);
        QFETCH(double, tolerance);
        // Uses the default range, unlike publishedTable, so the end points must be reachable
        // without keepRange.
        QScopedPointer<ThermocoupleNsx> c(converter(type));
        const double e = double(c->emf(t, false));
        QVERIFY2(std::fabs(e - emf) <= tolerance, qPrintable(QString::number(e, 'f', 6)));
    }

    // t -> E -> t within the published error range of each inverse function
    // (widened by half of its last printed digit).
    void roundTrip_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        // The band is for the returned temperature minus the true one and may be lopsided. The
        // slack widens it on both sides: K 0..500 allows -0.05 - 0.005 = -0.055 up to 0.04 + 0.005
        // = 0.045 °C. Rows with zero slack state their full band directly.
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<double>("slack");
        QTest::newRow("S -50..250") << int(S) << -50.0 << 250.0 << -0.02 << 0.02 << 0.005;
        QTest::newRow("S 250..1064") << int(S) << 250.0 << 1064.0 << -0.01 << 0.01 << 0.005;
        QTest::newRow("S 1064..1664.5") << int(S) << 1064.0 << 1664.5 << -0.0002 << 0.0002 << 0.00005;
        QTest::newRow("S 1664.5..1768.1") << int(S) << 1664.5 << 1768.1 << -0.002 << 0.002 << 0.0005;
        QTest::newRow("R -50..250") << int(R) << -50.0 << 250.0 << -0.02 << 0.02 << 0.005;
        QTest::newRow("R 250..1064") << int(R) << 250.0 << 1064.0 << -0.005 << 0.005 << 0.0005;
        QTest::newRow("R 1064..1664.5") << int(R) << 1064.0 << 1664.5 << -0.0005 << 0.001 << 0.00005;
        QTest::newRow("R 1664.5..1768.1") << int(R) << 1664.5 << 1768.1 << -0.001 << 0.002 << 0.0005;
        QTest::newRow("B 250..700") << int(B) << 250.0 << 700.0 << -0.02 << 0.03 << 0.005;
        QTest::newRow("B 700..1820") << int(B) << 700.0 << 1820.0 << -0.01 << 0.02 << 0.005;
        QTest::newRow("E -200..0") << int(E) << -200.0 << 0.0 << -0.01 << 0.03 << 0.005;
        QTest::newRow("E 0..1000") << int(E) << 0.0 << 1000.0 << -0.02 << 0.02 << 0.005;
        QTest::newRow("K -200..0") << int(K) << -200.0 << 0.0 << -0.02 << 0.04 << 0.005;
        QTest::newRow("K 0..500") << int(K) << 0.0 << 500.0 << -0.05 << 0.04 << 0.005;
        QTest::newRow("K 500..1372") << int(K) << 500.0 << 1372.0 << -0.05 << 0.06 << 0.005;
        QTest::newRow("N -200..0") << int(N) << -200.0 << 0.0 << -0.02 << 0.03 << 0.005;
        QTest::newRow("N 0..600") << int(N) << 0.0 << 600.0 << -0.02 << 0.03 << 0.005;
        QTest::newRow("N 600..1300") << int(N) << 600.0 << 1300.0 << -0.04 << 0.02 << 0.005;
        QTest::newRow("T -200..0") << int(T) << -200.0 << 0.0 << -0.02 << 0.04 << 0.005;
        QTest::newRow("T 0..400") << int(T) << 0.0 << 400.0 << -0.03 << 0.03 << 0.005;
        QTest::newRow("J -210..0") << int(J) << -210.0 << 0.0 << -0.05 << 0.03 << 0.005;
        QTest::newRow("J 0..760") << int(J) << 0.0 << 760.0 << -0.04 << 0.04 << 0.005;
        // Starts one step above 760 °C, so that 760 °C itself is judged only by the band of the
        // row before.
        QTest::newRow("J 760..1200") << int(J) << 760.25 << 1200.0 << -0.04 << 0.03 << 0.005;
        // No published inverse below -200 °C for K: the temperature is solved from E(t).
        QTest::newRow("K -270..-200") << int(K) << -270.0 << -200.0 << -1e-6 << 1e-6 << 0.0;
        // GOST M: its inverse is good to about 0.25 °C over the whole range.
        QTest::newRow("M -200..100") << int(M) << -200.0 << 100.0 << -0.25 << 0.25 << 0.0;
        QTest::newRow("L -200..800") << int(L) << -200.0 << 800.0 << -0.015 << 0.015 << 0.0;
    }

    void roundTrip()
    {
        QFETCH(int, type);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(double, slack);
        QScopedPointer<ThermocoupleNsx> c(converter(type, true));
        // A step of 0.25 is exact in binary, so the sum gathers no rounding error and t lands on
        // ends such as 1664.5. An end off the grid is not reached: for 1768.1 the last point is
        // 1768.0. The 1e-9 keeps the end point in.
        for (long double t = from; t <= to + 1e-9; t += 0.25L) {
            // Both calls use the same converter, so the result shows only how well the inverse
            // matches its own forward function.
            const long double back = c->temperature(c->emf(t, false), false);
            const double error = double(back - t);
            // The message names the point, because one row may cover thousands: K 500..1372 has
            // 872 × 4 + 1 = 3489.
            QVERIFY2(error >= low - slack && error <= high + slack,
                     qPrintable(QStringLiteral("t %1 error %2").arg(double(t)).arg(error)));
        }
    }

    void typeKBelowPublishedInverse()
    {
        // The default range is enough here: temperature() answers below temperatureMin(), which is
        // -200 °C for this converter. At -250 °C a table value rounded by up to 0.0005 mV shifts
        // the result by 0.0005 / 0.0048 = 0.10 °C, hence the limit of 0.15.
        QScopedPointer<ThermocoupleNsx> c(converter(K));
        // -6.458 mV is the tabled value at -270 °C
        QVERIFY(std::fabs(double(c->temperature(-6.458L, false)) + 270) < 0.01);
        // tabled -250 °C = -6.404 mV; the slope there is 0.0048 mV/K
        QVERIFY(std::fabs(double(c->temperature(-6.404L, false)) + 250) < 0.15);
        // the boundary belongs to the lower piece and stays continuous
        QVERIFY(std::fabs(double(c->temperature(-5.891L, false)) + 199.9) < 0.1);
        // below every piece: extrapolated, not NaN
        QVERIFY(!std::isnan(c->temperature(-7, false)));
    }

    void boundsAndExtension()
    {
        QScopedPointer<ThermocoupleNsx> k(converter(K));
        QCOMPARE(double(k->temperatureMin()), -200.0);
        QCOMPARE(double(k->temperatureMax()), 1372.0);
        // The lower EMF bound belongs to -270 °C although the lower temperature bound is -200 °C,
        // so the two minimum values do not describe the same point.
        QCOMPARE(double(k->emfMin()), -6.458);
        QCOMPARE(double(k->emfMax()), 54.886);
        QCOMPARE(double(k->emf(0, false)), 0.0);
        const long double at1372 = k->emf(1372, false);
        QVERIFY(std::fabs(double(at1372) - 54.886) < 0.0005);
        const long double at1380 = k->emf(1380, false);
        // Past the last piece the curve must go on rising, not stay at the end value.
        QVERIFY(!std::isnan(at1380) && at1380 > at1372);
        // The upper extension is 30 °C: 1372 + 30 = 1402 still answers, 1403 does not.
        QVERIFY(!std::isnan(k->emf(1402, false)));
        QVERIFY(std::isnan(k->emf(1403, false)));
        // below the first piece (-270 °C) only down to the lower bound - 30
        QVERIFY(!std::isnan(k->emf(-250, false)));
        // With the default bound the extension ends at -200 - 30 = -230 °C. The point -250 °C
        // answers because a piece covers it; -271 °C lies below both the pieces and that limit.
        QVERIFY(std::isnan(k->emf(-271, false)));
        QScopedPointer<ThermocoupleNsx> wide(converter(K, true));
        // With the full range the bound is -270 °C, so the extension reaches exactly -300 °C and
        // -300.5 °C gives NaN.
        QVERIFY(!std::isnan(wide->emf(-300, false)));
        QVERIFY(std::isnan(wide->emf(-300.5L, false)));
        // far above the last piece: extrapolated with no limit
        const long double hot = k->temperature(100, false);
        // The inverse direction has no such limit: 100 mV is far above the 54.886 mV end of type K
        // and still gives a temperature.
        QVERIFY(!std::isnan(hot) && hot > 1372);

        QScopedPointer<ThermocoupleNsx> l(converter(L));
        // The lower piece does not pass exactly through zero. QCOMPARE on doubles is a relative
        // comparison, so this tiny value also fixes which piece owns the border.
        QCOMPARE(double(l->emf(0, false)), -5.8952244e-05); // the lower piece answers at 0
    }

    void typeBRange()
    {
        QScopedPointer<ThermocoupleNsx> b(converter(B));
        QCOMPARE(double(b->temperatureMin()), 250.0);
        // -10 °C is below the table start of 0 °C and below 250 - 30 = 220 °C, so there is no
        // answer. With the full range the limit is 0 - 30 = -30 °C and the same point converts.
        QVERIFY(std::isnan(b->emf(-10, false)));
        QScopedPointer<ThermocoupleNsx> wide(converter(B, true));
        QCOMPARE(double(wide->temperatureMin()), 0.0);
        QVERIFY(!std::isnan(wide->emf(-10, false)));
        // the same type again changes no bounds
        wide->setType(B, 0, 0, false);
        // Although keepRange was false this time, the bound stays at 0 and does not move to 250:
        // the flag takes effect only when the type changes.
        QCOMPARE(double(wide->temperatureMin()), 0.0);
    }

    void noAnswerIsNaN()
    {
        ThermocoupleNsx c;
        // Before the first setType there is no characteristic, and both directions answer NaN.
        QVERIFY(std::isnan(c.emf(100, false)));
        QVERIFY(std::isnan(c.temperature(1, false)));
        c.setType(K, 0, 0, false);
        QVERIFY(std::isnan(c.emf(qQNaN(), false)));
        QVERIFY(std::isnan(c.temperature(qQNaN(), false)));
        // no individual correction on a private converter
        QVERIFY(std::isnan(c.emf(100, true)));
        QVERIFY(std::isnan(c.temperature(4, true)));
        // Type 13 takes its data from user tables, which a private converter does not have.
        c.setType(13, 0, 0, false);
        QVERIFY(std::isnan(c.emf(100, false)));
        QVERIFY(std::isnan(c.temperature(4, false)));
        c.setType(K, 0, 0, false);
        // Type 14 is unknown and stops the conversions, yet the bounds of the earlier type K
        // remain. Valid-looking bounds therefore do not prove that a conversion is possible.
        c.setType(14, 0, 0, false);
        QVERIFY(std::isnan(c.emf(100, false)));
        QVERIFY(std::isnan(c.temperature(4, false)));
        QCOMPARE(double(c.temperatureMax()), 1372.0);
        QCOMPARE(double(c.temperatureMin()), -200.0);
    }

    // Conversions from another thread see either the old or the new type, never a half-built one.
    void conversionsWhileSwitching()
    {
        ThermocoupleNsx c;
        c.setType(K, 0, 0, true);
        // The three curves are far apart at 100 °C, so a value mixed from two types would not come
        // within 1e-6 mV of an entry.
        const QList<double> valid = {4.096230, 5.268916, 0.645913}; // K, J, S at 100 °C
        std::atomic<bool> done{false};
        std::atomic<int> bad{0};
        // The thread only counts mismatches in an atomic; the check itself is made in the main
        // thread after the join.
        std::thread reader([&] {
            while (!done) {
                const double e = double(c.emf(100, false));
                bool ok = false;
                for (double v : valid)
                    ok = ok || std::fabs(e - v) < 1e-6;
                if (!ok)
                    ++bad;
            }
        });
        // The reader starts on K and the switches go round J, S, K, so its three allowed values
        // cover the moments before, between and after the 300 calls.
        const int types[] = {J, S, K};
        for (int i = 0; i < 300; ++i)
            c.setType(uchar(types[i % 3]), 0, 0, true);
        // Must be set before join(), or the reader loop would never end. The join must come before
        // c leaves scope, because the thread uses it by reference.
        done = true;
        reader.join();
        QCOMPARE(bad.load(), 0);
    }

    void formulaText()
    {
        ThermocoupleNsx c;
        // setType returns the number of items in the record, 3 by default. The second argument
        // selects the individual correction and the third the form of a user table; the comment
        // text follows both.
        QCOMPARE(c.setType(K, 1, 0, false), 3);
        QCOMPARE(c.tcExp()->prComment->value(),
                 QStringLiteral("T = Tнсх + (B0 + B1×T + B2×T² + B3×T³ ... )"));
        // Without a correction the formula text is cleared, so no text from the earlier mode is
        // left behind.
        c.setType(K, 0, 0, false);
        QCOMPARE(c.tcExp()->prComment->value(), QString());
        c.setType(13, 0, 1, false);
        QCOMPARE(c.tcExp()->prComment->value(), QStringLiteral("U = A0 + A1×T + A2×T² + A3×T³ ... "));
        c.setType(13, 0, 2, false);
        QCOMPARE(c.tcExp()->prComment->value(), QString());
        // A count set through the parameter comes back as the result of the next setType call,
        // even though type and modes are unchanged.
        c.tcExp()->prItemsCount->setValue(7);
        QCOMPARE(c.setType(13, 0, 2, false), 7);
    }
};

QTEST_GUILESS_MAIN(TestThermocouple)
#include "tst_thermocouple.moc"
