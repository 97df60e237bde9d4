/*
 * Checks the program's settings: what is stored and read back, how codes become link parameters,
 * how the port list is built and refreshed, and how the clock offset, fonts and restart question
 * behave. Tests change the parameters of the one Settings instance and look at linkChoice(), the
 * stored file or the calls recorded by a LinkControl. The port list in GlobalTexts and the message
 * handler are shared as well. init() therefore puts the settings, the port list and the recorded
 * messages back before each test and data row, while a test that replaces the handler or registers
 * a window has to undo that itself.
 */
#include "framework/ConfiguratorBackendDirect.h"
#include "framework/FontHandler.h"
#include "framework/GlobalTexts.h"
#include "framework/MainWindowHooks.h"
#include "framework/Settings.h"
#include "framework/UserMessage.h"

#include "OffscreenLeaks.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <cmath>

namespace {
// The marker text makes a file that could not be opened differ from an empty one in a failed
// comparison.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// True only if the file opened and took the full number of bytes, so a test does not go on with
// half a file.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Stands for the Modbus master of the calibrator driver (a higher layer): it
// takes the link settings for its next connection.
class LinkControl : public QObject {
public:
    // The setters add a line of text per call, which lets a test compare the order of the calls
    // together with their values.
    void setMode(int m) { calls << QStringLiteral("mode %1").arg(m); }
    void setSlaveId(int id) { calls << QStringLiteral("slave %1").arg(id); }
    void setRtuSettings(const ModbusRtuSettings &s)
    {
        // Parity arrives as a character code and is written as its letter: 69 becomes "E", as in
        // "rtu COM3 19200 E 8 2".
        calls << QStringLiteral("rtu %1 %2 %3 %4 %5")
                     .arg(s.portName)
                     .arg(s.baudRate)
                     .arg(QLatin1Char(s.parity))
                     .arg(s.dataBits)
                     .arg(s.stopBits);
    }
    void setTcpSettings(const ModbusTcpSettings &s)
    {
        calls << QStringLiteral("tcp %1 %2").arg(s.address).arg(s.port);
    }
    // Grows until a test clears it, so it has to be cleared before the next step is checked.
    QStringList calls;
};

using Ports = QList<Settings::PortInfo>;
using Items = QList<EnumItem>;
} // namespace
// Needed to put these types into test data columns. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Ports)
Q_DECLARE_METATYPE(Items)

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void defaults_data();
    void defaults();
    void savedKeys();
    void loading_data();
    void loading();
    void pollPeriod_data();
    void pollPeriod();
    void baudRates_data();
    void baudRates();
    void linkHandedToDriver();
    void portCodes_data();
    void portCodes();
    void portOrder_data();
    void portOrder();
    void scanWithUserPortsAndExclusion();
    void updatePortsRefreshesList();
    void userGivenPortIsUsable();
    void sharedDigitsKeepTheirPort();
    void portNotSelected();
    void portMessageInABox();
    void clockOffset_data();
    void clockOffset();
    void fontScale();
    void fontHandler();
    void restartDeclinedOrConfirmed();
    void restartQuestionDialog_data();
    void restartQuestionDialog();

private:
    // Null until initTestCase() has created the instance.
    Settings *s() const { return Settings::instance(); }
    // One folder for the whole run, unlike the settings that init() puts back. Tests therefore use
    // file names of their own or overwrite the file before reading it.
    QTemporaryDir m_dir;
    // Filled by the handler set in initTestCase(), in the order the messages come.
    QStringList m_messages;
};

void TestSettings::initTestCase()
{
    QVERIFY(!Settings::instance());
    GlobalTexts::create();
    Settings::create(this);
    QVERIFY(Settings::instance());
    Settings *first = Settings::instance();
    // Creating again must keep the first object, since pointers to it are already in use.
    Settings::create(this);
    QCOMPARE(Settings::instance(), first);
    // Catches the messages as text; a modal box would otherwise hold up the run until someone
    // closed it.
    UserMessage::setHandler([this](const QString &t) { m_messages << t; });
    // The font tests calculate from 9 points, so the starting size may not depend on the machine.
    QApplication::setFont(QFont(QStringLiteral("Sans"), 9));
}

void TestSettings::init()
{
    s()->setUserPorts({});
    // An empty target cuts the tie to the LinkControl of an earlier test.
    s()->setLinkTarget(Settings::LinkTarget());
    s()->setDefaults();
    // These are plain members, not parameters, and are set here by hand to the values that the
    // "nothing stored" row of loading_data() expects.
    s()->txtSpl = 0;
    s()->txtSplVr = 300;
    s()->txtBtBar = 0;
    s()->txtHeadMode = 0;
    s()->restartRequested = false;
    s()->appliedPortName.clear();
    // Starts with no ports, so the ports of the machine play no part until a test fills or
    // refreshes the list.
    GlobalTexts::replaceList(&GlobalTexts::instance()->listPorts, {});
    Settings::setRestartQuestion({});
    m_messages.clear();
}

void TestSettings::defaults_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");

    QTest::newRow("prModbusMode") << "prModbusMode"
                                  << "Тип подключения"
                                  << "USB";
    // The port list is empty at this point, so code 0 has no text and is shown as the bare code in
    // brackets.
    QTest::newRow("prModbusRtuPort") << "prModbusRtuPort"
                                     << "Порт"
                                     << "[0]";
    QTest::newRow("prModbusRtuBaud") << "prModbusRtuBaud"
                                     << "Скорость"
                                     << "115200 бит/с";
    QTest::newRow("prModbusRtuPary") << "prModbusRtuPary"
                                     << "Паритет"
                                     << "N";
    QTest::newRow("prModbusRtuStop") << "prModbusRtuStop"
                                     << "Стоп биты"
                                     << "1";
    QTest::newRow("prModbusTcpIp") << "prModbusTcpIp"
                                   << "IP"
                                   << "192.168.0.3";
    QTest::newRow("prModbusTcpPort") << "prModbusTcpPort"
                                     << "Порт"
                                     << "502";
    QTest::newRow("deviceDateTime") << "deviceDateTime"
                                    << "Дата и время"
                                    << "2000.01.01 00:00:00";
    QTest::newRow("hartPort") << "hartPort"
                              << "Порт HART"
                              << "[0]";
    // The leading space belongs to the text.
    QTest::newRow("pollPeriod") << "pollPeriod"
                                << "Период опроса"
                                << " 700 мс";
    // The expected number is formatted with the system locale, as its form can differ between
    // machines. This parameter has no caption, and defaults() expects its FlagOwnName to be unset.
    QTest::newRow("prFontScaleFactor") << "prFontScaleFactor"
                                       << "" << QLocale::system().toString(1.0, 'G', 7);
}

void TestSettings::defaults()
{
    QFETCH(QString, member);
    // Ties the names used in the rows to the parameters, since a member cannot be looked up by its
    // name at run time.
    const QMap<QString, HParameter *> all{{"prModbusMode", s()->prModbusMode},
                                          {"prModbusRtuPort", s()->prModbusRtuPort},
                                          {"prModbusRtuBaud", s()->prModbusRtuBaud},
                                          {"prModbusRtuPary", s()->prModbusRtuPary},
                                          {"prModbusRtuStop", s()->prModbusRtuStop},
                                          {"prModbusTcpIp", s()->prModbusTcpIp},
                                          {"prModbusTcpPort", s()->prModbusTcpPort},
                                          {"deviceDateTime", s()->deviceDateTime},
                                          {"hartPort", s()->hartPort},
                                          {"pollPeriod", s()->pollPeriod},
                                          {"prFontScaleFactor", s()->prFontScaleFactor}};
    HParameter *p = all.value(member);
    // Catches a row whose name is not in the map before the pointer is used.
    QVERIFY(p);
    QTEST(p->name(), "caption");
    QTEST(p->toString(), "text");
    QCOMPARE(p->testFlag(HParameter::FlagOwnName), member != QLatin1String("prFontScaleFactor"));
    QCOMPARE(s()->txtSplVr, 300);
    QCOMPARE(int(s()->txtBtBar), 0);
}

void TestSettings::savedKeys()
{
    const QString path = m_dir.filePath(QStringLiteral("keys.ini"));
    s()->txtSpl = 250;
    s()->txtBtBar = 1;
    s()->prModbusTcpIp->setValue(QHostAddress(QStringLiteral("10.0.0.5")));
    s()->prFontScaleFactor->setValue(1.2);
    s()->deviceDateTime->setValue(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))); // not stored
    s()->pollPeriod->setValue(3);                                                // not stored
    ConfiguratorBackendDirect store;
    store.open(true, path);
    store.beginGroup(QStringLiteral("SETTINGS"));
    s()->exchangeSettings(&store);
    store.endGroup();
    QVERIFY(store.close());
    // The exact bytes fix the order of the keys and the plain codes: baud code 7 stands for 115200
    // and parity 78 for the letter N. With an empty port list there is no prModbusRtuPortName
    // line; sharedDigitsKeepTheirPort() shows it for a listed port.
    QCOMPARE(readFile(path),
             QByteArray("[SETTINGS]\nprModbusMode=1\nprModbusRtuPort=0\nprModbusRtuBaud=7\n"
                        "prModbusRtuPary=78\nprModbusRtuStop=1\nprModbusTcpIp=10.0.0.5\n"
                        "prModbusTcpPort=502\nprFontScaleFactor=1.2\ntxtSpl=250\ntxtSplVr=300\n"
                        "txtBtBar=1\ntxtHeadMode=0\n\n"));
}

// The unread keys are expected in the order in which the settings are exchanged, not in the order
// of the file: "out of range" stores prModbusRtuPort last but expects it first.
void TestSettings::loading_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QStringList>("values"); // mode port baud parity stop ip tcpPort font spl splVr bar head
    QTest::addColumn<QStringList>("unread"); // keys named to the user

    QTest::newRow("nothing stored") << QByteArray() << QStringList{"1",   "0", "7", "78",  "1", "192.168.0.3",
                                                                   "502", "1", "0", "300", "0", "0"}
                                    << QStringList();
    // Values inside the limits replace the defaults. Port code 12 is taken although no listed port
    // has it.
    QTest::newRow("all stored") << QByteArray(
                                       "prModbusMode=0\nprModbusRtuPort=12\nprModbusRtuBaud=3\n"
                                       "prModbusRtuPary=69\nprModbusRtuStop=2\nprModbusTcpIp=10.1.1.1\n"
                                       "prModbusTcpPort=1502\nprFontScaleFactor=0.8\ntxtSpl=100\n"
                                       "txtSplVr=200\ntxtBtBar=1\ntxtHeadMode=1\n")
                                << QStringList{"0",    "12",  "3",   "69",  "2", "10.1.1.1",
                                               "1502", "0.8", "100", "200", "1", "1"}
                                << QStringList();
    // Beyond the limits (a port code beyond a byte too): named, and the value kept.
    QTest::newRow("out of range") << QByteArray("prModbusTcpPort=5000\nprFontScaleFactor=2\ntxtBtBar=2\n"
                                                "txtHeadMode=2\nprModbusRtuPort=300\n")
                                  << QStringList{"1",   "0", "7", "78",  "1", "192.168.0.3",
                                                 "502", "1", "0", "300", "0", "0"}
                                  << QStringList{"prModbusRtuPort", "prModbusTcpPort", "prFontScaleFactor",
                                                 "txtBtBar", "txtHeadMode"};
    // 16 is refused at the lower end as 5000 is at the upper, while 502 and 1502 pass.
    QTest::newRow("below the limits")
        << QByteArray("prModbusTcpPort=16\n")
        << QStringList{"1", "0", "7", "78", "1", "192.168.0.3", "502", "1", "0", "300", "0", "0"}
        << QStringList{"prModbusTcpPort"};
    // A text that does not read keeps the value (named to the user by the store).
    QTest::newRow("not numbers") << QByteArray("txtSpl=wide\ntxtSplVr=\ntxtHeadMode=-1\nprModbusTcpIp=host\n")
                                 << QStringList{"1",   "0", "7", "78",  "1", "192.168.0.3",
                                                "502", "1", "0", "300", "0", "0"}
                                 << QStringList{"prModbusTcpIp", "txtSpl", "txtSplVr", "txtHeadMode"};
}

void TestSettings::loading()
{
    QFETCH(QByteArray, stored);
    const QString path = m_dir.filePath(QStringLiteral("load.ini"));
    QVERIFY(writeFile(path, "[SETTINGS]\n" + stored + "\n"));
    ConfiguratorBackendDirect store;
    store.open(false, path);
    store.beginGroup(QStringLiteral("SETTINGS"));
    s()->exchangeSettings(&store);
    store.endGroup();
    // Gathered before the store is closed. The keys are enough here, the reasons are not compared.
    QStringList unread;
    for (const ConfiguratorBackendDirect::UnreadValue &v : store.unreadValues())
        unread << v.key;
    store.close();
    QTEST(unread, "unread");
    // Turned into text in the order given at the "values" column, so one comparison covers them
    // together. A new setting needs its place in both.
    const QStringList values{QString::number(s()->prModbusMode->value()),
                             QString::number(s()->prModbusRtuPort->value()),
                             QString::number(s()->prModbusRtuBaud->value()),
                             QString::number(s()->prModbusRtuPary->value()),
                             QString::number(s()->prModbusRtuStop->value()),
                             s()->prModbusTcpIp->value().toString(),
                             QString::number(s()->prModbusTcpPort->value()),
                             QString::number(s()->fontScale()),
                             QString::number(s()->txtSpl),
                             QString::number(s()->txtSplVr),
                             QString::number(s()->txtBtBar),
                             QString::number(s()->txtHeadMode)};
    QTEST(values, "values");
}

void TestSettings::pollPeriod_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<qint64>("ms");
    QTest::newRow("0") << 0 << qint64(700);
    QTest::newRow("1") << 1 << qint64(1500);
    QTest::newRow("2") << 2 << qint64(5000);
    QTest::newRow("3") << 3 << qint64(10000);
    QTest::newRow("4") << 4 << qint64(30000);
    // 5 is the first code past the table and 255 the largest a byte can hold; both fall back to
    // the 700 ms of code 0.
    QTest::newRow("5") << 5 << qint64(700);
    QTest::newRow("255") << 255 << qint64(700);
}

void TestSettings::pollPeriod()
{
    QFETCH(int, code);
    s()->pollPeriod->setValue(uchar(code));
    QTEST(s()->pollPeriodMs(), "ms");
}

void TestSettings::baudRates_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("baud");
    // The index is the stored code, so the order may not change: code 3 means 9600, for instance.
    const int rates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 256000};
    for (int i = 0; i < 9; ++i)
        QTest::addRow("code %d", i) << i << rates[i];
    // Codes past the table give 115200, the same rate as the default code 7.
    QTest::newRow("code 9") << 9 << 115200;
    QTest::newRow("code 200") << 200 << 115200;
}

void TestSettings::baudRates()
{
    QFETCH(int, code);
    s()->prModbusRtuBaud->setValue(uchar(code));
    QTEST(s()->linkChoice().rtu.baudRate, "baud");
    // Codes from 9 on are left out, because the fallback rate has no list entry of its own to
    // compare with.
    if (code < 9) // the list text names the same rate
        QCOMPARE(s()->prModbusRtuBaud->toString(),
                 QStringLiteral("%1 бит/с").arg(s()->linkChoice().rtu.baudRate));
}

void TestSettings::linkHandedToDriver()
{
    // No driver yet: nothing happens.
    s()->applyConnectionSettings();
    // Without a driver the port name must stay empty too, since it records what was really handed
    // over.
    QVERIFY(s()->appliedPortName.isEmpty());

    // COM3 is second in the list, so finding it by code 3 shows that the port is looked up by its
    // code and not by its position.
    GlobalTexts::replaceList(&GlobalTexts::instance()->listPorts, {{"COM7", 7}, {"COM3", 3}});
    auto *control = new LinkControl;
    s()->setLinkControl(control);
    s()->prModbusRtuPort->setValue(3);
    s()->prModbusRtuBaud->setValue(4);
    s()->prModbusRtuPary->setValue(69);
    s()->prModbusRtuStop->setValue(2);
    s()->applyConnectionSettings();
    // The mode comes first, then the slave number, then the parameters of the chosen link. Baud
    // code 4 gives 19200 and parity 69 the letter E.
    QCOMPARE(control->calls, QStringList({"mode 1", "slave 1", "rtu COM3 19200 E 8 2"}));
    QCOMPARE(s()->appliedPortName, QStringLiteral("COM3"));

    control->calls.clear();
    s()->prModbusMode->setValue(0);
    s()->prModbusTcpIp->setValue(QHostAddress(QStringLiteral("10.0.0.9")));
    s()->prModbusTcpPort->setValue(1502);
    s()->applyConnectionSettings();
    QCOMPARE(control->calls, QStringList({"mode 0", "slave 1", "tcp 10.0.0.9 1502"}));
    // A TCP connection uses no serial port, so the name applied last stays as it was.
    QCOMPARE(s()->appliedPortName, QStringLiteral("COM3"));

    // The driver is gone: nothing is handed and nothing recorded.
    delete control;
    // Mode and port are changed first, so that a record made by mistake would read COM7 instead of
    // COM3.
    s()->prModbusMode->setValue(1);
    s()->prModbusRtuPort->setValue(7);
    s()->applyConnectionSettings();
    QCOMPARE(s()->appliedPortName, QStringLiteral("COM3"));
}

void TestSettings::portCodes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");
    QTest::newRow("COM12") << "COM12" << 12;
    QTest::newRow("COM3") << "COM3" << 3;
    QTest::newRow("no digit") << "ttyACM" << 0;
    // The digits are gathered from the whole name: 1 and 2 make 12, whatever stands between them.
    QTest::newRow("digits spread") << "tty1S2" << 12;
    // 300 - 256 = 44. Different names can thus share a code, which listedPortCode() has to tell
    // apart.
    QTest::newRow("cut to 8 bits") << "COM300" << 44;
    QTest::newRow("pseudo terminal path") << "/dev/pts/5" << 5;
    // The number is too large for a 64-bit integer, yet its low 8 bits must come out right. The
    // large power of ten is a multiple of 256, so 255 remains.
    QTest::newRow("many digits") << "COM1000000000000000000255" << 255;
}

void TestSettings::portCodes()
{
    QFETCH(QString, name);
    QTEST(int(Settings::portCode(name)), "code");
}

void TestSettings::portOrder_data()
{
    QTest::addColumn<Ports>("ports");
    QTest::addColumn<bool>("ftdiOnly");
    QTest::addColumn<Items>("list");

    const Ports mixed{{"COM1", "Prolific"}, {"COM3", "FTDI"}};
    // With ftdiOnly set, COM1 is dropped because of its maker.
    QTest::newRow("FTDI only") << mixed << true << Items{{"COM3", 3}};
    QTest::newRow("all, FTDI first") << mixed << false << Items{{"COM3", 3}, {"COM1", 1}};
    // An FTDI port goes to the front when it is found: COM4 first, then COM7 before it. The result
    // is COM7, COM4 and then COM2.
    QTest::newRow("last FTDI found at the front") << Ports{{"COM4", "FTDI"}, {"COM2", ""}, {"COM7", "FTDI"}}
                                                  << false << Items{{"COM7", 7}, {"COM4", 4}, {"COM2", 2}};
    // Neither the lower case name nor the one with a trailing space counts as FTDI, so the list is
    // empty.
    QTest::newRow("maker compared exactly") << Ports{{"COM5", "ftdi"}, {"COM6", "FTDI "}} << true << Items{};
    QTest::newRow("others keep their order")
        << Ports{{"COM9", "A"}, {"COM8", "B"}} << false << Items{{"COM9", 9}, {"COM8", 8}};
}

void TestSettings::portOrder()
{
    QFETCH(Ports, ports);
    QFETCH(bool, ftdiOnly);
    QTEST(Settings::buildPortList(ports, ftdiOnly), "list");
}

void TestSettings::scanWithUserPortsAndExclusion()
{
    // Records what the machine itself reports, so the test holds with or without real ports. The
    // second argument of scanPorts() asks for FTDI ports only, the third leaves out the
    // calibrator's own port.
    QList<EnumItem> system;
    s()->scanPorts(&system, false, false);
    s()->setUserPorts({"COM7", "/dev/pts/9"});
    // The stale entry has to vanish: a scan replaces the list and does not add to it.
    QList<EnumItem> list{{"stale", 1}};
    s()->scanPorts(&list, false, false);
    QCOMPARE(list, (system + Items{{"COM7", 7}, {"/dev/pts/9", 9}}));
    s()->scanPorts(&list, true, false); // named by the user: listed even when only FTDI ports are
    // Compares the last two entries, because FTDI ports of the machine may stand before them.
    QCOMPARE(list.mid(list.size() - 2), (Items{{"COM7", 7}, {"/dev/pts/9", 9}}));

    // USB on COM7: the calibrator's own port is left out of other devices' lists.
    s()->prModbusRtuPort->setValue(7);
    s()->scanPorts(&list, false, true);
    QVERIFY(!list.contains(EnumItem("COM7", 7)));
    QVERIFY(list.contains(EnumItem("/dev/pts/9", 9)));
    s()->prModbusMode->setValue(0); // Ethernet keeps it
    s()->scanPorts(&list, false, true);
    QVERIFY(list.contains(EnumItem("COM7", 7)));
}

void TestSettings::updatePortsRefreshesList()
{
    // The machine's own FTDI ports come before the user's in the refreshed list, so they are part
    // of the expected value.
    QList<EnumItem> ftdi;
    s()->scanPorts(&ftdi, true, false);
    auto *control = new LinkControl;
    s()->setLinkControl(control);
    QSignalSpy spy(s(), &Settings::signalPortsUpdate);

    s()->setUserPorts({"/dev/pts/4", "/dev/pts/6"});
    s()->prModbusRtuPort->setValue(Settings::NoPortCode); // nothing chosen
    s()->hartPort->setValue(6);                           // present
    s()->updatePorts();
    QCOMPARE(spy.count(), 1);
    const QList<EnumItem> listed = GlobalTexts::listSnapshot(&GlobalTexts::instance()->listPorts);
    QCOMPARE(listed, (ftdi + Items{{"/dev/pts/4", 4}, {"/dev/pts/6", 6}}));
    QCOMPARE(s()->prModbusRtuPort->value(), listed.first().code); // moved to the first port
    QCOMPARE(int(s()->hartPort->value()), 6);                     // kept
    // The mode, the slave number and the RTU settings make three calls. Moving to another port has
    // to reach the driver without a further request.
    QCOMPARE(control->calls.size(), 3);                           // re-applied over USB
    QCOMPARE(s()->appliedPortName, listed.first().text);

    // A port chosen by its name stays chosen while it is absent, shown as absent.
    const uchar chosen = Settings::listedPortCode(QStringLiteral("/dev/pts/6"));
    s()->prModbusRtuPort->setValue(chosen);
    // The chosen port goes and another comes, so the list changes, but the choice may not jump to
    // the first port.
    s()->setUserPorts({"/dev/pts/4", "/dev/pts/5"});
    s()->updatePorts();
    QCOMPARE(spy.count(), 2);
    QCOMPARE(s()->prModbusRtuPort->value(), chosen);
    QCOMPARE(s()->prModbusRtuPort->toString(), QStringLiteral("/dev/pts/6 (не найден)"));
    QCOMPARE(s()->linkChoice().rtu.portName, QStringLiteral("/dev/pts/6"));
    m_messages.clear();
    // An absent port gets a message with its name, unlike a code that was never listed, which
    // gives the general text in portNotSelected().
    QVERIFY(!s()->checkPortSelected());
    QCOMPARE(m_messages, QStringList{QStringLiteral("Порт /dev/pts/6 не найден")});
    m_messages.clear();
    s()->setUserPorts({"/dev/pts/4", "/dev/pts/6"});
    // Once the port is back under its name, the mark for an absent port goes and the choice is
    // whole again.
    s()->updatePorts();
    QCOMPARE(spy.count(), 3);
    QCOMPARE(s()->prModbusRtuPort->toString(), QStringLiteral("/dev/pts/6"));

    // Unchanged list: no signal, nothing applied.
    control->calls.clear();
    s()->updatePorts();
    QCOMPARE(spy.count(), 3);
    QVERIFY(control->calls.isEmpty());

    // A refresh requested while one runs is dropped.
    s()->hartPort->setValue(6);
    s()->setUserPorts({"/dev/pts/4"});
    // Holding the mutex stands for a refresh in progress. updatePorts() may not wait for it, or
    // this single thread would block for good.
    QVERIFY(s()->portsMutex.tryLock());
    s()->updatePorts();
    s()->portsMutex.unlock();
    // The user ports have changed, yet no signal came: the dropped request is not made up for
    // until updatePorts() is called again.
    QCOMPARE(spy.count(), 3);
    s()->updatePorts();
    QCOMPARE(spy.count(), 4);
    // Port 6 is no longer listed, so the HART port moves to the first entry.
    QCOMPARE(int(s()->hartPort->value()), int(GlobalTexts::instance()->listPorts.first().code));
    delete control;
}

// A pseudo-terminal that the port enumeration does not report, named by the
// user: it is listed, chosen and handed to the driver under its path.
void TestSettings::userGivenPortIsUsable()
{
    TestSupport::PtyPair pty;
    // The test needs two linked pseudo-terminals; without the program that makes them it is
    // skipped, not failed.
    if (!pty.start())
        QSKIP("socat is not available");
    s()->setUserPorts({pty.first()});
    s()->updatePorts();
    const QList<EnumItem> listed = GlobalTexts::listSnapshot(&GlobalTexts::instance()->listPorts);
    // Code and text together make the entry, so the code is asked from the list instead of being
    // worked out from the path.
    const EnumItem mine(pty.first(), Settings::listedPortCode(pty.first()));
    QVERIFY(listed.contains(mine));
    s()->prModbusRtuPort->setValue(mine.code);
    QVERIFY(s()->checkPortSelected());
    const QString portName = s()->linkChoice().rtu.portName;
    QCOMPARE(portName, pty.first());

    // Opens the name that linkChoice() gave, which shows that it is a real path and not just a
    // display text.
    QSerialPort port(portName);
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
    QSerialPort peer(pty.second());
    QVERIFY(peer.open(QIODevice::ReadWrite));
    // write() with a plain string stops at a zero byte, so the two bytes sent are both nonzero.
    peer.write("\x01\x03");
    QVERIFY(peer.waitForBytesWritten(1000));
    // The two bytes may arrive apart, so reading waits until both are there. The short
    // waitForReadyRead() lets the port take in data between the checks.
    QVERIFY(
        TestSupport::waitFor([&] { return port.bytesAvailable() >= 2 || port.waitForReadyRead(10); }, TestSupport::loadedMs(2000)));
    QCOMPARE(port.readAll(), QByteArray("\x01\x03"));
}

// Ports whose names share their digits are told apart in the list, and the
// one chosen comes back from "conf.ini" by its name.
void TestSettings::sharedDigitsKeepTheirPort()
{
    const QString folder = m_dir.filePath(QStringLiteral("ports"));
    // The names differ in their letters but share their digits, so portCode() gives the same
    // number for the three. The files are not created: a port named by the user is listed anyway.
    const QStringList names{folder + QStringLiteral("/ttyS0"), folder + QStringLiteral("/ttyUSB0"),
                            folder + QStringLiteral("/ttyACM0")};
    s()->setUserPorts(names);
    s()->updatePorts();
    const QList<EnumItem> listed = GlobalTexts::listSnapshot(&GlobalTexts::instance()->listPorts);
    QList<int> codes;
    // The outer loop goes over the names, so codes.at(i) belongs to names.at(i) whatever the order
    // of the list.
    for (const QString &name : names) {
        for (const EnumItem &item : listed)
            if (item.text == name)
                codes << item.code;
    }
    QCOMPARE(codes.size(), 3);
    // A set drops duplicates, so its size of 3 means that the three codes differ.
    QCOMPARE(QSet<int>(codes.begin(), codes.end()).size(), 3);

    const QString path = m_dir.filePath(QStringLiteral("ports.ini"));
    for (int i = 0; i < names.size(); ++i) {
        s()->prModbusRtuPort->setValue(uchar(codes.at(i)));
        QVERIFY(s()->checkPortSelected());
        QCOMPARE(s()->linkChoice().rtu.portName, names.at(i));

        ConfiguratorBackendDirect save;
        save.open(true, path);
        save.beginGroup(QStringLiteral("SETTINGS"));
        s()->exchangeSettings(&save);
        save.endGroup();
        QVERIFY(save.close());
        const QByteArray saved = readFile(path);
        // The name has to follow directly after the code, as the two lines describe one choice.
        QVERIFY2(saved.contains(QStringLiteral("\nprModbusRtuPort=%1\nprModbusRtuPortName=%2\n")
                                    .arg(codes.at(i))
                                    .arg(names.at(i))
                                    .toUtf8()),
                 saved.constData());

        // Written by hand: the code of another port beside the name; the name counts.
        const int other = codes.at((i + 1) % 3);
        QVERIFY(writeFile(path, QStringLiteral("[SETTINGS]\nprModbusRtuPort=%1\nprModbusRtuPortName=%2\n\n")
                                    .arg(other)
                                    .arg(names.at(i))
                                    .toUtf8()));
        // The live value is set to the wrong port as well, so the right one afterwards can only
        // have come from the stored name.
        s()->prModbusRtuPort->setValue(uchar(other));
        ConfiguratorBackendDirect load;
        load.open(false, path);
        load.beginGroup(QStringLiteral("SETTINGS"));
        s()->exchangeSettings(&load);
        load.endGroup();
        load.close();
        QCOMPARE(s()->linkChoice().rtu.portName, names.at(i));
    }
}

void TestSettings::portNotSelected()
{
    GlobalTexts::replaceList(&GlobalTexts::instance()->listPorts, {{"COM3", 3}});
    // Code 5 is not in the list, which holds COM3 alone.
    s()->prModbusRtuPort->setValue(5);
    QVERIFY(!s()->checkPortSelected());
    QCOMPARE(m_messages, QStringList{"Порт не выбран!"});
    s()->prModbusRtuPort->setValue(3);
    QVERIFY(s()->checkPortSelected());
    s()->prModbusRtuPort->setValue(5);
    s()->prModbusMode->setValue(0); // Ethernet needs no port
    QVERIFY(s()->checkPortSelected());
    // Still the one message of the failed check: a check that passes says nothing.
    QCOMPARE(m_messages.size(), 1);
}

// Without a handler of its own, the message goes to the workstation's message box.
void TestSettings::portMessageInABox()
{
    UserMessage::setHandler(UserMessage::Handler());
    GlobalTexts::replaceList(&GlobalTexts::instance()->listPorts, {});
    QString shown;
    // checkPortSelected() blocks while its box is open, so the timer is set beforehand and fires
    // inside the event loop of the box. It reads the texts and closes the box; with no box the
    // text stays empty and the comparison fails.
    QTimer::singleShot(0, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown = box->windowTitle() + QLatin1Char('|') + box->text();
            box->accept();
        }
    });
    QVERIFY(!s()->checkPortSelected());
    // The collecting handler is put back before the last comparison, because a failed QCOMPARE
    // leaves the function at once and later messages would open boxes.
    UserMessage::setHandler([this](const QString &t) { m_messages << t; });
    QCOMPARE(shown, QStringLiteral("АРМ НАВУ-7700|Порт не выбран!"));
}

void TestSettings::clockOffset_data()
{
    QTest::addColumn<qint64>("deltaMs"); // calibrator clock minus PC clock
    QTest::addColumn<qint64>("seconds");
    // Fractions are cut towards zero on both sides: -1500 ms gives -1 and not -2, and 2900 ms
    // gives 2.
    QTest::newRow("1.5 s behind") << qint64(-1500) << qint64(-1);
    QTest::newRow("2.9 s ahead") << qint64(2900) << qint64(2);
    QTest::newRow("same") << qint64(0) << qint64(0);
    QTest::newRow("an hour behind") << qint64(-3600000) << qint64(-3600);
}

void TestSettings::clockOffset()
{
    QFETCH(qint64, deltaMs);
    const QDateTime pc(QDate(2024, 5, 6), QTime(12, 0, 0));
    // The offset is the calibrator's time minus the PC time at the moment of reading, not minus
    // the present time, so a fixed date works here.
    s()->clockReadMs = pc.toMSecsSinceEpoch();
    s()->deviceDateTime->setValue(pc.addMSecs(deltaMs));
    QTEST(s()->deviceClockOffset(), "seconds");

    // The time is taken before and after the call, so the mark has to lie between the two and no
    // tolerance is needed.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    s()->markDeviceTimeRead();
    QVERIFY(s()->clockReadMs >= before && s()->clockReadMs <= QDateTime::currentMSecsSinceEpoch());
}

void TestSettings::fontScale()
{
    QWidget window;
    MainWindowHooks::registerWindow(&window);
    // Makes the handler take the application font as its start font. Later sizes are multiples of
    // these 9 points, not of the size set last.
    FontHandler::instance().applySettings();
    const double start = FontHandler::instance().startFont.pointSizeF();
    QCOMPARE(start, 9.0);
    QSignalSpy spy(s(), &Settings::signalFontMenuUpdate);

    // 2.0 is limited to 1.8, which gives 9 * 1.8 = 16.2 points for the application and the
    // registered window.
    s()->setFontScale(2.0);
    QCOMPARE(s()->fontScale(), 1.8);
    QCOMPARE(QApplication::font().pointSizeF(), 9.0 * 1.8);
    QCOMPARE(window.font().pointSizeF(), 9.0 * 1.8);
    QCOMPARE(spy.count(), 1);
    // One step down gives 1.7 and 15.3 points. The subtraction is not exact in binary, but
    // QCOMPARE allows for such tiny differences between doubles.
    s()->setFontScale(s()->fontScale() - 0.1);
    QCOMPARE(QApplication::font().pointSizeF(), 9.0 * 1.7);
    // The lower limit is 0.5.
    s()->setFontScale(0.1);
    QCOMPARE(s()->fontScale(), 0.5);
    // Brings the application font back to 9 points, as it outlives this test.
    s()->setFontScale(1.0);
    QCOMPARE(QApplication::font().pointSizeF(), 9.0);
    // The window is a local object, so it is taken out before it is destroyed.
    MainWindowHooks::registerWindow(nullptr);
}

void TestSettings::fontHandler()
{
    FontHandler &f = FontHandler::instance();
    QApplication::setFont(QFont(QStringLiteral("Sans"), 9));
    s()->prFontScaleFactor->setValue(1.5);
    s()->txtHeadMode = 1;
    // Reads the font, the scale and the header mode set above: 9 * 1.5 = 13.5 points, with the
    // heavier header weight for mode 1.
    f.applySettings();
    QCOMPARE(f.startFont.pointSizeF(), 9.0);
    QCOMPARE(f.scaledFont.pointSizeF(), 13.5);
    QCOMPARE(f.headerFont.pointSizeF(), 13.5);
    QCOMPARE(f.headerFont.weight(), 63);

    // 9 * 0.01 would be 0.09, so the size is held at 0.1.
    f.setScale(0.01); // 0.09 points is too small
    QCOMPARE(f.scaledFont.pointSizeF(), 0.1);
    QCOMPARE(f.headerFont.pointSizeF(), 0.1);
    QCOMPARE(f.headerFont.weight(), 63); // the weight stays
    // A scale that is not a number counts as 1, which gives the 9 points of the start font.
    f.setScale(std::nan(""));
    QCOMPARE(f.scaledFont.pointSizeF(), 9.0);

    // Undoes the header mode and scale and applies them again, so that the handler's fonts are
    // back to normal too.
    s()->txtHeadMode = 0;
    s()->prFontScaleFactor->setValue(1.0);
    QApplication::setFont(QFont(QStringLiteral("Sans"), 9));
    f.applySettings();
    QCOMPARE(f.headerFont.weight(), int(QFont::Normal));
    QCOMPARE(f.scaledFont.pointSizeF(), 9.0);
}

void TestSettings::restartDeclinedOrConfirmed()
{
    QWidget window;
    window.show();
    MainWindowHooks::registerWindow(&window);
    QSignalSpy menu(s(), &Settings::signalFontMenuUpdate);

    // The question is answered by a function here, so no dialog opens.
    Settings::setRestartQuestion([] { return false; });
    s()->setButtonBarPosition(true);
    s()->setHeaderFontBold(true);
    QCOMPARE(int(s()->txtBtBar), 0);
    QCOMPARE(int(s()->txtHeadMode), 0);
    QVERIFY(!s()->restartRequested);
    QVERIFY(window.isVisible());
    // One signal for each of the two refused changes. The menu has already changed its mark on the
    // click, so it must be told to show the old value.
    QCOMPARE(menu.count(), 2); // the menu's marks are put back

    // When confirmed, the value is kept, the restart is noted and the window closes.
    Settings::setRestartQuestion([] { return true; });
    s()->setHeaderFontBold(true);
    QCOMPARE(int(s()->txtHeadMode), 1);
    QVERIFY(s()->restartRequested);
    QVERIFY(!window.isVisible()); // closed for the restart
    // Shown again so that the second change has a visible window to close.
    window.show();
    s()->setButtonBarPosition(true);
    QCOMPARE(int(s()->txtBtBar), 1);
    QVERIFY(!window.isVisible());
    // A confirmed change sends no signal, so the count stays at 2.
    QCOMPARE(menu.count(), 2);
    MainWindowHooks::registerWindow(nullptr);
}

void TestSettings::restartQuestionDialog_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("restart");
    // The caption names the button to click, and the second value is the answer expected from
    // confirmRestart().
    QTest::newRow("restart") << "Перезапустить" << true;
    QTest::newRow("cancel") << "Отмена" << false;
}

// The question itself, answered with a click on one of its two buttons.
void TestSettings::restartQuestionDialog()
{
    QFETCH(QString, button);
    QString shownText;
    QStringList buttons;
    bool clicked = false;
    // Set before confirmRestart(), which blocks until the box is answered, and run by the event
    // loop of the box.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        shownText = box->windowTitle() + QLatin1Char('|') + box->text();
        // The loop goes on after the click, so both captions are collected whichever button is
        // pressed.
        for (QAbstractButton *b : box->buttons()) {
            buttons << b->text();
            if (b->text() == button) {
                QTest::mouseClick(b, Qt::LeftButton);
                clicked = true;
            }
        }
    });
    // If no button matched, the box would stay open and hang the run. Closing it after 5 s lets
    // the check of the click fail instead.
    QTimer::singleShot(5000, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    const bool answer = Settings::confirmRestart();
    QVERIFY(clicked);
    QCOMPARE(shownText, QStringLiteral("АРМ НАВУ-7700|Перезапустить программу для применения изменений?"));
    QCOMPARE(buttons.size(), 2);
    QVERIFY(buttons.contains(QStringLiteral("Перезапустить")));
    QVERIFY(buttons.contains(QStringLiteral("Отмена")));
    QTEST(answer, "restart");
}

// Widgets, fonts and message boxes need a full QApplication, which this macro creates.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
