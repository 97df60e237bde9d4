/*
 * Ties calibration parameters to the register blocks of a device and shows those that fit the
 * current mode, signal type and temperature step. The constructor gives parameters an address and
 * a pair of read and write functions; loadFromRegisters and storeToRegisters run these on the
 * register image, while selectForWrite queues address ranges for the device. applyModeLimits sets
 * signal lists and ranges and then has rebuildRows choose the rows. Calibration procedures reach
 * the same parameters through field and step selectors. m_held tracks values as they were read and
 * can hold back a store, and m_edited collects typed changes until the next load.
 */
#include "calibration/ModelCalibration.h"

#include "calibration/FlukeHandler.h"
#include "device/DeviceNavu.h"
#include "framework/GlobalTexts.h"
#include "framework/StyleSet.h"
#include "framework/ValueText.h"

#include <QColor>
#include <QDebug>
#include <QPointer>
#include <QThread>

#include <cmath>

namespace {

// A QPointer becomes null by itself when the model is destroyed, so instance does not return a
// stale address.
QPointer<ModelCalibration> s_instance;

// The pointer to member lets one function serve the different lists of GlobalTexts. While the
// dictionary does not exist, the address of a static empty list is returned, so the result is
// never null.
const QList<EnumItem> *textList(QList<EnumItem> GlobalTexts::*member)
{
    static const QList<EnumItem> none;
    GlobalTexts *texts = GlobalTexts::instance();
    return texts ? &(texts->*member) : &none;
}

constexpr uchar OwnName = HParameter::FlagOwnName;
constexpr uchar ReadOnlyHeader = HParameter::FlagOwnName | HParameter::FlagReadOnly;

// The register image's notion of the temperature step (H434).
constexpr int StepRegister = 434;
// "Результат = A0 + A1 × Т + Значение × (B0 + B1 × Т)", 50 characters.
const char *const FormulaText = "Результат = A0 + A1 × Т + Значение × (B0 + B1 × Т)";

} // namespace

ModelCalibration::TemperatureStep::TemperatureStep()
    : temperature(QStringLiteral("Температура"), -1000, 1000, OwnName),
      reference(QStringLiteral("Эталон"), -10000, 10000, OwnName),
      measurement(QStringLiteral("Измерение"), -10000, 10000, OwnName)
{
}

// B0 alone has limits around 1. In FormulaText it is the constant factor on the value, so B0 = 1
// with the other coefficients at 0 leaves a value unchanged.
ModelCalibration::TemperatureCoefficients::TemperatureCoefficients()
    : temperature(QStringLiteral("Температура"), -1000, 1000, OwnName),
      b0(QStringLiteral("B0"), 0.5, 1.5, OwnName), b1(QStringLiteral("B1"), -1000, 1000, OwnName),
      b2(QStringLiteral("B2"), -1000, 1000, OwnName), a0(QStringLiteral("A0"), -1000, 1000, OwnName),
      a1(QStringLiteral("A1"), -1000, 1000, OwnName), a2(QStringLiteral("A2"), -1000, 1000, OwnName)
{
}

// The device must not be null, since its two blocks are addressed in the initializer list. Codes
// and values created with limits 0 and 0 get their working ranges later from applyModeLimits.
ModelCalibration::ModelCalibration(DeviceNavu *device, QObject *parent)
    : HParameterTableModel(parent), calibrationMode(QStringLiteral("Режим градуировки"),
                                                    textList(&GlobalTexts::listCalibrationModes), OwnName),
      signalType(QStringLiteral("Тип сигнала"), textList(&GlobalTexts::listCalibrationRangesUI), OwnName),
      code(QStringLiteral("Код"), 0, 0, OwnName), offsetCode(QStringLiteral("Код смещения"), 0, 0, OwnName),
      offsetCodeLo(QStringLiteral("Код смещения LO"), 0, 0, OwnName),
      offsetCodeHi(QStringLiteral("Код смещения HI"), 0, 0, OwnName),
      valueLo(QStringLiteral("Значение LO"), 0, 0, OwnName),
      valueHi(QStringLiteral("Значение HI"), 0, 0, OwnName),
      offsetValue(QStringLiteral("Значение смещения"), 0, 0, OwnName),
      value(QStringLiteral("Значение"), 0, 0, OwnName),
      measuredValue(QStringLiteral("Измеренное значение"), -99999999, 99999999,
                    OwnName | HParameter::FlagReadOnly),
      etalonValue(QStringLiteral("Эталонное значение"), -99999999, 99999999, OwnName),
      coefficient(QStringLiteral("Коэффициент"), -99999999, 99999999, OwnName),
      reproducedValue(QStringLiteral("Значение воспроизводимого сигнала"), -1000, 1000, OwnName),
      polarity(QStringLiteral("Полярность"), textList(&GlobalTexts::listPolarities), OwnName),
      measurementCurrent(QStringLiteral("Ток измерения"), textList(&GlobalTexts::listMeasuringCurrents),
                         OwnName),
      wireResistance(QStringLiteral("R провода"), -1000, 1000, OwnName),
      reproduction24V(QStringLiteral("24 В"), textList(&GlobalTexts::listOffOn), OwnName),
      measurement24V(QStringLiteral("24 В"), textList(&GlobalTexts::listOffOn), OwnName),
      headerValues(QStringLiteral("Значения"), 0, ReadOnlyHeader),
      headerReproduction(QStringLiteral("Воспроизведение"), 0, ReadOnlyHeader),
      headerCoefficients(QStringLiteral("Температура - коэффициенты"), 50, ReadOnlyHeader),
      headerBelowTn(QStringLiteral("Температура - Т < Tн"), 50, ReadOnlyHeader),
      headerAboveTn(QStringLiteral("Температура - Т ≥ Тн"), 50, ReadOnlyHeader),
      headerTemperature(QStringLiteral("Температура - градуировка"), 50, ReadOnlyHeader), m_device(device),
      mainBlock(&device->blockCalibration), coeffBlock(&device->blockCoefficients)
{
    columns = 3;
    RegisterBlock *m = mainBlock;
    RegisterBlock *c = coeffBlock;
    // The arguments are first register, register count, parameter and action code. The code
    // selects the button shown in the row, and -1 means none.
    bindRegister(m, 336, 1, &calibrationMode, -1);
    bindRegister(m, 337, 1, &signalType, -1);
    bindRegister(m, 338, 2, &code, 15);
    bindRegister(m, 340, 2, &offsetCode, 16);
    bindRegister(m, 342, 2, &offsetCodeLo, -1);
    bindRegister(m, 344, 2, &offsetCodeHi, -1);
    bindRegister(m, 346, 4, &valueLo, 3);
    bindRegister(m, 350, 4, &valueHi, 4);
    bindRegister(m, 354, 4, &offsetValue, -1);
    bindRegister(m, 358, 4, &value, 14);
    // The list order is the register order. Each coefficient takes four registers from 436 on, so
    // a1 (k = 2) lies at 444 and b2 (k = 6) at 460. A changed order would swap values without a
    // warning, because the sizes still fit.
    const QList<ParameterDouble *> low{&coeffLow.temperature, &coeffLow.a0, &coeffLow.a1, &coeffLow.a2,
                                       &coeffLow.b0,          &coeffLow.b1, &coeffLow.b2};
    for (int k = 0; k < low.size(); ++k)
        bindRegister(c, 436 + 4 * k, 4, low.at(k), -1);
    // Follows directly on the lower set, from 464 to 487. There is no temperature here: only the
    // one in coeffLow is bound and shown.
    const QList<ParameterDouble *> high{&coeffHigh.a0, &coeffHigh.a1, &coeffHigh.a2,
                                        &coeffHigh.b0, &coeffHigh.b1, &coeffHigh.b2};
    for (int k = 0; k < high.size(); ++k)
        bindRegister(c, 464 + 4 * k, 4, high.at(k), -1);
    // Each step takes 12 registers for three doubles. Step 3 (n = 2) has its temperature at 512,
    // reference at 516 and measurement at 520. The action codes repeat from step to step, which
    // stays unambiguous because rebuildRows shows one step at a time.
    for (int n = 0; n < 6; ++n) {
        const int row = 488 + 12 * n;
        bindRegister(c, row, 4, &steps[n].temperature, 13);
        bindRegister(c, row + 4, 4, &steps[n].reference, 11);
        bindRegister(c, row + 8, 4, &steps[n].measurement, 12);
    }
    bindRegister(m, 362, 4, &measuredValue, 8);
    bindRegister(m, 366, 4, &etalonValue, -1);
    bindRegister(m, 370, 4, &coefficient, 9);
    bindRegister(m, 422, 4, &reproducedValue, 14);
    bindRegister(m, 426, 1, &polarity, -1);
    bindRegister(m, 427, 1, &measurementCurrent, -1);
    bindRegister(m, 428, 4, &wireResistance, -1);
    bindRegister(m, 432, 1, &reproduction24V, -1);
    bindRegister(m, 433, 1, &measurement24V, -1);
    bindHeader(&headerValues, -1);
    bindHeader(&headerReproduction, -1);
    bindHeader(&headerCoefficients, -1);
    bindHeader(&headerBelowTn, -1);
    bindHeader(&headerAboveTn, -1);
    bindHeader(&headerTemperature, 10);

    // The longest name among all bindings is used, also of those not shown now, so the cell size
    // does not depend on the mode.
    QString sample;
    for (const auto &b : bindings) {
        if (b->parameter->name().size() > sample.size())
            sample = b->parameter->name();
    }
    setCellSize(sample, 300, 10);
    rebuildRows();
}

ModelCalibration::~ModelCalibration()
{
    // Another model may have been registered since, and that registration must stay.
    if (FlukeHandler::calibrationModel() == this)
        FlukeHandler::setCalibrationModel(nullptr);
    // m_rows holds plain pointers into bindings, so it is emptied before the objects go.
    m_rows.clear();
    bindings.clear();
}

// Each call builds a new model, which takes over as the shared instance and in FlukeHandler; an
// earlier one is not deleted here. The device must exist beforehand, because the constructor uses
// it at once.
ModelCalibration *ModelCalibration::create(QObject *parent)
{
    auto *model = new ModelCalibration(DeviceNavu::instance(), parent);
    s_instance = model;
    FlukeHandler::setCalibrationModel(model);
    return model;
}

ModelCalibration *ModelCalibration::instance()
{
    return s_instance.data();
}

// ---------------------------------------------------------------- bindings

void ModelCalibration::bindRegister(RegisterBlock *block, int address, int count, HParameter *parameter,
                                    qint8 actionCode)
{
    // The binding is held by unique_ptr, so its address stays the same while the vector grows;
    // m_rows and the callers of bindingOf rely on that.
    auto b = std::make_unique<RegisterBinding>();
    b->parameter = parameter;
    b->actionCode = actionCode;
    b->address = address;
    b->count = count;
    b->block = block;
    // The blocks are accessed by index and not by address. In a block starting at 336, for
    // instance, address 346 would be index 10.
    const int i = address - block->start();
    const uchar type = parameter->type();
    if (type == HParameter::TypeEnum || type == HParameter::TypeInt || type == HParameter::TypeDouble) {
        // An enum takes one register, an int two and a double four. On a mismatch or another type
        // the function returns before the push_back, so the parameter has no binding and is
        // neither loaded, stored nor shown.
        const int fits = type == HParameter::TypeEnum ? 1 : type == HParameter::TypeInt ? 2 : 4;
        if (count != fits) {
            qWarning("MB_SET_PR INVALID PARAMETER SIZE");
            qDebug() << parameter->name();
            return;
        }
    } else {
        qWarning("MB_SET_PR INVALID PARAMETER TYPE");
        qDebug() << parameter->name();
        return;
    }
    if (type == HParameter::TypeEnum) {
        auto *p = static_cast<ParameterEnum *>(parameter);
        b->read = [this, p, block, i] { m_held.loadCode(p, block, i); };
        // While m_held keeps the parameter, the registers are left as they are. Otherwise a store
        // could replace a value that was read with the one the parameter made of it by clamping.
        b->write = [this, p, block, i] {
            if (!m_held.keeps(p))
                block->setData(i, p->value());
        };
    } else if (type == HParameter::TypeInt) {
        auto *p = static_cast<ParameterInt *>(parameter);
        b->read = [this, p, block, i] {
            const qint32 held = block->dataInt(i);
            p->setValue(held);
            // Comes after setValue and passes the raw number with its text, because the
            // parameter's range may have changed what the parameter itself holds.
            m_held.noteRead(p, held, QString::number(held));
        };
        b->write = [this, p, block, i] {
            if (!m_held.keeps(p))
                block->setDataInt(i, p->value());
        };
    } else {
        auto *p = static_cast<ParameterDouble *>(parameter);
        b->read = [this, p, block, i] {
            const double held = block->dataDouble(i);
            p->setValue(held);
            m_held.noteRead(p, held, editNumberText(held, p->precision()));
        };
        b->write = [this, p, block, i] {
            if (!m_held.keeps(p))
                block->setDataDouble(i, p->value());
        };
    }
    bindings.push_back(std::move(b));
}

// Headers have no registers. The empty functions let the load and store loops call each binding
// without a test, and as no count is set here, editedBindings passes headers over.
void ModelCalibration::bindHeader(ParameterString *header, qint8 actionCode)
{
    auto b = std::make_unique<RegisterBinding>();
    b->parameter = header;
    b->read = [] {};
    b->write = [] {};
    b->actionCode = actionCode;
    b->block = mainBlock;
    bindings.push_back(std::move(b));
}

// Null means the parameter has no binding; rebuildRows and selectForWrite then simply leave it
// out.
const ModelCalibration::RegisterBinding *ModelCalibration::bindingOf(const HParameter *parameter) const
{
    for (const auto &b : bindings) {
        if (b->parameter == parameter)
            return b.get();
    }
    return nullptr;
}

const ModelCalibration::RegisterBinding *ModelCalibration::rowBinding(int row) const
{
    // The list size alone is not enough: for a disabled model rebuildRows sets rows to 0 but
    // leaves the old entries in m_rows.
    return row >= 0 && row < m_rows.size() && row < rows ? m_rows.at(row) : nullptr;
}

void ModelCalibration::storeToRegisters()
{
    // The parameters and their held-value marks belong to the GUI thread; the
    // procedures hand their calls over to it.
    Q_ASSERT(QThread::currentThread() == thread());
    // This changes the register image only. What is sent to the device is chosen separately
    // through selectForWrite.
    for (const auto &b : bindings)
        b->write();
}

void ModelCalibration::loadFromRegisters()
{
    Q_ASSERT(QThread::currentThread() == thread());
    beginResetModel();
    // Values typed but not yet stored are overwritten here. The choice of rows is not renewed;
    // that is left to rebuildRows.
    for (const auto &b : bindings)
        b->read();
    // The table shows what the calibrator holds: no edit is left to write.
    m_edited.clear();
    endResetModel();
}

// The result follows the order of the bindings, not the order of editing. The pointers belong to
// the model and must not outlive it.
QList<const ModelCalibration::RegisterBinding *> ModelCalibration::editedBindings() const
{
    QList<const RegisterBinding *> list;
    for (const auto &b : bindings) {
        if (b->count > 0 && m_edited.contains(b->parameter))
            list.append(b.get());
    }
    return list;
}

void ModelCalibration::clearWriteSelection()
{
    // Taking the list empties it, and the returned ranges are dropped on purpose.
    m_device->takePendingWrites();
}

// Queues the register range, not the value: the current value reaches the registers only through
// storeToRegisters. A parameter without a binding is ignored.
void ModelCalibration::selectForWrite(HParameter *parameter)
{
    const RegisterBinding *b = bindingOf(parameter);
    if (b)
        m_device->appendPendingWrite(RegisterRange(b->block, b->address, b->count));
}

// Read straight from the register image, with no parameter in between, so it is current even
// before loadFromRegisters. Steps 1 to 6 have data of their own, and at 0 the button offers to
// start.
quint16 ModelCalibration::temperatureStep() const
{
    return mainBlock->data(StepRegister - mainBlock->start());
}

// ---------------------------------------------------------------- rows

void ModelCalibration::rebuildRows()
{
    // The rows depend on mode, signal type, temperature step and the enabled state, so this has to
    // run again when one of them changes.
    beginResetModel();
    // This early way out needs its own endResetModel, as a reset left open would keep attached
    // views waiting.
    if (!m_enabled) {
        rows = 0;
        visibleRows.clear();
        endResetModel();
        return;
    }
    QList<const RegisterBinding *> list;
    // The order of the add calls is the order of the rows on screen.
    auto add = [&](const HParameter *p) {
        if (const RegisterBinding *b = bindingOf(p))
            list.append(b);
    };
    const int mode = calibrationMode.value();
    const int t = signalType.value();
    switch (mode) {
    case 0:
        for (const HParameter *p : std::initializer_list<const HParameter *>{
                 &reproduction24V, &valueLo, &valueHi, &offsetValue, &headerValues, &value, &code})
            add(p);
        break;
    case 1:
        for (const HParameter *p : std::initializer_list<const HParameter *>{
                 &valueLo, &valueHi, &offsetValue, &offsetCodeLo, &offsetCodeHi, &headerValues, &value, &code,
                 &offsetCode})
            add(p);
        break;
    case 2:
        for (const HParameter *p : std::initializer_list<const HParameter *>{
                 &measurement24V, &measuredValue, &etalonValue, &coefficient, &headerValues, &value, &code})
            add(p);
        // Signal types 3 and 4 get the reproduction rows in addition. The same parameter
        // reproduction24V heads the list in mode 0.
        if (t == 3 || t == 4) {
            add(&headerReproduction);
            add(&reproduction24V);
            add(&reproducedValue);
        }
        break;
    case 3:
        // Polarity belongs to types 5 to 10, and the wire resistance only to 5 and 6 among them.
        if (t >= 5 && t <= 10)
            add(&polarity);
        if (t == 5 || t == 6)
            add(&wireResistance);
        for (const HParameter *p : std::initializer_list<const HParameter *>{
                 &measuredValue, &etalonValue, &coefficient, &headerValues, &value, &code})
            add(p);
        break;
    case 4:
        for (const HParameter *p : std::initializer_list<const HParameter *>{&valueLo, &valueHi, &offsetValue,
                                                                             &headerValues, &value, &code})
            add(p);
        break;
    default:
        break;
    }
    const int s = temperatureStep();
    if (mode >= 0 && mode <= 4) {
        // The A2 and B2 coefficients are bound and take part in load and store but get no row, in
        // line with FormulaText, which has no such terms.
        for (const HParameter *p : std::initializer_list<const HParameter *>{
                 &headerCoefficients, &coeffLow.temperature, &headerBelowTn, &coeffLow.a0, &coeffLow.a1,
                 &coeffLow.b0, &coeffLow.b1, &headerAboveTn, &coeffHigh.a0, &coeffHigh.a1, &coeffHigh.b0,
                 &coeffHigh.b1, &headerTemperature})
            add(p);
        // Only the running step is shown. Steps count from 1 and the array from 0; the test also
        // keeps an odd register value from indexing past the array.
        if (s >= 1 && s <= 6) {
            const TemperatureStep &step = steps[s - 1];
            add(&step.temperature);
            // Modes 0 and 1 show only temperature and reference of a step; the measurement row
            // starts with mode 2.
            if (mode >= 2)
                add(&step.measurement);
            add(&step.reference);
        }
    }
    headerCoefficients.setString(QString());
    headerBelowTn.setString(QString::fromUtf8(FormulaText));
    headerAboveTn.setString(QString::fromUtf8(FormulaText));
    QString stepText;
    if (s >= 1 && s <= 6) {
        // Two steps share one temperature, the odd one for zero and the even one for the range.
        // For step 4 the index (4 - 1) / 2 is 1, which gives "шаг 4: T = +50 °C (диапазон)".
        static const char *const temperatures[3] = {"+22", "+50", "-20"};
        GlobalTexts *texts = GlobalTexts::instance();
        const QString degree = texts ? texts->unitCelsius : QString::fromUtf8("°C");
        stepText = QString::fromUtf8("шаг %1: T = %2 %3 (%4)")
                       .arg(s)
                       .arg(QLatin1String(temperatures[(s - 1) / 2]), degree,
                            QString::fromUtf8(s % 2 == 1 ? "ноль" : "диапазон"));
    }
    headerTemperature.setString(stepText);
    if (list != m_rows)
        m_rows = list;
    rows = m_rows.size();
    // The base's row look-ups (parameterAt) follow the same rows.
    rowList.clear();
    visibleRows.clear();
    // The choice has been made above, so each row is visible and maps to itself.
    for (int k = 0; k < m_rows.size(); ++k) {
        rowList.append(ParameterRow(m_rows.at(k)->parameter));
        visibleRows.append(k);
    }
    endResetModel();
}

// ---------------------------------------------------------------- limits

void ModelCalibration::setBlockLimits(double lo, double hi)
{
    // Both end values, the offset and the output value accept the same span.
    for (ParameterDouble *p : {&valueLo, &valueHi, &offsetValue, &value})
        p->setRange(lo, hi);
}

// To be called after a change of mode or signal type; it renews the rows as well. A combination
// not handled below keeps the ranges it had before.
void ModelCalibration::applyModeLimits()
{
    beginResetModel();
    value.setValue(0);
    const int mode = calibrationMode.value();
    switch (mode) {
    case 0:
        signalType.setItems(textList(&GlobalTexts::listCalibrationRangesUI));
        break;
    case 1:
        signalType.setItems(textList(&GlobalTexts::listCalibrationRangesR));
        break;
    case 2:
        signalType.setItems(textList(&GlobalTexts::listCalibrationRangesI));
        break;
    case 3:
        signalType.setItems(textList(&GlobalTexts::listCalibrationRangesUR));
        break;
    case 4:
        signalType.setItems(textList(&GlobalTexts::listCalibrationRangesCurrentR));
        break;
    default:
        break;
    }
    // Read only after the new list is in place, so that the limits follow the type the parameter
    // holds with that list.
    const int t = signalType.value();
    switch (mode) {
    case 0:
        if (t == 0)
            setBlockLimits(-500, 1500);
        else if (t == 1)
            setBlockLimits(-5, 15);
        else if (t == 2)
            setBlockLimits(-1, 35);
        // Codes have 20 bits in this mode, 0 to 1048575, but 18 bits, up to 262143, in modes 1 and
        // 4.
        code.setRange(0, 0xFFFFF);
        value.setEditable(true);
        code.setEditable(true);
        value.setValue(0);
        code.setValue(0);
        break;
    case 1:
        if (t == 0)
            setBlockLimits(-20, 800);
        else if (t == 1)
            setBlockLimits(-20, 3000);
        else if (t == 2)
            setBlockLimits(-20, 6000);
        code.setRange(0, 0x3FFFF);
        // The offset codes are signed, with the range of a 16-bit integer, unlike the main code.
        for (ParameterInt *p : {&offsetCode, &offsetCodeLo, &offsetCodeHi})
            p->setRange(-32768, 32767);
        value.setEditable(true);
        code.setEditable(true);
        value.setValue(0);
        code.setValue(0);
        break;
    case 2:
        if (t == 3 || t == 4) {
            value.setRange(-999999999, 999999999);
            etalonValue.setRange(t == 3 ? -90 : -150, t == 3 ? 90 : 150);
        }
        code.setRange(-999999999, 999999999);
        // Read-only here and in mode 3, which also takes away the buttons of both rows, see
        // ButtonKeyRole in data. The reproducedValue row shares action code 14 with value but is
        // not locked here.
        value.setEditable(false);
        code.setEditable(false);
        measuredValue.setVisible(true);
        measuredValue.setEditable(true);
        break;
    case 3: {
        double lo = 0, hi = 0;
        bool known = true;
        if (t == 1)
            lo = -90, hi = 90;
        else if (t == 2)
            lo = -500, hi = 500;
        else if (t == 3)
            lo = -5, hi = 15;
        else if (t == 4)
            lo = -5, hi = 70;
        else if (t == 9 || t == 10)
            lo = -100, hi = 6000;
        else
            known = false;
        // Types 0 and 5 to 8 are not in the chain above and leave both ranges as they were.
        if (known) {
            value.setRange(lo, hi);
            etalonValue.setRange(lo, hi);
        }
        code.setRange(-999999999, 999999999);
        value.setEditable(false);
        code.setEditable(false);
        measuredValue.setVisible(false);
        measuredValue.setEditable(false);
        break;
    }
    case 4:
        if (t == 0 || t == 1) {
            const double r = t == 0 ? 5 : 1;
            // The low end stays at or below -0.001 and the high end at or above 0.001, so the two
            // can neither meet nor change sides. For type 0 this means -5 to -0.001 and 0.001 to
            // 5.
            valueLo.setRange(-r, -0.001);
            valueHi.setRange(0.001, r);
            offsetValue.setRange(-r, r);
            value.setRange(-r, r);
        }
        code.setRange(0, 0x3FFFF);
        value.setEditable(true);
        code.setEditable(true);
        value.setValue(0);
        code.setValue(0);
        break;
    default:
        break;
    }
    // Closed first, because rebuildRows opens a reset of its own.
    endResetModel();
    rebuildRows();
}

// ---------------------------------------------------------------- table

QVariant ModelCalibration::data(const QModelIndex &index, int role) const
{
    // An invalid index or a row beyond the current list has no binding and goes to the basic table
    // model, past the parameter handling of the direct base.
    const RegisterBinding *r = index.isValid() ? rowBinding(index.row()) : nullptr;
    if (!r)
        return HAbstractTableModel::data(index, role);
    HParameter *p = r->parameter;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (index.column() == 0)
            return p->name();
        // The text comes from m_held and not from the parameter, since what was read may differ
        // from what the parameter could take. The red colour below marks values by the same
        // object.
        if (index.column() == 1)
            return m_held.shownText(p);
        return HParameterTableModel::data(index, role);
    case Qt::ForegroundRole:
        if (index.column() == 1 && m_held.marks(p))
            return QColor(Qt::red);
        return HParameterTableModel::data(index, role);
    case Qt::BackgroundRole: {
        // Only read-only cells get their own background here, with one colour for texts such as
        // the headers and another for numbers.
        if (p->isEditable())
            return HParameterTableModel::data(index, role);
        StyleSet *style = StyleSet::instance();
        if (!style)
            return QVariant();
        return p->type() == HParameter::TypeString ? style->colorReadOnlyText : style->colorReadOnly;
    }
    case Qt::SizeHintRole:
        return cellSize();
    case ParameterRole:
        return QVariant::fromValue(static_cast<void *>(p));
    case ButtonKeyRole: {
        // Codes 14 to 16 set a value or code, which makes no sense for a locked parameter, so its
        // button disappears. The other codes stay whether or not the cell is editable.
        qint8 key = r->actionCode;
        if ((key == 14 || key == 15 || key == 16) && !p->isEditable())
            key = -1;
        return QVariant::fromValue(key);
    }
    case ButtonTextRole:
        switch (r->actionCode) {
        case 3:
        case 4:
        case 14:
        case 15:
        case 16:
            return QStringLiteral("Установить");
        case 8:
        case 12:
        case 13:
            return QStringLiteral("Считать");
        case 9:
            return QStringLiteral("Рассчитать");
        case 10:
            // One button both starts and stops the run; its caption follows the step register,
            // where 0 means not running.
            return temperatureStep() != 0 ? QStringLiteral("Стоп") : QStringLiteral("Запуск");
        case 11:
            return QStringLiteral("Далее");
        default:
            return HParameterTableModel::data(index, role);
        }
    default:
        return HParameterTableModel::data(index, role);
    }
}

// ---------------------------------------------------------------- procedures

HParameter *ModelCalibration::fieldParameter(Field f) const
{
    // The cast lets the const getter and the setter share one mapping; field only reads through
    // the result.
    auto *self = const_cast<ModelCalibration *>(this);
    switch (f) {
    case CalibrationMode:
        return &self->calibrationMode;
    case SignalType:
        return &self->signalType;
    case OffsetCode:
        return &self->offsetCode;
    case OffsetCodeLo:
        return &self->offsetCodeLo;
    case OffsetCodeHi:
        return &self->offsetCodeHi;
    case ValueLo:
        return &self->valueLo;
    case ValueHi:
        return &self->valueHi;
    case OffsetValue:
        return &self->offsetValue;
    case Value:
        return &self->value;
    case MeasuredValue:
        return &self->measuredValue;
    case EtalonValue:
        return &self->etalonValue;
    case Coefficient:
        return &self->coefficient;
    case Reproduction24V:
        return &self->reproduction24V;
    // Selectors without a parameter give null, which field turns into NaN and which setField and
    // selectForWrite ignore.
    default:
        return nullptr;
    }
}

double ModelCalibration::field(Field f) const
{
    const HParameter *p = fieldParameter(f);
    if (!p)
        return NAN;
    switch (p->type()) {
    case HParameter::TypeEnum:
        return static_cast<const ParameterEnum *>(p)->value();
    case HParameter::TypeInt:
        return static_cast<const ParameterInt *>(p)->value();
    // fieldParameter returns only enum, int and double parameters, so what arrives here is a
    // double.
    default:
        return static_cast<const ParameterDouble *>(p)->value();
    }
}

// A NaN is ignored, so a missing result leaves the old value in place. The parameter is not
// entered in m_edited; to have the value sent, the procedure also calls selectForWrite for the
// field.
void ModelCalibration::setField(Field f, double v)
{
    HParameter *p = fieldParameter(f);
    if (!p || std::isnan(v))
        return;
    // A procedure's value is chosen like a typed one: written even when it
    // equals the clamped value of a read.
    m_held.release(p);
    switch (p->type()) {
    case HParameter::TypeEnum:
        // Limited before the cast, because converting a double outside the target type is
        // undefined in C++. An enum value is cut off, 2.9 becoming 2, while the integer case below
        // rounds it to 3.
        static_cast<ParameterEnum *>(p)->setValue(uchar(qBound(0.0, v, 255.0)));
        break;
    case HParameter::TypeInt:
        static_cast<ParameterInt *>(p)->setValue(int(qBound(-2147483648.0, std::round(v), 2147483647.0)));
        break;
    default:
        static_cast<ParameterDouble *>(p)->setValue(v);
        break;
    }
}

// A selector other than temperature or reference yields the measurement.
static ParameterDouble *stepParameter(ModelCalibration::TemperatureStep &s,
                                      CalibrationModelAccess::StepField f)
{
    switch (f) {
    case CalibrationModelAccess::StepTemperature:
        return &s.temperature;
    case CalibrationModelAccess::StepReference:
        return &s.reference;
    default:
        return &s.measurement;
    }
}

// Steps count from 1, as in the step register, so step 1 is steps[0]. Outside 1 to 6 the result is
// NaN, and setStepField does nothing.
double ModelCalibration::stepField(int step, StepField f) const
{
    if (step < 1 || step > 6)
        return NAN;
    return stepParameter(const_cast<TemperatureStep &>(steps[step - 1]), f)->value();
}

void ModelCalibration::setStepField(int step, StepField f, double v)
{
    if (step < 1 || step > 6)
        return;
    ParameterDouble *p = stepParameter(steps[step - 1], f);
    // As in setField, the release lets the next store write this value even if it equals what the
    // parameter held after a read.
    m_held.release(p);
    p->setValue(v);
}

// The release lets the next storeToRegisters write the typed value, and the entry in m_edited
// makes editedBindings list it until loadFromRegisters clears the set.
void ModelCalibration::parameterEdited(HParameter *p)
{
    m_held.release(p);
    m_edited.insert(p);
}

// Lets a procedure queue a field without knowing its parameter or address; a selector without a
// parameter queues nothing.
void ModelCalibration::selectForWrite(Field f)
{
    if (HParameter *p = fieldParameter(f))
        selectForWrite(p);
}
