#include "verification/TabVrSettings.h"

#include "framework/ConfigPickerWidget.h"
#include "framework/HSplitter.h"
#include "framework/HTableEditItem.h"
#include "framework/HTableView.h"
#include "verification/ModelVrConfig.h"
#include "verification/ModelVrDevice.h"

#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

QWidget *column(QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *box = new QVBoxLayout(w);
    box->setSpacing(5);
    box->setContentsMargins(0, 0, 0, 0);
    return w;
}

void setupTable(HTableView *table, HTableEditItem *delegate)
{
    table->setColumnHidden(2, true);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table->setItemDelegateForColumn(1, delegate);
}

} // namespace

TabVrSettings::TabVrSettings(QWidget *parent) : Tab(tr("Параметры поверки"), 7, parent)
{
    ModelVrConfig *config = ModelVrConfig::instance();
    ModelVrDevice *device = ModelVrDevice::instance();
    if (config)
        config->applySetup();
    if (device)
        device->rebuild();

    m_configPicker = new ConfigPickerWidget(QStringLiteral("VrConfig"), config, contentWidget());
    m_configPicker->setTitle(tr("Параметры поверки"));
    m_devicePicker = new ConfigPickerWidget(QStringLiteral("VrDevice"), device, contentWidget());
    m_devicePicker->setTitle(tr("Параметры поверяемого датчика"));

    QWidget *left = column(contentWidget());
    setLayoutTarget(left);
    setLayoutReceiver(nullptr, QString());
    addWidget(m_configPicker);
    m_configTable = addTable(config);
    m_filter = new QComboBox(left);
    if (config)
        m_filter->addItems(config->filterItems());
    m_filter->setEditable(true);
    addWidget(m_filter);

    QWidget *right = column(contentWidget());
    setLayoutTarget(right);
    addWidget(m_devicePicker);
    m_deviceTable = addTable(device);

    setLayoutTarget(contentWidget());
    m_splitter = addSplitter(left, right, 1, 2);
    // Both halves start equal: the setup's names are long, the device table has room to spare.
    m_splitter->setSizes({1000, 1000});

    m_configDelegate = new HTableEditItem(m_configTable);
    m_deviceDelegate = new HTableEditItem(m_deviceTable);
    setupTable(m_configTable, m_configDelegate);
    setupTable(m_deviceTable, m_deviceDelegate);
    onViewChanged();

    if (config)
        connect(config, &ModelVrConfig::signalViewChanged, this, &TabVrSettings::onViewChanged);
    connect(m_configDelegate, &HTableEditItem::signalChange, this, &TabVrSettings::onControllConfigChanged);
    connect(m_deviceDelegate, &HTableEditItem::signalChange, this, &TabVrSettings::onControllDeviceChanged);
    connect(m_configPicker, &ConfigPickerWidget::signalChanged, this, &TabVrSettings::onPickConfig);
    connect(m_devicePicker, &ConfigPickerWidget::signalChanged, this, &TabVrSettings::onPickDevice);
    connect(m_filter, &QComboBox::currentTextChanged, this, &TabVrSettings::onFilterConfigChanged);
}

void TabVrSettings::setConnected(bool connected)
{
    contentWidget()->setEnabled(connected);
}

void TabVrSettings::onViewChanged()
{
    ModelVrConfig *config = ModelVrConfig::instance();
    const bool hidden = !(config && config->showTemplateMarkers());
    m_configTable->setColumnHidden(3, hidden);
    m_deviceTable->setColumnHidden(3, hidden);
}

void TabVrSettings::onControllConfigChanged()
{
    const int pos = m_configTable->verticalScrollBar()->value();
    if (ModelVrConfig *config = ModelVrConfig::instance())
        config->applySetup();
    m_configPicker->resetSelection();
    m_configTable->verticalScrollBar()->setValue(pos);
    emit signalChanged(true);
}

void TabVrSettings::onControllDeviceChanged()
{
    if (ModelVrDevice *device = ModelVrDevice::instance())
        device->rebuild();
    ModelVrConfig *config = ModelVrConfig::instance();
    if (config && config->checkErrorMode())
        m_configPicker->resetSelection();
    m_devicePicker->resetSelection();
    emit signalChanged(true);
}

void TabVrSettings::onPickConfig()
{
    const int pos = m_configTable->verticalScrollBar()->value();
    if (ModelVrConfig *config = ModelVrConfig::instance())
        config->applySetup();
    m_configTable->verticalScrollBar()->setValue(pos);
    m_configTable->viewport()->update();
    emit signalChanged(true);
}

void TabVrSettings::onPickDevice()
{
    if (ModelVrDevice *device = ModelVrDevice::instance())
        device->rebuild();
    if (ModelVrConfig *config = ModelVrConfig::instance())
        config->checkErrorMode();
    m_deviceTable->viewport()->update();
    emit signalChanged(true);
}

void TabVrSettings::onFilterConfigChanged(QString txtValue)
{
    if (ModelVrConfig *config = ModelVrConfig::instance())
        config->setFilter(txtValue);
}
