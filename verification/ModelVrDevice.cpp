#include "verification/ModelVrDevice.h"

#include "framework/HParameter.h"

#include <cmath>

namespace {
ModelVrDevice *g_instance = nullptr;
}

ModelVrDevice::ModelVrDevice(QObject *parent) : HParameterTableModel(parent)
{
    columns = 4;
}

ModelVrDevice::~ModelVrDevice()
{
    if (g_instance == this)
        g_instance = nullptr;
    qDeleteAll(m_owned);
}

void ModelVrDevice::create(QObject *parent)
{
    g_instance = new ModelVrDevice(parent);
}
ModelVrDevice *ModelVrDevice::instance()
{
    return g_instance;
}
QVariant ModelVrDevice::data(const QModelIndex &index, int role) const
{
    return HParameterTableModel::data(index, role);
}
Qt::ItemFlags ModelVrDevice::flags(const QModelIndex &index) const
{
    return HParameterTableModel::flags(index);
}
bool ModelVrDevice::setData(const QModelIndex &, const QVariant &, int)
{
    return false;
}
QString ModelVrDevice::configName() const
{
    return QString();
}
void ModelVrDevice::exchangeSettings(ConfiguratorBackend *) {}
void ModelVrDevice::rebuild() {}
void ModelVrDevice::rebuildRows() {}
void ModelVrDevice::setRunning(bool running)
{
    m_running = running;
}
uchar ModelVrDevice::etalonSource() const
{
    return m_kind == 3 ? 3 : m_referenceSource;
}
bool ModelVrDevice::readRegisters()
{
    return false;
}
void ModelVrDevice::writeRegisters() {}
void ModelVrDevice::attachDriver(ModbusHandler *) {}
long double ModelVrDevice::tolerance(double) const
{
    return std::nanl("");
}
long double ModelVrDevice::tolerancePercent(double) const
{
    return std::nanl("");
}
long double ModelVrDevice::errorPercent(double) const
{
    return std::nanl("");
}
VrDeviceEntry *ModelVrDevice::findEntry(HParameter *)
{
    return nullptr;
}
RegisterBlock *ModelVrDevice::block() const
{
    return nullptr;
}
void ModelVrDevice::setEntryVisible(HParameter *, bool) {}
void ModelVrDevice::addEntry(HParameter *, const QString &, const QString &, uchar) {}
void ModelVrDevice::addChannelEntries(const QList<HParameter *> &) {}
