// The loop-current page asks the output level (command 60) every pass while it is
// visible. A device that refuses it gets "-" for the level, one message that tells why,
// and a screen that stays free while the page goes on asking.

#include "tst_hartpage_service_rig.h"

#include "hart/pages/TabHartTrimCurrent.h"

using namespace NavuHart;

class TstHartPagePeriodicRefusal : public QObject {
    Q_OBJECT

    ServiceRig::Rig m_rig;

    static int boxesNaming(const QString &part)
    {
        int n = 0;
        for (const MessageBox *box : ServiceRig::messageBoxes()) {
            for (const QLabel *label : box->panel()->findChildren<QLabel *>()) {
                if (label->text().contains(part)) {
                    ++n;
                    break;
                }
            }
        }
        return n;
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        // A 3051C LP whose analog channel level is refused.
        QVERIFY(m_rig.start({QStringLiteral("--device"), QStringLiteral("0:7:260F:010203"),
                             QStringLiteral("--fault"), QStringLiteral("error=64@60")}));
    }

    void cleanupTestCase() { m_rig.stop(); }

    void refusedOutputLevelIsToldOnce()
    {
        QVERIFY(m_rig.chooseDevice(0, 0x260F));
        ServiceRig::closeMessages();
        const int mark = m_rig.mark();
        auto *page = m_rig.open<TabHartTrimCurrent>(Tab::PageTrimCurrent);
        QVERIFY(page);
        const QString reason = QStringLiteral("Команда 60");
        QTRY_VERIFY_WITH_TIMEOUT(boxesNaming(reason) >= 1, 60000);
        // Three more passes of the view, each refused, after the first message.
        const int told = m_rig.commandsSince(mark).count(60);
        QVERIFY(TestSupport::waitFor([&] { return m_rig.commandsSince(mark).count(60) >= told + 3; }, 60000));
        QCoreApplication::processEvents();
        QCOMPARE(boxesNaming(reason), 1);
        QCOMPARE(page->pvCurrent->toString(), QStringLiteral("-"));
        QVERIFY(!Tab::isExchangeLocked());
        ServiceRig::closeMessages();
    }
};

QTEST_MAIN(TstHartPagePeriodicRefusal)
#include "tst_hartpage_periodic_refusal.moc"
