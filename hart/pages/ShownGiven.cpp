/*
 * Remembers which arguments the engine reported as given, list by list, and fills page rows
 * accordingly: the signal stores a set, given() looks it up, and showGiven() writes the value or
 * blanks the row.
 */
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
    // Destroying `page` ends the connection, but the lambda writes through `this`, so the
    // ShownArgs object must exist for as long as the page can receive the signal.
    QObject::connect(engine, &HartHandler::readBackGiven, page, [this](int list, quint64 bits) {
        if (list < 0 || list >= int(ReadBackList::Count))
            return;
        m_sets[size_t(list)] = ArgsGiven(bits);
        m_have[size_t(list)] = true;
    });
}

ArgsGiven ShownArgs::given(ReadBackList list) const
{
    const size_t k = size_t(list);
    if (!m_have[k])
        return m_engine ? ArgsGiven::none() : ArgsGiven();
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

} // namespace NavuHart
