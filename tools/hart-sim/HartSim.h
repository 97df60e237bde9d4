#pragma once

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUdpSocket>

#include <memory>

namespace HartSim {

// One simulated HART field device.
struct Device {
    int pollingAddress = 0;
    int revision = 7;                  // HART major revision: 5, 6 or 7
    quint8 type[2] = {0x12, 0x34};     // manufacturer id / device type or expanded device type
    quint8 id[3] = {0x00, 0x00, 0x01}; // device identification number
    quint8 manufacturer[2] = {0x00, 0x60};
    quint8 deviceRevision = 1;
    quint8 softwareRevision = 2;
    quint8 hardwareRevision = 3;
    quint8 status = 0; // field device status byte
    quint8 loopCurrentMode = 1;
    quint8 preamblesToDevice = 5;
    quint8 preamblesFromDevice = 5;
    quint16 configChanges = 0;
    QByteArray tag, descriptor, date, message, longTag, finalAssembly;
    quint8 pvUnit = 12; // kPa
    float pv = 12.5f;
    float sv = 21.0f, tv = 0.5f, qv = 3.0f;
    quint8 svUnit = 32, tvUnit = 57, qvUnit = 39;
    float fixedLevel = 0.0f; // loop current while fixed (command 40)
    bool fixedCurrent = false;
    // The output fixed by the family's own trim mode (TMT82 parameter 0x0812, Deltabar S
    // 0x0096), apart from a fix by command 40: each is left by its own command.
    bool familyFixed = false;
    // Says "loop current fixed" (0x08) while its signalling is off (--multidrop-fixed),
    // as many field devices in multidrop do.
    bool fixedInMultidrop = false;
    // A simulation stays until the device is told to leave it: the PV simulated (command
    // 79 of device variable 0, or the in-house families' 161) is what the device reports
    // and drives its loop with; the status simulation of command 31 (0x020E). Either
    // shows as "simulation active" in command 48.
    bool pvSimulated = false;
    float simulatedPv = 0.0f;
    bool statusSimulated = false;
    // Analog channel 1 of command 70 (--analog): its unit and end levels; unknown to the
    // device (command 70 not implemented) unless set. Commands 60, 66, 67 and 68 then
    // take its unit only.
    bool analogKnown = false;
    quint8 analogUnit = 39;
    float analogLower = 4.0f, analogUpper = 20.0f;
    int answerPreambles = -1; // set by command 59; -1: the simulator's default
    quint8 alarmSelection = 0, transferFunction = 0, rangeUnit = 12, writeProtect = 0;
    float upperRange = 100.0f, lowerRange = 0.0f, damping = 0.5f;
    quint8 sensorSerial[3] = {0, 0, 7};
    float upperSensorLimit = 250.0f, lowerSensorLimit = -100.0f, minimumSpan = 1.0f;
    quint8 variableCodes[4] = {0, 1, 2, 3};
    float lowerTrim = 0.0f, upperTrim = 100.0f;
    quint16 requestsReceived = 0, answersSent = 0; // command 95
    // Sensor settings of command 31's sub-commands (the in-house families, PR 5337):
    // 1025 the sensor code and wiring, 1026 the sensor block (three bytes and the
    // cold-junction value), 1027 the Callendar-Van Dusen A, B, C and R0 (values).
    quint8 expansionSensorCode = 12, expansionWires = 3;
    QByteArray expansionSensorBlock, expansionCvd;
    // Canned answers: command number -> (response code, data).
    QHash<int, QPair<quint8, QByteArray>> canned;
    // Parameters of the families that read and write by parameter number (TMT82,
    // Deltabar S): number -> value bytes as last written.
    QHash<quint16, QByteArray> parameters;

    Device();
    QByteArray uniqueId() const;
    // Multidrop: the loop current does not follow the PV (HART 5 at a polling
    // address other than 0, or loop-current mode disabled).
    bool signallingDisabled() const;
    // The PV the device reports: the simulated one while a simulation is on.
    float primary() const { return pvSimulated ? simulatedPv : pv; }
    // The analog output: the fixed level, 4 mA in multidrop, else 4-20 mA over the range.
    float loopCurrent() const;
    // Command 48 reports a condition (its standardized status, HART 6 and later): the
    // field device status then says "more status available" (0x10).
    bool moreStatus() const { return revision >= 6 && (pvSimulated || statusSimulated); }
    // The field device status byte of every answer.
    quint8 fieldStatus() const
    {
        const bool fixed = familyFixed || (fixedInMultidrop && signallingDisabled());
        return quint8(status | (moreStatus() ? 0x10 : 0) | (fixed ? 0x08 : 0));
    }
};

// A fault applied to the next matching requests.
struct Fault {
    enum Kind {
        Silence,
        BadCheck,
        WrongAddress,
        WrongCommand,
        Code,
        Truncate,
        Late,
        Burst,
        OnlyPreambles,
        Empty,
        Short
    };
    Kind kind = Silence;
    int arg = 0;
    int command = -1;        // -1: any command
    int count = -1;          // -1: unlimited
    bool thenAnswer = false; // the faulty frame, then the device's right answer
    QString text;
};

// Parses "KIND[=ARG][+][@CMD][*COUNT]"; false on a malformed text.
bool parseFault(const QString &text, Fault *fault, QString *error);

struct Options {
    quint16 ownPort = 5201;  // the workstation's port, bound by the simulator
    quint16 peerPort = 5202; // the configurator's port, the only accepted sender
    int answerPreambles = 2;
    QString logPath;
    double current = 4.0; // loop current reported through datagram type 1
    quint8 currentUnit = 39;
    QList<Device> devices;
    QList<Fault> faults;
    // A request to an address without a device: no answer at all, or at once an
    // answer without a frame, as the workstation gives when its modem heard nothing.
    bool emptyWhenAbsent = false;
};

// Parses the command line; false with a message on error, `help` set for --help.
bool parseArguments(const QStringList &args, Options *options, QString *error, bool *help);
QString usage();

// Packs text into HART packed ASCII (four characters into three bytes).
QByteArray packAscii(const QString &text, int bytes);

class Simulator : public QObject {
    Q_OBJECT
public:
    explicit Simulator(const Options &options, QObject *parent = nullptr);
    bool start(QString *error);
    // Applies one control line ("fault SPEC", "clear", "release", "current X", "quit").
    void control(const QString &line);

    // Answers one request frame (preambles already removed is not required); the
    // answer frame with its preambles, or an empty array for no answer, and a log text.
    // A fault given with '+' adds the right answer as a second datagram (`followUp`).
    QByteArray answerRequest(const QByteArray &request, QString *logText, int *delayMs,
                             QByteArray *followUp = nullptr);

private slots:
    void onReadyRead();
    void onReportTimer();

private:
    Device *findShort(quint8 address);
    Device *findLong(const QByteArray &address);
    Device *findByTag(int command, const QByteArray &data);
    bool takeFault(int command, Fault *fault);
    QByteArray commandData(Device &dev, int command, const QByteArray &data, quint8 *code);
    // Device-specific commands (128 and above) of the device families the configurator
    // knows; false when the device's family has no such command.
    bool familyCommandData(Device &dev, int command, const QByteArray &data, quint8 *code, QByteArray *out);
    void sendDatagram(quint8 type, const QByteArray &payload);
    void log(const QString &line);

    Options m_options;
    QUdpSocket m_socket;
    QTimer m_reportTimer;
    std::unique_ptr<QFile> m_logFile;
};

} // namespace HartSim
