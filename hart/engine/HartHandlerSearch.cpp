#include "hart/data/HartDictionary.h"
#include "hart/engine/ExternalCommandHandler.h"
#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartEngineReports.h"
#include "hart/engine/HartHandler.h"
#include "hart/engine/ReadBackGiven.h"

#include <QMetaMethod>
#include <QMutexLocker>

#include <cmath>
#include <cstring>
#include <limits>

// Dispatcher case 0: the device search over the polling addresses, the re-poll of the
// chosen device with its read-out, the summary for the workstation and the exit modes.
namespace NavuHart {

namespace {

const float floatNaN = std::numeric_limits<float>::quiet_NaN();
const double doubleNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int searchLastAddress = 16;
// Pages the shell shows after a re-poll that got no answer.
constexpr int menuPageSearch = 12;
constexpr int menuPageMain = 9;

// At most TextSize - 1 bytes of UTF-8, cut where a character begins.
QString fitSummaryText(const QString &text)
{
    const int limit = HartDeviceSummary::TextSize - 1;
    QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= limit)
        return text;
    int cut = limit;
    while (cut > 0 && (uchar(utf8.at(cut)) & 0xC0) == 0x80)
        --cut;
    utf8.truncate(cut);
    return QString::fromUtf8(utf8);
}

} // namespace

QString HartHandler::unboundLinkText() const
{
    return tr("Порт UDP %1 занят другой программой (возможно, НАВУ HART уже запущена): "
              "связи с приборами нет, поиск не выполняется")
        .arg(m_link->ownPort());
}

void HartHandler::searchStep()
{
    HartLinkSettings &s = *m_linkSettings;
    s.longAddress = 0;
    s.showTransferError = false;
    if (!m_link->isBound()) {
        if (!m_unboundTold.exchange(true))
            EngineReports::showError(unboundLinkText());
        // No search can run: the search-and-exit mode ends at once with no device.
        uchar requested = 1;
        flag_SearchAndExit.compare_exchange_strong(requested, 2);
    }
    bool stopped = false;
    for (int a = 0; a <= searchLastAddress; ++a) {
        emit hartDevTekAdr(a);
        {
            QMutexLocker lock(&m_recordMutex);
            m_record->setAddress(uchar(a));
        }
        if (s.searchStopped.load()) {
            stopped = true;
            break;
        }
        // A search-and-exit request counts once the search it started polls: a pass
        // that finds the search not yet started leaves it waiting.
        uchar requested = 1;
        flag_SearchAndExit.compare_exchange_strong(requested, 2);
        if (transaction(0, m_record, QByteArray())) {
            QByteArray type(2, '\0');
            {
                QMutexLocker lock(&m_recordMutex);
                type[0] = char(m_record->expandedDeviceType[0]);
                type[1] = char(m_record->expandedDeviceType[1]);
            }
            emit hartDevFound(a, type);
            s.longAddress = 0;
            s.showTransferError = false;
        } else if (a == 0) {
            emit hartDevFound(0, QByteArray());
        }
    }
    if (stopped) {
        const bool searchedAndExit = flag_SearchAndExit.load() == 2;
        HartDeviceSummary summary;
        summary.pollingAddress = uchar(s.chosenAddress.load() & 0xFF);
        summary.unitText = QStringLiteral("мА");
        bool send = false;
        // The request is taken as the re-poll starts: a device chosen while it runs
        // stays requested for the next pass.
        if (s.repollRequest.exchange(false)) {
            summary = repoll();
            send = true;
        } else if (s.exitOption.load() || searchedAndExit) {
            send = true;
        }
        if (send) {
            sendSummary(summary.toBytes());
            if (s.exitOption.load()) {
                loopRunning = false;
                EngineReports::exitProgram(0);
            }
        }
        if (searchedAndExit) {
            flag_SearchAndExit = 0;
            loopRunning = false;
            EngineReports::exitProgram(0);
        }
    }
    emit hartActionHandled(0, false);
}

void HartHandler::sendSummary(const QByteArray &summary)
{
    m_link->setDeviceSummary(summary);
    m_link->send(extDeviceSummary);
    m_link->flush();
}

HartDeviceSummary HartHandler::repoll()
{
    HartLinkSettings &s = *m_linkSettings;
    const uchar address = uchar(s.chosenAddress.load() & 0xFF);
    HartDeviceSummary summary;
    summary.pollingAddress = address;
    summary.unitText = QStringLiteral("мА");
    unsigned choice;
    {
        QMutexLocker lock(&m_recordMutex);
        // The read fills a scratch record that starts from nothing: what it cannot read
        // stays unknown, never a value of an earlier read or of another device. The
        // published record stays whole until the read ends.
        choice = m_choices;
        m_recordChoice = choice;
        m_record->forgetDevice();
        m_record->setAddress(address);
        m_record->pollingAddressInt = address;
        m_record->inHousePvCode = readSensorArg.load();
    }
    // The pages are filled from this read once it has ended, whatever its end.
    auto readEnded = [this, choice] { publishRead(choice); };
    if (transaction(0, m_record, QByteArray())) {
        summary.found = 1;
        s.longAddress = 1;
        s.showTransferError = true;
        runAction(1);
        readMoreStatus();
        readEnded();
        HartDeviceRecord r;
        {
            QMutexLocker lock(&m_recordMutex);
            r = *m_record;
        }
        summary.lowerRange = double(r.lowerRangeValue);
        summary.upperRange = double(r.upperRangeValue);
        summary.unitText = fitSummaryText(HartDictionary::unitItem(r.rangeUnit));
        const quint32 id24 = (quint32(r.deviceId[0]) << 16) | (quint32(r.deviceId[1]) << 8) | r.deviceId[2];
        // The families that read their 32-bit serial number with command 148.
        const bool serial32 = r.isModel(ModelPretop5335) || r.isModel(ModelPr5337);
        summary.deviceIdText =
            QString::number(serial32 ? quint64(id24) * 256 + r.deviceIdLow : quint64(id24));
        summary.modelName = fitSummaryText(HartDictionary::deviceName(r.expandedType()));
        s.longAddress = 0;
        s.showTransferError = false;
        emitIdentity(r);
        // Each read-back slot runs once, in the GUI thread.
        const struct {
            void (HartHandler::*signal)();
            const char *slot;
        } readBacks[] = {
            {&HartHandler::update_info_after_repoll, "ReadAction"},
            {&HartHandler::update_param_after_repoll, "ReadParamAction"},
            {&HartHandler::update_sensor_after_repoll, "ReadSensorAction"},
            {&HartHandler::update_curent_after_repoll, "ReadCurentAction"},
        };
        for (const auto &rb : readBacks) {
            const int slot = metaObject()->indexOfSlot(QByteArray(rb.slot).append("()").constData());
            QMetaObject::Connection c;
            if (slot >= 0)
                c = connect(this, QMetaMethod::fromSignal(rb.signal), this, metaObject()->method(slot));
            emit(this->*rb.signal)();
            if (c)
                disconnect(c);
        }
        emit ArrowCursorAdjustAct(r.expandedDeviceType[0], r.expandedDeviceType[1]);
        if (flag_ReadPVAndExit.load())
            flag_ReadPVReady = 1;
        return summary;
    }

    s.searchStopped = true;
    const uchar space = 0x20;
    int pollingAddressInt;
    {
        QMutexLocker lock(&m_recordMutex);
        HartDeviceRecord &r = *m_record;
        std::memset(r.expandedDeviceType, 0, sizeof r.expandedDeviceType);
        r.protocolRevision = 0;
        r.deviceRevision = 0;
        r.softwareRevision = 0;
        r.hardwareRevision = 0;
        std::memset(r.deviceId, 0, sizeof r.deviceId);
        std::memset(r.tag, space, sizeof r.tag);
        std::memset(r.descriptor, space, sizeof r.descriptor);
        std::memset(r.date, 1, sizeof r.date);
        std::memset(r.message, space, sizeof r.message);
        r.responsePreambles = 5;
        std::memset(r.longTag, space, sizeof r.longTag);
        r.lowerRangeValue = floatNaN;
        r.upperRangeValue = floatNaN;
        r.damping = floatNaN;
        r.transferFunction = 0;
        r.pvUnit = 250;
        for (int k = 1; k < 4; ++k)
            r.dynamicVariables[k].unit = 250;
        r.writeProtect = 0;
        std::memset(r.transducerSerial, 0, sizeof r.transducerSerial);
        r.upperSensorLimit = floatNaN;
        r.lowerSensorLimit = floatNaN;
        r.minimumSpan = floatNaN;
        r.sensorType = 24;
        r.sensorWires = 2;
        r.lineResistance = floatNaN;
        r.sensorR0 = floatNaN;
        std::memset(r.asciiText, space, sizeof r.asciiText);
        pollingAddressInt = r.pollingAddressInt;
    }
    readEnded();
    // No device: nothing the pages show is given.
    for (int list = 0; list < int(ReadBackList::Count); ++list)
        emit readBackGiven(list, ArgsGiven::none().bits());
    emit hartRepoll(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f);
    const uchar b = space;
    emit InfoRightResetTag(pollingAddressInt, b, b, b, b, b, b);
    emit InfoRightResetDescriptor(b, b, b, b, b, b, b, b, b, b, b, b);
    emit InfoRightResetDate(1, 1, 1);
    emit InfoRightResetNote(b, b, b, b, b, b, b, b, b, b, b, b, b, b, b, b, b, b, b, b, b, b, b, b);
    emit InfoRightResetPreamble(10, 1);
    emit InfoRightResetLongTag(b, b, b, b, b, b, b, b, b, b, b, b, b, b, b, b, b, b, b, b, b, b, b, b, b, b,
                               b, b, b, b, b, b);
    if (!s.abort.load())
        emit signalOpenMenu(menuPageSearch);
    emit hartReadParamRight(0, 0, 0, doubleNaN, doubleNaN, doubleNaN, 24, 2, doubleNaN, 0, 0, floatNaN, 0, 0,
                            0.0f, 0.0f, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0,
                            0, 1, 2, 3);
    emit hartReadParam(doubleNaN, doubleNaN, doubleNaN, 0, 250, 250, 250, 250, 0, 0, 0);
    if (!s.abort.load())
        emit signalOpenMenu(menuPageMain);
    emit ArrowCursorAdjustAct(0, 0);
    if (flag_ReadPVAndExit.load())
        flag_ReadPVReady = 1;
    return summary;
}

} // namespace NavuHart
