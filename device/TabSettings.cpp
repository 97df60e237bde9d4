/*
 * Builds the settings page and turns its button presses into driver actions. A press is mapped by
 * button id to one ModbusHandler request; the outcome arrives separately through
 * signalActionFinished, where the registers are taken into ModelSettings or the clock display is
 * refreshed. That signal also reports actions these buttons do not request, such as a status read,
 * so the page follows those too. The highlight on the write button marks table edits made since a
 * settings read or write last finished.
 */
#include "device/TabSettings.h"

#include "device/DeviceNavu.h"
#include "device/ModbusHandler.h"
#include "device/ModelSettings.h"
#include "framework/GlobalTexts.h"
#include "framework/HButton.h"
#include "framework/HTableEditItem.h"
#include "framework/HTableView.h"
#include "framework/IconSet.h"
#include "framework/PrField.h"
#include "framework/Settings.h"
#include "framework/UserMessage.h"
#include "framework/ValueText.h"

#include <QHBoxLayout>
#include <QLabel>

TabSettings::TabSettings(QWidget *parent) : Tab(tr("Параметры"), 0, parent)
{
    GlobalTexts *t = GlobalTexts::instance();
    createButtonBar();
    setLayoutTarget(buttonBar());
    // The second argument is the id that onButtonPressed() switches on: 0 and 1 here, 2 to 4 for
    // the clock buttons below. A changed id has to be changed in both places.
    m_read = addButton(t->strRead, 0, this, SLOT(onButtonPressed()));
    m_write = addButton(t->strWrite, 1, this, SLOT(onButtonPressed()));
    addSpacer(QSizePolicy::Expanding);
    IconSet *icons = IconSet::instance();
    m_read->setIcon(icons->iconRead);
    m_write->setIcon(icons->iconWrite);

    setLayoutTarget(contentWidget());
    m_table = addTable(ModelSettings::instance());
    auto *delegate = new HTableEditItem(m_table);
    // Only column 1 gets the editing delegate; its signalChange, connected at the end of the
    // constructor, is what leads to onItemChange().
    m_table->setItemDelegateForColumn(1, delegate);

    auto *row = new QWidget(contentWidget());
    row->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(10);
    setLayoutTarget(row);
    // Without Settings there is no clock field and m_clockField stays null, which is why every
    // later use of it is checked.
    if (Settings *s = Settings::instance())
        m_clockField = addField(s->deviceDateTime, nullptr, nullptr);
    m_readTime = addButton(tr("Считать время"), 2, this, SLOT(onButtonPressed()));
    m_writeTime = addButton(tr("Записать время"), 3, this, SLOT(onButtonPressed()));
    m_writePcTime = addButton(tr("Записать время ПК"), 4, this, SLOT(onButtonPressed()));
    m_clockLabel = new QLabel(row);
    addWidget(m_clockLabel);

    setLayoutTarget(contentWidget());
    addWidget(row);

    // The driver has to exist before this page is built: the connection is tried only here, and
    // without it no result would reach the page.
    if (ModbusHandler *driver = ModbusHandler::instance())
        connect(driver, &ModbusHandler::signalActionFinished, this, &TabSettings::onActionFinished);
    connect(delegate, &HTableEditItem::signalChange, this, &TabSettings::onItemChange);
}

void TabSettings::updateView()
{
    for (HButton *b : {m_read, m_write, m_readTime, m_writeTime, m_writePcTime})
        fitIconButtonToText(b);
    if (m_clockField)
        setControlHeight(m_clockField);
}

void TabSettings::onButtonPressed()
{
    // sender() is set only while a signal is being delivered, so a direct call of this slot does
    // nothing.
    auto *button = qobject_cast<HButton *>(sender());
    ModbusHandler *driver = ModbusHandler::instance();
    if (!button || !driver)
        return;
    switch (button->id()) {
    case 0:
        driver->requestAction(ModbusHandler::actReadSettings);
        break;
    case 1:
        // The edited values go into the registers before the write is requested, so that the
        // request finds them there.
        if (ModelSettings *model = ModelSettings::instance())
            model->writeToRegisters();
        driver->requestAction(ModbusHandler::actWriteSettings);
        break;
    case 2:
        driver->requestAction(ModbusHandler::actReadDateTime);
        break;
    case 3:
        driver->requestAction(ModbusHandler::actWriteDateTime);
        break;
    case 4:
        driver->requestAction(ModbusHandler::actWriteDateTimePc);
        break;
    default:
        break;
    }
}

void TabSettings::onActionFinished(int action, int result)
{
    switch (action) {
    case ModbusHandler::actReadStatus:
        if (DeviceNavu *d = DeviceNavu::instance()) {
            const quint16 mode = d->mode();
            // Device modes 5 and 6 lock the whole page, and any other mode unlocks it again at the
            // next status read: 5 disables, 4 enables.
            setEnabled(mode != 5 && mode != 6);
        }
        break;
    case ModbusHandler::actReadMainSettings:
    case ModbusHandler::actReadSettings:
        if (result != 0)
            UserMessage::post(tr("Ошибка чтения параметров!"));
        if (ModelSettings *model = ModelSettings::instance()) {
            model->readFromRegisters();
            model->rebuildRows();
        }
        m_write->setHighlighted(false);
        break;
    case ModbusHandler::actWriteSettings:
        if (result != 0) {
            ModbusHandler *driver = ModbusHandler::instance();
            UserMessage::post(tr("Ошибка записи параметров!") +
                              (driver ? ModbusHandler::unwrittenText(driver->unwritten()) : QString()));
        }
        m_write->setHighlighted(false);
        break;
    case ModbusHandler::actReadDateTime:
        // After a failed read the field and the label keep what they showed before, so no
        // difference is worked out from a time that was not read.
        if (result != 0) {
            UserMessage::post(tr("Ошибка чтения параметров!"));
            break;
        }
        if (m_clockField)
            m_clockField->refresh();
        if (Settings *s = Settings::instance())
            m_clockLabel->setText(
                QStringLiteral("Разница во времени с ПК: %1").arg(secondsSpanText(s->deviceClockOffset())));
        break;
    case ModbusHandler::actWriteDateTime:
    case ModbusHandler::actWriteDateTimePc:
        if (result != 0)
            UserMessage::post(tr("Ошибка записи параметров!"));
        break;
    default:
        break;
    }
}

void TabSettings::onItemChange()
{
    if (ModelSettings *model = ModelSettings::instance())
        model->rebuildRows();
    m_write->setHighlighted(true);
}
