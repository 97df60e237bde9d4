/*
 * Turns the register image and external sensor readings of a calibrator into a table of 24 fixed
 * channel rows, of which only the currently relevant ones are shown. Readings enter through
 * takePoll and takeSettingsRead, which move to the table's thread and fill m_live and the two
 * sensor arrays; channelValue decodes from these, and data formats the result through the text
 * function of each row. updateModelDataList decides which rows appear, while updateModelData only
 * announces changed values. m_allRows owns the rows and m_shownRows borrows pointers to them, so a
 * rebuild keeps the statistics of each row.
 */
#include "device/ModelChannels.h"

#include "device/DeviceNavu.h"
#include "device/ModelControl.h"
#include "device/SettingsChAux.h"
#include "device/SettingsChPrime.h"
#include "framework/Configurator.h"
#include "framework/ConfiguratorBackend.h"
#include "framework/GlobalTexts.h"
#include "framework/StyleSet.h"
#include "framework/ValueText.h"

#include <QDebug>
#include <QMetaObject>
#include <QThread>

namespace {
// Set by create and cleared by the destructor of that same table; the model does not exist for
// callers of instance() outside that span.
ModelChannels *g_instance = nullptr;

// The position in this list is the channel number that channelValue, channelColor and
// updateModelDataList switch on, so an entry cannot be moved alone. The constructor translates the
// captions once.
const char *const RowCaptions[ModelChannels::ChannelCount] = {
    QT_TRANSLATE_NOOP("ModelChannels", "Канал 1"),
    QT_TRANSLATE_NOOP("ModelChannels", "Канал 1 сигнал"),
    QT_TRANSLATE_NOOP("ModelChannels", "Канал 2"),
    QT_TRANSLATE_NOOP("ModelChannels", "Канал 2 сигнал"),
    QT_TRANSLATE_NOOP("ModelChannels", "Внешний эталон"),
    QT_TRANSLATE_NOOP("ModelChannels", "Внешний эталон 2"),
    QT_TRANSLATE_NOOP("ModelChannels", "Реле 1"),
    QT_TRANSLATE_NOOP("ModelChannels", "Реле 2"),
    QT_TRANSLATE_NOOP("ModelChannels", "Температура"),
    QT_TRANSLATE_NOOP("ModelChannels", "Сред. температура"),
    QT_TRANSLATE_NOOP("ModelChannels", "Посл. температура"),
    QT_TRANSLATE_NOOP("ModelChannels", "Температура 1"),
    QT_TRANSLATE_NOOP("ModelChannels", "Температура 2"),
    QT_TRANSLATE_NOOP("ModelChannels", "Компенсатор"),
    QT_TRANSLATE_NOOP("ModelChannels", "1-Wire 1"),
    QT_TRANSLATE_NOOP("ModelChannels", "1-Wire 2"),
    QT_TRANSLATE_NOOP("ModelChannels", "1-Wire 3"),
    QT_TRANSLATE_NOOP("ModelChannels", "1-Wire 4"),
    QT_TRANSLATE_NOOP("ModelChannels", "1-Wire 5"),
    QT_TRANSLATE_NOOP("ModelChannels", "1-Wire 6"),
    QT_TRANSLATE_NOOP("ModelChannels", "1-Wire 7"),
    QT_TRANSLATE_NOOP("ModelChannels", "1-Wire 8"),
    QT_TRANSLATE_NOOP("ModelChannels", "1-Wire 9"),
    QT_TRANSLATE_NOOP("ModelChannels", "1-Wire 10"),
};

// Index of input register r in the live block (I80..136).
constexpr int live(int r)
{
    // For example, live(80) is 0, the state word, and live(136) is 56, the last register of the
    // block.
    return r - 80;
}

// Null as long as there is no ModelControl, so callers test the result; the same holds for
// auxChannel.
SettingsChPrime *mainChannel()
{
    ModelControl *c = ModelControl::instance();
    return c ? c->chPrime() : nullptr;
}

SettingsChAux *auxChannel()
{
    ModelControl *c = ModelControl::instance();
    return c ? c->chAux() : nullptr;
}
} // namespace

void ModelChannels::create(QObject *parent)
{
    // A second call keeps the first table and ignores the new parent.
    if (g_instance)
        return;
    g_instance = new ModelChannels(DeviceNavu::instance(), parent);
    // Must follow the assignment above, because the hook is registered only when g_instance is
    // set.
    registerSettingsHook();
}

// Does nothing unless both the store and the table exist. If the store is created after the table,
// this has to be called again then.
void ModelChannels::registerSettingsHook()
{
    if (Configurator *c = Configurator::instance()) {
        if (g_instance)
            c->setHook(Configurator::ViewChannels, g_instance);
    }
}

ModelChannels *ModelChannels::instance()
{
    return g_instance;
}

// The given register map, or the process-wide one when none is given.
static DeviceNavu *registerMap(DeviceNavu *device)
{
    if (device)
        return device;
    qWarning() << "ModelChannels: no register map given, the process-wide one is used";
    DeviceNavu::create();
    return DeviceNavu::instance();
}

// The two settings pointers are taken from m_device, which works because m_device is declared
// before them and members are initialised in declaration order. registerMap has replaced a null
// argument by then.
ModelChannels::ModelChannels(DeviceNavu *device, QObject *parent)
    : HAbstractTableModel(parent), m_device(registerMap(device)),
      m_measureSettings(&m_device->blockMeasureSettings), m_channelSettings(&m_device->blockChannelSettings)
{
    // m_live gets the same start, count and kind as the device's live block, so one index means
    // the same register in both.
    const RegisterBlock &image = m_device->blockLive;
    m_live.init(image.start(), image.count(), image.kind());
    for (int i = 0; i < m_live.count(); ++i) {
        // Until a first read arrives, the low byte of each register is 1, a status that valueText
        // shows as a dash.
        m_device->blockLive.setData(i, 0x0101);
        m_live.setData(i, 0x0101);
    }

    QString sample = QStringLiteral("000000.0000000000 mA");
    for (int ch = 0; ch < ChannelCount; ++ch) {
        auto *row = new ChannelRow;
        row->name = tr(RowCaptions[ch]);
        row->channel = uchar(ch);
        switch (ch) {
        case 0:
            // The settings object is looked up on each call instead of being captured, so the
            // decimals follow the current setting; without one, 0 decimals are used.
            row->valueText = [this] {
                SettingsChAux *a = auxChannel();
                return QVariant(rowText(0, a ? a->displayDecimals() : 0));
            };
            break;
        case 2:
            row->valueText = [this] {
                SettingsChPrime *m = mainChannel();
                return QVariant(rowText(2, m ? m->displayDecimals() : 0));
            };
            break;
        case 6:
        case 7:
            // A relay shows a word, not a number: value 0 picks entry 0 of the off/on list, a
            // value above 0 picks entry 1. A status other than 0 leaves the cell empty.
            row->valueText = [this, ch] {
                const ChannelValue v = channelValue(ch);
                if (v.status != 0)
                    return QVariant(QString());
                const QList<EnumItem> items = GlobalTexts::listSnapshot(&GlobalTexts::instance()->listOffOn);
                const int pos = v.value > 0 ? 1 : 0;
                return QVariant(pos < items.size() ? items.at(pos).text : QString());
            };
            break;
        default:
            if (ch >= 14) {
                // The sensors use the decimals of the channel that reads them. The auxiliary
                // channel is asked first, the same precedence channelValue uses to pick the sensor
                // array.
                row->valueText = [this, ch] {
                    int decimals = 0;
                    if (auxOneWireExternal()) {
                        if (SettingsChAux *a = auxChannel())
                            decimals = a->displayDecimals();
                    } else if (SettingsChPrime *m = mainChannel()) {
                        decimals = m->displayDecimals();
                    }
                    return QVariant(rowText(ch, decimals));
                };
            } else {
                row->valueText = [this, ch] { return QVariant(rowText(ch, 7)); };
            }
            break;
        }
        // Compares character counts, not pixel widths. The number sample has 20 characters and the
        // longest caption above 17, so only a longer translation replaces it.
        if (row->name.size() > sample.size())
            sample = row->name;
        // Appending in channel order makes the list position equal the channel number, which the
        // lookups by channel rely on.
        m_allRows.append(row);
    }
    setCellSize(sample, 200, 10);

    for (int i = 0; i < SensorCount; ++i) {
        m_auxSensors[i].status = 0;
        m_auxSensors[i].word = -1;
        m_mainSensors[i].status = 0;
        m_mainSensors[i].word = -1;
    }

    // Being an automatic connection, the signal may be emitted from another thread; the slot then
    // runs queued in the table's thread.
    connect(this, &ModelChannels::signalUpdateModelData, this, &ModelChannels::updateModelData);
    // The values turn old, or current again, without a poll's update.
    connect(m_device, &DeviceNavu::signalAnsweringChanged, this, &ModelChannels::updateModelData);
    connect(m_device, &DeviceNavu::signalLiveCurrentChanged, this, &ModelChannels::updateModelData);
    // The sensors read on an earlier connection are no reading of this one:
    // none is shown until a poll of this connection has read them.
    connect(m_device, &DeviceNavu::signalConnectionChanged, this, [this] {
        // Empty lists turn all sensor places into NaN with status 4.
        setExternalPass(ExternalSensorPass(), {}, {});
        // Only the views are told. signalDataUpdate stays silent, since no new values have come.
        emitAllChanged();
    });
}

ModelChannels::~ModelChannels()
{
    // A table built directly, beside the one from create, must not clear the pointer to that other
    // one.
    if (g_instance == this)
        g_instance = nullptr;
    qDeleteAll(m_allRows);
}

int ModelChannels::rowCount(const QModelIndex &parent) const
{
    // The table is flat, so a valid parent has no rows. For the root the count is that of the last
    // updateModelDataList; before its first run the table is empty.
    return parent.isValid() ? 0 : m_rowCount;
}

int ModelChannels::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 6;
}

QString ModelChannels::rowText(int channel, int decimals) const
{
    const ChannelValue v = channelValue(channel);
    return valueText(v.value, v.status, v.unit, channel, decimals);
}

QVariant ModelChannels::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rowCount ||
        index.row() >= m_shownRows.size() || index.column() < 0 || index.column() > 5)
        return HAbstractTableModel::data(index, role);
    const ChannelRow *row = m_shownRows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        if (index.column() == 0)
            return row->name;
        if (index.column() == 1) {
            // Tested before the row's text function is called, so an unanswering calibrator shows
            // the plain dash in this column and not the "no link" text that valueText gives for
            // status 4.
            if (!m_device->isAnswering() || !m_device->isLiveCurrent())
                return GlobalTexts::instance() ? GlobalTexts::instance()->strDash : QStringLiteral("-");
            return row->valueText ? row->valueText() : QVariant(QString());
        }
        // Columns 2 to 5 map to entries 0 to 3, so column 3 is the minimum. NaN means that no
        // statistic has been written and leaves the cell empty, as do the relay rows.
        const double stats[4] = {row->average, row->minimum, row->maximum, row->deviation};
        const double x = stats[index.column() - 2];
        if (std::isnan(x) || row->channel == 6 || row->channel == 7)
            return QString();
        return fixedNumberText(x, 10);
    }
    case Qt::CheckStateRole:
        if (index.column() == 0)
            return int(row->checked ? Qt::Checked : Qt::Unchecked);
        return QVariant();
    case Qt::SizeHintRole:
        return cellSize();
    case ColorMarkRole:
        return int(row->channel);
    default:
        return HAbstractTableModel::data(index, role);
    }
}

bool ModelChannels::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role == Qt::CheckStateRole && index.isValid() && index.row() >= 0 && index.row() < m_rowCount &&
        index.row() < m_shownRows.size()) {
        m_shownRows.at(index.row())->checked = value.toBool();
        // The whole table is refreshed, not just the changed cell, and the listeners of the active
        // states are told separately.
        emitAllChanged();
        emit signalActiveStatesUpdate();
        return true;
    }
    return QAbstractItemModel::setData(index, value, role);
}

QVariant ModelChannels::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal) {
        static const char *const captions[6] = {
            QT_TRANSLATE_NOOP("ModelChannels", "Канал"),   QT_TRANSLATE_NOOP("ModelChannels", "Значение"),
            QT_TRANSLATE_NOOP("ModelChannels", "Среднее"), QT_TRANSLATE_NOOP("ModelChannels", "Мин"),
            QT_TRANSLATE_NOOP("ModelChannels", "Макс"),    QT_TRANSLATE_NOOP("ModelChannels", "СКО")};
        if (section < 0 || section > 5)
            return QVariant();
        return tr(captions[section]);
    }
    return QString::number(section + 1);
}

Qt::ItemFlags ModelChannels::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = HAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

// All three settings must match. The signal code differs per channel, 5 here and 15 in
// mainOneWireExternal, so the two tests are not interchangeable. Without settings the answer is
// false.
bool ModelChannels::auxOneWireExternal() const
{
    SettingsChAux *a = auxChannel();
    return a && a->prActive->value() != 0 && a->prSignal->value() == 5 && a->prOneWireReadMode->value() == 1;
}

bool ModelChannels::mainOneWireExternal() const
{
    SettingsChPrime *m = mainChannel();
    return m && m->isChannelOn() && m->prSignal->value() == 15 && m->prOneWireReadMode->value() == 1;
}

bool ModelChannels::oneWireExternal() const
{
    return mainOneWireExternal() || auxOneWireExternal();
}

// Reads the measured values from m_live and not from the device's own live block, so that all rows
// show the same read. An unknown channel returns the defaults: inactive, NaN, status 4.
ChannelValue ModelChannels::channelValue(int channel) const
{
    ChannelValue v;
    if (channel < 0 || channel >= m_allRows.size())
        return v;
    v.checked = m_allRows.at(channel)->checked;
    // Bits 0 to 7 tell whether channels 0 to 7 are active; bits 14 and 15 stand for the first two
    // external sensors.
    const quint16 state = m_live.data(live(80));
    auto bit = [state](int b) { return (state >> b) & 1; };
    // Only the low byte of the status register counts. The unit is not set here, so channels 1, 3,
    // 4 and 5 keep unit 0, which unitText resolves through the user unit list.
    auto fromLive = [&](int statusReg, int valueReg, int wordReg) {
        v.status = uchar(m_live.data(live(statusReg)) & 0xFF);
        v.value = m_live.dataDouble(live(valueReg));
        v.word = m_live.data(live(wordReg));
    };
    switch (channel) {
    case 0:
        v.active = bit(0);
        fromLive(81, 82, 80);
        // Written as register minus block start, like live(): 50 - 48 gives index 2, and for
        // channel 2 below 83 - 80 gives index 3.
        v.unit = uchar(m_measureSettings->data(50 - 48) & 0xFF);
        break;
    case 1:
        v.active = !auxOneWireExternal() && bit(1);
        fromLive(86, 87, 85);
        break;
    case 2:
        v.active = bit(2);
        fromLive(91, 92, 90);
        v.unit = uchar(m_channelSettings->data(83 - 80) & 0xFF);
        break;
    case 3:
        v.active = !mainOneWireExternal() && bit(3);
        fromLive(96, 97, 95);
        break;
    case 4:
        v.active = bit(4);
        fromLive(101, 102, 100);
        break;
    case 5:
        v.active = bit(5);
        fromLive(107, 108, 106);
        break;
    case 6:
    case 7: {
        v.active = bit(channel);
        // Status and value are neighbours: 112 and 113 for channel 6, 114 and 115 for channel 7.
        const int statusReg = channel == 6 ? 112 : 114;
        v.status = uchar(m_live.data(live(statusReg)) & 0xFF);
        v.value = double(m_live.data(live(statusReg + 1)));
        v.word = 0;
        break;
    }
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13: {
        // Channels 8 and 9 read the same register 116; display mode 1 lists the former and mode 2
        // the latter. Channel 12, for example, takes entry 4, register 128.
        static const int regs[6] = {116, 116, 120, 124, 128, 133};
        if (channel == 13) {
            SettingsChPrime *m = mainChannel();
            v.active = m && m->isChannelOn() && m->prSignal->value() == 1;
        } else {
            v.active = true;
        }
        // No status register is read for these channels, so they count as valid; unit 4 is degrees
        // Celsius in unitText.
        v.status = 0;
        v.unit = 4;
        v.value = m_live.dataDouble(live(regs[channel - 8]));
        v.word = 0;
        break;
    }
    default: {
        const int k = channel - 14;
        int n = m_device->externalSensorCount();
        // A reported count of 0 is treated as 1, so the first sensor place stays active while a
        // channel reads external sensors.
        if (n == 0)
            n = 1;
        // Channel 14 gives k = 0 and channel 23 gives k = 9. With a count of 1 and bit 15 set, k =
        // 1 is active as well; places from k = 2 on depend on the count alone.
        v.active = oneWireExternal() && (k < n || (k <= 1 && bit(14 + k)));
        // When both channels read external sensors, the auxiliary readings win.
        const ChannelValue &e = auxOneWireExternal() ? m_auxSensors[k] : m_mainSensors[k];
        v.value = e.value;
        v.status = e.status;
        v.unit = e.unit;
        v.word = 0;
        break;
    }
    }
    // A calibrator that no longer answers, or not yet to a whole poll: the
    // image holds old values, which are no value now.
    if (!m_device->isAnswering() || !m_device->isLiveCurrent()) {
        // Only value and status are overridden. The unit stays as decoded, so updateModelDataList
        // can still group rows by unit without a connection.
        v.value = std::nan("");
        v.status = 4;
    }
    return v;
}

QString ModelChannels::channelName(int channel) const
{
    if (channel < 0 || channel >= m_allRows.size())
        return QString();
    return m_allRows.at(channel)->name;
}

ChannelRow &ModelChannels::channelRow(int channel)
{
    // Out-of-range numbers are clamped instead of rejected: -1 gives row 0 and 30 gives row 23.
    // The reference stays valid as long as the table lives.
    return *m_allRows.at(qBound(0, channel, ChannelCount - 1));
}

void ModelChannels::channelColor(uint channel, QColor *out)
{
    if (!out)
        return;
    QVector<QColor> colors;
    if (StyleSet *s = StyleSet::instance())
        colors = s->graphColors;
    // Palette numbers count from 1; one beyond the style's list, or a missing style, gives black.
    auto color = [&colors](int n) {
        return n >= 1 && n <= colors.size() ? colors.at(n - 1) : QColor(Qt::black);
    };
    // Eleven colors for channels 13 to 23, indexed by channel - 13.
    static const char *const fixed[] = {"#966B96", "#FF0000", "#FF7400", "#FFAA00", "#FFD300", "#00CC00",
                                        "#00AD6C", "#9FEE00", "#7109AA", "#0D58A7", "#5EC4CE"};
    switch (channel) {
    case 0:
        *out = color(1);
        break;
    case 1:
        *out = color(1).darker(200);
        break;
    case 2:
        *out = color(2);
        break;
    case 3:
        *out = color(2).darker(200);
        break;
    case 4:
        *out = color(3);
        break;
    case 5:
        *out = color(3).darker(200);
        break;
    case 6:
        *out = color(4);
        break;
    case 7:
        *out = color(5);
        break;
    case 8:
    case 9:
        *out = color(6);
        break;
    case 10:
        *out = color(7);
        break;
    case 11:
        *out = color(8);
        break;
    case 12:
        *out = color(9);
        break;
    default:
        // Channels 0 to 12 have their own cases, so the unsigned subtraction below cannot wrap
        // here.
        if (channel <= 23)
            *out = QColor(QLatin1String(fixed[channel - 13]));
        else
            *out = color(10);
        break;
    }
}

// GlobalTexts must exist before this is called. A unit outside 1 to 6 is not an index itself: the
// channel number selects the entry of the user unit list, so unit 0 on channel 4 gives entry 4.
QString ModelChannels::unitText(uchar unit, int channel)
{
    GlobalTexts *t = GlobalTexts::instance();
    switch (unit) {
    case 1:
        return t->unitMilliampere;
    case 2:
        return t->unitMillivolt;
    case 3:
        return t->unitVolt;
    case 4:
        return t->unitCelsius;
    case 5:
        return t->unitOhm;
    case 6:
        return t->unitHertz;
    default: {
        const QList<EnumItem> units = GlobalTexts::listSnapshot(&t->listUserUnits);
        return channel >= 0 && channel < units.size() ? units.at(channel).text : QString();
    }
    }
}

QString ModelChannels::valueText(double value, uchar status, uchar unit, int channel, int decimals)
{
    // Status 7, for example, reads as error 7. Value, unit and decimals matter only for status 0;
    // the other texts ignore them.
    if (status > 6)
        return tr("Ошибка %1!").arg(int(status));
    switch (status) {
    case 0:
        return fixedNumberText(value, decimals) + QLatin1Char(' ') + unitText(unit, channel);
    case 4:
        return tr("Нет связи");
    case 5:
        return QStringLiteral("↑");
    case 6:
        return QStringLiteral("↓");
    default:
        return QStringLiteral(" – ");
    }
}

int ModelChannels::channelCount() const
{
    // Counts the shown rows, not the fixed 24 of ChannelCount.
    return m_shownRows.size();
}

int ModelChannels::checkedCount() const
{
    int n = 0;
    for (const ChannelRow *row : m_shownRows)
        n += row->checked ? 1 : 0;
    return n;
}

int ModelChannels::uncheckedCount() const
{
    return channelCount() - checkedCount();
}

void ModelChannels::emitAllChanged()
{
    // An empty table has no last row, and the range would end in an invalid index.
    if (m_rowCount > 0)
        emit dataChanged(index(0, 0), index(m_rowCount - 1, 5));
}

void ModelChannels::setAllChecked(bool on)
{
    // Hidden rows keep their check; only shown ones are changed.
    for (ChannelRow *row : qAsConst(m_shownRows))
        row->checked = on;
    emitAllChanged();
    emit signalActiveStatesUpdate();
}

void ModelChannels::setCheckedKinds(const QList<int> &channels)
{
    // Replaces the selection instead of adding to it: a shown row whose channel number is not in
    // the list is unchecked.
    for (ChannelRow *row : qAsConst(m_shownRows))
        row->checked = channels.contains(row->channel);
    emitAllChanged();
    emit signalActiveStatesUpdate();
}

void ModelChannels::setDisplayMode(int mode)
{
    if (mode == m_displayMode)
        return;
    m_displayMode = mode;
    // The rebuild also resets the check marks of the shown rows to the default by unit, which is
    // why an unchanged mode returns early.
    updateModelDataList();
}

void ModelChannels::setViewOption(uchar option, bool on)
{
    // The range test comes first because the option indexes an array of six.
    if (option > 5 || (m_viewOptions[option] != 0) == on)
        return;
    m_viewOptions[option] = on ? 1 : 0;
    updateModelDataList();
}

void ModelChannels::setAuxSensorValue(int index, int status, double value)
{
    storeSensor(true, index, status, value);
}

void ModelChannels::setMainSensorValue(int index, int status, double value)
{
    storeSensor(false, index, status, value);
}

void ModelChannels::storeSensor(bool aux, int index, int status, double value)
{
    if (index < 0 || index >= SensorCount)
        return;
    if (QThread::currentThread() != thread()) {
        // The copy of the arguments runs this method again in the table's thread, where the test
        // above no longer holds. With the table as context, a pending call is dropped when the
        // table is destroyed.
        QMetaObject::invokeMethod(
            this, [this, aux, index, status, value] { storeSensor(aux, index, status, value); },
            Qt::QueuedConnection);
        return;
    }
    ChannelValue &e = aux ? m_auxSensors[index] : m_mainSensors[index];
    // Nothing is announced here; the reading becomes visible with the next update.
    e.value = value;
    e.status = uchar(status);
    e.unit = 4;
}

void ModelChannels::setExternalPass(const ExternalSensorPass &pass, const QVector<ChannelValue> &aux,
                                    const QVector<ChannelValue> &main)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, pass, aux, main] { setExternalPass(pass, aux, main); }, Qt::QueuedConnection);
        return;
    }
    m_externalPass = pass;
    // All ten places are written on each call. With three readings, places 3 to 9 become NaN with
    // status 4, so no reading of an earlier pass remains. The caller has to announce the change.
    for (int i = 0; i < SensorCount; ++i) {
        const ChannelValue a = i < aux.size() ? aux.at(i) : ChannelValue();
        const ChannelValue m = i < main.size() ? main.at(i) : ChannelValue();
        m_auxSensors[i].value = a.value;
        m_auxSensors[i].status = a.status;
        m_auxSensors[i].unit = 4;
        m_mainSensors[i].value = m.value;
        m_mainSensors[i].status = m.status;
        m_mainSensors[i].unit = 4;
    }
}

void ModelChannels::setLivePoll(const QVector<quint16> &registers)
{
    // Copies no more than both sides hold; a shorter block leaves the remaining registers as they
    // were. Unlike takePoll, this does not switch threads.
    m_live.copyFrom(0, qMin(registers.size(), m_live.count()), registers.constData());
}

void ModelChannels::takePoll(const ChannelPoll &poll)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, poll] { takePoll(poll); }, Qt::QueuedConnection);
        return;
    }
    // Everything is stored before updateModelData, because its signals may make listeners read
    // channelValue at once. A poll without sensor readings leaves the earlier ones in place.
    setLivePoll(poll.live);
    if (poll.sensorsRead)
        setExternalPass(poll.pass, poll.aux, poll.main);
    updateModelData();
}

void ModelChannels::takeSettingsRead(const QVector<quint16> &live)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, live] { takeSettingsRead(live); }, Qt::QueuedConnection);
        return;
    }
    setLivePoll(live);
    setExternalPass(ExternalSensorPass(), {}, {});
    emitAllChanged();
}

void ModelChannels::updateModelDataList()
{
    beginResetModel();
    QList<ChannelRow *> list;
    // With 0 in the first info register no row is listed and the table becomes empty.
    if (m_device->blockInfo.data(0) != 0) {
        const quint16 state = m_live.data(live(80));
        const bool auxExternal = auxOneWireExternal();
        const bool mainExternal = mainOneWireExternal();
        // State 0x0005, for example, lists channels 0 and 2. The test after it drops the signal
        // rows 1 and 3 while their channel reads external sensors, matching the active flag of
        // channelValue.
        for (int ch = 0; ch < 8; ++ch) {
            if (!((state >> ch) & 1))
                continue;
            if ((ch == 1 && auxExternal) || (ch == 3 && mainExternal))
                continue;
            list.append(m_allRows.at(ch));
        }
        SettingsChPrime *m = mainChannel();
        // The compensator comes before the temperatures although its number is higher; the display
        // order is the order of appending.
        if (m && m->isChannelOn() && m->prSignal->value() == 1)
            list.append(m_allRows.at(13));
        if (m_displayMode == 1) {
            list.append(m_allRows.at(8));
        } else if (m_displayMode == 2) {
            for (int ch = 9; ch <= 12; ++ch)
                list.append(m_allRows.at(ch));
        }
        if (auxExternal || mainExternal) {
            // A count of 3 lists rows 14, 15 and 16. Row 14 appears even for a count of 0, and bit
            // 15 brings row 15 without the count.
            const int n = m_device->externalSensorCount();
            list.append(m_allRows.at(14));
            if (n > 1 || ((state >> 15) & 1))
                list.append(m_allRows.at(15));
            for (int k = 2; k <= 9; ++k) {
                if (n >= k + 1)
                    list.append(m_allRows.at(14 + k));
            }
        }
    }

    if (!list.isEmpty()) {
        // Each rebuild sets the checks anew: the first row and the rows sharing its unit are
        // checked, the others unchecked. If the first row is in mA, a row in degrees Celsius
        // starts unchecked.
        list.first()->checked = true;
        const uchar u = channelValue(list.first()->channel).unit;
        for (int i = 1; i < list.size(); ++i)
            list.at(i)->checked = channelValue(list.at(i)->channel).unit == u;
    }
    if (list != m_shownRows) {
        // List and count change together inside the reset, as rowCount and data use both. The
        // reset is also completed for an unchanged list, since the checks may differ.
        m_shownRows = list;
        m_rowCount = m_shownRows.size();
    }
    endResetModel();
    emit signalActiveStatesUpdate();
}

void ModelChannels::updateModelData()
{
    emitAllChanged();
    // Emitted after the views were told; the paths that bring no new measurement call
    // emitAllChanged alone to avoid this signal.
    emit signalDataUpdate();
}

QList<int> ModelChannels::shownChannels() const
{
    QList<int> list;
    for (const ChannelRow *row : m_shownRows)
        list.append(row->channel);
    return list;
}

// Serves both directions: each parameter is preloaded with the current value, then either written
// out or replaced by the backend, and is taken back only when reading. Fields are set directly, so
// the shown rows follow only at the next updateModelDataList.
void ModelChannels::exchangeSettings(ConfiguratorBackend *backend)
{
    ParameterInt mode(GlobalTexts::instance()->strEmpty, 0, 2);
    mode.setValue(m_displayMode);
    backend->parameter(QStringLiteral("&prDisplayTemp"), &mode);
    if (!backend->writing)
        m_displayMode = mode.value();

    backend->beginArray(QStringLiteral("A"), 2);
    // Only options 2 to 5 are exchanged; options 0 and 1 are left untouched here. The index has to
    // be set before each parameter, because all four use the same key.
    for (int i = 2; i <= 5; ++i) {
        backend->setArrayIndex(i);
        ParameterInt option(GlobalTexts::instance()->strEmpty, 0, 1);
        option.setValue(m_viewOptions[i]);
        backend->parameter(QStringLiteral("&prState"), &option);
        if (!backend->writing)
            m_viewOptions[i] = option.value() != 0 ? 1 : 0;
    }
    backend->endArray();
}
