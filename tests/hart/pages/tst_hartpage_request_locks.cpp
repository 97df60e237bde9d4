// The exchange lock of the configurator's window follows the request, and a dialog's answer
// follows the device it was opened for; in the window with the real relay and engine
// against hart-sim:
// - a store that refuses before it raises a request leaves the screen free at once, with
//   its own message (no lock that only the watchdog ends);
// - a store that raised its request keeps the screen until its read-back, and no watchdog
//   message comes;
// - a lock whose answer never comes ends, even while a page's periodic readings arrive;
// - a dialog opened for one device whose answer comes after another device was chosen
//   sends nothing to either and says so in one line.

#include "tst_hartpage_service_rig.h"

#include "hart/pages/TabConfiguration.h"
#include "hart/pages/TabHartTrimCurrent.h"
#include "hart/pages/TabHartTrimSensor.h"
#include "hart/ui/kit/HButton.h"

#include <QAbstractButton>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

using namespace NavuHart;

namespace {

constexpr int Px612m3h = 0xE4D5;
constexpr int Ejx = 0x3751;

using Answer = std::function<void(QDialog *)>;

// Answers the modal dialogs as they open, in order, one answer each; answers left over
// when a case ends are dropped with it.
class Answers : public QObject {
public:
    Answers()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
    }
    void set(const QList<Answer> &answers)
    {
        m_answers = answers;
        m_timer.start();
    }
    void clear()
    {
        m_answers.clear();
        m_timer.stop();
    }

private:
    void poll()
    {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || dialog == m_last)
            return;
        if (m_answers.isEmpty()) {
            m_timer.stop();
            return;
        }
        m_last = dialog;
        const Answer answer = m_answers.takeFirst();
        answer(dialog);
    }
    QTimer m_timer;
    QList<Answer> m_answers;
    QPointer<QDialog> m_last;
};

// A number typed into the dialog as the user types it.
Answer enterNumber(double value)
{
    return [value](QDialog *dialog) {
        auto *input = qobject_cast<QInputDialog *>(dialog);
        if (!input) {
            dialog->reject();
            return;
        }
        input->setTextValue(QString::number(value));
        input->accept();
    };
}

Answer chooseText(const QString &item)
{
    return [item](QDialog *dialog) {
        auto *input = qobject_cast<QInputDialog *>(dialog);
        if (!input) {
            dialog->reject();
            return;
        }
        input->setTextValue(item);
        input->accept();
    };
}

Answer pressOk()
{
    return [](QDialog *dialog) {
        if (auto *box = qobject_cast<QMessageBox *>(dialog); box && box->button(QMessageBox::Ok))
            box->button(QMessageBox::Ok)->click();
        else
            dialog->accept();
    };
}

// A message box of the engine: its text noted, then closed.
Answer noteBox(QStringList *texts)
{
    return [texts](QDialog *dialog) {
        if (auto *box = qobject_cast<QMessageBox *>(dialog))
            *texts << box->windowTitle() + QLatin1Char(' ') + box->text();
        dialog->accept();
    };
}

// Device `address` (the search page's choice) chosen while the dialog is up, then the answer.
Answer choosingMeanwhile(int address, const Answer &answer)
{
    return [address, answer](QDialog *dialog) {
        TabHandler::instance()->onDblClickTabSlt(address);
        answer(dialog);
    };
}

HButton *buttonOf(Tab *page, const QString &caption)
{
    for (HButton *b : page ? page->findChildren<HButton *>() : QList<HButton *>()) {
        if (b->text() == caption && b->isVisible())
            return b;
    }
    return nullptr;
}

// The commands device `address` (identification number 02030a) received since the mark.
QList<int> commandsTo(const ServiceRig::Rig &rig, int address, int mark)
{
    QList<int> out;
    for (const QString &frame : rig.sim.framesTo(address, QStringLiteral("02030%1").arg(address), mark))
        out << frame.section(QLatin1Char(' '), 0, 0).toInt();
    return out;
}

// The texts of the message boxes shown, for a failure's report.
QString shownTexts()
{
    QStringList out;
    for (const NavuHart::MessageBox *box : ServiceRig::messageBoxes())
        out << box->text();
    return out.join(QStringLiteral(" | "));
}

const QString WatchdogText = QStringLiteral("Ошибка при передаче данных!");

} // namespace

Q_DECLARE_METATYPE(Answer)

class TstHartPageRequestLocks : public QObject {
    Q_OBJECT

    ServiceRig::Rig m_rig;
    Answers m_answers;

    template <class Page> Page *openOn(int address, int type, int pageId)
    {
        if (!m_rig.chooseDevice(address, type))
            return nullptr;
        auto *page = m_rig.open<Page>(pageId);
        ServiceRig::closeMessages();
        return page;
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        QVERIFY(m_rig.start({QStringLiteral("--device"), QStringLiteral("0:7:E4D5:020300"),
                             QStringLiteral("--device"), QStringLiteral("1:7:3751:020301")}));
    }

    void cleanupTestCase() { m_rig.stop(); }

    void cleanup()
    {
        m_answers.clear();
        m_rig.sim.control(QStringLiteral("clear"));
        QTRY_VERIFY_WITH_TIMEOUT(!Tab::isExchangeLocked(), 60000);
        ServiceRig::closeMessages();
    }

    // A store of the sensor page that refuses before it raises a request: no lock at all
    // (the screen is free as the press returns), the store's own message, and nothing
    // sent to the device.
    void refusedStoreLeavesTheScreenFree_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QList<int>>("passwords");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("command");
        // The device's service block was not read: which way to switch only it says.
        QTest::newRow("service block not read")
            << QStringLiteral("error=64@154") << QStringLiteral("block") << QList<int>{}
            << QStringLiteral("Сервисная блокировка") << 155;
        QTest::newRow("service password not read")
            << QStringLiteral("error=64@154") << QStringLiteral("password") << QList<int>{4321, 1}
            << QStringLiteral("Сервисный пароль") << 156;
        // hart-sim's PX reports service password 0.
        QTest::newRow("wrong password of the correction write")
            << QString() << QStringLiteral("write") << QList<int>{4321} << QStringLiteral("Пароль неверен!")
            << 152;
        QTest::newRow("wrong current service password")
            << QString() << QStringLiteral("password") << QList<int>{4321, 1}
            << QStringLiteral("Пароль неверен!") << 156;
    }

    void refusedStoreLeavesTheScreenFree()
    {
        QFETCH(QString, fault);
        QFETCH(QString, button);
        QFETCH(QList<int>, passwords);
        QFETCH(QString, message);
        QFETCH(int, command);
        if (!fault.isEmpty())
            QVERIFY(m_rig.sim.control(QStringLiteral("fault ") + fault));
        auto *page = openOn<TabHartTrimSensor>(0, Px612m3h, Tab::PageTrimSensor);
        QVERIFY(page);
        HButton *b = button == QLatin1String("block")      ? page->serviceBlockButton()
                     : button == QLatin1String("password") ? page->servicePasswordButton()
                                                           : page->writeButton();
        QVERIFY(b && b->isEnabled());
        m_rig.settle(2);
        const int mark = m_rig.mark();
        QStringList boxes;
        QList<Answer> answers;
        for (int p : passwords)
            answers << enterNumber(p);
        // The engine's own box, when it tells the refusal in one.
        answers << noteBox(&boxes);
        m_answers.set(answers);
        b->click();
        // Free as the press returns: no lock was raised for a request that is not there.
        QVERIFY(!Tab::isExchangeLocked());
        QTRY_VERIFY2_WITH_TIMEOUT(
            ServiceRig::messageShown(message) || boxes.join(QLatin1Char('\n')).contains(message),
            qPrintable(shownTexts() + QStringLiteral(" / ") + boxes.join(QLatin1Char('/'))), 20000);
        m_rig.settle(3);
        QVERIFY(!Tab::isExchangeLocked());
        QVERIFY(!ServiceRig::messageShown(WatchdogText));
        QVERIFY2(!commandsTo(m_rig, 0, mark).contains(command), "the refused store reached the device");
    }

    // A store that raised its request keeps the screen until its read-back ends it; the
    // watchdog has no part in it.
    void servedStoreEndsWithItsReadBack()
    {
        auto *page = openOn<TabHartConfiguration>(0, Px612m3h, Tab::PageConfiguration);
        QVERIFY(page);
        HButton *write = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((write = buttonOf(page, QStringLiteral("Запись параметров"))) != nullptr,
                                 20000);
        m_rig.settle(2);
        const int mark = m_rig.mark();
        TestSupport::QueuedSpy reads(HartHandler::instance(), &HartHandler::ArrowCursorAdjustAct);
        // Nothing edited: the store still asks for the write's read-back.
        write->click();
        QVERIFY(Tab::isExchangeLocked());
        QTRY_VERIFY_WITH_TIMEOUT(!Tab::isExchangeLocked(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(reads.size() > 0, 30000);
        QVERIFY(commandsTo(m_rig, 0, mark).contains(0));
        QVERIFY(!ServiceRig::messageShown(WatchdogText));
    }

    // A lock whose answer never comes (a lost one) ends, with the watchdog's message, even
    // while the loop-current page's readings keep coming.
    void lockWithoutAnswerEndsDespitePeriodicReadings()
    {
        auto *page = openOn<TabHartTrimCurrent>(0, Px612m3h, Tab::PageTrimCurrent);
        QVERIFY(page);
        TestSupport::QueuedSpy readings(HartHandler::instance(), &HartHandler::hartRead_PV_Iout);
        QTRY_VERIFY_WITH_TIMEOUT(readings.size() > 0, 30000);
        Tab::setExchangeLocked(true);
        const int before = readings.size();
        QTRY_VERIFY_WITH_TIMEOUT(!Tab::isExchangeLocked(), 120000);
        QVERIFY(readings.size() > before);
        QTRY_VERIFY_WITH_TIMEOUT(ServiceRig::messageShown(WatchdogText), 10000);
    }

    // A dialog of the configuration page opened for the PX whose answer comes after the
    // EJX was chosen: its command goes to neither device, and one line says why.
    void dialogAnsweredAfterAChoiceActsOnNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<QList<int>>("commands");
        QTest::newRow("write protection password")
            << QStringLiteral("Защита от записи") << QList<Answer>{choosingMeanwhile(1, enterNumber(300))}
            << QList<int>{162};
        QTest::newRow("factory settings password")
            << QStringLiteral("Восстановление завод\nских параметров")
            << QList<Answer>{choosingMeanwhile(1, enterNumber(7))} << QList<int>{164, 136};
        QTest::newRow("new password")
            << QStringLiteral("Сменить пароль")
            << QList<Answer>{enterNumber(1234), choosingMeanwhile(1, enterNumber(56))} << QList<int>{163};
        QTest::newRow("indicator test choice")
            << QStringLiteral("Тестир-е индикации")
            << QList<Answer>{choosingMeanwhile(1, chooseText(QStringLiteral("Включить")))} << QList<int>{165};
        QTest::newRow("PV simulation value")
            << QStringLiteral("Симуляция PV")
            << QList<Answer>{chooseText(QStringLiteral("Включить(Бит симуляции=1)")),
                             choosingMeanwhile(1, enterNumber(5))}
            << QList<int>{161};
        QTest::newRow("line calibration message")
            << QStringLiteral("Калибровка линии")
            << QList<Answer>{chooseText(QStringLiteral("Провод R1")), choosingMeanwhile(1, pressOk())}
            << QList<int>{151};
    }

    void dialogAnsweredAfterAChoiceActsOnNothing()
    {
        QFETCH(QString, button);
        QFETCH(QList<Answer>, answers);
        QFETCH(QList<int>, commands);
        auto *page = openOn<TabHartConfiguration>(0, Px612m3h, Tab::PageConfiguration);
        QVERIFY(page);
        HButton *b = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((b = buttonOf(page, button)) != nullptr, 20000);
        m_rig.settle(2);
        const int mark = m_rig.mark();
        m_answers.set(answers);
        b->click();
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
        // The EJX's read ends, and the passes after it.
        QTRY_VERIFY_WITH_TIMEOUT(!Tab::isExchangeLocked(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(commandsTo(m_rig, 1, mark).contains(0), 60000);
        m_rig.settle(4);
        for (int command : commands) {
            QVERIFY2(!commandsTo(m_rig, 1, mark).contains(command),
                     "the answer went to the device chosen after");
            QVERIFY2(!commandsTo(m_rig, 0, mark).contains(command), "the answer went out after the choice");
        }
        QVERIFY2(
            ServiceRig::messageShown(QStringLiteral("Выбран другой прибор: действие для прежнего прибора")),
            qPrintable(shownTexts()));
    }
};

QTEST_MAIN(TstHartPageRequestLocks)
#include "tst_hartpage_request_locks.moc"
