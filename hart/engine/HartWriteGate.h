#pragma once

#include "hart/engine/HartDeviceRecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <type_traits>
#include <vector>

// The sends of a sequence any button starts: a command goes only when every record field
// it carries was given by this device or chosen by the user. Values the user typed into
// the sequence's own request are no record fields: they pass when they are numbers. The
// commands left out are named in one message once the sequence has ended.
namespace NavuHart {

class WriteGate {
public:
    // A field with the name the user knows it by, for the message that asks to enter it.
    struct Named {
        FieldBytes field;
        QString name;
    };

    // `send` sends one command; when it gives a bool, that is whether the device answered.
    template <class Send>
    WriteGate(const HartDeviceRecord &record, Send send, QString title = QStringLiteral("Не записано:"))
        : m_record(record), m_title(std::move(title))
    {
        if constexpr (std::is_void<decltype(send(0, QByteArray()))>::value)
            m_send = [send](int id, const QByteArray &data) mutable {
                send(id, data);
                return true;
            };
        else
            m_send = [send](int id, const QByteArray &data) mutable { return bool(send(id, data)); };
    }

    // Sends the command when every field is given and its values are `valid` (finite);
    // `name` is the parameter it writes. True when it went out and was answered.
    bool operator()(const std::vector<FieldBytes> &fields, const QString &name, int commandId,
                    const QByteArray &data, bool valid = true);
    bool operator()(const std::vector<Named> &fields, const QString &name, int commandId,
                    const QByteArray &data, bool valid = true);
    // A command that carries no field of the device (a read, a constant, the user's value).
    bool always(int commandId, const QByteArray &data = QByteArray()) { return m_send(commandId, data); }
    // Lines name the command left out as well (a sequence's commands, unlike the writes of
    // a page, are no parameters the user sees).
    void nameCommands() { m_nameCommands = true; }
    // A command left out for a reason of its own; `line` says which and why.
    void refuse(const QString &line);
    // Commands carrying any of `fields` are left out; `lines` (which ask for what they
    // wait for) say so instead of a line of each command's own.
    void leaveOut(const std::vector<FieldBytes> &fields, const QStringList &lines);
    // The fields of the commands sent so far, and of those the device answered.
    const std::vector<FieldBytes> &sentFields() const { return m_sent; }
    const std::vector<FieldBytes> &answeredFields() const { return m_answered; }
    // The lines of the commands left out so far, each once.
    const QStringList &notWritten() const { return m_notWritten; }
    // One message naming the commands left out; nothing when none was.
    void report() const;
    // The fields of the range (command 35) with the names the user enters them by.
    static std::vector<Named> rangeFields();
    // The message's text for these lines.
    static QString notWrittenText(const QStringList &lines,
                                  const QString &title = QStringLiteral("Не записано:"));
    // The line of a parameter the device did not give.
    static QString notReadLine(const QString &name);

private:
    const HartDeviceRecord &m_record;
    std::function<bool(int, const QByteArray &)> m_send;
    QString m_title;
    bool m_nameCommands = false;
    QStringList m_notWritten;
    std::vector<FieldBytes> m_leftOut;
    std::vector<FieldBytes> m_sent;
    std::vector<FieldBytes> m_answered;
};

} // namespace NavuHart
