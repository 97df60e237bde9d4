#include "hart/engine/HartWriteGate.h"

#include "hart/engine/HartEngineReports.h"
#include "hart/engine/HartFrame.h"

namespace NavuHart {

bool WriteGate::operator()(const std::vector<FieldBytes> &fields, const QString &name, int commandId,
                           const QByteArray &data, bool valid)
{
    std::vector<Named> named;
    named.reserve(fields.size());
    for (const FieldBytes &f : fields)
        named.push_back({f, QString()});
    return (*this)(named, name, commandId, data, valid);
}

bool WriteGate::operator()(const std::vector<Named> &fields, const QString &name, int commandId,
                           const QByteArray &data, bool valid)
{
    for (const Named &f : fields) {
        for (const FieldBytes &out : m_leftOut) {
            if (f.field.at < out.at + out.size && out.at < f.field.at + f.field.size)
                return false;
        }
    }
    bool userSetPart = false;
    QStringList missing;
    bool missingUnnamed = false;
    for (const Named &f : fields) {
        if (m_record.chosen(f.field)) {
            userSetPart = true;
        } else if (!m_record.given(f.field)) {
            if (f.name.isEmpty())
                missingUnnamed = true;
            else if (!missing.contains(f.name))
                missing << f.name;
        }
    }
    const bool complete = missing.isEmpty() && !missingUnnamed;
    if (complete && valid) {
        for (const Named &f : fields)
            m_sent.push_back(f.field);
        if (!m_send(commandId, data))
            return false;
        for (const Named &f : fields)
            m_answered.push_back(f.field);
        return true;
    }
    QStringList lines;
    if (!complete && userSetPart && !missingUnnamed) {
        // The user entered part of the command: what stops it is what is still to enter,
        // asked for by the names the user knows the fields by.
        QStringList quoted;
        for (const QString &m : missing)
            quoted << QStringLiteral("«%1»").arg(m);
        lines << QStringLiteral("«%1»: введите также %2").arg(name, quoted.join(QStringLiteral(", ")));
    } else if (!complete && !missingUnnamed) {
        for (const QString &m : missing)
            lines << notReadLine(m);
    } else {
        lines << notReadLine(name);
    }
    for (QString &line : lines) {
        if (m_nameCommands)
            line += QStringLiteral(" (команда %1)").arg(foldCommandId(uint(commandId)));
        refuse(line);
    }
    return false;
}

void WriteGate::leaveOut(const std::vector<FieldBytes> &fields, const QStringList &lines)
{
    m_leftOut.insert(m_leftOut.end(), fields.begin(), fields.end());
    for (const QString &line : lines)
        refuse(line);
}

void WriteGate::refuse(const QString &line)
{
    if (!m_notWritten.contains(line))
        m_notWritten << line;
}

std::vector<WriteGate::Named> WriteGate::rangeFields()
{
    return {{RECORD_FIELD(rangeUnit), QStringLiteral("Единицы измерения PV")},
            {RECORD_FIELD(upperRangeValue), QStringLiteral("Верхний предел")},
            {RECORD_FIELD(lowerRangeValue), QStringLiteral("Нижний предел")}};
}

QString WriteGate::notReadLine(const QString &name)
{
    return QStringLiteral("«%1»: не прочитан с прибора").arg(name);
}

QString WriteGate::notWrittenText(const QStringList &lines, const QString &title)
{
    return title + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
}

void WriteGate::report() const
{
    if (!m_notWritten.isEmpty())
        EngineReports::showError(notWrittenText(m_notWritten, m_title));
}

} // namespace NavuHart
