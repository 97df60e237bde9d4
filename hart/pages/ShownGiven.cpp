#include "hart/pages/ShownGiven.h"

#include "hart/engine/HartHandler.h"

#include <limits>

namespace NavuHart {

ShownArgs::ShownArgs(QObject *page)
{
    HartHandler *engine = HartHandler::instance();
    m_engine = engine != nullptr;
    if (!engine)
        return;
    QObject::connect(engine, &HartHandler::readBackGiven, page, [this](int list, quint64 bits) {
        if (list < 0 || list >= int(ReadBackList::Count))
            return;
        m_sets[size_t(list)] = ArgsGiven(bits);
        m_have[size_t(list)] = true;
    });
}

ArgsGiven ShownArgs::take(ReadBackList list)
{
    const size_t k = size_t(list);
    if (!m_have[k])
        return m_engine ? ArgsGiven::none() : ArgsGiven();
    m_have[k] = false;
    return m_sets[k];
}

void showGiven(ParameterDouble *row, double value, bool given)
{
    if (row)
        row->setValue(given ? value : std::numeric_limits<double>::quiet_NaN());
}

void showGiven(ParameterEnum *row, uchar code, bool given)
{
    if (!row)
        return;
    row->setValue(code);
    if (!given)
        row->clearValue();
}

void showGiven(ParameterInt *row, int value, bool given)
{
    if (!row)
        return;
    row->setValue(value);
    if (!given)
        row->clearValue();
}

void showGiven(ParameterString *row, const QString &text, bool given)
{
    if (row)
        row->setValue(given ? text : QString());
}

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
    showGiven(row, value, fieldGiven(field));
}

void showGiven(ParameterEnum *row, uchar code, FieldBytes field)
{
    showGiven(row, code, fieldGiven(field));
}

void showGiven(ParameterInt *row, int value, FieldBytes field)
{
    showGiven(row, value, fieldGiven(field));
}

void showGiven(ParameterString *row, const QString &text, FieldBytes field)
{
    showGiven(row, text, fieldGiven(field));
}

} // namespace NavuHart
