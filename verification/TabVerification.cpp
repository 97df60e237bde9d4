/*
 * Ties the verification models, protocol writer and page into the main window's start and close,
 * and runs the page that switches the calibrator into and out of verification mode. Registration
 * installs callbacks that create these objects when the main window reaches the matching stage. A
 * button press just sends a request to ModbusHandler; the run state changes when a result comes
 * back through onActionFinished(). setRunState() then moves the buttons, the device model and the
 * result model together, while onChanged() passes the state of edited settings to the write button
 * and the live display.
 */
#include "verification/TabVerification.h"

#include "app/HMenuBar.h"
#include "app/MainWindow.h"
#include "app/TabDisplay.h"
#include "device/DeviceNavu.h"
#include "device/ModbusHandler.h"
#include "device/ModelArchive.h"
#include "device/ModelControl.h"
#include "framework/Configurator.h"
#include "framework/GlobalTexts.h"
#include "framework/HButton.h"
#include "framework/HMessageBox.h"
#include "framework/HStatusBar.h"
#include "framework/HTabWidget.h"
#include "framework/IconSet.h"
#include "framework/TerminationSignal.h"
#include "framework/UserMessage.h"
#include "verification/ExcelHandler.h"
#include "verification/ModelProtocols.h"
#include "verification/ModelVrConfig.h"
#include "verification/ModelVrDevice.h"
#include "verification/ModelVrResult.h"
#include "verification/TabVrDisplay.h"
#include "verification/TabVrProtocols.h"
#include "verification/TabVrSettings.h"

#include <QPointer>
#include <QPushButton>

#include <memory>

namespace {

// Takes a pointer to member, so the text is read from GlobalTexts at the moment of the call. The
// fallback serves when there is no GlobalTexts instance.
QString text(QString GlobalTexts::*member, const QString &fallback)
{
    GlobalTexts *t = GlobalTexts::instance();
    return t ? t->*member : fallback;
}

// Compared with the mode in the device image after a successful status read; a match is what
// counts as "running" on this page.
constexpr uchar kVerificationMode = 8;

// How long closing waits for a protocol that is being written.
constexpr int kProtocolCloseWaitMs = 5000;

// Copies value, state and unit. The cell's tip is not touched and stays as reset() left it.
void takeArchiveCell(VrResultCell &cell, const ArchiveTransferCell &from)
{
    cell.value = from.value;
    cell.state = uchar(from.state);
    cell.unit = from.unit;
}

// A verification reading of the calibrator's archive as a stored point.
void addArchivePoint(const ArchiveTransferPoint &from)
{
    ModelVrResult *points = ModelVrResult::instance();
    if (!points)
        return;
    VrResultPoint p;
    p.reset();
    takeArchiveCell(p.cells[VrResultPoint::ColError], from.error);
    takeArchiveCell(p.cells[VrResultPoint::ColTolerance], from.errorLimit);
    takeArchiveCell(p.cells[VrResultPoint::ColEtalon], from.reference);
    takeArchiveCell(p.cells[VrResultPoint::ColSignal], from.signal);
    // The archive reading fills four columns. These three get value 0, state 0 and no unit
    // explicitly, so they do not depend on what reset() leaves in them.
    for (int c : {int(VrResultPoint::ColUncertainty), int(VrResultPoint::ColSdSignal),
                  int(VrResultPoint::ColSdEtalon)}) {
        VrResultCell &cell = p.cells[size_t(c)];
        cell.value = 0;
        cell.state = 0;
        cell.unit.clear();
    }
    // Has to come after the cells are filled, since it works on the point as it stands, and before
    // addPoint() hands the point to the list.
    p.evaluate();
    points->addPoint(p);
}

// Points taken since the last protocol that held them all are asked for before a close
// drops them, as "Удалить все точки" asks; a terminate request says the loss on standard error.
void askBeforePointsGo(MainWindow *window, ExcelHandler *writer, ModelVrResult *points)
{
    // Held by shared pointers because the lambdas below run long after this function has returned,
    // and the flag must be one and the same for the reset handler, the writer handler and the
    // close question.
    auto unwritten = std::make_shared<bool>(false);
    auto seen = std::make_shared<int>(points->pointCount());
    // Compares the count at each model reset with the previous one. Going from 3 to 4 points sets
    // the flag; going from 4 to 2 leaves it as it was, because the remaining points may still be
    // unwritten; reaching 0 clears it, as nothing is left to lose. A reset with an unchanged
    // count, such as 4 to 4, changes nothing either.
    QObject::connect(points, &QAbstractItemModel::modelReset, window, [points, unwritten, seen] {
        const int count = points->pointCount();
        if (count > *seen)
            *unwritten = true;
        else if (count == 0)
            *unwritten = false;
        *seen = count;
    });
    // A failed run, or a run of a kind other than 0, says nothing about the points being on paper,
    // so the flag stays set. Kind 0 is the run that the live display's protocol button starts.
    QObject::connect(writer, &ExcelHandler::signalFinished, window, [writer, points, unwritten](int result) {
        if (result != ExcelHandler::ResultOk || writer->runKind() != 0)
            return;
        // One unselected point is enough to keep the flag: with 5 points of which 4 are selected,
        // the protocol lacks one and closing must still ask.
        for (int i = 0; i < points->pointCount(); ++i) {
            if (!points->point(i).selected)
                return;
        }
        *unwritten = false;
    });
    // The window keeps the question for its whole life, so the model is watched through a
    // QPointer, which reads as null once the model is deleted.
    QPointer<ModelVrResult> model(points);
    window->addCloseQuestion([model, unwritten] {
        // True lets the close go on, false keeps the program open. With no model, no unwritten
        // points or an empty list there is nothing to ask.
        if (!model || !*unwritten || model->pointCount() == 0)
            return true;
        const int count = model->pointCount();
        // A terminate request, before the question or while it is open, asks nothing.
        if (!TerminationSignal::requested()) {
            const bool remove = TabVrDisplay::askRemove(
                QObject::tr("Точки поверки (%1) не записаны в протокол. Удалить их и закрыть программу?")
                    .arg(count));
            // Agreement closes at once. A refusal is honoured unless a terminate request arrived
            // while the question was open; in that case control falls through to the message and
            // the close goes on.
            if (remove || !TerminationSignal::requested())
                return remove;
        }
        UserMessage::show(
            QObject::tr("Точки поверки (%1) не записаны в протокол: с завершением программы они удалены.")
                .arg(count));
        return true;
    });
}

// The verification pages, models and the protocol writer in their places of the start.
} // namespace

void TabVerification::registerInMainWindow()
{
    // The order inside matters: the models are created first because the lines after them use
    // instance() of the device model without a check. The Configurator is used unchecked too, so
    // it must exist before this stage runs.
    MainWindow::setStageHook(MainWindow::StageVerificationModels, [](MainWindow *w) {
        ModelVrConfig::create(w);
        ModelVrDevice::create(w);
        ModelVrResult::create(w);
        ModelVrDevice::instance()->attachDriver(ModbusHandler::instance());
        Configurator *conf = Configurator::instance();
        // The hook can outlive the configuration model, so it captures a QPointer and exchanges
        // nothing once the model is gone.
        QPointer<ModelVrConfig> config(ModelVrConfig::instance());
        conf->setHook(Configurator::VerificationConfig, [config](ConfiguratorBackend *backend) {
            if (config)
                config->exchangeConf(backend);
        });
        conf->setHook(Configurator::VerificationDevice, ModelVrDevice::instance());
        // The first function reads a view flag, the second sets it, and both must keep the same
        // numbering: 0 for template markers, 1 for the SD fields, another value for the
        // uncertainty field. Without a configuration model a flag reads as off and setting it does
        // nothing.
        HMenuBar::setVerificationViewFlags({[](int flag) {
                                                ModelVrConfig *c = ModelVrConfig::instance();
                                                if (!c)
                                                    return false;
                                                return flag == 0   ? c->showTemplateMarkers()
                                                       : flag == 1 ? c->showSdFields()
                                                                   : c->showUncertaintyField();
                                            },
                                            [](int flag, bool on) {
                                                ModelVrConfig *c = ModelVrConfig::instance();
                                                if (!c)
                                                    return;
                                                if (flag == 0)
                                                    c->setShowTemplateMarkers(on);
                                                else if (flag == 1)
                                                    c->setShowSdFields(on);
                                                else
                                                    c->setShowUncertaintyField(on);
                                            }});
        // Three hooks for the archive, in this order: whether a verification is running, how to
        // store a reading as a point, and how to bring up the point list. The 9 in the last one is
        // the tab id that TabVrDisplay passes to its base class.
        ModelArchive::setVerificationHooks({[]() {
                                                ModelVrDevice *d = ModelVrDevice::instance();
                                                return d && d->isRunning();
                                            },
                                            addArchivePoint,
                                            []() {
                                                if (MainWindow *m = MainWindow::instance())
                                                    m->showTab(9);
                                            }});
    });
    // Starting measurement or reproduction ends a running verification first.
    TabDisplay::setModeStartHook([] {
        if (ModelVrDevice *device = ModelVrDevice::instance())
            device->setRunning(false);
    });
    MainWindow::setStageHook(MainWindow::StageProtocolList, [](MainWindow *w) { ModelProtocols::create(w); });
    // The writer is created before it is connected, and askBeforePointsGo() needs both the writer
    // and the result model. If the result model does not exist by this stage, closing asks nothing
    // about points.
    MainWindow::setStageHook(MainWindow::StageProtocolWriter, [](MainWindow *w) {
        ExcelHandler::create(w);
        QObject::connect(w, &MainWindow::signalResize, ExcelHandler::instance(), &ExcelHandler::onResize);
        if (ModelVrResult *points = ModelVrResult::instance())
            askBeforePointsGo(w, ExcelHandler::instance(), points);
    });
    // finishRun() gets up to 5000 ms. The message appears when it returns false, and is skipped
    // when the window has no status bar.
    MainWindow::setStageHook(MainWindow::StageClosing, [](MainWindow *w) {
        ExcelHandler *writer = ExcelHandler::instance();
        if (writer && !writer->finishRun(kProtocolCloseWaitMs) && w->hStatusBar())
            w->hStatusBar()->showMessage(
                QObject::tr("Протокол ещё записывается: программа закроется после записи"));
    });
    MainWindow::setPageFactory(MainWindow::PageVerification,
                               [](QWidget *parent) -> Tab * { return new TabVerification(parent); });
    // The cast gives null for a page of another class, so such a page, like an unknown sub-page
    // id, is answered with false.
    MainWindow::setSubPageHandler([](Tab *page, uchar tabId) {
        auto *verification = qobject_cast<TabVerification *>(page);
        return verification && verification->showSubTab(tabId);
    });
}

TabVerification::TabVerification(QWidget *parent) : Tab(tr("Поверка"), 6, parent)
{
    static const QString start = QStringLiteral("Старт");
    static const QString read = QStringLiteral("Считать");
    static const QString write = QStringLiteral("Записать");
    IconSet *icons = IconSet::instance();

    createButtonBar();
    setLayoutTarget(buttonBar());
    // The slot is named by a SLOT string, so renaming onButtonPressed() would not be caught by the
    // compiler. The receiver is cleared again after the three buttons so that what is added later
    // is not tied to this slot.
    setLayoutReceiver(this, QString::fromLatin1(SLOT(onButtonPressed())));
    // The ids are the cases of onButtonPressed(). Id 1 is not given here: the start button takes
    // it from setRunState() while the verification runs.
    m_startButton = addButton(text(&GlobalTexts::strStart, start), 0);
    m_readButton = addButton(text(&GlobalTexts::strRead, read), 2);
    m_writeButton = addButton(text(&GlobalTexts::strWrite, write), 3);
    if (icons) {
        m_readButton->setIcon(icons->iconRead);
        m_writeButton->setIcon(icons->iconWrite);
    }
    setLayoutReceiver(nullptr, QString());
    addSpacer(QSizePolicy::Expanding);

    m_tabs = new HTabWidget(contentWidget());
    m_settings = new TabVrSettings(m_tabs);
    m_display = new TabVrDisplay(m_tabs);
    m_protocols = new TabVrProtocols(m_tabs);
    m_tabs->addTab(m_settings);
    m_tabs->addTab(m_display);
    m_tabs->addTab(m_protocols);
    // The sub-pages moved the layout builder to their own areas.
    setLayoutTarget(contentWidget());
    addWidget(m_tabs);

    if (ModbusHandler *driver = ModbusHandler::instance())
        connect(driver, &ModbusHandler::signalActionFinished, this, &TabVerification::onActionFinished);
    connect(m_settings, &TabVrSettings::signalChanged, this, &TabVerification::onChanged);

    // Must follow the creation of the buttons and sub-pages, because it reaches m_display through
    // onChanged() and m_tabs through updateView().
    setRunState(false);
    // Only a status read that finds the verification running enables the two pages.
    m_settings->setEnabled(false);
    m_display->setEnabled(false);
}

void TabVerification::updateView()
{
    fitButtonToText(m_startButton);
    fitButtonToText(m_readButton);
    fitButtonToText(m_writeButton);
    m_tabs->updateViews();
}

// Starting needs just a connection, while reading and writing the setup also need a running
// verification, so a new connection alone leaves those two buttons disabled.
void TabVerification::setConnected(bool connected)
{
    m_startButton->setEnabled(connected);
    m_readButton->setEnabled(connected && m_running);
    m_writeButton->setEnabled(connected && m_running);
    m_settings->setConnected(connected);
    m_display->setConnected(connected);
}

bool TabVerification::showSubTab(uchar id)
{
    Tab *page = m_tabs->tab(id);
    if (!page)
        return false;
    m_tabs->setCurrentWidget(page);
    return true;
}

// Sends the request for the pressed button. The start button's look does not change here but when
// a status read confirms the mode. Without a driver the press is ignored.
void TabVerification::onButtonPressed()
{
    auto *button = qobject_cast<HButton *>(sender());
    ModbusHandler *driver = ModbusHandler::instance();
    if (!button || !driver)
        return;
    switch (button->id()) {
    case 0:
        driver->requestAction(ModbusHandler::actVerificationStart);
        // Marks the run as this page's own, so the status read does not stop it, and arms the
        // question about old points, which waits until the mode is confirmed.
        m_startedHere = true;
        m_askClearPoints = true;
        break;
    case 1:
        driver->requestAction(ModbusHandler::actStop);
        // With this cleared, a later status read that still finds the verification running
        // requests the stop again.
        m_startedHere = false;
        m_askClearPoints = false;
        break;
    case 2:
        driver->requestAction(ModbusHandler::actVerificationRead);
        break;
    case 3:
        driver->requestAction(ModbusHandler::actVerificationWrite);
        break;
    default:
        break;
    }
}

// Receives the result of driver actions, including those this page did not request, and ignores
// the ones not listed.
void TabVerification::onActionFinished(int act, int result)
{
    ModbusHandler *driver = ModbusHandler::instance();
    switch (act) {
    case ModbusHandler::actConnect:
    case ModbusHandler::actDisconnect:
        if (ModelVrDevice *device = ModelVrDevice::instance())
            device->rebuildRows();
        if (ModelVrConfig *config = ModelVrConfig::instance())
            config->rebuildRows();
        onChanged(false);
        break;
    case ModbusHandler::actReadStatus: {
        if (result != ModbusHandler::resultOk) {
            setRunState(false);
            break;
        }
        DeviceNavu *image = DeviceNavu::instance();
        const bool running = image && image->mode() == kVerificationMode;
        // Comes before the clear question on purpose: when the mode is not 8, it resets
        // m_askClearPoints, so a start that did not take effect asks nothing about the points.
        setRunState(running);
        m_settings->setEnabled(running);
        m_display->setEnabled(running);
        // m_startedHere is false until Start is pressed, so a calibrator found already in
        // verification mode is told to leave it.
        if (running && !m_startedHere && driver)
            driver->requestAction(ModbusHandler::actStop); // not started from this page
        if (m_askClearPoints) {
            // Reset before the question opens, so a status read handled while the question is
            // still on screen does not ask a second time.
            m_askClearPoints = false;
            ModelVrResult *points = ModelVrResult::instance();
            if (points && points->pointCount() > 0) {
                if (askToDrop(nullptr, tr("Очистить список результатов повекри?"),
                              text(&GlobalTexts::strClear, QStringLiteral("Очистить")),
                              text(&GlobalTexts::strKeep, QStringLiteral("Оставить"))))
                    points->clear();
            }
        }
        break;
    }
    case ModbusHandler::actVerificationRead:
        if (result != ModbusHandler::resultOk)
            UserMessage::post(tr("Ошибка чтения параметров!"));
        onChanged(false);
        // The driver is told after the page has dealt with the result, on failure as well as on
        // success.
        if (driver)
            driver->actionDone(act);
        break;
    case ModbusHandler::actVerificationWrite:
        // One box for the write, naming where it stopped (its channel settings write says nothing).
        if (result != ModbusHandler::resultOk)
            UserMessage::post(tr("Ошибка записи параметров!") + ModelControl::stoppedWriteText(driver));
        if (driver)
            driver->actionDone(act);
        break;
    default:
        break;
    }
}

// True means the settings were edited: the write button is highlighted and the live display is
// locked. False undoes both.
void TabVerification::onChanged(bool state)
{
    m_writeButton->setHighlighted(state);
    m_display->onConfigurationChanged(state);
}

void TabVerification::setRunState(bool running)
{
    m_running = running;
    IconSet *icons = IconSet::instance();
    if (running) {
        // Changing the id together with the text is what turns the next press into a stop (1) or a
        // start (0).
        m_startButton->setIdAndText(1, text(&GlobalTexts::strStop, QStringLiteral("Стоп")));
        if (icons)
            m_startButton->setIcon(icons->iconStop);
    } else {
        m_startButton->setIdAndText(0, text(&GlobalTexts::strStart, QStringLiteral("Старт")));
        if (icons)
            m_startButton->setIcon(icons->iconStart);
        // A stop or failed status read also drops the pending clear question and the edited mark.
        m_askClearPoints = false;
        onChanged(false);
    }
    m_readButton->setEnabled(running);
    m_writeButton->setEnabled(running);
    if (ModelVrDevice *device = ModelVrDevice::instance())
        device->setRunning(running);
    if (ModelVrResult *points = ModelVrResult::instance())
        points->connectMeasure(running);
    // Comes last because the start button's text has just changed and its width must be fitted
    // again.
    updateView();
}
