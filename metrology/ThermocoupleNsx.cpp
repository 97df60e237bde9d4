/*
 * Converts between thermocouple temperature and EMF with piecewise polynomials that are rebuilt
 * from the static tables whenever the type changes. setType() swaps the pieces and limits under
 * the mutex and must run before a nominal conversion, which gives NaN while the lists are empty.
 * temperature() and emf() first hand user-table and individually corrected requests to the models,
 * then take the mutex and search the pieces themselves. A converter without models still serves
 * nominal conversions, but gives NaN for the other two.
 */
#include "metrology/ThermocoupleNsx.h"

#include "metrology/RangePolynomial.h"
#include "metrology/TcExpData.h"
#include "metrology/ThermocoupleModels.h"
#include "metrology/ThermocoupleTables.h"

#include <QMutexLocker>
#include <QObject>

#include <cmath>
#include <limits>

namespace {

const long double kNaN = std::numeric_limits<long double>::quiet_NaN();
const int kTypeB = 2;
const int kTypeE = 4;
const int kTypeK = 5;
const int kTypeN = 6;
const int kTypeUser = 13;
const long double kMargin = 30.0L;

// Exponential term of type K, 0 °C < t <= 1372 °C.
long double kExponentialTerm(long double t)
{
    // Just above 0 °C the exponent is about -1.908 and the term 0.0176 mV, which cancels the
    // constant -0.0176 mV of the positive K polynomial, so that E(t) starts from 0.
    const long double a0 = 0.1185976L, a1 = -0.0001183432L, a2 = 126.9686L;
    const long double d = t - a2;
    return a0 * std::exp(a1 * d * d);
}

ThermocoupleNsx *g_instance = nullptr;

} // namespace

void ThermocoupleNsx::create(QObject *modelParent)
{
    if (g_instance)
        return;
    auto *converter = new ThermocoupleNsx;
    // Stored before createModels(), so instance() already returns the converter while the models
    // are being built.
    g_instance = converter;
    converter->createModels(modelParent);
}

ThermocoupleNsx *ThermocoupleNsx::instance()
{
    return g_instance;
}

ThermocoupleNsx::ThermocoupleNsx() : m_tcExp(new TcExpData) {}

ThermocoupleNsx::~ThermocoupleNsx()
{
    {
        // The lock covers the piece lists only. The models are left alone, since they belong to
        // their QObject parent.
        QMutexLocker locker(&m_mutex);
        clearPieces();
    }
    delete m_tcExp;
}

void ThermocoupleNsx::createModels(QObject *parent)
{
    m_modelTable = new ModelTableThermocouple(parent);
    m_modelList = new ModelListThermocouple(parent);
}

void ThermocoupleNsx::clearPieces()
{
    qDeleteAll(m_temperaturePieces);
    m_temperaturePieces.clear();
    qDeleteAll(m_emfPieces);
    m_emfPieces.clear();
}

// Appends without clearing, so the caller empties both lists first and holds the mutex.
void ThermocoupleNsx::buildPieces(int type)
{
    const ThermocoupleTypeSpec *spec = thermocoupleTypeSpec(type);
    if (!spec)
        return;
    auto build = [](const ThermocouplePieceSpec *pieces, int count, QList<RangePolynomial *> &list) {
        for (int i = 0; i < count; ++i) {
            const ThermocouplePieceSpec &s = pieces[i];
            auto *p = new RangePolynomial(s.count);
            p->setRange(s.minimum, s.maximum);
            for (int k = 0; k < s.count; ++k)
                p->setCoefficient(k, s.coefficients[k]);
            p->setOffset(s.offset);
            list.append(p);
        }
    };
    build(spec->temperature, spec->temperatureCount, m_temperaturePieces);
    build(spec->emf, spec->emfCount, m_emfPieces);
}

int ThermocoupleNsx::setType(uchar type, uchar correctionMode, uchar userMode, bool keepRange)
{
    // An unchanged type keeps its pieces and limits, so keepRange counts only when the type
    // changes; a user table has its ranges computed again.
    if (type == m_type) {
        if (m_modelList) {
            if (type == kTypeUser)
                m_modelList->computeRanges(m_emfMin, m_emfMax, m_temperatureMin, m_temperatureMax);
            m_modelList->setType(type, correctionMode, userMode);
        }
    } else {
        m_mutex.lock();
        m_type = type; // under the lock: conversions pick the type's own extras
        clearPieces();
        if (type < kTypeUser) {
            buildPieces(type);
            // EMF limits come from the t(E) pieces and temperature limits from the E(t) pieces, so
            // the two ranges need not match: type E with keepRange starts at -8.825 mV, which is
            // -200 °C, but at -270 °C.
            m_emfMin = m_temperaturePieces.first()->minimum();
            m_emfMax = m_temperaturePieces.last()->maximum();
            m_temperatureMin = m_emfPieces.first()->minimum();
            m_temperatureMax = m_emfPieces.last()->maximum();
            if (!keepRange) {
                if (type == kTypeB)
                    m_temperatureMin = 250;
                else if (type == kTypeE || type == kTypeK || type == kTypeN)
                    m_temperatureMin = -200;
            }
            m_mutex.unlock();
        } else {
            // Unlocked before the model call, so the mutex is not held while model code runs.
            m_mutex.unlock();
            if (type == kTypeUser && m_modelList)
                m_modelList->computeRanges(m_emfMin, m_emfMax, m_temperatureMin, m_temperatureMax);
        }
        if (m_modelList)
            m_modelList->setType(type, correctionMode, userMode);
    }

    if (m_modelTable)
        m_modelTable->setType(type, correctionMode, userMode);

    QString formula;
    if (type == kTypeUser) {
        if (userMode == 0 || userMode == 1)
            formula = QObject::tr("U = A0 + A1×T + A2×T² + A3×T³ ... ");
    } else if (correctionMode == 1 || correctionMode == 2) {
        formula = QObject::tr("T = Tнсх + (B0 + B1×T + B2×T² + B3×T³ ... )");
    }
    m_tcExp->prComment->setString(formula);
    return m_tcExp->refresh();
}

// t with E(t) = emf on the first E(t) piece; the tabled range starts at its
// lower end, so an EMF at or below E(lower end) gives the lower end.
long double ThermocoupleNsx::solveByReference(long double emf) const
{
    // The caller already holds m_mutex, which is not recursive, so this must not lock it again.
    // The bisection relies on E(t) rising over the piece.
    if (std::isnan(emf) || m_emfPieces.isEmpty())
        return kNaN;
    const RangePolynomial *piece = m_emfPieces.first();
    long double lo = piece->minimum();
    long double hi = piece->maximum();
    if (emf <= piece->evaluate(lo))
        return lo;
    if (emf >= piece->evaluate(hi))
        return hi;
    for (int i = 0; i < 200 && hi - lo > 0; ++i) {
        const long double mid = (lo + hi) / 2;
        // Neighbouring long double values have no number between them: the midpoint then equals an
        // end and the search is done.
        if (mid <= lo || mid >= hi)
            break;
        if (piece->evaluate(mid) < emf)
            lo = mid;
        else
            hi = mid;
    }
    return (lo + hi) / 2;
}

long double ThermocoupleNsx::temperature(long double e, bool individual)
{
    if (m_type == kTypeUser)
        return m_modelList ? m_modelList->temperature(e) : kNaN;
    if (individual)
        return m_modelTable ? m_modelTable->correctedTemperature(e) : kNaN;

    QMutexLocker locker(&m_mutex);
    if (m_temperaturePieces.isEmpty())
        return kNaN;
    for (int i = 0; i < m_temperaturePieces.size(); ++i) {
        const RangePolynomial *piece = m_temperaturePieces.at(i);
        if (piece->inRange(e)) {
            // Below -5.891 mV no published inverse exists for K: solve E(t).
            if (m_type == kTypeK && i == 0)
                return solveByReference(e);
            return piece->evaluate(e);
        }
    }
    // Outside the tabled EMF the end polynomials are extrapolated without a limit, unlike emf(),
    // which stops 30 °C past its range.
    if (e < m_temperaturePieces.first()->minimum())
        return m_temperaturePieces.first()->evaluate(e);
    if (e > m_temperaturePieces.last()->maximum())
        return m_temperaturePieces.last()->evaluate(e);
    return kNaN;
}

long double ThermocoupleNsx::emf(long double t, bool individual)
{
    if (m_type == kTypeUser)
        return m_modelList ? m_modelList->emf(t) : kNaN;
    if (individual)
        return m_modelTable ? m_modelTable->correctedEmf(t) : kNaN;

    QMutexLocker locker(&m_mutex);
    if (m_emfPieces.isEmpty())
        return kNaN;
    long double result = kNaN;
    bool found = false;
    for (const RangePolynomial *piece : qAsConst(m_emfPieces)) {
        if (piece->inRange(t)) {
            result = piece->evaluate(t);
            found = true;
            break;
        }
    }
    if (!found) {
        const RangePolynomial *first = m_emfPieces.first();
        const RangePolynomial *last = m_emfPieces.last();
        // The margin counts from m_temperatureMin, not from the piece. S reaches down to -80 °C,
        // but for B with its minimum raised to 250 °C nothing below 0 °C passes, as t would have
        // to be at least 220.
        if (t < first->minimum() && t >= m_temperatureMin - kMargin)
            return first->evaluate(t);
        if (t > last->maximum() && t <= m_temperatureMax + kMargin)
            return last->evaluate(t);
        return kNaN;
    }
    // Extrapolated values returned above skip this term; past 1372 °C it is practically zero.
    if (m_type == kTypeK && t > 0 && t <= 1372)
        result += kExponentialTerm(t);
    return result;
}
