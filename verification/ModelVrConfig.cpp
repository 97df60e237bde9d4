/*
 * Holds the settings of a verification as a table of parameters and carries them over to the
 * device model, the error model and the results. The constructor creates the parameters and
 * registers each as an entry with its group, storage key, template marker and visibility;
 * rebuildRows() then picks the entries to show. After values change, applySetup() compares them
 * with the device, updates it, refreshes the error model and the visibility flags, and rebuilds
 * the rows last. The error model's mode, set by applyErrorMode(), is what pointUncertainty()
 * relies on, so the mode has to be current before a point is computed.
 */
#include "verification/ModelVrConfig.h"

#include "device/ModelControl.h"
#include "device/SettingsChAux.h"
#include "device/SettingsChPrime.h"
#include "framework/Configurator.h"
#include "framework/ConfiguratorBackend.h"
#include "framework/GlobalTexts.h"
#include "framework/HParameter.h"
#include "framework/MainWindowHooks.h"
#include "metrology/SignalScale.h"
#include "metrology/UndefConfig.h"
#include "verification/ModelVrDevice.h"
#include "verification/ModelVrResult.h"

#include <QDate>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QSize>
#include <QWidget>

#include <cmath>

namespace {
ModelVrConfig *g_instance = nullptr;

constexpr uchar kOwn = HParameter::FlagOwnName;
// Stands in when there are no global texts. It has static lifetime because parameters are given
// its address.
const QList<EnumItem> kNoItems;

// Picks a list by pointer to member and returns its address, never null. GlobalTexts has to exist
// before this model is built, otherwise the choices start with the empty list.
const QList<EnumItem> *listOf(QList<EnumItem> GlobalTexts::*member)
{
    GlobalTexts *texts = GlobalTexts::instance();
    return texts ? &(texts->*member) : &kNoItems;
}

} // namespace

ModelVrConfig::ModelVrConfig(QObject *parent) : ModelVrTableBase(parent)
{
    GlobalTexts *texts = GlobalTexts::instance();
    const QList<EnumItem> *kinds = listOf(&GlobalTexts::listVerificationKinds);
    {
        QWidget *window = MainWindowHooks::window();
        // Without a main window the application font is measured instead. The width of the first
        // kind's text plus 50 pixels becomes the floor that data() applies to the value column;
        // with no kinds it is just 50.
        const QFontMetrics metrics(window ? window->font() : QGuiApplication::font());
        m_minValueWidth = (kinds->isEmpty() ? 0 : metrics.horizontalAdvance(kinds->first().text)) + 50;
    }
    m_undef = new UndefConfig();
    m_unitTemperature = texts ? texts->unitCelsius : QStringLiteral("°C");
    m_unitHumidity = texts ? texts->unitPercent : QStringLiteral("%");
    m_unitPressure = texts ? texts->unitMmHg : QStringLiteral("мм рт. ст.");

    // Everything passed through here is deleted in the destructor. The error model's own
    // parameters are not, since they are deleted apart from m_owned.
    auto own = [this](HParameter *p) {
        m_owned.append(p);
        return p;
    };
    auto header = [&](const char *name) {
        return static_cast<ParameterString *>(
            own(new ParameterString(name, 50, kOwn | HParameter::FlagReadOnly)));
    };
    auto text = [&](const char *name, uchar length, const QString &value = QString()) {
        auto *p = new ParameterString(name, length, kOwn);
        p->setString(value);
        return static_cast<ParameterString *>(own(p));
    };
    auto number = [&](const char *name, double min, double max, double value) {
        auto *p = new ParameterDouble(name, min, max, kOwn);
        p->setValue(value);
        return static_cast<ParameterDouble *>(own(p));
    };
    auto choice = [&](const char *name, QList<EnumItem> GlobalTexts::*list, uchar value) {
        auto *p = new ParameterEnum(name, listOf(list), kOwn);
        p->setValue(value);
        return static_cast<ParameterEnum *>(own(p));
    };

    prVrType = choice("Тип поверки", &GlobalTexts::listVerificationKinds, 1);
    prMeasureMode = choice("Измерение", &GlobalTexts::listMeasureSourcesCurrent, 0);
    prEmulation = text("Воспроизведение", 50, QStringLiteral("сигнал НАВУ"));
    // Has to come before addEntry(), which looks at isEditable() to decide whether an entry gets a
    // key and a marker.
    prEmulation->setEditable(false);
    prEtalonMode = choice("Эталон", &GlobalTexts::listReferenceSourcesPressure, 0);
    prCoeffReserve = number("Коэффициент запаса", 0.1, 1.0, 1.0);
    grConditions = header("Условия поверки");
    prConTemperature = text("Температура окружающей среды", 50, QStringLiteral("-"));
    prConHumidity = text("Относительная влажность", 50, QStringLiteral("-"));
    prConPressure = text("Атмосферное давление", 50, QStringLiteral("-"));
    grProtocol = header("Протокол");
    prProtocolType = choice("Тип", &GlobalTexts::listProcedureKinds, 0);
    prProtocolVrType = choice("Тип поверки", &GlobalTexts::listVerificationTypes, 0);
    prProtocolSelect = choice("Выбор шаблона", &GlobalTexts::listTemplateChoice, 0);
    prProtocolTemplate = static_cast<ParameterPath *>(own(
        new ParameterPath("Шаблон", ParameterPath::ModeFile, QStringLiteral("Файлы XLSX (*.xlsx)"), kOwn)));
    {
        Configurator *c = Configurator::instance();
        // Without a configurator the path is the bare file name.
        prProtocolTemplate->setPath((c ? c->templatesFolder() : QString()) +
                                    QStringLiteral("Протокол поверки.xlsx"));
    }
    prProtocolNumber = text("Номер", 50, QStringLiteral("-"));
    prProtocolDate = text("Дата", 20, QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")));
    grAddition = header("Дополнительные параметры");
    prAdditionVerifPos = text("Должность поверителя", 50);
    prAdditionChefPos = text("Должность руководителя", 50);
    prProtocolVerif = text("Поверитель", 50);
    prAdditionChef = text("Руководитель", 50);
    prAdditionCrtNum = text("Аттестат аккредитации", 50);
    prAdditionOrg = text("Организация", 255);
    prAdditionAddress = text("Адрес организации", 255);
    prAdditionEtAuxList = text("Cписок эталонов", 255); // Latin "C" as in the saved sets
    prAdditionDoc = text("Обозначение документа", 255);
    grUncertainty = header("Неопределённость");
    prUncModeEtal = choice("U восп. эталонным прибором", &GlobalTexts::listValueSources, 0);
    prUncValueEtal = number("Значение", 0.0001, 999.999, 0.01);
    prUncModeDevice = choice("U изм. поверяемым прибором", &GlobalTexts::listValueSources, 0);
    prUncValueDevice = number("Значение", 0.0001, 999.999, 0.01);

    // The order of these calls is the order of the rows, and it also sets the groups: an entry
    // belongs to the last header added before it. Moving a line across a header changes which
    // group filter shows it. An empty key keeps an entry out of the settings, an empty marker
    // means it has none, and "transient" entries have a key but are skipped by exchangeSettings().
    addEntry(prVrType, QStringLiteral("prVrType"), QStringLiteral("&CD_TYPE"));
    addEntry(prMeasureMode, QStringLiteral("prMeasureMode"), QStringLiteral("&CD_MEAS_TYPE"));
    addEntry(prEmulation, QString(), QString());
    addEntry(prEtalonMode, QStringLiteral("prEtalonMode"), QStringLiteral("&CD_ETAL_TYPE"));
    addEntry(prCoeffReserve, QStringLiteral("prCoeffReserve"), QStringLiteral("&CD_VRCOEFF"));
    addEntry(grConditions, QString(), QString());
    addEntry(prConTemperature, QStringLiteral("prConTemperature"), QStringLiteral("&CD_TEMP"), true,
             &m_unitTemperature);
    addEntry(prConHumidity, QStringLiteral("prConHumidity"), QStringLiteral("&CD_HUM"), true,
             &m_unitHumidity);
    addEntry(prConPressure, QStringLiteral("prConPressure"), QStringLiteral("&CD_PRES"), true,
             &m_unitPressure);
    addEntry(grProtocol, QString(), QString());
    addEntry(prProtocolType, QStringLiteral("prProtocolType"), QString());
    addEntry(prProtocolVrType, QStringLiteral("prProtocolVrType"), QString());
    addEntry(prProtocolSelect, QStringLiteral("prProtocolSelect"), QString());
    addEntry(prProtocolTemplate, QStringLiteral("prProtocolTemplate"), QString());
    addEntry(prProtocolNumber, QStringLiteral("prProtocolNumber"), QStringLiteral("&CD_NUM"), true);
    addEntry(prProtocolDate, QStringLiteral("prProtocolDate"), QStringLiteral("&CD_DATE"), true);
    addEntry(grAddition, QString(), QString());
    addEntry(prAdditionVerifPos, QStringLiteral("prAdditionVerifPos"), QStringLiteral("&CD_VERIF_POS"));
    addEntry(prAdditionChefPos, QStringLiteral("prAdditionChefPos"), QStringLiteral("&CD_CHEF_POS"));
    addEntry(prProtocolVerif, QStringLiteral("prProtocolVerif"), QStringLiteral("&CD_VERIF"));
    addEntry(prAdditionChef, QStringLiteral("prAdditionChef"), QStringLiteral("&CD_CHEF"));
    addEntry(prAdditionCrtNum, QStringLiteral("prAdditionCrtNum"), QStringLiteral("&CD_CRT_NUM"));
    addEntry(prAdditionOrg, QStringLiteral("prAdditionOrg"), QStringLiteral("&CD_ORG"));
    addEntry(prAdditionAddress, QStringLiteral("prAdditionAddress"), QStringLiteral("&CD_ADDRESS"));
    addEntry(prAdditionEtAuxList, QStringLiteral("prAdditionEtAuxList"), QStringLiteral("&CD_ET_AUX_LST"));
    addEntry(prAdditionDoc, QStringLiteral("prAdditionDoc"), QStringLiteral("&CD_DOC"));
    addEntry(grUncertainty, QString(), QString());
    addEntry(prUncModeEtal, QStringLiteral("prUncModeEtal"), QString());
    addEntry(prUncValueEtal, QStringLiteral("prUncValueEtal"), QString());
    addEntry(prUncModeDevice, QStringLiteral("prUncModeDevice"), QString());
    addEntry(prUncValueDevice, QStringLiteral("prUncValueDevice"), QString());
    // All four were added just above, so findEntry() cannot return null here.
    for (HParameter *p :
         {static_cast<HParameter *>(prUncModeEtal), static_cast<HParameter *>(prUncValueEtal),
          static_cast<HParameter *>(prUncModeDevice), static_cast<HParameter *>(prUncValueDevice)})
        findEntry(p)->visible = false;
    // The error model's rows; it saves them itself.
    for (UndefEditValue *row : qAsConst(m_undef->values()->rows))
        for (HParameter *p : row->parameters())
            if (p && !findEntry(p))
                addEntry(p, QString(), QString());

    // The name column is sized by the name with the most characters, hidden entries included, so
    // it need not change when visibility does.
    QString longest;
    for (const VrConfigEntry &e : qAsConst(m_entries))
        if (e.parameter->name().size() > longest.size())
            longest = e.parameter->name();
    setCellSize(longest, 10, 10);
    rebuildRows();
}

// Entries only point to their parameters, so the owned ones are deleted here and the others are
// left to the error model.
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

// Appends one entry. The unit is kept as a pointer and read each time the text is built, so it has
// to point to a string that lives as long as the model, such as the m_unit members.
void ModelVrConfig::addEntry(HParameter *p, const QString &key, const QString &marker, bool transient,
                             const QString *unit)
{
    VrConfigEntry e;
    e.parameter = p;
    e.transient = transient;
    e.unit = unit;
    // Headers are recognised by pointer, so the gr members must be assigned before the first call.
    // A new header has to be added to this test, or it will be treated as an ordinary entry of the
    // previous group.
    const bool isHeader = p == grConditions || p == grProtocol || p == grAddition || p == grUncertainty;
    if (isHeader) {
        m_groups.append(p);
        m_currentGroup = p;
    }
    // A header is its own group, so a filter hit on the group shows the header along with its
    // entries.
    e.group = m_currentGroup;
    // Read-only parameters get neither key nor marker, whatever the caller passed, so they are
    // never exchanged with the backend.
    if (p->isEditable()) {
        e.key = key;
        e.marker = marker;
    }
    m_entries.append(e);
}

// Linear search by pointer. The result points into m_entries, so it must not be kept across a
// later addEntry(). A null or unknown parameter gives null.
VrConfigEntry *ModelVrConfig::findEntry(HParameter *parameter)
{
    for (VrConfigEntry &e : m_entries)
        if (e.parameter == parameter)
            return &e;
    return nullptr;
}

// Changes only the flag; the table follows at the next rebuildRows(). Parameters without an entry
// are ignored.
void ModelVrConfig::setEntryVisible(HParameter *p, bool visible)
{
    if (VrConfigEntry *e = findEntry(p))
        e->visible = visible;
}

// The unit is added to whatever text the parameter has: the default "-" of the temperature with
// the unit "°C" reads "- °C". The argument is an index into m_entries, not a table row.
QString ModelVrConfig::entryValueText(int entry) const
{
    const VrConfigEntry &e = m_entries.at(entry);
    QString text = e.parameter->toString();
    if (e.unit)
        text += QLatin1Char(' ') + *e.unit;
    return text;
}

QVariant ModelVrConfig::data(const QModelIndex &index, int role) const
{
    // Only the value column of rows that map to an entry is widened; qMax keeps a larger base
    // size. Other roles and cells go to the base class.
    if (role == Qt::SizeHintRole && index.isValid() && index.column() == 1 && shownEntry(index.row()) >= 0) {
        QSize size = cellSize();
        size.setWidth(qMax(size.width(), m_minValueWidth));
        return size;
    }
    return ModelVrTableBase::data(index, role);
}

QString ModelVrConfig::configName() const
{
    return prVrType->toString();
}

// Passes each stored parameter to the backend under its key. The conditions, the protocol number
// and its date are transient and left out, so they are not carried over from one saved set to
// another. Values that come in are not applied here; applySetup() does that.
void ModelVrConfig::exchangeSettings(ConfiguratorBackend *backend)
{
    if (!backend)
        return;
    for (const VrConfigEntry &e : qAsConst(m_entries))
        if (!e.key.isEmpty() && !e.transient)
            exchangeParameter(backend, e.key, e.parameter);
    m_undef->exchangeSettings(backend);
}

void ModelVrConfig::exchangeConf(ConfiguratorBackend *backend)
{
    if (!backend)
        return;
    // The flag travels through a temporary 0..1 parameter preset to the current state, so a
    // backend that leaves it untouched changes nothing.
    ParameterInt view(QStringLiteral("&prViewTemplate"), 0, 1);
    view.setValue(m_showTemplateMarkers ? 1 : 0);
    backend->parameter(QStringLiteral("&prViewTemplate"), &view);
    // Views are notified only when reading really changed the flag; writing never emits.
    if (!backend->writing && (view.value() != 0) != m_showTemplateMarkers) {
        m_showTemplateMarkers = view.value() != 0;
        emit signalViewChanged();
    }
    exchangeSettings(backend);
}

// The first item is not a group name. It works as "no filter" because rebuildRows() shows
// everything when the text hits no entry.
QStringList ModelVrConfig::filterItems() const
{
    QStringList items{QStringLiteral("Все параметры")};
    for (HParameter *g : m_groups)
        items.append(g->name());
    return items;
}

void ModelVrConfig::setFilter(const QString &text)
{
    if (text == m_filter)
        return;
    m_filter = text;
    rebuildRows();
}

// Collects the indexes of the entries to show; with no device model, or one that is not running,
// the table is emptied. A text of at least two characters is looked up as a whole group name and
// as a case-sensitive part of editable parameters' names. For example, "Шаблон" finds the
// template's row but not "Выбор шаблона".
void ModelVrConfig::rebuildRows()
{
    QList<int> next;
    ModelVrDevice *device = ModelVrDevice::instance();
    if (device && device->isRunning()) {
        QList<HParameter *> hits;
        if (m_filter.size() > 1) {
            for (HParameter *g : qAsConst(m_groups))
                if (g->name() == m_filter)
                    hits.append(g);
            for (const VrConfigEntry &e : qAsConst(m_entries))
                if (e.parameter->isEditable() && e.parameter->name().contains(m_filter))
                    hits.append(e.parameter);
        }
        // No hit at all means no filtering. A group hit brings its header and all its visible
        // entries, a parameter hit only its own row without the header. Hidden entries count as
        // hits but are still skipped, so a text that finds only those gives an empty table.
        for (int i = 0; i < m_entries.size(); ++i) {
            const VrConfigEntry &e = m_entries.at(i);
            if (!e.visible)
                continue;
            if (hits.isEmpty() || hits.contains(e.parameter) || (e.group && hits.contains(e.group)))
                next.append(i);
        }
    }
    showEntries(next, false);
}

// Brings the device in line with the settings, then everything that depends on both. Without a
// device only the second half is done. The device is rebuilt at most once however many settings
// differ, and not at all when none do.
void ModelVrConfig::applySetup()
{
    ModelVrDevice *device = ModelVrDevice::instance();
    const uchar kind = prVrType->value();
    const uchar measure = prMeasureMode->value();
    const uchar reference = prEtalonMode->value();
    if (device) {
        bool rebuildDevice = false;
        if (measure != device->measureSource()) {
            device->setMeasureSource(measure);
            rebuildDevice = true;
        }
        bool switchKind = false;
        if (reference != device->etalonSource()) {
            device->setReferenceSource(reference);
            switchKind = true;
        }
        if (kind != device->kind())
            switchKind = true;
        if (switchKind) {
            // The lists of choices depend on the kind, so they are swapped only when it differs
            // from the device's. Kind 1 gets the temperature references and signal sources, kind 2
            // the pressure references and signal sources, the rest the pressure references and
            // current sources.
            if (kind != device->kind()) {
                device->setKind(kind);
                const QList<EnumItem> *references = listOf(&GlobalTexts::listReferenceSourcesPressure);
                const QList<EnumItem> *measures = listOf(&GlobalTexts::listMeasureSourcesCurrent);
                if (kind == 1)
                    references = listOf(&GlobalTexts::listReferenceSourcesTemperature);
                if (kind == 1 || kind == 2)
                    measures = listOf(&GlobalTexts::listMeasureSourcesSignal);
                prEtalonMode->setItems(references);
                prMeasureMode->setItems(measures);
                // Kind 3 has no choice of reference: its row gives way to the read-only
                // "Воспроизведение" text, and the reference source is not sent again below.
                setEntryVisible(prEtalonMode, kind != 3);
                setEntryVisible(prEmulation, kind == 3);
                // A code the new list lacks was replaced: the device follows it.
                device->setMeasureSource(prMeasureMode->value());
                if (kind != 3)
                    device->setReferenceSource(prEtalonMode->value());
            }
            device->rebuild();
        } else if (rebuildDevice) {
            device->rebuild();
        }
    }
    // Comes after the lists are swapped, because it reads the reference and measure choices again
    // and they may have been replaced.
    applyErrorMode();
    setEntryVisible(prProtocolTemplate, prProtocolSelect->value() == 1);
    setEntryVisible(prProtocolVrType, prProtocolType->value() == 0);
    // The results are evaluated again only once the device and the error mode are both up to date.
    if (ModelVrResult *result = ModelVrResult::instance())
        result->reevaluateAll();
    // Has to stay last: it reads the visibility flags set above.
    rebuildRows();
}

// Translates the verification choices into the error model's own codes and shows the rows that
// model asks for. Returns whether the sensor kind, reference source or measure class changed. For
// example, kind 1 with signal code 1, reference 3 and measure 2 gives sensorKind 2, sourceKind 1
// and classKind 1.
bool ModelVrConfig::applyErrorMode()
{
    int sensorKind = 0;
    int typeCode = 0;
    const uchar kind = prVrType->value();
    ModelVrDevice *device = ModelVrDevice::instance();
    ModelControl *control = ModelControl::instance();
    SettingsChPrime *prime = control ? control->chPrime() : nullptr;
    // For kinds 2 and 3 the sensor kind follows directly; for kind 1 it depends on the device's
    // input signal. It stays 0 for other kinds, and for kind 1 without a device.
    if (kind == 2) {
        sensorKind = 5;
    } else if (kind == 3) {
        sensorKind = 6;
    } else if (kind == 1 && device) {
        switch (device->prSignal->value()) {
        case 0:
            sensorKind = 1;
            // The type code comes from the prime channel's settings and is 0 when there is no
            // channel. Only signal codes 0 and 1 have one.
            typeCode = prime ? prime->prUscTs->value() : 0;
            break;
        case 1:
            sensorKind = 2;
            typeCode = prime ? prime->prUscTp->value() : 0;
            break;
        case 15:
            sensorKind = 4;
            break;
        default:
            sensorKind = 3;
            break;
        }
    }
    // The reference codes are renumbered for the error model: 0 becomes 2, 1 becomes 3, 2 becomes
    // 4 and 3 becomes 1. An unlisted code is treated like 0.
    int sourceKind = 2;
    switch (prEtalonMode->value()) {
    case 1:
        sourceKind = 3;
        break;
    case 2:
        sourceKind = 4;
        break;
    case 3:
        sourceKind = 1;
        break;
    default:
        break;
    }
    const uchar measure = prMeasureMode->value();
    const int classKind = (measure == 1 || measure == 2) ? 1 : 2;
    // Compared before setMode(), which would otherwise make the old mode unavailable. The type
    // code is passed on each time but does not count as a change.
    const bool changed = sensorKind != m_undef->kind() || sourceKind != m_undef->etalonSource() ||
                         classKind != m_undef->measureSource();
    m_undef->setMode(sensorKind, sourceKind, classKind);
    m_undef->setThermocoupleTypes(uchar(typeCode), uchar(typeCode));
    for (HParameter *p :
         {static_cast<HParameter *>(prUncModeEtal), static_cast<HParameter *>(prUncValueEtal),
          static_cast<HParameter *>(prUncModeDevice), static_cast<HParameter *>(prUncValueDevice)})
        setEntryVisible(p, false);
    // Read after the new mode is set, so the flags belong to it. Missing parameters in a row are
    // harmless: setEntryVisible() finds no entry for null.
    for (UndefEditValue *row : qAsConst(m_undef->values()->rows))
        for (HParameter *p : row->parameters())
            setEntryVisible(p, row->shown);
    return changed;
}

// For callers that need to know whether the device's state has moved the error model to another
// mode. The full setup runs only then; it calls applyErrorMode() again but never this method, so
// there is no loop.
bool ModelVrConfig::checkErrorMode()
{
    const bool changed = applyErrorMode();
    if (changed)
        applySetup();
    return changed;
}

// Gathers what the error model needs for one point and returns its uncertainty, with the budget
// text in "text". ref and sig are the reference and device values, msdRef and msdSig go in as
// their U figures. Fields of the point that do not apply to the sensor kind, or whose channel is
// missing, keep their initial values.
double ModelVrConfig::pointUncertainty(double ref, double sig, double msdRef, double msdSig, QString &text)
{
    UndefPoint point;
    const long double nan = std::nanl("");
    ModelControl *control = ModelControl::instance();
    SettingsChPrime *prime = control ? control->chPrime() : nullptr;
    SettingsChAux *aux = control ? control->chAux() : nullptr;
    ModelVrDevice *device = ModelVrDevice::instance();
    const int sensorKind = m_undef->kind();
    const uchar measure = prMeasureMode->value();
    point.etalonValue = ref;
    point.deviceValue = sig;
    point.etalonU = msdRef;
    point.deviceU = msdSig;
    // Sensor kind 1 also needs both values as resistances, converted by the prime channel. For
    // kind 5 with measure 0 the device value is itself the signal.
    if (sensorKind == 1 && prime) {
        point.etalonSignal = prime->resistanceAt(ref);
        point.deviceSignal = prime->resistanceAt(sig);
    } else if (sensorKind == 5 && measure == 0) {
        point.deviceSignal = sig;
    }
    // The auxiliary channel's permissible error serves as the reference's error for reference 3
    // and as the measuring error for measure 1; measure 2 takes the prime channel's. The two are
    // independent, so both can come from the auxiliary channel.
    if (prEtalonMode->value() == 3 && aux)
        point.etalonError = aux->permissibleError();
    if (measure == 1 && aux)
        point.measureError = aux->permissibleError();
    else if (measure == 2 && prime)
        point.measureError = prime->permissibleError();
    if (sensorKind == 1 && prime) {
        long double rt = prime->resistanceAt(0.01L);
        // Remembered before rt is replaced by 1, because the test further down still needs to know
        // that there was no value.
        const bool noRt = std::isnan(double(rt));
        if (noRt)
            rt = 1.0L;
        long double r0 = prime->nominalR0();
        // NaN or zero is not a usable coefficient, so each falls back to its default separately.
        if (std::isnan(double(r0)) || r0 == 0)
            r0 = 100.0L;
        long double a = prime->coefficientA();
        if (std::isnan(double(a)) || a == 0)
            a = 0.0039083L;
        const int rtdType = prime->prUscTs->value();
        // Here both defaults are forced even if the channel gave usable values. With no resistance
        // at 0.01 and a nominal of 50, the point gets rt 1, R0 100 and A 0.0039083.
        if (noRt || ((rtdType == 16 || rtdType == 17) && m_undef->measureSource() == 2)) {
            r0 = 100.0L;
            a = 0.0039083L;
        }
        point.etalonRt = rt;
        point.deviceR0 = r0;
        point.deviceA = a;
    }
    point.etalonSensitivity = nan;
    point.deviceSensitivity = nan;
    // The absolute value makes reversed limits work: 4 and 20 give 16, and so do 20 and 4. Without
    // a device the span is NaN, not zero.
    const long double deviceSpan =
        device ? std::fabs(device->prLimitHi->value() - device->prLimitLo->value()) : nan;
    // With measure 2 the signal span comes from the prime channel's input levels, with measure 0
    // from the device limits. In the latter case signalSpan and valueSpan are equal. Measure 1
    // sets no signal span.
    if (sensorKind == 5) {
        if (measure == 2 && prime)
            point.signalSpan =
                std::fabs(prime->stPrime->prInpLevelHi->value() - prime->stPrime->prInpLevelLo->value());
        else if (measure == 0)
            point.signalSpan = deviceSpan;
    }
    if (sensorKind == 5 || sensorKind == 6)
        point.valueSpan = deviceSpan;
    const long double u = m_undef->uncertainty(point);
    // Nothing here fills the budget, so it has to be copied after the call that receives the
    // point.
    text = point.budget;
    return double(u);
}

// Emits only on a real change, so setting the same state again causes no redraw. exchangeConf()
// stores this flag and, when reading, sets it without going through here.
void ModelVrConfig::setShowTemplateMarkers(bool on)
{
    if (on == m_showTemplateMarkers)
        return;
    m_showTemplateMarkers = on;
    emit signalViewChanged();
}

// Same rule as for the markers, but this flag is not part of exchangeConf().
void ModelVrConfig::setShowSdFields(bool on)
{
    if (on == m_showSdFields)
        return;
    m_showSdFields = on;
    emit signalViewChanged();
}

// Also not exchanged with the backend; views learn of a change through the shared signal and have
// to read the flag back.
void ModelVrConfig::setShowUncertaintyField(bool on)
{
    if (on == m_showUncertaintyField)
        return;
    m_showUncertaintyField = on;
    emit signalViewChanged();
}
