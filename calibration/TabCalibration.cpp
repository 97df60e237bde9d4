/*
 * Puts the manual, automatic, database and protocol sub-pages under one button bar and turns
 * buttons and edits into requests to the Modbus driver. Requests that carry values go through
 * storeAndRequest, which fills the registers only when the driver calls back; the outcome returns
 * through onActionFinished, which reloads the manual table or reports an error. The calibration
 * mode shown follows the device status that was read, not the press of a button. While an
 * automatic run is active, the page refuses to send its own changes. registerInMainWindow hooks
 * the model, the page and the orderly close into the main window and has to be called before those
 * stages are reached.
 */
#include "calibration/TabCalibration.h"

#include "calibration/ModelDatabaseCalibList.h"

#include "app/MainWindow.h"
#include "calibration/CalibrationModelAccess.h"
#include "calibration/FlukeHandler.h"
#include "calibration/ModelCalibProtocolCommon.h"
#include "calibration/ModelCalibration.h"
#include "calibration/TabCalibAuto.h"
#include "calibration/TabCalibDatabase.h"
#include "calibration/TabCalibProtocol.h"
#include "device/DeviceNavu.h"
#include "device/ModbusHandler.h"
#include "framework/Configurator.h"
#include "framework/GlobalTexts.h"
#include "framework/HButton.h"
#include "framework/HMessageBox.h"
#include "framework/HStatusBar.h"
#include "framework/HTabWidget.h"
#include "framework/HTableEditItem.h"
#include "framework/HTablePressItem.h"
#include "framework/HTableView.h"
#include "framework/IconSet.h"
#include "framework/PrField.h"
#include "framework/TabId.h"
#include "framework/TerminationSignal.h"
#include "framework/Timing.h"
#include "framework/UserMessage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPushButton>

#include <cmath>

namespace {

// Here an empty text counts as missing too, so a button is not left without a caption when the
// instance exists but its text is not filled.
QString globalText(QString GlobalTexts::*member, const QString &fallback)
{
    GlobalTexts *t = GlobalTexts::instance();
    return t && !(t->*member).isEmpty() ? t->*member : fallback;
}

// The page counts as being in calibration mode when the device's mode() has this value;
// onActionFinished compares them after a successful status read.
constexpr quint16 kCalibrationMode = 4;

TabCalibration *calibrationPage(MainWindow *w)
{
    // No window, no tab widget, no such page or a page of another type all give nullptr, which the
    // callers take as nothing to ask or to stop.
    HTabWidget *tabs = w ? w->tabWidget() : nullptr;
    return tabs ? qobject_cast<TabCalibration *>(tabs->tab(TabId::Calibration)) : nullptr;
}

// A close of the main window (its button, "Выход", Ctrl+Q) while a procedure runs asks first;
// "Нет" keeps the window and the run. A terminate request is not asked.
bool mayClose(MainWindow *w)
{
    TabCalibration *page = calibrationPage(w);
    if (!page || !page->handler()->isRunning() || TerminationSignal::requested())
        return true;
    HMessageBox box(w);
    box.setIcon(QMessageBox::Question);
    box.setText(TabCalibration::tr("Идёт процедура градуировки. Закрыть программу и прервать градуировку?"));
    QPushButton *yes = box.addButton(TabCalibration::tr("Да"), QMessageBox::AcceptRole);
    QPushButton *no = box.addButton(TabCalibration::tr("Нет"), QMessageBox::RejectRole);
    // Enter and Escape both land on "Нет", so only a deliberate "Да" interrupts the run.
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

// The manual calibration model: the one the controller works with, else the
// process-wide one.
ModelCalibration *manualModel()
{
    // The controller may hold a model of another kind or none; the cast then gives null and the
    // shared instance is taken. That can be null as well, so the result has to be checked before
    // use.
    if (auto *model = dynamic_cast<ModelCalibration *>(FlukeHandler::calibrationModel()))
        return model;
    return ModelCalibration::instance();
}

} // namespace

TabCalibration::TabCalibration(QWidget *parent) : Tab(tr("Градуировка НАВУ"), TabId::Calibration, parent)
{
    IconSet *icons = IconSet::instance();
    createButtonBar();
    setLayoutTarget(buttonBar());
    // The buttons name no slot of their own: the receiver set here serves those added until it is
    // reset. The fields in between name onItemPrimeChange themselves, hence the resets around
    // them.
    setLayoutReceiver(this, QString::fromLatin1(SLOT(onButtonPressed())));
    const QString start = globalText(&GlobalTexts::strStart, QStringLiteral("Старт"));
    // The second argument is the id that onButtonPressed switches on. It does not follow the order
    // in the bar, and this button's id changes to 3 while calibration mode is on.
    startStopButton = icons ? addButton(start, 2, icons->iconStart) : addButton(start, 2);
    readButton = addButton(globalText(&GlobalTexts::strRead, QStringLiteral("Считать")), 0);
    writeButton = addButton(globalText(&GlobalTexts::strWrite, QStringLiteral("Записать")), 1);
    if (icons) {
        readButton->setIcon(icons->iconRead);
        writeButton->setIcon(icons->iconWrite);
    }
    setLayoutReceiver(nullptr, QString());
    ModelCalibration *model = manualModel();
    // Without a model both fields stay null, which is why later code tests them before use.
    if (model) {
        modeField = addField(&model->calibrationMode, this, SLOT(onItemPrimeChange()));
        signalTypeField = addField(&model->signalType, this, SLOT(onItemPrimeChange()));
    }
    setLayoutReceiver(this, QString::fromLatin1(SLOT(onButtonPressed())));
    loadButton = addButton(globalText(&GlobalTexts::strLoad, QStringLiteral("Загрузить")), 5);
    saveButton = addButton(globalText(&GlobalTexts::strSave, QStringLiteral("Сохранить")), 4);
    setLayoutReceiver(nullptr, QString());
    addSpacer(QSizePolicy::Expanding);
    setLayoutReceiver(this, QString::fromLatin1(SLOT(onButtonPressed())));
    saveResultsButton = addButton(tr("Сохранить файл результатов..."), 6);
    refreshButton = addButton(tr("Обновить"), 7);
    deleteButton = addButton(tr("Удалить"), 8);
    loadFromDatabaseButton = addButton(tr("Загрузить из базы данных"), 9);
    makeProtocolButton = addButton(tr("Сформировать протокол"), 10);
    setLayoutReceiver(nullptr, QString());
    for (HButton *b : {refreshButton, deleteButton, loadFromDatabaseButton})
        b->hide();

    // The controller must exist before the automatic and protocol pages, which receive it, and
    // before setDriver, which passes the driver on to it.
    flukeHandler = new FlukeHandler(this);
    flukeHandler->initialize();

    setLayoutTarget(contentWidget());
    subPages = new HTabWidget(contentWidget());
    addWidget(subPages);
    auto *manual = new TabSimple(tr("Ручная градуировка"), TabId::CalibManual, this);
    autoTab = new TabCalibAuto(flukeHandler, this);
    subPages->addTab(manual);
    subPages->addTab(autoTab);
    databaseTab = new TabCalibDatabase(this);
    protocolTab = new TabCalibProtocol(flukeHandler, this);
    subPages->addTab(databaseTab);
    subPages->addTab(protocolTab);
    connect(subPages, &QTabWidget::currentChanged, this, &TabCalibration::onTabIndexChanged);
    subPages->setCurrentIndex(1);
    // Called directly as well, so that the buttons match the sub-page even if setting the index
    // signalled no change. The buttons it shows and hides must have been created by now.
    onTabIndexChanged(1);

    // From here on widgets go to the manual sub-page instead of the page's own area, so addTable
    // puts the table there.
    setLayoutTarget(manual->contentWidget());
    auto *editItem = new HTableEditItem(this);
    auto *pressItem = new HTablePressItem(this);
    if (model) {
        manualTable = addTable(model);
        manualTable->setItemDelegateForColumn(1, editItem);
        manualTable->setItemDelegateForColumn(2, pressItem);
        QHeaderView *header = manualTable->horizontalHeader();
        header->setCascadingSectionResizes(true);
        header->setSectionResizeMode(1, QHeaderView::Stretch);
        header->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    }

    // setCalibrationMode returns at once if the mode is unchanged. Starting from the opposite
    // value forces the first call through, and it disables the controls, sets the start button and
    // loads the model.
    calibrationMode = true;
    setCalibrationMode(false);

    setDriver(ModbusHandler::instance(), DeviceNavu::instance());
    connect(pressItem, &HTablePressItem::buttonPressed, this, &TabCalibration::onTableButtonPressed);
    connect(editItem, &HTableEditItem::signalChange, this, &TabCalibration::onTableItemChange);
}

void TabCalibration::registerInMainWindow()
{
    // The manual model is there whatever the options (the records store comes
    // with the records page); both register with the controller themselves.
    MainWindow::setStageHook(MainWindow::StageCalibrationModel, [](MainWindow *w) {
        // The page's constructor looks this model up and builds neither the mode fields nor the
        // manual table without it, so it has to exist before the page.
        ModelCalibration::create(w);
        w->addCloseQuestion([w] { return mayClose(w); });
    });
    MainWindow::setPageFactory(MainWindow::PageCalibration,
                               [](QWidget *parent) -> Tab * { return new TabCalibration(parent); });
    MainWindow::setSubPageHandler(TabId::Calibration, [](Tab *page, uchar tabId) {
        // False is returned both for a page of another type and for an id that is not among the
        // sub-pages.
        auto *calibration = qobject_cast<TabCalibration *>(page);
        return calibration && calibration->showSubTab(tabId);
    });
    MainWindow::addStageHook(MainWindow::StageClosing, [](MainWindow *w) {
        TabCalibration *page = calibrationPage(w);
        if (!page)
            return;
        // A run is stopped as "Остановить" does, then the calibrator's calibration mode is put
        // back while the link is still open.
        QStringList undone;
        // Set before anything that handles events: from here on storeAndRequest stores nothing
        // more, and onActionFinished neither reloads the table nor shows errors.
        page->closing = true;
        page->handler()->beginClose();
        // Noted before the stop, because afterwards isRunning() no longer tells whether this close
        // interrupted a run.
        const bool running = page->handler()->isRunning();
        if (!page->finishProcedure(CloseWaitMs)) {
            undone << tr("Процедура градуировки не остановилась: программа закрывается без её завершения");
            // The run had put the calibrator into its calibration mode: nothing here can take it out.
            if (page->handler()->modeTaken())
                undone << FlukeHandler::modeMayStayText();
        } else {
            // The log that said so closes with the window.
            if (running && page->handler()->lastRunDroppedPoints())
                undone << FlukeHandler::droppedPointsText();
            const QString mode = page->handler()->returnModeAtClose(ModeReturnWaitMs);
            if (!mode.isEmpty())
                undone << mode;
        }
        // The settings are saved whether or not the procedure stopped, and only after the wait for
        // it. A warning of the records store joins the same list, so that the user reads one
        // message and not several.
        page->saveSettings();
        if (ModelDatabaseCalibList *records = ModelDatabaseCalibList::instance()) {
            const QString warning = records->closingWarning();
            if (!warning.isEmpty())
                undone << warning;
        }
        // One message for the close (on standard error under a terminate request).
        if (!undone.isEmpty())
            UserMessage::show(undone.join(QStringLiteral("\n\n")));
    });
}

// The old driver is disconnected first, otherwise its late answers would still reach this page. A
// null driver is allowed and makes requests do nothing; the controller gets a new pair only if
// both parts are given, and keeps its former one otherwise.
void TabCalibration::setDriver(ModbusHandler *driver, DeviceNavu *device)
{
    if (m_driver)
        disconnect(m_driver, &ModbusHandler::signalActionFinished, this, &TabCalibration::onActionFinished);
    m_driver = driver;
    m_device = device;
    if (m_driver)
        connect(m_driver, &ModbusHandler::signalActionFinished, this, &TabCalibration::onActionFinished);
    if (driver && device)
        flukeHandler->setDriver(driver, device);
}

// Positions are a numbering of their own and not the button ids: position 0 is the button with id
// 2 or 3, position 3 the one with id 5. Outside 0 to 9 the result is null. A new button needs a
// place here and a larger count in updateView.
HButton *TabCalibration::barButton(int position) const
{
    const HButton *const list[10] = {startStopButton,   readButton,   writeButton,
                                     loadButton,        saveButton,   saveResultsButton,
                                     refreshButton,     deleteButton, loadFromDatabaseButton,
                                     makeProtocolButton};
    return position >= 0 && position < 10 ? const_cast<HButton *>(list[position]) : nullptr;
}

void TabCalibration::updateView()
{
    for (int i = 0; i < 10; ++i)
        fitButtonToText(barButton(i));
    if (autoTab)
        autoTab->updateView();
}

bool TabCalibration::showSubTab(uchar id)
{
    // An id that is not among the sub-pages leaves the current one showing.
    Tab *page = subPages->tab(id);
    if (!page)
        return false;
    subPages->setCurrentWidget(page);
    return true;
}

void TabCalibration::request(int action)
{
    // For actions that take no values from the page; without a driver the press has no effect.
    if (m_driver)
        m_driver->requestAction(action);
}

// Hands the driver a callback that fills the registers at the moment the request may go out, so
// that values are not put over those of an action still under way. The callback refers to this
// function's arguments, so it may run only until requestAction returns.
void TabCalibration::storeAndRequest(int action, const std::function<void()> &store)
{
    // A second request is dropped while one still waits to be stored. The same flag keeps
    // onActionFinished from reloading the table over the values about to be sent.
    if (!m_driver || storing)
        return;
    storing = true;
    m_driver->requestAction(action, [&] {
        // A close begun meanwhile puts back what it puts back: nothing more goes out.
        if (closing)
            return false;
        store();
        return true;
    });
    storing = false;
}

// A set-point or reading that is no number would reach the calibrator as one:
// it is refused before anything is stored or sent.
bool TabCalibration::valuesAreNumbers()
{
    // Infinity is refused like a NaN, and the check ends at the first bad field, so one message
    // appears however many there are. Without a model there is nothing to check, and the answer is
    // yes.
    CalibrationModelAccess *model = manualModel();
    if (!model)
        return true;
    for (auto f :
         {CalibrationModelAccess::Value, CalibrationModelAccess::EtalonValue, CalibrationModelAccess::ValueLo,
          CalibrationModelAccess::ValueHi, CalibrationModelAccess::OffsetValue}) {
        if (!std::isfinite(model->field(f))) {
            UserMessage::show(
                tr("Введённое значение не является числом: исправьте его, ничего не отправлено."));
            return false;
        }
    }
    return true;
}

// A run sets the calibrator's mode, its output and the values of its points: a write of the
// page meanwhile would move them under the run, which then waits for readings that cannot come.
bool TabCalibration::refusedDuringRun(const QString &what)
{
    // The caller must stop when this returns true: the user has then been told already. The
    // argument is a clause set into the middle of the message, such as "режим градуировки не
    // изменён", so it takes neither a capital nor a full stop.
    if (!flukeHandler->isRunning())
        return false;
    UserMessage::show(tr("Идёт процедура градуировки: %1, чтобы не изменить то, что установила процедура. "
                         "Остановите процедуру, чтобы отправить это в калибратор.")
                          .arg(what));
    return true;
}

// "Записать" sends the rows the user edited, each one alone: nothing read back from the
// calibrator returns to it, and no row that sets its output goes without its own button.
void TabCalibration::writeEdited()
{
    ModelCalibration *model = manualModel();
    if (!model)
        return;
    QList<HParameter *> send;
    QStringList sendNames, ownNames;
    // Splits the edited rows in two. If A and B are ordinary and C has a button of its own, A and
    // B are sent, and C is named in the message that follows.
    for (const ModelCalibration::RegisterBinding *b : model->editedBindings()) {
        const QString name = QStringLiteral("«%1»").arg(b->parameter->name());
        if (ModelCalibration::sendsOwnValue(b->actionCode)) {
            ownNames << name;
        } else {
            send << b->parameter;
            sendNames << name;
        }
    }
    QString own;
    if (!ownNames.isEmpty())
        own = tr("%1 передаётся в калибратор только кнопкой «Установить» своей строки.")
                  .arg(ownNames.join(QStringLiteral(", ")));
    // With nothing to send, no request is made and the edit marks stay. The message names the rows
    // with their own button, if there are any, so that the user knows where to press.
    if (send.isEmpty()) {
        UserMessage::show(own.isEmpty() ? tr("Изменённых значений нет: в калибратор ничего не записано.")
                                        : own + QLatin1Char(' ') + tr("В калибратор ничего не записано."));
        return;
    }
    if (refusedDuringRun(tr("значения %1 не записаны").arg(sendNames.join(QStringLiteral(", ")))))
        return;
    // The whole set is checked before the request, so one bad value holds back all of them and the
    // calibrator does not get half of the edits.
    for (HParameter *p : qAsConst(send)) {
        if (p->type() == HParameter::TypeDouble &&
            !std::isfinite(static_cast<ParameterDouble *>(p)->value())) {
            UserMessage::show(
                tr("Введённое значение не является числом: исправьте его, ничего не отправлено."));
            return;
        }
    }
    // Becomes true only inside the callback. It stays false without a driver, while another
    // request is being stored, or when a close has begun, and then nothing is reported as written.
    bool sent = false;
    storeAndRequest(ModbusHandler::actCalibrationWriteSelect, [model, send, &sent] {
        // The old selection goes first, or rows chosen for an earlier write would be sent along.
        // The edit marks are cleared here and not after the call, so that a request that never
        // went out leaves them for the next press.
        model->clearWriteSelection();
        for (HParameter *p : send)
            model->selectForWrite(p);
        model->storeToRegisters();
        model->clearEdited();
        sent = true;
    });
    // An earlier write may still await its answer, so a press that sent nothing must not take its
    // mark away.
    writeRequested = writeRequested || sent;
    if (sent && !own.isEmpty())
        UserMessage::show(tr("Записаны только значения %1.").arg(sendNames.join(QStringLiteral(", "))) +
                          QLatin1Char('\n') + own);
}

void TabCalibration::onButtonPressed()
{
    // sender() is set only while a signal is being delivered; a direct call of this slot finds no
    // button and does nothing.
    auto *button = qobject_cast<HButton *>(sender());
    if (!button)
        return;
    switch (button->id()) {
    case 0:
        // Marks the read as the page's own, so that its answer reloads the table even during a
        // run.
        readRequested = true;
        request(ModbusHandler::actCalibrationRead);
        break;
    case 1:
        writeEdited();
        break;
    case 2:
        request(ModbusHandler::actStartCalibration);
        break;
    case 3:
        // Both the automatic run and the device are told to stop. This case is not refused during
        // a run, as it is the way to end one.
        autoTab->requestStop();
        request(ModbusHandler::actStop);
        break;
    case 4:
        // The run's offsets are half made: saved now, they would be what its restore loads.
        if (!refusedDuringRun(tr("калибровочные параметры не сохранены")))
            request(ModbusHandler::actCalibrationSave);
        break;
    case 5:
        // The saved calibration replaces what a run set.
        if (!refusedDuringRun(tr("калибровочные параметры не загружены")))
            request(ModbusHandler::actCalibrationLoad);
        break;
    case 6: {
        // A refusal that has already said why is not reported twice.
        bool reasonShown = false;
        if (!autoTab->saveLog(&reasonShown) && !reasonShown)
            UserMessage::show(tr("Ошибка сохранения файла!"));
        break;
    }
    case 7:
        databaseTab->readDatabase();
        break;
    case 8:
        databaseTab->deleteRecords();
        break;
    case 9:
        protocolTab->loadFromDatabase();
        break;
    case 10:
        protocolTab->generateProtocol();
        break;
    default:
        break;
    }
}

// Keys 11, 14, 15 and 16 have actions of their own and store the model's values first. The other
// keys are only written into the control block, which stands for pressing that button on the
// calibrator. A missing model or device skips its part of the store.
void TabCalibration::onTableButtonPressed(qint8 key)
{
    CalibrationModelAccess *model = manualModel();
    DeviceNavu *device = m_device;
    // Every row button presses one of the calibrator's calibration buttons or sets its output.
    if (refusedDuringRun(tr("нажатие кнопки строки не отправлено")))
        return;
    switch (key) {
    case 11:
    case 14:
    case 15:
    case 16:
        // The value row's button sends the value itself.
        if (key == 14 && !valuesAreNumbers())
            return;
        storeAndRequest(key == 11   ? ModbusHandler::actCalibrationHandleButtonTemperature
                        : key == 14 ? ModbusHandler::actWriteEmulValue
                        : key == 15 ? ModbusHandler::actWriteEmulCode
                                    : ModbusHandler::actWriteEmulCodeOffset,
                        [model, device, key] {
                            // The control block is set after the model is stored, so the store
                            // cannot overwrite the key.
                            if (model)
                                model->storeToRegisters();
                            if (key == 11 && device)
                                device->blockCalibrationControl.setData(0, 11);
                        });
        break;
    default:
        storeAndRequest(ModbusHandler::actCalibrationHandleButton, [device, key] {
            // The key is signed and the register is not: going through qint16 keeps the sign in 16
            // bits, so 5 is written as 5 and -1 as 65535.
            if (device)
                device->blockCalibrationControl.setData(0, quint16(qint16(key)));
        });
        break;
    }
}

// Limits are applied before the store, so that the registers receive values that fit the new mode.
// Both fields are refreshed whichever was edited, since the limits may have changed the other one.
void TabCalibration::onItemPrimeChange()
{
    CalibrationModelAccess *model = manualModel();
    if (refusedDuringRun(tr("режим градуировки не изменён"))) {
        // The fields show the mode the run set again.
        reloadTable();
        return;
    }
    if (model)
        model->applyModeLimits();
    if (signalTypeField)
        signalTypeField->refresh();
    if (modeField)
        modeField->refresh();
    storeAndRequest(ModbusHandler::actCalibrationSetMode, [model] {
        if (model)
            model->storeToRegisters();
    });
}

void TabCalibration::onTableItemChange()
{
    // The highlight stays until reloadTable or setCalibrationMode takes it off.
    writeButton->setHighlighted(true);
}

void TabCalibration::reloadTable()
{
    CalibrationModelAccess *model = manualModel();
    if (model) {
        // The registers are read twice on purpose: the first pass brings the mode, applyModeLimits
        // sets the limits that go with it, and the second pass takes the values again under these
        // limits instead of those of the mode before.
        model->loadFromRegisters();
        model->applyModeLimits();
        model->loadFromRegisters();
    }
    if (signalTypeField)
        signalTypeField->refresh();
    if (modeField)
        modeField->refresh();
    writeButton->setHighlighted(false);
}

// The controller waits for the driver's actions itself and reloads the model
// after its own reads: the page releases nothing and reloads only for reads
// that are not a running procedure's.
void TabCalibration::onActionFinished(int act, int result)
{
    // The close waits with events flowing, so answers still arrive here. They must neither change
    // the widgets nor raise messages; just the mark of an open read is dropped.
    if (closing) {
        if (act == ModbusHandler::actCalibrationRead)
            readRequested = false;
        return;
    }
    switch (act) {
    case ModbusHandler::actReadStatus:
        if (result == ModbusHandler::resultOk) {
            // This is where the start button turns into the stop button and back. A missing device
            // counts as mode off, while a failed status read leaves the mode as it was.
            setCalibrationMode(m_device && m_device->mode() == kCalibrationMode);
        }
        break;
    case ModbusHandler::actStartCalibration:
        // Only the failure is handled: a successful start shows itself through the next status
        // read.
        if (result == ModbusHandler::resultError)
            UserMessage::post(tr("Ошибка запуска режима градуировки!"));
        break;
    case ModbusHandler::actCalibrationRead:
        if (result == ModbusHandler::resultError) {
            // A cut line or a silent calibrator is named: the table keeps what was read before.
            QString text = tr("Ошибка чтения параметров!");
            if (m_device && !m_device->isConnected())
                text += QLatin1Char('\n') + tr("Нет связи с калибратором: параметры градуировки не считаны.");
            else if (m_device && !m_device->isAnswering())
                text += QLatin1Char('\n') + tr("Калибратор не отвечает: параметры градуировки не считаны.");
            UserMessage::post(text);
        }
        // Not over what a request waiting to be stored is to send.
        if ((readRequested || !flukeHandler->isRunning()) && !storing)
            reloadTable();
        // Cleared after the test above, which needs it to tell the page's own read from one of the
        // run, and cleared on failure as well.
        readRequested = false;
        break;
    case ModbusHandler::actCalibrationWrite:
        if (result == ModbusHandler::resultError)
            UserMessage::post(tr("Ошибка записи параметров!"));
        break;
    case ModbusHandler::actCalibrationWriteSelect:
        // The page's own write; a procedure's says its failures itself.
        if (writeRequested && result == ModbusHandler::resultError)
            UserMessage::post(tr("Ошибка записи параметров!"));
        // Dropped after success and failure alike, otherwise a later failed write of a procedure
        // would be reported as the page's own.
        writeRequested = false;
        break;
    case ModbusHandler::actCalibrationSave:
        if (result == ModbusHandler::resultError)
            UserMessage::post(tr("Ошибка сохранения калибровочных параметров!"));
        break;
    default:
        break;
    }
}

void TabCalibration::setCalibrationMode(bool on)
{
    // Status answers repeat the same mode again and again. Without this return each of them would
    // reload the model and wipe out what the user is typing.
    if (on == calibrationMode)
        return;
    calibrationMode = on;
    IconSet *icons = IconSet::instance();
    if (on) {
        // The same button now carries id 3, which onButtonPressed treats as stop; text, icon and
        // id have to change together.
        startStopButton->setIdAndText(3, globalText(&GlobalTexts::strStop, QStringLiteral("Стоп")));
        if (icons)
            startStopButton->setIcon(icons->iconStop);
    } else {
        startStopButton->setIdAndText(2, globalText(&GlobalTexts::strStart, QStringLiteral("Старт")));
        if (icons)
            startStopButton->setIcon(icons->iconStart);
    }
    for (QWidget *w : {static_cast<QWidget *>(readButton), static_cast<QWidget *>(writeButton),
                       static_cast<QWidget *>(saveButton), static_cast<QWidget *>(loadButton),
                       static_cast<QWidget *>(modeField), static_cast<QWidget *>(signalTypeField)})
        if (w)
            w->setEnabled(on);
    if (modeField)
        modeField->refresh();
    if (signalTypeField)
        signalTypeField->refresh();
    if (autoTab)
        autoTab->setCalibrationMode(on);
    // The model is loaded from the registers on every change of mode, so edits not yet sent are
    // replaced. The rows are rebuilt after that, and the highlight goes off because it would mark
    // edits that no longer exist.
    if (ModelCalibration *model = manualModel()) {
        model->setEnabled(on);
        model->loadFromRegisters();
        model->rebuildRows();
    }
    writeButton->setHighlighted(false);
}

void TabCalibration::onTabIndexChanged(int index)
{
    // The page is taken from the tab widget itself, so the constructor's direct call and the
    // signal give the same result.
    Q_UNUSED(index);
    auto *page = qobject_cast<Tab *>(subPages->currentWidget());
    if (!page)
        return;
    const uchar id = page->tabId();
    const bool manual = id == TabId::CalibManual;
    // The fields can be null if there was no model. The start and stop button is not in any of
    // these lists, so it stays in view on every sub-page.
    for (QWidget *w : {static_cast<QWidget *>(readButton), static_cast<QWidget *>(writeButton),
                       static_cast<QWidget *>(modeField), static_cast<QWidget *>(signalTypeField),
                       static_cast<QWidget *>(loadButton), static_cast<QWidget *>(saveButton)})
        if (w)
            w->setVisible(manual);
    saveResultsButton->setVisible(id == TabId::CalibAuto);
    refreshButton->setVisible(id == TabId::CalibDatabase);
    deleteButton->setVisible(id == TabId::CalibDatabase);
    loadFromDatabaseButton->setVisible(id == TabId::CalibProtocol);
    makeProtocolButton->setVisible(id == TabId::CalibProtocol);
}

// Writes only what has changed: the controller's settings and the protocol each have a flag of
// their own, so closing without edits leaves the stored values untouched.
void TabCalibration::saveSettings()
{
    Configurator *conf = Configurator::instance();
    if (!conf)
        return;
    if (flukeHandler->settingsChanged.load())
        conf->saveGrad(flukeHandler);
    ModelCalibProtocolCommon *header = ModelCalibProtocolCommon::instance();
    if (header && header->changed)
        conf->saveProtocol();
}

// Returns true if no procedure runs or it ended in time. False means the worker is still active,
// and the caller must then leave the calibrator's mode alone.
bool TabCalibration::finishProcedure(int waitMs)
{
    if (!flukeHandler->isRunning())
        return true;
    flukeHandler->stopRequested.store(true);
    // An open prompt ends with the stop as well.
    flukeHandler->waitingForUser.store(false);
    // The worker hands steps to this thread and reports here: events keep flowing.
    const int limit = Timing::linkMs(waitMs);
    QElapsedTimer clock;
    clock.start();
    // Each turn handles events for up to 20 ms and sleeps 10, so the end of the worker is normally
    // noticed within about 30 ms. Waiting without events would block a worker that needs this
    // thread for its next step, and the wait would run to its limit.
    while (flukeHandler->isRunning() && clock.elapsed() < limit) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        Timing::sleep(10);
    }
    // Asked again because the loop ends for either reason: a procedure that finishes just as the
    // time runs out still counts as stopped.
    if (flukeHandler->isRunning()) {
        qWarning("TabCalibration: the calibration procedure did not stop within %d ms", limit);
        return false;
    }
    return true;
}
