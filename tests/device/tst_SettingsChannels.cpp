/*
 * Checks the parameters of the two channels and what the main channel derives from them: signal
 * list, value interval, units, decimals, thermometer data and counter state. Most tests set mode,
 * signal and similar parameters on the shared channel object, call updateSignalList() or
 * updateInterval() where the result needs it, and then read the derived values. Nothing resets the
 * object between tests, so a test sets the parameters it relies on and puts back those that would
 * disturb others. The last two tests follow the counter state, where the user's command and the
 * polled state of the device compete, also across threads.
 */
#include "ChannelsFixture.h"

#include "framework/StartOptions.h"
#include "metrology/RtdNsx.h"
#include "metrology/SignalScale.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

using namespace ChannelsFixture;

namespace {
// Keeps the order of the items, so comparing the result checks the order of a list as well as its
// content.
QList<int> codes(const ParameterEnum *p)
{
    QList<int> list;
    for (const EnumItem &item : p->itemList())
        list.append(item.code);
    return list;
}
} // namespace

class TestSettingsChannels : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { createAll(); }

    // Captions, item lists and limits of both channels' parameters.
    void parameters()
    {
        SettingsChPrime *m = prime();
        SettingsChAux *a = aux();
        QCOMPARE(m->prConfigMode->name(), QStringLiteral("Конфигурация"));
        QCOMPARE(m->prActive->name(), QStringLiteral("Канал 2"));
        QCOMPARE(a->prActive->name(), QStringLiteral("Канал 1"));
        QCOMPARE(m->prIntervalText->name(), QStringLiteral("Диапазон"));
        // QCOMPARE wants both sides of the same type, hence the casts here and in the tests below.
        QCOMPARE(int(m->prIntervalText->maxLength()), 50);
        QVERIFY(!m->prIntervalText->isEditable());
        QVERIFY(!m->prCounterState->isEditable());
        QCOMPARE(m->prCounterState->name(), QString());
        QCOMPARE(m->prUscTs->name(), QStringLiteral("НСХ"));
        QCOMPARE(m->prR0Shift->minimum(), -500.0);
        QCOMPARE(m->prRwire->maximum(), 1000.0);
        QCOMPARE(m->prCompValue->minimum(), -40.0);
        QCOMPARE(m->prCompValue->maximum(), 85.0);
        QCOMPARE(m->prFrqLevelOut->maximum(), 21.6122);
        QCOMPARE(m->prFrqLevelInp->minimum(), -0.129);
        QCOMPARE(m->prFrqLevelInp->maximum(), 20.9055);
        QCOMPARE(m->prCounterFrq->minimum(), 0.03);
        QCOMPARE(int(m->prFrqLevelOut->precision()), 2);
        // Two decimals pad 1.5 to "1.50". The separator is taken from the system locale, so the
        // check also holds where it is a comma.
        m->prFrqLevelOut->setValue(1.5);
        QCOMPARE(m->prFrqLevelOut->toString(),
                 QStringLiteral("1") + QLocale::system().decimalPoint() + QStringLiteral("50"));
        QCOMPARE(codes(a->prSignal), (QList<int>{0, 1, 2, 4, 5}));
        // The order matters: 17 stands before 16. Code 18 is not offered, which resistance() uses
        // as an unknown type.
        QCOMPARE(codes(m->prUscTs),
                 (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 16}));
        m->prUscTs->setValue(1);
        QCOMPARE(m->prUscTs->toString(), QStringLiteral("Pt500   w = 1,385"));
        m->prOneWireSensor->setValue(0);
        QCOMPARE(m->prOneWireSensor->toString(), QStringLiteral("-"));
        // The auxiliary channel's scale has a mode of its own, 1; the main channel's scale takes
        // 0, 2 or 3, see signalLists().
        QCOMPARE(a->stAux->mode(), uchar(1));
    }

    // The signal list follows the mode and the configuration.
    void signalLists_data()
    {
        // The column scaleMode is the mode that the main channel's scale must take along with the
        // list: 0 for simplified measurement, 2 for extended measurement, 3 for reproduction.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("config");
        QTest::addColumn<QList<int>>("list");
        QTest::addColumn<int>("scaleMode");
        QTest::newRow("measure simplified")
            << 0 << 0 << QList<int>{0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15} << 0;
        // The extended configuration drops the two direct current signals, 6 and 7.
        QTest::newRow("measure extended")
            << 0 << 1 << QList<int>{0, 1, 2, 3, 8, 9, 10, 11, 12, 13, 14, 15} << 2;
        // Reproduction lacks 7, 9, 11 and 15, and lists pulses (14) before frequency (13).
        QTest::newRow("reproduce") << 1 << 0 << QList<int>{0, 1, 2, 3, 6, 8, 10, 12, 14, 13} << 3;
    }
    void signalLists()
    {
        QFETCH(int, mode);
        QFETCH(int, config);
        QFETCH(QList<int>, list);
        QFETCH(int, scaleMode);
        SettingsChPrime *m = prime();
        m->prMode->setValue(uchar(mode));
        m->prConfigMode->setValue(uchar(config));
        // The list is rebuilt from the mode and the configuration, so both have to be set first;
        // the same call also switches the scale's mode.
        m->updateSignalList();
        QCOMPARE(codes(m->prSignal), list);
        QCOMPARE(int(m->stPrime->mode()), scaleMode);
    }

    // A signal the reproduction list lacks is replaced by its first item.
    void reproductionReplacesSignal_data()
    {
        // The first four rows are the codes that simplified measurement offers and reproduction
        // does not. They fall back to 0, the first code of the reproduction list, while 8 is in
        // both lists and stays.
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("after");
        QTest::newRow("I 100") << 7 << 0;
        QTest::newRow("U 60") << 9 << 0;
        QTest::newRow("U 300 mV") << 11 << 0;
        QTest::newRow("1-Wire") << 15 << 0;
        QTest::newRow("U 12 kept") << 8 << 8;
    }
    void reproductionReplacesSignal()
    {
        QFETCH(int, signal);
        QFETCH(int, after);
        SettingsChPrime *m = prime();
        m->prMode->setValue(0);
        m->prConfigMode->setValue(0);
        m->updateSignalList();
        // Selected while the measurement list is in force, since that list still contains the
        // signal. The replacement is due at the second updateSignalList(), after the change of
        // mode.
        m->prSignal->setValue(uchar(signal));
        m->prMode->setValue(1);
        m->updateSignalList();
        QCOMPARE(int(m->prSignal->value()), after);
    }

    // Interval, units and the range of the reproduced value.
    void interval_data()
    {
        QTest::addColumn<int>("active");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("unit");
        // The rows pass plain literals; Qt Test converts them to QString as UTF-8, which the
        // Cyrillic units and the degree sign need.
        QTest::addColumn<QString>("unitText");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::newRow("measure U 78 mV") << 1 << 0 << 10 << 2 << "мВ" << -78.0 << 78.0;
        QTest::newRow("measure I 100") << 1 << 0 << 7 << 1 << "мА" << -100.0 << 100.0;
        QTest::newRow("measure U 60") << 1 << 0 << 9 << 3 << "В" << 0.0 << 60.0;
        QTest::newRow("measure R 4000") << 1 << 0 << 3 << 5 << "Ом" << 0.0 << 4000.0;
        QTest::newRow("measure F") << 1 << 0 << 13 << 6 << "Гц" << 0.0 << 50000.0;
        // A count has no unit: code 0 with a single space as its text, not an empty string.
        QTest::newRow("measure counter") << 1 << 0 << 14 << 0 << " " << 0.0 << 10000000.0;
        QTest::newRow("measure 1-Wire") << 1 << 0 << 15 << 4 << "°C" << -55.0 << 125.0;
        QTest::newRow("reproduce U mV") << 1 << 1 << 10 << 2 << "мВ" << -100.0 << 1000.0;
        // The interval depends on the direction as well as on the signal: 0 to 25 mA reproduced,
        // but -25 to 25 mA measured.
        QTest::newRow("reproduce I 25") << 1 << 1 << 6 << 1 << "мА" << 0.0 << 25.0;
        QTest::newRow("reproduce F") << 1 << 1 << 13 << 6 << "Гц" << 0.03 << 50000.0;
        QTest::newRow("reproduce pulses") << 1 << 1 << 14 << 0 << " " << 1.0 << 10000000.0;
        // With the channel off a current signal still updates the interval; other signals leave it
        // alone, see offKeepsInterval().
        QTest::newRow("off, I 100 still") << 0 << 0 << 7 << 1 << "мА" << -100.0 << 100.0;
        QTest::newRow("off, I 25 still") << 0 << 0 << 6 << 1 << "мА" << -25.0 << 25.0;
        QTest::newRow("measure R 500") << 1 << 0 << 2 << 5 << "Ом" << 0.0 << 500.0;
        QTest::newRow("measure I 25") << 1 << 0 << 6 << 1 << "мА" << -25.0 << 25.0;
        QTest::newRow("measure U 12") << 1 << 0 << 8 << 3 << "В" << 0.0 << 12.0;
        QTest::newRow("measure U 300 mV") << 1 << 0 << 11 << 2 << "мВ" << -300.0 << 300.0;
        QTest::newRow("reproduce R 500") << 1 << 1 << 2 << 5 << "Ом" << 0.0 << 500.0;
        QTest::newRow("reproduce R 4000") << 1 << 1 << 3 << 5 << "Ом" << 0.0 << 4000.0;
        QTest::newRow("reproduce U 12") << 1 << 1 << 8 << 3 << "В" << 0.0 << 12.0;
    }
    void interval()
    {
        QFETCH(int, active);
        QFETCH(int, mode);
        QFETCH(int, signal);
        QFETCH(int, unit);
        QFETCH(QString, unitText);
        QFETCH(double, lo);
        QFETCH(double, hi);
        SettingsChPrime *m = prime();
        m->prConfigMode->setValue(0);
        m->prActive->setValue(uchar(active));
        m->prMode->setValue(uchar(mode));
        m->prSignal->setValue(uchar(signal));
        // The range left by the previous row could limit the value, so it is opened wide first.
        // That lets -1e8 stand below the lower limit of every row until updateInterval() pulls it
        // in.
        m->prValueEmul->setRange(-1e9, 1e9);
        m->prValueEmul->setValue(-1e8);
        // Created after the parameters are set, so the count covers updateInterval() alone.
        QSignalSpy spy(m, &SettingsChPrime::signalIntervalChanged);
        m->updateInterval();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(int(m->intervalUnit()), unit);
        QCOMPARE(m->intervalUnitText(), unitText);
        QCOMPARE(m->prValueEmul->minimum(), lo);
        QCOMPARE(m->prValueEmul->maximum(), hi);
        // The reproduced value is clamped into the interval.
        QCOMPARE(m->prValueEmul->value(), lo);
    }

    // With the channel off and no current measured, nothing changes.
    void offKeepsInterval()
    {
        SettingsChPrime *m = prime();
        m->prActive->setValue(1);
        m->prMode->setValue(0);
        m->prSignal->setValue(8);
        m->updateInterval();
        m->prActive->setValue(0);
        // Signal 10 would bring the unit мВ. Because the channel is off and this is not a current,
        // the В of signal 8 has to survive and no signal may be sent.
        m->prSignal->setValue(10);
        QSignalSpy spy(m, &SettingsChPrime::signalIntervalChanged);
        m->updateInterval();
        QCOMPARE(spy.count(), 0);
        QCOMPARE(m->intervalUnitText(), QStringLiteral("В"));
    }

    // Thermometer and thermocouple intervals come from the converters.
    void temperatureIntervals()
    {
        SettingsChPrime *m = prime();
        m->prActive->setValue(1);
        m->prMode->setValue(0);
        m->prSignal->setValue(0);
        m->prUscTs->setValue(2);
        m->updateInterval();
        // Two units live side by side: the interval is in °C (4), while the signal behind it is a
        // resistance in Ω (5).
        QCOMPARE(int(m->intervalUnit()), 4);
        QCOMPARE(int(m->signalUnit()), 5);
        // The expected limits are read from the converter itself, so the test checks that they are
        // carried over, not their figures.
        QCOMPARE(m->prValueEmul->minimum(), double(RtdNsx::instance()->temperatureMin()));
        QCOMPARE(m->prValueEmul->maximum(), double(RtdNsx::instance()->temperatureMax()));
        m->prSignal->setValue(1);
        m->prUscTp->setValue(5);
        m->prUscShift->setValue(0);
        m->updateInterval();
        // For a thermocouple the signal behind the temperature is a voltage in mV.
        QCOMPARE(int(m->signalUnit()), 2);
        QCOMPARE(m->signalUnitText(), QStringLiteral("мВ"));
        QVERIFY(m->prValueEmul->maximum() > 1000);
    }

    // Reproduction with the calibration option gives the 100 mA current range.
    void calibrationCurrent()
    {
        SettingsChPrime *m = prime();
        m->prActive->setValue(1);
        m->prMode->setValue(1);
        m->prSignal->setValue(6);
        StartOptions::instance().calibration = true;
        m->updateInterval();
        // Switched off before the check, because a failed QCOMPARE leaves the function at once and
        // the option, being global, would stay on for the later tests.
        StartOptions::instance().calibration = false;
        QCOMPARE(m->prValueEmul->maximum(), 100.0);
        // The option is read when the interval is updated, so a second update is needed to return
        // to 25 mA.
        m->updateInterval();
        QCOMPARE(m->prValueEmul->maximum(), 25.0);
    }

    // The unified signal shows the scale's physical quantity.
    void unifiedInterval()
    {
        SettingsChPrime *m = prime();
        m->prActive->setValue(1);
        m->prMode->setValue(1);
        m->prSignal->setValue(12);
        m->updateSignalList();
        // Input units 1 are mA, so the scale maps 4 ... 20 mA to 0 ... 1600 кПа.
        m->stPrime->prInpUnits->setValue(1);
        m->stPrime->applySignalType();
        m->stPrime->prInpLevelLo->setValue(4);
        m->stPrime->prInpLevelHi->setValue(20);
        m->stPrime->prOutLevelLo->setValue(0);
        m->stPrime->prOutLevelHi->setValue(1600);
        m->stPrime->prOutUnitsTxt->setString(QStringLiteral("кПа"));
        m->updateInterval();
        // The quantity is free text from the scale, so the unit code is 0 and the text carries the
        // meaning.
        QCOMPARE(int(m->intervalUnit()), 0);
        QCOMPARE(m->intervalUnitText(), QStringLiteral("кПа"));
        QCOMPARE(m->prValueEmul->maximum(), 1600.0);
        // The electrical side keeps its own unit, mA, although the interval is shown in кПа.
        QCOMPARE(int(m->signalUnit()), 1);
        // ratio 16 / 1600 = 0.01: k = -2, and 4 - 2 = 2 decimals.
        QCOMPARE(m->computeDecimals(), 2);
        QCOMPARE(m->displayDecimals(), 2);
    }

    void decimals_data()
    {
        // The column own is 6 in every row, a number computeDecimals() does not return in these
        // rows, so 6 in the last column means that the user's setting was used.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("signal");
        QTest::addColumn<double>("emul");
        QTest::addColumn<int>("own");
        QTest::addColumn<int>("computed");
        QTest::addColumn<int>("shown");
        QTest::newRow("rep R 4000") << 1 << 3 << 0.0 << 6 << 2 << 2;
        QTest::newRow("rep I 25") << 1 << 6 << 0.0 << 6 << 4 << 4;
        QTest::newRow("rep U 12") << 1 << 8 << 0.0 << 6 << 5 << 5;
        QTest::newRow("rep R 500") << 1 << 2 << 0.0 << 6 << 3 << 3;
        // The decimals of a reproduced frequency fall as the value grows: 3 at 499, 2 from 500, 1
        // at 5000.
        QTest::newRow("rep F 499") << 1 << 13 << 499.0 << 6 << 3 << 3;
        QTest::newRow("rep F 500") << 1 << 13 << 500.0 << 6 << 2 << 2;
        QTest::newRow("rep F 5000") << 1 << 13 << 5000.0 << 6 << 1 << 1;
        // -1 means that no number could be computed, and the user's setting is shown instead.
        QTest::newRow("rep thermometer") << 1 << 0 << 0.0 << 6 << -1 << 6;
        QTest::newRow("rep pulses") << 1 << 14 << 5.0 << 6 << 0 << 0;
        QTest::newRow("measure counter") << 0 << 14 << 0.0 << 6 << 0 << 0;
        // When measuring, the computed 5 does not override the user's 6; the counter in the row
        // above still shows whole numbers.
        QTest::newRow("measure keeps own") << 0 << 8 << 0.0 << 6 << 5 << 6;
    }
    void decimals()
    {
        QFETCH(int, mode);
        QFETCH(int, signal);
        QFETCH(double, emul);
        QFETCH(int, own);
        QFETCH(int, computed);
        QFETCH(int, shown);
        SettingsChPrime *m = prime();
        m->prMode->setValue(uchar(mode));
        m->prSignal->setValue(uchar(signal));
        // Opened wide so that the frequencies of the rows are accepted whatever interval an
        // earlier test left.
        m->prValueEmul->setRange(-1e9, 1e9);
        m->prValueEmul->setValue(emul);
        m->prDisplayDecimals->setValue(uchar(own));
        QCOMPARE(m->computeDecimals(), computed);
        QCOMPARE(m->displayDecimals(), shown);
    }

    // R0 and the coefficient A of the thermometer types.
    void thermometerData_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("shift");
        QTest::addColumn<double>("r0");
        QTest::addColumn<double>("a");
        // The shift is added to the nominal resistance: 100 + 0.1 = 100.1.
        QTest::newRow("Pt100 shifted") << 2 << 0.1 << 100.1 << 0.0039083;
        QTest::newRow("Pt1000") << 0 << 0.0 << 1000.0 << 0.0039083;
        QTest::newRow("46P") << 5 << 0.0 << 46.0 << 0.003969;
        // For copper the coefficient follows from the ratio in the name: (1.426 - 1) / 100 =
        // 0.00426.
        QTest::newRow("53M 1,426") << 9 << 0.0 << 53.0 << 0.00426;
        QTest::newRow("50M 1,428") << 11 << -1.0 << 49.0 << 0.00428;
        QTest::newRow("Ni500") << 14 << 0.0 << 500.0 << 0.0054963;
        QTest::newRow("Ni100") << 15 << 0.0 << 100.0 << 0.0054963;
    }
    void thermometerData()
    {
        QFETCH(int, type);
        QFETCH(double, shift);
        QFETCH(double, r0);
        QFETCH(double, a);
        SettingsChPrime *m = prime();
        m->prUscTs->setValue(uchar(type));
        m->prR0Shift->setValue(shift);
        QCOMPARE(m->nominalR0(), r0);
        QCOMPARE(double(m->coefficientA()), a);
        // The shift stays in the shared object, so it is taken back for the tests that follow.
        m->prR0Shift->setValue(0);
    }

    // Resistance by the standard: Pt100 (IEC 60751) at 100 °C is 138.5055 Ω.
    void resistance()
    {
        SettingsChPrime *m = prime();
        m->prUscTs->setValue(2);
        m->prR0Shift->setValue(0);
        // 100 * (1 + 0.0039083 * 100 - 5.775e-7 * 100²) = 100 * 1.385055 = 138.5055.
        QVERIFY(std::fabs(double(m->resistanceAt(100)) - 138.5055) < 1e-3);
        m->prUscTs->setValue(16);
        // Type 16 has no fixed R0; it comes from the converter's own parameter.
        RtdNsx::instance()->prR0->setValue(200);
        QCOMPARE(m->nominalR0(), 200.0);
        // A code outside the list gives 0 for both R0 and the resistance, not the 200 of the type
        // selected before.
        m->prUscTs->setValue(18);
        QCOMPARE(m->nominalR0(), 0.0);
        QCOMPARE(double(m->resistanceAt(100)), 0.0);
    }

    // A polled state right after the user's stop is ignored until the write is done.
    void counterState()
    {
        SettingsChPrime *m = prime();
        // The spy counts changes that come from polling; the user's own command below does not add
        // to it.
        QSignalSpy spy(m, &SettingsChPrime::signalFrqSetActiveState);
        m->onCounterStatePolled(1);
        QCOMPARE(spy.count(), 1);
        QVERIFY(m->counterState());

        // The user's stop (no driver exists in this test, so nothing is sent).
        m->setCounterState(0);
        QCOMPARE(int(m->prCounterState->value()), 0);
        // From the command until markCounterStateWritten() the channel is not ready, and polled
        // states are dropped because they may predate the command.
        QVERIFY(!m->counterStateReady());
        m->onCounterStatePolled(1);
        QCOMPARE(spy.count(), 1);
        m->markCounterStateWritten();
        // The poll agrees with the state already held, so no change is reported even though polls
        // count again.
        m->onCounterStatePolled(0);
        QCOMPARE(spy.count(), 1);
        m->onCounterStatePolled(1);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.last().at(0).toBool(), true);
    }

    // From the driver's thread the reports arrive queued and in order: a poll
    // taken before the write is done never flips the state back.
    void counterStateFromWorker()
    {
        SettingsChPrime *m = prime();
        // Brings the object to a known start, ready and stopped, since the previous test left the
        // counter running. The spy is created afterwards so that this step is not counted.
        m->markCounterStateWritten();
        m->onCounterStatePolled(0);
        QSignalSpy spy(m, &SettingsChPrime::signalFrqSetActiveState);
        m->setCounterState(1);
        // Plays the driver's thread. The first poll must be dropped, the write then makes the
        // channel ready, and the second poll matches the state 1. If the write were handled first,
        // the stale 0 would flip the state and the count would become 2.
        QThread *worker = QThread::create([m] {
            m->onCounterStatePolled(0); // taken before the write
            m->markCounterStateWritten();
            m->onCounterStatePolled(1);
        });
        worker->start();
        // Waiting does not process this thread's events, so after the worker has ended its reports
        // are still queued here.
        QVERIFY(worker->wait(5000));
        delete worker;
        // Nothing has been delivered yet, which shows that the calls did not act directly in the
        // worker's thread.
        QCOMPARE(spy.count(), 0);
        // Delivers the queued reports in the order in which they were posted.
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 0);
        QVERIFY(m->counterState());
        QVERIFY(m->counterStateReady());
    }
};

QTEST_MAIN(TestSettingsChannels)
#include "tst_SettingsChannels.moc"
