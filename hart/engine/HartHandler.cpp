#include "hart/engine/HartHandler.h"

#include "framework/Timing.h"
#include "hart/data/HartDictionary.h"
#include "hart/engine/ExternalCommandHandler.h"
#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartEngineReports.h"
#include "hart/engine/HartFrame.h"
#include "hart/engine/HartResponseTexts.h"
#include "hart/engine/Uart.h"

#include <QMutexLocker>

#include <cmath>
#include <memory>

namespace NavuHart {

namespace {

std::atomic<HartHandler *> g_engine{nullptr};

} // namespace

HartHandler *HartHandler::create(QObject *parent)
{
    if (HartHandler *existing = g_engine.load())
        return existing;
    auto *engine = new HartHandler(parent);
    g_engine.store(engine);
    return engine;
}

HartHandler *HartHandler::instance()
{
    return g_engine.load();
}

HartHandler::HartHandler(QObject *parent) : DeviceHandler(parent)
{
    m_link = ExternalCommandHandler::create(this);
    // Made here, in the thread that emits, rather than by the worker: the reports only
    // matter while a loop-current trim stage is open.
    connect(m_link, &ExternalCommandHandler::toTabCurent, this, &HartHandler::harthandlerSlot,
            Qt::UniqueConnection);
    HartDictionary::init();
    m_record = new HartDeviceRecord;
    m_record->reset();
    m_published = new HartDeviceRecord(*m_record);
    for (Pending &p : m_pending)
        p.record = *m_record;
    m_linkSettings = new HartLinkSettings;
}

HartHandler::~HartHandler()
{
    stop();
    stopAndWait();
    HartHandler *self = this;
    g_engine.compare_exchange_strong(self, nullptr);
    delete m_linkSettings;
    delete m_record;
    delete m_published;
}

void HartHandler::stop()
{
    m_linkSettings->chosenAddress = 0;
    m_linkSettings->repollRequest = false;
    m_linkSettings->searchStopped = true;
    m_linkSettings->abort = true;
    loopRunning = false;
    if (m_link)
        m_link->setAnswerArrived(true);
}

void HartHandler::ExitWhile()
{
    loopRunning = false;
}

void HartHandler::harthandlerSlot()
{
    // Only a measurement that came after the device confirmed the fixed output belongs
    // to the stage.
    if (m_link->currentReports() == m_reportsAtFix)
        return;
    // A measurement in another unit than the output's is none for the trim.
    const double measured =
        m_link->measuredUnit() == analogOutput().unit ? m_link->measuredCurrent() : std::nan("");
    if (flag_4maStarted.load() && flag_4maFixed.load())
        emit hart4maCurrentBegin(measured);
    else if (flag_20maStarted.load() && flag_20maFixed.load())
        emit hart20maCurrentBegin(measured);
}

void HartHandler::slotTimerAlarm()
{
    flag_CalibrLineTimerFired = 1;
    flag_CalibrLineWaiting = 1;
}

QString HartHandler::anyCommandText() const
{
    QMutexLocker lock(&m_argsMutex);
    return m_anyCommandText;
}

void HartHandler::setAnyCommandText(const QString &text)
{
    QMutexLocker lock(&m_argsMutex);
    m_anyCommandText = text;
}

QByteArray HartHandler::anyCommandAnswer() const
{
    QMutexLocker lock(&m_argsMutex);
    return m_anyCommandAnswer;
}

void HartHandler::setAnyCommandAnswer(const QByteArray &answer)
{
    QMutexLocker lock(&m_argsMutex);
    m_anyCommandAnswer = answer;
}

bool HartHandler::exchangeFrame(QByteArray *frame, QByteArray *answer)
{
    return exchangeFrame(frame, answer, {});
}

bool HartHandler::exchangeFrame(QByteArray *frame, QByteArray *answer,
                                const std::function<bool(const QByteArray &)> &accept, bool retry)
{
    if (m_linkSettings->abort.load())
        return false;
    // Without the link's own port no answer can come: nothing waits for one.
    if (!m_link->isBound())
        return false;
    // Without a running worker (a transaction run by hand) a holder of the moment serves.
    std::unique_ptr<UART> local;
    UART *uart = m_uart;
    if (!uart) {
        local.reset(new UART(m_link));
        uart = local.get();
    }
    uart->setAbortFlag(&m_linkSettings->abort);
    m_linkSettings->wrapFrame(*frame, uart);
    return uart->exchange(*answer, accept, retry);
}

bool HartHandler::transaction(int commandId, HartDeviceRecord *record, QByteArray data)
{
    if (m_linkSettings->abort.load())
        return false;
    const uint id = uint(commandId);
    const int longAddress = m_linkSettings->longAddress.load();
    bool built;
    {
        QMutexLocker lock(&m_recordMutex);
        built = buildHartFrame(data, record, id, longAddress);
    }
    bool accepted = false;
    bool deviceError = false;
    bool warning = false;
    m_lastUnknownCommand = false;
    ++m_progress;
    ++m_inTransaction;
    struct Leave {
        HartHandler *engine;
        ~Leave()
        {
            ++engine->m_progress;
            --engine->m_inTransaction;
        }
    } leave{this};
    if (built) {
        const int attempts = m_linkSettings->attempts.load();
        QByteArray answer;
        // The first frame that passes the check is the answer; any other frame is
        // ignored while the attempt waits.
        auto check = [&](const QByteArray &frame) {
            QMutexLocker lock(&m_recordMutex);
            if (checkHartAnswer(frame, record, id, longAddress) == 0)
                return false;
            // A code with a text is an error, or a warning the command tolerates: the
            // answer was decoded and the text is shown, but the command succeeded.
            const bool worded = record->hasError() && hasResponseText();
            const bool error = worded && lookupResponseText(record->responseCode, id);
            deviceError = error;
            warning = worded && !error;
            return true;
        };
        for (int attempt = 1; attempt <= attempts; ++attempt) {
            QByteArray frame = data;
            accepted = exchangeFrame(&frame, &answer, check, attempt > 1);
            if (m_linkSettings->abort.load()) {
                emit hartCommandHandled(commandId, false);
                return false;
            }
            ++m_progress;
            if (accepted)
                break;
            Timing::sleep(AttemptPauseMs);
            answer.clear();
        }
    }
    // Within an action the refusals join its one box, which names the commands.
    if (accepted && deviceError) {
        {
            QMutexLocker lock(&m_recordMutex);
            m_lastUnknownCommand = record->responseCode == 64;
        }
        EngineReports::reportRefusal(responseMessage(), commandId);
    } else if (accepted) {
        if (warning)
            EngineReports::reportRefusal(responseMessage(), commandId);
        emit hartCommandHandled(commandId, true);
        return true;
    } else if (m_linkSettings->showTransferError.load()) {
        EngineReports::reportRefusal(tr("Ошибка при передаче данных!"), commandId);
    }
    emit hartCommandHandled(commandId, false);
    return false;
}

void HartHandler::deviceLoop()
{
    m_uart = new UART(m_link);
    m_uart->setPortName(QStringLiteral("ttyUSB0"));
    m_uart->setBaudRate(1200);
    m_uart->setFlowControl(QSerialPort::NoFlowControl);
    m_uart->setStopBits(QSerialPort::OneStop);
    m_uart->setDataBits(QSerialPort::Data8);
    m_uart->setParity(QSerialPort::OddParity);
    while (loopRunning.load()) {
        runPass();
        msleep(PassPauseMs);
    }
    delete m_uart;
    m_uart = nullptr;
}

void HartHandler::runPass()
{
    // A flag stays raised while its sequence runs; a request raised again
    // meanwhile changes its value and is served on the next pass.
    // Each request is one action: its messages make one box at its end.
    // A request raised after a device was chosen waits for that device's read; those
    // raised before it were dropped by the choice.
    auto serve = [this](std::atomic<uchar> &flag, auto &&sequence) {
        uchar raised = flag.load();
        if (raised && servesChoice()) {
            {
                EngineReports::ActionScope action;
                sequence();
            }
            flag.compare_exchange_strong(raised, 0);
        }
    };
    m_link->flush();
    // What a choice ended goes to the device it was begun for before the next is read.
    serveEndings();
    {
        EngineReports::ActionScope action;
        runAction(0);
    }
    serve(flag_Adjust2points, [this] {
        // The point asked for and the values applied travel with the press.
        layArgument([this](HartDeviceRecord &r) {
            r.adjustValue = adjustArg.load();
            r.trimStage = trimPointArg.load();
            r.trimLowerApplied = trimLowerAppliedArg.load();
            r.trimUpperApplied = trimUpperAppliedArg.load();
            r.markChosen(RECORD_FIELD(trimLowerApplied));
            r.markChosen(RECORD_FIELD(trimUpperApplied));
        });
        runAction(8);
    });
    serve(flag_Sbros2points, [this] {
        // The DAV-30M resets the trim of its PV's device variable.
        layArgument([this](HartDeviceRecord &r) {
            r.trimDeviceVariable = r.isModel(ModelDav30M) ? r.pvCode : resetVariableArg.load();
        });
        runAction(9);
    });
    serve(flag_ReadSV, [this] { serveReadSV(); });
    serve(flag_SetSPLimit0, [this] { serveSetSPLimit(0); });
    serve(flag_SetSPLimit100, [this] { serveSetSPLimit(100); });
    serve(flag_SetSPTrim1, [this] { serveSetSPTrim(1); });
    serve(flag_SetSPTrim2, [this] { serveSetSPTrim(2); });
    serve(flag_SetSPTrim3, [this] { serveSetSPTrim(3); });
    serve(flag_SetSPTrim4, [this] { serveSetSPTrim(4); });
    serve(flag_SPTrimClear, [this] { serveSPTrimClear(); });
    serve(flag_PositZero, [this] { servePositZero(); });
    serve(flag_ClearTrimCurent, [this] { serveClearTrimCurent(); });
    if (flag_ReadPVAndExit.load()) {
        if (flag_ReadPVReady.load())
            serveReadPVAndExit();
        else
            m_linkSettings->repollRequest = true;
    }
    serve(flag_Za, [this] { runAction(4); });
    serve(flag_Write, [this] {
        layPending(StoreInfo);
        runAction(10);
        m_linkSettings->repollRequest = true;
    });
    serve(flag_WriteParam, [this] {
        layPending(StoreParam);
        runAction(2);
        m_linkSettings->repollRequest = true;
    });
    if (writeOneParamKind.load() > 0 && servesChoice()) {
        const uchar raised = flag_WriteOneParam.load();
        layWriteOne();
        {
            EngineReports::ActionScope action;
            serveWriteOneParam();
        }
        {
            // A write asked for while this one went out stays for the next pass.
            QMutexLocker lock(&m_recordMutex);
            if (flag_WriteOneParam.load() == raised)
                writeOneParamKind = 0;
        }
        m_linkSettings->repollRequest = true;
    }
    serve(flag_SetZeroSensor, [this] {
        runAction(11);
        QMutexLocker lock(&m_recordMutex);
        if (m_record->isModel(ModelDeltabarS))
            m_linkSettings->repollRequest = true;
    });
    // The live readings of a waiting step tell their refusals once; a step of the device
    // before a choice reads nothing of the next.
    if (twoPointStage.load() != 0 && servesChoice())
        serveMeasuredValueUpdate();
    if ((flag_AdjustZeroArmed.load() || flag_AdjustdiapArmed.load()) && servesChoice())
        serveArmedReading();
    auto layAdjustValue = [this] {
        layArgument([this](HartDeviceRecord &r) { r.adjustValue = adjustArg.load(); });
    };
    auto layTrimCurrent = [this] {
        layArgument([this](HartDeviceRecord &r) { r.fixedCurrent = trimCurrentArg.load(); });
    };
    serve(flag_AdjustZero, [&] {
        layAdjustValue();
        serveAdjustZero();
    });
    serve(flag_Adjustdiap, [&] {
        layAdjustValue();
        serveAdjustdiap();
    });
    serve(flag_WriteCurent, [this] {
        layPending(StoreCurent);
        serveWriteCurent();
    });
    serve(flag_WriteSensor, [this] {
        layPending(StoreSensor);
        serveWriteSensor();
    });
    serve(flag_Fix4ma, [this] { serveFix(true); });
    serve(flag_Trim4ma, [&] {
        layTrimCurrent();
        serveTrim4ma();
    });
    serve(flag_Fix20ma, [this] { serveFix(false); });
    serve(flag_Trim20ma, [&] {
        layTrimCurrent();
        serveTrim20ma();
    });
    serve(flag_BreakCurrent, [this] { serveBreakCurrent(); });
    serve(flag_SendAnyCommand, [this] { runAction(12); });
    serve(flag_FixCurrent, [this] {
        layArgument([this](HartDeviceRecord &r) { r.fixedCurrent = fixCurrentArg.load(); });
        serveFixCurrent();
    });
    if (flag_values_and_statuses.load() && servesChoice())
        serveValuesAndStatuses();
    if (flag_OutCurrent_View.load() && servesChoice())
        serveOutCurrentView();
    serve(flag_SetProtect, [this] { serveSetProtect(); });
    serve(flag_SetPassword, [this] { serveSetPassword(); });
    serve(flag_TestInd, [this] {
        layArgument([this](HartDeviceRecord &r) { r.indicatorTest = indicatorTestArg.load(); });
        serveTestInd();
    });
    serve(flag_ActtoInput, [this] {
        layArgument([this](HartDeviceRecord &r) { r.applyToInputSelect = applyToInputArg.load(); });
        serveActtoInput();
    });
    serve(flag_SbrosDevice, [this] { serveSbrosDevice(); });
    serve(flag_Recovery, [this] { serveRecovery(); });
    serve(flag_SimulPV, [this] {
        layArgument([this](HartDeviceRecord &r) {
            r.simulationValue = simulationValueArg.load();
            r.simulationCode = simulationCodeArg.load();
        });
        serveSimulPV();
    });
    if (flag_CalibrLine.load() && servesChoice()) {
        EngineReports::ActionScope action;
        layArgument([this](HartDeviceRecord &r) { r.lineCalibrationWire = lineWireArg.load(); });
        serveCalibrLine(); // keeps its flag until its second phase
    }
    serve(flag_SimulStatus, [this] {
        layArgument([this](HartDeviceRecord &r) {
            r.simulationByte = simulationByteArg.load();
            r.simulationCode = simulationCodeArg.load();
        });
        serveSimulStatus();
    });
    serve(flag_Sbros_Config_Count, [this] { serveSbrosConfigCount(); });
    serve(flag_SetSetServPsw, [this] { serveSetServPsw(); });
    serve(flag_SetServBlock, [this] { serveSetServBlock(); });
    serve(flag_TestRelay, [this] {
        layArgument([this](HartDeviceRecord &r) { r.relayTestCode = relayArg.load(); });
        serveTestRelay();
    });
    serve(flag_SbrosPik, [this] { serveSbrosPik(); });
    serve(flag_SetNamur, [this] {
        layArgument([this](HartDeviceRecord &r) { r.namurMode = namurArg.load(); });
        serveSetNamur();
    });
    serve(flag_RestoreCalibr, [this] { serveRestoreCalibr(); });
    // No device command switches the positioner's mode: the request is refused
    // rather than left raised.
    serve(flag_SetModePositioner, [this] {
        layArgument(
            [this](HartDeviceRecord &r) { r.samsonBlock.positionerModeRequest = positionerModeArg.load(); });
        EngineReports::showError(tr("Смена режима позиционера не поддерживается!"));
    });
    ++m_passesDone;
    ++m_progress;
}

} // namespace NavuHart
