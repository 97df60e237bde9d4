#pragma once

#include <QHash>
#include <QString>

class HParameter;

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
    // The user (or a procedure) chose p's value, even one equal to the value
    // shown: from now on it is written.
    void release(const HParameter *p);
    // Every mark goes: the values came from elsewhere (a saved set).
    void clear() { m_held.clear(); }
    // p still shows the clamped value of a read (clamped into its limits of
    // then or of now): its registers are not written.
    bool keeps(const HParameter *p) const;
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
    };
    QHash<const HParameter *, Held> m_held;
};
