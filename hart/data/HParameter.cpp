#include "hart/data/HParameter.h"

#include <QLocale>

#include <climits>
#include <cmath>

namespace NavuHart {

HParameter::HParameter(const QString &name, uchar flags)
    : m_name((flags & OwnName) ? new QString(name) : &name), m_flags(flags)
{
}

HParameter::~HParameter()
{
    if (m_flags & OwnName)
        delete m_name;
}

const QString &HParameter::name() const
{
    return *m_name;
}

QString HParameter::toString() const
{
    return QString();
}

ParameterDouble::ParameterDouble(const QString &name, double min, double max, uchar flags)
    : HParameter(name, flags), m_value(std::nan("")), m_min(min), m_max(max)
{
    m_type = TypeDouble;
}

void ParameterDouble::setValue(double x)
{
    // Comparisons with a NaN limit or a NaN value are false, so both pass unchanged.
    if (x < m_min)
        m_value = m_min;
    else if (x > m_max)
        m_value = m_max;
    else
        m_value = x;
}

void ParameterDouble::setFormat(char mode)
{
    m_format = mode == 1 ? 'E' : mode == 2 ? 'f' : 'G';
}

QString ParameterDouble::toString() const
{
    return QLocale().toString(m_value, m_format, m_precision);
}

ParameterInt::ParameterInt(const QString &name, int min, int max, uchar flags)
    : HParameter(name, flags), m_min(min == INT_MAX ? INT_MIN : min), m_max(max)
{
    m_type = TypeInt;
}

void ParameterInt::setValue(int v)
{
    if (v == 0)
        m_value = 0;
    else if (v < m_min)
        m_value = m_min;
    else
        m_value = v < m_max ? v : m_max;
}

QString ParameterInt::toString() const
{
    // A negative value reads "0x-..." (the sign stays with the digits).
    if (testFlag(Display)) {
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
    if (testFlag(Display) && m_value == 255)
        return QStringLiteral("-");
    if (m_items) {
        for (const EnumItem &item : *m_items) {
            if (item.code == m_value)
                return item.text;
        }
    }
    return QStringLiteral("[%1]").arg(int(m_value));
}

ParameterString::ParameterString(const QString &name, uchar maxLength, uchar flags)
    : HParameter(name, flags), m_maxLength(maxLength)
{
    m_type = TypeString;
}

void ParameterString::setValue(const QString &text)
{
    m_text = text.size() > m_maxLength ? text.left(m_maxLength) : text;
}

} // namespace NavuHart
