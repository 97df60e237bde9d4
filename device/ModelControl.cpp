/*
 * Builds the table of channel settings and copies it between parameters, the register image and
 * saved settings. At construction createRows lists every row once, and each row carries its own
 * load and store functions, so loadAll and storeAll merely run them in row order. The view sees a
 * subset: m_visibleRows holds positions in m_rows, and data() goes through it. Values that m_held
 * keeps back are skipped by the store functions until they are released. One model can be the
 * process-wide one; others leave the shared thermometer parameters alone when loading.
 */
#include "device/ModelControl.h"

#include "device/DeviceNavu.h"
#include "device/ModbusHandler.h"
#include "device/SettingsChAux.h"
#include "device/SettingsChPrime.h"
#include "framework/ConfiguratorBackend.h"
#include "framework/GlobalTexts.h"
#include "framework/MainWindowHooks.h"
#include "framework/StyleSet.h"
#include "framework/ValueText.h"
#include "metrology/RtdNsx.h"
#include "metrology/SignalScale.h"
#include "metrology/TcExpData.h"
#include "metrology/ThermocoupleModels.h"
#include "metrology/ThermocoupleNsx.h"

#include <QColor>
#include <QDebug>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QWidget>

namespace {
// Set by create() and cleared by the destructor, so create() can make a new model after the old
// one is gone.
ModelControl *g_instance = nullptr;

QString indexed(const QString &prefix, int i)
{
    return prefix + QLatin1Char('[') + QString::number(i) + QLatin1Char(']');
}

// Interval 2, item 5 gives prefix[2][5], while the one-index form gives prefix[5], so the two
// kinds of settings key cannot collide.
QString indexed(const QString &prefix, int i, int j)
{
    return indexed(prefix, i) + QLatin1Char('[') + QString::number(j) + QLatin1Char(']');
}

// The member pointer selects which colour of the style to read. The fallback serves both when
// there is no style object and when its colour is not valid.
QColor styleColor(QColor StyleSet::*member, const char *fallback)
{
    if (StyleSet *s = StyleSet::instance()) {
        const QColor c = s->*member;
        if (c.isValid())
            return c;
    }
    return QColor(QLatin1String(fallback));
}
} // namespace

ModelControl::ModelControl(DeviceNavu *device, QObject *parent)
    : HParameterTableModel(parent), m_device(device)
{
    if (!m_device) {
        qWarning() << "ModelControl: no register map given, the process-wide one is used";
        DeviceNavu::create();
        m_device = DeviceNavu::instance();
    }
    // Both settings objects and m_device must be set before createRows runs, because it
    // dereferences them to bind the rows.
    m_chPrime = new SettingsChPrime(this);
    m_chAux = new SettingsChAux(this);
    setCellSize(GlobalTexts::instance()->strHeaderValue, 100, 10);
    createRows();
}

ModelControl::~ModelControl()
{
    // A private model being destroyed must not clear the pointer to the process-wide one, hence
    // the comparison.
    if (g_instance == this)
        g_instance = nullptr;
}

void ModelControl::create(DeviceNavu *device, QObject *parent)
{
    if (g_instance)
        return;
    g_instance = new ModelControl(device, parent);
    // The driver is attached here only if it already exists; one made afterwards needs its own
    // attachDriver call.
    if (ModbusHandler *driver = ModbusHandler::instance())
        g_instance->attachDriver(driver);
}

ModelControl *ModelControl::instance()
{
    return g_instance;
}

bool ModelControl::sharesProcessData() const
{
    return !g_instance || g_instance == this;
}

// Puts the row at the end of m_rows, whose order is also the load and store order. m_mark, set by
// the caller beforehand, picks the export set that gets the parameter: 1, 2 or 3 for the common
// one. With 0 the row exists but belongs to no set.
void ModelControl::appendRow(const ControlRow &row, HParameter *p)
{
    m_rows.append(row);
    if (m_mark == 1)
        m_exportSet1.append(p);
    else if (m_mark == 2)
        m_exportSet2.append(p);
    else if (m_mark == 3)
        m_exportSetCommon.append(p);
}

// Binds a parameter to holding registers of the block in m_block, choosing the copy functions by
// the parameter's type. The address is absolute and becomes an index within the block: with a
// block start of 80, address 97 is index 17. A numeric or enum parameter whose count does not fit
// its type, or a type not handled here, only logs a warning and gets no row, so it is neither
// loaded, shown nor saved.
void ModelControl::addRegisterRow(int address, int count, HParameter *p, qint8 buttonKey, const QString &key)
{
    // The functions below capture this local pointer rather than reading m_block later, because
    // m_block moves on to other blocks and ends up null.
    RegisterBlock *block = m_block;
    const int index = address - block->start();
    ControlRow row;
    row.key = key;
    row.parameter = p;
    row.buttonKey = buttonKey;
    row.address = address;
    row.count = count;
    switch (p->type()) {
    case HParameter::TypeDouble: {
        // A double fills four 16-bit registers, an int two and an enum one.
        if (count != 4) {
            qWarning() << "MB_SET_PR INVALID PARAMETER SIZE";
            qDebug() << p->name();
            return;
        }
        auto *d = static_cast<ParameterDouble *>(p);
        // The raw register value goes to noteRead after setValue, because the parameter may have
        // clamped it; only with both can a value outside the limits be recognised and shown as the
        // calibrator holds it.
        row.load = [this, block, index, d] {
            const double held = block->dataDouble(index);
            d->setValue(held);
            m_held.noteRead(d, held, editNumberText(held, d->precision()));
        };
        // While the value is held, the parameter contains the clamped figure, and writing it would
        // replace what the calibrator really has.
        row.store = [this, block, index, d] {
            if (!m_held.keeps(d))
                block->setDataDouble(index, d->value());
        };
        break;
    }
    case HParameter::TypeInt: {
        if (count != 2) {
            qWarning() << "MB_SET_PR INVALID PARAMETER SIZE";
            qDebug() << p->name();
            return;
        }
        auto *n = static_cast<ParameterInt *>(p);
        row.load = [this, block, index, n] {
            const qint32 held = block->dataInt(index);
            n->setValue(held);
            m_held.noteRead(n, held, QString::number(held));
        };
        row.store = [this, block, index, n] {
            if (!m_held.keeps(n))
                block->setDataInt(index, n->value());
        };
        break;
    }
    case HParameter::TypeEnum: {
        if (count != 1) {
            qWarning() << "MB_SET_PR INVALID PARAMETER SIZE";
            qDebug() << "size" << count << "parameter" << static_cast<const void *>(p);
            qDebug() << p->name();
            return;
        }
        auto *e = static_cast<ParameterEnum *>(p);
        row.load = [this, block, index, e] { m_held.loadCode(e, block, index); };
        row.store = [this, block, index, e] {
            if (!m_held.keeps(e))
                block->setData(index, e->value());
        };
        break;
    }
    case HParameter::TypeString:
    case HParameter::TypeStringEnum: {
        auto *s = static_cast<ParameterString *>(p);
        // The length copied comes from the parameter and is fixed when the row is made; count only
        // goes into the row's register range.
        const int n = s->maxLength();
        row.load = [this, block, index, n, s] { m_held.loadText(s, block, index, n); };
        row.store = [this, block, index, n, s] {
            if (!m_held.keeps(s))
                block->setDataString(index, s->value(), n);
        };
        break;
    }
    default:
        qWarning() << "MB_SET_PR INVALID PARAMETER TYPE";
        qDebug() << p->name();
        return;
    }
    appendRow(row, p);
}

// Adds a row whose value is derived by the given function instead of being read from a register.
// It has no settings key and no address, so exchangeSettings and namesOfRegisters pass over it.
void ModelControl::addComputedRow(HParameter *p, qint8 buttonKey, std::function<void()> load)
{
    ControlRow row;
    row.parameter = p;
    row.buttonKey = buttonKey;
    row.load = std::move(load);
    row.store = [] {};
    appendRow(row, p);
}

void ModelControl::addPlainRow(HParameter *p)
{
    ControlRow row;
    row.parameter = p;
    // Empty functions are needed rather than none at all: loadAll and storeAll call them
    // unchecked, and calling an unset std::function throws.
    row.load = [] {};
    row.store = [] {};
    appendRow(row, p);
}

// Adds a row that travels only through exchangeSettings under its key. Loading and storing the
// register image leaves its parameter untouched.
void ModelControl::addKeyedRow(HParameter *p, const QString &key)
{
    ControlRow row;
    row.key = key;
    row.parameter = p;
    row.load = [] {};
    row.store = [] {};
    appendRow(row, p);
}

// Changes the first row that shows the parameter, so it has to run after that row was added; a
// parameter without a row is ignored.
void ModelControl::setRowUnit(HParameter *p, uchar unit)
{
    for (ControlRow &row : m_rows) {
        if (row.parameter == p) {
            row.unit = unit;
            return;
        }
    }
}

// Shows the interval only while the signal parameter equals the one in register 60 of the image,
// at index 60 - 48 = 12; otherwise the text is emptied. The limits are read from their parameters,
// so this row must come after both limit rows.
void ModelControl::loadIntervalTextAux()
{
    SettingsChAux *a = m_chAux;
    QString text;
    if (a->prSignal->value() == m_device->blockMeasureSettings.data(60 - 48))
        text = a->prIntervalLo->toString() + QStringLiteral(" ... ") + a->prIntervalHi->toString();
    a->prIntervalText->setString(text);
}

// Works like the auxiliary text, comparing with register 97 at index 97 - 80 = 17, and adds the
// unit of the interval.
void ModelControl::loadIntervalTextPrime()
{
    SettingsChPrime *m = m_chPrime;
    QString text;
    if (m->prSignal->value() == m_device->blockChannelSettings.data(97 - 80))
        text = m->prIntervalLo->toString() + QStringLiteral(" ... ") + m->prIntervalHi->toString() +
               QLatin1Char(' ') + m->intervalUnitText();
    m->prIntervalText->setString(text);
}

// Lists every row of the model. m_block and m_mark stay in force until changed, so a row inserted
// between two others takes the block and export set of its surroundings. The position of a row
// also decides when it is loaded and stored, which matters for the computed texts that read
// parameters of earlier rows.
void ModelControl::createRows()
{
    SettingsChAux *a = m_chAux;
    SettingsChPrime *m = m_chPrime;
    SignalScale *stAux = a->stAux;
    SignalScale *stPrime = m->stPrime;
    DeviceNavu *d = m_device;

    // Auxiliary channel, measurement settings block.
    m_block = &d->blockMeasureSettings;
    m_mark = 0;
    addRegisterRow(48, 1, a->prActive, -2, QStringLiteral("chAux->prActive"));
    m_mark = 1;
    addRegisterRow(49, 1, a->pr24V, -1, QStringLiteral("chAux->pr24V"));
    m_mark = 0;
    addRegisterRow(51, 4, a->prIntervalLo, -1, QStringLiteral("chAux->prIntervalLo"));
    addRegisterRow(55, 4, a->prIntervalHi, -1, QStringLiteral("chAux->prIntervalHi"));
    addComputedRow(a->prIntervalText, -1, [this] { loadIntervalTextAux(); });
    addRegisterRow(59, 1, a->prDisplayDecimals, -1, QStringLiteral("chAux->prDisplayDecimals"));
    addRegisterRow(60, 1, a->prSignal, -1, QStringLiteral("chAux->prSignal"));

    // Auxiliary scale, channel configuration block 2.
    m_block = &d->blockChannelConfig2;
    m_mark = 1;
    addPlainRow(stAux->signalHeading);
    addRegisterRow(1327, 1, stAux->prInpUnits, -1, QStringLiteral("stAux->prInpUnits"));
    addRegisterRow(1328, 4, stAux->prInpLevelLo, -1, QStringLiteral("stAux->prInpLevelLo"));
    addRegisterRow(1332, 4, stAux->prInpLevelHi, -1, QStringLiteral("stAux->prInpLevelHi"));
    addPlainRow(stAux->quantityHeading);
    addRegisterRow(1336, 4, stAux->prOutLevelLo, -1, QStringLiteral("stAux->prOutLevelLo"));
    addRegisterRow(1340, 4, stAux->prOutLevelHi, -1, QStringLiteral("stAux->prOutLevelHi"));
    addRegisterRow(1344, 29, stAux->prOutUnitsTxt, -1, QStringLiteral("stAux->prOutUnitsTxt"));

    // Main channel, channel settings block.
    m_block = &d->blockChannelSettings;
    m_mark = 0;
    addRegisterRow(80, 1, m->prConfigMode, -1, QStringLiteral("chPrime->prConfigMode"));
    addRegisterRow(81, 1, m->prActive, -2, QStringLiteral("chPrime->prActive"));
    addRegisterRow(82, 1, m->pr24V, -1, QStringLiteral("chPrime->pr24V"));
    addRegisterRow(84, 4, m->prIntervalLo, -1, QStringLiteral("chPrime->prIntervalLo"));
    addRegisterRow(88, 4, m->prIntervalHi, -1, QStringLiteral("chPrime->prIntervalHi"));
    addComputedRow(m->prIntervalText, -1, [this] { loadIntervalTextPrime(); });
    addRegisterRow(92, 1, m->prDisplayDecimals, -1, QStringLiteral("chPrime->prDisplayDecimals"));
    addRegisterRow(96, 1, m->prMode, -1, QStringLiteral("chPrime->prMode"));
    addRegisterRow(97, 1, m->prSignal, -1, QStringLiteral("chPrime->prSignal"));
    m_mark = 2;
    addRegisterRow(98, 1, m->pr24V, -1, QStringLiteral("chPrime->pr24V"));
    addRegisterRow(99, 1, m->prWire, -1, QStringLiteral("chPrime->prWire"));
    addRegisterRow(100, 1, m->prResPolarity, -1, QStringLiteral("chPrime->prResPolarity"));
    addRegisterRow(102, 4, m->prRwire, -1, QStringLiteral("chPrime->prRwire"));
    addRegisterRow(106, 4, m->prR0Shift, -1, QStringLiteral("chPrime->prR0Shift"));
    m_mark = 3;
    addRegisterRow(110, 1, m->prUscTp, -1, QStringLiteral("chPrime->prUscTp"));
    addRegisterRow(111, 1, m->prUscTs, -1, QStringLiteral("chPrime->prUscTs"));
    m_mark = 2;
    addRegisterRow(112, 1, m->prUscShift, -1, QStringLiteral("chPrime->prUscShift"));
    addRegisterRow(113, 1, m->prUscFormat, -1, QStringLiteral("chPrime->prUscFormat"));
    addRegisterRow(114, 1, m->prCompMode, -1, QStringLiteral("chPrime->prCompMode"));
    addRegisterRow(115, 4, m->prCompValue, -1, QStringLiteral("chPrime->prCompValue"));
    m_mark = 0;
    addRegisterRow(119, 4, m->prValueEmul, -1, QStringLiteral("chPrime->prValueEmul"));
    m_mark = 2;
    addRegisterRow(123, 4, m->prFrqLevelOut, -1, QStringLiteral("chPrime->prFrqLevelOut"));
    addRegisterRow(127, 4, m->prFrqLevelInp, -1, QStringLiteral("chPrime->prFrqLevelInp"));
    addRegisterRow(131, 1, m->prCounterMode, -1, QStringLiteral("chPrime->prCounterMode"));
    addRegisterRow(132, 4, m->prCounterFrq, -1, QStringLiteral("chPrime->prCounterFrq"));
    addRegisterRow(136, 1, m->prFrqPowerMode, -1, QStringLiteral("chPrime->prFrqPowerMode"));
    m_mark = 0;
    addRegisterRow(137, 1, m->prActiveRelay, -1, QStringLiteral("chPrime->prActiveRelay"));
    addRegisterRow(138, 1, m->prActiveExt, -1, QStringLiteral("chPrime->prActiveExt"));

    // Units are attached last because setRowUnit searches the finished rows. Rows not named here
    // keep code 8 and show the value alone.
    setRowUnit(m->prR0Shift, 5);
    setRowUnit(m->prCompValue, 4);
    setRowUnit(m->prFrqLevelOut, 3);
    setRowUnit(m->prFrqLevelInp, 3);
    setRowUnit(m->prCounterFrq, 6);

    // The state has no register here, so its load does nothing. Button key 0 makes data() return
    // no display text and offer the state through ButtonTextRole instead.
    addComputedRow(m->prCounterState, 0, [] {});

    // Main scale, channel configuration block 2.
    m_block = &d->blockChannelConfig2;
    m_mark = 2;
    addPlainRow(stPrime->signalHeading);
    addRegisterRow(1281, 1, stPrime->prInpUnits, -1, QStringLiteral("stPrime->prInpUnits"));
    addRegisterRow(1282, 4, stPrime->prInpLevelLo, -1, QStringLiteral("stPrime->prInpLevelLo"));
    addRegisterRow(1286, 4, stPrime->prInpLevelHi, -1, QStringLiteral("stPrime->prInpLevelHi"));
    addPlainRow(stPrime->quantityHeading);
    addRegisterRow(1290, 4, stPrime->prOutLevelLo, -1, QStringLiteral("stPrime->prOutLevelLo"));
    addRegisterRow(1294, 4, stPrime->prOutLevelHi, -1, QStringLiteral("stPrime->prOutLevelHi"));
    // The 29 registers from 1298 end at 1326, directly before the auxiliary scale that begins at
    // 1327.
    addRegisterRow(1298, 29, stPrime->prOutUnitsTxt, -1, QStringLiteral("stPrime->prOutUnitsTxt"));

    // User thermometer coefficients, shared by every model of the process.
    RtdNsx *rtd = RtdNsx::instance();
    // Remembers where the shared register rows begin. Everything added from here to the loop below
    // is recorded in m_sharedRows, so another register row for the shared thermometer belongs in
    // between; the captions after the loop have nothing to load and need no entry.
    const int firstShared = m_rows.size();
    m_block = &d->blockChannelConfig1;
    addRegisterRow(1264, 4, rtd->prR0, -1, QStringLiteral("thermoResistance->prR0"));
    m_block = &d->blockChannelConfig3;
    addRegisterRow(1373, 4, rtd->prA, -1, QStringLiteral("thermoResistance->prA"));
    addRegisterRow(1377, 4, rtd->prB, -1, QStringLiteral("thermoResistance->prB"));
    addRegisterRow(1381, 4, rtd->prC, -1, QStringLiteral("thermoResistance->prC"));
    addRegisterRow(1385, 4, rtd->prRtt, -1, QStringLiteral("thermoResistance->prRtt"));
    addRegisterRow(1389, 4, rtd->prWal, -1, QStringLiteral("thermoResistance->prWal"));
    addRegisterRow(1393, 4, rtd->prA1, -1, QStringLiteral("thermoResistance->prA1"));
    addRegisterRow(1397, 4, rtd->prB1, -1, QStringLiteral("thermoResistance->prB1"));
    addRegisterRow(1401, 4, rtd->prC1, -1, QStringLiteral("thermoResistance->prC1"));
    addRegisterRow(1405, 4, rtd->prD1, -1, QStringLiteral("thermoResistance->prD1"));
    addRegisterRow(1409, 4, rtd->prA2, -1, QStringLiteral("thermoResistance->prA2"));
    addRegisterRow(1413, 4, rtd->prB2, -1, QStringLiteral("thermoResistance->prB2"));
    for (int i = firstShared; i < m_rows.size(); ++i)
        m_sharedRows.append(i);
    addPlainRow(rtd->cvdCaption);
    addPlainRow(rtd->cvdPositiveFormula);
    addPlainRow(rtd->cvdNegativeFormula);
    addPlainRow(rtd->its90Caption);
    addPlainRow(rtd->its90PositiveFormula);
    addPlainRow(rtd->its90NegativeFormula);

    // 1-Wire sensors, channel configuration block 4.
    m_block = &d->blockChannelConfig4;
    addRegisterRow(1417, 1, a->prOneWireSensor, -1, QStringLiteral("chAux->prOneWireSensor"));
    addRegisterRow(1418, 1, m->prOneWireSensor, -1, QStringLiteral("chPrime->prOneWireSensor"));
    addRegisterRow(1419, 1, a->prOneWireReadMode, -1, QStringLiteral("chAux->prOneWireReadMode"));
    addRegisterRow(1420, 1, m->prOneWireReadMode, -1, QStringLiteral("chPrime->prOneWireReadMode"));

    createTcExpRows();
    // addRegisterRow dereferences m_block without a check, so any further register row needs it
    // set again first.
    m_block = nullptr;
    m_mark = 0;
}

// Adds rows for the user thermocouple table, all in export set 2. Every interval and item object
// that exists gets its rows, whatever the two count parameters say at the time. The keys contain
// the positions in these lists, so reordering the lists would attach saved values to other
// entries.
void ModelControl::createTcExpRows()
{
    TcExpData *tc = ThermocoupleNsx::instance()->tcExp();
    m_mark = 2;
    addKeyedRow(tc->prComment, QStringLiteral("tcExp->prComment"));
    addKeyedRow(tc->prIntervalCount, QStringLiteral("tcExp->prIntervalCount"));
    for (int i = 0; i < tc->allIntervals.size(); ++i) {
        TcExpInterval *in = tc->allIntervals.at(i);
        addPlainRow(in->intervalCaption);
        addKeyedRow(in->prSignalLo, indexed(QStringLiteral("interval->prSignalLo"), i));
        addKeyedRow(in->prSignalHi, indexed(QStringLiteral("interval->prSignalHi"), i));
        addKeyedRow(in->prTemperatureLo, indexed(QStringLiteral("interval->prTemperatureLo"), i));
        addKeyedRow(in->prTemperatureHi, indexed(QStringLiteral("interval->prTemperatureHi"), i));
        addKeyedRow(in->prItemsCount, indexed(QStringLiteral("interval->prItemsCount"), i));
        for (int j = 0; j < in->allItems.size(); ++j) {
            TcExpItem *item = in->allItems.at(j);
            addKeyedRow(item->prTemperature, indexed(QStringLiteral("item->prTemperature"), i, j));
            addKeyedRow(item->prSignal, indexed(QStringLiteral("item->prSignal"), i, j));
            addKeyedRow(item->prCoeff, indexed(QStringLiteral("item->prCoeff"), i, j));
        }
    }
    // The table also has a flat list of items outside the intervals; its keys carry one index
    // where those of interval items carry two.
    addKeyedRow(tc->prItemsCount, QStringLiteral("tcExp->prItemsCount"));
    for (int j = 0; j < tc->allItems.size(); ++j) {
        TcExpItem *item = tc->allItems.at(j);
        addKeyedRow(item->prTemperature, indexed(QStringLiteral("item->prTemperature"), j));
        addKeyedRow(item->prSignal, indexed(QStringLiteral("item->prSignal"), j));
        addKeyedRow(item->prCoeff, indexed(QStringLiteral("item->prCoeff"), j));
    }
}

// Copies the register image into the parameters in row order, inside a model reset so that views
// fetch everything anew. The driver gets its copy of the settings only afterwards, once all the
// new values are in place.
void ModelControl::loadAll()
{
    beginResetModel();
    // A private model (an auxiliary calibrator) keeps its hands off the
    // thermometer data that the process-wide model shares with it.
    const bool shared = sharesProcessData();
    // Positions are needed here, not just the rows, because m_sharedRows lists row numbers.
    for (int i = 0; i < m_rows.size(); ++i) {
        if (!shared && m_sharedRows.contains(i))
            continue;
        m_rows.at(i).load();
    }
    endResetModel();
    publishSettings();
}

// Copies the parameters into the register image and hands the settings to the driver. Unlike
// loadAll it does not skip the shared rows, so a private model also puts the common thermometer
// coefficients into its own image.
void ModelControl::storeAll()
{
    // With configuration mode 0 the main channel is forced on. This has to precede the loop, or
    // register 81 would receive the old state.
    if (m_chPrime->prConfigMode->value() == 0)
        m_chPrime->prActive->setValue(1);
    for (const ControlRow &row : qAsConst(m_rows))
        row.store();
    publishSettings();
}

void ModelControl::storeEmulValue()
{
    // The reproduced value is always one chosen (selector, procedure).
    m_held.release(m_chPrime->prValueEmul);
    // The release above must come first, since the row's store function writes nothing while the
    // value is held. Only registers 119 to 122 of the image change.
    for (const ControlRow &row : qAsConst(m_rows)) {
        if (row.parameter == m_chPrime->prValueEmul)
            row.store();
    }
}

// Puts the mode alone into the image, register 80. The value is not released first, so a held mode
// leaves the register as it is.
void ModelControl::storeConfigMode()
{
    if (const ControlRow *row = rowOf(m_chPrime->prConfigMode))
        row->store();
}

// Returns the first match in creation order, or null for a parameter without a row. The pointer
// leads into m_rows and must not be kept across a change of that list.
const ControlRow *ModelControl::rowOf(HParameter *p) const
{
    for (const ControlRow &row : m_rows) {
        if (row.parameter == p)
            return &row;
    }
    return nullptr;
}

// Takes every shown row whose registers overlap the range, even partly. For first 85 and count 2,
// a row at 84 with four registers matches, as 84 < 87 and 88 > 85, while a row at 88 does not.
// Rows without registers have address -1 and drop out, and a name shared by several rows is listed
// once.
QStringList ModelControl::namesOfRegisters(int first, int count) const
{
    QStringList names;
    for (const ControlRow *row : shownRows()) {
        if (row->address >= 0 && row->address < first + count && row->address + row->count > first &&
            !names.contains(row->parameter->name()))
            names.append(row->parameter->name());
    }
    return names;
}

QList<const ControlRow *> ModelControl::shownRows() const
{
    QList<const ControlRow *> list;
    // Both limits apply, as in data(), so a row count that differs from the list's length cannot
    // lead past its end.
    for (int i = 0; i < rows && i < m_visibleRows.size(); ++i)
        list.append(&m_rows.at(m_visibleRows.at(i)));
    return list;
}

// Walks the visible rows rather than the set, which gives the result in display order and drops
// parameters that are hidden now.
QList<HParameter *> ModelControl::shownFrom(const QList<HParameter *> &set) const
{
    QList<HParameter *> list;
    for (int i : m_visibleRows) {
        HParameter *p = m_rows.at(i).parameter;
        if (set.contains(p))
            list.append(p);
    }
    return list;
}

QList<HParameter *> ModelControl::parameterSet1() const
{
    return shownFrom(m_exportSet1);
}

QList<HParameter *> ModelControl::parameterSet2() const
{
    return shownFrom(m_exportSet2);
}

QList<HParameter *> ModelControl::parameterSetCommon() const
{
    return shownFrom(m_exportSetCommon);
}

// Translates the view's row through m_visibleRows into a row of m_rows and answers from its
// parameter. An index outside the shown rows gets an empty value for every role.
QVariant ModelControl::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rows || index.row() >= m_visibleRows.size())
        return QVariant();
    const ControlRow &row = m_rows.at(m_visibleRows.at(index.row()));
    HParameter *p = row.parameter;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (row.buttonKey >= 0)
            return QVariant();
        if (index.column() == 0)
            return p->name();
        if (index.column() == 1) {
            QString text = p->toString();
            if (row.unit != 8)
                text += QLatin1Char(' ') + unitCaption(row.unit, QString());
            // The unit is already part of the text when m_held gets it, so a held value is marked
            // on the complete cell text.
            return m_held.marked(p, text);
        }
        return QVariant();
    case Qt::ForegroundRole:
        if (index.column() == 1 && m_held.marks(p))
            return QColor(Qt::red);
        return QVariant();
    case Qt::BackgroundRole:
        // The highlight is tested first and therefore wins over the read-only colours.
        if (row.buttonKey == -2)
            return styleColor(&StyleSet::colorHighlight, "#ecfee2");
        if (!p->isEditable()) {
            if (p->type() == HParameter::TypeString)
                return styleColor(&StyleSet::colorReadOnlyText, "#edf1eb");
            return styleColor(&StyleSet::colorReadOnly, "#f7f7e6");
        }
        return QVariant();
    case Qt::SizeHintRole: {
        // A text longer than the common cell (a caption row's) keeps its column wide enough.
        QSize size = cellSize();
        // Asks this same method for the cell's own text, so the width includes unit and mark. A
        // text 150 pixels wide asks for 162 unless the common cell is wider; button cells have no
        // text and keep the common size.
        const QString text = data(index, Qt::DisplayRole).toString();
        if (!text.isEmpty()) {
            QWidget *window = MainWindowHooks::window();
            const QFontMetrics metrics(window ? window->font() : QGuiApplication::font());
            size.setWidth(qMax(size.width(), metrics.horizontalAdvance(text) + 12));
        }
        return size;
    }
    case ParameterRole:
        // The pointer is wrapped as void *, so a receiver must cast it back to HParameter * before
        // going to a derived type.
        return QVariant::fromValue(static_cast<void *>(p));
    case ButtonKeyRole:
        return QVariant::fromValue(static_cast<signed char>(row.buttonKey));
    case ButtonTextRole:
        return p->toString();
    default:
        return QVariant();
    }
}

// Joins the names of the active parts into one line: main signal, auxiliary signal, external and
// relay. n counts the parts so far and decides whether a comma is needed; sep goes before the next
// part.
QString ModelControl::configName() const
{
    SettingsChPrime *m = m_chPrime;
    SettingsChAux *a = m_chAux;
    QString result;
    QString sep = QStringLiteral(" ");
    int n = 0;
    if (m->isChannelOn()) {
        result += m->prSignal->toString();
        n = 1;
    }
    // The label is meant for one part only, so sep returns to a blank after its first use. With
    // main signal X and auxiliary signal Y the untranslated result is "X Измерение: Y", without a
    // comma; if the auxiliary channel is off, the next active part takes the label.
    if (m->prMode->value() == 1)
        sep = QStringLiteral(" ") + tr("Измерение: ");
    if (m->prConfigMode->value() == 1 && a->prActive->value() != 0) {
        if (m->prMode->value() == 0 && (n % 2) == 1)
            result += QStringLiteral(", ");
        result += sep + a->prSignal->toString();
        sep = QStringLiteral(" ");
        ++n;
    }
    if (m->prActiveExt->value() != 0) {
        if (n != 0)
            result += QStringLiteral(", ");
        result += sep + m->prActiveExt->name();
        sep = QStringLiteral(" ");
        ++n;
    }
    if (m->prActiveRelay->value() != 0) {
        if (n != 0)
            result += QStringLiteral(", ");
        result += sep + m->prActiveRelay->name();
        sep = QStringLiteral(" ");
        ++n;
    }
    return result;
}

void ModelControl::settingsTaken()
{
    // Values of a saved set are chosen ones; a set refused leaves the held ones held.
    m_held.clear();
}

// Only lifts the hold and writes nothing itself; the value reaches the image with the next store
// of its row.
void ModelControl::choose(HParameter *p)
{
    m_held.release(p);
}

// An edit in the table counts as a choice, so later stores write the value again.
void ModelControl::parameterEdited(HParameter *p)
{
    m_held.release(p);
}

// Serves both saving and restoring: the backend decides the direction, and each row with a key
// passes its parameter in creation order. Captions, computed texts and other rows without a key
// are left out.
void ModelControl::exchangeSettings(ConfiguratorBackend *backend)
{
    for (const ControlRow &row : qAsConst(m_rows)) {
        if (!row.key.isEmpty())
            backend->parameter(row.key, row.parameter);
    }
    // Restored values can change which rows apply, so the shown rows are worked out again after
    // reading; saving changes nothing and needs no rebuild.
    if (!backend->writing)
        rebuildRows();
}
