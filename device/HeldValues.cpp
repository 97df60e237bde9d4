#include "device/HeldValues.h"

#include "framework/HParameter.h"

#include <QCoreApplication>
#include <QTime>

#include <cmath>

namespace {
// The value of a numeric or time parameter as a number; NaN for other kinds.
double numberOf(const HParameter *p)
{
    switch (p->type()) {
    case HParameter::TypeInt:
        return static_cast<const ParameterInt *>(p)->value();
    case HParameter::TypeDouble:
        return static_cast<const ParameterDouble *>(p)->value();
    case HParameter::TypeTime:
        return static_cast<const ParameterTime *>(p)->value().msecsSinceStartOfDay();
    default:
        return std::nan("");
    }
}

bool same(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}
} // namespace

void HeldValues::noteRead(const HParameter *p, double held, const QString &heldText)
{
    const double shown = numberOf(p);
    if (same(held, shown))
        m_held.remove(p);
    else
        m_held.insert(p, Held{shown, heldText});
}

void HeldValues::release(const HParameter *p)
{
    m_held.remove(p);
}

bool HeldValues::keeps(const HParameter *p) const
{
    const auto it = m_held.constFind(p);
    return it != m_held.constEnd() && same(it->shown, numberOf(p));
}

QString HeldValues::shownText(const HParameter *p) const
{
    if (!keeps(p))
        return p->toString();
    return markedText(p->toString(), m_held.value(p).text);
}

QString HeldValues::markedText(const QString &shown, const QString &held)
{
    return QCoreApplication::translate("HeldValues", "%1 (в калибраторе %2)").arg(shown, held);
}
