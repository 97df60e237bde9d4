// The configuration page's writes and dialogs end to end: the page's buttons and the
// user's answers in the dialogs, the requests through the relay and the engine, and
// the frames hart-sim receives. A cancelled dialog sends nothing; TMT82 and Deltabar S
// give back what was written.

#include "WheelRoll.h"
#include "tst_hartpage_config_fixture.h"

#include "hart/engine/HartEngineReports.h"
#include "hart/ui/kit/EditField.h"
#include "hart/ui/kit/HDoubleSpinBox.h"
#include "hart/ui/kit/MessageBox.h"

#include <QLineEdit>
#include <QtTest>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

using namespace ConfigRig;

namespace {

const QString RangeUpper = QStringLiteral("Максим. преоб-я\n\r осн. переменной");
const QString RangeLower = QStringLiteral("Миним. преоб-я\nосн. переменной:");
const QString Damping = QStringLiteral("Время демпф-я\nОсн.перем-ой");
const QString SensorType = QStringLiteral("Тип датчика:");
const QString Password = QStringLiteral("Введи пароль:");

// Command 15's answer: range unit 12 (kPa), upper and lower range, damping, then
// write protection off, 250 and the analog channel flags.
QString rangeAnswer(float upper, float lower, float damping)
{
    return QStringLiteral("0:15:00000c%1%2%300fa00")
        .arg(QString::fromLatin1(floatBytes(upper).toHex()), QString::fromLatin1(floatBytes(lower).toHex()),
             QString::fromLatin1(floatBytes(damping).toHex()));
}

// The data of each `command` sent. A frame that repeats the one just before it is the
// engine's second attempt after an answer came late (a busy machine), not a second write.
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

// The text the row's own editor shows over its value.
QString editorText(const QString &caption)
{
    ParameterField *f = Rig::field(caption);
    auto *box = f ? qobject_cast<HDoubleSpinBox *>(f->editField()->editor()) : nullptr;
    return box ? box->text() : QStringLiteral("<no editor>");
}

// The wheel rolled over the editor of a row.
void roll(const QString &caption, int steps)
{
    ParameterField *f = Rig::field(caption);
    QVERIFY2(f && f->editField()->editor(), qPrintable(caption));
    QVERIFY(f->editField()->editor()->isVisible());
    WheelRoll::roll(f->editField()->editor(), steps, Rig::page());
}

// How long a test waits for an event it needs: a loaded machine stalls the GUI thread for
// seconds, and a write of several steps waits out a link floor per transaction.
constexpr int EventMs = 90000;

} // namespace

class TstHartPageConfigWrites : public QObject {
    Q_OBJECT

    Rig m_rig;

    bool readDevice(const QString &type)
    {
        if (!m_rig.restartSim({QStringLiteral("0:7:%1:010203").arg(type)}))
            return false;
        if (!m_rig.read(0))
            return false;
        Rig::open();
        return Rig::page() && Rig::page()->family() != 0;
    }

    // Presses the button and answers its dialogs; true when every answer was used.
    bool pressAnswering(const QString &caption, const QList<DialogAnswers::Action> &answers)
    {
        DialogAnswers dialogs;
        for (const auto &a : answers)
            dialogs.add(a);
        HButton *b = Rig::shownButton(caption);
        if (!b)
            return false;
        b->click();
        // Some answers come from the engine's own message box, later.
        const bool done = TestSupport::waitFor([&] { return dialogs.done(); }, EventMs);
        if (!dialogs.unexpected.isEmpty())
            qWarning("unexpected dialogs: %s", qUtf8Printable(dialogs.unexpected.join(QLatin1Char('|'))));
        return done && dialogs.unexpected.isEmpty();
    }

    // Gives the worker two passes to send whatever it was asked to, and the page the
    // answers those passes queued for it.
    void settle()
    {
        QVERIFY(enginePassed());
        QCoreApplication::processEvents();
        QTRY_VERIFY_WITH_TIMEOUT(!Tab::isExchangeLocked(), EventMs);
    }

    // Waits until two passes of the engine have ended since the call: whatever was asked
    // of it before has been sent by then, so a request that is absent was never made.
    static bool enginePassed()
    {
        const HartHandler *engine = HartHandler::instance();
        const unsigned start = engine->passesDone();
        return TestSupport::waitFor([&] { return engine->passesDone() - start >= 2; }, EventMs);
    }

    bool sentData(int from, const QByteArray &data) const
    {
        for (const Request &r : m_rig.requestsSince(from)) {
            if (r.data == data)
                return true;
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_rig.start({QStringLiteral("0:7:E4D5:010203")}));
        EngineReports::setErrorHandler(
            [](const QString &text) { qDebug("engine: %s", qUtf8Printable(text)); });
    }
    void cleanupTestCase() { m_rig.stop(); }

    // The change of password sends both numbers as four decimal digits, two to a
    // byte in reading order; a password below 1000 keeps its leading zeros.
    void passwordChangeSendsBcd()
    {
        QVERIFY(readDevice(QStringLiteral("E4D5")));
        const int from = m_rig.requests().size();
        QVERIFY(pressAnswering(QStringLiteral("Сменить пароль"),
                               {DialogAnswers::enterInt(1234), DialogAnswers::enterInt(56)}));
        QTRY_VERIFY_WITH_TIMEOUT(sentData(from, QByteArray::fromHex("12340056")), EventMs);
        QCOMPARE(TabHartConfiguration::passwordToBcd(9999), ushort(0x9999));
        QCOMPARE(TabHartConfiguration::passwordToBcd(7), ushort(0x0700));
    }

    // Write protection: the state of the field and the password as a plain number,
    // low byte first; the screen locks until the engine is done.
    void writeProtection()
    {
        QVERIFY(readDevice(QStringLiteral("E4D5")));
        const int from = m_rig.requests().size();
        QVERIFY(pressAnswering(QStringLiteral("Защита от записи"), {DialogAnswers::enterInt(300)}));
        QVERIFY(Tab::isExchangeLocked());
        // Field "выключена": the request asks to switch protection off (1), password 300.
        QTRY_VERIFY_WITH_TIMEOUT(sentData(from, QByteArray::fromHex("012c01")), EventMs);
        settle();
    }

    // Every cancel of the page's dialogs leaves hart-sim's request log as it was.
    void cancelSendsNothing_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QList<DialogAnswers::Action>>("answers");
        using A = DialogAnswers;
        const QString px = QStringLiteral("E4D5");
        QTest::newRow("password prompt")
            << px << QStringLiteral("Восстановление завод\nских параметров") << QList<A::Action>{A::cancel()};
        QTest::newRow("second password prompt")
            << px << QStringLiteral("Сменить пароль") << QList<A::Action>{A::enterInt(1), A::cancel()};
        QTest::newRow("write protection")
            << px << QStringLiteral("Защита от записи") << QList<A::Action>{A::cancel()};
        QTest::newRow("indicator test")
            << px << QStringLiteral("Тестир-е индикации") << QList<A::Action>{A::cancel()};
        QTest::newRow("line calibration choice")
            << px << QStringLiteral("Калибровка линии") << QList<A::Action>{A::cancel()};
        QTest::newRow("line calibration message")
            << px << QStringLiteral("Калибровка линии")
            << QList<A::Action>{A::chooseItem(QStringLiteral("Провод R1")), A::cancel()};
        QTest::newRow("PV simulation mode")
            << px << QStringLiteral("Симуляция PV") << QList<A::Action>{A::cancel()};
        QTest::newRow("PV simulation value")
            << px << QStringLiteral("Симуляция PV")
            << QList<A::Action>{A::chooseItem(QStringLiteral("Включить(Бит симуляции=1)")), A::cancel()};
        QTest::newRow("status simulation")
            << px << QStringLiteral("Симуляция статусов")
            << QList<A::Action>{A::chooseItem(QStringLiteral("Обрыв КХС")), A::cancel()};
        QTest::newRow("Deltabar S write mode")
            << QStringLiteral("1117") << QStringLiteral("Запись параметров") << QList<A::Action>{A::cancel()};
        QTest::newRow("Deltabar S exit") << QStringLiteral("1117") << QStringLiteral("Запись параметров")
                                         << QList<A::Action>{A::chooseItem(QStringLiteral("Выход"))};
        QTest::newRow("peak reset") << QStringLiteral("E0CB") << QStringLiteral("Сброс пиковых значений")
                                    << QList<A::Action>{A::cancel()};
    }
    void cancelSendsNothing()
    {
        QFETCH(QString, type);
        QFETCH(QString, button);
        QFETCH(QList<DialogAnswers::Action>, answers);
        QVERIFY(readDevice(type));
        settle();
        const int before = m_rig.sim().requests().size();
        // Every request the page may make, whether or not the engine acts on it.
        std::vector<std::unique_ptr<QSignalSpy>> requests;
        const QMetaObject *mo = Rig::page()->metaObject();
        for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
            const QMetaMethod m = mo->method(i);
            if (m.methodType() == QMetaMethod::Signal && m.name().startsWith("Sgn"))
                requests.push_back(std::make_unique<QSignalSpy>(
                    Rig::page(), QByteArray("2" + m.methodSignature()).constData()));
        }
        QVERIFY(pressAnswering(button, answers));
        QVERIFY(!Tab::isExchangeLocked());
        QVERIFY(enginePassed());
        QCOMPARE(m_rig.sim().requests().size(), before);
        for (const auto &spy : requests)
            QCOMPARE(spy->size(), 0);
    }

    // The confirmed forms of the dialogs above do send: the indicator test and the
    // line calibration of wire R1, whose status the engine then reports.
    void confirmedDialogsSend()
    {
        QVERIFY(readDevice(QStringLiteral("E4D5")));
        int from = m_rig.requests().size();
        QVERIFY(pressAnswering(QStringLiteral("Тестир-е индикации"),
                               {DialogAnswers::chooseItem(QStringLiteral("Включить"))}));
        QTRY_VERIFY_WITH_TIMEOUT(sentData(from, QByteArray::fromHex("01")), EventMs);
        settle();
        from = m_rig.requests().size();
        QVERIFY(pressAnswering(QStringLiteral("Калибровка линии"),
                               {DialogAnswers::chooseItem(QStringLiteral("Провод R1")),
                                DialogAnswers::press(QMessageBox::Ok),
                                // The engine reports the status of the operation.
                                DialogAnswers::press(QMessageBox::Ok)}));
        QTRY_VERIFY_WITH_TIMEOUT(sentData(from, QByteArray::fromHex("01")), EventMs);
        settle();
    }

    // The PV simulation of a PX 0612/M3-H (command 161): on with the value typed;
    // leaving the simulation asks for no value and switches it off (mode 0), with no word
    // of an unknown mode.
    void pvSimulationModes_data()
    {
        using A = DialogAnswers;
        QTest::addColumn<QList<DialogAnswers::Action>>("answers");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("on") << QList<A::Action>{A::chooseItem(QStringLiteral("Включить(Бит симуляции=1)")),
                                                A::enterDouble(12)}
                            << QByteArray::fromHex("0141400000");
        QTest::newRow("leave") << QList<A::Action>{A::chooseItem(QStringLiteral("Выход из симуляции"))}
                               << QByteArray::fromHex("0000000000");
    }
    void pvSimulationModes()
    {
        QFETCH(QList<DialogAnswers::Action>, answers);
        QFETCH(QByteArray, data);
        QVERIFY(readDevice(QStringLiteral("E4D5")));
        settle();
        // The worker may still hold the handler as the test ends: it shares what it records.
        struct Said {
            QMutex mutex;
            QStringList lines;
        };
        const auto said = std::make_shared<Said>();
        EngineReports::setErrorHandler([said](const QString &text) {
            QMutexLocker lock(&said->mutex);
            said->lines << text;
        });
        const int from = m_rig.requests().size();
        const bool answered = pressAnswering(QStringLiteral("Симуляция PV"), answers);
        const bool sent = TestSupport::waitFor(
            [&] {
                for (const Request &r : m_rig.requestsSince(from)) {
                    if (r.command == 161 && r.data == data)
                        return true;
                }
                return false;
            },
            EventMs);
        QVERIFY(enginePassed());
        EngineReports::setErrorHandler(
            [](const QString &text) { qDebug("engine: %s", qUtf8Printable(text)); });
        QVERIFY(answered);
        QVERIFY(sent);
        QMutexLocker lock(&said->mutex);
        const QString joined = said->lines.join('|');
        QVERIFY2(!joined.contains(QStringLiteral("Неизвестный режим имитации")), qPrintable(joined));
    }

    // Status items map onto the status codes of the device's status bytes.
    void statusSimulationCodes_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("code");
        QTest::newRow("first") << QStringLiteral("PV за эксплуат.пределами") << 0;
        QTest::newRow("after more status") << QStringLiteral("Сбой питания или перезагрузка") << 5;
        QTest::newRow("variable alarm") << QStringLiteral("Тревога или авария от переменной устр-ва") << 57;
        QTest::newRow("simulation") << QStringLiteral("Устр-во в режиме симуляции") << 72;
        QTest::newRow("protected") << QStringLiteral("Конфигурация устр-ва защищена") << 79;
    }
    void statusSimulationCodes()
    {
        QFETCH(QString, item);
        QFETCH(int, code);
        if (!Rig::page() || !Rig::button(QStringLiteral("Симуляция статусов")))
            QVERIFY(readDevice(QStringLiteral("E4D5")));
        QSignalSpy spy(Rig::page(), &TabHartConfiguration::SgnBtnSimulStatusDevice);
        QVERIFY(pressAnswering(QStringLiteral("Симуляция статусов"),
                               {DialogAnswers::chooseItem(item),
                                DialogAnswers::chooseItem(QStringLiteral("Включить(Бит симуляции=1)"))}));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), code);
        QCOMPARE(spy.at(0).at(1).toInt(), 1);
        settle();
    }

    // Deltabar S: the single write of the upper range sends one range write with the
    // edited value and leaves the screen unlocked; the device keeps it, and the next
    // read shows it.
    void deltabarWritesUpperRangeOnly()
    {
        QVERIFY(readDevice(QStringLiteral("1117")));
        settle();
        QVERIFY(Rig::edit(RangeUpper, 150));
        const int from = m_rig.requests().size();
        QVERIFY(pressAnswering(QStringLiteral("Запись параметров"),
                               {DialogAnswers::chooseItem(QStringLiteral("Запись только Max Диапазо"))}));
        QVERIFY(!Tab::isExchangeLocked());
        auto rangeWrites = [&] {
            int n = 0;
            for (const Request &r : m_rig.requestsSince(from))
                n += r.command == 35;
            return n;
        };
        QTRY_COMPARE_WITH_TIMEOUT(rangeWrites(), 1, EventMs);
        for (const Request &r : m_rig.requestsSince(from)) {
            if (r.command == 35)
                QCOMPARE(r.data.mid(1, 4), floatBytes(150.0f));
        }
        QVERIFY(m_rig.read(0));
        QTRY_COMPARE_WITH_TIMEOUT(Rig::parameter<ParameterDouble>(RangeUpper)->value(), 150.0, 10000);
    }

    // TMT82: the write of all parameters carries the TMT82's own fields, the device
    // keeps them, and a new read shows them.
    void tmt82WriteReadBack()
    {
        QVERIFY(readDevice(QStringLiteral("11CC")));
        settle();
        QVERIFY(Rig::edit(RangeUpper, 320));
        QVERIFY(Rig::edit(QStringLiteral("Смещение\nСенсора1."), 1.5));
        QVERIFY(Rig::edit(QStringLiteral("Фикс.Знач-е\nКомп.ХС.1"), 25));
        QSignalSpy all(Rig::page(), &TabHartConfiguration::SgnWriteBtnParam);
        const int from = m_rig.requests().size();
        QVERIFY(pressAnswering(QStringLiteral("Запись параметров"), {}));
        QVERIFY(Tab::isExchangeLocked());
        QCOMPARE(all.size(), 1);
        // wtcjc, wcjc, wcofv and whistfv take the TMT82's own fields.
        QCOMPARE(all.at(0).at(14).toFloat(), 25.0f);
        QCOMPARE(all.at(0).at(34).toFloat(), 1.5f);
        settle();
        QVERIFY(m_rig.requestsSince(from).size() > 0);
        // The values travel as IEEE 754 singles, most significant byte first.
        QVERIFY(sentData(from, QByteArray::fromHex("081b") + floatBytes(320.0f)));
        QVERIFY(sentData(from, QByteArray::fromHex("180a") + floatBytes(1.5f)));
        QVERIFY(sentData(from, QByteArray::fromHex("1810") + floatBytes(25.0f)));
        QVERIFY(m_rig.read(0));
        // hart-sim keeps the numbered parameters (the range it reads with command 15).
        QCOMPARE(Rig::parameter<ParameterDouble>(QStringLiteral("Смещение\nСенсора1."))->value(), 1.5);
        QCOMPARE(Rig::parameter<ParameterDouble>(QStringLiteral("Фикс.Знач-е\nКомп.ХС.1"))->value(), 25.0);
    }

    // PX 0612/M3-H: the sensor settings its command 31 sub-commands answer (hart-sim's:
    // sensor code 12, Pt100, three wires; connection code 0xF0; cold-junction mode 2;
    // cold junction at 21.5, least significant byte first as this device keeps it;
    // Callendar-Van Dusen coefficients of IEC 60751) are shown, and "Запись параметров"
    // sends them back as the device gave them. A new cold-junction temperature is read
    // back as written.
    void inHouseSensorSettingsRoundTrip()
    {
        const QString cjcRow = QStringLiteral("Температура КХС (Град.С)");
        QVERIFY(readDevice(QStringLiteral("E4D5")));
        settle();
        QCOMPARE(Rig::parameter<ParameterEnum>(QStringLiteral("Тип датчика:"))->value(), uchar(2));
        QCOMPARE(Rig::parameter<ParameterEnum>(QStringLiteral("Подключение сенсоров"))->value(), uchar(1));
        QCOMPARE(Rig::parameter<ParameterEnum>(QStringLiteral("Тип КХС:"))->value(), uchar(1));
        QCOMPARE(Rig::parameter<ParameterDouble>(cjcRow)->value(), 21.5);
        const float cvd[4] = {3.9083e-3f, -5.775e-7f, -4.183e-12f, 100.0f};
        const QString cvdRows[4] = {QStringLiteral("КВД A"), QStringLiteral("КВД B"), QStringLiteral("КВД C"),
                                    QStringLiteral("КВД R0(Ом)")};
        QByteArray cvdBytes;
        for (int k = 0; k < 4; ++k) {
            QCOMPARE(float(Rig::parameter<ParameterDouble>(cvdRows[k])->value()), cvd[k]);
            cvdBytes += floatBytes(cvd[k]);
        }
        const int from = m_rig.requests().size();
        QVERIFY(pressAnswering(QStringLiteral("Запись параметров"), {}));
        settle();
        // Sub-commands 0x0480 (code, wires), 0x0482 (connection), 0x0483 (cold-junction
        // mode) and 0x0485 (the coefficients), each for the PV's sensor 0.
        QTRY_VERIFY_WITH_TIMEOUT(sentData(from, QByteArray::fromHex("048500") + cvdBytes), EventMs);
        QVERIFY(sentData(from, QByteArray::fromHex("0480000c03")));
        QVERIFY(sentData(from, QByteArray::fromHex("048200f0")));
        QVERIFY(sentData(from, QByteArray::fromHex("04830002")));
        // Sub-command 0x0484: its byte and the cold junction as the device gave them.
        QVERIFY(sentData(from, QByteArray::fromHex("048400210000ac41")));

        QVERIFY(Rig::edit(cjcRow, 23.25));
        const int again = m_rig.requests().size();
        QVERIFY(pressAnswering(QStringLiteral("Запись параметров"), {}));
        settle();
        QTRY_VERIFY_WITH_TIMEOUT(sentData(again, QByteArray::fromHex("048400210000ba41")), EventMs);
        Rig::parameter<ParameterDouble>(cjcRow)->setValue(0.0);
        QVERIFY(m_rig.read(0));
        Rig::open();
        settle();
        QTRY_COMPARE_WITH_TIMEOUT(Rig::parameter<ParameterDouble>(cjcRow)->value(), 23.25, EventMs);
    }

    // The positioner has no write: its button is disabled, and the write sends
    // nothing and leaves the screen unlocked even when reached.
    void positionerWriteDisabled()
    {
        QVERIFY(readDevice(QStringLiteral("42EF")));
        settle();
        // The page laid out for this device, not still for the last one.
        QCOMPARE(Rig::page()->family(), uchar(TabHartConfiguration::FamilyPositioner));
        HButton *write = Rig::button(QStringLiteral("Запись параметров"));
        QVERIFY(write);
        QVERIFY(!write->isEnabled());
        const int before = m_rig.sim().requests().size();
        Rig::page()->WriteBtnParamClicked();
        QVERIFY(!Tab::isExchangeLocked());
        QVERIFY(enginePassed());
        QCOMPARE(m_rig.sim().requests().size(), before);
    }

    // Apply to input (DAV-20H): the box shows the polled PV again at each Ok; "20ma"
    // sets the upper range from the input (command 36), "4ma" the lower (37); Cancel
    // in the value box or "Выход" sets nothing. The polling always stops.
    void applyToInput_data()
    {
        QTest::addColumn<QList<DialogAnswers::Action>>("answers");
        QTest::addColumn<int>("command");
        using A = DialogAnswers;
        QTest::newRow("20ma") << QList<A::Action>{A::press(QMessageBox::Ok), A::press(QMessageBox::Ok),
                                                  A::press(QMessageBox::Apply),
                                                  A::chooseItem(QStringLiteral("20ma"))}
                              << 36;
        QTest::newRow("4ma") << QList<A::Action>{A::press(QMessageBox::Apply),
                                                 A::chooseItem(QStringLiteral("4ma"))}
                             << 37;
        QTest::newRow("value box cancelled") << QList<A::Action>{A::cancel()} << -1;
        QTest::newRow("exit") << QList<A::Action>{A::press(QMessageBox::Apply),
                                                  A::chooseItem(QStringLiteral("Выход"))}
                              << -1;
        QTest::newRow("choice cancelled")
            << QList<A::Action>{A::press(QMessageBox::Apply), A::cancel()} << -1;
    }
    void applyToInput()
    {
        QFETCH(QList<DialogAnswers::Action>, answers);
        QFETCH(int, command);
        QVERIFY(readDevice(QStringLiteral("E0CB")));
        settle();
        const int from = m_rig.requests().size();
        DialogAnswers dialogs;
        for (const auto &a : answers)
            dialogs.add(a);
        HButton *apply = Rig::shownButton(QStringLiteral("Приложить ко входу\nи применить значение"));
        QVERIFY(apply);
        apply->click();
        QVERIFY(dialogs.done());
        QVERIFY2(dialogs.unexpected.isEmpty(), qPrintable(dialogs.unexpected.join(QLatin1Char('|'))));
        int boxes = 0;
        for (const QString &seen : dialogs.seen)
            boxes += seen.startsWith(QStringLiteral("Текущее значение PV ="));
        QCOMPARE(boxes, int(answers.size()) - (command >= 0 || answers.size() > 1 ? 1 : 0));
        QCOMPARE(HartHandler::instance()->flag_values_and_statuses.load(), uchar(0));
        if (command >= 0) {
            QTRY_VERIFY_WITH_TIMEOUT(Rig::hasCommand(m_rig.requestsSince(from), command), EventMs);
        } else {
            QVERIFY(enginePassed());
        }
        const QList<Request> sent = m_rig.requestsSince(from);
        QCOMPARE(Rig::hasCommand(sent, 36), command == 36);
        QCOMPARE(Rig::hasCommand(sent, 37), command == 37);
        settle();
    }

    // A flow meter's damping is the row "PV время\nдемпфирования": the read shows the
    // device's damping and the write of all parameters sends it back (command 34).
    void flowMeterWriteKeepsDamping()
    {
        QVERIFY(m_rig.restartSim({QStringLiteral("0:7:E4B8:010203")},
                                 {QStringLiteral("--answer"), rangeAnswer(100.0f, 0.0f, 2.25f)}));
        QVERIFY(m_rig.read(0));
        Rig::open();
        settle();
        // The page is rebuilt for the flow meter once the engine's identity of it arrives.
        ParameterDouble *damping = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            damping = Rig::parameter<ParameterDouble>(QStringLiteral("PV время\nдемпфирования")), EventMs);
        QCOMPARE(damping->value(), 2.25);
        const int from = m_rig.requests().size();
        QVERIFY(pressAnswering(QStringLiteral("Запись параметров"), {}));
        QTRY_VERIFY_WITH_TIMEOUT(Rig::hasCommand(m_rig.requestsSince(from), 34), EventMs);
        settle();
        QCOMPARE(dataOf(m_rig.requestsSince(from), 34), QList<QByteArray>{floatBytes(2.25f)});
    }

    // A range or damping the device gave as NaN or an infinity is shown as "-", never
    // clamped to the field's limits, and the write of all parameters leaves out the
    // command that would carry it (35 for the range, 34 for the damping) while it
    // writes the rest.
    void notFiniteValuesAreNotWritten_data()
    {
        QTest::addColumn<QString>("answer");
        // What the rows then hold; NaN: no value.
        QTest::addColumn<double>("upper");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("damping");
        const float inf = std::numeric_limits<float>::infinity();
        const float nanF = std::numeric_limits<float>::quiet_NaN();
        const double none = std::nan("");
        QTest::newRow("+Inf range and damping") << rangeAnswer(inf, 0.0f, inf) << none << 0.0 << none;
        QTest::newRow("NaN damping") << rangeAnswer(100.0f, 0.0f, nanF) << 100.0 << 0.0 << none;
        QTest::newRow("-Inf lower range") << rangeAnswer(100.0f, -inf, 0.5f) << 100.0 << none << 0.5;
    }
    void notFiniteValuesAreNotWritten()
    {
        QFETCH(QString, answer);
        QFETCH(double, upper);
        QFETCH(double, lower);
        QFETCH(double, damping);
        QVERIFY(m_rig.restartSim({QStringLiteral("0:7:E4D5:010203")}, {QStringLiteral("--answer"), answer}));
        QVERIFY(m_rig.read(0));
        settle();
        const QList<QPair<QString, double>> rows = {
            {RangeUpper, upper}, {RangeLower, lower}, {Damping, damping}};
        // The page is filled from the engine's record once the new device's read is in
        // it (the read of the device before may still be ending when the lock goes).
        auto filled = [&rows] {
            Rig::open();
            for (const auto &row : rows) {
                auto *p = Rig::parameter<ParameterDouble>(row.first);
                if (!p || std::isnan(p->value()) != std::isnan(row.second) ||
                    (!std::isnan(row.second) && p->value() != row.second))
                    return false;
            }
            return true;
        };
        TestSupport::waitFor(filled, EventMs);
        for (const auto &row : rows) {
            auto *p = Rig::parameter<ParameterDouble>(row.first);
            QVERIFY2(p, qPrintable(row.first));
            if (std::isnan(row.second)) {
                QVERIFY2(std::isnan(p->value()), qPrintable(row.first));
                QCOMPARE(Rig::text(row.first), QStringLiteral("-"));
                QCOMPARE(editorText(row.first), QStringLiteral("-"));
            } else {
                QCOMPARE(p->value(), row.second);
            }
        }
        const bool rangeSent = !std::isnan(upper) && !std::isnan(lower);
        const bool dampingSent = !std::isnan(damping);
        for (MessageBox *box : m_rig.window()->findChildren<MessageBox *>())
            box->setShown(false);
        const int from = m_rig.requests().size();
        QVERIFY(pressAnswering(QStringLiteral("Запись параметров"), {}));
        // The end the range lacks is named; the rest is written.
        const QString missing = std::isnan(upper) ? QStringLiteral("Максим. преоб-я осн. переменной")
                                                  : QStringLiteral("Миним. преоб-я осн. переменной:");
        const QString said = QStringLiteral("Нет значения «%1»: диапазон не записан.").arg(missing);
        auto saidIt = [this, &said] {
            for (MessageBox *box : m_rig.window()->findChildren<MessageBox *>()) {
                if (box->isShown() && box->text() == said)
                    return true;
            }
            return false;
        };
        if (!rangeSent)
            QTRY_VERIFY_WITH_TIMEOUT(saidIt(), EventMs);
        // The write goes on past the value it leaves out; the re-poll that follows it
        // (command 0) shows it has ended.
        QTRY_VERIFY_WITH_TIMEOUT(Rig::hasCommand(m_rig.requestsSince(from), 31), EventMs);
        QTRY_VERIFY_WITH_TIMEOUT(Rig::hasCommand(m_rig.requestsSince(from), 0), 60000);
        settle();
        const QList<Request> sent = m_rig.requestsSince(from);
        QCOMPARE(dataOf(sent, 35),
                 rangeSent ? QList<QByteArray>{QByteArray(1, '\x0c') + floatBytes(100.0f) + floatBytes(0.0f)}
                           : QList<QByteArray>{});
        QCOMPARE(dataOf(sent, 34), dampingSent ? QList<QByteArray>{floatBytes(0.5f)} : QList<QByteArray>{});
        QCOMPARE(saidIt(), !rangeSent);
        for (MessageBox *box : m_rig.window()->findChildren<MessageBox *>())
            box->setShown(false);
    }

    // "Запись параметров" clicked straight from a damping out of range: the damping is
    // refused as the click takes the focus, and that click writes nothing; the next one
    // writes the damping kept.
    void refusedDampingStopsTheWriteClickedWithIt()
    {
        QVERIFY(m_rig.restartSim({QStringLiteral("0:7:E4D5:010203")},
                                 {QStringLiteral("--answer"), rangeAnswer(100.0f, 0.0f, 0.5f)}));
        QVERIFY(m_rig.read(0));
        settle();
        Rig::open();
        QTRY_COMPARE_WITH_TIMEOUT(Rig::parameter<ParameterDouble>(Damping)->value(), 0.5, EventMs);
        // A click while the screen is locked goes to the locker, not the button; and the
        // identity a later pass of the read gives again rebuilds the page, which would
        // drop the typed text: both are over once the engine has passed twice.
        QVERIFY(enginePassed());
        QTRY_VERIFY_WITH_TIMEOUT(!Tab::isExchangeLocked(), EventMs);
        QApplication::setActiveWindow(m_rig.window());
        QVERIFY(QTest::qWaitForWindowActive(m_rig.window()));
        for (MessageBox *box : m_rig.window()->findChildren<MessageBox *>())
            box->setShown(false);
        ParameterField *field = Rig::field(Damping);
        QVERIFY(field && field->editField()->editor());
        auto *line = field->editField()->editor()->findChild<QLineEdit *>();
        QVERIFY(line);
        line->setFocus();
        QTRY_VERIFY(line->hasFocus());
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, QStringLiteral("150"));
        HButton *write = Rig::button(QStringLiteral("Запись параметров"));
        QVERIFY(write);
        const int from = m_rig.requests().size();
        QTest::mouseClick(write, Qt::LeftButton);
        auto refused = [this] {
            for (MessageBox *box : m_rig.window()->findChildren<MessageBox *>()) {
                if (box->isShown() &&
                    box->text() ==
                        QString::fromUtf8(
                            "«Время демпф-я Осн.перем-ой»: значение вне пределов.\nДопустимо от 0 до 100."))
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(refused(), EventMs);
        // A press the button takes flashes it and emits its click before the flash ends.
        QTRY_VERIFY_WITH_TIMEOUT(!write->isAnimating(), EventMs);
        QVERIFY(!Tab::isExchangeLocked());
        QVERIFY(enginePassed());
        const QList<Request> none = m_rig.requestsSince(from);
        QVERIFY(!Rig::hasCommand(none, 34));
        QVERIFY(!Rig::hasCommand(none, 35));
        QCOMPARE(Rig::parameter<ParameterDouble>(Damping)->value(), 0.5);
        for (MessageBox *box : m_rig.window()->findChildren<MessageBox *>())
            box->setShown(false);

        QTest::mouseClick(write, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(Rig::hasCommand(m_rig.requestsSince(from), 34), EventMs);
        QTRY_VERIFY_WITH_TIMEOUT(!Tab::isExchangeLocked(), EventMs);
        QCOMPARE(dataOf(m_rig.requestsSince(from), 34), QList<QByteArray>{floatBytes(0.5f)});
    }

    // Deltabar S: a single write of a value the device did not give (a range end given
    // as infinite, a PV unit whose reads were refused) is refused with a message naming
    // the row, and nothing is sent.
    void deltabarRefusesValueNotRead_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("message");
        QTest::newRow("range end infinite")
            << QStringList{QStringLiteral("--answer"),
                           rangeAnswer(std::numeric_limits<float>::infinity(), 0.0f, 0.5f)}
            << RangeUpper << QStringLiteral("Запись только Max Диапазо") << 35
            << QStringLiteral("Нет значения «Максим. преоб-я осн. переменной»: запись не выполнена.");
        QTest::newRow("PV unit, commands 1 and 9 refused")
            << QStringList{QStringLiteral("--fault"), QStringLiteral("error=64@1"), QStringLiteral("--fault"),
                           QStringLiteral("error=64@9")}
            << QStringLiteral("Ед.Измерения\nОсн.переменной") << QStringLiteral("Запись только ЕдинИзмер PV")
            << 44 << QStringLiteral("Нет значения «Ед.Измерения Осн.переменной»: запись не выполнена.");
    }
    void deltabarRefusesValueNotRead()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(QString, caption);
        QFETCH(QString, mode);
        QFETCH(int, command);
        QFETCH(QString, message);
        QVERIFY(m_rig.restartSim({QStringLiteral("0:7:1117:010203")}, simArgs));
        QVERIFY(m_rig.read(0));
        Rig::open();
        settle();
        QCOMPARE(Rig::text(caption), QStringLiteral("-"));
        auto shownMessage = [this] {
            for (MessageBox *box : m_rig.window()->findChildren<MessageBox *>()) {
                if (box->isShown() && box->text().startsWith(QStringLiteral("Нет значения")))
                    return box->text();
            }
            return QString();
        };
        // Messages left from the sim's restart would hold the refusal back in the queue.
        for (MessageBox *box : m_rig.window()->findChildren<MessageBox *>())
            box->setShown(false);
        const int from = m_rig.requests().size();
        QVERIFY(pressAnswering(QStringLiteral("Запись параметров"), {DialogAnswers::chooseItem(mode)}));
        QVERIFY(!Tab::isExchangeLocked());
        QTRY_COMPARE_WITH_TIMEOUT(shownMessage(), message, EventMs);
        QVERIFY(enginePassed());
        QVERIFY(!Rig::hasCommand(m_rig.requestsSince(from), command));
        for (MessageBox *box : m_rig.window()->findChildren<MessageBox *>())
            box->setShown(false);
    }

    // EJX whose static-pressure settings could not be read: the rows show "-" and the
    // write of all parameters sends none of them (commands 137, 136, 138, 139), only the rest.
    void ejxStaticPressureNotReadIsNotWritten()
    {
        QVERIFY(m_rig.restartSim({QStringLiteral("0:7:3751:010203")},
                                 {QStringLiteral("--fault"), QStringLiteral("error=64@135")}));
        QVERIFY(m_rig.read(0));
        Rig::open();
        settle();
        QCOMPARE(Rig::text(QStringLiteral("SP(Абс\\ИзбДавл)\nНижнПредДиап-на")), QStringLiteral("-"));
        QCOMPARE(Rig::text(QStringLiteral("SP(Абс\\ИзбДавл)\nВремяДемпфир-я")), QStringLiteral("-"));
        const int from = m_rig.requests().size();
        QVERIFY(pressAnswering(QStringLiteral("Запись параметров"), {}));
        // The write has ended when its read-back (command 0) has gone out and unlocked.
        QTRY_VERIFY_WITH_TIMEOUT(Rig::hasCommand(m_rig.requestsSince(from), 0), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!Tab::isExchangeLocked(), 60000);
        const QList<Request> sent = m_rig.requestsSince(from);
        for (int command : {137, 136, 138, 139})
            QVERIFY2(!Rig::hasCommand(sent, command), qPrintable(QString::number(command)));
        // The range still goes.
        QCOMPARE(dataOf(sent, 35).size(), 1);
    }

    // A row shown "-" carries nothing: a unit the user picked before the device's re-read
    // gave none shows "-", and the write sends the other row edited but no field of that
    // one (the PX writes its PV unit as the range's unit, command 35); the same pick on a
    // row still showing it goes out.
    void rowShownEmptySendsNothing_data()
    {
        QTest::addColumn<bool>("reread");
        QTest::newRow("shown") << false;
        QTest::newRow("shown \"-\" after a re-read") << true;
    }
    void rowShownEmptySendsNothing()
    {
        QFETCH(bool, reread);
        const QString pvUnits = QStringLiteral("Ед.Измерения\nОсн.переменной");
        QVERIFY(readDevice(QStringLiteral("E4D5")));
        settle();
        auto *units = Rig::parameter<ParameterEnum>(pvUnits);
        QVERIFY(units && units->holdsValue() && units->items());
        // An item other than the device's kPa (12).
        uchar picked = 0;
        for (const EnumItem &item : *units->items()) {
            if (item.code != 12 && item.code < 250) {
                picked = item.code;
                break;
            }
        }
        QVERIFY(picked != 0);
        QVERIFY(Rig::edit(pvUnits, picked));
        if (reread) {
            // The device's re-read gives no PV unit now (commands 1 and 9 refused).
            QVERIFY(m_rig.sim().control(QStringLiteral("fault error=64@1")));
            QVERIFY(m_rig.sim().control(QStringLiteral("fault error=64@9")));
            const int readFrom = m_rig.requests().size();
            HartHandler::instance()->linkSettings()->repollRequest = true;
            QTRY_VERIFY_WITH_TIMEOUT(Rig::hasCommand(m_rig.requestsSince(readFrom), 9), EventMs);
            settle();
            Rig::open();
            QTRY_COMPARE_WITH_TIMEOUT(Rig::text(pvUnits), QStringLiteral("-"), EventMs);
            QVERIFY(m_rig.sim().control(QStringLiteral("clear")));
        }
        QVERIFY(Rig::edit(RangeUpper, 50.0));
        for (MessageBox *box : m_rig.window()->findChildren<MessageBox *>())
            box->setShown(false);
        const int from = m_rig.requests().size();
        QVERIFY(pressAnswering(QStringLiteral("Запись параметров"), {}));
        QTRY_VERIFY_WITH_TIMEOUT(Rig::hasCommand(m_rig.requestsSince(from), 35), EventMs);
        // The write has ended when its re-read (command 0) has gone out and unlocked.
        QTRY_VERIFY_WITH_TIMEOUT(Rig::hasCommand(m_rig.requestsSince(from), 0), 60000);
        settle();
        const QList<Request> sent = m_rig.requestsSince(from);
        // The range's unit is the PV unit: the one picked, or the device's own (kPa).
        const char unit = reread ? char(12) : char(picked);
        QCOMPARE(dataOf(sent, 35),
                 QList<QByteArray>{QByteArray(1, unit) + floatBytes(50.0f) + floatBytes(0.0f)});
        QVERIFY(!Rig::hasCommand(sent, 44));
        for (MessageBox *box : m_rig.window()->findChildren<MessageBox *>())
            box->setShown(false);
    }

    // The wheel rolled over the page's editors while scrolling changes none of them:
    // not the range, not the sensor type (whose change would also rewrite range,
    // units and damping); the next write sends the device's own values.
    void wheelOverEditorsChangesNothing()
    {
        QVERIFY(readDevice(QStringLiteral("E4D5")));
        settle();
        QApplication::setActiveWindow(m_rig.window());
        QVERIFY(QTest::qWaitForWindowActive(m_rig.window()));
        auto *type = Rig::parameter<ParameterEnum>(SensorType);
        QVERIFY(type && type->isEditable());
        const uchar typeBefore = type->value();
        QVERIFY(Rig::parameter<ParameterDouble>(RangeUpper)->isEditable());
        roll(SensorType, 2);
        roll(SensorType, -3);
        roll(RangeUpper, 5);
        roll(Damping, -2);
        QCOMPARE(type->value(), typeBefore);
        QCOMPARE(Rig::parameter<ParameterDouble>(RangeUpper)->value(), 100.0);
        QCOMPARE(Rig::parameter<ParameterDouble>(RangeLower)->value(), 0.0);
        QCOMPARE(Rig::parameter<ParameterDouble>(Damping)->value(), 0.5);
        const int from = m_rig.requests().size();
        QVERIFY(pressAnswering(QStringLiteral("Запись параметров"), {}));
        QTRY_VERIFY_WITH_TIMEOUT(Rig::hasCommand(m_rig.requestsSince(from), 34), EventMs);
        settle();
        const QList<Request> sent = m_rig.requestsSince(from);
        QCOMPARE(dataOf(sent, 35),
                 QList<QByteArray>{QByteArray(1, '\x0c') + floatBytes(100.0f) + floatBytes(0.0f)});
        QCOMPARE(dataOf(sent, 34), QList<QByteArray>{floatBytes(0.5f)});
    }
};

QTEST_MAIN(TstHartPageConfigWrites)
#include "tst_hartpage_config_writes.moc"
