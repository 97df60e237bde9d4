// A device chosen on the search page while a page's step is open for the device before,
// in the configurator's window with the real relay and engine against hart-sim: the
// device before gets its ending at its own address, the one chosen nothing of the step,
// and the pages show no step of the device before.

#include "tst_hartpage_service_rig.h"

#include "hart/data/HParameter.h"
#include "hart/pages/TabHartTrimCurrent.h"
#include "hart/pages/TabHartTrimSensor.h"
#include "hart/ui/kit/HButton.h"

#include <QInputDialog>

#include <cmath>
#include <cstring>

using namespace NavuHart;

namespace {

constexpr int Px612m3h = 0xE4D5;
constexpr int Ejx = 0x3751;
constexpr int Metran150 = 0x9979;
constexpr int Lp3051c = 0x260F;

QString floatHex(float value)
{
    return HartSimProcess::floatHex(value);
}

// The frames device `address` (identification number 02030a) received since the mark, as
// "command data".
QStringList framesTo(const ServiceRig::Rig &rig, int address, int mark)
{
    return rig.sim.framesTo(address, QStringLiteral("02030%1").arg(address), mark);
}

QStringList commandsOf(const QStringList &frames)
{
    QStringList out;
    for (const QString &f : frames)
        out << f.section(QLatin1Char(' '), 0, 0);
    return out;
}

} // namespace

class TstHartPageDeviceChoice : public QObject {
    Q_OBJECT

    ServiceRig::Rig m_rig;

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        QVERIFY(m_rig.start({QStringLiteral("--device"), QStringLiteral("0:7:E4D5:020300"),
                             QStringLiteral("--device"), QStringLiteral("1:7:3751:020301"),
                             QStringLiteral("--device"), QStringLiteral("2:7:9979:020302"),
                             QStringLiteral("--device"), QStringLiteral("3:7:260F:020303")}));
    }

    void cleanupTestCase() { m_rig.stop(); }

    // A 20 mA trim left open on the PX (its output fixed at 20 mA): choosing the EJX
    // releases the PX's output at the PX's own address, sends the EJX no command 40, and
    // the EJX's loop-current page starts idle.
    void currentTrimOpenEndsOnItsDevice()
    {
        QVERIFY(m_rig.chooseDevice(0, Px612m3h));
        auto *page = m_rig.open<TabHartTrimCurrent>(Tab::PageTrimCurrent);
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(page->trimState(), uchar(TabHartTrimCurrent::Idle), 10000);
        ServiceRig::closeMessages();
        int mark = m_rig.mark();
        page->adjust20maButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(framesTo(m_rig, 0, mark).contains("40 " + floatHex(20.0f)), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(page->trimState(), uchar(TabHartTrimCurrent::Trim20ma), 30000);

        mark = m_rig.mark();
        QVERIFY(m_rig.chooseDevice(1, Ejx));
        QCOMPARE(commandsOf(framesTo(m_rig, 0, mark)).filter(QStringLiteral("40")),
                 QStringList{QStringLiteral("40")});
        QVERIFY(framesTo(m_rig, 0, mark).contains("40 " + floatHex(0.0f)));
        QVERIFY(!commandsOf(framesTo(m_rig, 1, mark)).contains(QStringLiteral("40")));
        QVERIFY(ServiceRig::messageShown(QStringLiteral("Подстройка тока 20 мА")));
        ServiceRig::closeMessages();

        page = m_rig.open<TabHartTrimCurrent>(Tab::PageTrimCurrent);
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(page->trimState(), uchar(TabHartTrimCurrent::Idle), 10000);
        QCOMPARE(page->adjust20maButton()->text(), QString::fromUtf8("Старт Подстройки"));
        QVERIFY(!page->break20maButton()->isEnabled());
        m_rig.settle(2);
        QVERIFY(!commandsOf(framesTo(m_rig, 1, mark)).contains(QStringLiteral("40")));
        // The PX got its ending and nothing else (but the output reads its page made
        // before the choice, command 3).
        QStringList toPx = commandsOf(framesTo(m_rig, 0, mark));
        toPx.removeAll(QStringLiteral("3"));
        QCOMPARE(toPx, QStringList{QStringLiteral("40")});
    }

    // The METRAN's zero trim armed (its live reading running): after the 3051C is chosen
    // the armed step reads nothing there, its page shows no armed step, and a zero trim
    // press there only arms (no trim command goes out).
    void armedZeroTrimEndsWithItsDevice()
    {
        QVERIFY(m_rig.chooseDevice(2, Metran150));
        auto *page = m_rig.open<TabHartTrimSensor>(Tab::PageTrimSensor);
        QVERIFY(page);
        ServiceRig::closeMessages();
        QVERIFY(page->zeroTrimButton()->isEnabled());
        page->zeroTrimButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(page->spanTrimButton()->text(), QString::fromUtf8("Отмена Подстройки нуля"),
                                  30000);

        const int mark = m_rig.mark();
        QVERIFY(m_rig.chooseDevice(3, Lp3051c));
        QVERIFY(ServiceRig::messageShown(QStringLiteral("Подстройка нуля")));
        ServiceRig::closeMessages();
        page = m_rig.open<TabHartTrimSensor>(Tab::PageTrimSensor);
        QVERIFY(page);
        QVERIFY(page->spanTrimButton()->text() != QString::fromUtf8("Отмена Подстройки нуля"));
        QCOMPARE(int(HartHandler::instance()->flag_AdjustZeroArmed), 0);
        const int readAt = m_rig.mark();
        // "0,05" and the zero key on the 3051C's page: a first press, which arms.
        page->actualValue->setValue(0.05);
        QMetaObject::invokeMethod(page, "BtnAdjustZeroClicked");
        m_rig.settle(2);
        const QStringList sent = commandsOf(framesTo(m_rig, 3, readAt));
        for (const QString &command : {QStringLiteral("82"), QStringLiteral("131")})
            QVERIFY2(!sent.contains(command), qPrintable(sent.join(QLatin1Char(','))));
        // The METRAN: no ending (an armed trim left nothing on it), only the live readings
        // of its step from before the choice.
        QStringList toMetran = commandsOf(framesTo(m_rig, 2, mark));
        toMetran.removeAll(QStringLiteral("1"));
        QCOMPARE(toMetran, QStringList{});
        // The span key cancels the armed zero trim, for the tests after.
        HartHandler::instance()->onBtnAdjustdiapSensorAction(0.0f);
    }

    // The EJX's static-pressure step: its reading's dialog is open when another device is
    // chosen; the answer given there then sets nothing, on neither device.
    void stepDialogOpenDuringAChoice()
    {
        QVERIFY(m_rig.chooseDevice(1, Ejx));
        auto *page = m_rig.open<TabHartTrimSensor>(Tab::PageTrimSensor);
        QVERIFY(page && page->applyToInputButton());
        ServiceRig::closeMessages();
        const int mark = m_rig.mark();
        bool chosenMeanwhile = false;
        ServiceRig::chooseItem(QString::fromUtf8("Установите 0%"));
        page->applyToInputButton()->click();
        // The reading's dialog: another device is chosen while it waits, then the user
        // answers "Установить как 0%".
        ServiceRig::answerDialog(
            [&chosenMeanwhile](QDialog *dialog) {
                TabHandler::instance()->onDblClickTabSlt(0);
                chosenMeanwhile = true;
                auto *input = qobject_cast<QInputDialog *>(dialog);
                QVERIFY(input);
                input->setTextValue(QString::fromUtf8("Установить как 0%"));
                input->accept();
            },
            QString::fromUtf8("Текущее значение SP"));
        QTRY_VERIFY_WITH_TIMEOUT(chosenMeanwhile, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!Tab::isExchangeLocked(), 60000);
        m_rig.settle(3);
        // The limit's command (141) went to no device.
        QVERIFY(!commandsOf(framesTo(m_rig, 1, mark)).contains(QStringLiteral("141")));
        QVERIFY(!commandsOf(framesTo(m_rig, 0, mark)).contains(QStringLiteral("141")));
        QVERIFY(commandsOf(framesTo(m_rig, 0, mark)).contains(QStringLiteral("15")));
    }
};

QTEST_MAIN(TstHartPageDeviceChoice)
#include "tst_hartpage_device_choice.moc"
