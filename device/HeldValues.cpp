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

// x clamped into p's limits of now, as the kind's setValue clamps it.
double clampedNow(const HParameter *p, double x)
{
    switch (p->type()) {
    case HParameter::TypeInt: {
        const auto *n = static_cast<const ParameterInt *>(p);
        return x < n->minimum() ? n->minimum() : (x > n->maximum() ? n->maximum() : x);
    }
    case HParameter::TypeDouble: {
        const auto *d = static_cast<const ParameterDouble *>(p);
        return d->minimum() > x ? d->minimum() : (x > d->maximum() ? d->maximum() : x);
    }
    default:
        return std::nan("");
    }
}
} // namespace

void HeldValues::noteRead(const HParameter *p, double held, const QString &heldText)
{
    const double shown = numberOf(p);
    if (same(held, shown))
        m_held.remove(p);
    else
        m_held.insert(p, Held{shown, held, heldText});
}

void HeldValues::release(const HParameter *p)
{
    m_held.remove(p);
}

bool HeldValues::keeps(const HParameter *p) const
{
    const auto it = m_held.constFind(p);
    if (it == m_held.constEnd())
        return false;
    const double now = numberOf(p);
    return same(it->shown, now) || same(clampedNow(p, it->held), now);
}

QString HeldValues::shownText(const HParameter *p) const
{
    return marked(p, p->toString());
}

QString HeldValues::marked(const HParameter *p, const QString &shown) const
{
    if (!keeps(p))
        return shown;
    return markedText(shown, m_held.value(p).text);
}

QString HeldValues::markedText(const QString &shown, const QString &held)
{
    return QCoreApplication::translate("HeldValues", "%1 (в калибраторе %2)").arg(shown, held);
}
