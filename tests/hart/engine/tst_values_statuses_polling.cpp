// The values page's polling through the real engine against hart-sim: one pass of the
// worker refreshes the values-and-statuses data set from the device's answers.

#include "framework/Timing.h"
#include "hart/data/HartDictionary.h"
#include "hart/engine/ExternalCommandHandler.h"
#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartGroupDataValuesAndStatuses.h"
#include "hart/engine/HartHandler.h"
#include "hart/engine/HartSimProcess.h"
#include "support/TestSupport.h"

#include <QLocale>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace NavuHart;
using Set = HartGroupDataValuesAndStatuses;

namespace {

const double kScale = 0.03;

} // namespace

class TestValuesStatusesPolling : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pollingPassRefreshesTheSet();
    void bindingWhileTheWorkerReadsTheDevice();

private:
    HartSimProcess m_sim;
    HartHandler *m_engine = nullptr;
};

void TestValuesStatusesPolling::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    Timing::setScale(kScale);
    const quint16 ws = TestSupport::freeUdpPort();
    quint16 cfg;
    do
        cfg = TestSupport::freeUdpPort();
    while (cfg == ws);
    // A PX 0612/M3-H of HART 5 (no command 9): loop current 12.5 mA, PV 2500000 kPa,
    // SV 21.5 and TV -1 degC, QV 50; command 48 data byte 0 0x81, byte 3 0x02 and
    // standardized status 0 (byte 8) 0x01; command 95 counts 258, 5 and 0.
    const QStringList args{
        QStringLiteral("--device"), QStringLiteral("0:5:E4D5:000201"),
        QStringLiteral("--answer"), QStringLiteral("0:3:414800000c4a1896802041ac000020bf8000003942480000"),
        QStringLiteral("--answer"), QStringLiteral("0:48:81000002000000000100000000000000000000000000000000"),
        QStringLiteral("--answer"), QStringLiteral("0:95:010200050000"),
    };
    QVERIFY(m_sim.start(ws, cfg, args, kScale));
    ExternalCommandHandler::setPorts(cfg, ws);
    m_engine = HartHandler::create(nullptr);
    QVERIFY(m_engine->link()->isBound());
}

void TestValuesStatusesPolling::cleanupTestCase()
{
    delete m_engine;
    m_sim.stop();
}

void TestValuesStatusesPolling::pollingPassRefreshesTheSet()
{
    // The page makes the set and binds its lists on the GUI thread before polling starts.
    Set *set = Set::instance();
    TestSupport::QueuedSpy done(m_engine, &HartHandler::hartRead_values_and_statuses);
    std::atomic<bool> finished{false};
    // The device is chosen: the pass reads it (the pages ask the family of that read),
    // then polls its values.
    m_engine->onRePollDevAction(0, false);
    std::thread worker([&] {
        m_engine->flag_values_and_statuses = 1;
        m_engine->runPass();
        finished = true;
    });
    QVERIFY(TestSupport::waitFor([&] { return finished.load(); }, 60000));
    worker.join();
    QVERIFY(TestSupport::waitFor([&] { return !done.isEmpty(); }, 10000));
    QVERIFY(m_engine->isPx612m3h());
    set->adaptToDevice();

    QCOMPARE(set->prLoopCurrent->value(), 12.5);
    QCOMPARE(set->prPvValue->toString(), QStringLiteral("2500000.0000000"));
    QCOMPARE(set->prPvUnit->toString(), QString::fromUtf8("кПа"));
    QCOMPARE(set->prSvValue->value(), 21.5);
    QCOMPARE(set->prTvValue->value(), -1.0);
    QCOMPARE(set->prQvValue->value(), 50.0);
    QCOMPARE(set->prQvUnit->value(), uchar(57));
    QCOMPARE(set->prStxCount->value(), 258);
    QCOMPARE(set->prAckCount->value(), 5);
    QCOMPARE(set->prBackCount->value(), 0);
    QCOMPARE(set->prStandardStatus0Bits[0]->value(), 1);
    // PX 0612/M3-H blocks: data byte 0 bits 0 and 7, data byte 3 bit 1.
    QString byte0, byte3;
    for (int i = 0; i < 8; ++i) {
        byte0 += QString::number(set->prSpecificStatusBits[i]->value());
        byte3 += QString::number(set->prSpecificStatusBits[288 - 48 + i]->value());
    }
    QCOMPARE(byte0, QStringLiteral("10000001"));
    QCOMPARE(byte3, QStringLiteral("01000000"));
    QCOMPARE(set->prPvAssignment->items(), &HartDictionary::dualSensorAssignmentPv);
}

void TestValuesStatusesPolling::bindingWhileTheWorkerReadsTheDevice()
{
    // The page binds its lists and asks the device family on the GUI thread while the
    // worker decodes command 0 answers into the record: both read the type under the
    // record lock (the thread sanitizer build reports an unguarded read).
    Set *set = Set::instance();
    std::atomic<bool> finished{false};
    if (!m_engine->isPx612m3h()) {
        // The device read once, as the first case leaves it.
        m_engine->onRePollDevAction(0, false);
        std::thread read([&] { m_engine->runPass(); });
        QVERIFY(TestSupport::waitFor([&] { return m_engine->passesDone() > 0; }, 60000));
        read.join();
    }
    std::thread worker([&] {
        HartDeviceRecord *r = m_engine->record();
        for (int i = 0; i < 5; ++i)
            m_engine->transaction(0, r, QByteArray());
        finished = true;
    });
    bool px = true;
    while (!finished.load()) {
        set->adaptToDevice();
        px = px && m_engine->isPx612m3h(); // as the pages ask it
        QCoreApplication::processEvents(); // the link delivers the answers here
    }
    worker.join();
    set->adaptToDevice();
    QVERIFY(px);
    QCOMPARE(set->prPvAssignment->items(), &HartDictionary::dualSensorAssignmentPv);
    QCOMPARE(set->prQvAssignment->items(), &HartDictionary::dualSensorAssignmentSv);
}

QTEST_GUILESS_MAIN(TestValuesStatusesPolling)
#include "tst_values_statuses_polling.moc"
