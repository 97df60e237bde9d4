#include "xlsx/Cell.h"

namespace QXlsx {

int Cell::styleIndex() const
{
    const QString s = Xml::attribute(m_attributes, QStringLiteral("s"));
    bool ok = false;
    const int index = s.toInt(&ok);
    return ok ? index : -1;
}

} // namespace QXlsx
