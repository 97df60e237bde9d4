#pragma once

#include "xlsx/XmlText.h"

#include <QString>
#include <QVariant>

namespace QXlsx {

class Worksheet;

// One cell of a worksheet: its value, type, formula and format (style index). Kept small:
// a sheet may hold hundreds of thousands of them.
class Cell {
public:
    enum class Type : quint8 {
        Blank,
        Number,
        Boolean,
        SharedString,
        InlineString,
        FormulaString,
        Error,
        Date
    };

    // The stored value (for a formula cell: its last computed result); invalid when blank.
    QVariant value() const;
    Type cellType() const { return m_type; }
    bool hasFormula() const { return m_hasFormula; }
    QString formula() const { return m_formula; }
    // Index into the workbook's cell formats; -1 when the cell has none.
    int styleIndex() const { return m_style; }

private:
    friend class Worksheet;

    // The "t" attribute as read or written.
    enum TypeText : quint8 { NoTypeText, TextN, TextS, TextB, TextE, TextStr, TextInline, TextD };

    // Text of <v> as read; for a shared or inline string, the string itself.
    QString m_text;
    QString m_formula;
    XmlAttributes m_attributes; // attributes of <c> other than "r", "t" and a numeric "s"
    XmlAttributes m_formulaAttributes;
    QString m_extraXml; // a rich <is> element and other child elements, as read
    int m_style = -1;
    int m_stringIndex = -1; // of a shared string
    Type m_type = Type::Blank;
    TypeText m_typeText = NoTypeText;
    bool m_hasValueElement = false;
    bool m_hasFormula = false;
    bool m_richInline = false; // m_extraXml starts with the <is> element as read
};

} // namespace QXlsx
