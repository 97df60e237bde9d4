/*
 * Holds the common entries of a calibration protocol as rows of a parameter table and exchanges
 * them with the configuration. create() makes the single instance and registers it as the
 * Configurator's hook, and the destructor undoes both before freeing the parameters. The
 * constructor builds the parameters, then the rows that point to them, then the defaults.
 * exchangeSettings stores and loads the values except the date, which starts as the current day.
 */
#include "calibration/ModelCalibProtocolCommon.h"

#include "framework/Configurator.h"
#include "framework/ConfiguratorBackend.h"
#include "framework/GlobalTexts.h"
#include "framework/StyleSet.h"

#include <QColor>
#include <QDate>
#include <QSize>

namespace {

ModelCalibProtocolCommon *s_instance = nullptr;

// Gives the address of the text inside GlobalTexts, not a copy, so GlobalTexts must outlive the
// rows using it. Without an instance the row gets no unit.
const QString *unitOf(QString GlobalTexts::*member)
{
    GlobalTexts *t = GlobalTexts::instance();
    return t ? &(t->*member) : nullptr;
}

} // namespace

void ModelCalibProtocolCommon::create(QObject *parent)
{
    // Later calls change nothing, whatever parent they pass.
    if (s_instance)
        return;
    s_instance = new ModelCalibProtocolCommon(parent);
    if (Configurator *c = Configurator::instance())
        c->setHook(Configurator::ProtocolCalibration, s_instance);
}

ModelCalibProtocolCommon *ModelCalibProtocolCommon::instance()
{
    return s_instance;
}

ModelCalibProtocolCommon::ModelCalibProtocolCommon(QObject *parent) : HParameterTableModel(parent)
{
    // Filled before the address of the list goes to the enum parameter below.
    m_accuracyIndexItems.append(EnumItem(QStringLiteral("A"), 0));
    m_accuracyIndexItems.append(EnumItem(QStringLiteral("B"), 1));
    serial = new ParameterString(tr("Серийный номер"), 15, HParameter::FlagOwnName);
    accuracyIndexParameter =
        new ParameterEnum(tr("Индекс заказа"), &m_accuracyIndexItems, HParameter::FlagOwnName);
    verifier = new ParameterString(tr("Поверитель"), 50, HParameter::FlagOwnName);
    date = new ParameterDate(tr("Дата"), HParameter::FlagOwnName);
    temperature = new ParameterDouble(tr("Температура окружающей среды"), -10, 100, HParameter::FlagOwnName);
    humidity = new ParameterDouble(tr("Относительная влажность"), 0, 100, HParameter::FlagOwnName);
    pressure = new ParameterDouble(tr("Атмосферное давление"), 0, 1000, HParameter::FlagOwnName);

    // The order is the row order, and the unit assignments by index below depend on it.
    const std::pair<HParameter *, const char *> table[] = {
        {serial, "&*prSerial"},       {accuracyIndexParameter, "&*prAccIndex"}, {verifier, "&*prVerif"},
        {date, "&*prDate"},           {temperature, "&*prConTemperature"},      {humidity, "&*prConHumidity"},
        {pressure, "&*prConPressure"}};
    QString longest;
    for (const auto &entry : table) {
        QString key;
        // The key drops the two leading characters, so "&*prSerial" becomes "prSerial"; a
        // parameter that is not editable gets an empty key.
        if (entry.first->isEditable())
            key = QString::fromLatin1(entry.second).mid(2);
        rowList.append(ParameterRow(entry.first, key));
        // Compares character counts, not drawn widths; the longest name then sets the cell size.
        if (entry.first->name().size() > longest.size())
            longest = entry.first->name();
    }
    // Rows 4, 5 and 6 are temperature, humidity and pressure; a row inserted earlier in the table
    // must shift these indexes.
    rowList[4].unit = unitOf(&GlobalTexts::unitCelsius);
    rowList[5].unit = unitOf(&GlobalTexts::unitPercent);
    rowList[6].unit = unitOf(&GlobalTexts::unitMmHg);
    setCellSize(longest, 10, 10);
    updateVisibleRows();
    setDefaults();
    // Comes last, so that filling in the defaults does not count as a user's change.
    changed = false;
}

ModelCalibProtocolCommon::~ModelCalibProtocolCommon()
{
    // The hook is cleared before the deletes, so the Configurator is not left with a model whose
    // parameters are gone.
    if (s_instance == this) {
        s_instance = nullptr;
        if (Configurator *c = Configurator::instance())
            c->clearHook(Configurator::ProtocolCalibration);
    }
    delete pressure;
    delete humidity;
    delete temperature;
    delete date;
    delete verifier;
    delete accuracyIndexParameter;
    delete serial;
}

void ModelCalibProtocolCommon::setDefaults()
{
    // The verifier is left as it is; 0 for the accuracy index is the value of item "A".
    serial->setString(QStringLiteral("0"));
    accuracyIndexParameter->setValue(0);
    date->setValue(QDate::currentDate());
    temperature->setValue(23);
    humidity->setValue(40);
    pressure->setValue(740);
}

const ParameterRow *ModelCalibProtocolCommon::rowOf(HParameter *p) const
{
    // Compares pointers, not names or values. The result points into rowList, so it must not be
    // kept across a change of that list; a parameter without a row gives nullptr.
    for (const ParameterRow &row : rowList)
        if (row.parameter == p)
            return &row;
    return nullptr;
}

void ModelCalibProtocolCommon::updateVisibleRows()
{
    // The base class rebuilds the set of shown rows; the reset around it makes attached views drop
    // their old indexes.
    beginResetModel();
    HParameterTableModel::updateVisibleRows();
    endResetModel();
}

void ModelCalibProtocolCommon::exchangeSettings(ConfiguratorBackend *backend)
{
    // The same calls serve loading and saving, with the direction set by the backend. Changing a
    // key or the group name would cut the link to values already saved.
    backend->beginGroup(QStringLiteral("PROTOCOL"));
    backend->parameter(QStringLiteral("&*prSerial"), serial);
    backend->parameter(QStringLiteral("&*prAccIndex"), accuracyIndexParameter);
    backend->parameter(QStringLiteral("&*prVerif"), verifier);
    backend->parameter(QStringLiteral("&*prConTemperature"), temperature);
    backend->parameter(QStringLiteral("&*prConHumidity"), humidity);
    backend->parameter(QStringLiteral("&*prConPressure"), pressure);
    backend->endGroup();
    // Once written, the values match the stored ones; after loading the flag keeps its state.
    if (backend->writing)
        changed = false;
}

QVariant ModelCalibProtocolCommon::data(const QModelIndex &index, int role) const
{
    const ParameterRow *row = index.isValid() ? shownRow(index.row()) : nullptr;
    if (row && role == Qt::BackgroundRole) {
        // Read-only rows get their own background in all columns, with a fixed colour when no
        // StyleSet exists; editable rows keep the base colouring.
        if (!row->parameter->isEditable()) {
            if (StyleSet *s = StyleSet::instance())
                return s->colorReadOnlyText;
            return QColor(QStringLiteral("#edf1eb"));
        }
        return HParameterTableModel::data(index, role);
    }
    // The value column asks for a fixed width of 100 and takes its height from the cell size set
    // in the constructor.
    if (row && role == Qt::SizeHintRole && index.column() == 1)
        return QSize(100, cellSize().height());
    return HParameterTableModel::data(index, role);
}
