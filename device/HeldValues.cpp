/*
 * Remembers what the calibrator holds where a parameter may not show it exactly, and adds it to
 * the displayed text. noteRead records numbers, while loadCode and loadText record register
 * contents, each with a snapshot of the parameter's value at that moment. keeps compares the
 * snapshot with the present value, so an edit puts an entry out of force without removing it, and
 * returning to the old value revives it. marks and the text methods build on that answer.
 */
#include "device/HeldValues.h"

#include "Source/Protocols/Modbus/RegisterBlock.h"
#include "framework/HParameter.h"

#include <QCoreApplication>
#include <QDate>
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
        // A time counts in milliseconds from midnight: 00:01:00 is 60000.
        return static_cast<const ParameterTime *>(p)->value().msecsSinceStartOfDay();
    default:
        return std::nan("");
    }
}

// The value of a list, text or date parameter as a text; empty for other kinds.
QString keyOf(const HParameter *p)
{
    switch (p->type()) {
    case HParameter::TypeEnum:
        return QString::number(static_cast<const ParameterEnum *>(p)->value());
    case HParameter::TypeString:
    case HParameter::TypeStringEnum:
        return static_cast<const ParameterString *>(p)->value();
    case HParameter::TypeDate:
        return static_cast<const ParameterDate *>(p)->value().toString(Qt::ISODate);
    default:
        return QString();
    }
}

bool same(double a, double b)
{
    // NaN is unequal to itself, so two NaNs are matched explicitly; otherwise they would count as
    // a difference.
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
    // Read from the parameter itself, so its value must be set before this call. With a maximum of
    // 100, a held 120 is shown as 100 and recorded; a later read of 100 removes the entry.
    const double shown = numberOf(p);
    if (same(held, shown))
        m_held.remove(p);
    else
        m_held.insert(p, Held{shown, held, heldText, false, QString()});
}

void HeldValues::holdRegisters(const HParameter *p, const QString &heldText)
{
    Held h;
    h.text = heldText;
    h.registers = true;
    // Also taken from the parameter as it stands, so load the value first.
    h.key = keyOf(p);
    m_held.insert(p, h);
}

void HeldValues::loadCode(ParameterEnum *p, const RegisterBlock *block, int index)
{
    // The list gets only the low byte. A raw 263 (0x0107) selects code 7 and is marked "[263]"; a
    // raw 7 with an item clears any earlier entry.
    const quint16 raw = block->data(index);
    p->setValue(uchar(raw & 0xFF));
    // A high byte is a value the list cannot show: marked as held numbers are. A code without an
    // item shows itself ("[7]") already.
    if ((raw >> 8) != 0)
        holdRegisters(p, QStringLiteral("[%1]").arg(raw));
    else if (!p->hasValidValue())
        holdRegisters(p, QString());
    else
        release(p);
}

void HeldValues::loadText(ParameterString *p, const RegisterBlock *block, int index, int n)
{
    p->setString(block->dataString(index, n));
    // Recorded on every load with an empty text: keeps() holds until the string is changed, but
    // nothing is added to the display.
    holdRegisters(p, QString());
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
    if (it->registers)
        return keyOf(p) == it->key;
    const double now = numberOf(p);
    // The second comparison allows for limits that moved after the read. With 120 held and 100
    // shown, raising the maximum to 110 may turn the value into 110, which is still the held
    // number clamped and not an edit.
    return same(it->shown, now) || same(clampedNow(p, it->held), now);
}

bool HeldValues::marks(const HParameter *p) const
{
    // An entry without a text is kept but not marked.
    return keeps(p) && !m_held.value(p).text.isEmpty();
}

QString HeldValues::shownText(const HParameter *p) const
{
    return marked(p, p->toString());
}

QString HeldValues::marked(const HParameter *p, const QString &shown) const
{
    if (!marks(p))
        return shown;
    return markedText(shown, m_held.value(p).text);
}

QString HeldValues::markedText(const QString &shown, const QString &held)
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside the shown text is not
    // replaced.
    return QCoreApplication::translate("HeldValues", "%1 (в калибраторе %2)").arg(shown, held);
}
