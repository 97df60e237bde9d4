#pragma once

#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTime>

#include <functional>

// The configurator's own parameter classes: typed values with a name, a type tag
// and flag bits, shown and edited by the widget kit's editors.
namespace NavuHart {

// One item of an enumeration list: the text shown and the one-byte code it stands for.
struct EnumItem {
    EnumItem(const QString &text, uchar code) : text(text), code(code) {}
    QString text;
    uchar code;
};

class ParameterPointer;

class HParameter {
public:
    // Type tags of the configurator (they differ from the workstation's numbering).
    enum Type : uchar {
        TypeDouble = 0,
        TypeInt = 1,
        TypeEnum = 2,
        TypeString = 3,
        TypeTime = 4,
        TypeDateTime = 5,
        TypeHostAddress = 6,
    };
    // Flag bits.
    enum Flag : uchar {
        OwnName = 0x01,  // keeps its own copy of the name
        ReadOnly = 0x02, // not editable
        Hidden = 0x04,   // not shown
        Display = 0x08,  // display variant of each kind (hex integer, "-" for enum 255, multi-line text)
    };

    // Without OwnName the caller's string is referenced and must outlive the parameter.
    HParameter(const QString &name, uchar flags);
    virtual ~HParameter();
    HParameter(const HParameter &) = delete;
    HParameter &operator=(const HParameter &) = delete;

    virtual const QString &name() const;
    virtual QString toString() const;
    // No value (the device gave none): shown as "-" until a value is set. Kinds that
    // have no such state keep their value.
    virtual void clearValue() {}
    // False while a row shows "-" for a code it holds no value of: such a row carries
    // nothing into a write, whatever code it keeps hidden.
    virtual bool holdsValue() const { return true; }

    uchar type() const { return m_type; }
    bool testFlag(uchar mask) const { return (m_flags & mask) != 0; }
    bool isEditable() const { return !testFlag(ReadOnly); }
    // Only the flag changes; rows show it at their next paint.
    void setEditable(bool editable) { setFlag(ReadOnly, !editable); }
    bool isVisible() const { return !testFlag(Hidden); }
    void setVisible(bool visible) { setFlag(Hidden, !visible); }
    // The user applied a value in an editor (typed, picked, or picked again as shown):
    // the value is the user's choice. A program's setValue never marks; a page clears
    // the mark when a device is chosen.
    void markEdited() { m_edited = true; }
    bool isEdited() const { return m_edited; }
    void clearEdited() { m_edited = false; }

protected:
    void setFlag(uchar mask, bool on) { m_flags = on ? uchar(m_flags | mask) : uchar(m_flags & ~mask); }

    const QString *m_name;
    uchar m_type = 0;
    uchar m_flags;
    bool m_edited = false;

private:
    friend class ParameterPointer;
    // The pointers following this parameter, told when it is deleted.
    ParameterPointer *m_followers = nullptr;
};

// A pointer to a parameter that turns null when the parameter is deleted, so a
// widget showing it never touches freed data. Made, copied and destroyed on the
// thread that deletes the parameters (the GUI thread).
class ParameterPointer {
public:
    ParameterPointer() = default;
    explicit ParameterPointer(HParameter *parameter) { attach(parameter); }
    ParameterPointer(const ParameterPointer &other) { attach(other.m_parameter); }
    ~ParameterPointer() { detach(); }
    ParameterPointer &operator=(const ParameterPointer &other);
    ParameterPointer &operator=(HParameter *parameter);

    HParameter *get() const { return m_parameter; }
    HParameter *operator->() const { return m_parameter; }
    operator HParameter *() const { return m_parameter; }
    bool isNull() const { return m_parameter == nullptr; }
    // Called once the parameter followed is deleted (the pointer is already null).
    void setOnDeleted(std::function<void()> handler) { m_onDeleted = std::move(handler); }

private:
    friend class HParameter;
    void attach(HParameter *parameter);
    void detach();

    HParameter *m_parameter = nullptr;
    ParameterPointer *m_next = nullptr;
    std::function<void()> m_onDeleted;
};

// The arguments of a store that come from rows the user edited: bit k for argument k.
// A value not from a row, or from a row the user did not edit, is not edited.
class EditedSet {
public:
    EditedSet &add(int k, const HParameter *parameter)
    {
        if (parameter && parameter->isEdited() && parameter->holdsValue() && k >= 0 && k < 64)
            m_bits |= quint64(1) << k;
        return *this;
    }
    quint64 bits() const { return m_bits; }

private:
    quint64 m_bits = 0;
};

// The locale of the parameters' number texts: the program's texts set theirs (without
// group separators), so that a row shows its number as its editor does; the default
// locale until then.
void setNumberLocale(const QLocale &locale);
QLocale numberLocale();

class ParameterDouble : public HParameter {
public:
    // A NaN limit leaves that side open. The limits bind what the user types (the
    // editors refuse the rest); a value set beyond them is held as it is and shown
    // with a note, so a row never changes a device's value it cannot show.
    ParameterDouble(const QString &name, double min, double max, uchar flags);

    double value() const { return m_value; }
    double minimum() const { return m_min; }
    double maximum() const { return m_max; }
    void setValue(double x);
    // A value held beyond the row's limits.
    bool isOutOfLimits() const;
    // The value alone ("-" for none), without the note of toString().
    QString valueText() const;
    void clearValue() override;
    // 1 'E', 2 'f', anything else 'G'.
    void setFormat(char mode);
    // The format letter: 'G', 'E' or 'f'.
    char format() const { return m_format; }
    int precision() const { return m_precision; }
    void setPrecision(int digits) { m_precision = digits; }
    QString toString() const override;

private:
    double m_value;
    double m_min;
    double m_max;
    char m_format = 'G';
    int m_precision = 7;
};

// An integer within limits; 0 is accepted whatever the limits.
class ParameterInt : public HParameter {
public:
    // min == INT_MAX is the marker for "no lower limit" and becomes INT_MIN.
    ParameterInt(const QString &name, int min, int max, uchar flags);

    int value() const { return m_value; }
    int minimum() const { return m_min; }
    int maximum() const { return m_max; }
    // A value set, by the program or the user, is a value again.
    void setValue(int v);
    void clearValue() override { m_hasValue = false; }
    bool hasValue() const { return m_hasValue; }
    bool holdsValue() const override { return m_hasValue; }
    QString toString() const override;

private:
    int m_value = 0;
    int m_min;
    int m_max;
    bool m_hasValue = true;
};

// A code chosen from a shared list of items (the list is not owned).
class ParameterEnum : public HParameter {
public:
    ParameterEnum(const QString &name, const QList<EnumItem> *items, uchar flags);

    uchar value() const { return m_value; }
    // A code set, by the program or the user, is a value again.
    void setValue(uchar code)
    {
        m_value = code;
        m_hasValue = true;
    }
    // value() keeps the code.
    void clearValue() override { m_hasValue = false; }
    bool hasValue() const { return m_hasValue; }
    bool holdsValue() const override { return m_hasValue && !(testFlag(Display) && m_value == 255); }
    const QList<EnumItem> *items() const { return m_items; }
    void setItems(const QList<EnumItem> *items) { m_items = items; }
    QString toString() const override;

private:
    uchar m_value = 0;
    bool m_hasValue = true;
    const QList<EnumItem> *m_items;
};

// A text of at most maxLength characters.
class ParameterString : public HParameter {
public:
    ParameterString(const QString &name, uchar maxLength, uchar flags);

    QString value() const { return m_text; }
    uchar maxLength() const { return m_maxLength; }
    void setValue(const QString &text);
    QString toString() const override { return m_text; }
    // Hex-entry flag, off at construction; read only by the text editors.
    bool isHexInput() const { return m_hexInput; }
    void setHexInput(bool on) { m_hexInput = on; }
    // The text travels as HART packed ASCII: only the characters of that set fit.
    bool isPackedAscii() const { return m_packedAscii; }
    void setPackedAscii(bool on) { m_packedAscii = on; }
    // The first character packed ASCII cannot carry, or a null character when all fit.
    static QChar firstUnpackable(const QString &text);

private:
    uchar m_maxLength;
    QString m_text;
    bool m_hexInput = false;
    bool m_packedAscii = false;
};

// A time of day within optional limits (an invalid limit leaves that side open).
class ParameterTime : public HParameter {
public:
    ParameterTime(const QString &name, uchar flags);
    ParameterTime(const QString &name, const QTime &min, const QTime &max, uchar flags);

    const QTime &value() const { return m_value; }
    const QTime &minimum() const { return m_min; }
    const QTime &maximum() const { return m_max; }
    void setValue(const QTime &t);
    // Hours, minutes and seconds with their unit words.
    QString toString() const override;

private:
    QTime m_value;
    QTime m_min;
    QTime m_max;
};

class ParameterDateTime : public HParameter {
public:
    ParameterDateTime(const QString &name, uchar flags);
    ParameterDateTime(const QString &name, const QDateTime &min, const QDateTime &max, uchar flags);

    const QDateTime &value() const { return m_value; }
    const QDateTime &minimum() const { return m_min; }
    const QDateTime &maximum() const { return m_max; }
    void setValue(const QDateTime &t);
    QString toString() const override;

private:
    QDateTime m_value;
    QDateTime m_min;
    QDateTime m_max;
};

// An IP address, null until set.
class ParameterHostAddress : public HParameter {
public:
    ParameterHostAddress(const QString &name, uchar flags);

    const QHostAddress &value() const { return m_value; }
    void setValue(const QHostAddress &address) { m_value = address; }
    QString toString() const override { return m_value.toString(); }

private:
    QHostAddress m_value;
};

} // namespace NavuHart
