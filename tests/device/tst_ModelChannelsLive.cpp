// The live channel table fed by the calibrator driver's poll of the simulator.
// The driver's signals come from its worker thread: they are recorded queued
// (TestSupport::QueuedSpy) in this thread.

#include "ChannelsFixture.h"

#include "Source/Protocols/Modbus/NavuSimProcess.h"
#include "device/ModbusHandler.h"
#include "device/ModelChannelsStatistics.h"
#include "framework/HStatusBar.h"
#include "framework/Settings.h"
#include "framework/Timing.h"
#include "metrology/TcExpData.h"
#include "metrology/ThermocoupleNsx.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

using namespace ChannelsFixture;

namespace {
ModelChannels *table()
{
    return ModelChannels::instance();
}
} // namespace

class TestModelChannelsLive : public QObject {
    Q_OBJECT

private:
    NavuSimProcess m_sim;
    ModbusHandler *m_driver = nullptr;
    ChannelStatistics *m_stats = nullptr;

    // Waits for `n` more table updates.
    bool waitUpdates(int n, int timeoutMs = 8000)
    {
        QSignalSpy spy(table(), &ModelChannels::signalDataUpdate);
        return TestSupport::waitFor([&] { return spy.count() >= n; }, timeoutMs);
    }

    // Hands the settings changed here to the driver, as the pages do after an
    // edit, and waits until every poll that follows uses them. The first update
    // seen may be one a finished poll queued before the hand-over, so the poll
    // that had begun with the old settings ends only by the second. That poll
    // may still be waiting out the longest period (30 s) at the current clock,
    // begun under an earlier case's settings.
    bool publish()
    {
        control()->publishSettings();
        return waitUpdates(2, 8000 + Timing::ms(30000));
    }

    // Waits for table updates until pred() holds after one of them.
    bool waitUntil(const std::function<bool()> &pred, int timeoutMs = 8000)
    {
        QSignalSpy spy(table(), &ModelChannels::signalDataUpdate);
        int seen = 0;
        return TestSupport::waitFor(
            [&] {
                if (spy.count() == seen)
                    return false;
                seen = spy.count();
                return pred();
            },
            timeoutMs);
    }

private slots:
    void initTestCase()
    {
        Timing::setScale(0.02);
        Settings::create(nullptr);
        GlobalTexts::create();
        DeviceNavu::create();
        // The driver first: the control model attaches to it when created.
        ModbusHandler::create(nullptr);
        createAll();
        QVERIFY(m_sim.start(
            {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--mode"), QStringLiteral("5")}));
        m_driver = ModbusHandler::instance();
        m_driver->setDevice(device());
        m_driver->setMode(0);
        m_driver->setTcpSettings({QStringLiteral("127.0.0.1"), m_sim.port()});
        m_stats = new ChannelStatistics(table());
        m_driver->start();
        QVERIFY(m_driver->requestAction(ModbusHandler::actConnect));
        QVERIFY(TestSupport::waitFor([&] { return device()->isConnected() && m_driver->nextAction() == 0; },
                                     8000));
        QVERIFY(waitUpdates(1));
        table()->updateModelDataList();
    }

    void cleanupTestCase()
    {
        if (m_driver)
            m_driver->stopAndWait();
        delete m_stats;
        delete m_driver;
        m_sim.stop();
        delete Settings::instance();
    }

    // The poll fills the channels with moving values and valid statuses.
    void movingValues()
    {
        QCOMPARE(table()->shownChannels(), (QList<int>{0, 2}));
        QVERIFY(waitUpdates(1));
        const double first = table()->channelValue(0).value;
        QVERIFY(waitUpdates(2));
        const ChannelValue v = table()->channelValue(0);
        QVERIFY(v.active);
        QCOMPARE(int(v.status), 0);
        QVERIFY(v.value >= 4 && v.value <= 20);
        QVERIFY(v.value != first);
        const QString text = table()->index(0, 1).data().toString();
        QVERIFY2(!text.isEmpty() && text.at(0).isDigit(), qPrintable(text));
        // The instrument temperature row is always active.
        const double t = table()->channelValue(8).value;
        QVERIFY2(t > 35 && t < 38, qPrintable(QString::number(t)));
    }

    // The statistics columns follow the readings.
    void statistics()
    {
        m_stats->clear();
        QVERIFY(waitUpdates(6));
        QVERIFY(m_stats->sampleCount(0) >= 5);
        const ChannelRow &row = table()->channelRow(0);
        QVERIFY(row.minimum < row.maximum);
        QVERIFY(row.average >= row.minimum && row.average <= row.maximum);
        QVERIFY(row.deviation > 0);
        QVERIFY(!table()->index(0, 2).data().toString().isEmpty());
        QVERIFY(!table()->index(0, 5).data().toString().isEmpty());
        // Inactive channels gather nothing.
        QCOMPARE(m_stats->sampleCount(4), 0);
        QVERIFY(std::isnan(table()->channelRow(4).average));
    }

    // The external 1-Wire sensors are read one by one in the all-sensors mode.
    void externalSensorsMain()
    {
        prime()->prActive->setValue(1);
        prime()->prSignal->setValue(15);
        prime()->prOneWireReadMode->setValue(1);
        QVERIFY(publish());
        QVERIFY(waitUntil([] { return std::fabs(table()->channelValue(18).value - 34) <= 0.25; }));
        table()->updateModelDataList();
        QCOMPARE(table()->shownChannels(), (QList<int>{0, 2, 14, 15, 16, 17, 18}));
        for (int k = 0; k < 5; ++k) {
            const ChannelValue v = table()->channelValue(14 + k);
            QVERIFY(v.active);
            QCOMPARE(int(v.status), 0);
            QCOMPARE(int(v.unit), 4);
            QVERIFY2(std::fabs(v.value - (30 + k)) <= 0.25, qPrintable(QString::number(v.value)));
        }
    }

    // The table shows one poll at every moment: its live block and the sensors
    // it read just after, however far the driver has polled on while this
    // thread was busy, and not the next poll's live block before its sensors
    // have come. The main channel's value only rises here and each sensor
    // reads it plus its own offset at the moment of its read, so no sensor
    // shown can read an older main value than the one shown beside it.
    void updateShowsOnePoll()
    {
        const double offsets[5] = {0.5, 1.5, -2.5, 3.5, -4.5};
        bool set = true;
        for (int k = 0; k < 5; ++k)
            set = set && m_sim.control(QStringLiteral("sensor %1 %2 0 0").arg(k).arg(offsets[k]));
        QVERIFY(set && m_sim.control(QStringLiteral("live 92 100")));
        QVERIFY(waitUntil([] { return table()->channelValue(2).value == 100; }));
        QString wrong;
        auto check = [&] {
            const ChannelValue main = table()->channelValue(2);
            for (int k = 0; k < 5; ++k) {
                const ChannelValue v = table()->channelValue(14 + k);
                if (main.status != 0 || (v.status == 0 && v.value - offsets[k] < main.value - 1e-9))
                    wrong += QStringLiteral("sensor %1 reads %2 beside %3 (status %4/%5)\n")
                                 .arg(k)
                                 .arg(v.value)
                                 .arg(main.value)
                                 .arg(main.status)
                                 .arg(v.status);
            }
        };
        int updates = 0;
        const QMetaObject::Connection atUpdate = connect(table(), &ModelChannels::signalDataUpdate, this, [&] {
            ++updates;
            check();
        });
        // This thread is busy for several periods at each step; the driver's
        // updates wait in its queue.
        for (int step = 1; step <= 6; ++step) {
            QVERIFY(m_sim.control(QStringLiteral("live 92 %1").arg(100 + 10 * step)));
            QThread::msleep(100);
        }
        const bool drained = waitUntil([] { return table()->channelValue(2).value == 160; });
        // Then free: the table is looked at between any two events.
        QElapsedTimer free;
        free.start();
        for (int step = 7; free.elapsed() < 1500; ++step) {
            QVERIFY(m_sim.control(QStringLiteral("live 92 %1").arg(100 + 10 * step)));
            for (int turn = 0; turn < 20; ++turn) {
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                check();
                QThread::usleep(500);
            }
        }
        disconnect(atUpdate);

        // A read of the settings brings a live block of its own, read after
        // the last poll's sensors: none of them is shown beside it, whenever
        // the table is looked at. (The value moves just before the read; a
        // poll seldom comes between.)
        Settings::instance()->pollPeriod->setValue(2);
        QVERIFY(publish());
        QVERIFY(m_sim.control(QStringLiteral("live 92 100000")));
        const QMetaObject::Connection atChange = connect(table(), &ModelChannels::dataChanged, this, check);
        TestSupport::QueuedSpy finished(m_driver, &ModbusHandler::signalActionFinished);
        const bool read = m_driver->requestAction(ModbusHandler::actMeasureReadSettings) &&
                          finished.waitForFirst(int(ModbusHandler::actMeasureReadSettings), 15000) &&
                          waitUntil([] { return table()->channelValue(14).status == 0; });
        disconnect(atChange);
        const double mainAfter = table()->channelValue(2).value;
        Settings::instance()->pollPeriod->setValue(0);
        m_driver->refreshSettings();
        QVERIFY(read);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QCOMPARE(mainAfter, 100000.0);

        for (int k = 0; k < 5; ++k)
            QVERIFY(m_sim.control(QStringLiteral("sensor %1 off").arg(k)));
        QVERIFY(m_sim.control(QStringLiteral("live 92 off")));
        QVERIFY(drained);
        QVERIFY(updates > 1);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    void externalSensorsAux()
    {
        prime()->prActive->setValue(0);
        aux()->prActive->setValue(1);
        aux()->prSignal->setValue(5);
        aux()->prOneWireReadMode->setValue(1);
        QVERIFY(publish());
        QVERIFY(waitUntil([] { return table()->channelValue(17).status == 4; }));
        table()->updateModelDataList();
        // Sensors 4 and 5 are not on the auxiliary channel.
        QCOMPARE(table()->channelValue(14).status, uchar(0));
        QVERIFY(std::fabs(table()->channelValue(14).value - 20) <= 0.25);
        QCOMPARE(table()->channelValue(17).status, uchar(4));
        const int row = table()->shownChannels().indexOf(17);
        QVERIFY(row >= 0);
        QCOMPARE(table()->index(row, 1).data().toString(), QStringLiteral("Нет связи"));
        aux()->prActive->setValue(0);
        aux()->prOneWireReadMode->setValue(0);
        QVERIFY(publish());
    }

    // One poll with the external sensors shown: the live block, the sensor
    // block, the sensors' names (the calibrator's four), then each of the five
    // sensors selected and read, and the names again.
    void pollTranscript()
    {
        prime()->prActive->setValue(1);
        prime()->prSignal->setValue(15);
        prime()->prOneWireReadMode->setValue(1);
        QVERIFY(publish());
        const int mark = m_sim.log().size();
        QVERIFY(waitUpdates(2));
        const QStringList log = m_sim.logSince(mark);
        QStringList poll;
        QStringList names{QStringLiteral("3 1421 18 ok")};
        for (int i = 0; i < 4; ++i)
            names << QStringLiteral("16 1422 1 ok") << QStringLiteral("3 1421 18 ok");
        poll << QStringLiteral("4 80 57 ok") << QStringLiteral("4 144 11 ok") << names;
        // Each sensor's block is followed by the chooser read back.
        for (int i = 0; i < 5; ++i)
            poll << QStringLiteral("16 1025 1 ok") << QStringLiteral("4 144 11 ok")
                 << QStringLiteral("3 1025 1 ok");
        poll << names;
        const int at = log.indexOf(poll.first());
        QVERIFY(at >= 0);
        QVERIFY2(log.mid(at, poll.size()) == poll, qPrintable(log.join(QLatin1Char('|'))));

        // Twelve sensors reported: the ten places the table has are read, no more.
        QVERIFY(m_sim.control(QStringLiteral("set I 144 0x0C0C")));
        QVERIFY(waitUpdates(2));
        const int mark12 = m_sim.log().size();
        // One whole poll: from its live block to the next poll's.
        QStringList log12;
        int first = -1;
        int next = -1;
        QVERIFY(TestSupport::waitFor(
            [&] {
                log12 = m_sim.logSince(mark12);
                first = log12.indexOf(QStringLiteral("4 80 57 ok"));
                next = log12.indexOf(QStringLiteral("4 80 57 ok"), first + 1);
                return first >= 0 && next > first;
            },
            20000));
        QCOMPARE(log12.mid(first, next - first).count(QStringLiteral("16 1025 1 ok")), 10);
        QVERIFY(m_sim.control(QStringLiteral("set I 144 0x0503")));

        // Without them only the live block is read.
        prime()->prOneWireReadMode->setValue(0);
        QVERIFY(publish());
        const int mark2 = m_sim.log().size();
        QVERIFY(waitUpdates(2));
        for (const QString &line : m_sim.logSince(mark2))
            QVERIFY2(!line.startsWith(QLatin1String("4 144")) && !line.contains(QLatin1String(" 1025 ")),
                     qPrintable(line));
        prime()->prSignal->setValue(0);
        QVERIFY(publish());
    }

    // The user thermocouple table goes out with the measurement settings of a
    // thermocouple channel: two intervals of three points and four items.
    void thermocoupleUpload()
    {
        TcExpData *tc = ThermocoupleNsx::instance()->tcExp();
        tc->prIntervalCount->setValue(2);
        tc->setIntervalCount(2);
        for (TcExpInterval *in : qAsConst(tc->activeIntervals)) {
            in->prItemsCount->setValue(3);
            in->setItemsCount(3);
        }
        tc->prItemsCount->setValue(4);
        tc->setItemsCount(4);
        QCOMPARE(tc->activeIntervals.size(), 2);
        QCOMPARE(tc->activeItems.size(), 4);
        tc->activeIntervals.at(1)->prSignalHi->setValue(12.5);
        tc->activeItems.at(3)->prCoeff->setValue(-0.25);

        prime()->prActive->setValue(1);
        prime()->prMode->setValue(0);
        prime()->prSignal->setValue(1);
        control()->storeAll();
        const int mark = m_sim.log().size();
        TestSupport::QueuedSpy finished(m_driver, &ModbusHandler::signalActionFinished);
        TestSupport::QueuedSpy readBack(m_driver, &ModbusHandler::signalThermocoupleTableRead);
        QVERIFY(m_driver->requestAction(ModbusHandler::actMeasureWriteSettings));
        QVERIFY(finished.waitForFirst(int(ModbusHandler::actMeasureWriteSettings)));
        QStringList writes;
        for (const QString &line : m_sim.logSince(mark)) {
            const QStringList w = line.split(QLatin1Char(' '));
            if (w.size() == 4 && w.at(0) == QLatin1String("16") && w.at(1).toInt() >= 1440 &&
                w.at(1).toInt() <= 1485)
                writes << w.at(1) + QLatin1Char(' ') + w.at(2);
        }
        QStringList expected{QStringLiteral("1440 1")};
        for (int i = 0; i < 2; ++i) {
            expected << QStringLiteral("1441 1") << QStringLiteral("1442 16") << QStringLiteral("1458 1");
            for (int j = 0; j < 3; ++j)
                expected << QStringLiteral("1459 1") << QStringLiteral("1460 12");
        }
        expected << QStringLiteral("1472 1");
        for (int k = 0; k < 4; ++k)
            expected << QStringLiteral("1473 1") << QStringLiteral("1474 12");
        QCOMPARE(writes, expected);
        // The settings read that follows brings the table back from the calibrator.
        QVERIFY(TestSupport::waitFor([&] { return !readBack.isEmpty(); }, TestSupport::loadedMs(8000)));
        const ThermocoupleTableImage t = readBack.last().at(0).value<ThermocoupleTableImage>();
        QCOMPARE(t.intervals.size(), 2);
        QCOMPARE(t.intervals.at(1).signalHigh, 12.5);
        QCOMPARE(t.items.size(), 4);
        QCOMPARE(t.items.at(3).coefficient, -0.25);
        prime()->prSignal->setValue(0);
        QVERIFY(publish());
    }

    // A settings read takes the calibrator's table into the shared table.
    void thermocoupleReadBack()
    {
        TcExpData *tc = ThermocoupleNsx::instance()->tcExp();
        tc->setIntervalCount(1);
        tc->setItemsCount(7);
        tc->allIntervals.at(1)->prSignalHi->setValue(0);
        tc->allItems.at(3)->prCoeff->setValue(0);
        TestSupport::QueuedSpy finished(m_driver, &ModbusHandler::signalActionFinished);
        QVERIFY(m_driver->requestAction(ModbusHandler::actMeasureReadSettings));
        QVERIFY(finished.waitForFirst(int(ModbusHandler::actMeasureReadSettings)));
        // The table arrives queued in this thread.
        QTRY_COMPARE_WITH_TIMEOUT(tc->activeIntervals.size(), 2, TestSupport::loadedMs(5000));
        QCOMPARE(tc->prIntervalCount->value(), 2);
        QCOMPARE(tc->activeIntervals.at(0)->activeItems.size(), 3);
        QCOMPARE(tc->activeIntervals.at(1)->prSignalHi->value(), 12.5);
        QCOMPARE(tc->activeItems.size(), 4);
        QCOMPARE(tc->activeItems.at(3)->prCoeff->value(), -0.25);
    }

    // A request queued while the poll waits out its period is taken at once.
    void requestEndsTheWait()
    {
        // A slower clock for this case: the 30 s period becomes 6 s, far longer
        // than a busy machine needs to take the request up.
        const double scale = Timing::scale();
        Timing::setScale(0.2);
        Settings::instance()->pollPeriod->setValue(4);
        const bool published = publish();
        TestSupport::QueuedSpy finished(m_driver, &ModbusHandler::signalActionFinished);
        QElapsedTimer timer;
        timer.start();
        const bool requested = m_driver->requestAction(ModbusHandler::actReadStatus);
        const bool done = finished.waitForFirst(int(ModbusHandler::actReadStatus), 10000);
        const qint64 took = timer.elapsed();
        Settings::instance()->pollPeriod->setValue(0);
        m_driver->refreshSettings();
        Timing::setScale(scale);
        QVERIFY(published && requested && done);
        QVERIFY2(took < 3000, qPrintable(QString::number(took)));
    }

    // A poll without an answer is silence at once: the values are no value
    // (nothing older than the last pass is shown or taken) until the
    // calibrator answers again, at the next answered poll.
    void silenceAtTheFirstFailedPoll()
    {
        const double scale = Timing::scale();
        Timing::setScale(0.2);
        Settings::instance()->pollPeriod->setValue(3);
        const bool published = publish();
        TestSupport::QueuedSpy answering(device(), &DeviceNavu::signalAnsweringChanged);
        const int mark = m_sim.log().size();
        // One poll fails, the next is answered.
        const bool brief = m_sim.control(QStringLiteral("exception 4 4 4")); // one poll with its retries
        const bool silent = answering.waitForFirst(false, 15000);
        const QString text = table()->index(0, 1).data().toString();
        const ChannelValue v = table()->channelValue(0);
        const bool back = answering.waitForFirst(true, 15000);
        const QStringList log = m_sim.logSince(mark);
        const int failed = log.indexOf(QStringLiteral("4 80 57 exception:4"));

        // An action the calibrator answers (function 03) is an answer; the poll
        // failing makes it silent again.
        answering.clear();
        const bool failing = m_sim.control(QStringLiteral("exception 4 -1 4"));
        const bool silentAgain = answering.waitForFirst(false, 15000);
        answering.clear();
        const bool actionAnswered = m_driver->requestAction(ModbusHandler::actReadDateTime) &&
                                    answering.waitForFirst(true, 15000) &&
                                    answering.waitForFirst(false, 15000);
        answering.clear();
        const bool cleared = m_sim.control(QStringLiteral("clear"));
        const bool backAgain = answering.waitForFirst(true, 15000) && device()->isAnswering();
        Settings::instance()->pollPeriod->setValue(0);
        m_driver->refreshSettings();
        Timing::setScale(scale);

        QVERIFY(published && brief);
        QVERIFY(silent);
        QCOMPARE(text, QStringLiteral("-"));
        QCOMPARE(int(v.status), 4);
        QVERIFY(std::isnan(v.value));
        QVERIFY(back);
        QVERIFY(failed >= 0);
        QVERIFY(failing && silentAgain);
        QVERIFY(actionAnswered);
        QVERIFY(device()->isConnected());
        QVERIFY(cleared && backAgain);
        QVERIFY(waitUntil([&] { return table()->index(0, 1).data().toString().at(0).isDigit(); }));
    }

    // A request of the calibrator's left unanswered makes the live values old
    // and the calibrator not answering, whichever request it was; an action
    // answered meanwhile makes it answering again, but its old values stay no
    // value until a whole poll is answered.
    void unansweredRequestMakesValuesOld_data()
    {
        QTest::addColumn<bool>("sensors");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("actionBetween");
        // The live block (function 04) answered, the sensors' names and chooser
        // (function 03) not: the pass never ends whole.
        QTest::newRow("sensor pass unanswered") << true << QStringLiteral("silence -1 3") << false;
        QTest::newRow("poll unanswered, an action answered")
            << false << QStringLiteral("silence -1 4") << true;
    }
    void unansweredRequestMakesValuesOld()
    {
        QFETCH(bool, sensors);
        QFETCH(QString, fault);
        QFETCH(bool, actionBetween);
        const double scale = Timing::scale();
        Timing::setScale(0.2);
        Settings::instance()->pollPeriod->setValue(3);
        const int active = int(prime()->prActive->value());
        const int signal = int(prime()->prSignal->value());
        const int readMode = int(prime()->prOneWireReadMode->value());
        if (sensors) {
            prime()->prActive->setValue(1);
            prime()->prSignal->setValue(15);
            prime()->prOneWireReadMode->setValue(1);
        }
        const bool published = publish() && waitUntil([] { return table()->channelValue(0).status == 0; });

        // What the table gives the moment the calibrator shows answering again.
        QList<int> statusWhenAnswering;
        QMetaObject::Connection seen = connect(
            device(), &DeviceNavu::signalAnsweringChanged, this,
            [&](bool answering) {
                if (answering)
                    statusWhenAnswering.append(table()->channelValue(0).status);
            },
            Qt::QueuedConnection);
        TestSupport::QueuedSpy answering(device(), &DeviceNavu::signalAnsweringChanged);
        const int mark = m_sim.mark();
        const bool faulted = m_sim.control(fault);
        const bool silent = answering.waitForFirst(false, 20000);
        // Two more polls of the live block while the fault stands.
        const bool polled = TestSupport::waitFor(
            [&] { return m_sim.logSince(mark).filter(QStringLiteral("4 80 57")).size() >= 3; }, 30000);
        const bool stillSilent = !device()->isAnswering();
        const ChannelValue during = table()->channelValue(0);
        const QString text = table()->index(0, 1).data().toString();
        bool actionAnswered = true;
        if (actionBetween) {
            answering.clear();
            actionAnswered = m_driver->requestAction(ModbusHandler::actReadDateTime) &&
                             answering.waitForFirst(true, 20000);
            QTest::qWait(50); // the queued look at the table runs
        }
        const bool cleared = m_sim.control(QStringLiteral("clear"));
        const bool back = TestSupport::waitFor([] { return device()->isAnswering(); }, 20000) &&
                          waitUntil([] { return table()->channelValue(0).status == 0; }, 20000);
        disconnect(seen);
        prime()->prActive->setValue(active);
        prime()->prSignal->setValue(signal);
        prime()->prOneWireReadMode->setValue(readMode);
        Settings::instance()->pollPeriod->setValue(0);
        m_driver->refreshSettings();
        const bool restored = publish();
        Timing::setScale(scale);

        QVERIFY(published && faulted && cleared && restored);
        QVERIFY2(silent, "the calibrator still shows answering with a request unanswered");
        QVERIFY(polled);
        QVERIFY(stillSilent);
        QCOMPARE(int(during.status), 4);
        QVERIFY(std::isnan(during.value));
        QCOMPARE(text, QStringLiteral("-"));
        QVERIFY(actionAnswered);
        if (actionBetween) {
            // The action's answer made the calibrator answering; the value read
            // before the silence was still no value then.
            QVERIFY(!statusWhenAnswering.isEmpty());
            QCOMPARE(statusWhenAnswering.first(), 4);
        }
        QVERIFY(back);
    }

    // A change of the configuration mode goes to the calibrator at once.
    void configModeChange()
    {
        prime()->prConfigMode->setValue(1);
        aux()->prActive->setValue(0);
        prime()->prActive->setValue(1);
        const int mark = m_sim.log().size();
        TestSupport::QueuedSpy finished(m_driver, &ModbusHandler::signalActionFinished);
        control()->onConfigModeChanged();
        // Rebuilt at once: the extended configuration shows both channel switches.
        QCOMPARE(control()->index(0, 0).data().toString(), QStringLiteral("Канал 1"));
        QVERIFY(finished.waitForFirst(int(ModbusHandler::actWriteConfigMode)));
        bool wrote80 = false;
        for (const QString &line : m_sim.logSince(mark))
            wrote80 = wrote80 || line.startsWith(QLatin1String("16 80 ")) ||
                      line.startsWith(QLatin1String("6 80 "));
        QVERIFY(wrote80);
        QCOMPARE(device()->blockChannelSettings.data(0), quint16(1));
        prime()->prConfigMode->setValue(0);
    }

    // With the pulse counter the polled counter state reaches the channel.
    void counterState()
    {
        prime()->prActive->setValue(1);
        prime()->prSignal->setValue(14);
        control()->publishSettings();
        prime()->markCounterStateWritten();
        QSignalSpy spy(prime(), &SettingsChPrime::signalFrqSetActiveState);
        QVERIFY(m_sim.control(QStringLiteral("set H 1518 1")));
        QVERIFY(spy.wait(TestSupport::loadedMs(5000)));
        QCOMPARE(spy.first().at(0).toBool(), true);
        QVERIFY(prime()->counterState());
        prime()->prSignal->setValue(0);
        control()->publishSettings();
    }

    // Another program moves the sensor chooser under the poll: a block read after the
    // move is dropped (the row shows no link, never the other sensor's value) and the
    // status bar says that another program polls the calibrator, until the program
    // ends. Last here: nothing after it reads a sensor.
    void chooserMovedByAnotherProgram()
    {
        prime()->prActive->setValue(1);
        prime()->prSignal->setValue(15);
        prime()->prOneWireReadMode->setValue(1);
        QVERIFY(publish());
        QVERIFY(waitUntil([] { return std::fabs(table()->channelValue(18).value - 34) <= 0.25; }));
        HStatusBar bar(nullptr);
        connect(device(), &DeviceNavu::signalSharedPollingChanged, &bar, &HStatusBar::onSharedPollingChanged);
        QVERIFY(bar.noteLabel()->text().isEmpty());

        QVERIFY(m_sim.control(QStringLiteral("chooser move")));
        auto allDropped = [] {
            for (int k = 0; k < 5; ++k) {
                const ChannelValue v = table()->channelValue(14 + k);
                if (v.status != 4 || !std::isnan(v.value))
                    return false;
            }
            return true;
        };
        QVERIFY(waitUntil(allDropped));
        QVERIFY(device()->isSharedPolling());
        table()->updateModelDataList();
        const int row = table()->shownChannels().indexOf(16);
        QVERIFY(row >= 0);
        QCOMPARE(table()->index(row, 1).data().toString(), QStringLiteral("Нет связи"));
        QTRY_VERIFY(!bar.noteLabel()->text().isEmpty());

        // The calibrator stays shared: a program that puts the chooser back
        // cannot be told from one that stopped. Polls with the chooser kept show
        // no value until the program restarts.
        QVERIFY(m_sim.control(QStringLiteral("chooser keep")));
        const int mark = m_sim.log().size();
        QVERIFY(waitUntil([&] { return m_sim.logSince(mark).count(QStringLiteral("3 1025 1 ok")) >= 15; },
                          30000));
        QVERIFY(waitUpdates(1));
        QVERIFY(allDropped());
        QVERIFY(device()->isSharedPolling());
        QCOMPARE(bar.noteLabel()->text(),
                 QStringLiteral("Калибратор опрашивает другая программа: показания 1-Wire сенсоров не "
                                "принимаются до перезапуска программы"));
    }
};

QTEST_MAIN(TestModelChannelsLive)
#include "tst_ModelChannelsLive.moc"
