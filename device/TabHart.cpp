/*
 * Switches the HART mode on and off through ModbusHandler and turns the exchange into log lines. A
 * press only sends a request; the button changes when a later status reading shows that the mode
 * has really changed. Log lines leave as signals with a kind, so the page doesn't need to know the
 * type of the log widget it hosts.
 */
#include "device/TabHart.h"

#include "device/DeviceNavu.h"
#include "device/HartProgramProcess.h"
#include "device/HartResender.h"
#include "device/ModbusHandler.h"
#include "framework/GlobalTexts.h"
#include "framework/HButton.h"
#include "framework/HWidgetHeader.h"
#include "framework/IconSet.h"
#include "framework/PrField.h"
#include "framework/Settings.h"
#include "framework/UserMessage.h"

#include <QTextDocument>

TabHart::TabHart(QWidget *log, QWidget *parent) : Tab(tr("HART"), 2, parent)
{
    createButtonBar();
    setLayoutTarget(buttonBar());
    m_startButton = addButton(QString(), 0, this, SLOT(onButtonPressed()));
    if (Settings *settings = Settings::instance()) {
        // The field exists only if Settings provides the parameter, so later uses test for null.
        // It starts hidden, and nothing in this class shows it.
        if (settings->hartPort) {
            m_portField = addField(settings->hartPort);
            m_portField->hide();
        }
        connect(settings, &Settings::signalPortsUpdate, this, &TabHart::onPortsListUpdated);
    }
    addSpacer(QSizePolicy::Expanding);
    m_clearButton = addButton(tr("Очистить"), 2, this, SLOT(onButtonPressed()));
    if (IconSet *icons = IconSet::instance())
        m_clearButton->setIcon(icons->iconCross);

    setLayoutTarget(contentWidget());
    m_header = new HWidgetHeader(tr("Журнал обмена по HART"), contentWidget());
    // Reparenting gives the log to the header, which deletes it with itself, so the caller must
    // not delete it afterwards. A null log leaves the header without a widget.
    if (log) {
        log->setParent(m_header);
        m_header->setWidget(log);
    }
    addWidget(m_header);

    // Gives the start button its first id, text and icon. onActionFinished() would not do it,
    // since it acts only on a change and m_modeActive is already false.
    setModeActive(false);
    if (ModbusHandler *driver = ModbusHandler::instance()) {
        connect(driver, &ModbusHandler::signalActionFinished, this, &TabHart::onActionFinished);
        connect(driver, &ModbusHandler::signalHartDisplay, this, &TabHart::onDisplayTextAdd);
    }
    if (HartResender *bridge = HartResender::instance())
        connect(bridge->process(), &HartProgramProcess::signalLeavingMessage, this,
                &TabHart::onLeavingMessage);
}

// The id set here decides the next press: 1 asks for a stop, 0 for a start. The captions differ in
// width, so updateView() has to follow.
void TabHart::setModeActive(bool on)
{
    m_modeActive = on;
    if (m_portField)
        m_portField->setEnabled(!on);
    const GlobalTexts *texts = GlobalTexts::instance();
    const IconSet *icons = IconSet::instance();
    if (on) {
        m_startButton->setIdAndText(1, texts ? texts->strStop : tr("Стоп"));
        if (icons)
            m_startButton->setIcon(icons->iconStop);
    } else {
        m_startButton->setIdAndText(0, texts ? texts->strStart : tr("Старт"));
        if (icons)
            m_startButton->setIcon(icons->iconStart);
    }
    updateView();
}

void TabHart::onButtonPressed()
{
    auto *button = qobject_cast<HButton *>(sender());
    if (!button)
        return;
    ModbusHandler *driver = ModbusHandler::instance();
    switch (button->id()) {
    case 0:
        if (driver)
            driver->requestAction(ModbusHandler::actHartStart);
        break;
    case 1:
        if (driver)
            driver->requestAction(ModbusHandler::actHartStop);
        break;
    case 2:
        emit signalLogClear();
        break;
    default:
        break;
    }
}

// Active needs a successful reading, device mode 7 and an active bridge together; mode 7 with an
// idle bridge still shows as stopped. A failed reading counts as inactive.
void TabHart::onActionFinished(int act, int result)
{
    if (act != ModbusHandler::actReadStatus)
        return;
    bool active = false;
    if (result == 0) {
        const DeviceNavu *device = DeviceNavu::instance();
        const HartResender *bridge = HartResender::instance();
        active = device && device->mode() == 7 && bridge && bridge->isActive();
    }
    // Status readings can repeat, so the button is touched only when the state differs.
    if (active != m_modeActive)
        setModeActive(active);
}

// The bytes 0A and FF become the line "0x0AFF". Mode 0 is logged as sent, 1 as received and any
// other value as information.
void TabHart::onDisplayTextAdd(uchar mode, QByteArray data)
{
    if (data.isEmpty())
        return;
    const QString text = QStringLiteral("0x") + QString::fromLatin1(data.toHex().toUpper());
    const int kind = mode == 0 ? LogSent : mode == 1 ? LogReceived : LogInfo;
    emit signalLogAppend(kind, text);
}

// What the configurator's leaving ended or could not end: in the log, and in a box the
// user closes (an output left fixed is no note to miss).
void TabHart::onLeavingMessage(const QString &text)
{
    // Each line becomes its own log entry and empty ones are dropped: "A\n\nB" gives two entries.
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        emit signalLogAppend(LogInfo, line);
    // Text that Qt could take for markup is escaped first, so that the box shows its characters as
    // they are.
    UserMessage::post(Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text) : text);
}

void TabHart::onPortsListUpdated()
{
    if (!m_portField)
        return;
    m_portField->refresh();
    m_portField->update();
}

void TabHart::updateView()
{
    if (m_startButton)
        fitIconButtonToText(m_startButton);
    if (m_clearButton)
        fitIconButtonToText(m_clearButton);
    if (m_portField)
        setControlHeight(m_portField);
}
