#pragma once

namespace QXlsx {

// Cell format passed to writes and merges. Only the empty format exists here: a write
// or merge with it keeps the format the cell already has.
class Format {
public:
    bool isEmpty() const { return true; }
};

} // namespace QXlsx
