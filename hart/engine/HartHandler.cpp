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

bool HartHandler::leave()
{
    {
        QMutexLocker lock(&m_recordMutex);
        const QString head = QStringLiteral("Работа с прибором завершена.");
        endDeviceSteps(head);
        // The exit's one message tells whatever is still to tell.
        m_notesHead = head;
        // Nothing raised before is served any more.
        ++m_choices;
    }
    m_linkSettings->repollRequest = false;
    m_linkSettings->searchStopped = true;
    m_leaving = true;
    return m_looping.load();
}

int HartHandler::leavingBoundMs()
{
    return 4 * (Timing::linkMs(UART::AnswerTimeoutMs) + Timing::ms(AttemptPauseMs)) + Timing::linkMs(1000);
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
    const bool taken = uart->exchange(*answer, accept, retry);
    m_lastSent = m_lastSent || uart->sent();
    return taken;
}

bool HartHandler::transaction(int commandId, HartDeviceRecord *record, QByteArray data)
{
    m_lastNoAnswer = true;
    m_lastSent = false;
    if (m_linkSettings->abort.load()) {
        ++m_failedTransactions;
        return false;
    }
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
                ++m_failedTransactions;
                emit hartCommandHandled(commandId, false);
                return false;
            }
            ++m_progress;
            if (accepted) {
                m_lastNoAnswer = false;
                break;
            }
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
    ++m_failedTransactions;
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
    m_looping = true;
    while (loopRunning.load() && !m_leaving.load()) {
        runPass();
        if (!m_leaving.load())
            msleep(PassPauseMs);
    }
    // Leaving: what the last pass left to end goes out before the loop ends, and an
    // ending that failed as the exit came is tried once more (after a stop request
    // nothing is sent, and each is told not done).
    if (m_leaving.load()) {
        QMutexLocker lock(&m_recordMutex);
        for (const Kept &kept : std::exchange(m_kept, {})) {
            const QString line = endKept(kept.state, kept.device, kept.commands);
            if (!line.isEmpty())
                tellChoiceNotes(deviceLabel(kept.device), {line});
        }
        // A write whose read never came is told with them.
        tellHeldLines();
    }
    if (m_leaving.load())
        serveEndings(true);
    // A write whose read never came is told still.
    for (const QString &line : std::exchange(m_heldForReadBack, QStringList()))
        EngineReports::showError(line);
    delete m_uart;
    m_uart = nullptr;
    m_looping = false;
    // A leave() that came as the loop ended on its own is answered too.
    if (m_leaving.load())
        emit signalLeft();
}

void HartHandler::serveRequest(std::atomic<uchar> &flag, const char *name, void (*run)(HartHandler &))
{
    uchar raised = flag.load();
    unsigned choice = 0;
    if (!raised || !servesChoice(&choice))
        return;
    runServed(flag, raised, choice, name, [this, run] { run(*this); });
    QMutexLocker lock(&m_recordMutex);
    if (m_choices == choice)
        flag.compare_exchange_strong(raised, 0);
}

QString HartHandler::deviceLabel(const HartDeviceRecord &device)
{
    return QStringLiteral("%1, адрес %2")
        .arg(HartDictionary::deviceName(device.expandedType()))
        .arg(device.pollingAddressInt);
}

void HartHandler::runServed(std::atomic<uchar> &flag, uchar raised, unsigned choice, const char *name,
                            const std::function<void()> &run)
{
    QString device;
    {
        QMutexLocker lock(&m_recordMutex);
        m_serving = &flag;
        m_servingValue = raised;
        m_servingLeft = false;
        device = deviceLabel(*m_record);
    }
    const unsigned failures = m_failedTransactions;
    const bool readAsked = m_linkSettings->repollRequest.load();
    QStringList lines;
    {
        // Each request is one action: its messages make one box at its end.
        EngineReports::ActionScope action;
        run();
        lines = action.take();
    }
    const bool failed = m_failedTransactions != failures || !lines.isEmpty();
    {
        QMutexLocker lock(&m_recordMutex);
        m_serving = nullptr;
        if (m_choices != choice) {
            // Another device was chosen (or the program left) while it went out: what it
            // did is told with what that choice ended, once its sequence is over, under
            // the device it went to.
            QStringList told;
            if (m_servingLeft && name) {
                told << QStringLiteral("%1: %2").arg(failed ? QStringLiteral("не выполнено")
                                                            : QStringLiteral("выполнено"),
                                                     QString::fromUtf8(name));
            }
            told << lines;
            if (!told.isEmpty())
                tellChoiceNotes(device, told);
            return;
        }
    }
    // The action that asks for the read (a write) is told with it.
    if (!readAsked && m_linkSettings->repollRequest.load())
        holdForReadBack(lines, choice, device);
    else if (!lines.isEmpty())
        EngineReports::showError(lines.join(QLatin1Char('\n')));
}

const std::vector<HartHandler::RequestKind> &HartHandler::requestKinds()
{
    using H = HartHandler;
    static const std::vector<RequestKind> kinds = {
        {&H::flag_Adjust2points, nullptr,
         [](H &e) {
             // The point asked for and the values applied travel with the press.
             e.layArgument([&e](HartDeviceRecord &r) {
                 r.adjustValue = e.adjustArg.load();
                 r.trimStage = e.trimPointArg.load();
                 r.trimLowerApplied = e.trimLowerAppliedArg.load();
                 r.trimUpperApplied = e.trimUpperAppliedArg.load();
                 r.markChosen(RECORD_FIELD(trimLowerApplied));
                 r.markChosen(RECORD_FIELD(trimUpperApplied));
             });
             e.runAction(8);
         },
         false, &H::endTwoPointTrim},
        {&H::flag_Sbros2points, "Сброс подстройки",
         [](H &e) {
             // The DAV-30M resets the trim of its PV's device variable.
             e.layArgument([&e](HartDeviceRecord &r) {
                 r.trimDeviceVariable = r.isModel(ModelDav30M) ? r.pvCode : e.resetVariableArg.load();
             });
             e.runAction(9);
         },
         false},
        {&H::flag_ReadSV, "Чтение SP", [](H &e) { e.serveReadSV(); }, false},
        {&H::flag_SetSPLimit0, "Установка SP 0%", [](H &e) { e.serveSetSPLimit(0); }, false},
        {&H::flag_SetSPLimit100, "Установка SP 100%", [](H &e) { e.serveSetSPLimit(100); }, false},
        {&H::flag_SetSPTrim1, "Подстройка SP", [](H &e) { e.serveSetSPTrim(1); }, false},
        {&H::flag_SetSPTrim2, "Подстройка SP", [](H &e) { e.serveSetSPTrim(2); }, false},
        {&H::flag_SetSPTrim3, "Подстройка SP", [](H &e) { e.serveSetSPTrim(3); }, false},
        {&H::flag_SetSPTrim4, "Подстройка SP", [](H &e) { e.serveSetSPTrim(4); }, false},
        {&H::flag_SPTrimClear, "Очистка подстройки SP", [](H &e) { e.serveSPTrimClear(); }, false},
        {&H::flag_PositZero, "Установка нуля позиции", [](H &e) { e.servePositZero(); }, false},
        {&H::flag_ClearTrimCurent, "Очистка подстройки тока", [](H &e) { e.serveClearTrimCurent(); }, false},
        {nullptr, nullptr,
         [](H &e) {
             if (!e.flag_ReadPVAndExit.load())
                 return;
             if (e.flag_ReadPVReady.load())
                 e.serveReadPVAndExit();
             else
                 e.m_linkSettings->repollRequest = true;
         },
         false},
        {&H::flag_Za, "Запись адреса", [](H &e) { e.runAction(4); }, false},
        {&H::flag_Write, "Запись информации",
         [](H &e) {
             e.layPending(StoreInfo);
             e.runAction(10);
             e.m_linkSettings->repollRequest = true;
         },
         false},
        {&H::flag_WriteParam, "Запись параметров",
         [](H &e) {
             e.layPending(StoreParam);
             e.runAction(2);
             e.m_linkSettings->repollRequest = true;
         },
         false},
        {&H::flag_WriteOneParam, "Запись параметра", [](H &e) { e.serveWriteOneRequest(); }, true},
        {&H::flag_SetZeroSensor, "Установка нуля",
         [](H &e) {
             e.runAction(11);
             QMutexLocker lock(&e.m_recordMutex);
             if (e.m_record->isModel(ModelDeltabarS))
                 e.m_linkSettings->repollRequest = true;
         },
         false},
        // The live readings of a waiting step tell their refusals once; a step of the device
        // before a choice reads nothing of the next; a hidden sensor page reads nothing.
        {nullptr, nullptr,
         [](H &e) {
             if (!e.m_sensorViewShown.load())
                 return;
             if (e.twoPointStage.load() != 0 && e.servesChoice())
                 e.serveMeasuredValueUpdate();
             if ((e.flag_AdjustZeroArmed.load() || e.flag_AdjustdiapArmed.load()) && e.servesChoice())
                 e.serveArmedReading();
         },
         false},
        {&H::flag_AdjustZero, nullptr,
         [](H &e) {
             e.layArgument([&e](HartDeviceRecord &r) { r.adjustValue = e.adjustArg.load(); });
             e.serveAdjustZero();
         },
         false, &H::endZeroTrim},
        {&H::flag_Adjustdiap, nullptr,
         [](H &e) {
             e.layArgument([&e](HartDeviceRecord &r) { r.adjustValue = e.adjustArg.load(); });
             e.serveAdjustdiap();
         },
         false, &H::endSpanTrim},
        {&H::flag_WriteCurent, "Запись параметров выхода",
         [](H &e) {
             e.layPending(StoreCurent);
             e.serveWriteCurent();
         },
         false},
        {&H::flag_WriteSensor, "Запись параметров сенсора",
         [](H &e) {
             e.layPending(StoreSensor);
             e.serveWriteSensor();
         },
         false},
        // The loop-current trim's stages end at a choice on the device they began on.
        {&H::flag_Fix4ma, nullptr, [](H &e) { e.serveFix(true); }, false, &H::endTrimStage},
        {&H::flag_Trim4ma, nullptr,
         [](H &e) {
             e.layArgument([&e](HartDeviceRecord &r) { r.fixedCurrent = e.trimCurrentArg.load(); });
             e.serveTrim4ma();
         },
         false, &H::endWithTrimStage},
        {&H::flag_Fix20ma, nullptr, [](H &e) { e.serveFix(false); }, false, &H::endWithTrimStage},
        {&H::flag_Trim20ma, nullptr,
         [](H &e) {
             e.layArgument([&e](HartDeviceRecord &r) { r.fixedCurrent = e.trimCurrentArg.load(); });
             e.serveTrim20ma();
         },
         false, &H::endWithTrimStage},
        {&H::flag_BreakCurrent, nullptr, [](H &e) { e.serveBreakCurrent(); }, false, &H::endWithTrimStage},
        {&H::flag_SendAnyCommand, "Посылка команды", [](H &e) { e.runAction(12); }, false},
        {&H::flag_FixCurrent, "Фиксированный ток",
         [](H &e) {
             e.layArgument([&e](HartDeviceRecord &r) { r.fixedCurrent = e.fixCurrentArg.load(); });
             e.serveFixCurrent();
         },
         false},
        {nullptr, nullptr,
         [](H &e) {
             if (e.flag_values_and_statuses.load() && e.servesChoice())
                 e.serveValuesAndStatuses();
             if (e.flag_OutCurrent_View.load() && !e.m_outputViewPaused.load() && e.servesChoice())
                 e.serveOutCurrentView();
         },
         false},
        {&H::flag_SetProtect, "Защита от записи", [](H &e) { e.serveSetProtect(); }, false},
        {&H::flag_SetPassword, "Смена пароля", [](H &e) { e.serveSetPassword(); }, false},
        {&H::flag_TestInd, "Тест индикатора",
         [](H &e) {
             e.layArgument([&e](HartDeviceRecord &r) { r.indicatorTest = e.indicatorTestArg.load(); });
             e.serveTestInd();
         },
         false},
        {&H::flag_ActtoInput, "Применение PV",
         [](H &e) {
             e.layArgument([&e](HartDeviceRecord &r) { r.applyToInputSelect = e.applyToInputArg.load(); });
             e.serveActtoInput();
         },
         false},
        {&H::flag_SbrosDevice, "Сброс прибора", [](H &e) { e.serveSbrosDevice(); }, false},
        {&H::flag_Recovery, "Восстановление заводских настроек", [](H &e) { e.serveRecovery(); }, false},
        {&H::flag_SimulPV, "Имитация PV",
         [](H &e) {
             e.layArgument([&e](HartDeviceRecord &r) {
                 r.simulationValue = e.simulationValueArg.load();
                 r.simulationCode = e.simulationCodeArg.load();
             });
             e.serveSimulPV();
         },
         false},
        {&H::flag_CalibrLine, nullptr,
         [](H &e) {
             if (!e.flag_CalibrLine.load() || !e.servesChoice())
                 return;
             EngineReports::ActionScope action;
             e.layArgument([&e](HartDeviceRecord &r) { r.lineCalibrationWire = e.lineWireArg.load(); });
             e.serveCalibrLine(); // keeps its flag until its second phase
         },
         true, &H::endLineCalibration},
        {&H::flag_SimulStatus, "Имитация статуса",
         [](H &e) {
             e.layArgument([&e](HartDeviceRecord &r) {
                 r.simulationByte = e.simulationByteArg.load();
                 r.simulationCode = e.simulationCodeArg.load();
             });
             e.serveSimulStatus();
         },
         false},
        {&H::flag_Sbros_Config_Count, "Сброс счётчика изменений", [](H &e) { e.serveSbrosConfigCount(); },
         false},
        {&H::flag_SetSetServPsw, "Смена сервисного пароля", [](H &e) { e.serveSetServPsw(); }, false},
        {&H::flag_SetServBlock, "Сервисная блокировка", [](H &e) { e.serveSetServBlock(); }, false},
        {&H::flag_TestRelay, "Тест реле",
         [](H &e) {
             e.layArgument([&e](HartDeviceRecord &r) { r.relayTestCode = e.relayArg.load(); });
             e.serveTestRelay();
         },
         false},
        {&H::flag_SbrosPik, "Сброс пиковых значений", [](H &e) { e.serveSbrosPik(); }, false},
        {&H::flag_SetNamur, "Установка NAMUR",
         [](H &e) {
             e.layArgument([&e](HartDeviceRecord &r) { r.namurMode = e.namurArg.load(); });
             e.serveSetNamur();
         },
         false},
        {&H::flag_RestoreCalibr, "Восстановление калибровки", [](H &e) { e.serveRestoreCalibr(); }, false},
        // No device command switches the positioner's mode: the request is refused rather
        // than left raised.
        {&H::flag_SetModePositioner, "Режим позиционера",
         [](H &e) {
             e.layArgument([&e](HartDeviceRecord &r) {
                 r.samsonBlock.positionerModeRequest = e.positionerModeArg.load();
             });
             EngineReports::showError(tr("Смена режима позиционера не поддерживается!"));
         },
         false},
    };
    return kinds;
}

void HartHandler::serveWriteOneRequest()
{
    unsigned choice = 0;
    if (writeOneParamKind.load() <= 0 || !servesChoice(&choice))
        return;
    const uchar raised = flag_WriteOneParam.load();
    layWriteOne();
    // The read after it is asked for first: the write's lines wait for it.
    m_linkSettings->repollRequest = true;
    runServed(flag_WriteOneParam, raised, choice, "Запись параметра", [this] { serveWriteOneParam(); });
    {
        // A write asked for while this one went out (or for a device chosen meanwhile)
        // stays for the next pass.
        QMutexLocker lock(&m_recordMutex);
        uchar served = raised;
        if (m_choices == choice && flag_WriteOneParam.compare_exchange_strong(served, 0))
            writeOneParamKind = 0;
    }
}

void HartHandler::holdForReadBack(QStringList lines, unsigned choice, const QString &device)
{
    if (lines.isEmpty())
        return;
    // Lines held under another choice go to the device they were written to, not to the
    // read of the one chosen since.
    if (!m_heldForReadBack.isEmpty() && m_heldChoice != choice)
        tellHeldLines();
    m_heldChoice = choice;
    m_heldDevice = device;
    for (QString &line : lines) {
        if (!m_heldForReadBack.contains(line))
            m_heldForReadBack << std::move(line);
    }
}

void HartHandler::tellHeldLines()
{
    QStringList lines = std::exchange(m_heldForReadBack, QStringList());
    if (lines.isEmpty())
        return;
    QMutexLocker lock(&m_recordMutex);
    tellChoiceNotes(m_heldDevice, lines);
}

void HartHandler::runPass()
{
    // A flag stays raised while its sequence runs; a request raised again
    // meanwhile changes its value and is served on the next pass.
    // A request raised after a device was chosen waits for that device's read; those
    // raised before it were dropped by the choice.
    m_link->flush();
    // A write's lines held for a read that a choice made since will not make are told
    // with what the choice ended.
    unsigned choice = 0;
    servesChoice(&choice);
    if (m_heldChoice != choice)
        tellHeldLines();
    // What a choice ended goes to the device it was begun for before the next is read.
    serveEndings();
    {
        EngineReports::ActionScope action;
        // The lines of the write this read follows open its box.
        for (const QString &line : std::exchange(m_heldForReadBack, QStringList()))
            EngineReports::showError(line);
        runAction(0);
    }
    for (const RequestKind &kind : requestKinds()) {
        if (kind.flag && !kind.own)
            serveRequest(this->*kind.flag, kind.name, kind.run);
        else
            kind.run(*this);
    }
    ++m_passesDone;
    ++m_progress;
}

} // namespace NavuHart
