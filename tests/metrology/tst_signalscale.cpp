/*
 * Checks how an input signal scale picks its limits and default levels from the measuring mode and
 * the signal units. The tests set the units and the mode, let setMode or applySignalType choose
 * the matching row, and read back the bounds, levels and kind number. They also cover copying
 * between scales, parameter lookup and the free functions that convert temperature units. The
 * global text and data lists are shared state and are created once before the tests.
 */
#include "framework/GlobalTexts.h"
#include "framework/ProtocolDataLists.h"
#include "metrology/SignalScale.h"

#include <QtTest>

#include <cmath>

class TestSignalScale : public QObject {
    Q_OBJECT

private:
    // Both level parameters must carry the same bounds. A failing QCOMPARE returns from this
    // helper only: the failure is recorded, but the calling test runs on.
    static void verifyInput(const SignalScale &s, double min, double max, double lo, double hi)
    {
        QCOMPARE(s.prInpLevelLo->minimum(), min);
        QCOMPARE(s.prInpLevelLo->maximum(), max);
        QCOMPARE(s.prInpLevelHi->minimum(), min);
        QCOMPARE(s.prInpLevelHi->maximum(), max);
        QCOMPARE(s.prInpLevelLo->value(), lo);
        QCOMPARE(s.prInpLevelHi->value(), hi);
    }

private slots:
    void initTestCase()
    {
        GlobalTexts::create();
        ProtocolDataLists::create();
    }

    void construction()
    {
        SignalScale s;
        QCOMPARE(int(s.prInpUnits->value()), 2);
        // A new scale has neutral bounds and both levels at 0; the defaults of a signal row appear
        // only after applySignalType or setMode.
        verifyInput(s, -1000, 1000, 0, 0);
        QCOMPARE(s.prOutLevelHi->value(), 100.0);
        QCOMPARE(s.prOutLevelLo->minimum(), -9999999.0);
        QVERIFY(!s.signalHeading->isEditable());
        QCOMPARE(s.quantityHeading->name(), QStringLiteral("Физическая величина"));
        // mode 4 is no mode: the measurement row of mV applies
        s.applySignalType();
        verifyInput(s, -300, 300, 0, 100);
        QCOMPARE(s.inputKind(), 10);
    }

    void rangeTable_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("units");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<int>("kind");
        // The kind number follows the units and not the mode in these rows: mA gives 6 and V gives
        // 8 both when reproducing (3) and when measuring (0).
        QTest::newRow("reproduce mA") << 3 << 1 << 0.0 << 25.0 << 4.0 << 20.0 << 6;
        QTest::newRow("reproduce mV") << 3 << 2 << -100.0 << 1000.0 << 0.0 << 100.0 << 10;
        QTest::newRow("reproduce V") << 3 << 3 << 0.0 << 12.0 << 0.0 << 10.0 << 8;
        QTest::newRow("reproduce Ohm") << 3 << 5 << 0.0 << 4000.0 << 0.0 << 4000.0 << 3;
        QTest::newRow("reproduce Hz") << 3 << 6 << 0.03 << 50000.0 << 0.03 << 50000.0 << 13;
        QTest::newRow("measure mA") << 0 << 1 << -100.0 << 100.0 << 4.0 << 20.0 << 6;
        QTest::newRow("measure V") << 0 << 3 << 0.0 << 60.0 << 0.0 << 10.0 << 8;
        QTest::newRow("measure Hz") << 0 << 6 << 0.0 << 50000.0 << 0.0 << 50000.0 << 13;
        // Units without a row give zero bounds and zero levels, so the scale cannot hold a nonzero
        // input level.
        QTest::newRow("unknown units") << 0 << 9 << 0.0 << 0.0 << 0.0 << 0.0 << 12;
    }

    void rangeTable()
    {
        QFETCH(int, mode);
        QFETCH(int, units);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(int, kind);
        SignalScale s;
        s.setMode(uchar(mode));
        s.prInpUnits->setValue(uchar(units));
        // Called last, so that the row is chosen from the final pair of mode and units.
        s.applySignalType();
        verifyInput(s, min, max, lo, hi);
        QCOMPARE(s.inputKind(), kind);
    }

    void userLimitsSurvive()
    {
        SignalScale s;
        s.prInpUnits->setValue(1);
        s.setMode(3);
        verifyInput(s, 0, 25, 4, 20);
        s.prInpLevelLo->setValue(2);
        s.prInpLevelHi->setValue(22);
        // The row is the same as before and 2 and 22 lie within 0..25, so the defaults 4 and 20
        // must not overwrite them.
        s.applySignalType();
        QCOMPARE(s.prInpLevelLo->value(), 2.0);
        QCOMPARE(s.prInpLevelHi->value(), 22.0);
        QVERIFY(!s.isCurrentMeasure());
    }

    void extendedListHasNoCurrent()
    {
        SignalScale s;
        s.prInpUnits->setValue(1);
        s.setMode(0);
        QVERIFY(s.isCurrentMeasure());
        s.setMode(2);
        // Mode 2 does not offer mA, so the units move from 1 to 2 and the mV row replaces the
        // 4..20 defaults.
        QCOMPARE(int(s.prInpUnits->value()), 2);
        verifyInput(s, -300, 300, 0, 100);
        QVERIFY(s.prInpUnits->isEditable());
        // Compares addresses: the parameter must point at the shared list, not at a copy.
        QCOMPARE(s.prInpUnits->items(), &GlobalTexts::instance()->listSignalUnits24V);
    }

    void auxiliaryFixesCurrent()
    {
        SignalScale s;
        s.setMode(1);
        // Mode 1 forces the units from the default 2 to 1 and locks the field; going back to mode
        // 0 unlocks it.
        QCOMPARE(int(s.prInpUnits->value()), 1);
        QVERIFY(!s.prInpUnits->isEditable());
        QCOMPARE(s.prInpUnits->items(), &GlobalTexts::instance()->listSignalUnitsMeasure);
        verifyInput(s, -100, 100, 4, 20);
        QVERIFY(!s.isCurrentMeasure()); // only in mode 0
        s.setMode(0);
        QVERIFY(s.prInpUnits->isEditable());
    }

    void resistanceKind()
    {
        SignalScale s;
        s.prInpUnits->setValue(5);
        s.setMode(0);
        // The limit itself belongs to the lower kind: 500 gives 2 and 500.5 gives 3. NaN compares
        // false with a limit, and kind 3 is expected for it.
        s.prInpLevelHi->setValue(500);
        QCOMPARE(s.inputKind(), 2);
        s.prInpLevelHi->setValue(500.5);
        QCOMPARE(s.inputKind(), 3);
        s.prInpLevelHi->setValue(qQNaN());
        QCOMPARE(s.inputKind(), 3);
    }

    void copyFromClamps()
    {
        SignalScale source;
        source.prInpUnits->setValue(1);
        source.setMode(0);
        // 50 mA fits the measuring bounds -100..100 of the source but not the reproducing bounds
        // 0..25 of the target, so the copy ends up at 25.
        source.prInpLevelHi->setValue(50);
        source.prOutLevelLo->setValue(-1);
        source.prOutLevelHi->setValue(16);
        source.prOutUnitsTxt->setString(QStringLiteral("кПа"));
        SignalScale target;
        target.prInpUnits->setValue(1);
        target.setMode(3);
        target.copyFrom(source);
        QCOMPARE(target.prInpLevelHi->value(), 25.0);
        QCOMPARE(target.prOutLevelLo->value(), -1.0);
        QCOMPARE(target.prOutLevelHi->value(), 16.0);
        QCOMPARE(target.prOutUnitsTxt->value(), QStringLiteral("кПа"));
        // The unit text must also be the first entry of the shared list of data units.
        QCOMPARE(ProtocolDataLists::instance()->dataUnits->indexOf(QStringLiteral("кПа")), 0);
        QCOMPARE(int(target.prInpUnits->value()), 1);
    }

    void hasParameter()
    {
        SignalScale s, other;
        QVERIFY(s.hasParameter(s.prInpUnits));
        QVERIFY(s.hasParameter(s.prOutUnitsTxt));
        QVERIFY(s.hasParameter(s.prOutLevelHi));
        QVERIFY(!s.hasParameter(s.signalHeading));
        QVERIFY(!s.hasParameter(s.quantityHeading));
        // The lookup goes by object identity: the same parameter of another scale does not count,
        // and a null pointer is answered with false.
        QVERIFY(!s.hasParameter(other.prInpLevelLo));
        QVERIFY(!s.hasParameter(nullptr));
    }

    void temperatureUnits()
    {
        // The unit codes are 0 for °C, 1 for K and 2 for °F: (212 - 32) × 5 / 9 = 100.
        QCOMPARE(double(toCelsius(212, 2)), 100.0);
        QCOMPARE(double(toCelsius(0, 1)), -273.15);
        QCOMPARE(double(fromCelsius(0, 1)), 273.15);
        QCOMPARE(double(convertTemperature(100, 0, 2)), 212.0);
        QCOMPARE(double(convertTemperature(-40, 2, 0)), -40.0);
        // Codes outside 0..2 give NaN in both directions, as does a NaN temperature.
        QVERIFY(std::isnan(toCelsius(1, 3)));
        QVERIFY(std::isnan(fromCelsius(1, -1)));
        QVERIFY(std::isnan(convertTemperature(1, 0, 3)));
        QVERIFY(std::isnan(convertTemperature(qQNaN(), 0, 1)));
    }
};

QTEST_GUILESS_MAIN(TestSignalScale)
#include "tst_signalscale.moc"
