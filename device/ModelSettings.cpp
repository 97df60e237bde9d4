/*
 * Holds the calibrator's general settings as parameters and ties each one to its registers by a
 * pair of read and write functions. readFromRegisters() and writeToRegisters() run through all
 * these bindings, while rebuildRows() picks those the table shows. m_held stands between the two
 * directions: reading notes what the registers contained, and writing skips a parameter for as
 * long as m_held keeps it. parameterEdited() releases that hold, so an edit must be reported there
 * before the settings are written.
 */
#include "device/ModelSettings.h"

#include "device/DeviceNavu.h"
#include "device/ModbusHandler.h"
#include "framework/GlobalTexts.h"
#include "framework/StyleSet.h"

#include <QColor>

namespace {
ModelSettings *g_instance = nullptr;
} // namespace

void ModelSettings::create(QObject *parent)
{
    if (!g_instance)
        g_instance = new ModelSettings(parent);
}

ModelSettings *ModelSettings::instance()
{
    return g_instance;
}

// Creates the parameters and their bindings. This also works without a device: the block pointers
// stay null, and each read and write function then does nothing.
ModelSettings::ModelSettings(QObject *parent) : HParameterTableModel(parent)
{
    ModbusHandler *driver = ModbusHandler::instance();
    m_device = driver && driver->device() ? driver->device() : DeviceNavu::instance();
    if (m_device) {
        m_settings = &m_device->blockSettings;
        m_settings2 = &m_device->blockSettings2;
    }
    // The texts and choice lists are used by the parameters below, so they have to exist first.
    GlobalTexts::create();
    GlobalTexts *t = GlobalTexts::instance();
    const uchar own = HParameter::FlagOwnName;
    prBrightness = new ParameterEnum(t->strBrightness, &t->listBrightness);
    prDimming = new ParameterEnum(t->strDimming, &t->listOffOn);
    prDimmedLevel = new ParameterEnum(t->strDimmedLevel, &t->listBrightness);
    prDimmingDelay = new ParameterTime(t->strDimmingDelay, QTime(0, 0, 10), QTime(1, 0, 0));
    prStyle = new ParameterEnum(t->strStyle, &t->listThemes);
    prAutoOff = new ParameterEnum(t->strAutoOff, &t->listAutoOff);
    prHardwareAverages = new ParameterInt(tr("Кол-во аппаратных усреднений"), 1, 20, own);
    prSoftwareAverages = new ParameterInt(tr("Кол-во программных усреднений"), 1, 10, own);
    prThermocompensation = new ParameterEnum(tr("Термокомпенсация"), &t->listOffOn, own);
    prBeeper = new ParameterEnum(tr("Звуковой сигнал"), &t->listOffOn, own);
    prVerificationCaption = new ParameterString(tr("Поверка НАВУ"), 0, own);
    prVerificationReminder = new ParameterEnum(tr("Напоминание о поверке"), &t->listOffOn, own);
    prNextVerification = new ParameterDate(tr("Дата следующей поверки"), own);
    prReferenceNumber = new ParameterString(tr("Регистрационный номер эталона"), 50, own);
    // A heading within the table rather than a setting, hence its empty read and write functions
    // further down.
    prVerificationCaption->setEditable(false);

    // Local copies, so that the functions below capture the pointers as they are now; they do not
    // follow a later change of the members.
    RegisterBlock *s = m_settings;
    RegisterBlock *s2 = m_settings2;
    // bindCode() takes the absolute register address and works out the index itself, whereas the
    // bindings written out by hand subtract 17 or 768 in place.
    bindCode(prBrightness, s, 17);
    bindCode(prDimming, s, 18);
    bindCode(prDimmedLevel, s, 19);
    addBinding(
        prDimmingDelay,
        [this, s] {
            if (!s)
                return;
            const QTime held = s->dataTime(20 - 17);
            prDimmingDelay->setValue(held);
            // A register that holds no valid time is shown as its raw number in brackets, such as
            // [9999], and is noted as -1, which no valid time can give. A valid 00:00:10 is noted
            // as 10000 milliseconds.
            const QString text = held.isValid() ? held.toString(QStringLiteral("hh:mm:ss"))
                                                : QStringLiteral("[%1]").arg(s->data(20 - 17));
            m_held.noteRead(prDimmingDelay, held.isValid() ? held.msecsSinceStartOfDay() : -1, text);
        },
        [this, s] {
            if (s && !m_held.keeps(prDimmingDelay))
                s->setDataTime(20 - 17, prDimmingDelay->value());
        });
    bindCode(prStyle, s, 21);
    bindCode(prAutoOff, s, 22);
    addBinding(
        prHardwareAverages,
        [this, s] {
            if (!s)
                return;
            const quint16 held = s->data(23 - 17);
            // The register's own number goes to m_held beside the parameter, so a value outside
            // the parameter's range of 1 to 20 is still known as it was read.
            prHardwareAverages->setValue(held);
            m_held.noteRead(prHardwareAverages, held, QString::number(held));
        },
        [this, s] {
            if (s && !m_held.keeps(prHardwareAverages))
                s->setData(23 - 17, quint16(prHardwareAverages->value()));
        });
    addBinding(
        prSoftwareAverages,
        [this, s] {
            if (!s)
                return;
            const quint16 held = s->data(24 - 17);
            prSoftwareAverages->setValue(held);
            m_held.noteRead(prSoftwareAverages, held, QString::number(held));
        },
        [this, s] {
            if (s && !m_held.keeps(prSoftwareAverages))
                s->setData(24 - 17, quint16(prSoftwareAverages->value()));
        });
    bindCode(prThermocompensation, s, 25);
    bindCode(prBeeper, s, 26);
    // The functions are empty but must be present: bindingOf() needs an entry to show the row, and
    // the read and write loops call both functions without checking them.
    addBinding(
        prVerificationCaption, [] {}, [] {});
    bindCode(prVerificationReminder, s2, 768);
    addBinding(
        prNextVerification,
        [this, s2] {
            if (!s2)
                return;
            // The date takes two registers, 769 and 770, at indexes 1 and 2 of this block. If they
            // hold no valid date, both raw numbers are shown in brackets and held; a valid date
            // ends an earlier hold.
            const QDate held = s2->dataDate(769 - 768);
            prNextVerification->setValue(held);
            if (held.isValid())
                m_held.release(prNextVerification);
            else
                m_held.holdRegisters(
                    prNextVerification,
                    QStringLiteral("[%1 %2]").arg(s2->data(769 - 768)).arg(s2->data(770 - 768)));
        },
        [this, s2] {
            if (s2 && !m_held.keeps(prNextVerification))
                s2->setDataDate(769 - 768, prNextVerification->value());
        });
    // The text starts at index 3 of the second block. Reading and writing both use the parameter's
    // maximum length, 50, so they cover the same field.
    addBinding(
        prReferenceNumber,
        [this, s2] {
            if (s2)
                m_held.loadText(prReferenceNumber, s2, 771 - 768, prReferenceNumber->maxLength());
        },
        [this, s2] {
            if (s2 && !m_held.keeps(prReferenceNumber))
                s2->setDataString(771 - 768, prReferenceNumber->value(), prReferenceNumber->maxLength());
        });
    // Has to follow the last addBinding(), which collects the longest name for the column width.
    setCellSize(m_sample, 10, 10);
}

ModelSettings::~ModelSettings()
{
    if (g_instance == this)
        g_instance = nullptr;
    // The visible list points into bindings, and the bindings refer to the parameters, so they are
    // dropped in that order before the parameters are deleted.
    visibleBindings.clear();
    bindings.clear();
    delete prBrightness;
    delete prDimming;
    delete prDimmedLevel;
    delete prDimmingDelay;
    delete prStyle;
    delete prAutoOff;
    delete prHardwareAverages;
    delete prSoftwareAverages;
    delete prThermocompensation;
    delete prBeeper;
    delete prVerificationCaption;
    delete prVerificationReminder;
    delete prNextVerification;
    delete prReferenceNumber;
}

// Registers a parameter; one without a binding is never read, written or shown. The visible rows
// keep pointers to elements of bindings, so add entries before rebuildRows() first runs, as the
// constructor does.
void ModelSettings::addBinding(HParameter *p, std::function<void()> read, std::function<void()> write)
{
    bindings.append({p, std::move(read), std::move(write)});
    if (p->name().size() > m_sample.size())
        m_sample = p->name();
}

void ModelSettings::bindCode(ParameterEnum *p, RegisterBlock *block, int address)
{
    // With a block that starts at 17, address 21 becomes index 4. Without a block the index is not
    // used, as both functions test the block first.
    const int index = address - (block ? block->start() : 0);
    addBinding(
        p,
        [this, p, block, index] {
            if (block)
                m_held.loadCode(p, block, index);
        },
        [this, p, block, index] {
            if (block && !m_held.keeps(p))
                block->setData(index, p->value());
        });
}

// Returns a pointer into bindings, or null for a parameter that was not registered. The method
// being const, the loop cannot detach the list and so leave earlier pointers stale.
const SettingBinding *ModelSettings::bindingOf(const HParameter *p) const
{
    for (const SettingBinding &b : bindings) {
        if (b.parameter == p)
            return &b;
    }
    return nullptr;
}

// Loads every setting, shown or not. The reset makes the views fetch all cells again, but the
// choice of rows is left to rebuildRows(), which has to follow if the dimming switch may have
// changed.
void ModelSettings::readFromRegisters()
{
    beginResetModel();
    for (const SettingBinding &b : qAsConst(bindings))
        b.read();
    endResetModel();
}

// Updates the register blocks in memory and requests no transfer itself. Held parameters are
// skipped, so register contents that were merely read are not replaced by the parameter's version
// of them.
void ModelSettings::writeToRegisters()
{
    for (const SettingBinding &b : qAsConst(bindings))
        b.write();
}

// Chooses the rows for the present state. Call it after a change of connection or of the dimming
// switch.
void ModelSettings::rebuildRows()
{
    beginResetModel();
    // The old visible list is left in place here; the zero row count keeps data() from using it.
    if (!m_device || !m_device->isConnected()) {
        rows = 0;
        endResetModel();
        return;
    }
    QList<HParameter *> order = {prBrightness, prDimming};
    // The level and delay matter just while dimming is on. When hidden they are still read and
    // written through their bindings.
    if (prDimming->value() != 0)
        order << prDimmedLevel << prDimmingDelay;
    order << prAutoOff << prStyle << prHardwareAverages << prSoftwareAverages << prThermocompensation
          << prBeeper << prVerificationCaption << prVerificationReminder << prNextVerification
          << prReferenceNumber;
    QList<const SettingBinding *> shown;
    for (HParameter *p : qAsConst(order)) {
        if (const SettingBinding *b = bindingOf(p))
            shown.append(b);
    }
    if (shown != visibleBindings)
        visibleBindings = shown;
    rows = visibleBindings.size();
    endResetModel();
}

// From here on the user's value counts: the next writeToRegisters() stores it.
void ModelSettings::parameterEdited(HParameter *p)
{
    m_held.release(p);
}

QVariant ModelSettings::data(const QModelIndex &index, int role) const
{
    // Checks rows as well as the list size, because the list may still be filled while rows is 0
    // after a disconnection.
    if (!index.isValid() || index.row() < 0 || index.row() >= rows || index.row() >= visibleBindings.size())
        return HAbstractTableModel::data(index, role);
    HParameter *p = visibleBindings.at(index.row())->parameter;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (index.column() == 0)
            return p->name();
        // The text comes from m_held and not from the parameter, so that held register contents
        // can be shown as they were read.
        if (index.column() == 1)
            return m_held.shownText(p);
        break;
    case Qt::ForegroundRole:
        if (index.column() == 1 && m_held.marks(p))
            return QColor(Qt::red);
        break;
    case Qt::BackgroundRole:
        if (!p->isEditable() && StyleSet::instance())
            return StyleSet::instance()->colorReadOnlyText;
        break;
    // Hands the parameter itself to the view's code as an untyped pointer. The model keeps
    // ownership, so the receiver must not delete it.
    case Qt::UserRole:
        return QVariant::fromValue(static_cast<void *>(p));
    default:
        break;
    }
    return HAbstractTableModel::data(index, role);
}
