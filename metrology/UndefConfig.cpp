/*
 * Estimates the expanded uncertainty of one calibration point and writes its contributions into
 * the point as text. UndefConfig stores the kind and the error sources and, for thermocouples,
 * fills the point with sensitivities from two converters of its own; UndefValueSet then combines
 * the point with the editable settings. setMode() has to come first, since setThermocoupleTypes()
 * and uncertainty() act on the stored kind. NaN stands for a missing value: a missing error or
 * sensitivity turns the result into NaN, but its line still appears in the budget, as a dash.
 */
#include "metrology/UndefConfig.h"

#include "framework/ConfiguratorBackend.h"
#include "framework/ValueText.h"
#include "metrology/EtalonCatalog.h"
#include "metrology/ThermocoupleNsx.h"

#include <QObject>

#include <cmath>
#include <limits>

namespace {

const long double kNaN = std::numeric_limits<long double>::quiet_NaN();
const long double kSqrt3 = 1.7320508075688772L;
const long double kTwoSqrt3 = 3.4641016151377544L;
const double kNoLimit = std::numeric_limits<double>::quiet_NaN();

// Parameter names shared by every set of the process.
struct Names {
    QString a = QStringLiteral("A");
    QString b = QStringLiteral("B");
    QString limitLo = QObject::tr("Нижний предел тепературы");
    QString limitHi = QObject::tr("Верхинй предел тепературы");
    QString etalon = QObject::tr("Эталон");
    QString kind = QObject::tr("Вид");
    QString type = QObject::tr("Тип");
    QString modification = QObject::tr("Модификация");
    QString rank = QObject::tr("Ранг");
    QString ue = QObject::tr("Uэ");
    QString at = QObject::tr("aT");
    QString compensator = QObject::tr("Погрешность компенсатора");
    QString measure = QObject::tr("Измерение");
    QString thermSetter = QObject::tr("Задатчик температуры");
    QString pressureSetter = QObject::tr("Задатчик давления");
    QString signalSetter = QObject::tr("Задатчик выходного сигнала");
};

// Built on first use, so the texts are translated once, with the translator installed at that
// time. A later change of language does not reach them.
const Names &names()
{
    static const Names n;
    return n;
}

// x / s, or no value when the sensitivity s is 0 or NaN.
long double perSensitivity(long double x, long double s)
{
    // The NaN spreads through the sums, so a point without a known sensitivity gets no uncertainty
    // rather than one that leaves the term out.
    if (s == 0 || std::isnan(s))
        return kNaN;
    return x / s;
}

// Combines independent contributions: 0.03 and 0.04 give 0.05. An empty list gives 0, and one NaN
// term makes the result NaN.
long double rootSumSquares(std::initializer_list<long double> terms)
{
    long double sum = 0;
    for (long double t : terms)
        sum += t * t;
    return std::sqrt(sum);
}

// Gives a heading that cannot be edited; the caller owns it.
ParameterString *captionRow(const QString &name)
{
    auto *p = new ParameterString(name, 0);
    p->setEditable(false);
    return p;
}

} // namespace

// The numbers start as NaN, meaning not supplied. uncertainty() tests for this to decide where a
// default or a computed signal is needed.
UndefPoint::UndefPoint()
    : etalonValue(kNaN), deviceValue(kNaN), etalonU(kNaN), deviceU(kNaN), etalonSignal(kNaN),
      deviceSignal(kNaN), etalonError(kNaN), measureError(kNaN), etalonRt(kNaN), deviceR0(kNaN),
      deviceA(kNaN), etalonSensitivity(kNaN), deviceSensitivity(kNaN), signalSpan(kNaN), valueSpan(kNaN)
{
}

// ---------------------------------------------------------------------------

UndefScaleValue::UndefScaleValue(const QString &prefix, const QString &caption, const QString &formula)
    : UndefEditValue(KindScale), prefix(prefix), caption(caption), formula(formula)
{
    coeffA = new ParameterDouble(names().a, -9999, 9999, 0);
    coeffB = new ParameterDouble(names().b, -9999, 9999, 0);
    // With both coefficients at zero the error is zero, so an untouched setting adds nothing to a
    // budget.
    coeffA->setValue(0);
    coeffB->setValue(0);
    formulaRow = new ParameterString(this->caption, 50, HParameter::FlagReadOnly);
    formulaRow->setString(this->formula);
}

UndefScaleValue::~UndefScaleValue()
{
    delete coeffA;
    delete coeffB;
    delete formulaRow;
}

void UndefScaleValue::exchangeSettings(ConfiguratorBackend *backend)
{
    // The prefix keeps the keys apart, for example aeCoeffA and amCoeffA. Two objects with one
    // prefix would share a setting, and a changed prefix would no longer match stored values.
    backend->parameter(prefix + QStringLiteral("CoeffA"), coeffA);
    backend->parameter(prefix + QStringLiteral("CoeffB"), coeffB);
}

QList<HParameter *> UndefScaleValue::parameters() const
{
    return {formulaRow, coeffA, coeffB};
}

// The error depends on the size of x, not on its sign: A = 0.02 and B = 0.001 give 0.05 at both 30
// and -30. NaN in x gives NaN.
long double UndefScaleValue::value(double x) const
{
    return static_cast<long double>(coeffA->value()) +
           static_cast<long double>(coeffB->value()) * std::fabs(static_cast<long double>(x));
}

// ---------------------------------------------------------------------------

UndefValueSet::UndefValueSet()
{
    const Names &n = names();
    const EtalonCatalog &catalog = EtalonCatalog::instance();
    // The two limits get no entry in rows, so show() has no effect on them.
    limitLo = new ParameterDouble(n.limitLo, kNoLimit, kNoLimit);
    limitHi = new ParameterDouble(n.limitHi, kNoLimit, kNoLimit);
    etalonCaption = captionRow(n.etalon);
    etalonClass = new ParameterEnum(n.kind, &catalog[EtalonCatalog::SensorKinds], 0);
    etalonType = new ParameterEnum(n.type, &catalog[EtalonCatalog::Families], 0);
    etalonMod = new ParameterEnum(n.modification, &catalog[EtalonCatalog::ModelsFamily0], 0);
    etalonRang = new ParameterEnum(n.rank, &catalog[EtalonCatalog::Ranks23], 0);
    coeffUe = new ParameterDouble(n.ue, kNoLimit, kNoLimit);
    coeffAt = new ParameterDouble(n.at, kNoLimit, kNoLimit);
    etalonCompAcc = new ParameterDouble(n.compensator, 0, 50);
    measureCaption = captionRow(n.measure);
    measureCompAcc = new ParameterDouble(n.compensator, 0, 50);
    thermCaption = captionRow(n.thermSetter);
    thermClass = new ParameterEnum(n.kind, &EtalonCatalog::setterKinds(), 0);
    pressureCaption = captionRow(n.pressureSetter);
    signalCaption = captionRow(n.signalSetter);

    // The formula text is for display; value() does not read it, so the two have to be kept in
    // step by hand.
    defEtalon = new UndefScaleValue(QStringLiteral("ae"), QObject::tr("Погрешность эталона"),
                                    QObject::tr("Δэ = A + B × |Сигнал|"));
    defMeasure = new UndefScaleValue(QStringLiteral("am"), QObject::tr("Погрешность измерения"),
                                     QObject::tr("Δи = A + B × |Сигнал|"));
    defD = new UndefScaleValue(QStringLiteral("ue"), QObject::tr("Предел погрешности воспр."),
                               QObject::tr("D = A + B × |t|"));
    defDT = new UndefScaleValue(QStringLiteral("us"), QObject::tr("Нестабильность воспр."),
                                QObject::tr("dT = A + B × |t|"));
    defAF1 = new UndefScaleValue(QStringLiteral("uh"), QObject::tr("Неравномерность T по высоте"),
                                 QObject::tr("aF1 = A + B × |t|"));
    defAF2 = new UndefScaleValue(QStringLiteral("uw"), QObject::tr("Неравномерность T в каналах"),
                                 QObject::tr("aF2 = A + B × |t|"));
    defAF = new UndefScaleValue(QStringLiteral("un"), QObject::tr("Неравномерность температуры"),
                                QObject::tr("aF = A + B × |t|"));
    defDP = new UndefScaleValue(QStringLiteral("ps"), QObject::tr("Нестабильность давления"),
                                QObject::tr("dP = A + B × |p|"));
    defDY = new UndefScaleValue(QStringLiteral("ys"), QObject::tr("Нестабильность сигнала"),
                                QObject::tr("dY = A + B × |y|"));

    auto single = [](HParameter *p) { return new UndefSingleValue(p); };
    // Scale values go in directly and are owned by the list, while a single parameter needs a
    // wrapper. setDefaults() below ends in setMode(), which walks this list, so it has to be
    // filled first.
    rows << single(etalonCaption) << single(etalonClass) << single(etalonType) << single(etalonMod)
         << single(etalonRang) << single(coeffUe) << single(coeffAt) << single(etalonCompAcc) << defEtalon
         << single(measureCaption) << defMeasure << single(measureCompAcc) << single(thermCaption)
         << single(thermClass) << defD << defDT << defAF1 << defAF2 << defAF << single(pressureCaption)
         << defDP << single(signalCaption) << defDY;

    setDefaults();
}

UndefValueSet::~UndefValueSet()
{
    // Parameters are deleted here by name, not through their wrappers. The scale values must stay
    // out of this list, because qDeleteAll(rows) deletes them.
    for (HParameter *p : std::initializer_list<HParameter *>{
             limitLo, limitHi, etalonCaption, etalonClass, etalonType, etalonMod, etalonRang, coeffUe,
             coeffAt, etalonCompAcc, measureCaption, measureCompAcc, thermCaption, thermClass,
             pressureCaption, signalCaption})
        delete p;
    qDeleteAll(rows);
    rows.clear();
}

// Resets the single parameters and the mode but leaves A and B of the scale values as they are.
// Mode 0 has no budget, so uncertainty() gives NaN until setMode() selects a kind.
void UndefValueSet::setDefaults()
{
    etalonClass->setValue(0);
    etalonType->setValue(1);
    etalonMod->setValue(0);
    etalonRang->setValue(1);
    coeffUe->setValue(0);
    coeffAt->setValue(0);
    etalonCompAcc->setValue(0);
    measureCompAcc->setValue(0);
    thermClass->setValue(0);
    limitLo->setValue(-9999999);
    limitHi->setValue(9999999);
    setMode(0, 0, 0);
}

// Searches by pointer and ignores a parameter without a row. The kind test guards the cast, as the
// list also holds scale values.
void UndefValueSet::show(HParameter *parameter, bool shown)
{
    for (UndefEditValue *row : qAsConst(rows)) {
        if (row->kind == UndefEditValue::KindSingle &&
            static_cast<UndefSingleValue *>(row)->parameter == parameter) {
            row->shown = shown;
            return;
        }
    }
}

// Stores the mode and works out which rows are visible. The flags depend on the current
// etalonClass, etalonType, etalonMod and thermClass, so call it again after one of them changes.
// Visibility is for display: the budgets read hidden parameters too.
void UndefValueSet::setMode(int kind, int etalonSource, int measureSource)
{
    m_kind = kind;
    m_etalonSource = etalonSource;
    m_measureSource = measureSource;
    const bool temperature = kind >= 1 && kind <= 4;
    const bool thermostat = temperature && thermClass->value() == 1;
    const bool pressure = kind == 5;
    const bool signal = kind == 6;
    const EtalonCatalog &catalog = EtalonCatalog::instance();

    // Kinds 1 and 2 force the sensor class; 3 and 4 keep the one already chosen, and the rows
    // below follow it.
    if (kind == 1)
        etalonClass->setValue(0);
    else if (kind == 2)
        etalonClass->setValue(1);
    show(etalonCaption, true);
    show(etalonClass, false);

    if (temperature && etalonClass->value() == 0) {
        const int type = etalonType->value();
        if (type == 0 || type == 1) {
            // Both lists depend on the family, so they are exchanged before hasRank() looks at the
            // selected modification.
            etalonMod->setItems(
                &catalog[type == 0 ? EtalonCatalog::ModelsFamily0 : EtalonCatalog::ModelsFamily1]);
            etalonRang->setItems(&catalog[type == 0 ? EtalonCatalog::Ranks12 : EtalonCatalog::Ranks23]);
            show(etalonMod, true);
            show(coeffUe, false);
        } else if (type == 2 || type == 3) {
            etalonRang->setItems(&catalog[EtalonCatalog::Ranks12]);
            show(etalonMod, false);
            show(coeffUe, false);
        } else {
            show(etalonMod, false);
            show(coeffUe, true);
        }
        show(etalonType, true);
        show(etalonCompAcc, false);
        show(etalonRang, EtalonCatalog::hasRank(etalonType->value(), etalonMod->value()));
    } else {
        show(etalonType, false);
        show(etalonMod, false);
        show(etalonRang, false);
        show(coeffUe, true);
        show(etalonCompAcc, temperature && etalonClass->value() == 1);
    }
    // Must follow the branch above, which has just switched this row on for pressure as well.
    if (pressure)
        show(coeffUe, false);
    show(coeffAt, true);
    show(measureCompAcc, false);

    defEtalon->shown = pressure || etalonSource == 2;
    show(measureCaption, measureSource == 2);
    defMeasure->shown = measureSource == 2;

    show(thermCaption, temperature);
    show(thermClass, temperature);
    defD->shown = temperature;
    defDT->shown = temperature;
    // With thermClass 1 a single unevenness value replaces the pair for height and channels.
    // setterTerms() makes the same choice, so the visible rows match the terms used.
    defAF1->shown = temperature && !thermostat;
    defAF2->shown = temperature && !thermostat;
    defAF->shown = thermostat;

    show(pressureCaption, pressure);
    defDP->shown = pressure;
    show(signalCaption, signal);
    defDY->shown = signal;

    // Has to stay last, since it overrides the flags set above, the signal rows included.
    // uncertainty() has no budget for kind 6.
    if (signal) {
        for (UndefEditValue *row : qAsConst(rows))
            row->shown = false;
    }
}

void UndefValueSet::exchangeSettings(ConfiguratorBackend *backend)
{
    // The keys identify settings, so renaming one cuts the link to values already stored.
    // setMode() is not called here, so the rows keep the flags of its last call even if values
    // change.
    backend->parameter(QStringLiteral("prLimitLo"), limitLo);
    backend->parameter(QStringLiteral("prLimitHi"), limitHi);
    backend->parameter(QStringLiteral("prEtalonClass"), etalonClass);
    backend->parameter(QStringLiteral("prEtalonType"), etalonType);
    backend->parameter(QStringLiteral("prEtalonMod"), etalonMod);
    backend->parameter(QStringLiteral("prEtalonRang"), etalonRang);
    backend->parameter(QStringLiteral("prCoeffUe"), coeffUe);
    backend->parameter(QStringLiteral("prCoeffAt"), coeffAt);
    backend->parameter(QStringLiteral("prEtalonCompAcc"), etalonCompAcc);
    backend->parameter(QStringLiteral("prMeasureCompAcc"), measureCompAcc);
    backend->parameter(QStringLiteral("prThermClass"), thermClass);
    for (UndefEditValue *row : qAsConst(rows))
        row->exchangeSettings(backend);
}

void UndefValueSet::appendBudgetLine(const QString &name, long double value, UndefPoint &point)
{
    // The line break goes before a new line, not after it, so the text does not end in an empty
    // line.
    if (!point.budget.isEmpty())
        point.budget += QLatin1Char('\n');
    point.budget += name;
    point.budget += QStringLiteral(":\t");
    point.budget += std::isnan(value) ? QStringLiteral("-") : numberText(double(value), 9);
}

long double UndefValueSet::etalonError(const UndefPoint &point) const
{
    switch (m_etalonSource) {
    case 2:
    case 4:
        return defEtalon->value(double(point.etalonValue));
    case 3:
        // 1e-5 of the signal with a floor of 0.001: both rules meet at 100, and 250 gives 0.0025.
        // A NaN signal fails the comparison and gets the floor.
        return point.etalonSignal > 100 ? point.etalonSignal * 0.00001L : 0.001L;
    case 1:
        return point.etalonError;
    default:
        return kNaN;
    }
}

// Source 1 takes the error supplied with the point. Source 2 computes it from deviceSignal, which
// therefore has to be filled before; other sources give NaN and with it no result.
long double UndefValueSet::measureError(const UndefPoint &point) const
{
    switch (m_measureSource) {
    case 1:
        return point.measureError;
    case 2:
        return defMeasure->value(double(point.deviceSignal));
    default:
        return kNaN;
    }
}

QList<QPair<QString, long double>> UndefValueSet::setterTerms(long double x) const
{
    // The unevenness counts as the half-width of a rectangular distribution, hence the division by
    // √3: 0.1 °C becomes 0.058 °C.
    if (thermClass->value() == 1)
        return {{QStringLiteral("u(δtF)"), defAF->value(double(x)) / kSqrt3}};
    return {{QStringLiteral("u(δtF1)"), defAF2->value(double(x)) / kSqrt3},
            {QStringLiteral("u(δtF2)"), defAF1->value(double(x)) / kSqrt3}};
}

long double UndefValueSet::uncertainty(UndefPoint &point)
{
    if (std::isnan(point.etalonValue))
        return kNaN;
    // A missing etalonU or deviceU counts as zero, unlike a missing error, which makes the result
    // NaN.
    if (std::isnan(point.etalonU))
        point.etalonU = 0;
    if (std::isnan(point.deviceU))
        point.deviceU = 0;
    // Lines are appended to whatever the text already holds, so a point that is evaluated again
    // needs its budget cleared first.
    point.budget.reserve(250);
    // Kinds 3 and 4 share the temperature rows in setMode() but have no budget, so they give NaN
    // like 6.
    switch (m_kind) {
    case 1:
        return temperatureBudget(point, false);
    case 2:
        return temperatureBudget(point, true);
    case 5:
        return pressureBudget(point);
    default:
        return kNaN;
    }
}

long double UndefValueSet::temperatureBudget(UndefPoint &point, bool thermocouple)
{
    const long double x = point.etalonValue;
    long double se, sd;
    // Signal change per °C: for a thermocouple the slopes filled in by UndefConfig, otherwise
    // resistance slopes. An etalonRt of 100 gives 0.39, and a deviceR0 of 100 with a deviceA of
    // 0.00391 gives 0.391.
    if (thermocouple) {
        se = point.etalonSensitivity;
        sd = point.deviceSensitivity;
    } else {
        se = point.etalonRt * 0.0039L;
        sd = point.deviceR0 * point.deviceA;
    }

    // Added as it stands, so etalonU must be in °C, while deviceU is divided by the sensitivity
    // below and must be in signal units.
    const long double ut1 = point.etalonU;
    // A full width is divided by 2√3, a half-width by √3: an instability of 0.02 °C gives 0.0058
    // °C.
    const long double uts = defDT->value(double(x)) / kTwoSqrt3;
    // Uэ is treated as an expanded value with coverage factor 2, so half of it is the standard
    // uncertainty.
    const long double utc = static_cast<long double>(coeffUe->value()) * 0.5L;
    // The error limit counts as three standard deviations and is converted to °C: 0.001 with a
    // sensitivity of 0.39 becomes 0.001 / 1.17 = 0.00085 °C.
    const long double utsRef = perSensitivity(etalonError(point), 3 * se);
    const long double utT = static_cast<long double>(coeffAt->value()) / kSqrt3;
    const long double utX1 = static_cast<long double>(etalonCompAcc->value()) / 3;
    long double sumX = ut1 * ut1 + uts * uts + utc * utc + utsRef * utsRef + utT * utT;
    // This term and the fixed 0.05 °C below apply to thermocouples only. The printed lines repeat
    // the condition, so change the sums and the lines together.
    if (thermocouple)
        sumX += utX1 * utX1;
    const long double ucx = std::sqrt(sumX);

    const long double ut2 = perSensitivity(point.deviceU, sd);
    const long double utk = perSensitivity(measureError(point), 3 * sd);
    const QList<QPair<QString, long double>> setter = setterTerms(x);
    const long double utXC = 0.05L;
    long double sumK = ut2 * ut2 + utk * utk;
    for (const auto &term : setter)
        sumK += term.second * term.second;
    if (thermocouple)
        sumK += utXC * utXC;
    const long double uck = std::sqrt(sumK);
    // Coverage factor 2: parts of 0.03 and 0.04 °C give 2 × 0.05 = 0.1 °C.
    const long double u = 2 * rootSumSquares({ucx, uck});

    // A combined value is printed before its own terms. The lines are written even when U is NaN,
    // and the dashes then show which input was missing.
    appendBudgetLine(QStringLiteral("uc(tx)"), ucx, point);
    appendBudgetLine(QStringLiteral("u(t1)"), ut1, point);
    appendBudgetLine(QStringLiteral("u(ts)"), uts, point);
    appendBudgetLine(QStringLiteral("u(δtc)"), utc, point);
    appendBudgetLine(QStringLiteral("u(δts)"), utsRef, point);
    appendBudgetLine(QStringLiteral("u(δtT)"), utT, point);
    if (thermocouple)
        appendBudgetLine(QStringLiteral("u(δtX1)"), utX1, point);
    appendBudgetLine(QStringLiteral("uc(tk)"), uck, point);
    appendBudgetLine(QStringLiteral("u(t2)"), ut2, point);
    appendBudgetLine(QStringLiteral("u(δtk)"), utk, point);
    for (const auto &term : setter)
        appendBudgetLine(term.first, term.second, point);
    if (thermocouple)
        appendBudgetLine(QStringLiteral("u(δtXC)"), utXC, point);
    appendBudgetLine(QStringLiteral("U"), u, point);
    return u;
}

long double UndefValueSet::pressureBudget(UndefPoint &point)
{
    const long double x = point.etalonValue;
    // Signal units per pressure unit: a span of 16 over a range of 1.6 gives 10. With a NaN span
    // the factor becomes 1, which treats the error as already being in pressure units.
    long double scale = point.signalSpan / point.valueSpan;
    if (std::isnan(scale))
        scale = 1;

    const long double up1 = point.etalonU;
    const long double ups = defDP->value(double(x)) / kTwoSqrt3;
    // The reference error is taken in pressure units, so it is divided by 3 alone, without a
    // sensitivity.
    const long double upsRef = etalonError(point) / 3;
    const long double ucx = rootSumSquares({up1, ups, upsRef});
    const long double up2 = point.deviceU;
    const long double upk = perSensitivity(measureError(point), 3 * scale);
    const long double uck = rootSumSquares({up2, upk});
    const long double u = 2 * rootSumSquares({ucx, uck});

    appendBudgetLine(QStringLiteral("uc(px)"), ucx, point);
    appendBudgetLine(QStringLiteral("u(p1)"), up1, point);
    appendBudgetLine(QStringLiteral("u(ps)"), ups, point);
    appendBudgetLine(QStringLiteral("u(δps)"), upsRef, point);
    appendBudgetLine(QStringLiteral("uc(pk)"), uck, point);
    appendBudgetLine(QStringLiteral("u(p2)"), up2, point);
    appendBudgetLine(QStringLiteral("u(δpk)"), upk, point);
    appendBudgetLine(QStringLiteral("U"), u, point);
    return u;
}

// ---------------------------------------------------------------------------

UndefConfig::UndefConfig()
    : m_values(new UndefValueSet), m_etalonThermocouple(new ThermocoupleNsx),
      m_deviceThermocouple(new ThermocoupleNsx)
{
}

UndefConfig::~UndefConfig()
{
    delete m_values;
    delete m_etalonThermocouple;
    delete m_deviceThermocouple;
}

void UndefConfig::setMode(int kind, int etalonSource, int measureSource)
{
    m_kind = kind;
    m_etalonSource = etalonSource;
    m_measureSource = measureSource;
    m_values->setMode(kind, etalonSource, measureSource);
}

void UndefConfig::setThermocoupleTypes(uchar etalonType, uchar deviceType)
{
    // Types matter for kind 2 only. With another kind stored the call is dropped, so it has to
    // follow setMode().
    if (m_kind != 2)
        return;
    // Code 13, the user table, is replaced by type 0: these converters have no models, so emf()
    // would give NaN for it. The nominal curve of type 0 then supplies the slope.
    m_etalonThermocouple->setType(etalonType == 13 ? 0 : etalonType, 0, 0, false);
    m_deviceThermocouple->setType(deviceType == 13 ? 0 : deviceType, 0, 0, false);
}

void UndefConfig::exchangeSettings(ConfiguratorBackend *backend)
{
    m_values->exchangeSettings(backend);
}

long double UndefConfig::uncertainty(UndefPoint &point)
{
    if (m_kind == 2) {
        // Forward slope over 10 °C in mV per °C: K at 100 °C gives (4.509 - 4.096) / 10 = 0.0413.
        // emf() extrapolates up to 30 °C past the range, so the upper point still has a value at
        // the top end. Where there is none, 0 is returned and perSensitivity() turns it into NaN.
        auto sensitivity = [](ThermocoupleNsx *converter, long double t) -> long double {
            const long double above = converter->emf(t + 10, false);
            const long double at = converter->emf(t, false);
            if (std::isnan(above) || std::isnan(at))
                return 0;
            return (above - at) / 10;
        };
        point.etalonSensitivity = sensitivity(m_etalonThermocouple, point.etalonValue);
        point.deviceSensitivity = sensitivity(m_deviceThermocouple, point.deviceValue);
        // Supplied signals are kept and only missing ones computed. This comes before the budget,
        // because measureError() and etalonError() read them, and the computed values stay in the
        // point.
        if (std::isnan(point.deviceSignal))
            point.deviceSignal = m_deviceThermocouple->emf(point.deviceValue, false);
        if (std::isnan(point.etalonSignal))
            point.etalonSignal = m_etalonThermocouple->emf(point.etalonValue, false);
    }
    return m_values->uncertainty(point);
}
