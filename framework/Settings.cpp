/*
 * Holds the connection, port, clock, polling and appearance settings as parameters, saves and
 * loads them, and hands the chosen link to m_linkTarget. A port parameter stores just an 8-bit
 * code, so a process-wide table ties each code to a port name: listedPortCode() fills it and
 * portOfCode() reads it. updatePorts() rescans the system, replaces the shared port list, settles
 * the choices that no longer fit and applies the link again if its port changed. Appearance
 * settings that need a restart are changed after the user confirms, and then the main window is
 * closed.
 */
#include "framework/Settings.h"

#include "framework/ConfiguratorBackend.h"
#include "framework/ConfiguratorBackendDirect.h"
#include "framework/FontHandler.h"
#include "framework/GlobalTexts.h"
#include "framework/HMessageBox.h"
#include "framework/MainWindowHooks.h"
#include "framework/UserMessage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QMessageBox>
#include <QMutexLocker>
#include <QPushButton>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QWidget>

namespace {
Settings *g_instance = nullptr;

std::function<bool()> &restartQuestion()
{
    static std::function<bool()> question;
    return question;
}

const QString kFtdi = QStringLiteral("FTDI");

// Names of the ports listed so far by code (see Settings::listedPortCode).
struct PortCodes {
    // Held by listedPortCode() and portOfCode() while they use the table.
    QMutex mutex;
    // Entries are added but not removed, so a code keeps its port name until the program ends,
    // even when the port is unplugged.
    QHash<uchar, QString> names;
};

PortCodes &portCodes()
{
    static PortCodes codes;
    return codes;
}
} // namespace

void Settings::create(QObject *parent)
{
    if (!g_instance)
        g_instance = new Settings(parent);
}

Settings *Settings::instance()
{
    return g_instance;
}

Settings::Settings(QObject *parent) : QObject(parent)
{
    // The enum parameters below receive the addresses of the dictionary's lists, so it has to
    // exist before them.
    GlobalTexts::create();
    GlobalTexts *t = GlobalTexts::instance();
    const uchar own = HParameter::FlagOwnName;
    prModbusMode = new ParameterEnum(QStringLiteral("Тип подключения"), &t->listInterfaces, own);
    prModbusRtuPort = new ParameterEnum(QStringLiteral("Порт"), &t->listPorts, own);
    prModbusRtuBaud = new ParameterEnum(QStringLiteral("Скорость"), &t->listBaudRates, own);
    prModbusRtuPary = new ParameterEnum(QStringLiteral("Паритет"), &t->listParities, own);
    prModbusRtuStop = new ParameterEnum(QStringLiteral("Стоп биты"), &t->listStopBits, own);
    prModbusTcpIp = new ParameterHostAddress(QStringLiteral("IP"), own);
    prModbusTcpPort = new ParameterInt(QStringLiteral("Порт"), 502, 2000, own);
    deviceDateTime =
        new ParameterDateTime(QStringLiteral("Дата и время"), QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0)),
                              QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59)), own);
    hartPort = new ParameterEnum(QStringLiteral("Порт HART"), &t->listPorts, own);
    pollPeriod = new ParameterEnum(QStringLiteral("Период опроса"), &t->listPollPeriods, own);
    prFontScaleFactor = new ParameterDouble(t->strEmpty, 0.5, 1.8, 0);

    const QString fromEnvironment = qEnvironmentVariable("NAVU_SERIAL_PORTS");
    // "COM7; ,ttyS1" splits into "COM7", " " and "ttyS1". The blank part becomes empty only by
    // trimming, so it is removed after the loop.
    m_userPorts = fromEnvironment.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts);
    for (QString &port : m_userPorts)
        port = port.trimmed();
    m_userPorts.removeAll(QString());

    setDefaults();
}

Settings::~Settings()
{
    if (g_instance == this)
        g_instance = nullptr;
    delete prModbusMode;
    delete prModbusRtuPort;
    delete prModbusRtuBaud;
    delete prModbusRtuPary;
    delete prModbusRtuStop;
    delete prModbusTcpIp;
    delete prModbusTcpPort;
    delete deviceDateTime;
    delete hartPort;
    delete pollPeriod;
    delete prFontScaleFactor;
}

void Settings::setDefaults()
{
    prModbusMode->setValue(1);
    prModbusRtuPort->setValue(0);
    // Code 7 is 115200 in baudRateOf().
    prModbusRtuBaud->setValue(7);
    // 78 is the character code of 'N', which linkChoice() casts back to a char.
    prModbusRtuPary->setValue(78);
    prModbusRtuStop->setValue(1);
    prModbusTcpIp->setValue(QHostAddress(QStringLiteral("192.168.0.3")));
    prModbusTcpPort->setValue(502);
    deviceDateTime->setValue(QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0)));
    hartPort->selectFirst();
    pollPeriod->setValue(0);
    prFontScaleFactor->setValue(1.0);
}

// Call this together with storing a reading in deviceDateTime: deviceClockOffset() compares the
// two, and a late stamp shifts the offset by the delay.
void Settings::markDeviceTimeRead()
{
    clockReadMs = QDateTime::currentMSecsSinceEpoch();
}

qint64 Settings::deviceClockOffset() const
{
    const QDateTime readAt = QDateTime::fromMSecsSinceEpoch(clockReadMs);
    // Device time minus computer time in whole seconds, positive when the device is ahead. The
    // division cuts towards zero: 5900 ms gives 5 and -5900 ms gives -5.
    return readAt.msecsTo(deviceDateTime->value()) / 1000;
}

bool Settings::isUsb() const
{
    return prModbusMode->value() == 1;
}

int Settings::baudRateOf(int code)
{
    static const int rates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 256000};
    // The code is an index into the table; -1 or 9 falls through to 115200.
    if (code >= 0 && code < 9)
        return rates[code];
    return 115200;
}

Settings::LinkChoice Settings::linkChoice() const
{
    LinkChoice choice;
    // Both the RTU and the TCP part are filled in whatever the mode, so the receiver must choose
    // by mode. A mode value other than 1 counts as 0.
    choice.mode = prModbusMode->value() == 1 ? 1 : 0;
    choice.slaveId = 1;
    // The parameter's own text will not do here, because for an absent port it carries the "not
    // found" mark.
    choice.rtu.portName = chosenPortName(prModbusRtuPort);
    choice.rtu.baudRate = baudRateOf(prModbusRtuBaud->value());
    choice.rtu.parity = static_cast<char>(prModbusRtuPary->value());
    choice.rtu.dataBits = 8;
    choice.rtu.stopBits = prModbusRtuStop->value();
    choice.tcp.address = prModbusTcpIp->value().toString();
    choice.tcp.port = prModbusTcpPort->value();
    return choice;
}

void Settings::applyConnectionSettings()
{
    if (!m_linkTarget)
        return;
    const LinkChoice choice = linkChoice();
    // The name is remembered when the target accepts a serial link. updatePorts() compares it with
    // the current choice to see whether the link must be applied again.
    if (m_linkTarget(choice) && choice.mode == 1)
        appliedPortName = choice.rtu.portName;
}

bool Settings::checkPortSelected()
{
    // Asked before hasValidValue(), because an absent chosen port stays in the list as an entry of
    // its own and needs its own message.
    const QString absent = absentPortName(prModbusRtuPort);
    if (isUsb() && !absent.isEmpty()) {
        UserMessage::show(tr("Порт %1 не найден").arg(absent));
        return false;
    }
    if (isUsb() && !prModbusRtuPort->hasValidValue()) {
        UserMessage::show(tr("Порт не выбран!"));
        return false;
    }
    return true;
}

qint64 Settings::pollPeriodMs() const
{
    switch (pollPeriod->value()) {
    case 1:
        return 1500;
    case 2:
        return 5000;
    case 3:
        return 10000;
    case 4:
        return 30000;
    // Code 0, the default setting, and unknown codes poll every 700 ms.
    default:
        return 700;
    }
}

// Joins all digits of the name into one number: "COM3" gives 3, "COM259" gives 259 & 255 = 3, and
// a name without digits gives 0. Different names can therefore share a code, which
// listedPortCode() resolves. A very long number wraps at 64 bits without changing the low byte.
uchar Settings::portCode(const QString &name)
{
    QString digits;
    for (const QChar c : name) {
        if (c.isDigit())
            digits += c;
    }
    // Cut to 8 bits: only the low byte of the number counts.
    quint64 number = 0;
    for (const QChar c : qAsConst(digits))
        number = number * 10 + static_cast<quint64>(c.digitValue());
    return static_cast<uchar>(number & 0xff);
}

// Returns the code a name already has, else its natural code if that is free, else the highest
// free one. If COM3 was listed first and holds 3, COM259 gets 255. Codes thus depend on the order
// of listing and may differ between runs.
uchar Settings::listedPortCode(const QString &name)
{
    PortCodes &codes = portCodes();
    QMutexLocker locker(&codes.mutex);
    for (auto it = codes.names.cbegin(); it != codes.names.cend(); ++it) {
        if (it.value() == name)
            return it.key();
    }
    const uchar natural = portCode(name);
    if (natural != NoPortCode && !codes.names.contains(natural)) {
        codes.names.insert(natural, name);
        return natural;
    }
    for (int code = 255; code > NoPortCode; --code) {
        if (!codes.names.contains(uchar(code))) {
            codes.names.insert(uchar(code), name);
            return uchar(code);
        }
    }
    // With no free code left, the natural one is returned without being recorded, and the table
    // stays as it is.
    return natural;
}

QString Settings::portOfCode(uchar code)
{
    PortCodes &codes = portCodes();
    QMutexLocker locker(&codes.mutex);
    // An unknown code gives an empty string, which the callers take as "no such port".
    return codes.names.value(code);
}

void Settings::exchangePort(ConfiguratorBackend *backend, const QString &key, ParameterEnum *port)
{
    backend->parameter(key, port);
    const QString nameKey = key + QStringLiteral("Name");
    if (backend->writing) {
        const QString name = portOfCode(port->value());
        if (!name.isEmpty())
            backend->saveValue(nameKey, name);
        return;
    }
    // The stored name wins over the stored code, since the code may belong to another port in this
    // run. Without a name the code read above stands.
    QString name;
    backend->loadValue(nameKey, name);
    if (!name.isEmpty())
        port->setValue(listedPortCode(name));
}

bool Settings::settlePort(ParameterEnum *port)
{
    // A port that is merely unplugged keeps its place: its name is still known by code, so the
    // choice is not moved. The result is true when the first entry had to be chosen instead.
    if (port->hasValidValue() || !portOfCode(port->value()).isEmpty())
        return false;
    port->selectFirst();
    return true;
}

QList<EnumItem> Settings::buildPortList(const QList<PortInfo> &ports, bool ftdiOnly)
{
    QList<EnumItem> list;
    for (const PortInfo &port : ports) {
        const EnumItem item(port.name, portCode(port.name));
        // FTDI ports go to the front one by one, so they end up in reverse order: FTDI ports A and
        // B with another port C give B, A, C, or B, A with ftdiOnly.
        if (port.manufacturer == kFtdi)
            list.prepend(item);
        else if (!ftdiOnly)
            list.append(item);
    }
    return list;
}

QString Settings::absentPortText(const QString &name)
{
    return tr("%1 (не найден)").arg(name);
}

QString Settings::absentPortName(const ParameterEnum *port)
{
    const QString name = portOfCode(port->value());
    // Absence is recognised by the text scanPorts() gave the entry, so both must build it with
    // absentPortText().
    if (!name.isEmpty() && port->toString() == absentPortText(name))
        return name;
    return QString();
}

QString Settings::chosenPortName(const ParameterEnum *port)
{
    const QString name = portOfCode(port->value());
    return name.isEmpty() ? port->toString() : name;
}

void Settings::scanPorts(QList<EnumItem> *list, bool ftdiOnly, bool excludeCalibratorPort,
                         const ParameterEnum *chosen)
{
    QList<PortInfo> ports;
    const auto available = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : available)
        ports.append({info.portName(), info.manufacturer()});
    QList<EnumItem> result = buildPortList(ports, ftdiOnly);
    // The natural codes from buildPortList() may collide, so they are replaced by the codes of the
    // table.
    for (EnumItem &item : result)
        item.code = listedPortCode(item.text);
    // Ports named in the environment are added even if the system does not report them, and
    // ftdiOnly does not filter them.
    for (const QString &port : qAsConst(m_userPorts)) {
        bool known = false;
        for (const EnumItem &item : qAsConst(result))
            known = known || item.text == port;
        if (!known)
            result.append(EnumItem(port, listedPortCode(port)));
    }
    // A chosen port that has vanished is put back under its old code with a marked text, so the
    // field can still show the choice.
    const QString chosenName = chosen ? portOfCode(chosen->value()) : QString();
    if (!chosenName.isEmpty()) {
        bool listed = false;
        for (const EnumItem &item : qAsConst(result))
            listed = listed || item.code == chosen->value();
        if (!listed)
            result.append(EnumItem(absentPortText(chosenName), chosen->value()));
    }
    // In serial mode the calibrator's link uses this port, so it is not offered for another
    // purpose.
    if (excludeCalibratorPort && isUsb()) {
        for (int i = 0; i < result.size(); ++i) {
            if (result.at(i).code == prModbusRtuPort->value()) {
                result.removeAt(i);
                break;
            }
        }
    }
    replaceEnumList(list, result);
}

void Settings::updatePorts()
{
    // A call that overlaps a running update returns at once, without waiting and without a signal.
    if (!portsMutex.tryLock())
        return;
    QList<EnumItem> ports;
    scanPorts(&ports, true, false, prModbusRtuPort);
    GlobalTexts *t = GlobalTexts::instance();
    // An unchanged list ends here: no choice is settled, no link applied and no signal sent.
    if (ports == GlobalTexts::listSnapshot(&t->listPorts)) {
        portsMutex.unlock();
        return;
    }
    GlobalTexts::replaceList(&t->listPorts, ports);
    // Runs after the list is replaced, because the choice is checked against the new entries.
    // settlePort() stands first so that the port is settled in TCP mode too; only the new link
    // depends on isUsb().
    bool reapply = settlePort(prModbusRtuPort) && isUsb();
    // The list keeps the link's absent port for the link's field only.
    if (!hartPort->hasValidValue() || !absentPortName(hartPort).isEmpty())
        hartPort->selectFirst();
    if (isUsb() && appliedPortName != chosenPortName(prModbusRtuPort))
        reapply = true;
    // Released before the link is applied and the signal sent, so that code called from there can
    // update the ports again.
    portsMutex.unlock();
    if (reapply)
        applyConnectionSettings();
    emit signalPortsUpdate();
}

void Settings::exchangeSettings(ConfiguratorBackend *backend)
{
    // Ports are scanned before a load so that the list and the code table are filled when the
    // stored ports are read.
    if (!backend->writing)
        updatePorts();
    backend->parameter(QStringLiteral("prModbusMode"), prModbusMode);
    exchangePort(backend, QStringLiteral("prModbusRtuPort"), prModbusRtuPort);
    backend->parameter(QStringLiteral("prModbusRtuBaud"), prModbusRtuBaud);
    backend->parameter(QStringLiteral("prModbusRtuPary"), prModbusRtuPary);
    backend->parameter(QStringLiteral("prModbusRtuStop"), prModbusRtuStop);
    backend->parameter(QStringLiteral("prModbusTcpIp"), prModbusTcpIp);
    backend->parameter(QStringLiteral("prModbusTcpPort"), prModbusTcpPort);
    backend->parameter(QStringLiteral("prFontScaleFactor"), prFontScaleFactor);

    // The four numbers travel as texts, so a stored value that is no number can be recognised and
    // reported instead of turning into 0.
    QString spl = QString::number(txtSpl);
    QString splVr = QString::number(txtSplVr);
    QString btBar = QString::number(txtBtBar);
    QString headMode = QString::number(txtHeadMode);
    backend->value(QStringLiteral("txtSpl"), spl);
    backend->value(QStringLiteral("txtSplVr"), splVr);
    backend->value(QStringLiteral("txtBtBar"), btBar);
    backend->value(QStringLiteral("txtHeadMode"), headMode);
    if (!backend->writing) {
        // A text that is no number keeps the value as it is, named by the store.
        auto number = [backend](const QString &key, const QString &text, int current) {
            bool ok = false;
            const int n = text.toInt(&ok);
            if (ok)
                return n;
            backend->noteUnread(key, text, tr("не целое число"));
            return current;
        };
        txtSpl = number(QStringLiteral("txtSpl"), spl, txtSpl);
        txtSplVr = number(QStringLiteral("txtSplVr"), splVr, txtSplVr);
        // A choice of two that is neither is named and keeps the choice as it is.
        auto choice = [&](const QString &key, const QString &text, uchar current) {
            const int n = number(key, text, current);
            if (n == 0 || n == 1)
                return static_cast<uchar>(n);
            // A stored "2" is reported and the current choice kept. Text that is no number was
            // already reported by number(), which returned current; this test avoids a second
            // report if current itself is neither 0 nor 1.
            if (n != current)
                backend->noteUnread(
                    key, text,
                    ConfiguratorBackendDirect::limitsText(QStringLiteral("0"), QStringLiteral("1")));
            return current;
        };
        txtBtBar = choice(QStringLiteral("txtBtBar"), btBar, txtBtBar);
        txtHeadMode = choice(QStringLiteral("txtHeadMode"), headMode, txtHeadMode);
    }
}

void Settings::setRestartQuestion(std::function<bool()> question)
{
    // An empty function brings back the built-in message box.
    restartQuestion() = std::move(question);
}

bool Settings::confirmRestart()
{
    bool restart = false;
    if (restartQuestion()) {
        restart = restartQuestion()();
    } else {
        HMessageBox box(nullptr);
        box.setText(tr("Перезапустить программу для применения изменений?"));
        QPushButton *accept = box.addButton(tr("Перезапустить"), QMessageBox::AcceptRole);
        // This static method can run before Settings exists, so the dictionary is created here if
        // needed.
        GlobalTexts::create();
        box.addButton(GlobalTexts::instance()->strCancel, QMessageBox::RejectRole);
        box.setDefaultButton(accept);
        box.exec();
        // Leaving the box in another way than by the accept button counts as a refusal.
        restart = box.clickedButton() == accept;
    }
    // After a refusal the setting keeps its old value, and the signal lets listeners show it
    // again.
    if (!restart && g_instance)
        emit g_instance->signalFontMenuUpdate();
    return restart;
}

void Settings::closeForRestart()
{
    if (QWidget *window = MainWindowHooks::window())
        window->close();
}

void Settings::setButtonBarPosition(bool bottom)
{
    // A refusal leaves the setting untouched. After consent the flag and the new value are set
    // before the window closes, so that code run by the closing already finds them.
    if (!confirmRestart())
        return;
    restartRequested = true;
    txtBtBar = bottom ? 1 : 0;
    closeForRestart();
}

void Settings::setHeaderFontBold(bool bold)
{
    if (!confirmRestart())
        return;
    restartRequested = true;
    txtHeadMode = bold ? 1 : 0;
    closeForRestart();
}

void Settings::setFontScale(double f)
{
    prFontScaleFactor->setValue(f);
    // The scale is read back from the parameter, so the font handler gets the value that is also
    // saved. This takes effect without a restart.
    FontHandler::instance().setScale(prFontScaleFactor->value());
    emit signalFontMenuUpdate();
}

double Settings::fontScale() const
{
    return prFontScaleFactor->value();
}
