#pragma once

#include "hart/data/HParameter.h"
#include "hart/engine/ReadBackGiven.h"

#include <array>

class QObject;

// Page rows filled from the engine's read-back: a row shows the value only when the
// current device gave it (or the user chose it); otherwise it shows "-" (a text stays
// empty), never a start value, a zero or the previous device's value. A null row (one
// the family does not create) is skipped.
namespace NavuHart {

// The given sets the engine sends with its read-back lists, kept for the fills that
// follow. Before the engine has sent a list's set nothing of it is given (with no
// engine at all, everything is).
class ShownArgs {
public:
    // Listens to the engine for as long as `page` lives.
    explicit ShownArgs(QObject *page);
    // The set sent with the list's latest values.
    ArgsGiven given(ReadBackList list) const;

private:
    std::array<ArgsGiven, size_t(ReadBackList::Count)> m_sets{};
    std::array<bool, size_t(ReadBackList::Count)> m_have{};
    bool m_engine = false;
};

void showGiven(ParameterDouble *row, double value, bool given);
void showGiven(ParameterEnum *row, uchar code, bool given);
void showGiven(ParameterInt *row, int value, bool given);
void showGiven(ParameterString *row, const QString &text, bool given);

} // namespace NavuHart
