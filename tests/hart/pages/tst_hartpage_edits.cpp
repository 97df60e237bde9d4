// A row never changes a value it cannot show: a 2.5 MPa transmitter's range and a damping
// of 120 s lie beyond the configuration page's rows, which show them as read (with their
// note) and give them back unchanged to a write with no edit; what the user edits goes
// out as edited, the rest as read. End to end, against hart-sim.
#include "tst_hartpage_config_fixture.h"

#include "hart/engine/HartEngineReports.h"

#include <QtTest>

using namespace ConfigRig;

namespace {

const QString RangeUpper = QStringLiteral("Максим. преоб-я\n\r осн. переменной");
const QString Damping = QStringLiteral("Время демпф-я\nОсн.перем-ой");

// Command 15: unit Pa (11), range 2 500 000 to 0, damping 120 s.
QString rangeAnswer()
{
    return QStringLiteral("0:15:00000b%1%2%300fa00")
        .arg(QString::fromLatin1(floatBytes(2.5e6f).toHex()), QString::fromLatin1(floatBytes(0.0f).toHex()),
             QString::fromLatin1(floatBytes(120.0f).toHex()));
}

// The data of each `command` sent; a repeat of the frame just before is a retry.
QList<QByteArray> dataOf(const QList<Request> &sent, int command)
{
    QList<QByteArray> out;
    for (int i = 0; i < sent.size(); ++i) {
        const Request &r = sent.at(i);
        const bool retry = i > 0 && sent.at(i - 1).command == r.command && sent.at(i - 1).data == r.data;
        if (r.command == command && !retry)
            out.append(r.data);
    }
    return out;
}

} // namespace

class TstHartPageEdits : public QObject {
    Q_OBJECT
    Rig m_rig;

    // Presses "Запись параметров" and waits for the write and its re-read to end.
    QList<Request> write()
    {
        const int from = m_rig.requests().size();
        HButton *b = Rig::shownButton(QStringLiteral("Запись параметров"));
        if (!b)
            return {};
        b->click();
        TestSupport::waitFor([&] { return Rig::hasCommand(m_rig.requestsSince(from), 0); }, 30000);
        TestSupport::waitFor([] { return !Tab::isExchangeLocked(); }, 30000);
        return m_rig.requestsSince(from);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_rig.start({QStringLiteral("0:7:3E01:010203")}));
        EngineReports::setErrorHandler(
            [](const QString &text) { qDebug("engine: %s", qUtf8Printable(text)); });
    }
    void cleanupTestCase() { m_rig.stop(); }

    void valuesBeyondTheRowsGoBackAsRead_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("generic") << "3E01";
        QTest::newRow("EJX") << "3751";
    }

    void valuesBeyondTheRowsGoBackAsRead()
    {
        QFETCH(QString, type);
        QVERIFY(m_rig.restartSim({QStringLiteral("0:7:%1:010203").arg(type)},
                                 {QStringLiteral("--answer"), rangeAnswer()}));
        QVERIFY(m_rig.read(0));
        Rig::open();
        ParameterDouble *upper = nullptr;
        ParameterDouble *damping = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (upper = Rig::parameter<ParameterDouble>(RangeUpper)) && upper->value() == 2.5e6 &&
                (damping = Rig::parameter<ParameterDouble>(Damping)) && damping->value() == 120.0,
            30000);
        // Shown as read; the rows' limits are below the values.
        QVERIFY(damping->isOutOfLimits());
        QVERIFY(damping->toString().endsWith(QStringLiteral("(вне пределов)")));

        QList<Request> sent = write();
        const QByteArray range = QByteArray(1, '\x0b') + floatBytes(2.5e6f) + floatBytes(0.0f);
        for (const QByteArray &d : dataOf(sent, 35))
            QCOMPARE(d.toHex(), range.toHex());
        QCOMPARE(dataOf(sent, 34), QList<QByteArray>{floatBytes(120.0f)});

        // One row edited within its limits goes as edited; the range stays as read.
        Rig::open();
        QTRY_VERIFY_WITH_TIMEOUT(Rig::parameter<ParameterDouble>(Damping), 30000);
        QVERIFY(Rig::edit(Damping, 60));
        sent = write();
        QCOMPARE(dataOf(sent, 34), QList<QByteArray>{floatBytes(60.0f)});
        for (const QByteArray &d : dataOf(sent, 35))
            QCOMPARE(d.toHex(), range.toHex());
    }

    // An EJX whose static pressure's lower range is -50 (the row starts at 0) and whose
    // unit is its own: a write with no edit gives both back as read.
    void staticPressureGoesBackAsRead()
    {
        // Command 135: unit kPa (12), upper 200, lower -50, damping 1, high side, gauge,
        // atmosphere 101.3.
        const QByteArray sp = QByteArray(1, '\x0c') + floatBytes(200.0f) + floatBytes(-50.0f) +
                              floatBytes(1.0f) + QByteArray("\x00\x01", 2) + floatBytes(101.3f);
        QVERIFY(m_rig.restartSim(
            {QStringLiteral("0:7:3751:010203")},
            {QStringLiteral("--answer"), QStringLiteral("0:135:") + QString::fromLatin1(sp.toHex())}));
        QVERIFY(m_rig.read(0));
        Rig::open();
        const QString lowerRow = QStringLiteral("SP(Абс\\ИзбДавл)\nНижнПредДиап-на");
        ParameterDouble *lower = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (lower = Rig::parameter<ParameterDouble>(lowerRow)) && lower->value() == -50.0, 30000);
        QVERIFY(lower->isOutOfLimits());
        const QList<Request> sent = write();
        const QByteArray range = QByteArray(1, '\x0c') + floatBytes(200.0f) + floatBytes(-50.0f);
        QCOMPARE(dataOf(sent, 136), QList<QByteArray>{range});
    }
};

QTEST_MAIN(TstHartPageEdits)
#include "tst_hartpage_edits.moc"
