#include "hart/pages/ShownGiven.h"

#include "hart/engine/HartHandler.h"

#include <limits>

namespace NavuHart {

bool fieldGiven(FieldBytes field)
{
    const HartHandler *engine = HartHandler::instance();
    return !engine || engine->given(field);
}

bool fieldsGiven(std::initializer_list<FieldBytes> fields)
{
    for (const FieldBytes &f : fields) {
        if (!fieldGiven(f))
            return false;
    }
    return true;
}

void showGiven(ParameterDouble *row, double value, FieldBytes field)
{
    if (row)
        row->setValue(fieldGiven(field) ? value : std::numeric_limits<double>::quiet_NaN());
}

void showGiven(ParameterEnum *row, uchar code, FieldBytes field)
{
    if (!row)
        return;
    row->setValue(code);
    if (!fieldGiven(field))
        row->clearValue();
}

void showGiven(ParameterInt *row, int value, FieldBytes field)
{
    if (!row)
        return;
    row->setValue(value);
    if (!fieldGiven(field))
        row->clearValue();
}

void showGiven(ParameterString *row, const QString &text, FieldBytes field)
{
    if (row)
        row->setValue(fieldGiven(field) ? text : QString());
}

} // namespace NavuHart
