#include "verification/ModelVrConfig.h"

#include "framework/HParameter.h"
#include "metrology/UndefConfig.h"

#include <cmath>

namespace {
ModelVrConfig *g_instance = nullptr;
}

ModelVrConfig::ModelVrConfig(QObject *parent) : HParameterTableModel(parent)
{
    columns = 4;
    m_undef = new UndefConfig();
}

ModelVrConfig::~ModelVrConfig()
{
    if (g_instance == this)
        g_instance = nullptr;
    qDeleteAll(m_owned);
    delete m_undef;
}

void ModelVrConfig::create(QObject *parent)
{
    if (!g_instance)
        g_instance = new ModelVrConfig(parent);
}

ModelVrConfig *ModelVrConfig::instance()
{
    return g_instance;
}

QVariant ModelVrConfig::data(const QModelIndex &index, int role) const
{
    return HParameterTableModel::data(index, role);
}
Qt::ItemFlags ModelVrConfig::flags(const QModelIndex &index) const
{
    return HParameterTableModel::flags(index);
}
bool ModelVrConfig::setData(const QModelIndex &, const QVariant &, int)
{
    return false;
}
QString ModelVrConfig::configName() const
{
    return QString();
}
void ModelVrConfig::exchangeSettings(ConfiguratorBackend *) {}
void ModelVrConfig::exchangeConf(ConfiguratorBackend *) {}
QStringList ModelVrConfig::filterItems() const
{
    return {};
}
void ModelVrConfig::setFilter(const QString &text)
{
    m_filter = text;
}
void ModelVrConfig::rebuildRows() {}
void ModelVrConfig::applySetup() {}
bool ModelVrConfig::applyErrorMode()
{
    return false;
}
bool ModelVrConfig::checkErrorMode()
{
    return false;
}
VrConfigEntry *ModelVrConfig::findEntry(HParameter *)
{
    return nullptr;
}
double ModelVrConfig::pointUncertainty(double, double, double, double, QString &)
{
    return std::nan("");
}
void ModelVrConfig::setShowTemplateMarkers(bool on)
{
    m_showTemplateMarkers = on;
}
void ModelVrConfig::setShowSdFields(bool on)
{
    m_showSdFields = on;
}
void ModelVrConfig::setShowUncertaintyField(bool on)
{
    m_showUncertaintyField = on;
}
bool ModelVrConfig::setParameterText(HParameter *, const QString &)
{
    return false;
}
void ModelVrConfig::addEntry(HParameter *, const QString &, const QString &, bool, const QString *) {}
void ModelVrConfig::setEntryVisible(HParameter *, bool) {}
