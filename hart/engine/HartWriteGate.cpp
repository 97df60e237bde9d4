/*
 * Decides whether a write command may go out, passes it to m_send and gathers the lines for what
 * was not written. A command needs each of its fields chosen or given in the record, none of them
 * left out, and data its caller marks valid. A failed step can set m_stopped and so hold back the
 * steps after it, which makes the order of calls matter. The report is built from the lines
 * gathered so far, so it belongs after the last step.
 */
#include "hart/engine/HartWriteGate.h"

#include "hart/engine/HartEngineReports.h"
#include "hart/engine/HartFrame.h"

namespace NavuHart {

bool WriteGate::operator()(const std::vector<FieldBytes> &fields, const QString &name, int commandId,
                           const QByteArray &data, bool valid)
{
    std::vector<Named> named;
    named.reserve(fields.size());
    // The fields get empty names, so a missing one makes the refusal line name the whole command
    // instead.
    for (const FieldBytes &f : fields)
        named.push_back({f, QString()});
    return (*this)(named, name, commandId, data, valid);
}

bool WriteGate::operator()(const std::vector<Named> &fields, const QString &name, int commandId,
                           const QByteArray &data, bool valid)
{
    // Compares half-open byte ranges: a field at 10 of size 4 overlaps a left-out one at 12, but
    // not one at 14. The refusal adds no line here, as leaveOut() took its lines along with the
    // fields.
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
        // Recorded before the outcome is known, so fields of a failed write are in m_sent but not
        // in m_answered. After a stop nothing goes out, hence no entry.
        if (!m_stopped) {
            for (const Named &f : fields)
                m_sent.push_back(f.field);
        }
        if (!sendStep(commandId, data, name))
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
        // With B and C missing from command A, the line reads «A»: введите также «B», «C».
        for (const QString &m : missing)
            quoted << QStringLiteral("«%1»").arg(m);
        lines << QStringLiteral("«%1»: введите также %2").arg(name, quoted.join(QStringLiteral(", ")));
    } else if (!complete && !missingUnnamed) {
        for (const QString &m : missing)
            lines << notReadLine(m);
    } else {
        // Reached when a missing field has no name, and also when all fields are present but
        // `valid` is false.
        lines << notReadLine(name);
    }
    for (QString &line : lines) {
        if (m_nameCommands)
            line += QStringLiteral(" (команда %1)").arg(foldCommandId(uint(commandId)));
        refuse(line);
    }
    return false;
}

// Affects only how later failures are handled and titled; a stop already in force remains.
void WriteGate::stopAt(Steps steps, const QString &stoppedTitle, const QString &doneTitle)
{
    m_steps = steps;
    m_stoppedTitle = stoppedTitle;
    m_doneTitle = doneTitle;
}

bool WriteGate::sendStep(int commandId, const QByteArray &data, const QString &name)
{
    // Once stopped, m_send is not called; each further step just adds its own line.
    if (m_stopped) {
        refuse(stepLine(name,
                        name.isEmpty() ? QStringLiteral("не отправлена после отказа")
                                       : QStringLiteral("не отправлено после отказа"),
                        commandId));
        return false;
    }
    const Outcome outcome = m_send(commandId, data);
    if (outcome == Outcome::Taken) {
        const QString done = name.isEmpty() ? QStringLiteral("команда %1").arg(foldCommandId(uint(commandId)))
                                            : QStringLiteral("«%1»").arg(name);
        // A write's reads in between are nothing written.
        if ((!name.isEmpty() || m_nameCommands) && !m_done.contains(done))
            m_done << done;
        return true;
    }
    // Under EachStep a failure adds no line here and the following steps are still sent.
    if (m_steps == Steps::EachStep)
        return false;
    m_failed = true;
    // The one failure that lets later steps continue under this mode; m_failed is already set, so
    // the report still lists what was done.
    if (outcome == Outcome::Unknown && m_steps == Steps::StopPastUnknown) {
        refuse(stepLine(name, QStringLiteral("прибор не поддерживает команду"), commandId));
        return false;
    }
    m_stopped = true;
    refuse(stepLine(name,
                    outcome == Outcome::NoAnswer ? QStringLiteral("нет ответа")
                                                 : QStringLiteral("прибор не принял"),
                    commandId));
    return false;
}

bool WriteGate::ending(int commandId, const QByteArray &data, const QString &name)
{
    // Lifts an earlier stop for this one command, so it is sent even after a failure. The flag is
    // then combined with the old value: an earlier stop stays in force, and a failure here can
    // start one.
    const bool stopped = m_stopped;
    m_stopped = false;
    const bool taken = sendStep(commandId, data, name);
    m_stopped = m_stopped || stopped;
    return taken;
}

QString WriteGate::stepLine(const QString &name, const QString &what, int commandId) const
{
    const QString number = QString::number(foldCommandId(uint(commandId)));
    if (name.isEmpty())
        return QStringLiteral("команда %1: %2").arg(number, what);
    QString line = QStringLiteral("«%1»: %2").arg(name, what);
    if (m_nameCommands)
        line += QStringLiteral(" (команда %1)").arg(number);
    return line;
}

void WriteGate::leaveOut(const std::vector<FieldBytes> &fields, const QStringList &lines)
{
    m_leftOut.insert(m_leftOut.end(), fields.begin(), fields.end());
    for (const QString &line : lines)
        refuse(line);
}

void WriteGate::refuse(const QString &line)
{
    // Repeated lines are dropped, so a field missing from several commands is reported once if the
    // lines are identical.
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

QString WriteGate::reportText() const
{
    // Without refusal lines there is no report, even if commands were sent.
    if (m_notWritten.isEmpty())
        return QString();
    QString text = notWrittenText(m_notWritten, m_stopped ? m_stoppedTitle : m_title);
    // After a failed step the text also lists the completed writes, or «ничего» if there were
    // none, so the user can tell how far the sequence got.
    if (m_failed) {
        text += QLatin1Char('\n') + m_doneTitle + QLatin1Char(' ') +
                (m_done.isEmpty() ? QStringLiteral("ничего") : m_done.join(QStringLiteral(", ")));
    }
    return text;
}

void WriteGate::report() const
{
    const QString text = reportText();
    if (!text.isEmpty())
        EngineReports::showError(text);
}

} // namespace NavuHart
