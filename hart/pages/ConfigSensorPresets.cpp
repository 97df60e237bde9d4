/*
 * Holds the default settings that go with each sensor code, one table per transmitter family, and
 * hands a table out through one function per family. The rows are constants in static storage and
 * the functions keep no state, so they can be called in any order. A row is known by its code
 * alone: in the generic table codes 0 and 2 carry the same values, so a sensor cannot be found
 * back from its range. The columns are positional, and swapping two numbers still compiles.
 */
#include "hart/pages/ConfigSensorPresets.h"

#include <limits>

namespace NavuHart {
namespace SensorPresets {

namespace {

// Marks a column without a number of its own. NaN compares unequal even to itself, so a reader has
// to test for it with an isnan check, not with ==. It is not the same as 0: generic code 15 has an
// Rc0 of 0, while code 8 has none. In the two limit columns it means the PV range, so generic code
// 0 has limits -200 and 600.
constexpr double N = std::numeric_limits<double>::quiet_NaN();
constexpr uchar C = 32;   // °C
constexpr uchar MV = 36;  // mV
constexpr uchar OHM = 37; // Ω
// kΩ, used by code 21 of the PX and VEYA tables alone; the other resistance rows use OHM.
constexpr uchar KOHM = 163;
constexpr uchar NONE = 250; // not used
// Rows with this flag still fill the units column, with C in each case, so the flag has to be
// looked at before the units are used. Generic code 6 differs from code 4 in this flag only.
// Inside these tables K is the flag, not a unit or a sensor type.
constexpr bool K = true;    // transfer function and units stay

// code, PV range, damping, span, Rc0, units, keep, sensor limits (NaN: the PV range)
const SensorPreset genericRows[] = {
    {0, -200, 600, 0.3, 10, 100, C, false, N, N}, {1, -200, 600, 0.3, 10, 50, C, K, N, N},
    {2, -200, 600, 0.3, 10, 100, C, false, N, N}, {3, -200, 600, 0.3, 10, 50, C, K, N, N},
    {4, -50, 200, 0.3, 10, 100, C, false, N, N},  {5, -50, 200, 0.3, 10, 50, C, false, N, N},
    {6, -50, 200, 0.3, 10, 100, C, K, N, N},      {7, -50, 200, 0.3, 10, 50, C, false, N, N},
    {8, -50, 1300, 0.3, 10, N, C, false, N, N},   {9, -50, 1100, 0.3, 10, N, C, false, N, N},
    {10, -50, 600, 0.3, 10, N, C, false, N, N},   {11, 0, 1700, 0, 10, N, C, false, N, N},
    {12, 600, 1800, 10, 10, N, C, K, N, N},       {13, 0, 800, 0, 10, N, C, false, N, N},
    {14, 0, 100, 0, 10, N, MV, false, N, N},      {15, 0, 320, 0, 0, 0, OHM, false, N, N},
};

// Codes 0 to 27, each equal to its row's index. Code 0 shows why the limits have columns of their
// own: its PV range starts at 25, but its sensor limits are 0 to 7000. Code 22 repeats code 21
// with the keep flag set, so the two must stay separate rows. Damping is 0.4 except for code 5,
// which has 0.3.
const SensorPreset pr5337Rows[] = {
    {0, 25, 7000, 0.4, 0, 0, C, false, 0, 7000},        {1, 0, 7, 0.4, 0.3, 0, C, false, N, N},
    {2, -800000, 800000, 0.4, 2500, 0, C, false, N, N}, {3, -800, 800, 0.4, 2.5, 0, MV, false, N, N},
    {4, -0.8, 0.8, 0.4, 0, 0, C, false, N, N},          {5, -200, 550, 0.3, 10, 50, C, false, N, N},
    {6, -200, 850, 0.4, 10, 100, C, false, N, N},       {7, -200, 850, 0.4, 10, 200, C, false, N, N},
    {8, -200, 850, 0.4, 10, 500, C, false, N, N},       {9, -200, 850, 0.4, 10, 1000, C, false, -200, 800},
    {10, -60, 250, 0.4, 10, 50, C, false, N, N},        {11, -60, 250, 0.4, 10, 100, C, false, N, N},
    {12, -60, 250, 0.4, 10, 120, C, false, N, N},       {13, -60, 250, 0.4, 10, 1000, C, false, N, N},
    {14, 0, 1820, 0.4, 100, N, C, false, N, N},         {15, -100, 1000, 0.4, 50, N, C, false, N, N},
    {16, -100, 1200, 0.4, 50, N, C, false, N, N},       {17, -180, 1372, 0.4, 50, N, C, false, N, N},
    {18, -200, 900, 0.4, 50, N, C, false, N, N},        {19, -200, 800, 0.4, 50, N, C, false, N, N},
    {20, -180, 1300, 0.4, 50, N, C, false, N, N},       {21, -50, 1760, 0.4, 100, N, C, false, N, N},
    {22, -50, 1760, 0.4, 100, N, C, K, N, N},           {23, -200, 400, 0.4, 50, N, C, false, N, N},
    {24, -200, 600, 0.4, 50, N, C, false, N, N},        {25, 0, 2300, 0.4, 100, N, C, false, N, N},
    {26, 0, 2300, 0.4, 100, N, C, false, N, N},         {27, 0, 700, 0.4, 100, N, C, false, N, N},
};

// Codes 0 to 17, numbered apart from the PR5337 table: code 5 is a 400 to 1800 range here and -200
// to 550 there, so a code means nothing without its table. Codes 3 and 12 repeat codes 1 and 11
// with the keep flag set. Code 4 is the one row with limits of its own, -800 to 800 around a PV
// range of -200 to 600.
const SensorPreset pr5335Rows[] = {
    {0, 0, 7000, 0, 0, 0, OHM, false, N, N},          {1, -200, 600, 0.3, 10, 100, C, false, N, N},
    {2, -60, 250, 0.3, 10, 100, C, false, N, N},      {3, -200, 600, 0.3, 10, 100, C, K, N, N},
    {4, -200, 600, 0.3, 10, 0, MV, false, -800, 800}, {5, 400, 1800, 0.3, 100, N, C, false, N, N},
    {6, -100, 1000, 0.3, 50, N, C, false, N, N},      {7, -100, 1200, 0.3, 50, N, C, false, N, N},
    {8, -180, 1372, 0.3, 50, N, C, false, N, N},      {9, -100, 900, 0.3, 50, N, C, false, N, N},
    {10, -180, 1300, 0.3, 50, N, C, false, N, N},     {11, -50, 1760, 0.3, 100, N, C, false, N, N},
    {12, -50, 1760, 0.3, 100, N, C, K, N, N},         {13, -200, 400, 0.3, 50, N, C, false, N, N},
    {14, -200, 600, 0.3, 50, N, C, false, N, N},      {15, 0, 2300, 0.3, 100, N, C, false, N, N},
    {16, 0, 2300, 0.3, 100, N, C, false, N, N},       {17, 0, 1000, 0.3, 100, N, C, false, N, N},
};

// Codes 0 to 24, with a damping of 1 in every row and no separate sensor limits. Rc0 is left as
// NaN in the resistance rows too (3, 4, 21 and 23), so a missing Rc0 does not by itself tell a
// thermocouple. Code 9 is code 8 with the keep flag set.
const SensorPreset wikaRows[] = {
    {0, -200, 850, 1, 0.3, 100, C, false, N, N},   {1, -200, 500, 1, 0.3, 100, C, false, N, N},
    {2, -60, 250, 1, 10, 100, C, false, N, N},     {3, 0, 890, 1, 10, N, OHM, false, N, N},
    {4, 0, 8380, 1, 10, N, OHM, false, N, N},      {5, -200, 1300, 1, 50, N, C, false, N, N},
    {6, -200, 900, 1, 50, N, C, false, N, N},      {7, -270, 1300, 1, 50, N, C, false, N, N},
    {8, -50, 1768, 1, 100, N, C, false, N, N},     {9, -50, 1768, 1, 100, N, C, K, N, N},
    {10, -270, 400, 1, 50, N, C, false, N, N},     {11, 0, 1820, 1, 100, N, C, false, N, N},
    {12, -270, 1000, 1, 50, N, C, false, N, N},    {13, -210, 1200, 1, 50, N, C, false, N, N},
    {14, -200, 600, 1, 50, N, C, false, N, N},     {15, -140, 140, 1, 10, N, MV, false, N, N},
    {16, -500, 1800, 1, 10, N, MV, false, N, N},   {17, 0, 1000, 1, 100, N, C, false, N, N},
    {18, -290, 290, 1, 10, N, MV, false, N, N},    {19, -500, 1160, 1, 10, N, MV, false, N, N},
    {20, -290, 290, 1, 10, N, C, false, N, N},     {21, 0, 4390, 1, 10, N, OHM, false, N, N},
    {22, -200, 850, 1, 0.3, 1000, C, false, N, N}, {23, 0, 100, 1, 10, N, OHM, false, N, N},
    {24, 0, 100, 1, 10, N, C, false, N, N},
};

// Rows 0 to 25 of the maker's temperature transmitters; the PX and the VEYA differ in
// a few sensor limits only.
const SensorPreset pxRows[] = {
    {0, 0, 400, 0, 0, 0, OHM, false, N, N},         {1, 0, 100, 0, 0, 0, OHM, false, N, N},
    {2, -200, 850, 0, 10, 100, C, false, N, N},     {3, -200, 800, 0, 10, 500, C, false, -200, 850},
    {4, -200, 850, 0, 10, 1000, C, false, N, N},    {5, -180, 200, 0, 10, 50, C, false, N, N},
    {6, -180, 200, 0.3, 10, 100, C, false, N, N},   {7, -180, 200, 0.3, 10, 50, C, false, N, N},
    {8, -200, 850, 0.3, 10, 100, C, false, N, N},   {9, -100, 100, 0, 10, 100, MV, false, N, N},
    {10, 250, 1800, 0, 10, N, C, false, 250, 1820}, {11, -200, 1000, 0, 10, N, C, false, N, N},
    {12, -210, 1200, 0, 10, N, C, false, N, N},     {13, -200, 1372, 0, 10, N, C, false, N, N},
    {14, -200, 1300, 0, 10, N, C, false, N, N},     {15, -50, 1768, 0.3, 50, N, C, false, N, N},
    {16, -50, 1768, 0, 10, N, C, false, N, N},      {17, -200, 400, 0, 10, N, C, false, N, N},
    {18, -200, 800, 0, 10, N, C, false, N, N},      {19, -200, 800, 0, 10, N, C, false, N, N},
    {20, 0, 100, 0, 10, 100, OHM, false, N, N},     {21, 0, 4000, 0, 10, 100, KOHM, false, N, N},
    {22, -1000, 1000, 0, 10, N, MV, false, N, N},   {23, -60, 80, 0, 10, 100, C, false, N, N},
    {24, -60, 180, 0, 10, 100, C, false, N, N},     {25, 0, 2500, 0, 10, N, C, false, N, N},
};

// Codes 0 to 25 match the PX rows except for the limits of four codes. Codes 3 and 10 fall back to
// the PV range here, so code 3 ends at 800 instead of 850; codes 12 and 16 have explicit limits
// here, 1210 and 1760 at the top, where the PX uses its PV range. Codes 26 to 28 exist only here
// and in the next table. A value the two families share has to be changed in both.
const SensorPreset veyaRows[] = {
    {0, 0, 400, 0, 0, 0, OHM, false, N, N},           {1, 0, 100, 0, 0, 0, OHM, false, N, N},
    {2, -200, 850, 0, 10, 100, C, false, N, N},       {3, -200, 800, 0, 10, 500, C, false, N, N},
    {4, -200, 850, 0, 10, 1000, C, false, N, N},      {5, -180, 200, 0, 10, 50, C, false, N, N},
    {6, -180, 200, 0.3, 10, 100, C, false, N, N},     {7, -180, 200, 0.3, 10, 50, C, false, N, N},
    {8, -200, 850, 0.3, 10, 100, C, false, N, N},     {9, -100, 100, 0, 10, 100, MV, false, N, N},
    {10, 250, 1800, 0, 10, N, C, false, N, N},        {11, -200, 1000, 0, 10, N, C, false, N, N},
    {12, -210, 1200, 0, 10, N, C, false, -210, 1210}, {13, -200, 1372, 0, 10, N, C, false, N, N},
    {14, -200, 1300, 0, 10, N, C, false, N, N},       {15, -50, 1768, 0.3, 50, N, C, false, N, N},
    {16, -50, 1768, 0, 10, N, C, false, -50, 1760},   {17, -200, 400, 0, 10, N, C, false, N, N},
    {18, -200, 800, 0, 10, N, C, false, N, N},        {19, -200, 800, 0, 10, N, C, false, N, N},
    {20, 0, 100, 0, 10, 100, OHM, false, N, N},       {21, 0, 4000, 0, 10, 100, KOHM, false, N, N},
    {22, -1000, 1000, 0, 10, N, MV, false, N, N},     {23, -60, 80, 0, 10, 100, C, false, N, N},
    {24, -60, 180, 0, 10, 100, C, false, N, N},       {25, 0, 2500, 0, 10, N, C, false, N, N},
    {26, 0, 100, 0, 10, 0, NONE, false, N, N},        {27, 0, 100, 0, 10, 0, NONE, false, N, N},
    {28, 0, 100, 0, 10, 0, NONE, false, N, N},
};

// A subset of the VEYA rows with the same codes and values. The codes have gaps, so the index is
// not the code: index 3 holds code 7, and the eight rows end at code 28. A lookup must compare the
// code column; indexing by code would pick a wrong row or run past the end.
const SensorPreset skRows[] = {
    {0, 0, 400, 0, 0, 0, OHM, false, N, N},       {1, 0, 100, 0, 0, 0, OHM, false, N, N},
    {2, -200, 850, 0, 10, 100, C, false, N, N},   {7, -180, 200, 0.3, 10, 50, C, false, N, N},
    {8, -200, 850, 0.3, 10, 100, C, false, N, N}, {26, 0, 100, 0, 10, 0, NONE, false, N, N},
    {27, 0, 100, 0, 10, 0, NONE, false, N, N},    {28, 0, 100, 0, 10, 0, NONE, false, N, N},
};

// Codes 0 to 29, all with the PV range as sensor limits. Some neighbours differ in one column
// only: codes 2 and 3 share range, damping and Rc0, but their spans are 10 and 5. Code 29 is the
// row without a unit; its 0 to 100 range is still filled in.
const SensorPreset rosemountRows[] = {
    {0, -200, 550, 1, 10, 50, C, false, N, N},   {1, -200, 850, 1, 10, 100, C, false, N, N},
    {2, -200, 645, 1, 10, 100, C, false, N, N},  {3, -200, 645, 1, 5, 100, C, false, N, N},
    {4, -200, 850, 1, 5, 200, C, false, N, N},   {5, -200, 645, 1, 10, 200, C, false, N, N},
    {6, -200, 850, 1, 10, 500, C, false, N, N},  {7, -70, 300, 1, 10, 120, C, false, N, N},
    {8, -50, 250, 1, 10, 100, C, false, N, N},   {9, -50, 200, 1, 10, 50, C, false, N, N},
    {10, -185, 200, 1, 10, 50, C, false, N, N},  {11, -50, 200, 0.1, 5, 100, C, false, N, N},
    {12, -185, 200, 1, 10, 100, C, false, N, N}, {13, -200, 300, 1, 10, 1000, C, false, N, N},
    {14, 0, 100, 0, 0, 0, OHM, false, N, N},     {15, 0, 2000, 1, 20, 0, OHM, false, N, N},
    {16, -10, 100, 1, 3, N, MV, false, N, N},    {17, -100, 1820, 1, 25, N, C, false, N, N},
    {18, -200, 1000, 1, 25, N, C, false, N, N},  {19, -180, 760, 1, 25, N, C, false, N, N},
    {20, -180, 1372, 1, 25, N, C, false, N, N},  {21, -200, 1300, 1, 25, N, C, false, N, N},
    {22, 0, 1768, 1, 25, N, C, false, N, N},     {23, 0, 1768, 1, 25, N, C, false, N, N},
    {24, -200, 400, 1, 25, N, C, false, N, N},   {25, -200, 900, 1, 25, N, C, false, N, N},
    {26, -200, 600, 1, 25, N, C, false, N, N},   {27, 0, 2000, 1, 25, N, C, false, N, N},
    {28, -200, 800, 1, 25, N, C, false, N, N},   {29, 0, 100, 0, 10, 0, NONE, false, N, N},
};

// Codes 0 to 34, the longest table. Codes 9 to 22 have no Rc0. From code 29 on, damping, span and
// Rc0 are all 0, which is a number and not the missing-value mark. Codes 29 to 31 are equal apart
// from the code, yet each needs its row to be found.
const SensorPreset tmt82Rows[] = {
    {0, -200, 850, 0.1, 5, 100, C, false, N, N},  {1, -200, 850, 0.1, 5, 200, C, false, N, N},
    {2, -200, 500, 0.1, 5, 500, C, false, N, N},  {3, -200, 250, 0.1, 5, 1000, C, false, N, N},
    {4, -200, 510, 0.1, 5, 100, C, false, N, N},  {5, -60, 250, 0.1, 5, 100, C, false, N, N},
    {6, -60, 250, 0.1, 5, 120, C, false, N, N},   {7, -60, 180, 0.1, 5, 100, C, false, N, N},
    {8, -60, 180, 0.1, 5, 120, C, false, N, N},   {9, 0, 2500, 0.1, 50, N, C, false, N, N},
    {10, 40, 1820, 0.1, 50, N, C, false, N, N},   {11, 0, 2315, 0.1, 50, N, C, false, N, N},
    {12, 0, 2315, 0.1, 50, N, C, false, N, N},    {13, -270, 1000, 0.1, 50, N, C, false, N, N},
    {14, -210, 1200, 0.1, 10, N, C, false, N, N}, {15, -270, 1372, 0.1, 10, N, C, false, N, N},
    {16, -270, 1300, 0.1, 10, N, C, false, N, N}, {17, 0, 1768, 0.1, 10, N, C, false, N, N},
    {18, -50, 1768, 0.1, 10, N, C, false, N, N},  {19, -260, 400, 0.1, 10, N, C, false, N, N},
    {20, -200, 900, 0.1, 10, N, C, false, N, N},  {21, -200, 800, 0.1, 10, N, C, false, N, N},
    {22, -200, 600, 0.1, 10, N, C, false, N, N},  {23, -185, 1100, 5, 0.1, 50, C, false, N, N},
    {24, -200, 850, 5, 0.1, 100, C, false, N, N}, {25, -180, 200, 0, 10, 50, C, false, N, N},
    {26, -180, 200, 0, 10, 100, C, false, N, N},  {27, -50, 200, 0, 10, 50, C, false, N, N},
    {28, -180, 200, 0, 10, 50, C, false, N, N},   {29, 0, 100, 0, 0, 0, C, false, N, N},
    {30, 0, 100, 0, 0, 0, C, false, N, N},        {31, 0, 100, 0, 0, 0, C, false, N, N},
    {32, 10, 400, 0, 0, 0, OHM, false, N, N},     {33, 10, 2000, 0, 0, 0, OHM, false, N, N},
    {34, -20, 100, 0, 0, 0, MV, false, N, N},
};

// Taking the array by reference lets the compiler deduce its length, so a row added or removed
// changes the count by itself: skRows gives 8, tmt82Rows 35. A plain pointer parameter would lose
// that length. The rows live as long as the program, so nobody has to free them.
template <size_t n> SensorPresetTable table(const SensorPreset (&rows)[n])
{
    return {rows, int(n)};
}

} // namespace

SensorPresetTable generic()
{
    return table(genericRows);
}
SensorPresetTable pr5335()
{
    return table(pr5335Rows);
}
SensorPresetTable wikaT32()
{
    return table(wikaRows);
}
// Ends at code 25; codes 26 to 28 are found through veya() and sk612vt().
SensorPresetTable px612m3h()
{
    return table(pxRows);
}
SensorPresetTable pr5337()
{
    return table(pr5337Rows);
}
SensorPresetTable veya()
{
    return table(veyaRows);
}
// The count is 8 although the highest code is 28, so it cannot serve as a bound for codes.
SensorPresetTable sk612vt()
{
    return table(skRows);
}
SensorPresetTable rosemount644()
{
    return table(rosemountRows);
}
SensorPresetTable tmt82()
{
    return table(tmt82Rows);
}

} // namespace SensorPresets
} // namespace NavuHart
