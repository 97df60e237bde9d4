#include "hart/engine/HartWriteGate.h"

#include "hart/engine/HartEngineReports.h"

namespace NavuHart {

bool WriteGate::operator()(const std::vector<FieldBytes> &fields, const QString &name, int commandId,
                           const QByteArray &data, bool valid)
{
    if (!valid || !m_record.given(fields)) {
        if (!m_notWritten.contains(name))
            m_notWritten << name;
        return false;
    }
    m_send(commandId, data);
    return true;
}

QString WriteGate::notWrittenText(const QStringList &names)
{
    QStringList lines;
    for (const QString &name : names)
        lines << QStringLiteral("«%1»: не прочитан с прибора").arg(name);
    return QStringLiteral("Не записано:\n") + lines.join(QLatin1Char('\n'));
}

void WriteGate::report() const
{
    if (!m_notWritten.isEmpty())
        EngineReports::showError(notWrittenText(m_notWritten));
}

} // namespace NavuHart
