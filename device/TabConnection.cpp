/*
 * Lets the user set up the link to the calibrator and open or close it, and shows the device
 * information. Edited fields go to Settings, which applies them, while connecting and
 * disconnecting are requests to ModbusHandler. Its finish signal then switches the connect button
 * and locks or frees the fields. One button serves both directions: its id, 0 or 1, decides what
 * the next press asks for.
 */
#include "device/TabConnection.h"

#include "device/DeviceNavu.h"
#include "device/ModbusHandler.h"
#include "device/ModelInfo.h"
#include "framework/GlobalTexts.h"
#include "framework/HButton.h"
#include "framework/HTableView.h"
#include "framework/IconSet.h"
#include "framework/PrField.h"
#include "framework/Settings.h"
#include "framework/UserMessage.h"

TabConnection::TabConnection(QWidget *parent) : Tab(tr("Установка связи"), 1, parent)
{
    GlobalTexts *t = GlobalTexts::instance();
    Settings *s = Settings::instance();
    createButtonBar();
    setLayoutTarget(buttonBar());
    m_connect = addButton(t->strConnect, 0, this, SLOT(onButtonPressed()));
    m_mode = addField(s->prModbusMode, this, SLOT(onModbusModeChanged()));
    // The fields added from here until the receiver is reset name no slot of their own and report
    // to this one. The mode field has its own slot, because it also changes which fields are
    // visible.
    setLayoutReceiver(this, QString::fromLatin1(SLOT(onServerSettingsChange())));
    m_port = addField(s->prModbusRtuPort);
    m_baud = addField(s->prModbusRtuBaud);
    m_parity = addField(s->prModbusRtuPary);
    m_stopBits = addField(s->prModbusRtuStop);
    m_ip = addField(s->prModbusTcpIp);
    m_tcpPort = addField(s->prModbusTcpPort);
    setLayoutReceiver(nullptr, QString());
    m_update = addButton(t->strUpdatePorts, 2, this, SLOT(onButtonPressed()));
    IconSet *icons = IconSet::instance();
    m_connect->setIcon(icons->iconConnect);
    m_update->setIcon(icons->iconUpdate);
    addSpacer(QSizePolicy::Expanding);

    setLayoutTarget(contentWidget());
    m_info = addTable(ModelInfo::instance());
    m_info->setEditTriggers(QAbstractItemView::NoEditTriggers);

    // Called by hand so that the visible fields and the applied settings match the stored mode
    // before the user changes anything.
    onModbusModeChanged();

    if (ModbusHandler *driver = ModbusHandler::instance())
        connect(driver, &ModbusHandler::signalActionFinished, this, &TabConnection::onActionFinished);
    connect(s, &Settings::signalPortsUpdate, this, &TabConnection::onPortsListUpdated);
}

// The fields that are sized and locked together; one left out here would stay editable during a
// connection.
QList<PrField *> TabConnection::fields() const
{
    return {m_mode, m_port, m_baud, m_parity, m_stopBits, m_ip, m_tcpPort};
}

void TabConnection::updateView()
{
    fitIconButtonToText(m_connect);
    fitIconButtonToText(m_update);
    for (PrField *f : fields())
        setControlHeight(f);
}

void TabConnection::onButtonPressed()
{
    auto *button = qobject_cast<HButton *>(sender());
    ModbusHandler *driver = ModbusHandler::instance();
    if (!button)
        return;
    switch (button->id()) {
    case 0:
        // The port check comes first: when it fails, no settings are applied and no request is
        // made.
        if (Settings::instance()->checkPortSelected() && driver) {
            // The driver takes what the page shows, whatever it was given before.
            Settings::instance()->applyConnectionSettings();
            driver->requestAction(ModbusHandler::actConnect);
        }
        break;
    case 1:
        if (driver)
            driver->requestAction(ModbusHandler::actDisconnect);
        break;
    case 2:
        Settings::instance()->updatePorts();
        break;
    default:
        break;
    }
}

// The button follows the device's real state and not the result: if a disconnect fails and the
// device is still connected, the button keeps id 1 and the fields stay locked.
void TabConnection::onActionFinished(int act, int result)
{
    if (act == ModbusHandler::actConnect || act == ModbusHandler::actDisconnect) {
        DeviceNavu *d = DeviceNavu::instance();
        const bool connected = d && d->isConnected();
        IconSet *icons = IconSet::instance();
        if (connected) {
            m_connect->setIdAndText(1, GlobalTexts::instance()->strDisconnect);
            m_connect->setIcon(icons->iconDisconnect);
        } else {
            m_connect->setIdAndText(0, GlobalTexts::instance()->strConnect);
            m_connect->setIcon(icons->iconConnect);
        }
        m_update->setEnabled(!connected);
        for (PrField *f : fields())
            f->setEnabled(!connected);
        if (result != 0)
            UserMessage::post(tr("Ошибка подключения"));
    } else if (act == ModbusHandler::actReadInfo) {
        if (ModelInfo *info = ModelInfo::instance())
            info->refresh();
    }
}

// Mode 1 shows the serial port and its update button, mode 0 the address and TCP port. The speed,
// parity and stop bit fields stay hidden in both, though they still belong to fields().
void TabConnection::onModbusModeChanged()
{
    Settings *s = Settings::instance();
    const int mode = s->prModbusMode->value();
    // The ports are listed afresh on each switch to serial, as they may have changed since.
    if (mode == 1)
        s->updatePorts();
    m_update->setVisible(mode == 1);
    m_port->setVisible(mode == 1);
    m_ip->setVisible(mode == 0);
    m_tcpPort->setVisible(mode == 0);
    m_baud->setVisible(false);
    m_parity->setVisible(false);
    m_stopBits->setVisible(false);
    s->applyConnectionSettings();
}

void TabConnection::onServerSettingsChange()
{
    Settings::instance()->applyConnectionSettings();
}

// Tied to the signal of Settings and not to the button, so that an update started elsewhere
// reaches the field as well.
void TabConnection::onPortsListUpdated()
{
    m_port->refresh();
    m_port->update();
}
