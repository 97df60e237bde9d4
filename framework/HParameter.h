#pragma once

#include "framework/LinkSettings.h"

#include <QDate>
#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QTime>

// One item of an enumeration list: a text and a one-byte code. Codes need not
// be contiguous or ordered; a list is searched for the first item with a code.
struct EnumItem {
    EnumItem() = default;
    EnumItem(const QString &text, uchar code) : text(text), code(code) {}
    bool operator==(const EnumItem &o) const { return code == o.code && text == o.text; }
    bool operator!=(const EnumItem &o) const { return !(*this == o); }

    QString text;
    uchar code = 0;
};

// Enumeration lists are shared by address (parameters keep a pointer to them)
// and some are replaced at run time from worker threads (ports, sensors, user
// units, archive folders). Every such replacement goes through
// replaceEnumList(), and every reader outside the thread that replaces a list
// reads it through enumListSnapshot(): both take one process-wide lock, and the
// snapshot is an implicitly shared copy the reader may keep.
QList<EnumItem> enumListSnapshot(const QList<EnumItem> *list);
void replaceEnumList(QList<EnumItem> *list, const QList<EnumItem> &items);

// A list of texts entered before, most recent first, with the most items it
// keeps and the longest text its fields accept. Every read and change takes
// the list's mutex; readers get copies.
class StringEnumList {
public:
    StringEnumList(uchar maxCount, uchar maxLength, const QStringList &defaults = QStringList());

    uchar maxCount() const { return m_maxCount; }
    uchar maxLength() const { return m_maxLength; }

    // Copy of the items (each code is the item's position when built or refilled).
    QList<EnumItem> items() const;
    QStringList texts() const;
    int count() const;
    // Position of the first entry equal to text, else -1.
    int indexOf(const QString &text) const;

    // Replaces the whole list (at most maxCount items are kept).
    void setItems(const QList<EnumItem> &items);
    // Replaces the whole list with the texts, codes 0, 1, 2 ... (at most maxCount).
    void setTexts(const QStringList &texts);

    // Drops the last entry when the list is full, puts text in front and
    // renumbers every code to its position.
    void pushFront(const QString &text);
    // Moves the first entry equal to text to the front (codes keep their
    // values); when there is none, pushFront(text).
    void bringToFront(const QString &text);
    // Removes the first entry equal to text; the other codes stay.
    void removeEntry(const QString &text);

private:
    Q_DISABLE_COPY(StringEnumList)
    void pushFrontLocked(const QString &text);

    mutable QMutex m_mutex;
    QList<EnumItem> m_items;
    uchar m_maxCount;
    uchar m_maxLength;
};

// The caption of a parameter. An lvalue QString is kept by address (it must
// outlive the parameter: texts of GlobalTexts, static strings) unless the
// parameter is made with HParameter::FlagOwnName; a temporary (tr(...),
// QStringLiteral(...)) is always copied, so it can never dangle.
class HParameterName {
public:
    HParameterName(const QString &name) : m_ref(&name) {}
    HParameterName(QString &&name) : m_ref(nullptr), m_temp(std::move(name)) {}
    // Some Qt operators return const temporaries (operator+).
    HParameterName(const QString &&name) : m_ref(nullptr), m_temp(name) {}
    HParameterName(const char *name) : m_ref(nullptr), m_temp(QString::fromUtf8(name)) {}

private:
    friend class HParameter;
    const QString *m_ref;
    QString m_temp;
};

// A named, typed value with limits, presentation flags and a text form.
class HParameter {
public:
    enum Type : uchar {
        TypeDouble = 0,
        TypeInt = 1,
        TypeEnum = 2,
        TypeString = 3,
        TypeStringEnum = 4,
        TypeTime = 5,
        TypeDate = 6,
        TypeDateTime = 7,
        TypeHostAddress = 8,
        TypePath = 9,
    };
    enum Flag : uchar {
        FlagOwnName = 0x01, // the parameter keeps its own copy of the name
        FlagReadOnly = 0x02,
        FlagHidden = 0x04,
        FlagList = 0x10, // list widget / multi-line editor
        FlagMark = 0x20, // set by setFlag5(); tested by no code
    };

    virtual ~HParameter();
    virtual const QString &name() const;
    virtual QString toString() const;

    uchar type() const { return m_type; }
    uchar flags() const { return m_flags; }
    bool testFlag(uchar mask) const { return (m_flags & mask) != 0; }
    void setFlag(uchar mask, bool on);
    bool isEditable() const { return !testFlag(FlagReadOnly); }
    void setEditable(bool editable) { setFlag(FlagReadOnly, !editable); }
    bool isVisible() const { return !testFlag(FlagHidden); }
    void setVisible(bool visible) { setFlag(FlagHidden, !visible); }
    void setFlag5(bool on) { setFlag(FlagMark, on); }

protected:
    HParameter(uchar type, const HParameterName &name, uchar flags);

private:
    Q_DISABLE_COPY(HParameter)
    uchar m_type;
    uchar m_flags;
    const QString *m_name;
    QString *m_ownedName = nullptr;
};

class ParameterDouble : public HParameter {
public:
    // A NaN limit becomes -DBL_MAX (minimum) or +DBL_MAX (maximum).
    ParameterDouble(const HParameterName &name, double min, double max, uchar flags = 0);

    QString toString() const override;
    double value() const { return m_value; }
    double minimum() const { return m_min; }
    double maximum() const { return m_max; }
    void setValue(double x);
    // Stores both limits unchanged (NaN too) and pulls the value into them.
    void setRange(double min, double max);
    // 0 'G', 1 'E', 2 'f'.
    uchar format() const { return m_format; }
    // Takes 0, 1, 2 or the letters 'G', 'E', 'f'.
    void setFormat(char mode);
    uchar precision() const { return m_precision; }
    void setPrecision(uchar digits) { m_precision = digits; }

private:
    double m_value;
    double m_min;
    double m_max;
    uchar m_format = 0;
    uchar m_precision = 7;
};

class ParameterInt : public HParameter {
public:
    // INT_MAX as a limit means no limit (as minimum it becomes INT_MIN).
    ParameterInt(const HParameterName &name, int min, int max, uchar flags = 0);

    QString toString() const override;
    int value() const { return m_value; }
    int minimum() const { return m_min; }
    int maximum() const { return m_max; }
    void setValue(int v);
    void setRange(int min, int max);

private:
    int m_value = 0;
    int m_min;
    int m_max;
};

class ParameterEnum : public HParameter {
public:
    // The list is shared and not owned; it must outlive the parameter.
    ParameterEnum(const HParameterName &name, const QList<EnumItem> *items, uchar flags = 0);

    QString toString() const override;
    uchar value() const { return m_value; }
    // No check against the items.
    void setValue(uchar code) { m_value = code; }
    const QList<EnumItem> *items() const { return m_items; }
    // Copy of the items taken under the list lock (see enumListSnapshot).
    QList<EnumItem> itemList() const { return enumListSnapshot(m_items); }
    // Rebinds; keeps the value when the new list carries it, else selectFirst().
    void setItems(const QList<EnumItem> *items);
    bool hasValidValue() const;
    // Code of the first item, or 0 for an empty list.
    void selectFirst();

private:
    uchar m_value = 0;
    const QList<EnumItem> *m_items;
};

class ParameterString : public HParameter {
public:
    ParameterString(const HParameterName &name, uchar maxLength, uchar flags = 0);

    QString toString() const override;
    // Stores text cut to its first maxLength characters.
    virtual void setString(const QString &text);
    QString value() const { return m_text; }
    uchar maxLength() const { return m_maxLength; }

protected:
    ParameterString(uchar type, const HParameterName &name, uchar maxLength, uchar flags);

private:
    QString m_text;
    uchar m_maxLength;
};

// A text whose entered values form a shared history (most recent first).
class ParameterStringEnum : public ParameterString {
public:
    // The list is shared and not owned; the maximum length is the list's
    // (255 without a list).
    ParameterStringEnum(const HParameterName &name, StringEnumList *list, uchar flags = 0);

    // Cuts and stores the text; then the text as passed is moved to the front
    // of the history, or put there when it is new.
    void setString(const QString &text) override;
    QList<EnumItem> items() const;
    int indexOf(const QString &text) const;
    int maxCount() const;
    void pushFront(const QString &text);
    void removeEntry(const QString &text);
    StringEnumList *valueList() const { return m_list; }
    // Rebinds; when the current text is not in the new list and it has entries,
    // the text of its first entry is taken.
    void setValueList(StringEnumList *list);

private:
    StringEnumList *m_list;
};

class ParameterTime : public HParameter {
public:
    ParameterTime(const HParameterName &name, uchar flags = 0);
    ParameterTime(const HParameterName &name, const QTime &min, const QTime &max, uchar flags = 0);

    QString toString() const override;
    const QTime &value() const { return m_value; }
    void setValue(const QTime &t);
    const QTime &minimum() const { return m_min; }
    const QTime &maximum() const { return m_max; }

private:
    QTime m_value, m_min, m_max;
};

class ParameterDate : public HParameter {
public:
    ParameterDate(const HParameterName &name, uchar flags = 0);
    ParameterDate(const HParameterName &name, const QDate &min, const QDate &max, uchar flags = 0);

    QString toString() const override;
    const QDate &value() const { return m_value; }
    void setValue(const QDate &d);
    const QDate &minimum() const { return m_min; }
    const QDate &maximum() const { return m_max; }

private:
    QDate m_value, m_min, m_max;
};

class ParameterDateTime : public HParameter {
public:
    ParameterDateTime(const HParameterName &name, uchar flags = 0);
    ParameterDateTime(const HParameterName &name, const QDateTime &min, const QDateTime &max,
                      uchar flags = 0);

    QString toString() const override;
    const QDateTime &value() const { return m_value; }
    void setValue(const QDateTime &dt);
    const QDateTime &minimum() const { return m_min; }
    const QDateTime &maximum() const { return m_max; }
    void toDeviceTime(DeviceDateTime &out) const;
    // Local time; the limits apply.
    void setDeviceTime(const DeviceDateTime &in);

private:
    QDateTime m_value, m_min, m_max;
};

class ParameterHostAddress : public HParameter {
public:
    ParameterHostAddress(const HParameterName &name, uchar flags = 0);

    QString toString() const override;
    const QHostAddress &value() const { return m_value; }
    void setValue(const QHostAddress &a) { m_value = a; }

private:
    QHostAddress m_value;
};

class ParameterPath : public HParameter {
public:
    enum Mode : uchar { ModeFile = 0, ModeDirectory = 1 };

    ParameterPath(const HParameterName &name, uchar flags = 0);
    ParameterPath(const HParameterName &name, uchar mode, const QString &filter, uchar flags = 0);

    QString toString() const override;
    QString path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }

    // Read by the path editor; fixed after construction.
    const QString filter;
    const uchar mode;

private:
    QString m_path;
};
