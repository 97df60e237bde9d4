/*
 * Computes the resistance of each thermometer type from temperature and holds the editable
 * coefficients for the two user-defined characteristics. The fixed types are static functions with
 * built-in constants. resistanceCvd() is static too but reads A, B and C from the object made by
 * create(), while resistanceIts90() reads the coefficients of the object it is called on and
 * leaves the solving to Its90. setType() only records the type and its temperature limits; the
 * resistance functions neither consult it nor check those limits.
 */
#include "metrology/RtdNsx.h"

#include "metrology/Its90.h"

#include <QObject>

#include <cmath>
#include <limits>

namespace {

const long double kNaN = std::numeric_limits<long double>::quiet_NaN();
RtdNsx *g_instance = nullptr;

long double callendarVanDusen(long double t, long double r0, long double a, long double b, long double c)
{
    // With the constants of resistancePt385() and r0 = 100, 100 °C gives 1 + 0.39083 - 0.005775 =
    // 1.385055, so 138.5055 Ω. The extra term below zero vanishes at t = 0, so the two branches
    // meet without a jump.
    long double w = 1.0L + a * t + b * t * t;
    if (t < 0)
        w += c * (t - 100.0L) * t * t * t;
    return r0 * w;
}

ParameterDouble *coefficient(const QString &name, double min, double max)
{
    return new ParameterDouble(QString(name), min, max, HParameter::FlagOwnName);
}

ParameterString *textRow(const QString &name, const QString &text)
{
    auto *p = new ParameterString(QString(name), 255, HParameter::FlagOwnName);
    p->setString(text);
    p->setEditable(false);
    return p;
}

} // namespace

void RtdNsx::create()
{
    // A repeated call keeps the existing object and the coefficients entered in it.
    if (!g_instance)
        g_instance = new RtdNsx;
}

RtdNsx *RtdNsx::instance()
{
    return g_instance;
}

RtdNsx::RtdNsx()
{
    const double big = 9999999;
    prR0 = coefficient(QObject::tr("R0"), 0.1, 4000);
    prA = coefficient(QObject::tr("A"), -big, big);
    prB = coefficient(QObject::tr("B"), -big, big);
    prC = coefficient(QObject::tr("C"), -big, big);
    for (ParameterDouble *p : {prA, prB, prC}) {
        p->setFormat(1);
        p->setPrecision(7);
    }
    prRtt = coefficient(QObject::tr("Rtt"), 0.1, 4000);
    prWal = coefficient(QObject::tr("W Al"), 0.01, 1000);
    prA1 = coefficient(QObject::tr("a1"), -big, big);
    prB1 = coefficient(QObject::tr("b1"), -big, big);
    prC1 = coefficient(QObject::tr("c1"), -big, big);
    prD1 = coefficient(QObject::tr("d1"), -big, big);
    prA2 = coefficient(QObject::tr("a2"), -big, big);
    prB2 = coefficient(QObject::tr("b2"), -big, big);
    cvdCaption = textRow(QString(), QObject::tr("Функция Каллендара – Ван Дюзена"));
    cvdPositiveFormula =
        textRow(QObject::tr("t от 0 ˚C до 850 ˚C"), QStringLiteral("R(t) = R0×(1 + A×t + B×t²)"));
    cvdNegativeFormula = textRow(QObject::tr("t от -200 ˚C до 0 ˚C"),
                                 QStringLiteral("R(t) = R0×(1 + A×t + B×t² + C×(t - 100 ˚C)×t³)"));
    its90Caption = textRow(QString(), QObject::tr("Коэффициенты отклонения от МТШ-90"));
    its90PositiveFormula =
        textRow(QObject::tr("t от 0 ˚C до 962 ˚C"),
                QStringLiteral("dW = a1×[W - 1] + b1×[W - 1]² + c1×[W - 1]³ + d1×[W - W(660.323)]²"));
    its90NegativeFormula =
        textRow(QObject::tr("t от -190 ˚C до 0 ˚C"), QStringLiteral("dW = a2×[W - 1] + b2×[W - 1]×ln(W)"));
    // Has to come last, since it writes to parameters created above.
    setDefaults();
}

RtdNsx::~RtdNsx()
{
    // The list type is spelled out because the pointers belong to two classes and no common type
    // could be deduced. The object owns these parameters, so a new one must be added here or it
    // leaks.
    for (HParameter *p :
         std::initializer_list<HParameter *>{prR0, prA, prB, prC, prRtt, prWal, prA1, prB1, prC1, prD1, prA2,
                                             prB2, cvdCaption, cvdPositiveFormula, cvdNegativeFormula,
                                             its90Caption, its90PositiveFormula, its90NegativeFormula})
        delete p;
}

void RtdNsx::setDefaults()
{
    // A, B and C start with the same constants resistancePt385() uses, so both characteristics
    // agree until the user edits them.
    prR0->setValue(100);
    prA->setValue(0.0039083);
    prB->setValue(-5.775e-7);
    prC->setValue(-4.183e-12);
    prRtt->setValue(100);
    prWal->setValue(3);
    // With zero deviations the ITS-90 resistance is simply rtt times the reference ratio; W Al has
    // no effect while d1 is 0.
    for (ParameterDouble *p : {prA1, prB1, prC1, prD1, prA2, prB2})
        p->setValue(0);
}

void RtdNsx::setType(uchar type, bool)
{
    m_type = type;
    // Each branch relies on the ones before it having taken the lower codes, so their order
    // matters. Code 16 is named here because it shares the platinum limits. Codes above 17,
    // including the initial 255, fall through to -1000..1000; before the first call both limits
    // are 0.
    if (type <= 6 || type == 16) {
        m_temperatureMin = -200;
        m_temperatureMax = 850;
    } else if (type <= 9) {
        m_temperatureMin = -50;
        m_temperatureMax = 200;
    } else if (type <= 12) {
        m_temperatureMin = -180;
        m_temperatureMax = 200;
    } else if (type <= 15) {
        m_temperatureMin = -60;
        m_temperatureMax = 180;
    } else if (type == 17) {
        m_temperatureMin = -189.3442L;
        m_temperatureMax = 961.78L;
    } else {
        m_temperatureMin = -1000;
        m_temperatureMax = 1000;
    }
}

long double RtdNsx::resistancePt385(long double t, long double r0)
{
    return callendarVanDusen(t, r0, 3.9083e-3L, -5.775e-7L, -4.183e-12L);
}

long double RtdNsx::resistancePt391(long double t, long double r0)
{
    return callendarVanDusen(t, r0, 3.969e-3L, -5.841e-7L, -4.33e-12L);
}

long double RtdNsx::resistanceCu426(long double t, long double r0)
{
    return r0 * (1.0L + 0.00426L * t);
}

long double RtdNsx::resistanceCu428(long double t, long double r0)
{
    // Both branches give r0 at 0 °C. At -100 °C the ratio is 1 - 0.428 - 0.00579 - 0.00085, about
    // 0.5654.
    if (t < 0)
        return r0 * (1.0L + 0.00428L * t - 6.2032e-7L * t * (t + 6.7L) + 8.5154e-10L * t * t * t);
    return r0 * (1.0L + 0.00428L * t);
}

long double RtdNsx::resistanceNi617(long double t, long double r0)
{
    long double w = 1.0L + 5.4963e-3L * t + 6.7556e-6L * t * t;
    // The added term is 0 at 100 °C, where the ratio is 1.617186, so the curve stays continuous.
    if (t > 100)
        w += 9.2004e-9L * (t - 100.0L) * t * t;
    return r0 * w;
}

long double RtdNsx::resistanceCvd(long double t, long double r0)
{
    // The r0 argument is used as given; prR0 is not read, so a caller wanting the user's value
    // must pass it.
    if (!g_instance)
        return kNaN;
    return callendarVanDusen(t, r0, g_instance->prA->value(), g_instance->prB->value(),
                             g_instance->prC->value());
}

long double RtdNsx::resistanceIts90(long double t, long double rtt) const
{
    // The coefficients are read anew on each call, so an edit counts from the next one. As with r0
    // above, rtt comes from the caller and not from prRtt.
    Its90::Deviation deviation;
    deviation.a1 = prA1->value();
    deviation.b1 = prB1->value();
    deviation.c1 = prC1->value();
    deviation.d1 = prD1->value();
    deviation.wAl = prWal->value();
    deviation.a2 = prA2->value();
    deviation.b2 = prB2->value();
    return Its90::resistance(t, rtt, deviation);
}
