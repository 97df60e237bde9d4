/*
 * Gives each kind of parameter its value, its limits and its text form, and keeps the lists that
 * several parameters can share. Numeric and time setters clamp to the limits before storing, and
 * toString() turns the stored value into text. Enumeration lists are plain lists reached by
 * address, guarded by one common mutex, so parameters work on snapshots of them. Text histories
 * guard themselves with a mutex of their own, and a history parameter updates both its own text
 * and the shared list when it is set.
 */
#include "framework/HParameter.h"

#include "framework/GlobalTexts.h"
#include "framework/ValueText.h"

#include <QMutexLocker>

#include <cfloat>
#include <climits>
#include <cmath>

namespace {

// A function-local static is built on first use, so the lock also works for callers that run
// during static initialisation. It is not recursive: code holding it must not call
// enumListSnapshot() or replaceEnumList().
QMutex &enumListMutex()
{
    static QMutex mutex;
    return mutex;
}

QLocale userLocale()
{
    // The result is a copy, so callers may change its options without affecting the shared locale.
    GlobalTexts *texts = GlobalTexts::instance();
    return texts ? *texts->locale() : QLocale::system();
}

const QString &dashText()
{
    // Static because the function returns a reference, which must stay valid after the call.
    static const QString dash = QStringLiteral("-");
    GlobalTexts *texts = GlobalTexts::instance();
    return texts ? texts->strDash : dash;
}

} // namespace

QList<EnumItem> enumListSnapshot(const QList<EnumItem> *list)
{
    if (!list)
        return QList<EnumItem>();
    // The return value is copied before the locker is destroyed, so the copy is made under the
    // lock.
    QMutexLocker locker(&enumListMutex());
    return *list;
}

void replaceEnumList(QList<EnumItem> *list, const QList<EnumItem> &items)
{
    // The contents are replaced in place; the list object keeps its address, so the pointers held
    // by parameters stay good.
    if (!list)
        return;
    QList<EnumItem> copy = items; // taken before the lock: items may be the list itself
    QMutexLocker locker(&enumListMutex());
    *list = copy;
}

// ---------------------------------------------------------------------------

StringEnumList::StringEnumList(uchar maxCount, uchar maxLength, const QStringList &defaults)
    : m_maxCount(maxCount), m_maxLength(maxLength)
{
    // The maximum count must already be initialised here, since setTexts() cuts the defaults to
    // it.
    setTexts(defaults);
}

QList<EnumItem> StringEnumList::items() const
{
    QMutexLocker locker(&m_mutex);
    return m_items;
}

QStringList StringEnumList::texts() const
{
    QMutexLocker locker(&m_mutex);
    QStringList out;
    for (const EnumItem &item : m_items)
        out.append(item.text);
    return out;
}

int StringEnumList::count() const
{
    QMutexLocker locker(&m_mutex);
    return m_items.size();
}

int StringEnumList::indexOf(const QString &text) const
{
    // The comparison is exact, including case. The position can be out of date as soon as the lock
    // is released, so it should not be used to address the list later.
    QMutexLocker locker(&m_mutex);
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).text == text)
            return i;
    }
    return -1;
}

void StringEnumList::setItems(const QList<EnumItem> &items)
{
    // Codes are kept as passed, unlike setTexts(), which numbers them.
    QList<EnumItem> copy = items.mid(0, m_maxCount);
    QMutexLocker locker(&m_mutex);
    m_items = copy;
}

void StringEnumList::setTexts(const QStringList &texts)
{
    QList<EnumItem> copy;
    // The one-byte maximum keeps i at 254 or less, so the cast to uchar loses nothing. With a
    // maximum of 3, five texts give three items with codes 0, 1 and 2.
    for (int i = 0; i < texts.size() && i < m_maxCount; ++i)
        copy.append(EnumItem(texts.at(i), uchar(i)));
    QMutexLocker locker(&m_mutex);
    m_items = copy;
}

// The caller must hold m_mutex. Locking here would deadlock, because bringToFront() calls this
// with the mutex already taken.
void StringEnumList::pushFrontLocked(const QString &text)
{
    // The emptiness test keeps removeLast() off an empty list when the maximum is 0. With a
    // maximum of 3, pushing D onto A, B, C drops C and leaves D, A, B with codes 0, 1, 2.
    if (!m_items.isEmpty() && m_items.size() >= m_maxCount)
        m_items.removeLast();
    m_items.prepend(EnumItem(text, 0));
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i].code = uchar(i);
}

// Does not look for an equal entry, so a text already in the list appears twice; bringToFront()
// avoids that.
void StringEnumList::pushFront(const QString &text)
{
    QMutexLocker locker(&m_mutex);
    pushFrontLocked(text);
}

void StringEnumList::bringToFront(const QString &text)
{
    // One lock spans the search and the insertion, so two threads bringing the same new text
    // cannot both miss it and add it twice.
    QMutexLocker locker(&m_mutex);
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).text == text) {
            // Only the position changes: A(0), B(1), C(2) becomes C(2), A(0), B(1) when C is
            // brought forward. A code is therefore not a reliable index after this.
            m_items.move(i, 0);
            return;
        }
    }
    pushFrontLocked(text);
}

void StringEnumList::removeEntry(const QString &text)
{
    QMutexLocker locker(&m_mutex);
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).text == text) {
            // Returning at once matters, since the removal shifts the later positions; further
            // equal entries remain.
            m_items.removeAt(i);
            return;
        }
    }
}

// ---------------------------------------------------------------------------

HParameter::HParameter(uchar type, const HParameterName &name, uchar flags) : m_type(type), m_flags(flags)
{
    // A name without a reference came from a temporary and must be copied. A referenced name is
    // copied only on request; otherwise m_ownedName stays null and the caller's string is used
    // directly.
    if (!name.m_ref)
        m_ownedName = new QString(name.m_temp);
    else if (flags & FlagOwnName)
        m_ownedName = new QString(*name.m_ref);
    m_name = m_ownedName ? m_ownedName : name.m_ref;
}

HParameter::~HParameter()
{
    // Null for a borrowed name, where delete does nothing; the caller's string is not touched.
    delete m_ownedName;
}

const QString &HParameter::name() const
{
    return *m_name;
}

QString HParameter::toString() const
{
    return QString();
}

void HParameter::setFlag(uchar mask, bool on)
{
    if (on)
        m_flags = uchar(m_flags | mask);
    else
        m_flags = uchar(m_flags & ~mask);
}

// ---------------------------------------------------------------------------

ParameterDouble::ParameterDouble(const HParameterName &name, double min, double max, uchar flags)
    : HParameter(TypeDouble, name, flags), m_value(std::nan("")), m_min(std::isnan(min) ? -DBL_MAX : min),
      m_max(std::isnan(max) ? DBL_MAX : max)
{
}

QString ParameterDouble::toString() const
{
    // Format 0 and any code other than 1 or 2 use 'G'.
    char f = 'G';
    if (m_format == 1)
        f = 'E';
    else if (m_format == 2)
        f = 'f';
    // No group separators: the text is one the editors read back as this number
    // ("1,500" under C would be read as 1.5).
    QLocale locale = userLocale();
    // Adds to the options already set in the locale instead of replacing them.
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(m_value, f, m_precision);
}

void ParameterDouble::setValue(double x)
{
    // Comparisons with NaN are false, so a NaN x reaches the last branch and is stored as it is,
    // and a NaN limit does not clamp. With limits 0 and 10, 12 is stored as 10.
    if (m_min > x)
        m_value = m_min;
    else if (x > m_max)
        m_value = m_max;
    else
        m_value = x;
}

void ParameterDouble::setRange(double min, double max)
{
    m_min = min;
    m_max = max;
    // A value that is still NaN, as after construction, fails both tests and stays NaN.
    if (min > m_value)
        m_value = min;
    else if (m_value > max)
        m_value = max;
}

void ParameterDouble::setFormat(char mode)
{
    switch (mode) {
    case 'G':
    case 'g':
        m_format = 0;
        break;
    case 'E':
    case 'e':
        m_format = 1;
        break;
    case 'f':
    case 'F':
        m_format = 2;
        break;
    default:
        // Numeric modes arrive here: setFormat(2) stores 2, the same as 'f'. Other characters are
        // stored too, and toString() treats them as 'G'.
        m_format = uchar(mode);
        break;
    }
}

// ---------------------------------------------------------------------------

ParameterInt::ParameterInt(const HParameterName &name, int min, int max, uchar flags)
    : HParameter(TypeInt, name, flags), m_min(min == INT_MAX ? INT_MIN : min), m_max(max)
{
}

QString ParameterInt::toString() const
{
    // Independent of the user's locale, unlike the text of ParameterDouble.
    return QString::number(m_value);
}

void ParameterInt::setValue(int v)
{
    // Both limits are allowed values. A new parameter holds 0 whatever its limits; they first act
    // in setValue() or setRange().
    if (v < m_min)
        m_value = m_min;
    else if (v > m_max)
        m_value = m_max;
    else
        m_value = v;
}

void ParameterInt::setRange(int min, int max)
{
    // Limits are taken literally; the replacement of INT_MAX as a minimum is done by the
    // constructor alone.
    m_min = min;
    m_max = max;
    if (m_value < min)
        m_value = min;
    else if (m_value > max)
        m_value = max;
}

// ---------------------------------------------------------------------------

ParameterEnum::ParameterEnum(const HParameterName &name, const QList<EnumItem> *items, uchar flags)
    : HParameter(TypeEnum, name, flags), m_items(items)
{
}

QString ParameterEnum::toString() const
{
    // Iterates over a snapshot because another thread may replace the shared list during the loop.
    const QList<EnumItem> list = itemList();
    for (const EnumItem &item : list) {
        if (item.code == m_value)
            return item.text;
    }
    // A code without an item, or a parameter without a list, still gives readable text: code 7
    // becomes "[7]".
    return QStringLiteral("[%1]").arg(m_value);
}

void ParameterEnum::setItems(const QList<EnumItem> *items)
{
    if (items == m_items)
        return;
    // Must come before the check, because hasValidValue() and selectFirst() read the list through
    // m_items.
    m_items = items;
    if (!hasValidValue())
        selectFirst();
}

bool ParameterEnum::hasValidValue() const
{
    const QList<EnumItem> list = itemList();
    for (const EnumItem &item : list) {
        if (item.code == m_value)
            return true;
    }
    return false;
}

void ParameterEnum::selectFirst()
{
    // Both the emptiness test and first() use this one snapshot, so a replacement in between
    // cannot leave first() with an empty list.
    const QList<EnumItem> list = itemList();
    m_value = list.isEmpty() ? 0 : list.first().code;
}

// ---------------------------------------------------------------------------

ParameterString::ParameterString(const HParameterName &name, uchar maxLength, uchar flags)
    : HParameter(TypeString, name, flags), m_maxLength(maxLength)
{
}

ParameterString::ParameterString(uchar type, const HParameterName &name, uchar maxLength, uchar flags)
    : HParameter(type, name, flags), m_maxLength(maxLength)
{
}

QString ParameterString::toString() const
{
    return m_text;
}

void ParameterString::setString(const QString &text)
{
    m_text = text.left(m_maxLength);
}

// ---------------------------------------------------------------------------

ParameterStringEnum::ParameterStringEnum(const HParameterName &name, StringEnumList *list, uchar flags)
    : ParameterString(TypeStringEnum, name, list ? list->maxLength() : 255, flags), m_list(list)
{
}

void ParameterStringEnum::setString(const QString &text)
{
    // The qualified call runs the base version; an unqualified one would call this override again
    // without end.
    ParameterString::setString(text);
    if (m_list)
        m_list->bringToFront(text);
}

QList<EnumItem> ParameterStringEnum::items() const
{
    // A missing list behaves as an empty one here and in the methods below: no items, index -1,
    // maximum 0, and changes are ignored.
    return m_list ? m_list->items() : QList<EnumItem>();
}

int ParameterStringEnum::indexOf(const QString &text) const
{
    return m_list ? m_list->indexOf(text) : -1;
}

int ParameterStringEnum::maxCount() const
{
    return m_list ? m_list->maxCount() : 0;
}

void ParameterStringEnum::pushFront(const QString &text)
{
    if (m_list)
        m_list->pushFront(text);
}

void ParameterStringEnum::removeEntry(const QString &text)
{
    if (m_list)
        m_list->removeEntry(text);
}

void ParameterStringEnum::setValueList(StringEnumList *list)
{
    if (list == m_list)
        return;
    m_list = list;
    if (!m_list)
        return;
    const QList<EnumItem> entries = m_list->items();
    // With text X and new entries A, B, the text becomes A. setString() also brings A to the
    // front, where it already is, so the order stays. An empty list leaves the text alone.
    if (m_list->indexOf(value()) < 0 && !entries.isEmpty())
        setString(entries.first().text);
}

// ---------------------------------------------------------------------------

ParameterTime::ParameterTime(const HParameterName &name, uchar flags) : HParameter(TypeTime, name, flags) {}

// The constructor without limits leaves both invalid, which setValue() reads as unbounded.
ParameterTime::ParameterTime(const HParameterName &name, const QTime &min, const QTime &max, uchar flags)
    : HParameter(TypeTime, name, flags), m_min(min), m_max(max)
{
}

QString ParameterTime::toString() const
{
    return timeSpanText(m_value);
}

void ParameterTime::setValue(const QTime &t)
{
    // QTime compares milliseconds since midnight; an invalid time is below every valid one.
    if (m_min.isValid() && t < m_min)
        m_value = m_min;
    else if (m_max.isValid() && m_max < t)
        m_value = m_max;
    else
        m_value = t;
}

// ---------------------------------------------------------------------------

ParameterDate::ParameterDate(const HParameterName &name, uchar flags) : HParameter(TypeDate, name, flags) {}

ParameterDate::ParameterDate(const HParameterName &name, const QDate &min, const QDate &max, uchar flags)
    : HParameter(TypeDate, name, flags), m_min(min), m_max(max)
{
}

QString ParameterDate::toString() const
{
    // The pattern is fixed and does not follow the user's locale.
    return m_value.isValid() ? m_value.toString(QStringLiteral("yyyy.MM.dd")) : dashText();
}

void ParameterDate::setValue(const QDate &d)
{
    // An invalid QDate orders before valid ones, so with a minimum set it is replaced by that
    // minimum; without one it is stored and shown as a dash.
    if (m_min.isValid() && d < m_min)
        m_value = m_min;
    else if (m_max.isValid() && m_max < d)
        m_value = m_max;
    else
        m_value = d;
}

// ---------------------------------------------------------------------------

ParameterDateTime::ParameterDateTime(const HParameterName &name, uchar flags)
    : HParameter(TypeDateTime, name, flags)
{
}

ParameterDateTime::ParameterDateTime(const HParameterName &name, const QDateTime &min, const QDateTime &max,
                                     uchar flags)
    : HParameter(TypeDateTime, name, flags), m_min(min), m_max(max)
{
}

QString ParameterDateTime::toString() const
{
    return m_value.isValid() ? m_value.toString(QStringLiteral("yyyy.MM.dd hh:mm:ss")) : dashText();
}

void ParameterDateTime::setValue(const QDateTime &dt)
{
    // QDateTime compares points in time, so limits and value may use different time specs.
    if (m_min.isValid() && dt < m_min)
        m_value = m_min;
    else if (m_max.isValid() && m_max < dt)
        m_value = m_max;
    else
        m_value = dt;
}

void ParameterDateTime::toDeviceTime(DeviceDateTime &out) const
{
    const QDate d = m_value.date();
    const QTime t = m_value.time();
    const int year = d.year();
    // The year is one byte counted from 2000: 2031 becomes 31. Earlier years become 0, which
    // setDeviceTime() reads as 2000.
    out.year = year < 2000 ? 0 : uchar((year - 2000) & 0xff);
    out.month = uchar(d.month());
    out.day = uchar(d.day());
    out.hour = uchar(t.hour());
    out.minute = uchar(t.minute());
    out.second = uchar(t.second());
    out.millisecond = ushort(t.msec());
}

void ParameterDateTime::setDeviceTime(const DeviceDateTime &in)
{
    // Year byte 24 becomes 2024. Fields outside the calendar, such as month 13, produce an invalid
    // QDateTime.
    setValue(QDateTime(QDate(2000 + in.year, in.month, in.day),
                       QTime(in.hour, in.minute, in.second, in.millisecond), Qt::LocalTime));
}

// ---------------------------------------------------------------------------

ParameterHostAddress::ParameterHostAddress(const HParameterName &name, uchar flags)
    : HParameter(TypeHostAddress, name, flags)
{
}

QString ParameterHostAddress::toString() const
{
    // A parameter that has no address yet gives an empty text.
    return m_value.toString();
}

// ---------------------------------------------------------------------------

ParameterPath::ParameterPath(const HParameterName &name, uchar flags)
    : HParameter(TypePath, name, flags), mode(ModeDirectory)
{
}

// A call with only a name and a number selects the other constructor, where the number means flags
// and the mode is ModeDirectory.
ParameterPath::ParameterPath(const HParameterName &name, uchar mode, const QString &filter, uchar flags)
    : HParameter(TypePath, name, flags), filter(filter), mode(mode)
{
}

QString ParameterPath::toString() const
{
    if (mode == ModeFile) {
        // The slash is kept: "/data/logs/a.txt" becomes ".../a.txt", and a name without a slash is
        // shown whole. The result is for display; path() returns the full path.
        const int slash = m_path.lastIndexOf(QLatin1Char('/'));
        if (slash >= 0)
            return QStringLiteral("...") + m_path.mid(slash);
    }
    return m_path;
}
