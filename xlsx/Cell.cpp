/*
 * Turns a cell's stored text into a QVariant according to its type; only formula strings have
 * their _xHHHH_ escapes decoded here.
 */
#include "xlsx/Cell.h"

#include "xlsx/FormulaText.h"

namespace QXlsx {

QVariant Cell::value() const
{
    switch (m_type) {
    case Type::Blank:
        return QVariant();
    case Type::Number: {
        bool ok = false;
        const double number = m_text.trimmed().toDouble(&ok);
        // Text that is no number comes back as read, so a failed conversion never shows as 0.
        return ok ? QVariant(number) : QVariant(m_text);
    }
    case Type::Boolean: {
        const QString v = m_text.trimmed();
        return v == QLatin1String("1") || v == QLatin1String("true");
    }
    case Type::FormulaString:
        return FormulaText::decodeEscapes(m_text);
    case Type::SharedString:
    case Type::InlineString:
    case Type::Error:
    case Type::Date:
        return m_text;
    }
    return QVariant();
}

} // namespace QXlsx
