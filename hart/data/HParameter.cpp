/*
 * Gives typed parameter values their storage rules and display texts, and keeps the list of
 * pointers that follow each parameter. Integers, times and dates are clamped when set and strings
 * are cut, while a double is kept beyond its limits and only marked in its text. Pointers link
 * themselves into their parameter's list on attach; the parameter's destructor empties that list,
 * so a pointer turns null instead of dangling. Number texts take their locale from one
 * mutex-guarded store shared between threads.
 */
#include "hart/data/HParameter.h"

#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

#include <climits>
#include <cmath>

namespace NavuHart {

// OwnName also decides whether the destructor deletes the name, so this bit must not change after
// construction.
HParameter::HParameter(const QString &name, uchar flags)
    : m_name((flags & OwnName) ? new QString(name) : &name), m_flags(flags)
{
}

HParameter::~HParameter()
{
    // Each follower leaves the list before its handler runs, so a handler may
    // destroy other followers.
    while (ParameterPointer *follower = m_followers) {
        m_followers = follower->m_next;
        follower->m_next = nullptr;
        // Cleared before the handler runs, so the handler may point this follower at another
        // parameter: detach() then finds nothing to unlink.
        follower->m_parameter = nullptr;
        if (follower->m_onDeleted)
            follower->m_onDeleted();
    }
    // Freed after the handlers; by then the derived part of the parameter is already destroyed.
    if (m_flags & OwnName)
        delete m_name;
}

ParameterPointer &ParameterPointer::operator=(const ParameterPointer &other)
{
    // Only the target is taken over; the deletion handler of the other pointer is not copied.
    return *this = other.m_parameter;
}

ParameterPointer &ParameterPointer::operator=(HParameter *parameter)
{
    // Attaching twice without a detach would overwrite m_next and break the list, hence the order
    // here and the skip for an unchanged target.
    if (parameter != m_parameter) {
        detach();
        attach(parameter);
    }
    return *this;
}

void ParameterPointer::attach(HParameter *parameter)
{
    m_parameter = parameter;
    if (!parameter)
        return;
    // Inserted at the head, so the newest follower is told first on deletion.
    m_next = parameter->m_followers;
    parameter->m_followers = this;
}

void ParameterPointer::detach()
{
    if (!m_parameter)
        return;
    // Walks the addresses of the links rather than the nodes, so removing the head needs no
    // special case.
    for (ParameterPointer **link = &m_parameter->m_followers; *link; link = &(*link)->m_next) {
        if (*link == this) {
            *link = m_next;
            break;
        }
    }
    m_next = nullptr;
    m_parameter = nullptr;
}

const QString &HParameter::name() const
{
    return *m_name;
}

QString HParameter::toString() const
{
    return QString();
}

namespace {

// Set from the GUI thread, read from the engine's thread as well.
struct NumberLocale {
    QMutex mutex;
    bool set = false;
    QLocale locale;
};

NumberLocale &numberLocaleStore()
{
    // Built on first use; C++ makes this initialization safe even when two threads arrive
    // together.
    static NumberLocale store;
    return store;
}

} // namespace

void setNumberLocale(const QLocale &locale)
{
    NumberLocale &s = numberLocaleStore();
    QMutexLocker lock(&s.mutex);
    s.locale = locale;
    // Written as the editors write them: no group separators.
    s.locale.setNumberOptions(s.locale.numberOptions() | QLocale::OmitGroupSeparator);
    s.set = true;
}

QLocale numberLocale()
{
    NumberLocale &s = numberLocaleStore();
    QMutexLocker lock(&s.mutex);
    // The copy is made while the lock is held. The default locale is returned with its own number
    // options, without the separator change made above.
    return s.set ? s.locale : QLocale();
}

ParameterDouble::ParameterDouble(const QString &name, double min, double max, uchar flags)
    : HParameter(name, flags), m_value(std::nan("")), m_min(min), m_max(max)
{
    // The base leaves the tag at 0, so each kind sets its own in its constructors.
    m_type = TypeDouble;
}

void ParameterDouble::setValue(double x)
{
    // A value that is not finite is no value: it is kept as NaN (a device's +Inf is
    // no value to write back).
    m_value = std::isfinite(x) ? x : std::nan("");
}

bool ParameterDouble::isOutOfLimits() const
{
    // Comparisons with a NaN limit or value are false: an open side never binds.
    return m_value < m_min || m_value > m_max;
}

void ParameterDouble::setFormat(char mode)
{
    m_format = mode == 1 ? 'E' : mode == 2 ? 'f' : 'G';
}

void ParameterDouble::clearValue()
{
    m_value = std::nan("");
}

QString ParameterDouble::toString() const
{
    const QString text = valueText();
    // With a maximum of 100, a held 120 reads "120 (вне пределов)"; NaN fails both limit checks
    // and stays a plain "-".
    return isOutOfLimits() ? text + QStringLiteral(" (вне пределов)") : text;
}

QString ParameterDouble::valueText() const
{
    if (!std::isfinite(m_value))
        return QStringLiteral("-");
    // For 'G' the precision counts significant digits, for 'E' and 'f' the digits after the point:
    // 12.3456789 with 'G' and 7 gives 12.34568, with the locale's decimal sign.
    return numberLocale().toString(m_value, m_format, m_precision);
}

ParameterInt::ParameterInt(const QString &name, int min, int max, uchar flags)
    : HParameter(name, flags), m_min(min == INT_MAX ? INT_MIN : min), m_max(max)
{
    m_type = TypeInt;
}

void ParameterInt::setValue(int v)
{
    m_hasValue = true;
    // Zero is tested before the limits: with limits 5 to 10, 0 stays 0, 3 becomes 5 and 12 becomes
    // 10.
    if (v == 0)
        m_value = 0;
    else if (v < m_min)
        m_value = m_min;
    else
        m_value = v < m_max ? v : m_max;
}

QString ParameterInt::toString() const
{
    if (!m_hasValue)
        return QStringLiteral("-");
    // A negative value reads "0x-..." (the sign stays with the digits).
    if (testFlag(Display)) {
        // Widened to 64 bits because negating INT_MIN would overflow an int; -26 reads "0x-1A".
        const qint64 v = m_value;
        const QString digits = QString::number(v < 0 ? -v : v, 16).toUpper();
        return (v < 0 ? QStringLiteral("0x-") : QStringLiteral("0x")) + digits;
    }
    return QString::number(m_value, 10);
}

ParameterEnum::ParameterEnum(const QString &name, const QList<EnumItem> *items, uchar flags)
    : HParameter(name, flags), m_items(items)
{
    m_type = TypeEnum;
}

QString ParameterEnum::toString() const
{
    // Tested before the list, so under Display an item with code 255 never shows its text.
    if (!m_hasValue || (testFlag(Display) && m_value == 255))
        return QStringLiteral("-");
    if (m_items) {
        for (const EnumItem &item : *m_items) {
            if (item.code == m_value)
                return item.text;
        }
    }
    // A code missing from the list, or any code without a list, stays visible as its number, such
    // as "[7]".
    return QStringLiteral("[%1]").arg(int(m_value));
}

ParameterString::ParameterString(const QString &name, uchar maxLength, uchar flags)
    : HParameter(name, flags), m_maxLength(maxLength)
{
    m_type = TypeString;
}

void ParameterString::setValue(const QString &text)
{
    // Keeps the beginning of a longer text; the length counts UTF-16 units.
    m_text = text.size() > m_maxLength ? text.left(m_maxLength) : text;
}

QChar ParameterString::firstUnpackable(const QString &text)
{
    // Six-bit codes: '@' to '_' and space to '?'.
    for (const QChar c : text) {
        // Lowercase letters lie above 0x5F, so "AB1c" returns 'c'.
        if (c.unicode() < 0x20 || c.unicode() > 0x5F)
            return c;
    }
    return QChar();
}

ParameterTime::ParameterTime(const QString &name, uchar flags) : HParameter(name, flags)
{
    m_type = TypeTime;
}

ParameterTime::ParameterTime(const QString &name, const QTime &min, const QTime &max, uchar flags)
    : HParameter(name, flags), m_min(min), m_max(max)
{
    m_type = TypeTime;
}

void ParameterTime::setValue(const QTime &t)
{
    // The validity checks come first, so an unset limit takes no part in the comparison.
    if (m_min.isValid() && t < m_min)
        m_value = m_min;
    else if (m_max.isValid() && t > m_max)
        m_value = m_max;
    else
        m_value = t;
}

QString ParameterTime::toString() const
{
    if (!m_value.isValid())
        return QStringLiteral("-");
    const float seconds = float(m_value.second()) + float(m_value.msec()) / 1000.0f;
    QString text;
    if (m_value.hour() != 0)
        text += QString::number(m_value.hour()) + QStringLiteral(" час  ");
    if (m_value.minute() != 0)
        text += QString::number(m_value.minute()) + QStringLiteral(" мин  ");
    // Zero parts are left out, but midnight still needs a text and reads as 0 seconds; 01:00:05
    // gives "1 час  5 сек  ".
    if (text.isEmpty() || seconds > 0)
        text += QLocale::c().toString(double(seconds), 'f', 0) + QStringLiteral(" сек  ");
    return text;
}

ParameterDateTime::ParameterDateTime(const QString &name, uchar flags) : HParameter(name, flags)
{
    m_type = TypeDateTime;
}

ParameterDateTime::ParameterDateTime(const QString &name, const QDateTime &min, const QDateTime &max,
                                     uchar flags)
    : HParameter(name, flags), m_min(min), m_max(max)
{
    m_type = TypeDateTime;
}

void ParameterDateTime::setValue(const QDateTime &t)
{
    if (m_min.isValid() && t < m_min)
        m_value = m_min;
    else if (m_max.isValid() && t > m_max)
        m_value = m_max;
    else
        m_value = t;
}

QString ParameterDateTime::toString() const
{
    // An invalid date gives an empty text here, not "-".
    return m_value.toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"));
}

ParameterHostAddress::ParameterHostAddress(const QString &name, uchar flags) : HParameter(name, flags)
{
    m_type = TypeHostAddress;
}

} // namespace NavuHart
