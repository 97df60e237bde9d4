/*
 * Builds the hexagon menu from a table pairing page ids with captions, then lets the device
 * selection decide which buttons work. Later changes arrive through setMenuEnabled, which relies
 * on the search entry being first in the table.
 */
#include "hart/pages/TabHart.h"

#include "hart/pages/ModelDevices.h"
#include "hart/ui/kit/HButton.h"

namespace NavuHart {

TabHart::TabHart(QWidget *parent) : Tab(tr("HART"), parent) {}

void TabHart::buildPage()
{
    createContent();
    createTitleBar(0, -1);
    beginHexagonRows(4);
    const struct {
        uchar id;
        QString text;
    } entries[ButtonCount] = {
        {PageSearch, tr("HART поиск\nприборов")},
        {PageInfo, tr("HART\nинформация о\nприборе")},
        {PageConfiguration, tr("HART\nпараметры")},
        {PageTrimSensor, tr("HART\nподстройка\nсенсора")},
        {PageTrimCurrent, tr("HART\nподстр.тока+\nан.вых+реле")},
        {PageAnyCommand, tr("HART\nпослать\nкоманду")},
        {PageValues, tr("HART\nзначения и\nстатусы")},
    };
    for (int i = 0; i < ButtonCount; ++i)
        m_buttons[i] = addHexagonButton(entries[i].id, entries[i].text);
    Tab::buildPage();
    const ModelDevices *devices = ModelDevices::instance();
    // A missing device list counts as no selection.
    setMenuEnabled(devices && devices->hasSelectedDevice());
}

void TabHart::setMenuEnabled(bool on)
{
    // Before buildPage the pointers are null, so an early call changes nothing.
    if (!m_buttons[0])
        return;
    for (int i = 1; i < ButtonCount; ++i)
        m_buttons[i]->setEnabled(on);
}

} // namespace NavuHart
