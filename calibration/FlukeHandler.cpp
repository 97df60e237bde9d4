// The automatic calibration controller: settings, worker thread and the
// dispatcher of its numbered actions.

#include "calibration/FlukeHandler.h"

#include "calibration/CalibrationPoint.h"
#include "calibration/GPIB488.h"
#include "calibration/KR70Handler.h"
#include "calibration/NavuHandler.h"
#include "device/DeviceNavu.h"
#include "device/ModbusHandler.h"
#include "framework/Configurator.h"
#include "framework/ConfiguratorBackend.h"
#include "framework/GlobalTexts.h"
#include "framework/Settings.h"
#include "framework/StartOptions.h"
#include "framework/StatisticsBuffer.h"
#include "framework/Timing.h"
#include "framework/ValueText.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>

#include <cmath>

// Actions of the driver finished so far, counted in the GUI thread once it has
// taken their data (the model reloaded after a calibration read).
struct FlukeHandler::DriverWatch {
    std::atomic<int> finished[ModbusHandler::ActionCount];
    std::atomic<int> failed[ModbusHandler::ActionCount]; // of those, reported not done
    DriverWatch()
    {
        for (auto &f : finished)
            f.store(0);
        for (auto &f : failed)
            f.store(0);
    }
};

std::atomic<CalibrationModelAccess *> FlukeHandler::s_model{nullptr};
std::atomic<CalibrationRecordStore *> FlukeHandler::s_store{nullptr};

bool isCalibrationEnabled()
{
    return StartOptions::instance().calibration;
}

namespace {

const QList<EnumItem> &offOnList()
{
    static const QList<EnumItem> fallback{{QStringLiteral("выкл"), 0}, {QStringLiteral("ВКЛ"), 1}};
    return GlobalTexts::instance() ? GlobalTexts::instance()->listOffOn : fallback;
}

const QList<EnumItem> &connectionList()
{
    static const QList<EnumItem> fallback{{QStringLiteral("USB"), 1}, {QStringLiteral("Ethernet"), 0}};
    return GlobalTexts::instance() ? GlobalTexts::instance()->listInterfaces : fallback;
}

QString degreeText()
{
    return GlobalTexts::instance() ? GlobalTexts::instance()->unitCelsius : QStringLiteral("°C");
}

const uchar Own = HParameter::FlagOwnName;

} // namespace

FlukeHandler::FlukeHandler(QObject *parent) : QObject(parent), m_watch(std::make_shared<DriverWatch>())
{
    const QString degree = degreeText();
    listModes = {{tr("Градуировка"), 0},
                 {tr("Упрощённая градуировка"), 4},
                 {tr("Термокоррекция +22 %1").arg(degree), 1},
                 {tr("Термокоррекция +50 %1").arg(degree), 2},
                 {tr("Термокоррекция -20 %1").arg(degree), 3}};
    listEtalons = {{QStringLiteral("Fluke"), 0}, {QStringLiteral("НАВУ-7700"), 1}};
    listEmulModes = {{tr("Вручную с подтверждением"), 0},
                     {tr("Автоматически через КР70"), 1},
                     {tr("Автоматически через НАВУ-7700"), 2}};
    listEmulIModes = {{tr("25 мА"), 0},
                      {tr("80 мА (мод. НАВУ)"), 2},
                      {tr("99 мА (мод. НАВУ)"), 1},
                      {tr("100 мА (мод. НАВУ)"), 3}};
    for (int n = 5; n <= 10; ++n)
        listPointCounts.append(EnumItem(QString::number(n), uchar(n)));

    prAutoCalibMode = new ParameterEnum(tr("Режим работы"), &listModes, Own);
    prActiveCalib = new ParameterEnum(tr("Градуировка"), &offOnList(), Own);
    prActiveCalib->setValue(1);
    prActiveCheck = new ParameterEnum(tr("Проверка точек"), &offOnList(), Own);
    prActiveCheck->setValue(1);
    prThermoEtalon = new ParameterEnum(tr("Эталон"), &listEtalons, Own);
    prFlukeMeasurePause = new ParameterInt(tr("Задержка перед стабилизацией"), 15, 250, Own);
    prFlukeMeasurePause->setValue(20);
    prFlukeCurrentReffR =
        new ParameterDouble(tr("Опорное значение сопротивления для градуировки тока"), 1, 50, Own);
    prFlukeCurrentReffR->setValue(10);
    prMeasUEmulMode = new ParameterEnum(tr("Режим установки напряжения"), &listEmulModes, Own);
    prMeasUEmulMode->setValue(1);
    prDeviceMk70Port = new ParameterEnum(tr("Порт КР70"), &listPorts, Own);
    prDeviceNavu7700Mode = new ParameterEnum(tr("Тип подключения"), &connectionList(), Own);
    prDeviceNavu7700Mode->setValue(1);
    prDeviceNavu7700Port = new ParameterEnum(tr("Порт НАВУ-7700"), &listPorts, Own);
    prDeviceNavu7700TcpIp = new ParameterHostAddress(tr("IP"), Own);
    prDeviceNavu7700TcpIp->setValue(QHostAddress(QStringLiteral("192.168.0.4")));
    prDeviceNavu7700EmulIMode = new ParameterEnum(tr("Режим воспроизведения"), &listEmulIModes, Own);
    prDeviceNavu7700EmulIMode->setValue(3);
    prResPointCount = new ParameterEnum(tr("Количество мер"), &listPointCounts, Own);
    prResPointCount->setValue(6);
    const double defaults[10] = {10, 150, 500, 1000, 2500, 3800, 4000, 4000, 4000, 4000};
    for (int i = 0; i < 10; ++i) {
        auto *p = new ParameterDouble(tr("Мера сопротивления %1").arg(i + 1), 1, 4100, Own);
        p->setPrecision(12);
        p->setValue(defaults[i]);
        resPoints.append(p);
    }

    pointFormat = tr("Точка %1 %4,  ΔА = %2 %4  %3");
    verdictA = tr("соответствует классу A");
    verdictB = tr("соответствует классу B");
    verdictNone = tr("не соответствует классу А и B");

    thread = new QThread(this);
}

FlukeHandler::~FlukeHandler()
{
    m_closing.store(true);
    stopRequested.store(true);
    running.store(false);
    bool ended = true;
    if (thread->isRunning()) {
        ended = thread->wait(Timing::ms(2000));
        if (!ended) {
            qWarning() << "FlukeHandler: the calibration action still runs; waiting for it to end";
            // The worker notices the stop within its next short sleep; a
            // loaded machine may still take a while to let it run.
            ended = thread->wait(Timing::linkMs(CloseWaitMs));
        }
    }
    if (!ended) {
        // Freeing what the worker still uses would crash; the objects are left.
        qCritical() << "FlukeHandler: the calibration worker did not end; its objects are left in place";
        thread->setParent(nullptr);
        return;
    }
    thread->quit();
    thread->wait();
    delete gpib;
    const QList<HParameter *> params{prAutoCalibMode,      prActiveCalib,         prActiveCheck,
                                     prThermoEtalon,       prFlukeMeasurePause,   prFlukeCurrentReffR,
                                     prMeasUEmulMode,      prDeviceMk70Port,      prDeviceNavu7700Mode,
                                     prDeviceNavu7700Port, prDeviceNavu7700TcpIp, prDeviceNavu7700EmulIMode,
                                     prResPointCount};
    qDeleteAll(params);
    qDeleteAll(resPoints);
}

void FlukeHandler::setCalibrationModel(CalibrationModelAccess *model)
{
    s_model.store(model);
}

CalibrationModelAccess *FlukeHandler::calibrationModel()
{
    return s_model.load();
}

void FlukeHandler::setRecordStore(CalibrationRecordStore *store)
{
    s_store.store(store);
}

CalibrationRecordStore *FlukeHandler::recordStore()
{
    return s_store.load();
}

void FlukeHandler::setDriver(ModbusHandler *driver, DeviceNavu *device)
{
    m_driver = driver;
    m_device = device;
}

bool FlukeHandler::initialize()
{
    if (gpib)
        return gpib->isLoaded();
    gpib = new GPIB488();
    gpib->setOwner(this, [this](const QString &text) { emit signalDisplayText(text, 0); });
    const bool loaded = gpib->load();
    emit signalFilish(1, loaded ? 0 : 1);
    if (!loaded)
        qWarning() << "FlukeHandler:" << gpib->errorText();
    // The settings are read also without the library: a later save must not
    // replace the user's file with the defaults.
    if (Configurator *c = Configurator::instance())
        c->loadGrad(this);
    return loaded;
}

bool FlukeHandler::requestAction(uchar action)
{
    if (m_closing.load())
        return false;
    attachDriver();
    if (!running.load())
        startThread();
    if (!mutex.tryLock(Timing::ms(1000)))
        return false;
    // One action at a time: a request is taken only while nothing waits or
    // runs, so none is ever dropped.
    if (nextAction != 0 || m_busy.load()) {
        mutex.unlock();
        return false;
    }
    takeSettings();
    stopRequested.store(false);
    nextAction = action;
    m_busy.store(action != 0);
    mutex.unlock();
    return true;
}

void FlukeHandler::attachDriver()
{
    if (m_driverAttached)
        return;
    if (!m_driver)
        m_driver = ModbusHandler::instance();
    if (!m_device)
        m_device = m_driver && m_driver->device() ? m_driver->device() : DeviceNavu::instance();
    if (!m_driver)
        return;
    connect(m_driver, &ModbusHandler::signalActionFinished, this, &FlukeHandler::onDriverActionFinished,
            Qt::QueuedConnection);
    m_driverAttached = true;
}

int FlukeHandler::finishCount(int action) const
{
    if (action < 0 || action >= ModbusHandler::ActionCount)
        return 0;
    return m_watch->finished[action].load();
}

void FlukeHandler::onDriverActionFinished(int act, int result)
{
    if (act < 0 || act >= ModbusHandler::ActionCount)
        return;
    // The calibration read brings the model in line with the image first, as
    // the calibration page does before it releases a waiting procedure.
    if (act == ModbusHandler::actCalibrationRead) {
        if (CalibrationModelAccess *model = s_model.load()) {
            model->loadFromRegisters();
            model->applyModeLimits();
            model->loadFromRegisters();
        }
    }
    if (result != ModbusHandler::resultOk)
        m_watch->failed[act].fetch_add(1);
    m_watch->finished[act].fetch_add(1);
}

void FlukeHandler::startThread()
{
    QMutexLocker locker(&mutex);
    running.store(true);
    connect(thread, &QThread::started, this, &FlukeHandler::onHandleDevice, Qt::DirectConnection);
    thread->start(QThread::NormalPriority);
}

void FlukeHandler::onHandleDevice()
{
    while (running.load()) {
        Timing::sleep(100);
        if (!running.load())
            break;
        mutex.lock();
        currentAction = nextAction;
        nextAction = 0;
        mutex.unlock();
        runAction(currentAction);
        if (currentAction != 0) {
            mutex.lock();
            currentAction = 0;
            m_busy.store(false);
            mutex.unlock();
        }
        // Objects made and dropped in this thread (the auxiliary link) go here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QThread::currentThread()->quit();
}

void FlukeHandler::takeSettings()
{
    SettingsCopy s;
    s.autoCalibMode = prAutoCalibMode->value();
    s.activeCalib = prActiveCalib->value();
    s.activeCheck = prActiveCheck->value();
    s.thermoEtalon = prThermoEtalon->value();
    s.measurePauseS = prFlukeMeasurePause->value();
    s.currentReffR = prFlukeCurrentReffR->value();
    s.measUEmulMode = prMeasUEmulMode->value();
    const QList<EnumItem> ports = enumListSnapshot(&listPorts);
    s.mk70Port = enumItemByCode(ports, prDeviceMk70Port->value()).text;
    s.navuMode = prDeviceNavu7700Mode->value();
    s.navuPort = enumItemByCode(ports, prDeviceNavu7700Port->value()).text;
    s.navuTcpIp = prDeviceNavu7700TcpIp->value().toString();
    s.navuEmulIMode = prDeviceNavu7700EmulIMode->value();
    m_settings = s;
}

bool FlukeHandler::isCalibrationOn() const
{
    return prActiveCalib->value() != 0;
}

bool FlukeHandler::isCheckOn() const
{
    return prActiveCheck->value() != 0;
}

void FlukeHandler::updatePorts()
{
    if (Settings *s = Settings::instance())
        s->scanPorts(&listPorts, false, true);
}

QString FlukeHandler::offsetsText() const
{
    QStringList lines;
    const double low = m_offset200mV.load();
    const double high = m_offset2V.load();
    if (low != 0 || std::isnan(low))
        lines << tr("Смещение Fluke для 0.2 В:\t%1 мВ").arg(numberText(low * 1000, 7));
    if (high != 0 || std::isnan(high))
        lines << tr("Смещение Fluke для 2 В:\t%1 мВ").arg(numberText(high * 1000, 7));
    return lines.join(QLatin1Char('\n'));
}

void FlukeHandler::onParameterChange()
{
    settingsChanged.store(true);
}

void FlukeHandler::setCommandText(const QString &text)
{
    QMutexLocker locker(&m_textLock);
    commandText = text;
}

QString FlukeHandler::droppedPointsText()
{
    return tr("Результаты проверенных точек не записаны в базу данных: записи калибровки сохраняются только "
              "по окончании всей процедуры.");
}

QString FlukeHandler::recordsWaitingPath() const
{
    QMutexLocker locker(&m_textLock);
    return m_waitingPath;
}

QString FlukeHandler::unitsText() const
{
    QMutexLocker locker(&m_textLock);
    return m_unitsText;
}

void FlukeHandler::exchangeSettings(ConfiguratorBackend *backend)
{
    backend->beginGroup(QStringLiteral("COMMON"));
    backend->parameter(QStringLiteral("prAutoCalibMode"), prAutoCalibMode);
    backend->parameter(QStringLiteral("prActiveCalib"), prActiveCalib);
    backend->parameter(QStringLiteral("prActiveCheck"), prActiveCheck);
    backend->parameter(QStringLiteral("prThermoEtalon"), prThermoEtalon);
    backend->parameter(QStringLiteral("prFlukeMeasurePause"), prFlukeMeasurePause);
    backend->parameter(QStringLiteral("prFlukeCurrentReffR"), prFlukeCurrentReffR);
    backend->parameter(QStringLiteral("prMeasUEmulMode"), prMeasUEmulMode);
    Settings::exchangePort(backend, QStringLiteral("prDeviceMk70Port"), prDeviceMk70Port);
    backend->parameter(QStringLiteral("prDeviceNavu7700Mode"), prDeviceNavu7700Mode);
    Settings::exchangePort(backend, QStringLiteral("prDeviceNavu7700Port"), prDeviceNavu7700Port);
    backend->parameter(QStringLiteral("prDeviceNavu7700TcpIp"), prDeviceNavu7700TcpIp);
    backend->parameter(QStringLiteral("prDeviceNavu7700EmulIMode"), prDeviceNavu7700EmulIMode);
    backend->parameter(QStringLiteral("prResPointCount"), prResPointCount);
    backend->beginArray(QStringLiteral("pr"), 0);
    for (ParameterDouble *p : qAsConst(resPoints))
        backend->parameter(QStringLiteral("resPoint"), p);
    backend->endArray();
    backend->endGroup();
    if (backend->writing)
        settingsChanged.store(false);
}

// ---------------------------------------------------------------- GUI hand-over

bool FlukeHandler::inGui(const std::function<void()> &work)
{
    if (QThread::currentThread() == QObject::thread()) {
        work();
        return true;
    }
    // The work runs at most once: a worker that gives up (a stop, the close)
    // before the GUI thread has begun it marks it abandoned, and the GUI thread
    // then skips it, so it never touches this stack after the return.
    struct HandOver {
        QMutex lock;
        bool started = false;
        bool abandoned = false;
        std::atomic<bool> done{false};
    };
    auto handOver = std::make_shared<HandOver>();
    const std::function<void()> *job = &work;
    QMetaObject::invokeMethod(
        this,
        [handOver, job] {
            {
                QMutexLocker locker(&handOver->lock);
                if (handOver->abandoned)
                    return;
                handOver->started = true;
            }
            (*job)();
            handOver->done.store(true);
        },
        Qt::QueuedConnection);
    while (!handOver->done.load()) {
        if (m_closing.load() || stopRequested.load()) {
            QMutexLocker locker(&handOver->lock);
            if (!handOver->started) {
                handOver->abandoned = true;
                return false;
            }
            // Begun: the GUI thread is running it now; it ends shortly.
        }
        Timing::sleep(2);
    }
    return true;
}

bool FlukeHandler::withModel(const std::function<void(CalibrationModelAccess *)> &work)
{
    bool present = false;
    const bool ran = inGui([&] {
        if (CalibrationModelAccess *model = s_model.load()) {
            present = true;
            work(model);
        }
    });
    return ran && present;
}

bool FlukeHandler::changeModel(const std::function<void(CalibrationModelAccess *)> &work)
{
    // A calibration read commits the calibrator's values to the image and then reloads the model
    // from it (queued to the GUI thread before the driver goes idle): a change made meanwhile
    // would be overwritten, and the write after it would send what the calibrator already held.
    // So the change waits for an idle driver, and no other caller's request (the user's read
    // while the window is unlocked) is taken until this worker's write is.
    if (!m_driver)
        return false;
    m_driver->holdSlotForCurrentThread();
    m_slotHeld = true;
    return waitDriverIdle() && withModel(work);
}

double FlukeHandler::modelField(CalibrationModelAccess::Field f)
{
    double v = NAN;
    withModel([&](CalibrationModelAccess *m) { v = m->field(f); });
    return v;
}

bool FlukeHandler::setModelField(CalibrationModelAccess::Field f, double value)
{
    return changeModel([&](CalibrationModelAccess *m) { m->setField(f, value); });
}

// ---------------------------------------------------------------- dispatcher

bool FlukeHandler::convertReading(const QString &reply, double *value)
{
    double v = 0;
    if (!GPIB488::parseNumber(reply, &v))
        return false;
    if (flukeRange == 2)
        v += m_offset200mV.load();
    else if (flukeRange == 3)
        v += m_offset2V.load();
    if (unitMode == 1)
        v *= unitScale;
    else if (unitMode == 2)
        v = 1000.0 * v / m_settings.currentReffR;
    *value = v;
    return true;
}

void FlukeHandler::runAction(uchar action)
{
    // A slot held for a write that never went out is let go whatever ends the action.
    const auto letGo = qScopeGuard([this] {
        if (m_slotHeld && m_driver)
            m_driver->releaseSlot();
        m_slotHeld = false;
    });
    result = 2;
    m_recordsWaiting.store(0);
    if (action != 0) {
        QMutexLocker locker(&m_textLock);
        m_waitingPath.clear();
    }
    m_runningKind.store(action);
    if (action == 0) {
        result = 0;
        if (m_leavePending.load()) {
            // Nothing runs: a stop pressed meanwhile stops nothing of this.
            stopRequested.store(false);
            leaveModeWhenAnswering();
        }
        return;
    }
    // Exchange errors of the calibrator driver count from here.
    m_errorMark = m_driver ? m_driver->errorCount() : 0;
    m_silenceMark = m_driver ? m_driver->silenceCount() : 0;
    m_unanswered = false;
    m_pointsUnrecorded = false;
    m_droppedPoints.store(false);
    m_stepText.clear();
    if (action == ActionReturnMode) {
        result = returnMode() ? 0 : 1;
        emit signalFilish(action, result);
        return;
    }
    const bool procedure = action >= 3 && action <= 21;
    // A procedure takes the calibrator over; the mode to put back after a
    // silence or at close is the one it had before the first run that
    // changed it.
    const bool drivesCalibrator = action >= 6 && action <= 21;
    if (drivesCalibrator && m_device && !m_leavePending.exchange(false) && !m_modeTaken.load()) {
        m_modeBefore = m_device->blockCalibration.data(0);
        m_rangeBefore = m_device->blockCalibration.data(1);
    }
    if (drivesCalibrator)
        m_modeTaken.store(true);
    const bool lockSuppressed = action >= 6 && action <= 21 && m_driver;
    if (lockSuppressed)
        m_driver->setLockSuppressed(true);

    if (action == 1) {
        QMutexLocker locker(&mutex);
        nextAction = 0;
        result = 0;
    } else if (action == 2) {
        result = gpib && gpib->identify() ? 0 : 1;
    } else if (action == 4) {
        result = gpib && gpib->connectDevice() ? 0 : 1;
    } else if (action == 5) {
        QString text;
        {
            QMutexLocker locker(&m_textLock);
            text = commandText;
        }
        result = gpib && gpib->sendCommand(text) ? 0 : 1;
    } else if (procedure) {
        bool ok = false;
        switch (action) {
        case 3:
            ok = readAveraged();
            break;
        case 6:
            ok = calibrateResistanceReproduction();
            break;
        case 7:
            ok = calibrateMillivoltReproduction();
            break;
        case 8:
            ok = calibrateVoltReproduction();
            break;
        case 9:
            ok = calibrateCurrentReproduction();
            break;
        case 12:
            ok = calibrateCurrentForResistance();
            break;
        case 13:
            ok = calibrateResistanceMeasurement();
            break;
        case 21:
            ok = measureZeroOffsets();
            break;
        default:
            ok = runAuxiliary(action);
            break;
        }
        if (!ok) {
            // One notion of a step not done: the driver's silence or a wait of this
            // handler that ended first take the same path.
            const bool silent = stepUnanswered();
            if (silent)
                showError(tr("Калибратор не отвечает: шаг «%1» не выполнен").arg(m_stepText));
            m_droppedPoints.store(m_pointsUnrecorded);
            if (m_pointsUnrecorded)
                showError(droppedPointsText());
            const bool stop = stopRequested.load();
            stopRequested.store(false);
            if (drivesCalibrator && m_ending.load()) {
                // At close nothing here waits for the calibrator (it may have just fallen silent):
                // the close puts the coefficients and the mode back once, within its own bound.
                m_leaveRestores = m_settings.activeCalib != 0;
                m_leavePending.store(true);
            } else if (silent && drivesCalibrator && !m_closing.load()) {
                // Not tried inside the silence: the coefficients and the mode return once it answers.
                noteSilence();
            } else if (m_settings.activeCalib != 0 && !m_closing.load()) {
                // A stop that comes meanwhile cuts this read no more than the load (restoreCoefficients).
                if (restoreCoefficients())
                    checkCalibrationMode(false);
            }
            // A stop leaves the calibrator in the mode the run set; the close puts it back.
            if (stop && !silent && drivesCalibrator && m_modeTaken.load() && !m_ending.load() &&
                !m_closing.load() && m_device && m_device->isConnected() && m_device->mode() == 4)
                emit signalDisplayText(tr("НАВУ остаётся в режиме градуировки, установленном процедурой, и может "
                                          "воспроизводить сигнал: режим будет возвращён в прежний при закрытии "
                                          "программы."),
                                       2);
            stopRequested.store(stop || m_closing.load());
            if (result == 0)
                result = 1;
        }
    }
    if (lockSuppressed)
        m_driver->setLockSuppressed(false);
    const uchar verdict = result == 0 && m_recordsWaiting.load() != 0 ? m_recordsWaiting.load() : result;
    emit signalFilish(action, stopRequested.load() ? 3 : verdict);
}

// A run that ended early loads the calibrator's saved calibration over what the run had set. The
// load belongs to that end: a stop that comes meanwhile (the page's "Стоп" takes the calibrator out
// of its calibration mode, which stops the run once more) does not cut the wait for it short, so
// a request that went out is waited for and the log tells how it ended.
bool FlukeHandler::restoreCoefficients()
{
    const int load = ModbusHandler::actCalibrationLoad;
    showResult(tr("Восстановление калибровочных коэффициентов из энергонезависимой памяти..."));
    const int counted = finishCount(load);
    const int failed = m_watch->failed[load].load();
    if (!requestDriver(load, false)) {
        showError(tr("Калибровочные коэффициенты НАВУ не восстановлены: запрос в калибратор не отправлен. "
                     "НАВУ хранит коэффициенты, установленные процедурой."));
        return false;
    }
    if (!waitDriverAction(load, 10000, counted, false) || m_watch->failed[load].load() != failed) {
        showError(tr("Восстановление калибровочных коэффициентов НАВУ не подтверждено калибратором: НАВУ "
                     "может хранить коэффициенты, установленные процедурой."));
        return false;
    }
    showResult(tr("Калибровочные коэффициенты НАВУ восстановлены из энергонезависимой памяти."));
    return true;
}

// The calibrator fell silent during a procedure: it may still be in the
// calibration mode the procedure set (emulating a resistance, a current).
// It is put back into the mode it had before, its coefficients restored first
// when calibration is on, as soon as it answers; until then the log says so.
void FlukeHandler::noteSilence()
{
    m_leaveRestores = m_settings.activeCalib != 0;
    m_leaveTimer.invalidate();
    m_leavePending.store(true);
    leaveModeWhenAnswering();
    if (m_leavePending.load())
        showError(tr("НАВУ может оставаться в режиме градуировки и воспроизводить сигнал: режим будет "
                     "возвращён, как только калибратор ответит."));
}

// One driver action without a line in the log; true when the calibrator
// answered every request of it.
bool FlukeHandler::runQuietly(int action)
{
    const int silence = m_driver->silenceCount();
    const int errors = m_driver->errorCount();
    const int counted = finishCount(action);
    if (!requestDriver(action) || !waitDriverAction(action, 10000, counted))
        return false;
    return m_driver->silenceCount() == silence && m_driver->errorCount() == errors;
}

void FlukeHandler::leaveModeWhenAnswering()
{
    // From the close on the driver and the device may be gone: nothing of them is read.
    if (m_closing.load() || m_ending.load() || !m_driver || !m_device || !m_device->isConnected())
        return;
    // Tried once a second while the driver has nothing else to do; a status
    // read (which the pages take quietly) asks first whether it answers.
    if (m_leaveTimer.isValid() && m_leaveTimer.elapsed() < Timing::ms(1000))
        return;
    m_leaveTimer.start();
    if (m_driver->currentAction() != 0 || m_driver->nextAction() != 0)
        return;
    // The tries run in the background, as the run did: a silent line does not lock the window.
    m_driver->setLockSuppressed(true);
    const bool returned = runQuietly(ModbusHandler::actReadStatus) && returnMode();
    m_driver->setLockSuppressed(false);
    if (returned)
        showResult(tr("Калибратор снова отвечает: режим градуировки НАВУ возвращён в прежний."));
}

// The coefficients restored when a silence left that to do, then the mode
// the calibrator had before written and read back; true when it holds it.
bool FlukeHandler::returnMode()
{
    if (!m_driver || !m_device || m_closing.load())
        return false;
    if (m_leaveRestores) {
        if (!runQuietly(ModbusHandler::actCalibrationLoad))
            return false;
        m_leaveRestores = false;
        showResult(tr("Калибровочные коэффициенты НАВУ восстановлены из энергонезависимой памяти."));
    }
    const quint16 mode = m_modeBefore;
    const quint16 range = m_rangeBefore;
    const bool stored = changeModel([mode, range](CalibrationModelAccess *m) {
        m->setField(CalibrationModelAccess::CalibrationMode, mode);
        m->setField(CalibrationModelAccess::SignalType, range);
        m->applyModeLimits();
        m->storeToRegisters();
    });
    const int silence = m_driver->silenceCount();
    if (!stored || !runQuietly(ModbusHandler::actCalibrationSetMode) || !waitDriverIdle() ||
        m_driver->silenceCount() != silence)
        return false;
    // The calibration read that follows the write shows what the calibrator holds.
    if (m_device->blockCalibration.data(0) != mode || m_device->blockCalibration.data(1) != range)
        return false;
    m_leavePending.store(false);
    m_modeTaken.store(false);
    return true;
}

QString FlukeHandler::modeMayStayText()
{
    return tr("НАВУ может оставаться в режиме градуировки и воспроизводить сигнал: верните режим на самом "
              "приборе.");
}

QString FlukeHandler::returnModeAtClose(int waitMs)
{
    if (!modeTaken() || !m_device)
        return QString();
    const QString head = tr("Режим градуировки НАВУ не возвращён в прежний");
    // Out of the calibration mode (left with "Стоп" or at a disconnect) the calibrator has left
    // the calibration itself; only a silence that kept it from answering is still to tell.
    if (!m_leavePending.load() && (!m_device->isConnected() || m_device->mode() != 4))
        return QString();
    QString failure;
    if (!m_device->isConnected()) {
        failure = tr("%1: нет связи с калибратором.").arg(head);
    } else if (!requestAction(ActionReturnMode)) {
        failure = tr("%1: процедура градуировки ещё выполняется.").arg(head);
    } else {
        const int limit = Timing::linkMs(waitMs);
        QElapsedTimer clock;
        clock.start();
        while (isRunning() && clock.elapsed() < limit) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            Timing::sleep(10);
        }
        if (isRunning()) {
            // The try is given up: its waits end now, not when the handler goes.
            stopRequested.store(true);
            failure = tr("%1: калибратор не ответил за %2 с.").arg(head).arg((limit + 999) / 1000);
        } else if (modeTaken()) {
            failure = tr("%1: калибратор не ответил.").arg(head);
        }
    }
    if (!failure.isEmpty())
        return failure + QLatin1Char(' ') + modeMayStayText();
    // Put back as it was found: a mode the calibrator already had before the run (one left by
    // an earlier program that ended without its close) may emulate still.
    if (m_modeBefore != 0)
        return tr("Режим градуировки НАВУ возвращён в тот, в котором калибратор был до запуска процедуры "
                  "(режим %1, тип сигнала %2): в нём калибратор может воспроизводить сигнал.")
            .arg(m_modeBefore)
            .arg(m_rangeBefore);
    return QString();
}

// Actions 10, 11 and 14..20: the comparator and the auxiliary calibrator live
// in this thread for the run of the procedure.
bool FlukeHandler::runAuxiliary(uchar action)
{
    const bool auxReference = action >= 15 && action <= 20;
    const bool withKr70 = action == 10 || action == 11 || action == 14;
    if (withKr70) {
        kr70 = new KR70Handler();
        kr70->setStopFlag(&stopRequested);
    }
    navu = new NavuHandler(this);
    NavuLinkSettings link;
    link.mode = m_settings.navuMode;
    link.portName = m_settings.navuPort;
    link.tcpAddress = m_settings.navuTcpIp;
    if (Settings *s = Settings::instance(); s && s->prModbusTcpPort)
        link.tcpPort = s->prModbusTcpPort->value();
    navu->setLinkSettings(link);
    navu->setStopFlag(&stopRequested);
    auxiliaryReference.store(auxReference);

    bool ok = false;
    switch (action) {
    case 10:
        ok = calibrateMillivoltMeasurement();
        resetSourceAfterRun();
        break;
    case 11:
        ok = calibrateVoltMeasurement();
        resetSourceAfterRun();
        break;
    case 14:
        ok = calibrateCurrentMeasurement();
        resetSourceAfterRun();
        break;
    case 15:
        ok = calibrateResistanceReproduction();
        break;
    case 16:
        resetSource();
        ok = calibrateResistanceMeasurement();
        resetSourceAfterRun();
        break;
    case 17:
    case 18: {
        resetSource();
        m_runningKind.store(action == 17 ? 8 : 7);
        ok = action == 17 ? calibrateVoltReproduction() : calibrateMillivoltReproduction();
        if (ok) {
            m_runningKind.store(action == 17 ? 11 : 10);
            ok = action == 17 ? calibrateVoltMeasurement() : calibrateMillivoltMeasurement();
        }
        if (ok) {
            ok = askFinished();
        }
        resetSourceAfterRun();
        break;
    }
    case 19:
        ok = calibrateCurrentReproduction();
        break;
    case 20:
        resetSource();
        ok = calibrateCurrentMeasurement();
        resetSourceAfterRun();
        break;
    default:
        break;
    }
    auxiliaryReference.store(false);
    delete navu;
    navu = nullptr;
    delete kr70;
    kr70 = nullptr;
    return ok;
}

// The source goes back to zero also after a stop: a stopped run must not
// leave a voltage or current at the calibrator's input. A stop during the
// reset itself still ends it; closing skips it (the auxiliary calibrator's
// model needs the GUI thread, which waits for this one then).
bool FlukeHandler::resetSourceAfterRun()
{
    if (m_closing.load())
        return false;
    const bool stop = stopRequested.exchange(false);
    const bool ok = resetSource();
    if (stop)
        stopRequested.store(true);
    return ok;
}

bool FlukeHandler::readAveraged()
{
    if (!checkConnection())
        return false;
    setUnits(0, QString(), 1.0);
    progressTotal = readCount + 1;
    progressCount = 1;
    emit signalProgress(uchar(100 / (readCount + 1)));
    if (!waitMs(1000, 100))
        return false;
    StatisticsBuffer buffer(readCount);
    for (int i = 0; i < readCount; ++i) {
        if (i > 0 && !waitMs(readIntervalMs, 10))
            return false;
        stepProgress();
        double v = 0;
        if (!gpib || !gpib->readValue() || !convertReading(gpib->lastReply(), &v)) {
            showError(tr("Ошибка обмена!"));
            result = 1;
            return false;
        }
        emit signalDisplayText(numberText(v, decimals), 0);
        result = 0;
        buffer.append(v);
        if (stopRequested.load())
            return false;
    }
    showResult(tr("Значение: %1").arg(numberText(double(buffer.mean()), decimals)));
    showResult(tr("СКО: %1").arg(numberText(double(buffer.standardDeviation()), decimals)));
    showResult(tr("Разница: %1").arg(numberText(double(buffer.range()), decimals)));
    return true;
}

bool FlukeHandler::measureZeroOffsets()
{
    if (!checkConnection())
        return false;
    setUnits(1, tr("В"), 1.0);
    progressTotal = 10;
    progressCount = 1;
    emit signalProgress(10);
    CalibrationPoint point;
    point.stabilityLimit = 0.0005;
    point.band = 0.5;
    point.ownDelay = true;
    point.delayMs = 60000;
    m_offset200mV.store(0);
    m_offset2V.store(0);
    if (!configureFluke(2))
        return false;
    askUser(tr("Замкните входы измерения мВ, В Fluke и нажмите «Далее»."), true);
    double v = 0;
    if (!waitStable(&v, &point, 0))
        return false;
    m_offset200mV.store(0 - v);
    showResult(tr("Установлено смещение Fluke для 200 мВ: %1 мВ").arg(numberText((0 - v) * 1000, decimals)));
    if (!configureFluke(3))
        return false;
    if (!waitStable(&v, &point, 0))
        return false;
    m_offset2V.store(0 - v);
    showResult(tr("Установлено смещение Fluke для 2 В: %1 мВ").arg(numberText((0 - v) * 1000, decimals)));
    askFinished();
    return true;
}

void FlukeHandler::setUnits(uchar mode, const QString &units, double scale)
{
    unitMode = mode;
    unitScale = scale;
    {
        QMutexLocker locker(&m_textLock);
        m_unitsText = units;
    }
    emit signalUpdateUnits();
}

void FlukeHandler::beginProgress(int total)
{
    progressTotal = total;
    progressCount = 0;
}
