#pragma once

#include "framework/HParameter.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <type_traits>

class ConfiguratorBackend;

// The workstation's own settings: how to reach the calibrator (USB virtual COM
// port with Modbus RTU, or Ethernet with Modbus TCP), the serial port list, the
// calibrator's clock, the HART port, the poll period, the font scale, two
// splitter positions and two layout choices that take effect after a restart.
// Saved and loaded in the "SETTINGS" group of "conf.ini".
class Settings : public QObject {
    Q_OBJECT
public:
    // The link settings as handed to the Modbus master of the calibrator driver.
    struct LinkChoice {
        int mode = 1; // 1 Modbus RTU over USB, 0 Modbus TCP over Ethernet
        int slaveId = 1;
        ModbusRtuSettings rtu;
        ModbusTcpSettings tcp;
    };
    // Returns false when no driver took the settings.
    using LinkTarget = std::function<bool(const LinkChoice &choice)>;

    // One serial port as the system reports it.
    struct PortInfo {
        QString name;
        QString manufacturer;
    };

    static void create(QObject *parent);
    static Settings *instance();

    explicit Settings(QObject *parent = nullptr);
    ~Settings() override;

    void setDefaults();

    // The driver calls it after reading the calibrator's clock into deviceDateTime.
    void markDeviceTimeRead();
    // Calibrator clock minus PC clock at the last read, in whole seconds (toward zero).
    qint64 deviceClockOffset() const;

    // The link settings of the current choices.
    LinkChoice linkChoice() const;
    // Baud rate of a prModbusRtuBaud code (115200 for an unknown code).
    static int baudRateOf(int code);
    // Hands the link settings to the registered driver; nothing without one.
    void applyConnectionSettings();
    // The calibrator driver registers what takes the link settings; the
    // template form calls setMode, setSlaveId and setRtuSettings or
    // setTcpSettings of a Modbus master.
    void setLinkTarget(LinkTarget target) { m_linkTarget = std::move(target); }
    template <class Control> void setLinkControl(Control *control);

    // False (after the message "Порт не выбран!", or "Порт … не найден" for a
    // saved port the system does not list now) when USB is chosen and the port
    // cannot be opened by its choice.
    bool checkPortSelected();
    qint64 pollPeriodMs() const;

    // Fills list with the present serial ports: FTDI ports first (the one
    // found last at the very front), then the others unless ftdiOnly, then the
    // ports the user named (setUserPorts). With excludeCalibratorPort and USB
    // chosen, the calibrator's port is left out.
    // A `chosen` port that the system does not list now stays in the list under
    // its name, marked absent (absentPortText), so the field shows what was chosen.
    void scanPorts(QList<EnumItem> *list, bool ftdiOnly, bool excludeCalibratorPort,
                   const ParameterEnum *chosen = nullptr);
    // The item text of a chosen port the system does not list now.
    static QString absentPortText(const QString &name);
    // The name of the port chosen in `port` when it is shown as absent; empty otherwise.
    static QString absentPortName(const ParameterEnum *port);
    // The device name of the chosen port (its own name, also while it is shown as absent).
    static QString chosenPortName(const ParameterEnum *port);
    // The ordering rule of scanPorts over given system ports.
    static QList<EnumItem> buildPortList(const QList<PortInfo> &ports, bool ftdiOnly);
    // Code of a port: all decimal digits of its name as a number, cut to 8 bits.
    static uchar portCode(const QString &name);
    // Code a port list gives a port: its portCode unless another name holds
    // that code in this process (or it is NoPortCode), else the highest code
    // no name holds. A name keeps its code while the program runs, so ports
    // whose names share their digits (ttyS0, ttyUSB0, ttyACM0) are told apart
    // in every port list.
    static uchar listedPortCode(const QString &name);
    // The code of a port parameter that stands for no port: no name gets it.
    static constexpr uchar NoPortCode = 0;
    // The name holding a code given by listedPortCode; empty for none.
    static QString portOfCode(uchar code);
    // Hands a port parameter to the store under key, with the port's name
    // under key + "Name"; a loaded name chooses the code, so the chosen port
    // comes back after a restart.
    static void exchangePort(ConfiguratorBackend *backend, const QString &key, ParameterEnum *port);
    // After the port's list changed: a code that stands for a port name stays,
    // listed or not (an absent port shows as absent and is refused at
    // connect), so a saved choice outlives a start without its adapter; a
    // code no name holds moves to the first listed port. True when it moved.
    static bool settlePort(ParameterEnum *port);
    // Port names or device paths the serial port enumeration does not report
    // (pseudo-terminals, adapters without a driver entry); also taken from the
    // environment variable NAVU_SERIAL_PORTS (separated by ';' or ',').
    void setUserPorts(const QStringList &ports) { m_userPorts = ports; }
    QStringList userPorts() const { return m_userPorts; }
    // Refreshes the dictionary's port list; emits signalPortsUpdate on a change.
    void updatePorts();

    void exchangeSettings(ConfiguratorBackend *backend);

    // Asks whether to restart ("Перезапустить" / "Отмена").
    static bool confirmRestart();
    // Replaces the question (for example by a test); an empty function restores it.
    static void setRestartQuestion(std::function<bool()> question);
    void setButtonBarPosition(bool bottom);
    void setHeaderFontBold(bool bold);
    void setFontScale(double f);
    double fontScale() const;

    ParameterEnum *prModbusMode = nullptr;
    ParameterEnum *prModbusRtuPort = nullptr;
    ParameterEnum *prModbusRtuBaud = nullptr;
    ParameterEnum *prModbusRtuPary = nullptr;
    ParameterEnum *prModbusRtuStop = nullptr;
    ParameterHostAddress *prModbusTcpIp = nullptr;
    ParameterInt *prModbusTcpPort = nullptr;
    ParameterDateTime *deviceDateTime = nullptr;
    ParameterEnum *hartPort = nullptr;
    ParameterEnum *pollPeriod = nullptr;
    ParameterDouble *prFontScaleFactor = nullptr;

    qint64 clockReadMs = 0;
    QMutex portsMutex;
    QString appliedPortName;
    int txtSpl = 0;
    int txtSplVr = 300;
    bool restartRequested = false;
    uchar txtBtBar = 0;
    uchar txtHeadMode = 0;

signals:
    void signalPortsUpdate();
    // The main window's font menu is to show the current choices again.
    void signalFontMenuUpdate();

private:
    bool isUsb() const;
    void closeForRestart();

    LinkTarget m_linkTarget;
    QStringList m_userPorts;
};

template <class Control> void Settings::setLinkControl(Control *control)
{
    if (!control) {
        m_linkTarget = LinkTarget();
        return;
    }
    auto apply = [](Control *c, const LinkChoice &choice) {
        c->setMode(choice.mode);
        c->setSlaveId(choice.slaveId);
        if (choice.mode == 1)
            c->setRtuSettings(choice.rtu);
        else
            c->setTcpSettings(choice.tcp);
        return true;
    };
    if constexpr (std::is_base_of<QObject, Control>::value) {
        QPointer<Control> guard(control);
        m_linkTarget = [guard, apply](const LinkChoice &choice) {
            return guard ? apply(guard.data(), choice) : false;
        };
    } else {
        m_linkTarget = [control, apply](const LinkChoice &choice) { return apply(control, choice); };
    }
}
