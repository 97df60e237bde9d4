/*
 * Holds the description of the device under verification as table entries and works out the
 * tolerance its readings are judged by. The entries mix parameters made here with ones borrowed
 * from the channel settings, and only visible entries become rows while the model is running.
 * readRegisters() carries the setup from the register block into ModelVrConfig and this model, and
 * writeRegisters() carries it back and sets the channel to match. rebuild() writes first, then
 * adapts lists, visibility and range to the kind. The driver reaches these three through hooks
 * that pass each call to the model's thread.
 */
#include "verification/ModelVrDevice.h"

#include "Source/Protocols/Modbus/RegisterBlock.h"
#include "device/DeviceNavu.h"
#include "device/ModbusHandler.h"
#include "device/ModelControl.h"
#include "device/SettingsChAux.h"
#include "device/SettingsChPrime.h"
#include "framework/ConfiguratorBackend.h"
#include "framework/GlobalTexts.h"
#include "framework/GuiHandOver.h"
#include "framework/HParameter.h"
#include "framework/ProtocolDataLists.h"
#include "framework/Timing.h"
#include "framework/ValueText.h"
#include "metrology/SignalScale.h"
#include "verification/ModelVrConfig.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QThread>

#include <cmath>
#include <functional>
#include <memory>

namespace {
// Set by create() and cleared by the destructor of that same model, so instance() can return null.
ModelVrDevice *g_instance = nullptr;

constexpr uchar kOwn = HParameter::FlagOwnName;
// Used when GlobalTexts does not exist, so listOf() has an empty list to point to and never
// returns null.
const QList<EnumItem> kNoItems;

// Picks a list through a pointer to member. The result points into the GlobalTexts object and is
// not a copy, so it must not outlive that object.
const QList<EnumItem> *listOf(QList<EnumItem> GlobalTexts::*member)
{
    GlobalTexts *texts = GlobalTexts::instance();
    return texts ? &(texts->*member) : &kNoItems;
}

// How long the driver waits for the GUI thread to take or give the verification registers.
constexpr int kGuiWaitMs = 30000;

long double absl(double x)
{
    return std::fabs(static_cast<long double>(x));
}

// Thermocouple tolerance by type, class and signed temperature; NaN for an unknown type,
// and -1 where the accuracy formula applies.
long double thermocoupleTolerance(int type, int cls, double t)
{
    // Ranges are chosen by the signed t, but the formulas use the magnitude. Type 5, class 2 at
    // -40 gives the flat 2.5, and at 400 it gives 0.0075 * 400 = 3.0.
    const long double a = absl(t);
    switch (type) {
    case 0: // S
    case 1: // R
        if (cls == 2)
            return t < 600 ? 1.5L : 0.0025L * a;
        // Taken for every class other than 2, not just class 1. At 1200 the result is 1.0 + 0.003
        // * 100 = 1.3.
        return t < 1100 ? 1.0L : 1.0L + 0.003L * (a - 1100);
    case 2: // B
        if (cls == 3)
            return t < 800 ? 4.0L : 0.005L * a;
        return 0.0025L * a;
    case 3: // L
        // The two parts meet at the boundary: at -100 the sloped one would give 1.5 + 0.01 * 100 =
        // 2.5, the same as the flat one. At -150 it gives 3.0.
        if (cls == 3)
            return t < -100 ? 1.5L + 0.01L * a : 2.5L;
        return t < 360 ? 2.5L : 0.7L + 0.005L * a;
    case 4: // E
    case 5: // K
    case 6: // N
        if (cls == 2)
            return t < 333 ? 2.5L : 0.0075L * a;
        if (cls == 3)
            return t < -167 ? 0.015L * a : 2.5L;
        return t < 375 ? 1.5L : 0.004L * a;
    case 7: // T
        if (cls == 2)
            return t < 135 ? 1.0L : 0.0075L * a;
        if (cls == 3)
            return t < -66 ? 0.015L * a : 1.0L;
        return t < 125 ? 0.5L : 0.004L * a;
    case 8: // J
        // There is no branch for class 3 here, so it would get the same values as class 1.
        if (cls == 2)
            return t < 333 ? 2.5L : 0.0075L * a;
        return t < 375 ? 1.5L : 0.004L * a;
    case 9: // M
        return t < 0 ? 1.3L + 0.001L * a : 1.0L;
    case 10:
    case 11:
    case 12:
        // Purely proportional, with no flat part: at 1000 it gives 7 for class 3 and 5 for the
        // others, and at 0 it gives 0, which is still a valid tolerance and not a "none" mark.
        return cls == 3 ? 0.007L * a : 0.005L * a;
    case 13: // user table
        // The negative value is only a mark. classTolerance() turns it into NaN, which makes
        // tolerance() fall back to the accuracy in percent of the range.
        return -1;
    default:
        return std::nanl("");
    }
}

// Runs fn in the model's thread and returns its result. From the driver's thread the caller waits
// for the GUI thread while the driver runs, up to a bound.
template <typename R>
R runInThread(QObject *context, const ModbusHandler *driver, std::function<R()> fn, R fallback)
{
    // The predicate becomes true once the driver has stopped, so the wait need not last the whole
    // bound. With a null driver it stays false and only the time bound applies.
    return GuiHandOver::call<R>(
        context, std::move(fn), fallback, [driver] { return driver && !driver->isRunning(); },
        Timing::linkMs(kGuiWaitMs));
}
} // namespace

ModelVrDevice::ModelVrDevice(QObject *parent) : ModelVrTableBase(parent)
{
    // Must come before the parameters are made, because the history lists are read through this
    // pointer without a null check.
    ProtocolDataLists::create();
    ProtocolDataLists *lists = ProtocolDataLists::instance();
    // Whatever passes through here is deleted by the destructor. Channel parameters must never be
    // added, as they belong to the channel settings.
    auto own = [this](HParameter *p) {
        m_owned.append(p);
        return p;
    };
    auto text = [&](const char *name, uchar length) {
        return static_cast<ParameterString *>(own(new ParameterString(name, length, kOwn)));
    };
    auto history = [&](const char *name, StringEnumList *list) {
        return static_cast<ParameterStringEnum *>(own(new ParameterStringEnum(name, list, kOwn)));
    };
    auto number = [&](const char *name, double min, double max, double value) {
        auto *p = new ParameterDouble(name, min, max, kOwn);
        p->setValue(value);
        return static_cast<ParameterDouble *>(own(p));
    };
    prType = history("Тип прибора", lists->dataVrDeviceType);
    prName = history("Наименование", lists->dataVrDeviceName);
    prSerial = text("Заводской номер", 50);
    prInvNum = text("Инвентарный номер", 50);
    prOwner = text("Владелец датчика", 255);
    prSignal = static_cast<ParameterEnum *>(
        own(new ParameterEnum("Тип сигнала", listOf(&GlobalTexts::listMeasureSignalTypes), kOwn)));
    const double nan = std::nan("");
    prLimitLo = number("Нижний предел", nan, nan, 0);
    prLimitHi = number("Верхний предел", nan, nan, 100);
    prUnits = history("Единицы измерения", lists->dataUnits);
    prAccuracy = number("Погрешность", 0, 100, 0.1);
    prAccuracyClass = static_cast<ParameterEnum *>(
        own(new ParameterEnum("Класс допуска", listOf(&GlobalTexts::listNoClass), kOwn)));
    prAccuracyClass->setValue(0);

    // Without a control the three sets stay empty, and rebuild() merges them in once a control
    // exists.
    if (ModelControl *control = ModelControl::instance()) {
        m_set1 = control->parameterSet1();
        m_set2 = control->parameterSet2();
        m_setCommon = control->parameterSetCommon();
    }
    // The rows are indexes into m_entries, so the entries have to be built first.
    buildEntries();
    rebuildRows();
}

ModelVrDevice::~ModelVrDevice()
{
    // Another model may have become the instance since, and its pointer must survive the end of
    // this one.
    if (g_instance == this)
        g_instance = nullptr;
    // Frees the model's own parameters only; those in the channel sets are left alone.
    qDeleteAll(m_owned);
}

void ModelVrDevice::create(QObject *parent)
{
    auto *model = new ModelVrDevice(parent);
    g_instance = model;
}

ModelVrDevice *ModelVrDevice::instance()
{
    return g_instance;
}

// A unitKind of 8 means the value is shown without a unit; entryValueText() passes any other kind
// to unitCaption().
void ModelVrDevice::addEntry(HParameter *p, const QString &key, const QString &marker, uchar unitKind)
{
    VrDeviceEntry e;
    e.parameter = p;
    e.unitKind = unitKind;
    // Every own parameter is editable when the entries are first made.
    e.key = key;
    e.marker = marker;
    m_entries.append(e);
}

void ModelVrDevice::addChannelEntries(const QList<HParameter *> &list)
{
    ModelControl *control = ModelControl::instance();
    for (HParameter *p : list) {
        // Keeps one entry per parameter, so findEntry() has a single answer. A parameter found in
        // two sets stays at the place of the first.
        if (!p || findEntry(p))
            continue;
        const ControlRow *row = control ? control->rowOf(p) : nullptr;
        VrDeviceEntry e;
        e.parameter = p;
        // A parameter without a control row gets an empty key, and exchangeSettings() then neither
        // loads nor saves it.
        e.key = row ? row->key : QString();
        m_entries.append(e);
    }
}

// Entries in row order; visibility kept for parameters that had an entry.
void ModelVrDevice::buildEntries()
{
    // Must be collected before the clear below, which drops the visibility flags along with the
    // entries.
    QHash<HParameter *, bool> shown;
    for (const VrDeviceEntry &e : qAsConst(m_entries))
        shown.insert(e.parameter, e.visible);
    m_entries.clear();
    // The order of these calls is the row order, so the channel's own sets appear between the
    // signal type and the range, and the common set comes last.
    addEntry(prType, QStringLiteral("prType"), QStringLiteral("&D_TYPE"), 8);
    addEntry(prName, QStringLiteral("prName"), QStringLiteral("&D_NAME"), 8);
    addEntry(prSerial, QStringLiteral("prSerial"), QStringLiteral("&D_SERIAL"), 8);
    addEntry(prInvNum, QStringLiteral("prInvNum"), QStringLiteral("&D_INV"), 8);
    addEntry(prOwner, QStringLiteral("prOwner"), QStringLiteral("&D_OWNER"), 8);
    addEntry(prSignal, QStringLiteral("prSignal"), QStringLiteral("&D_SIGNAL_TYPE"), 8);
    addChannelEntries(m_set1);
    addChannelEntries(m_set2);
    addEntry(prLimitLo, QStringLiteral("prLimitLo"), QStringLiteral("&D_SIGNAL_LO"), 0);
    addEntry(prLimitHi, QStringLiteral("prLimitHi"), QStringLiteral("&D_SIGNAL_HI"), 0);
    addEntry(prUnits, QStringLiteral("prUnits"), QStringLiteral("&D_UNIT"), 8);
    addEntry(prAccuracy, QStringLiteral("prAccuracy"), QStringLiteral("&D_ACC_CONF"), 7);
    addEntry(prAccuracyClass, QStringLiteral("prAccuracyClass"), QStringLiteral("&CD_CLASS"), 8);
    addChannelEntries(m_setCommon);
    // The union of the three sets without nulls or duplicates. rebuild() walks it to show or hide
    // each channel parameter.
    m_channelParameters.clear();
    for (const QList<HParameter *> *set : {&m_set1, &m_set2, &m_setCommon})
        for (HParameter *p : *set)
            if (p && !m_channelParameters.contains(p))
                m_channelParameters.append(p);
    // A parameter that had no entry before starts visible; the next rebuild() decides whether it
    // stays so.
    for (VrDeviceEntry &e : m_entries)
        e.visible = shown.value(e.parameter, true);
}

// The channel model shows only the parameters of its present mode; those seen later join.
void ModelVrDevice::mergeChannelSets(const QList<HParameter *> &set1, const QList<HParameter *> &set2,
                                     const QList<HParameter *> &common)
{
    // The sets only grow: a parameter that leaves the present mode keeps its entry and is merely
    // hidden. Entries are remade only when something was added, and since this changes their
    // indexes, the rows must be rebuilt afterwards.
    bool grown = false;
    auto merge = [&grown](QList<HParameter *> &into, const QList<HParameter *> &from) {
        for (HParameter *p : from)
            if (p && !into.contains(p)) {
                into.append(p);
                grown = true;
            }
    };
    merge(m_set1, set1);
    merge(m_set2, set2);
    merge(m_setCommon, common);
    if (grown)
        buildEntries();
}

// The pointer leads into m_entries and is valid only until that list is next changed, for example
// by buildEntries().
VrDeviceEntry *ModelVrDevice::findEntry(HParameter *parameter)
{
    for (VrDeviceEntry &e : m_entries)
        if (e.parameter == parameter)
            return &e;
    return nullptr;
}

// Changes only the flag; the table follows at the next rebuildRows(). A parameter without an entry
// is ignored.
void ModelVrDevice::setEntryVisible(HParameter *p, bool visible)
{
    if (VrDeviceEntry *e = findEntry(p))
        e->visible = visible;
}

QString ModelVrDevice::entryValueText(int entry) const
{
    const VrDeviceEntry &e = m_entries.at(entry);
    QString text = e.parameter->toString();
    if (e.unitKind != 8)
        text += QLatin1Char(' ') + unitCaption(e.unitKind, prUnits->toString());
    return text;
}

QString ModelVrDevice::configName() const
{
    return prType->toString() + QLatin1Char(' ') + prName->toString() + QLatin1Char(' ') +
           prSerial->toString();
}

QList<HParameter *> ModelVrDevice::settingsOrder() const
{
    // As the entries are made, but with the channel's sets whole: a verification started in
    // another mode of the channel takes in other parameters of them.
    ModelControl *control = ModelControl::instance();
    QList<HParameter *> order{prType, prName, prSerial, prInvNum, prOwner, prSignal};
    order += control ? control->allOfSet1() : m_set1;
    order += control ? control->allOfSet2() : m_set2;
    order += QList<HParameter *>{prLimitLo, prLimitHi, prUnits, prAccuracy, prAccuracyClass};
    order += control ? control->allOfSetCommon() : m_setCommon;
    // The sets may share parameters. Keeping just the first occurrence makes each one be exchanged
    // once, at its earliest place.
    QList<HParameter *> unique;
    for (HParameter *p : qAsConst(order))
        if (p && !unique.contains(p))
            unique.append(p);
    return unique;
}

// The entry's key comes first. A channel parameter not yet taken in has no entry, so its key is
// looked up in the control; an empty result means it has none.
QString ModelVrDevice::settingsKey(HParameter *p) const
{
    for (const VrDeviceEntry &e : m_entries)
        if (e.parameter == p)
            return e.key;
    ModelControl *control = ModelControl::instance();
    const ControlRow *row = control ? control->rowOf(p) : nullptr;
    return row ? row->key : QString();
}

// Serves both loading and saving, as told by backend->writing. Parameters with an entry are
// exchanged directly; for the others only their text is kept in m_latent, so that loading and then
// saving does not lose it.
void ModelVrDevice::exchangeSettings(ConfiguratorBackend *backend)
{
    if (!backend)
        return;
    // A load starts afresh, so text held from an earlier load cannot turn up in a later save.
    if (!backend->writing)
        m_latent.clear();
    for (HParameter *p : settingsOrder()) {
        const QString key = settingsKey(p);
        if (key.isEmpty())
            continue;
        if (findEntry(p)) {
            exchangeParameter(backend, key, p);
            continue;
        }
        // Not an entry yet: its stored text waits for the verification that takes it in. Its
        // limits are those of the channel's mode then; its form is checked now.
        if (backend->writing) {
            const auto kept = m_latent.constFind(key);
            if (kept != m_latent.cend())
                backend->saveValue(key, kept.value());
            continue;
        }
        // A marker put in before the load: if the text still equals it afterwards, the key is
        // taken as absent. This keeps a missing key apart from one stored with an empty value.
        const QString missing = QStringLiteral("\x01");
        QString text = missing;
        backend->loadValue(key, text);
        if (text == missing)
            continue;
        const QString why = storedTextProblem(p, text);
        if (why.isEmpty())
            m_latent.insert(key, text);
        else
            backend->noteUnread(key, text, why);
    }
}

void ModelVrDevice::rebuildRows()
{
    // While the model is not running the list stays empty, so the table shows no rows although the
    // entries and their values remain.
    QList<int> next;
    if (m_running)
        for (int i = 0; i < m_entries.size(); ++i)
            if (m_entries.at(i).visible)
                next.append(i);
    showEntries(next, true);
}

void ModelVrDevice::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    rebuildRows();
    // The setup table shows its rows only while this model runs, so it is refreshed too, after
    // m_running has its new value.
    if (ModelVrConfig *config = ModelVrConfig::instance())
        config->rebuildRows();
}

uchar ModelVrDevice::etalonSource() const
{
    // Kind 3 has a fixed reference, whatever source was chosen in the setup.
    return m_kind == 3 ? 3 : m_referenceSource;
}

// The control's device is preferred, with the global one as a substitute. Null when there is
// neither, so callers must check.
RegisterBlock *ModelVrDevice::block() const
{
    ModelControl *control = ModelControl::instance();
    DeviceNavu *device = control && control->device() ? control->device() : DeviceNavu::instance();
    return device ? &device->blockVerification : nullptr;
}

void ModelVrDevice::rebuild()
{
    // Goes first because it sets the channel's mode and rebuilds the control's rows; the sets read
    // below hold only the parameters of the present mode.
    writeRegisters();
    ModelControl *control = ModelControl::instance();
    SettingsChPrime *prime = control ? control->chPrime() : nullptr;
    SettingsChAux *aux = control ? control->chAux() : nullptr;
    if (control)
        mergeChannelSets(control->parameterSet1(), control->parameterSet2(), control->parameterSetCommon());
    ProtocolDataLists *lists = ProtocolDataLists::instance();

    beginResetModel();
    switch (m_kind) {
    case 2:
        // Kind 2 allows a single signal type, so the value is fixed at 12 and locked. This happens
        // before signal is read below, which therefore sees 12.
        prSignal->setItems(listOf(&GlobalTexts::listMeasureSignalTypesNoCurrent));
        prSignal->setValue(12);
        prSignal->setEditable(false);
        prUnits->setValueList(lists->dataUnitsPressure);
        prUnits->setEditable(true);
        break;
    case 3:
        prSignal->setItems(listOf(&GlobalTexts::listReproduceSignalTypes));
        prSignal->setEditable(true);
        prUnits->setEditable(true);
        prUnits->setValueList(lists->dataUnits);
        if (aux)
            aux->prSignal->setValue(2);
        break;
    case 1:
        prSignal->setItems(listOf(&GlobalTexts::listMeasureSignalTypesTemperature));
        prSignal->setEditable(true);
        prUnits->setValueList(lists->dataUnits);
        prUnits->setString(QStringLiteral("°C"));
        prUnits->setEditable(false);
        break;
    default:
        break;
    }

    const uchar signal = prSignal->value();
    bool classShown = false;
    if (m_kind == 1 && signal == 0) {
        classShown = true;
        // Without channel settings 255 is used, which matches none of the ranges, so the present
        // class list is kept.
        const int type = prime ? prime->prUscTs->value() : 255;
        if (type <= 6 || type == 16 || type == 17)
            prAccuracyClass->setItems(listOf(&GlobalTexts::listRtdClasses));
        else if (type <= 12)
            prAccuracyClass->setItems(listOf(&GlobalTexts::listRtdClassesABC));
        else if (type <= 15)
            prAccuracyClass->setItems(listOf(&GlobalTexts::listRtdClassC));
    } else if (m_kind == 1 && signal == 1) {
        classShown = true;
        const int type = prime ? prime->prUscTp->value() : 255;
        // The groups match the branches of thermocoupleTolerance(): types 4 to 7 tell classes 2
        // and 3 from the rest, types 0, 1 and 8 single out only class 2, types 2, 3 and 10 to 12
        // only class 3, and type 9 ignores the class.
        switch (type) {
        case 4:
        case 5:
        case 6:
        case 7:
        case 13:
            prAccuracyClass->setItems(listOf(&GlobalTexts::listTcClasses));
            break;
        case 2:
        case 3:
        case 10:
        case 11:
        case 12:
            prAccuracyClass->setItems(listOf(&GlobalTexts::listTcClasses23));
            break;
        case 0:
        case 1:
        case 8:
            prAccuracyClass->setItems(listOf(&GlobalTexts::listTcClasses12));
            break;
        case 9:
            prAccuracyClass->setItems(listOf(&GlobalTexts::listNoClass));
            break;
        default:
            break;
        }
    }
    // A class its list lacks (a calibrator that holds none, or one of another sensor type) would
    // leave the tolerance to the hidden accuracy: the list's first class stands in for it.
    if (classShown && !prAccuracyClass->hasValidValue())
        prAccuracyClass->selectFirst();
    // With one class or none there is nothing to choose, so the row is locked.
    prAccuracyClass->setEditable(prAccuracyClass->items() && prAccuracyClass->itemList().size() > 1);
    // Exactly one of the two rows is shown: the class for kind 1 with signal 0 or 1, the accuracy
    // in all other cases.
    setEntryVisible(prAccuracyClass, classShown);
    setEntryVisible(prAccuracy, !classShown);

    // classTolerance() reads this flag: when it is false, class tolerances apply only with
    // measuring source 2.
    m_errorInDegrees = signal != 12 && m_kind != 3;

    // Taken from the control's present sets and not from m_set1 and its fellows, which also hold
    // parameters of earlier modes.
    QList<HParameter *> shownChannel;
    if (control) {
        shownChannel = control->parameterSetCommon();
        shownChannel += m_kind == 2
                            ? control->parameterSet2()
                            : (m_kind == 1 || m_kind == 3 ? control->parameterSet1() : QList<HParameter *>());
    }
    bool mainScale = false;
    bool auxScale = false;
    for (HParameter *p : qAsConst(m_channelParameters)) {
        const bool visible = shownChannel.contains(p);
        setEntryVisible(p, visible);
        if (!visible)
            continue;
        if (prime && prime->stPrime->hasParameter(p))
            mainScale = true;
        if (aux && aux->stAux->hasParameter(p))
            auxScale = true;
    }
    // Here the main channel takes over the range of the auxiliary one. It has to happen before the
    // limits are copied below, since they are read from the main channel.
    if (m_kind == 3 && m_measureSource == 1 && prime && aux) {
        prime->stPrime->prOutLevelLo->setValue(aux->stAux->prOutLevelLo->value());
        prime->stPrime->prOutLevelHi->setValue(aux->stAux->prOutLevelHi->value());
        mainScale = true;
    }
    // The model's own units and limits are rows only when no visible channel parameter belongs to
    // a scale; otherwise they would repeat that scale.
    const bool rangeShown = !mainScale && !auxScale;
    setEntryVisible(prUnits, rangeShown);
    setEntryVisible(prLimitLo, rangeShown);
    setEntryVisible(prLimitHi, rangeShown);
    // The hidden limits are still filled in, because tolerance() and the percent methods always
    // calculate with them.
    if (mainScale && prime) {
        prUnits->setString(prime->stPrime->prOutUnitsTxt->toString());
        prLimitLo->setValue(prime->stPrime->prOutLevelLo->value());
        prLimitHi->setValue(prime->stPrime->prOutLevelHi->value());
    } else if (auxScale && aux && prime) {
        prUnits->setString(aux->stAux->prOutUnitsTxt->toString());
        prLimitLo->setValue(prime->stPrime->prOutLevelLo->value());
        prLimitHi->setValue(prime->stPrime->prOutLevelHi->value());
    }
    endResetModel();
    // The rows come last, when every visibility flag above is settled.
    rebuildRows();
}

// Returns true when a stored value was not allowed and had to be replaced. False means either that
// nothing needed replacing or that there was no register block or setup to work with.
bool ModelVrDevice::readRegisters()
{
    RegisterBlock *b = block();
    ModelVrConfig *config = ModelVrConfig::instance();
    if (!b || !config)
        return false;
    // Everything is taken from the image first: applying the setup writes the image again.
    const uchar kind = uchar(b->data(RegKind) & 0xFF);
    // Only the low byte counts: a register holding 0x0103 gives kind 3.
    const uchar measure = uchar(b->data(RegMeasure) & 0xFF);
    const uchar reference = uchar(b->data(RegReference) & 0xFF);
    const uchar cls = uchar(b->data(RegClass) & 0xFF);
    const double accuracy = b->dataDouble(RegAccuracy);
    const double lo = b->dataDouble(RegLimitLo);
    const double hi = b->dataDouble(RegLimitHi);

    ModelControl *control = ModelControl::instance();
    if (control)
        control->loadAll();
    SettingsChPrime *prime = control ? control->chPrime() : nullptr;

    bool corrected = false;
    config->prVrType->setValue(kind);
    config->prMeasureMode->setValue(measure);
    config->prEtalonMode->setValue(reference);
    // The kind is put right before the setup is applied, because the lists of sources depend on
    // it.
    if (!config->prVrType->hasValidValue()) {
        config->prVrType->selectFirst();
        corrected = true;
    }
    config->applySetup();
    // A source the kind's list lacks is replaced the same way (the list switch of a new kind does
    // so already; the same kind keeps its list). The calibrator is the reference of kind 3 whatever
    // its register holds.
    bool sourceCorrected = false;
    if (!config->prMeasureMode->hasValidValue()) {
        config->prMeasureMode->selectFirst();
        sourceCorrected = true;
    }
    if (config->prVrType->value() != 3 && !config->prEtalonMode->hasValidValue()) {
        config->prEtalonMode->selectFirst();
        sourceCorrected = true;
    }
    // The first applySetup() ran with the rejected source, so it is repeated with the replacement.
    if (sourceCorrected) {
        config->applySetup();
        corrected = true;
    }
    if (prime) {
        prSignal->setValue(prime->prSignal->value());
        if (!prSignal->hasValidValue()) {
            prSignal->selectFirst();
            // The replacement goes back to the channel as well, so that both hold the same signal
            // type before the setup is applied again.
            prime->prSignal->setValue(prSignal->value());
            config->applySetup();
            corrected = true;
        }
    }
    // Set after the last applySetup() from the copies taken at the top, since the image may have
    // been rewritten by then. A class its list lacks is replaced later by rebuild().
    prAccuracyClass->setValue(cls);
    prAccuracy->setValue(accuracy);
    prLimitLo->setValue(lo);
    prLimitHi->setValue(hi);
    return corrected;
}

void ModelVrDevice::writeRegisters()
{
    ModelVrConfig *config = ModelVrConfig::instance();
    // The setup model has precedence; the values held here serve only when it does not exist.
    const uchar kind = config ? config->prVrType->value() : m_kind;
    const uchar measure = config ? config->prMeasureMode->value() : m_measureSource;
    const uchar reference = config ? config->prEtalonMode->value() : m_referenceSource;
    // Without a register block this part is skipped, but the channel below is still configured.
    if (RegisterBlock *b = block()) {
        b->setData(RegKind, kind);
        b->setData(RegMeasure, measure);
        b->setData(RegReference, reference);
        b->setData(RegClass, prAccuracyClass->value());
        b->setDataDouble(RegAccuracy, prAccuracy->value());
        b->setDataDouble(RegLimitLo, prLimitLo->value());
        b->setDataDouble(RegLimitHi, prLimitHi->value());
        b->setDataString(RegUnits, prUnits->toString(), StringRegisters);
        b->setDataString(RegSerial, prSerial->toString(), StringRegisters);
        b->setDataString(RegName, prName->toString(), StringRegisters);
    }
    ModelControl *control = ModelControl::instance();
    if (!control)
        return;
    SettingsChPrime *prime = control->chPrime();
    SettingsChAux *aux = control->chAux();
    // Example: kind 1 with source 2 turns the auxiliary channel off and the main and external ones
    // on, with both modes 0. Kind 3 with source 1 turns the auxiliary and main channels on, relay
    // and external off, and sets both modes to 1.
    const bool auxOn = measure == 1 || measure == 3;
    aux->prActive->setValue(auxOn ? 1 : 0);
    prime->prActive->setValue(kind == 3 || measure == 2 ? 1 : 0);
    prime->prActiveRelay->setValue(kind == 2 ? 1 : 0);
    prime->prActiveExt->setValue(kind == 1 || kind == 2 ? 1 : 0);
    prime->prMode->setValue(kind == 3 ? 1 : 0);
    prime->prConfigMode->setValue(kind == 3 || measure == 3 ? 1 : 0);
    if (measure == 3)
        aux->prSignal->setValue(4);
    if (kind == 1)
        prUnits->setString(QStringLiteral("°C"));
    prime->prSignal->setValue(prSignal->value());
    // Follows all the assignments above, so that what is stored and shown reflects the new setup.
    control->storeConfigMode();
    control->rebuildRows();
    control->storeAll();
}

void ModelVrDevice::attachDriver(ModbusHandler *driver)
{
    if (!driver)
        return;
    // The model may be destroyed while a call waits for its thread, so each function checks this
    // pointer again when it runs.
    QPointer<ModelVrDevice> self(this);
    // Starts from the driver's present hooks and replaces three, so the others stay as they were.
    ModbusHandler::Hooks h = driver->hooks();
    // The hooks run in the driver's own thread, so the driver outlives each call.
    h.verificationReadRegisters = [self, driver]() -> bool {
        return runInThread<bool>(
            self.data(), driver, [self] { return self ? self->readRegisters() : false; }, false);
    };
    h.verificationWriteRegisters = [self, driver] {
        // True is returned only if the write really ran; a vanished model or an abandoned wait
        // gives false.
        return runInThread<bool>(
            self.data(), driver,
            [self] {
                if (!self)
                    return false;
                self->writeRegisters();
                return true;
            },
            false);
    };
    h.verificationRebuild = [self, driver] {
        runInThread<bool>(
            self.data(), driver,
            [self] {
                if (self)
                    self->rebuild();
                return true;
            },
            false);
    };
    driver->setHooks(h);
}

long double ModelVrDevice::tolerance(double t) const
{
    // A class tolerance wins whenever there is one. Otherwise the accuracy is a percentage of the
    // range: limits -50 and 150 with accuracy 0.5 give 200 * 0.5 / 100 = 1.0, the same at every t.
    const long double byClass = classTolerance(t);
    if (!std::isnan(byClass))
        return byClass;
    const long double span = absl(prLimitHi->value() - prLimitLo->value());
    // An accuracy of 0 is none given (a calibrator that never held one reads 0), not a device that
    // may not err at all: no tolerance then, and no point passes against it.
    const double accuracy = prAccuracy->value();
    return accuracy > 0 ? span * accuracy / 100.0L : std::nanl("");
}

// Gives the tolerance in degrees from the sensor's class, or NaN when none applies, which sends
// tolerance() to the accuracy.
long double ModelVrDevice::classTolerance(double t) const
{
    const long double none = std::nanl("");
    ModelVrConfig *config = ModelVrConfig::instance();
    const uchar measure = config ? config->prMeasureMode->value() : m_measureSource;
    // Source 2 uses the class in any case; other sources need an error expressed in degrees.
    if (measure != 2 && !m_errorInDegrees)
        return none;
    ModelControl *control = ModelControl::instance();
    SettingsChPrime *prime = control ? control->chPrime() : nullptr;
    if (!prime)
        return none;
    const long double a = absl(t);
    const int cls = prAccuracyClass->value();
    switch (prime->prSignal->value()) {
    case 0:
        // Grows linearly with the magnitude of t on both sides of zero: class 3 at -100 gives 0.3
        // + 0.005 * 100 = 0.8.
        switch (cls) {
        case 1:
            return 0.1L + 0.0017L * a;
        case 2:
            return 0.15L + 0.002L * a;
        case 3:
            return 0.3L + 0.005L * a;
        case 4:
            return 0.6L + 0.01L * a;
        default:
            return none;
        }
    case 1: {
        const long double x = thermocoupleTolerance(prime->prUscTp->value(), cls, t);
        // Only the user table yields a negative value. NaN for an unknown type fails this
        // comparison and is returned as it is, with the same effect.
        return x < 0 ? none : x;
    }
    default:
        return none;
    }
}

QString ModelVrDevice::classLimitsText() const
{
    // Whether a class tolerance exists depends on signal, sensor type and class but not on t, so
    // testing at 0 is enough.
    if (std::isnan(classTolerance(0)))
        return QString();
    const QString cls = prAccuracyClass->toString();
    ModelControl *control = ModelControl::instance();
    // With no class to name, the text names the thermocouple type instead.
    if ((cls.isEmpty() || cls == QLatin1String("-")) && control && control->chPrime())
        return tr("по НСХ %1").arg(control->chPrime()->prUscTp->toString());
    return tr("класс допуска %1").arg(cls);
}

// The tolerance as a percentage of the range: 1.0 over limits -50 and 150 gives 0.5. NaN is passed
// on, and the limits must differ because their distance is the divisor.
long double ModelVrDevice::tolerancePercent(double t) const
{
    return tolerance(t) * 100.0L / absl(prLimitHi->value() - prLimitLo->value());
}

// Uses the same range as tolerancePercent(), so the two can be compared, but keeps the sign of the
// error: -0.5 over a range of 200 gives -0.25.
long double ModelVrDevice::errorPercent(double e) const
{
    return static_cast<long double>(e) * 100.0L / absl(prLimitHi->value() - prLimitLo->value());
}
