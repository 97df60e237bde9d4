#pragma once

#include <QHash>
#include <QString>

class HParameter;
class ParameterEnum;
class ParameterString;
class RegisterBlock;

// Values the calibrator holds outside the limits of their parameters. Reading
// clamps such a value into the limits, the only one the parameter can show;
// the mark keeps what the calibrator holds, so that the table shows it beside
// the clamped value and a write leaves the calibrator's own value in the
// registers until the user gives the parameter a value (types one, even the
// one shown) or another value reaches it.
class HeldValues {
public:
    // After the read of p: held is the register value, heldText its text.
    void noteRead(const HParameter *p, double held, const QString &heldText);
    // After the read of a list, text or date row whose registers p cannot give
    // back as read (a list code with a high byte or without an item, a text in
    // another register layout, an invalid date): while p shows what the read gave
    // it and nobody chose it, its registers are written back as read. heldText
    // names what the calibrator holds beside the value shown; empty: not marked.
    void holdRegisters(const HParameter *p, const QString &heldText);
    // Loads a list row from its register (the low byte is the code) and holds
    // the register when the code does not say all of it; a high byte is marked
    // with the register's value ("[258]").
    void loadCode(ParameterEnum *p, const RegisterBlock *block, int index);
    // Loads a text row from its n registers and holds them: a text is written
    // only once it was given a value, never in a layout it was not read in.
    void loadText(ParameterString *p, const RegisterBlock *block, int index, int n);
    // The user (or a procedure) chose p's value, even one equal to the value
    // shown: from now on it is written.
    void release(const HParameter *p);
    // Every mark goes: the values came from elsewhere (a saved set).
    void clear() { m_held.clear(); }
    // p still shows the clamped value of a read (clamped into its limits of
    // then or of now): its registers are not written.
    bool keeps(const HParameter *p) const;
    // p keeps a value the calibrator holds otherwise than it is shown (red in the table).
    bool marks(const HParameter *p) const;
    // The value cell's text: the parameter's own, and what the calibrator holds while they differ.
    QString shownText(const HParameter *p) const;
    // `shown` marked with what the calibrator holds while p keeps it, else `shown`.
    QString marked(const HParameter *p, const QString &shown) const;
    // "12 (в калибраторе 12,5)": a value shown that is not the one the calibrator holds.
    static QString markedText(const QString &shown, const QString &held);

private:
    struct Held {
        double shown = 0;
        double held = 0;
        QString text;
        bool registers = false; // the registers are held while p shows `key`
        QString key;
    };
    QHash<const HParameter *, Held> m_held;
};
