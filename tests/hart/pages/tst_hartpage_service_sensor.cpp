// The sensor trim page in the configurator's window, against hart-sim through the real
// relay and engine: the layout and the reading by family and mask, the zero trim and the
// refusal of an actual value that is not a number, the two-point reset and its cancel,
// the static-pressure choice of the EJX and its exit and cancel, the password prompt's
// cancel and the reproduction request that reaches the workstation.

#include "tst_hartpage_service_rig.h"

#include "hart/data/HParameter.h"
#include "hart/pages/TabHartTrimSensor.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/KitWidgets.h"

#include <cmath>

using namespace NavuHart;

namespace {

constexpr int Ejx = 0x3751;
constexpr int Px612m3h = 0xE4D5;
constexpr int Unlisted = 0x1234;

// The requests since the mark but the reads the engine repeats on its own (command 1
// while a range trim is armed, 3 for the output view).
QList<ServiceRig::Request> actions(const ServiceRig::Rig &rig, int mark)
{
    QList<ServiceRig::Request> out;
    for (const ServiceRig::Request &r : rig.requestsSince(mark)) {
        if (r.command != 1 && r.command != 3)
            out.append(r);
    }
    return out;
}

bool anyDataContains(const QList<ServiceRig::Request> &requests, const QByteArray &bytes)
{
    for (const ServiceRig::Request &r : requests) {
        if (r.data.contains(bytes))
            return true;
    }
    return false;
}

// The payloads of the datagrams of type 8 (signal reproduction) the workstation got.
QStringList reproductionRequests(const ServiceRig::Rig &rig)
{
    return rig.sim.logLines().filter(QStringLiteral("TYPE8 "));
}

} // namespace

class TstHartPageServiceSensor : public QObject {
    Q_OBJECT

    ServiceRig::Rig m_rig;

    TabHartTrimSensor *openPage(int address, int type)
    {
        if (!m_rig.chooseDevice(address, type))
            return nullptr;
        auto *page = m_rig.open<TabHartTrimSensor>(Tab::PageTrimSensor);
        ServiceRig::closeMessages();
        return page;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_rig.start({QStringLiteral("--device"), QStringLiteral("0:7:3751:010203"),
                             QStringLiteral("--device"), QStringLiteral("1:7:E4D5:010204"),
                             QStringLiteral("--device"), QStringLiteral("2:7:1234:010205")}));
    }

    void cleanupTestCase() { m_rig.stop(); }

    // The rows and buttons of each family, and the buttons the reading enables by the
    // device's mask (none for a device of no family).
    void layoutAndReadingByFamily_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("staticPressure");
        QTest::addColumn<bool>("serviceBlock");
        QTest::addColumn<QString>("enabledTrims");
        QTest::newRow("EJX") << 0 << Ejx << true << false << QStringLiteral("zero span set");
        QTest::newRow("PX 0612/M3-H") << 1 << Px612m3h << false << true << QStringLiteral("two cancel reset");
        QTest::newRow("no family") << 2 << Unlisted << false << false << QString();
    }

    void layoutAndReadingByFamily()
    {
        QFETCH(int, address);
        QFETCH(int, type);
        QFETCH(bool, staticPressure);
        QFETCH(bool, serviceBlock);
        QFETCH(QString, enabledTrims);
        TabHartTrimSensor *page = openPage(address, type);
        QVERIFY(page);
        QCOMPARE(page->applyToInputButton() != nullptr, staticPressure);
        QCOMPARE(page->spTrimButton() != nullptr, staticPressure);
        QCOMPARE(page->serviceBlockButton() != nullptr, serviceBlock);
        QCOMPARE(page->servicePasswordButton() != nullptr, serviceBlock);
        QVERIFY(page->emulateButton());
        QStringList enabled;
        const QList<QPair<QString, HButton *>> trims{{QStringLiteral("zero"), page->zeroTrimButton()},
                                                     {QStringLiteral("span"), page->spanTrimButton()},
                                                     {QStringLiteral("two"), page->twoPointTrimButton()},
                                                     {QStringLiteral("cancel"), page->twoPointCancelButton()},
                                                     {QStringLiteral("reset"), page->twoPointResetButton()},
                                                     {QStringLiteral("set"), page->setZeroButton()}};
        for (const auto &t : trims) {
            if (t.second->isEnabled())
                enabled.append(t.first);
        }
        QCOMPARE(enabled.join(QLatin1Char(' ')), enabledTrims);
        // A reading leaves no measured or actual value.
        QVERIFY(type == Ejx || std::isnan(page->measuredValue->value()));
        QVERIFY(std::isnan(page->actualValue->value()));
        QCOMPARE(page->zeroTrimButton()->text(), QString::fromUtf8("Подстроить ноль"));
        QVERIFY(m_rig.screenshot(QStringLiteral("sensor-%1").arg(type, 4, 16)));
    }

    // The zero trim: the first press arms it and the engine reports the live value each
    // pass; a second press without an actual value is refused and sends nothing; with
    // one the device is trimmed with it.
    void zeroTrim()
    {
        TabHartTrimSensor *page = openPage(0, Ejx);
        QVERIFY(page);
        page->zeroTrimButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(page->spanTrimButton()->text(), QString::fromUtf8("Отмена Подстройки нуля"),
                                  30000);
        QVERIFY(page->instructionLabel()->text().contains(QString::fromUtf8("нижнему пределу")));
        QVERIFY(!page->twoPointTrimButton()->isEnabled());
        QVERIFY(m_rig.screenshot(QStringLiteral("sensor-zero-trim")));

        page->actualValue->setValue(NAN);
        int mark = m_rig.mark();
        page->zeroTrimButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(ServiceRig::messageShown(QString::fromUtf8("действительное значение")),
                                 5000);
        ServiceRig::closeMessages();
        m_rig.settle();
        QVERIFY(actions(m_rig, mark).isEmpty());
        QCOMPARE(page->spanTrimButton()->text(), QString::fromUtf8("Отмена Подстройки нуля"));

        page->actualValue->setValue(0.5);
        mark = m_rig.mark();
        page->zeroTrimButton()->click();
        QVERIFY(TestSupport::waitFor(
            [&] { return anyDataContains(actions(m_rig, mark), QByteArray::fromHex("3f000000")); }, 30000));
        QTRY_COMPARE_WITH_TIMEOUT(page->spanTrimButton()->text(), QString::fromUtf8("Подстройка диапазона"),
                                  30000);
        QTRY_VERIFY_WITH_TIMEOUT(!Tab::isExchangeLocked(), 30000);
    }

    // The two-point reset of the PX 0612/M3-H asks which correction: a cancelled
    // choice resets nothing; "T2 correct" resets device variable 9 (command 83).
    void twoPointReset()
    {
        TabHartTrimSensor *page = openPage(1, Px612m3h);
        QVERIFY(page);
        m_rig.settle();
        int mark = m_rig.mark();
        ServiceRig::cancelDialog();
        page->twoPointResetButton()->click();
        m_rig.settle();
        QVERIFY2(actions(m_rig, mark).isEmpty(), "a cancelled reset reached the device");

        mark = m_rig.mark();
        QStringList offered;
        ServiceRig::chooseItem(QStringLiteral("T2 correct"), &offered);
        page->twoPointResetButton()->click();
        QCOMPARE(offered, (QStringList{QStringLiteral("T1 correct"), QStringLiteral("T2 correct")}));
        QVERIFY(m_rig.waitForCommand(mark, 83));
        for (const ServiceRig::Request &r : m_rig.requestsSince(mark)) {
            if (r.command == 83)
                QCOMPARE(r.data, QByteArray(1, '\x09'));
        }
    }

    // A cancelled password prompt ends the change without a request.
    void servicePasswordCancelled()
    {
        TabHartTrimSensor *page = openPage(1, Px612m3h);
        QVERIFY(page);
        QSignalSpy requests(page, &TabHartTrimSensor::SgnBtnSetServPsw);
        ServiceRig::cancelDialog();
        page->servicePasswordButton()->click();
        ServiceRig::typeNumber(1234, QString::fromUtf8("Ввод пароля"));
        ServiceRig::cancelDialog(QString::fromUtf8("Ввод нового пароля"));
        page->servicePasswordButton()->click();
        QCOMPARE(requests.size(), 0);
        QVERIFY(!Tab::isExchangeLocked());
    }

    // The static pressure of the EJX: leaving the mode or cancelling the choice reads
    // nothing and offers no point; a 100 % choice reads the static pressure and offers
    // to set the 100 % point, and a cancelled value dialog sets nothing.
    void staticPressureChoice_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::newRow("leave the mode") << QString::fromUtf8("Выйти из режима");
        QTest::newRow("cancel") << QString();
    }

    void staticPressureChoice()
    {
        QFETCH(QString, choice);
        TabHartTrimSensor *page = openPage(0, Ejx);
        QVERIFY(page && page->applyToInputButton());
        m_rig.settle();
        const int mark = m_rig.mark();
        ServiceRig::chooseItem(choice);
        page->applyToInputButton()->click();
        QVERIFY(!Tab::isExchangeLocked());
        m_rig.settle();
        QVERIFY2(m_rig.requestsSince(mark).isEmpty(),
                 "leaving the static-pressure choice reached the device");
        QVERIFY(!page->applyAt100());
    }

    // The static-pressure trim: a cancelled choice sends nothing; the automatic lower
    // point reaches the device.
    void staticPressureTrim()
    {
        TabHartTrimSensor *page = openPage(0, Ejx);
        QVERIFY(page && page->spTrimButton());
        m_rig.settle();
        int mark = m_rig.mark();
        ServiceRig::cancelDialog();
        page->spTrimButton()->click();
        m_rig.settle();
        QVERIFY2(m_rig.requestsSince(mark).isEmpty(), "a cancelled static-pressure trim reached the device");

        mark = m_rig.mark();
        QSignalSpy trims(page, &TabHartTrimSensor::SgnSensorSPtrimtBtn);
        ServiceRig::chooseItem(QString::fromUtf8("В автом режиме Нижняя точка"));
        page->spTrimButton()->click();
        QCOMPARE(trims.size(), 1);
        QCOMPARE(trims.first().first().value<uchar>(), uchar(1));
        QVERIFY(TestSupport::waitFor([&] { return !m_rig.requestsSince(mark).isEmpty(); }, 30000));
    }

    void staticPressureValueDialog()
    {
        TabHartTrimSensor *page = openPage(0, Ejx);
        QVERIFY(page && page->applyToInputButton());
        const int mark = m_rig.mark();
        QStringList offered;
        QString title;
        ServiceRig::chooseItem(QString::fromUtf8("Установите 100%"));
        ServiceRig::chooseItem(QString(), &offered, &title, QString::fromUtf8("Текущее значение SP"));
        QSignalSpy limits(page, &TabHartTrimSensor::SgnSetSPlimit100);
        page->applyToInputButton()->click();
        QVERIFY(page->applyAt100());
        QVERIFY(m_rig.waitForCommand(mark, 3));
        QTRY_VERIFY_WITH_TIMEOUT(!offered.isEmpty(), 30000);
        QCOMPARE(offered.first(), QString::fromUtf8("Установить как 100%"));
        // hart-sim's SV.
        QCOMPARE(title, QString::fromUtf8("Текущее значение SP = 21"));
        QVERIFY(!Tab::isExchangeLocked());
        m_rig.settle();
        QCOMPARE(limits.size(), 0);
    }

    // The reproduction request goes to the workstation as datagram type 8: a
    // resistance of at most 500 Ohm in the 500 Ohm range.
    void signalReproduction_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("sentKind");
        QTest::newRow("R 4000 at 450 Ohm") << 3 << 450.0 << 2;
        QTest::newRow("R 4000 at 501 Ohm") << 3 << 501.0 << 3;
        QTest::newRow("I 25 mA") << 6 << 10.0 << 6;
    }

    void signalReproduction()
    {
        QFETCH(int, kind);
        QFETCH(double, value);
        QFETCH(int, sentKind);
        TabHartTrimSensor *page = openPage(1, Px612m3h);
        QVERIFY(page);
        page->emulationSignal->setValue(uchar(kind));
        page->emulationValue->setValue(value);
        const int before = reproductionRequests(m_rig).size();
        page->emulateButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(reproductionRequests(m_rig).size() > before, 30000);
        const QByteArray payload = QByteArray::fromHex(
            reproductionRequests(m_rig).last().section(QStringLiteral("TYPE8 "), 1).toLatin1());
        QCOMPARE(payload.size(), 9);
        QCOMPARE(int(uchar(payload.at(0))), sentKind);
        double sent;
        const quint64 bits = qFromLittleEndian<quint64>(payload.constData() + 1);
        std::memcpy(&sent, &bits, 8);
        QCOMPARE(sent, value);
    }
};

QTEST_MAIN(TstHartPageServiceSensor)
#include "tst_hartpage_service_sensor.moc"
