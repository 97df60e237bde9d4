/*
 * Drives the graduation page: one button bar serves four sub-pages, and its presses become
 * requests to the calibrator's driver, the meter's driver and the database handler. These answer
 * later through finished signals, so a press mostly records what was asked and the slots below
 * settle the outcome. A run counts as started or stopped once a status read shows the calibrator's
 * mode; wantRunning, pending, startAsked, stopAsked, askClear and the mark kept in the mode
 * confirmation carry the question until then. Writing to the meter is a chain: a database lookup,
 * the user's consent where something is lacking, then the meter driver's write.
 */
#include "graduation/TabGraduation.h"

#include "app/GraphHandler.h"
#include "app/GraphWidget.h"
#include "app/MainWindow.h"
#include "device/DeviceNavu.h"
#include "device/ModbusHandler.h"
#include "device/ModeConfirmation.h"
#include "device/ModelControl.h"
#include "framework/EditField.h"
#include "framework/GlobalTexts.h"
#include "framework/HButton.h"
#include "framework/HMessageBox.h"
#include "framework/HTabWidget.h"
#include "framework/IconSet.h"
#include "framework/PrField.h"
#include "framework/ScreenLocker.h"
#include "framework/TabId.h"
#include "framework/Timing.h"
#include "framework/UserMessage.h"
#include "graduation/DatabaseHandler.h"
#include "graduation/DeviceMtx32.h"
#include "graduation/GraduationLayer.h"
#include "graduation/ModelGrConfig.h"
#include "graduation/ModelGrDisplay.h"
#include "graduation/ModelGrResults.h"
#include "graduation/ModelMtxData.h"
#include "graduation/MtxHandler.h"
#include "graduation/TabGrDatabase.h"
#include "graduation/TabGrDevice.h"
#include "graduation/TabGrMeasure.h"
#include "graduation/TabGrResults.h"

#include <QComboBox>
#include <QLayout>
#include <QPushButton>
#include <QTimer>

namespace {

// Takes the member to read as a pointer, so that one function serves any of the shared captions.
// The fallback is decoded as UTF-8 because the callers pass Cyrillic literals; it is used when no
// GlobalTexts instance exists.
QString globalText(QString GlobalTexts::*member, const char *fallback)
{
    GlobalTexts *t = GlobalTexts::instance();
    return t ? t->*member : QString::fromUtf8(fallback);
}

// Works like globalText for the shared icons; without an IconSet the result is a null icon and the
// button keeps its caption alone.
QIcon icon(QIcon IconSet::*member)
{
    IconSet *icons = IconSet::instance();
    return icons ? icons->*member : QIcon();
}

// The calibrator's working mode of measurement.
constexpr quint16 kMeasurementMode = 5;

} // namespace

// The order matters here: the meter and its driver come first because the fields and the device
// page are built on them, then the bar, then the pages, then the connections, and last the calls
// that set the initial state, which touch all of these.
TabGraduation::TabGraduation(QWidget *parent) : Tab(tr("Градуировка 1-Wire"), TabId::Graduation, parent)
{
    meter = new DeviceMtx32(this);
    meterDriver = new MtxHandler(this);
    // The driver gets its device before start(), since its thread works on that object.
    meterDriver->setDevice(meter);
    GraduationLayer::attachMeter(meter, meterDriver);
    meterDriver->start();

    QWidget *window = MainWindow::instance();
    // Built on the main window where there is one, so that it covers the whole program and not
    // just this page; onResize() keeps its size in step and the destructor deletes it.
    meterLocker = new ScreenLocker(window ? window : this);
    meterLocker->setText(tr("Подключение к МТХ..."));
    meterLocker->setLocked(false);
    meterLocker->hide();

    createButtonBar();
    setLayoutTarget(buttonBar());
    // The layout builder takes the slot by its text form, so renaming onButtonPressed() must be
    // followed here; the compiler does not check the name inside SLOT().
    const QString slot = QString::fromLatin1(SLOT(onButtonPressed()));
    setLayoutReceiver(this, slot);
    // The second argument is the id that pressButton() switches on. This button starts as 0 and
    // becomes 1 during a run, and the link button alternates between 10 and 11, so those four ids
    // belong to two buttons.
    startButton = addButton(globalText(&GlobalTexts::strStart, "Старт"), 0, icon(&IconSet::iconStart));
    acceptButton = addButton(tr("Принять"), 4, icon(&IconSet::iconWrite));
    computeButton = addButton(tr("Вычислить"), 6, icon(&IconSet::iconRead));
    saveButton = addButton(tr("Сохранить"), 5, icon(&IconSet::iconWrite));
    refreshButton = addButton(tr("Обновить"), 7, icon(&IconSet::iconUpdate));
    deleteButton = addButton(tr("Удалить"), 8, icon(&IconSet::iconRemove));
    pickButton = addButton(tr("Подобрать"), 9, icon(&IconSet::iconRead));
    linkButton =
        addButton(globalText(&GlobalTexts::strConnect, "Подключить"), 10, icon(&IconSet::iconConnect));
    // The receiver is taken off while the port and address fields are added, because
    // onButtonPressed() is meant for buttons; it is set again for the buttons after them and
    // removed once more before the spacer.
    setLayoutReceiver(nullptr, QString());
    portField = addField(meterDriver->port());
    if (auto *combo =
            portField->editor() ? qobject_cast<QComboBox *>(portField->editor()->editor()) : nullptr) {
        // A long device path would widen the window past the screen; the drop-down shows it whole.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(8);
    }
    addressField = addField(meterDriver->address());
    setLayoutReceiver(this, slot);
    portsButton = addButton(globalText(&GlobalTexts::strUpdatePorts, "Обновить список портов"), 12,
                            icon(&IconSet::iconUpdate));
    readMeterButton = addButton(tr("Считать из устройства"), 13, icon(&IconSet::iconRead));
    writeMeterButton = addButton(tr("Записать из базы данных"), 14, icon(&IconSet::iconWrite));
    setLayoutReceiver(nullptr, QString());
    addSpacer(QSizePolicy::Expanding);
    // The meter page's bar holds the most: its long captions break into two lines on a
    // narrow screen, and its items stand closer.
    for (HButton *b : {portsButton, readMeterButton, writeMeterButton}) {
        b->setWrapAllowed(true);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    }
    buttonBar()->layout()->setSpacing(6);
    // Saving stays off until the results model reports through signalSaveEnable that there is
    // something to save; the two meter buttons wait for a connection in onMtxActionFinished().
    saveButton->setEnabled(false);
    readMeterButton->setEnabled(false);
    writeMeterButton->setEnabled(false);

    pages = new HTabWidget(contentWidget());
    measure = new TabGrMeasure(pages);
    results = new TabGrResults(pages);
    database = new TabGrDatabase(pages);
    device = new TabGrDevice(meterDriver, pages);
    // The order of these tabs is the index that onTableIndexChanged() tests: 0 measurement, 1
    // results, 2 database, 3 device. A tab inserted between them shifts the numbers there.
    pages->addTab(measure);
    pages->addTab(results);
    pages->addTab(database);
    pages->addTab(device);
    // The pages moved the layout builder to their own areas.
    setLayoutTarget(contentWidget());
    addWidget(pages);

    if (ModbusHandler *driver = ModbusHandler::instance())
        connect(driver, &ModbusHandler::signalActionFinished, this, &TabGraduation::onActionFinished);
    mode = new ModeConfirmation(this);
    connect(measure, &TabGrMeasure::signalChanged, this, &TabGraduation::onChanged);
    connect(pages, &QTabWidget::currentChanged, this, &TabGraduation::onTableIndexChanged);
    if (ModelGrResults *model = ModelGrResults::instance())
        connect(model, &ModelGrResults::signalSaveEnable, this, &TabGraduation::onResultsSaveEnable);
    connect(meterDriver, &MtxHandler::signalActionFinished, this, &TabGraduation::onMtxActionFinished);
    // The meter has a locker of its own, fed by its driver, so a long exchange with the meter
    // shows its progress and can be stopped from the locker through onStopPressed().
    connect(meterDriver, &ModbusControl::signalLockScreen, meterLocker, &ScreenLocker::setLocked);
    connect(meterDriver, &ModbusControl::signalLockProgress, meterLocker, &ScreenLocker::setProgress);
    connect(meterDriver, &ModbusControl::signalLockMode, meterLocker, &ScreenLocker::setLockerMode);
    connect(meterLocker, &ScreenLocker::signalStop, meterDriver, &MtxHandler::onStopPressed);
    if (MainWindow *w = MainWindow::instance())
        connect(w, &MainWindow::signalResize, this, &TabGraduation::onResize);
    connect(database->handler(), &DatabaseHandler::signalActionFinish, this,
            &TabGraduation::onDbActionResult);
    // The handler looks up records for the sensors of this meter, so it needs the same object the
    // driver fills.
    database->handler()->setDevice(meter);

    // Has to come after the buttons, fields and pages exist, because it ends in updateView(),
    // which goes through all of them.
    setRunning(false);
    // Adding the first tab made it current before currentChanged was connected, so the buttons for
    // page 0 are chosen by hand.
    onTableIndexChanged(0);
    // The list of ports is gathered first and the field redrawn after it, the same pair of calls
    // as behind button 12.
    meterDriver->updatePorts();
    portField->refresh();
}

TabGraduation::~TabGraduation()
{
    // The driver's thread ends before the meter it works on.
    meterDriver->stopAndWait();
    // The locker was built on the main window, so the end of this page would not by itself remove
    // it.
    delete meterLocker.data();
}

ScreenLocker *TabGraduation::locker() const
{
    return meterLocker.data();
}

// Looks the button up by its present id. Since the start and link buttons change theirs, button(1)
// finds the start button during a run and gives nullptr when idle, while button(0) does the
// opposite.
HButton *TabGraduation::button(uchar id) const
{
    for (HButton *b : {startButton, acceptButton, saveButton, computeButton, refreshButton, deleteButton,
                       pickButton, linkButton, portsButton, readMeterButton, writeMeterButton})
        if (b->id() == id)
            return b;
    return nullptr;
}

// One slot serves the whole bar; the sender's id tells the buttons apart, and a sender that is not
// an HButton is ignored.
void TabGraduation::onButtonPressed()
{
    if (auto *b = qobject_cast<HButton *>(sender()))
        pressButton(b->id());
}

// Carries out a button's command by its id, apart from the signal, so it also works without a
// sender. The calibrator and meter commands only start something here; their results come to
// onActionFinished(), onMtxActionFinished() and onDbActionResult().
void TabGraduation::pressButton(uchar id)
{
    ModbusHandler *driver = ModbusHandler::instance();
    switch (id) {
    case 0:
        if (GraphHandler *graph = GraphHandler::instance())
            graph->clear();
        // Keeps whether the driver took the request, so that onActionFinished() can tell this
        // page's start from one asked for elsewhere.
        if (driver)
            startAsked = driver->requestAction(ModbusHandler::actGraduationStart);
        // askClear makes the first status read that confirms the run offer to clear the old
        // results; asking now would be too early, as the start may still fail.
        wantRunning = askClear = true;
        break;
    case 1:
        if (driver)
            stopAsked = driver->requestAction(ModbusHandler::actStop);
        // The wish to run is dropped at once, but the page keeps showing the run until a status
        // read settles it; a failed stop sets wantRunning back.
        wantRunning = askClear = false;
        break;
    case 4:
        if (ModelGrDisplay *display = ModelGrDisplay::instance()) {
            // A point taken before (in this run or kept from the last) is measured
            // again only when the user says so.
            if (display->needsRetakeConsent()) {
                const int point = display->currentPoint();
                // A refusal leaves the whole case, so the point is neither released nor accepted
                // and its earlier measurement stays.
                if (!TabGrMeasure::askRetake(point))
                    break;
                display->retakePoint(point);
            }
            display->acceptPoint();
        }
        break;
    case 5:
        if (ModelGrResults *model = ModelGrResults::instance()) {
            const QStringList thin = model->thinFits();
            // The question comes up only when some fits leave points out; with an empty list the
            // results are saved without asking.
            if (!thin.isEmpty() && !askSaveThin(thin))
                break;
            model->saveAll();
        }
        break;
    case 6:
        if (ModelGrResults *model = ModelGrResults::instance())
            model->computeAll();
        break;
    case 7:
        database->refresh();
        break;
    case 8:
        database->deleteRecords();
        break;
    case 9:
        database->pick();
        break;
    case 10:
        // Without a selected port the press does nothing, and no locker appears.
        if (meterDriver->isPortSelected())
            startMeterAction(MtxHandler::connect);
        break;
    case 11:
        meterDriver->startAction(MtxHandler::disconnect);
        break;
    case 12:
        meterDriver->updatePorts();
        portField->refresh();
        break;
    case 13:
        startMeterAction(MtxHandler::read);
        break;
    case 14:
        // Writing starts with the lookup of records, not with the meter: the meter's write follows
        // from onDbActionResult() once the records are found and, if needed, the user agreed.
        database->handler()->startAction(DatabaseHandler::actApply);
        break;
    default:
        break;
    }
}

// Receives the end of the calibrator driver's actions, also of those this page did not ask for,
// which is why stops and starts are matched against stopAsked and startAsked. A start or stop that
// ended well only sets pending; the next status read decides.
void TabGraduation::onActionFinished(int act, int result)
{
    ModelGrConfig *config = ModelGrConfig::instance();
    ModelGrDisplay *display = ModelGrDisplay::instance();
    switch (act) {
    case ModbusHandler::actReadStatus:
        if (result == 0) {
            DeviceNavu *navu = DeviceNavu::instance();
            // After an unconfirmed stop the calibrator may still be in the run's mode.
            wantRunning = wantRunning || mode->isMarked();
            pending = Pending::None;
            mode->clear();
            // Both must hold: a calibrator found in mode 5 with wantRunning false is shown as
            // idle, and so is one in another mode after a start. Without a device object the run
            // counts as off too.
            const bool running = wantRunning && navu && navu->mode() == kMeasurementMode;
            // setRunning(false) clears the question; it belongs to this status read.
            const bool ask = askClear;
            setRunning(running);
            measure->setLiveEnabled(running);
            results->setEnabled(running);
            // Asked last, when the models and the page already show the run, so that the question
            // does not hold up the switch.
            if (ask && running)
                askClearResults();
            break;
        }
        // A start or stop is done only once the calibrator's mode shows it.
        if (pending == Pending::Start) {
            UserMessage::post(startFailedText());
        } else if (pending == Pending::Stop) {
            // The stop could not be confirmed, so the wish that pressButton() dropped is restored;
            // a later status read showing mode 5 then keeps the run going.
            wantRunning = true;
            UserMessage::post(tr("Ошибка остановки режима градуировки!"));
        }
        // The mark outlives pending: the next good status read turns it into wantRunning, and
        // until then each failed read schedules another try instead of ending the run.
        if (pending != Pending::None)
            mode->mark();
        pending = Pending::None;
        if (mode->isMarked())
            mode->retryLater(); // nothing polls a calibrator whose mode is unread
        else
            setRunning(false);
        break;
    case ModbusHandler::actConnect:
    case ModbusHandler::actDisconnect:
        // A new or ended connection makes the open question about the old run meaningless, so the
        // pending state and the mark go before the page is set idle.
        pending = Pending::None;
        mode->clear();
        setRunning(false);
        break;
    case ModbusHandler::actStop:
        // A stop that this page did not request changes nothing here.
        if (!stopAsked)
            break;
        stopAsked = false;
        if (result != 0) {
            // The calibrator keeps measuring: so does the run, until a status read says otherwise.
            mode->mark();
            wantRunning = true;
            UserMessage::post(tr("Ошибка остановки режима градуировки!"));
        } else {
            pending = Pending::Stop;
        }
        break;
    case ModbusHandler::actGraduationStart:
        // Result 2 is reported whoever asked for the start, while a good result counts only if the
        // start was asked for here. Other results pass in silence, and startAsked is reset in all
        // cases.
        if (result == 2)
            UserMessage::post(startFailedText());
        else if (result == 0 && startAsked)
            pending = Pending::Start;
        startAsked = false;
        break;
    case ModbusHandler::actGraduationRead:
        if (result != 0)
            UserMessage::post(tr("Ошибка чтения параметров!"));
        // Runs after a failed read as well: the rows are rebuilt from what the configuration now
        // holds, and the changed mark is taken off because the values on show come from the read,
        // not from the user's editing.
        onChanged(false);
        if (config)
            config->rebuildRows();
        if (GraphHandler *graph = GraphHandler::instance())
            graph->clear();
        results->refresh();
        // The display gets its sensors after the configuration's rows are rebuilt, as the point
        // count comes from there; the rows can be ticked and the views fitted only after that.
        if (config && display)
            display->setSensors(config->pointCount(), GlobalTexts::instance()
                                                          ? GlobalTexts::instance()->externalSensorTexts()
                                                          : QStringList());
        measure->tickAll();
        measure->updateView();
        break;
    case ModbusHandler::actGraduationWrite:
        if (result != 0) {
            pending = Pending::None; // the chain ends here, without a status read
            // One box for the write, naming where it stopped (its channel settings write says nothing).
            UserMessage::post(tr("Ошибка записи параметров!") +
                              ModelControl::stoppedWriteText(ModbusHandler::instance()));
        }
        break;
    default:
        break;
    }
}

// Used both when the start itself fails and when the status read after it does, so the two cases
// read alike to the user.
QString TabGraduation::startFailedText()
{
    QString text = tr("Ошибка запуска режима градуировки!");
    // The cause the status bar holds, where the user looks now.
    if (DeviceNavu *navu = DeviceNavu::instance(); navu && navu->isSharedPolling())
        text += QLatin1Char('\n') + tr("Калибратор опрашивает другая программа: показания 1-Wire сенсоров не "
                                       "принимаются до перезапуска программы.");
    return text;
}

void TabGraduation::askClearResults()
{
    // Cleared before the checks, so that one start asks at most once, also when there is nothing
    // to clear.
    askClear = false;
    ModelGrResults *model = ModelGrResults::instance();
    if (!model || model->isEmpty())
        return;
    if (!askToDrop(nullptr, tr("Очистить список результатов градуировки?"), tr("Очистить"), tr("Оставить")))
        return;
    model->clear();
    // The display remembers which points were taken; with the results gone it has to forget them,
    // or accepting a point would still ask about measuring it again.
    if (ModelGrDisplay *display = ModelGrDisplay::instance())
        display->clearTaken();
}

// Receives the end of the meter driver's actions. For connect and disconnect the controls follow
// the meter's actual state and not the action's result, so a failed connect leaves the port and
// address open for another try.
void TabGraduation::onMtxActionFinished(int act, int result)
{
    switch (act) {
    case MtxHandler::connect:
    case MtxHandler::disconnect: {
        const bool connected = meter->connected();
        // The id changes together with the caption, so the next press of the same button runs the
        // other command in pressButton().
        if (connected)
            linkButton->setIdAndText(11, globalText(&GlobalTexts::strDisconnect, "Отключить"));
        else
            linkButton->setIdAndText(10, globalText(&GlobalTexts::strConnect, "Подключить"));
        linkButton->setIcon(icon(connected ? &IconSet::iconDisconnect : &IconSet::iconConnect));
        portsButton->setEnabled(!connected);
        portField->setEnabled(!connected);
        addressField->setEnabled(!connected);
        readMeterButton->setEnabled(connected);
        writeMeterButton->setEnabled(connected);
        // Read and reset before the messages: a disconnect that ends while connectPending is still
        // set means the connecting was broken off, and that is told to the user. An ordinary
        // disconnect passes without a message.
        const bool connecting = connectPending;
        connectPending = false;
        if (act == MtxHandler::connect && result != 0)
            UserMessage::post(connectFailureText(result));
        else if (act == MtxHandler::disconnect && connecting)
            UserMessage::post(tr("Подключение остановлено"));
        break;
    }
    case MtxHandler::read:
    case MtxHandler::write:
        // The tests run from the particular to the general and their order matters. The results
        // with a list of sensors come first, then the failures that leave the meter's state in
        // doubt, then the plain error. A meter without sensors is noticed only when the action
        // itself went well, and only after that is a write reported as done.
        if (act == MtxHandler::write && result == MtxHandler::resultSensorsChanged)
            UserMessage::post(tr("В МТХ изменился состав сенсоров: %1; прочитайте МТХ заново")
                                  .arg(meterDriver->writeMismatch().join(QStringLiteral(", "))));
        else if (act == MtxHandler::write && result == MtxHandler::resultRepeatedId)
            UserMessage::post(tr("Один серийный номер в нескольких слотах МТХ: %1; коэффициенты не записаны")
                                  .arg(meterDriver->writeMismatch().join(QStringLiteral(", "))));
        else if (act == MtxHandler::write && result == MtxHandler::resultReadBackDiffers)
            UserMessage::post(tr("МТХ после записи хранит не то, что записано: %1")
                                  .arg(meterDriver->writeMismatch().join(QStringLiteral(", "))));
        else if (act == MtxHandler::write && result != 0 && meterDriver->mayBeUnlocked())
            UserMessage::post(
                tr("Ошибка записи параметров!") + QLatin1Char('\n') +
                (meterDriver->unlockedKept()
                     ? tr("МТХ может остаться открытым для записи до следующего подключения к нему")
                     : tr("МТХ может остаться открытым для записи; чтобы закрыть запись, подключитесь к "
                          "нему снова, не закрывая программу")));
        else if (act == MtxHandler::write && result != 0 && meterDriver->sentWhole())
            UserMessage::post(
                tr("Коэффициенты отправлены в МТХ, и запись в нём закрыта, но прочитать их "
                   "обратно не удалось: что хранит МТХ, не проверено. Подключитесь к МТХ снова и "
                   "считайте коэффициенты."));
        else if (result != 0)
            UserMessage::post(act == MtxHandler::read ? tr("Ошибка чтения параметров!")
                                                      : tr("Ошибка записи параметров!"));
        else if (meter->sensorCount() == 0)
            UserMessage::post(tr("В МТХ нет подключенных сенсоров!"));
        else if (act == MtxHandler::write && notWritten.isEmpty())
            UserMessage::post(tr("Коэффициенты записаны в МТХ"));
        else if (act == MtxHandler::write)
            UserMessage::post(tr("Коэффициенты записаны в МТХ") + QLatin1Char('\n') +
                              tr("Не записаны сенсоры: %1").arg(notWritten.join(QStringLiteral(", "))));
        break;
    default:
        break;
    }
}

// Turns a failed connect into one sentence with its cause and the port. An invalid answer and the
// driver's NotMeter give the same text, and whatever matches no named cause is reported as no
// answer.
QString TabGraduation::connectFailureText(int result) const
{
    const QString failed = tr("Ошибка подключения");
    if (result == MtxHandler::resultInvalid || meterDriver->connectFailure() == MtxHandler::NotMeter)
        return failed + QStringLiteral(": ") +
               tr("устройство на порту %1 не МТХ").arg(meterDriver->port()->toString());
    if (meterDriver->connectFailure() == MtxHandler::PortNotOpened)
        return failed + QStringLiteral(": ") +
               tr("порт %1 не открывается").arg(meterDriver->port()->toString());
    if (meterDriver->connectFailure() == MtxHandler::PortBusy)
        return failed + QStringLiteral(": ") + tr("порт %1 занят").arg(meterDriver->port()->toString());
    if (meterDriver->connectFailure() == MtxHandler::NotLocked)
        return failed + QStringLiteral(": ") +
               tr("МТХ на порту %1 не закрыл запись; он может остаться открытым для записи")
                   .arg(meterDriver->port()->toString());
    return failed + QStringLiteral(": ") +
           tr("МТХ не отвечает на порту %1").arg(meterDriver->port()->toString());
}

void TabGraduation::startMeterAction(int act)
{
    // The text is set before the action starts, since the driver's signals bring the locker up
    // from then on.
    if (meterLocker)
        meterLocker->setText(act == MtxHandler::write  ? tr("Запись в МТХ...")
                             : act == MtxHandler::read ? tr("Чтение из МТХ...")
                                                       : tr("Подключение к МТХ..."));
    // Set before startAction(), so that the finished signal finds it however early it comes.
    if (act == MtxHandler::connect)
        connectPending = true;
    meterDriver->startAction(act);
}

QString TabGraduation::unusableText(const QStringList &serials)
{
    return tr("Записи сенсоров %1 в базе данных не содержат коэффициентов, которые можно записать в МТХ.")
        .arg(serials.join(QStringLiteral(", ")));
}

QString TabGraduation::otherFitText(const QStringList &serials)
{
    return tr("Коэффициенты в записях сенсоров %1 в базе данных вычислены не по точкам этих записей; такие "
              "записи в МТХ не записываются.")
        .arg(serials.join(QStringLiteral(", ")));
}

QString TabGraduation::noPointsText(const QStringList &reasons)
{
    return tr("Точки в записях сенсоров %1 в базе данных не читаются, и проверить по ним коэффициенты "
              "нельзя; "
              "такие записи в МТХ не записываются.")
        .arg(reasons.join(QStringLiteral(", ")));
}

// Gathers one sentence for each reason that has sensors, so the result holds from zero to three
// texts; an empty list means that no found record was refused.
QStringList TabGraduation::refusedRecordTexts() const
{
    DatabaseHandler *handler = database->handler();
    QStringList refused;
    if (!handler->unusableSerials().isEmpty())
        refused << unusableText(handler->unusableSerials());
    if (!handler->otherFitSerials().isEmpty())
        refused << otherFitText(handler->otherFitSerials());
    if (!handler->noPointsReasons().isEmpty())
        refused << noPointsText(handler->noPointsReasons());
    return refused;
}

QString TabGraduation::thinText(const QStringList &thin)
{
    return tr("Коэффициенты вычислены не по всем точкам:") + QLatin1Char('\n') + thin.join(QLatin1Char('\n'));
}

// Builds one question out of whatever applies. With missing serials alone it is a single line
// ending in the question; with thin fits their list stands on lines of its own and the question
// goes below it. The trim at the end removes the space left in front when there is nothing but the
// question.
bool TabGraduation::askWriteAll(const QStringList &missing, const QStringList &refused,
                                const QStringList &thin)
{
    QStringList text;
    if (!missing.isEmpty())
        text << tr("Часть серийных номеров не найдено в базе данных.");
    text << refused;
    QString whole = text.join(QLatin1Char(' '));
    if (!thin.isEmpty())
        whole += (whole.isEmpty() ? QString() : QStringLiteral("\n")) + thinText(thin) + QLatin1Char('\n');
    else
        whole += QLatin1Char(' ');
    whole += tr("Продолжить запись?");
    HMessageBox box;
    box.setText(whole.trimmed());
    QPushButton *write = box.addButton(tr("Записать"), QMessageBox::AcceptRole);
    // A write into the meter is a choice, never a reflex: Enter cancels it.
    box.setDefaultButton(box.addButton(tr("Отмена"), QMessageBox::RejectRole));
    box.exec();
    // Compared with the button itself, so closing the box in any other way counts as a refusal.
    return box.clickedButton() == write;
}

bool TabGraduation::askSaveThin(const QStringList &thin)
{
    HMessageBox box;
    box.setText(thinText(thin) + QLatin1Char('\n') + tr("Сохранить результаты?"));
    QPushButton *save = box.addButton(tr("Сохранить"), QMessageBox::AcceptRole);
    // Cancel is the default here too, so Enter does not save thin fits by accident.
    box.setDefaultButton(box.addButton(tr("Отмена"), QMessageBox::RejectRole));
    box.exec();
    return box.clickedButton() == save;
}

// Follows the lookup started by button 14; other database actions are ignored. Results 0 and 7 can
// lead to a write, 6 explains why there is none, and the rest end without a message from here.
void TabGraduation::onDbActionResult(uchar key, uchar result)
{
    if (key != DatabaseHandler::actApply)
        return;
    DatabaseHandler *handler = database->handler();
    const QStringList missing = handler->missingSerials();
    const QStringList thin = handler->thinFits();
    const QStringList refused = refusedRecordTexts();
    // Kept until the write ends, when onMtxActionFinished() names these sensors in its message.
    // Thin fits are not among them, because the user's consent lets them through.
    notWritten =
        missing + handler->unusableSerials() + handler->otherFitSerials() + handler->noPointsSerials();
    // Result 7 always asks; result 0 asks only when there are thin fits. So 0 with an empty thin
    // list goes straight to the write, and 0 with one thin fit shows the question first.
    if (result == 0 || result == 7) {
        // The rows show the records' coefficients only once the user agreed to write them.
        const bool ask = result == 7 || !thin.isEmpty();
        // The short circuit keeps takeFound() from running after a refusal, and the write starts
        // only if it succeeds.
        if ((!ask || askWriteAll(missing, refused, thin)) && handler->takeFound())
            startMeterAction(MtxHandler::write);
        return;
    }
    // From here on nothing is written; the two lists decide which explanation fits, and when both
    // have entries the message names the missing serials and adds the refusals below.
    if (result != 6)
        return;
    if (missing.isEmpty() && refused.isEmpty())
        UserMessage::post(tr("В МТХ нет подключенных сенсоров!")); // no serial to look for
    else if (refused.isEmpty())
        UserMessage::post(tr("Серийные номера не найдены в базе данных!"));
    else if (missing.isEmpty())
        UserMessage::post(refused.join(QLatin1Char('\n')));
    else
        UserMessage::post(
            tr("Серийные номера не найдены в базе данных: %1.").arg(missing.join(QStringLiteral(", "))) +
            QLatin1Char('\n') + refused.join(QLatin1Char('\n')));
}

// Puts the models and the bar into the running or idle state. It sends nothing to the calibrator,
// so it may be called whenever that state is found out, also repeatedly with the same value.
void TabGraduation::setRunning(bool on)
{
    if (ModelGrConfig *config = ModelGrConfig::instance()) {
        config->setRunning(on);
        config->rebuildRows();
    }
    if (on) {
        startButton->setIdAndText(1, globalText(&GlobalTexts::strStop, "Стоп"));
        startButton->setIcon(icon(&IconSet::iconStop));
    } else {
        startButton->setIdAndText(0, globalText(&GlobalTexts::strStart, "Старт"));
        startButton->setIcon(icon(&IconSet::iconStart));
        // Going idle also ends the wish to run and the question about old results, so a caller
        // that still needs askClear has to copy it first, as the status read does.
        wantRunning = askClear = false;
        onChanged(false);
    }
    acceptButton->setEnabled(on);
    if (ModelGrDisplay *display = ModelGrDisplay::instance())
        display->setActive(on);
    // The new caption may need another size of button.
    updateView();
}

void TabGraduation::onChanged(bool state)
{
    if (ModelGrConfig *config = ModelGrConfig::instance())
        config->setChanged(state);
}

// Shows the controls that belong to the current page. The start button stays on the first three
// pages, so a run can be stopped while looking at the results or the database.
void TabGraduation::onTableIndexChanged(int index)
{
    startButton->setVisible(index != 3);
    acceptButton->setVisible(index == 0);
    saveButton->setVisible(index == 1);
    computeButton->setVisible(index == 1);
    // The casts give the list one element type; buttons and fields are different classes, and the
    // loop could not deduce a common one by itself.
    for (QWidget *w : {static_cast<QWidget *>(refreshButton), static_cast<QWidget *>(deleteButton),
                       static_cast<QWidget *>(pickButton)})
        w->setVisible(index == 2);
    for (QWidget *w : {static_cast<QWidget *>(linkButton), static_cast<QWidget *>(portField),
                       static_cast<QWidget *>(addressField), static_cast<QWidget *>(portsButton),
                       static_cast<QWidget *>(readMeterButton), static_cast<QWidget *>(writeMeterButton)})
        w->setVisible(index == 3);
}

void TabGraduation::onResultsSaveEnable(bool state)
{
    saveButton->setEnabled(state);
    // The results page fits its table's height in updateView(), which is needed when the rows
    // behind this signal have changed.
    results->updateView();
}

// The locker lies in no layout, so it has to be given the window's size by hand; the database
// handler does the same job for itself.
void TabGraduation::onResize()
{
    QWidget *window = MainWindow::instance();
    if (window && meterLocker)
        meterLocker->resize(window->size());
    database->handler()->onResize();
}

// Goes through the hidden controls as well, so they already have their size when
// onTableIndexChanged() shows them.
void TabGraduation::updateView()
{
    for (HButton *b : {startButton, acceptButton, saveButton, computeButton, refreshButton, deleteButton,
                       pickButton, linkButton, portsButton, readMeterButton, writeMeterButton})
        setControlHeight(b); // as wide as its icon and caption (on one line or two) need
    setControlHeight(portField);
    setControlHeight(addressField);
    pages->updateViews();
}

// Concerns the calibrator's connection. The database and device pages are not told, as the meter's
// connection is followed separately in onMtxActionFinished().
void TabGraduation::setConnected(bool connected)
{
    startButton->setEnabled(connected);
    acceptButton->setEnabled(connected);
    measure->setConnected(connected);
    results->setConnected(connected);
}
