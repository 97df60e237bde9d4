#pragma once

#include <QList>
#include <QString>

// The configurator's own parameter classes: typed values with a name, a type tag
// and flag bits, shown and edited by the widget kit's editors.
namespace NavuHart {

// One item of an enumeration list: the text shown and the one-byte code it stands for.
struct EnumItem {
    EnumItem(const QString &text, uchar code) : text(text), code(code) {}
    QString text;
    uchar code;
};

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

    uchar type() const { return m_type; }
    bool testFlag(uchar mask) const { return (m_flags & mask) != 0; }

protected:
    const QString *m_name;
    uchar m_type = 0;
    uchar m_flags;
};

class ParameterDouble : public HParameter {
public:
    // A NaN limit leaves that side open.
    ParameterDouble(const QString &name, double min, double max, uchar flags);

    double value() const { return m_value; }
    double minimum() const { return m_min; }
    double maximum() const { return m_max; }
    void setValue(double x);
    // 1 'E', 2 'f', anything else 'G'.
    void setFormat(char mode);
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
    void setValue(int v);
    QString toString() const override;

private:
    int m_value = 0;
    int m_min;
    int m_max;
};

// A code chosen from a shared list of items (the list is not owned).
class ParameterEnum : public HParameter {
public:
    ParameterEnum(const QString &name, const QList<EnumItem> *items, uchar flags);

    uchar value() const { return m_value; }
    void setValue(uchar code) { m_value = code; }
    const QList<EnumItem> *items() const { return m_items; }
    void setItems(const QList<EnumItem> *items) { m_items = items; }
    QString toString() const override;

private:
    uchar m_value = 0;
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

private:
    uchar m_maxLength;
    QString m_text;
    bool m_hexInput = false;
};

} // namespace NavuHart
