// The configuration page's writes with no edit against hart-sim for the first third of its
// families, each read refused or cut in turn (the list and the rig are shared with the
// other pages' cases),
// and the cases that need more than the list: what is shown for a read that failed, and
// what one device's settings must never do to the next.

#include "writes_given_rig.h"

using namespace WritesGiven;

class TstHartPageWritesGiven : public QObject {
    Q_OBJECT

    PageWrites m_writes;
    Rig &m_rig = m_writes.rig();

private slots:
    void initTestCase() { QVERIFY(m_writes.start()); }
    void cleanupTestCase() { m_writes.stop(); }

    void nothingRefusedWritesTheDevicesValues_data()
    {
        PageWrites::nothingRefusedRows(PageWrites::part(Tab::PageConfiguration, 0, 3));
    }
    void nothingRefusedWritesTheDevicesValues() { m_writes.nothingRefusedWritesTheDevicesValues(); }

    void failedReadIsNotWritten_data()
    {
        PageWrites::failedReadRows(PageWrites::part(Tab::PageConfiguration, 0, 3));
    }
    void failedReadIsNotWritten() { m_writes.failedReadIsNotWritten(); }

    // A device that does not tell its loop current mode (no command 7 for it) and whose
    // output settings cannot be read (command 128): the loop-current page's write sends
    // neither command 6 (it would switch the mode to whatever the record held) nor 129.
    void genericOutputWriteSendsNothingNotRead()
    {
        const int before = messages().size();
        QList<Request> sent;
        QVERIFY(m_writes.writeWithNoEdit(QStringLiteral("3E01"), Tab::PageTrimCurrent, {}, &sent));
        QVERIFY(!Rig::hasCommand(sent, 6));
        QVERIFY(!Rig::hasCommand(sent, 129));
        QVERIFY(
            messages().mid(before).join(QLatin1Char('|')).contains(QStringLiteral("не прочитан с прибора")));
    }

    // Two EJX, the second refusing its static-pressure settings: what the first gave
    // (range 500, damping 2.5, atmosphere 101.3) never goes to the second.
    void settingsOfOneDeviceNeverGoToTheNext()
    {
        // Unit 0x20, range 500 to 0, damping 2.5, selections 1 and 2, atmosphere 101.3.
        const QByteArray settings = QByteArray(1, '\x20') + floatBytes(500.0f) + floatBytes(0.0f) +
                                    floatBytes(2.5f) + QByteArray("\x01\x02", 2) + floatBytes(101.3f);
        const QString first = QStringLiteral("0:135:") + QString::fromLatin1(settings.toHex());
        QVERIFY(m_rig.restartSim({device(QStringLiteral("3751"))}, {QStringLiteral("--answer"), first}));
        QVERIFY(m_rig.read(0));
        Rig::open();
        const QString spDamping = QStringLiteral("SP(Абс\\ИзбДавл)\nВремяДемпфир-я");
        QTRY_VERIFY_WITH_TIMEOUT(Rig::parameter<ParameterDouble>(spDamping) &&
                                     Rig::parameter<ParameterDouble>(spDamping)->value() == 2.5,
                                 20000);
        QList<Request> sent;
        QVERIFY(m_writes.writeWithNoEdit(QStringLiteral("3751"), Tab::PageConfiguration,
                                         {QStringLiteral("error=64@135")}, &sent));
        for (int command : {136, 137, 138, 139})
            QVERIFY2(!Rig::hasCommand(sent, command), qPrintable(QString::number(command)));
        QCOMPARE(Rig::text(spDamping), QStringLiteral("-"));
    }
};

QTEST_MAIN(TstHartPageWritesGiven)
#include "tst_hartpage_writes_given.moc"
