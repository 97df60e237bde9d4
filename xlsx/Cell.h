#pragma once

#include "xlsx/XmlText.h"

#include <QString>
#include <QVariant>

namespace QXlsx {

class Worksheet;

// One cell of a worksheet: its value, type, formula and format (style index).
class Cell {
public:
    enum class Type { Blank, Number, Boolean, SharedString, InlineString, FormulaString, Error, Date };

    // The stored value (for a formula cell: its last computed result); invalid when blank.
    QVariant value() const { return m_value; }
    Type cellType() const { return m_type; }
    bool hasFormula() const { return m_hasFormula; }
    QString formula() const { return m_formula; }
    // Index into the workbook's cell formats; -1 when the cell has none.
    int styleIndex() const;

private:
    friend class Worksheet;

    QVariant m_value;
    Type m_type = Type::Blank;
    QString m_typeText; // the "t" attribute as read
    QString m_rawValue; // text of <v>
    bool m_hasValueElement = false;
    XmlAttributes m_attributes; // attributes of <c> other than "r" and "t"
    bool m_hasFormula = false;
    QString m_formula;
    XmlAttributes m_formulaAttributes;
    QString m_inlineXml; // the <is> element as read
    QString m_extraXml;  // other child elements as read
};

} // namespace QXlsx
