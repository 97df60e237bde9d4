#pragma once

#include <QtGlobal>

// The response-code text table: per command id, texts for some codes and a text for the
// others (null = the generic unknown-error text).
namespace NavuHart {
namespace HartResponseTable {

struct Entry {
    uchar code;
    bool noError;     // the answer is decoded as usual
    const char *text; // UTF-8; null = no text
};

struct Row {
    const char *otherText; // for codes without an entry; null = the generic text
    int first;             // first entry of the row
    int count;             // number of entries
};

struct RowId {
    uint id;
    int row;
};

constexpr int rowCount = 79;
constexpr int rowIdCount = 131;

extern const Entry entries[];
extern const Row rows[rowCount];
extern const RowId rowIds[rowIdCount]; // ascending by id

} // namespace HartResponseTable
} // namespace NavuHart
