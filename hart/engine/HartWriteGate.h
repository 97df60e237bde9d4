#pragma once

#include "hart/engine/HartDeviceRecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The sends of a write sequence: a command goes only when every record field it carries
// was given by this device or chosen by the user. The parameters left out are named in
// one message once the sequence has ended.
namespace NavuHart {

class WriteGate {
public:
    using Send = std::function<void(int commandId, const QByteArray &data)>;
    WriteGate(const HartDeviceRecord &record, Send send) : m_record(record), m_send(std::move(send)) {}

    // Sends the command when every field is given and its values are `valid` (finite);
    // `name` is the parameter it writes. False when it was left out.
    bool operator()(const std::vector<FieldBytes> &fields, const QString &name, int commandId,
                    const QByteArray &data, bool valid = true);
    // A command that carries no field of the device (a read, a constant).
    void always(int commandId, const QByteArray &data = QByteArray()) { m_send(commandId, data); }
    // The parameters left out so far, each named once.
    const QStringList &notWritten() const { return m_notWritten; }
    // One message naming the parameters left out; nothing when none was.
    void report() const;
    // The message's text for these parameters.
    static QString notWrittenText(const QStringList &names);

private:
    const HartDeviceRecord &m_record;
    Send m_send;
    QStringList m_notWritten;
};

} // namespace NavuHart
