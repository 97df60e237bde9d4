// A fill shows the values of one read with that read's own "given" state, even when the
// engine already holds a later read with other marks by the time the page fills its rows:
// an EJX gives its static-pressure selections, the page's fill starts from that read, and
// while it runs a re-poll of the same device, now refusing them, ends.

#include "tst_hartpage_config_fixture.h"

#include "hart/engine/HartDeviceRecord.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace ConfigRig;

class TstHartPageShownOneRead : public QObject {
    Q_OBJECT

    Rig m_rig;

private slots:
    void initTestCase() { QVERIFY(m_rig.start({QStringLiteral("0:5:3751:010203")})); }
    void cleanupTestCase() { m_rig.stop(); }

    void fillKeepsItsReadsGivenState()
    {
        // Unit 0x20, range 500 to 0, damping 2.5, side 1, gauge 1, atmosphere 101.3.
        const QByteArray settings = QByteArray(1, '\x20') + floatBytes(500.0f) + floatBytes(0.0f) +
                                    floatBytes(2.5f) + QByteArray("\x01\x01", 2) + floatBytes(101.3f);
        QVERIFY(m_rig.restartSim(
            {QStringLiteral("0:5:3751:010203")},
            {QStringLiteral("--answer"), QStringLiteral("0:135:") + QString::fromLatin1(settings.toHex())}));
        QVERIFY(m_rig.read(0));
        Rig::open();
        const QString gauge = QStringLiteral("SP(Абс\\ИзбДавл)\nA/G(Абс./Изб.)");
        const QString side = QStringLiteral("SP(Абс\\ИзбДавл)\nВыс/НизкСтороне");
        QTRY_VERIFY_WITH_TIMEOUT(
            Rig::text(gauge) != QStringLiteral("-") && Rig::text(gauge) != QStringLiteral("<no row>"), 20000);
        const QString gaugeShown = Rig::text(gauge);
        const QString sideShown = Rig::text(side);

        // From now on the device refuses the selections.
        QVERIFY(m_rig.sim().control(QStringLiteral("fault error=64@135")));

        HartHandler *engine = HartHandler::instance();
        bool laterReadEnded = false;
        QString gaugeFilled, sideFilled;
        // The first list of the fill: the read it shows is copied. Before the static
        // pressure list follows, a re-poll reads the device anew and ends; the GUI thread
        // is held, so nothing of that read reaches the page before this fill ends.
        QMetaObject::Connection hold = connect(
            engine, &HartHandler::hartReadParam, this,
            [&] {
                disconnect(hold);
                engine->RepollAction();
                // The GUI thread may not run events here, so the end of the read is
                // polled; the bound is a loaded machine's, in real time.
                const int limit = 30000;
                QElapsedTimer t;
                t.start();
                while (engine->given(RECORD_FIELD(spAbsGaugeSelect)) && t.elapsed() < limit)
                    Timing::sleep(500);
                laterReadEnded = !engine->given(RECORD_FIELD(spAbsGaugeSelect));
            },
            Qt::DirectConnection);
        // Connected after the page's relay: what the fill left in the rows.
        QMetaObject::Connection look = connect(
            engine, &HartHandler::hartReadParamLeftEJX, this,
            [&] {
                disconnect(look);
                gaugeFilled = Rig::text(gauge);
                sideFilled = Rig::text(side);
            },
            Qt::DirectConnection);
        // Showing the page asks the engine to fill it from the read it holds.
        TabHandler::instance()->openPage(Tab::PageMenu);
        Rig::open();
        QTRY_VERIFY_WITH_TIMEOUT(!gaugeFilled.isEmpty(), 20000);
        disconnect(hold);
        QVERIFY(laterReadEnded);
        QCOMPARE(gaugeFilled, gaugeShown);
        QCOMPARE(sideFilled, sideShown);

        // The later read's own fill then shows its refusal.
        QVERIFY(m_rig.read(0));
        Rig::open();
        QTRY_COMPARE_WITH_TIMEOUT(Rig::text(gauge), QStringLiteral("-"), 20000);
    }
};

QTEST_MAIN(TstHartPageShownOneRead)
#include "tst_hartpage_shown_one_read.moc"
