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
//
// A sequence that writes stops at its first failed step: nothing goes after a command the
// device did not answer or refused, and the message names what was written and what not.
namespace NavuHart {

class WriteGate {
public:
    // What became of a command sent.
    enum class Outcome {
        Taken,   // answered without an error
        Unknown, // the device answered that it has no such command
        Failed,  // an error answer (or no answer, where the sender cannot tell)
        NoAnswer // no answer came: the device may have taken it
    };
    // How a failed step acts on the steps after it.
    enum class Steps {
        EachStep,       // every step is sent whatever the earlier ones gave (reads)
        StopAtFailure,  // nothing after a step that failed
        StopPastUnknown // the same, but a command the device does not have is no failure:
                        // settings of their own, each written where the device has it
    };

    // A field with the name the user knows it by, for the message that asks to enter it.
    struct Named {
        FieldBytes field;
        QString name;
    };

    // `send` sends one command; when it gives a bool, that is whether the device answered;
    // an Outcome tells also a command the device does not have.
    template <class Send>
    WriteGate(const HartDeviceRecord &record, Send send, QString title = QStringLiteral("Не записано:"))
        : m_record(record), m_title(std::move(title))
    {
        using Result = decltype(send(0, QByteArray()));
        if constexpr (std::is_void<Result>::value)
            m_send = [send](int id, const QByteArray &data) mutable {
                send(id, data);
                return Outcome::Taken;
            };
        else if constexpr (std::is_same<Result, Outcome>::value)
            m_send = [send](int id, const QByteArray &data) mutable { return send(id, data); };
        else
            m_send = [send](int id, const QByteArray &data) mutable {
                return send(id, data) ? Outcome::Taken : Outcome::Failed;
            };
    }

    // A failed step ends the sequence (see Steps); `stoppedTitle` heads the message then,
    // `doneTitle` its line of what was done.
    void stopAt(Steps steps, const QString &stoppedTitle = QStringLiteral("Не записано:"),
                const QString &doneTitle = QStringLiteral("Записано:"));
    // A step failed and ended the sequence: nothing was sent after it.
    bool stopped() const { return m_stopped; }

    // Sends the command when every field is given and its values are `valid` (finite);
    // `name` is the parameter it writes. True when it went out and was answered.
    bool operator()(const std::vector<FieldBytes> &fields, const QString &name, int commandId,
                    const QByteArray &data, bool valid = true);
    bool operator()(const std::vector<Named> &fields, const QString &name, int commandId,
                    const QByteArray &data, bool valid = true);
    // A command that carries no field of the device (a read, a constant, the user's value);
    // `name` says what it does, for the message of a sequence that stopped.
    bool always(int commandId, const QByteArray &data = QByteArray(), const QString &name = QString())
    {
        return sendStep(commandId, data, name);
    }
    // A command that ends a state the sequence left the device in (leaving a fixed output):
    // sent even after a failed step, since it writes nothing of the user's.
    bool ending(int commandId, const QByteArray &data = QByteArray(), const QString &name = QString());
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
    // One message naming the commands left out (and, after a failed step, what was
    // written before it); nothing when none was left out.
    void report() const;
    // The fields of the range (command 35) with the names the user enters them by.
    static std::vector<Named> rangeFields();
    // The message's text for these lines.
    static QString notWrittenText(const QStringList &lines,
                                  const QString &title = QStringLiteral("Не записано:"));
    // The line of a parameter the device did not give.
    static QString notReadLine(const QString &name);

private:
    // The message's text; empty when none would be shown.
    QString reportText() const;
    bool sendStep(int commandId, const QByteArray &data, const QString &name);
    // "«name»: what" (or "команда N: what" without a name), with the command where named.
    QString stepLine(const QString &name, const QString &what, int commandId) const;

    const HartDeviceRecord &m_record;
    std::function<Outcome(int, const QByteArray &)> m_send;
    QString m_title;
    Steps m_steps = Steps::EachStep;
    QString m_stoppedTitle;
    QString m_doneTitle;
    bool m_stopped = false;
    bool m_failed = false;
    // What the steps the device took did, for the message of a sequence that failed.
    QStringList m_done;
    bool m_nameCommands = false;
    QStringList m_notWritten;
    std::vector<FieldBytes> m_leftOut;
    std::vector<FieldBytes> m_sent;
    std::vector<FieldBytes> m_answered;
};

} // namespace NavuHart
