// Fields the device read sets itself (the sensor's wiring, line resistance and Rc0 start
// values, set before the family's reads) are values only when the read they come from
// was given. A device first read whole, then read again ("Чтение") while hart-sim refuses
// the command behind the row: the row shows "-", never the read's start value.

#include "tst_hartpage_config_fixture.h"

#include <QtTest>

using namespace ConfigRig;

class TstHartPageReadOwnFields : public QObject {
    Q_OBJECT

    Rig m_rig;

    static QString device(const QString &type)
    {
        const bool seven = QStringList{"3E01", "E4D5", "E332"}.contains(type);
        return QStringLiteral("0:%1:%2:010203").arg(seven ? 7 : 5).arg(type);
    }

    // The page shown anew, so that it asks the engine to fill it.
    static void reopen()
    {
        TabHandler::instance()->openPage(Tab::PageMenu);
        Rig::open();
    }

private slots:
    void initTestCase() { QVERIFY(m_rig.start({QStringLiteral("0:7:3E01:010203")})); }
    void cleanupTestCase() { m_rig.stop(); }

    void refusedSourceLeavesNoValue_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("caption");
        const QString wiring = QStringLiteral("Схема\nподключения");
        const QString line = QStringLiteral("Сопротивление\nлинии");
        const QString rc0 = QStringLiteral("Сопротивление\nRc0");
        QTest::newRow("PX 0612/M3-H wiring, command 31 refused") << "E4D5"
                                                                 << "error=64@31" << wiring;
        QTest::newRow("PX 0612/M3-H Rc0, command 31 refused") << "E4D5"
                                                              << "error=64@31" << rc0;
        QTest::newRow("Rosemount 644 line resistance, command 136 refused") << "2618"
                                                                            << "error=64@136" << line;
        QTest::newRow("Pretop 5335 line resistance, command 142 refused") << "6DEF"
                                                                          << "error=64@142" << line;
        QTest::newRow("Pretop 5335 wiring, command 140 refused") << "6DEF"
                                                                 << "error=64@140" << wiring;
    }
    void refusedSourceLeavesNoValue()
    {
        QFETCH(QString, type);
        QFETCH(QString, fault);
        QFETCH(QString, caption);
        QVERIFY(m_rig.restartSim({device(type)}));
        QVERIFY(m_rig.read(0));
        Rig::open();
        // First the device gives it.
        QTRY_VERIFY_WITH_TIMEOUT(Rig::text(caption) != QStringLiteral("-") &&
                                     Rig::text(caption) != QStringLiteral("<no row>"),
                                 20000);

        QVERIFY(m_rig.sim().control(QStringLiteral("fault ") + fault));
        TestSupport::QueuedSpy done(HartHandler::instance(), &HartHandler::ArrowCursorAdjustAct);
        HartHandler::instance()->RepollAction();
        QVERIFY(done.wait(30000));
        QVERIFY(TestSupport::waitFor([] { return !Tab::isExchangeLocked(); }, 10000));
        reopen();
        QTRY_COMPARE_WITH_TIMEOUT(Rig::text(caption), QStringLiteral("-"), 20000);
    }
};

QTEST_MAIN(TstHartPageReadOwnFields)
#include "tst_hartpage_read_own_fields.moc"
