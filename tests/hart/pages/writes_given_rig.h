#pragma once

// Every button of the configuration, loop-current, information and sensor pages that
// sends a device field, pressed as the user presses it (its dialogs answered, the values
// a step asks for typed), against hart-sim on the UDP link: with nothing refused the
// frames carry the device's own values (or what the user typed), and with a read refused
// or cut short the frames sent are exactly those of the nothing-refused run less the
// ones that carry a field of that read (those are left out and named in a message), so
// a frame the list does not name is caught too. The cases come from one list: which
// commands of which button carry the fields of which read. Each page's cases (a long
// page's in parts) run in executables of their own, side by side.

#include "tst_hartpage_config_fixture.h"

#include "hart/engine/HartEngineReports.h"
#include "hart/pages/TabHartTrimCurrent.h"
#include "hart/pages/TabHartTrimSensor.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/KitWidgets.h"
#include "hart/ui/kit/MessageBox.h"

#include <QMutex>
#include <QtTest>

Q_DECLARE_METATYPE(NavuHart::Tab::PageId)

namespace WritesGiven {

using namespace ConfigRig;

// The buttons that send device fields, and what the user does around each press.
enum Press {
    Write,       // "Запись параметров" (the Deltabar S's "Запись Всех Пар-ов")
    Fix4,        // "Установить фиксированный ток" with 4 mA chosen
    Trim4,       // the 4 mA trim: started, the actual value typed, trimmed
    Trim20,      // the 20 mA trim likewise
    Namur,       // "Установить\Снять NAMUR"
    TestRelay,   // "Тест реле", "Включить" chosen
    ClearTrims,  // "Очистка подстроек тока"
    ZeroTrim,    // "Подстройка нуля": armed, the actual value typed, trimmed
    SpanTrim,    // "Подстройка диапазона" likewise
    TwoPoint,    // the two-point trim: the lower point typed (as the zero) and trimmed, then
                 // the upper (as the span)
    SpTrim,      // the static-pressure trim, "В автом режиме Нижняя точка" chosen
    SpTrimClear, // "Очистка подстр.SP"
    WriteMin,    // the Deltabar S's write, "Запись только Min диапазон" chosen
    SetZero,     // "Установить ноль"
    ClearFix, // "Сброс фиксированного тока" ("Сброс фикс-ного значения" of a voltage output)
    Cancel4   // the 4 mA trim started, then "Отмена"
};

inline QString pressName(Press press)
{
    static const char *const names[] = {"write",
                                        "fixed 4 mA",
                                        "4 mA trim",
                                        "20 mA trim",
                                        "NAMUR",
                                        "relay test",
                                        "trims clear",
                                        "zero trim",
                                        "span trim",
                                        "two-point trim",
                                        "SP trim",
                                        "SP trim clear",
                                        "lower range alone",
                                        "set zero",
                                        "fixed output reset",
                                        "4 mA trim cancelled"};
    static_assert(sizeof names / sizeof *names == Cancel4 + 1, "a name for every button");
    return QString::fromLatin1(names[press]);
}

// What the user types in the steps that ask for a value.
constexpr float TypedAt4mA = 4.02f;
constexpr float TypedAt20mA = 20.02f;
// The same at the points of a voltage output.
constexpr float TypedAtLowV = 1.015625f;
constexpr float TypedAtHighV = 4.984375f;
constexpr float TypedZero = 0.5f;
constexpr float TypedSpan = 99.5f;

// A write that carries no field of any read: sent whatever the device refused.
constexpr int Always = -1;

struct Dependency {
    const char *family;
    const char *type; // expanded device type, 4 hex digits
    // The frame's command numbers of the reads that fill those fields (a field that two
    // reads fill is not given only when both failed); none when the family never reads
    // them (or hart-sim never gives them), so that even with nothing refused those
    // writes are left out; {Always} for what carries no field of a read.
    QList<int> reads;
    Tab::PageId page;
    // The writes that carry its fields: the frame's command number, and after a colon the
    // first data bytes in hex where one command writes several parameters ("171:180a").
    QStringList writes;
    Press press = Write;
    // Further hart-sim options of the device (its analog channel).
    const char *sim = "";
};

// The rule: the write commands of each page that carry a read's fields. Command 44
// carries the unit the page shows, which command 15 reads (commands 1 and 9 for the QEX).
inline const QList<Dependency> &dependencies()
{
    static const QList<Dependency> list = {
        // The configuration page.
        {"generic", "3E01", {15}, Tab::PageConfiguration, {"35", "34"}},
        {"METRAN-150", "9979", {15}, Tab::PageConfiguration, {"35", "34", "44"}},
        {"EJX", "3751", {15}, Tab::PageConfiguration, {"35", "34", "44", "47"}},
        {"EJX", "3751", {135}, Tab::PageConfiguration, {"137", "136", "138", "139"}},
        {"PX 0612/M3-H", "E4D5", {15}, Tab::PageConfiguration, {"35", "34"}},
        {"PX 0612/M3-H", "E4D5", {50}, Tab::PageConfiguration, {"51"}},
        {"PX 0612/M3-H", "E4D5", {146}, Tab::PageConfiguration, {"147"}},
        {"PX 0612/M3-H", "E4D5", {148}, Tab::PageConfiguration, {"149", "150"}},
        {"PX 0612/M3-H",
         "E4D5",
         {31},
         Tab::PageConfiguration,
         {"31:0480", "31:0482", "31:0483", "31:0484", "31:0485"}},
        {"DAV-30M", "E330", {15}, Tab::PageConfiguration, {"35", "34"}},
        {"DAV-30M", "E330", {50}, Tab::PageConfiguration, {"51"}},
        {"DAV-30M", "E330", {168}, Tab::PageConfiguration, {"169"}},
        {"DAV-30M", "E330", {170}, Tab::PageConfiguration, {"171"}},
        {"DAV-20H", "E0CB", {15}, Tab::PageConfiguration, {"35", "34", "44", "47"}},
        {"QEX", "E4B8", {15}, Tab::PageConfiguration, {"34"}},
        {"QEX", "E4B8", {1, 9}, Tab::PageConfiguration, {"44"}},
        {"QEX", "E4B8", {9}, Tab::PageConfiguration, {"53"}},
        {"QEX", "E4B8", {50}, Tab::PageConfiguration, {"51"}},
        {"Rosemount 644", "2618", {15}, Tab::PageConfiguration, {"35", "34", "44"}},
        {"Rosemount 644", "2618", {140}, Tab::PageConfiguration, {"141"}},
        {"Rosemount 644", "2618", {186}, Tab::PageConfiguration, {"188"}},
        {"Rosemount 644", "2618", {150}, Tab::PageConfiguration, {"151"}},
        {"Rosemount 644", "2618", {176}, Tab::PageConfiguration, {"177"}},
        {"Pretop 5335", "6DEF", {15}, Tab::PageConfiguration, {"35", "34", "44"}},
        {"Pretop 5335", "6DEF", {140}, Tab::PageConfiguration, {"141"}},
        {"Pretop 5335", "6DEF", {142}, Tab::PageConfiguration, {"143"}},
        {"WIKA T32", "6BEF", {15}, Tab::PageConfiguration, {"35", "34"}},
        {"WIKA T32", "6BEF", {130}, Tab::PageConfiguration, {"131"}},
        {"VEYA TM-2Ex", "E332", {15}, Tab::PageConfiguration, {"35", "34"}},
        {"VEYA TM-2Ex", "E332", {50}, Tab::PageConfiguration, {"51"}},
        {"VEYA TM-2Ex", "E332", {146}, Tab::PageConfiguration, {"147"}},
        {"EJA", "3704", {15}, Tab::PageConfiguration, {"35", "34", "44", "47"}},
        {"EJA", "3704", {160, 150}, Tab::PageConfiguration, {"168", "151", "152"}},
        {"TMT82", "11CC", {174}, Tab::PageConfiguration, {"171:2801", "171:1804", "171:180b"}},
        {"TMT82", "11CC", {15}, Tab::PageConfiguration, {"171:081a", "171:081b", "171:3867"}},
        {"TMT82", "11CC", {170}, Tab::PageConfiguration, {"171:180a", "171:180e", "171:180f", "171:1810"}},
        {"Deltabar S", "1117", {15}, Tab::PageConfiguration, {"35", "34", "44"}},
        {"Deltabar S", "1117", {172}, Tab::PageConfiguration, {"173:0043"}},
        {"Deltabar S", "1117", {15}, Tab::PageConfiguration, {"35"}, WriteMin},
        {"SITRANS P DS", "2A0B", {15}, Tab::PageConfiguration, {"35", "34", "47"}},
        {"SITRANS P DS", "2A0B", {50}, Tab::PageConfiguration, {"51"}},
        {"SITRANS P DS", "2A0B", {9}, Tab::PageConfiguration, {"53"}},
        {"3051C LP", "260F", {15}, Tab::PageConfiguration, {"35", "34", "44", "47"}},
        // The loop-current page.
        {"EJX", "3751", {183}, Tab::PageTrimCurrent, {"184"}},
        {"EJX", "3751", {130}, Tab::PageTrimCurrent, {"133"}},
        {"PX 0612/M3-H", "E4D5", {129}, Tab::PageTrimCurrent, {"130", "134", "131", "132", "133"}},
        {"PX 0612/M3-H", "E4D5", {7}, Tab::PageTrimCurrent, {"6"}},
        {"VEYA TM-2Ex",
         "E332",
         {136},
         Tab::PageTrimCurrent,
         {"137", "138", "139", "140", "141", "142", "143", "144", "145"}},
        {"DAV-30M", "E330", {164}, Tab::PageTrimCurrent, {"165", "166", "167"}},
        {"DAV-20H", "E0CB", {147}, Tab::PageTrimCurrent, {"148"}},
        {"DAV-20H", "E0CB", {132}, Tab::PageTrimCurrent, {"133"}},
        {"DAV-20H", "E0CB", {134}, Tab::PageTrimCurrent, {"135"}},
        // The sensor page.
        {"DAV-20H", "E0CB", {130}, Tab::PageTrimSensor, {"131"}},
        {"WIKA T32", "6BEF", {172}, Tab::PageTrimSensor, {"173"}},
        {"PX 0612/M3-H", "E4D5", {152, 154}, Tab::PageTrimSensor, {"153"}},
        {"EJA", "3704", {160, 163}, Tab::PageTrimSensor, {"131", "130"}},
        {"Deltabar S", "1117", {172}, Tab::PageTrimSensor, {"173:004d", "173:004c"}},
        // The loop-current page's other buttons. A fix or a trim whose output kind was
        // never given is not sent (a trim that never began does not leave the fixed
        // current either) (hart-sim does not know the output-kind read of a device
        // of no family); the 3051C LP's level of its analog channel (command 70) is never
        // given by hart-sim.
        {"generic", "3E01", {}, Tab::PageTrimCurrent, {"40:4080"}, Fix4},
        {"generic", "3E01", {}, Tab::PageTrimCurrent, {"40:4080", "45", "40:0000"}, Trim4},
        {"DAV-20H", "E0CB", {128}, Tab::PageTrimCurrent, {"40:4080"}, Fix4},
        {"DAV-20H", "E0CB", {128}, Tab::PageTrimCurrent, {"40:4080", "45", "40:0000"}, Trim4},
        {"DAV-20H", "E0CB", {128}, Tab::PageTrimCurrent, {"40:41a0", "46", "40:0000"}, Trim20},
        {"3051C LP", "260F", {}, Tab::PageTrimCurrent, {"66", "67"}, Trim4},
        {"DAV-10SH", "E1F1", {Always}, Tab::PageTrimCurrent, {"191:01"}, Namur},
        {"VEYA TM-2Ex", "E332", {Always}, Tab::PageTrimCurrent, {"135:01"}, TestRelay},
        {"EJX", "3751", {Always}, Tab::PageTrimCurrent, {"172:03"}, ClearTrims},
        // The fixed output, its reset, the trims and their cancel by output kind: a current
        // loop (command 40), the 3051C LP's channel at the levels and in the unit command 70
        // gives (66, 67, 68; without it nothing), a voltage output (the METRAN-150's command
        // 188 tells it) at its volt levels. A trim's cancel leaves the fixed output the way
        // the step entered it.
        {"PX 0612/M3-H", "E4D5", {Always}, Tab::PageTrimCurrent, {"40:4080", "40:0000"}, Cancel4},
        {"PX 0612/M3-H", "E4D5", {Always}, Tab::PageTrimCurrent, {"40:0000"}, ClearFix},
        {"3051C LP", "260F", {}, Tab::PageTrimCurrent, {"66"}, Fix4},
        {"3051C LP", "260F", {}, Tab::PageTrimCurrent, {"66"}, ClearFix},
        {"3051C LP, mA", "260F", {70}, Tab::PageTrimCurrent, {"66:01274080"}, Fix4, "--analog 0:39:4:20"},
        {"3051C LP, mA", "260F", {70}, Tab::PageTrimCurrent, {"66:01277fa0"}, ClearFix, "--analog 0:39:4:20"},
        {"3051C LP, mA",
         "260F",
         {70},
         Tab::PageTrimCurrent,
         {"66:01274080", "67:0127", "66:01277fa0"},
         Trim4,
         "--analog 0:39:4:20"},
        {"3051C LP, mA",
         "260F",
         {70},
         Tab::PageTrimCurrent,
         {"66:01274080", "66:01277fa0"},
         Cancel4,
         "--analog 0:39:4:20"},
        {"3051C LP, V", "260F", {70}, Tab::PageTrimCurrent, {"66:013a3f80"}, Fix4, "--analog 0:58:1:5"},
        {"3051C LP, V", "260F", {70}, Tab::PageTrimCurrent, {"66:013a7fa0"}, ClearFix, "--analog 0:58:1:5"},
        {"3051C LP, V",
         "260F",
         {70},
         Tab::PageTrimCurrent,
         {"66:013a3f80", "67:013a", "66:013a7fa0"},
         Trim4,
         "--analog 0:58:1:5"},
        {"3051C LP, V",
         "260F",
         {70},
         Tab::PageTrimCurrent,
         {"66:013a40a0", "68:013a", "66:013a7fa0"},
         Trim20,
         "--analog 0:58:1:5"},
        {"3051C LP, V",
         "260F",
         {70},
         Tab::PageTrimCurrent,
         {"66:013a3f80", "66:013a7fa0"},
         Cancel4,
         "--analog 0:58:1:5"},
        {"METRAN-150, V", "9979", {188}, Tab::PageTrimCurrent, {"40:3dcc"}, Fix4},
        {"METRAN-150, V", "9979", {Always}, Tab::PageTrimCurrent, {"40:0000"}, ClearFix},
        {"METRAN-150, V", "9979", {188}, Tab::PageTrimCurrent, {"40:3dcc", "45:3f82", "40:0000"}, Trim4},
        {"METRAN-150, V", "9979", {188}, Tab::PageTrimCurrent, {"40:40a0", "46:409f", "40:0000"}, Trim20},
        {"Deltabar S",
         "1117",
         {Always},
         Tab::PageTrimCurrent,
         {"173:009605", "173:03ee", "173:00960000"},
         Cancel4},
        // The sensor page's other buttons: the two-point trims send the unit of the trim
        // points (command 80) with the value typed; the PX 0612/M3-H trims its sensor T1
        // (device variable 8). The adjustments of the METRAN-150, the SITRANS P DS and the
        // 3051C LP send the PV unit (commands 1 and 9 give it).
        {"DAV-20H", "E0CB", {80}, Tab::PageTrimSensor, {"82:0001", "82:0002"}, TwoPoint},
        {"DAV-30M", "E330", {80}, Tab::PageTrimSensor, {"82:0001", "82:0002"}, TwoPoint},
        {"PX 0612/M3-H", "E4D5", {80}, Tab::PageTrimSensor, {"82:0801", "82:0802"}, TwoPoint},
        {"METRAN-150", "9979", {1, 9}, Tab::PageTrimSensor, {"131"}, ZeroTrim},
        {"METRAN-150", "9979", {1, 9}, Tab::PageTrimSensor, {"130"}, SpanTrim},
        {"SITRANS P DS", "2A0B", {1, 9}, Tab::PageTrimSensor, {"131"}, ZeroTrim},
        {"SITRANS P DS", "2A0B", {1, 9}, Tab::PageTrimSensor, {"130"}, SpanTrim},
        {"3051C LP", "260F", {1, 9}, Tab::PageTrimSensor, {"131"}, ZeroTrim},
        {"3051C LP", "260F", {1, 9}, Tab::PageTrimSensor, {"130"}, SpanTrim},
        {"EJA", "3704", {Always}, Tab::PageTrimSensor, {"37"}, ZeroTrim},
        {"EJA", "3704", {Always}, Tab::PageTrimSensor, {"36"}, SpanTrim},
        {"DAV-20H", "E0CB", {Always}, Tab::PageTrimSensor, {"43"}, SetZero},
        {"EJX", "3751", {Always}, Tab::PageTrimSensor, {"165:01"}, ZeroTrim},
        {"EJX", "3751", {Always}, Tab::PageTrimSensor, {"165:02"}, SpanTrim},
        {"EJX", "3751", {169}, Tab::PageTrimSensor, {"166"}, SpTrim},
        {"EJX", "3751", {Always}, Tab::PageTrimSensor, {"172:02"}, SpTrimClear},
        // The information page.
        {"generic", "3E01", {13}, Tab::PageInfo, {"18"}},
        {"generic", "3E01", {12}, Tab::PageInfo, {"17"}},
        {"generic", "3E01", {20}, Tab::PageInfo, {"22"}},
        {"EJX", "3751", {13}, Tab::PageInfo, {"18"}},
        {"EJX", "3751", {12}, Tab::PageInfo, {"17"}},
        {"EJX", "3751", {20}, Tab::PageInfo, {"22"}},
        {"EJA", "3704", {13}, Tab::PageInfo, {"18"}},
        {"EJA", "3704", {12}, Tab::PageInfo, {"17"}},
        {"PX 0612/M3-H", "E4D5", {13}, Tab::PageInfo, {"18"}},
        {"PX 0612/M3-H", "E4D5", {12}, Tab::PageInfo, {"17"}},
        {"PX 0612/M3-H", "E4D5", {20}, Tab::PageInfo, {"22"}},
        {"WIKA T32", "6BEF", {13}, Tab::PageInfo, {"18"}},
        {"WIKA T32", "6BEF", {12}, Tab::PageInfo, {"17"}},
        {"WIKA T32", "6BEF", {}, Tab::PageInfo, {"22"}},
        {"TMT82", "11CC", {13}, Tab::PageInfo, {"18"}},
        {"TMT82", "11CC", {12}, Tab::PageInfo, {"17"}},
        {"TMT82", "11CC", {20}, Tab::PageInfo, {"22"}},
        {"Deltabar S", "1117", {13}, Tab::PageInfo, {"18"}},
        {"Deltabar S", "1117", {12}, Tab::PageInfo, {"17"}},
        {"Deltabar S", "1117", {20}, Tab::PageInfo, {"22"}},
        {"SITRANS P DS", "2A0B", {13}, Tab::PageInfo, {"18"}},
        {"SITRANS P DS", "2A0B", {12}, Tab::PageInfo, {"17"}},
        {"SITRANS P DS", "2A0B", {20}, Tab::PageInfo, {"22"}},
        {"Samson 373X-3", "42EF", {13}, Tab::PageInfo, {"18"}},
        {"Samson 373X-3", "42EF", {12}, Tab::PageInfo, {"17"}},
        {"Samson 373X-3", "42EF", {20}, Tab::PageInfo, {"22"}},
        {"METRAN-150", "9979", {13}, Tab::PageInfo, {"18"}},
        {"METRAN-150", "9979", {12}, Tab::PageInfo, {"17"}},
        {"METRAN-150", "9979", {20}, Tab::PageInfo, {"22"}},
        {"Pretop 5335", "6DEF", {13}, Tab::PageInfo, {"18"}},
        {"Pretop 5335", "6DEF", {12}, Tab::PageInfo, {"17"}},
        {"Pretop 5335", "6DEF", {20}, Tab::PageInfo, {"22"}},
        {"PR 5337", "6DEB", {13}, Tab::PageInfo, {"18"}},
        {"PR 5337", "6DEB", {12}, Tab::PageInfo, {"17"}},
        {"PR 5337", "6DEB", {20}, Tab::PageInfo, {"22"}},
        {"Rosemount 644", "2618", {13}, Tab::PageInfo, {"18"}},
        {"Rosemount 644", "2618", {12}, Tab::PageInfo, {"17"}},
        {"Rosemount 644", "2618", {20}, Tab::PageInfo, {"22"}},
        {"3051C LP", "260F", {13}, Tab::PageInfo, {"18"}},
        {"3051C LP", "260F", {12}, Tab::PageInfo, {"17"}},
        {"3051C LP", "260F", {20}, Tab::PageInfo, {"22"}},
        {"DAV-30M", "E330", {13}, Tab::PageInfo, {"18"}},
        {"DAV-30M", "E330", {12}, Tab::PageInfo, {"17"}},
        {"DAV-30M", "E330", {20}, Tab::PageInfo, {"22"}},
        {"DAV-20H", "E0CB", {13}, Tab::PageInfo, {"18"}},
        {"DAV-20H", "E0CB", {12}, Tab::PageInfo, {"17"}},
        {"DAV-20H", "E0CB", {20}, Tab::PageInfo, {"22"}},
        {"QEX", "E4B8", {13}, Tab::PageInfo, {"18"}},
        {"QEX", "E4B8", {12}, Tab::PageInfo, {"17"}},
        {"QEX", "E4B8", {20}, Tab::PageInfo, {"22"}},
        {"VEYA TM-2Ex", "E332", {13}, Tab::PageInfo, {"18"}},
        {"VEYA TM-2Ex", "E332", {12}, Tab::PageInfo, {"17"}},
        {"VEYA TM-2Ex", "E332", {20}, Tab::PageInfo, {"22"}},
    };
    return list;
}

inline QString pageName(Tab::PageId page)
{
    switch (page) {
    case Tab::PageConfiguration:
        return QStringLiteral("parameters");
    case Tab::PageTrimCurrent:
        return QStringLiteral("loop current");
    case Tab::PageTrimSensor:
        return QStringLiteral("sensor");
    default:
        return QStringLiteral("information");
    }
}

// What hart-sim's devices hold and a write with no edit gives back: the range (unit 12,
// upper 100, lower 0), the damping 0.5, the transfer function 0, the unit 12; the TMT82
// writes each range end and the damping in whole seconds on its own.
inline QByteArray ownValue(const QString &write, Press press = Write)
{
    // The fixed currents, the values typed in the steps and the codes chosen.
    const QMap<QString, QByteArray> steps = {
        {QStringLiteral("40:0000"), floatBytes(0.0f)},
        {QStringLiteral("35"), QByteArray(1, '\x0c') + floatBytes(100.0f) + floatBytes(0.0f)},
        {QStringLiteral("82:0801"), QByteArray("\x08\x01\x0c", 3) + floatBytes(TypedZero)},
        {QStringLiteral("82:0802"), QByteArray("\x08\x02\x0c", 3) + floatBytes(TypedSpan)},
        {QStringLiteral("165:02"), QByteArray(1, '\x02') + floatBytes(TypedSpan)},
        {QStringLiteral("131"), QByteArray(1, '\x0c') + floatBytes(TypedZero)},
        {QStringLiteral("130"), QByteArray(1, '\x0c') + floatBytes(TypedSpan)},
        {QStringLiteral("40:4080"), floatBytes(4.0f)},
        {QStringLiteral("40:41a0"), floatBytes(20.0f)},
        {QStringLiteral("45"), floatBytes(TypedAt4mA)},
        {QStringLiteral("46"), floatBytes(TypedAt20mA)},
        {QStringLiteral("82:0001"), QByteArray("\x00\x01\x0c", 3) + floatBytes(TypedZero)},
        {QStringLiteral("82:0002"), QByteArray("\x00\x02\x0c", 3) + floatBytes(TypedSpan)},
        {QStringLiteral("165:01"), QByteArray(1, '\x01') + floatBytes(TypedZero)},
        // hart-sim's command 169 gives zeros.
        {QStringLiteral("166"), QByteArray(1, '\x01') + floatBytes(0.0f)},
        {QStringLiteral("191:01"), QByteArray(1, '\x01')},
        {QStringLiteral("135:01"), QByteArray(1, '\x01')},
        {QStringLiteral("172:03"), QByteArray(1, '\x03')},
        {QStringLiteral("172:02"), QByteArray(1, '\x02')},
        {QStringLiteral("66:01274080"), QByteArray("\x01\x27", 2) + floatBytes(4.0f)},
        {QStringLiteral("66:01277fa0"), QByteArray("\x01\x27\x7f\xa0\x00\x00", 6)},
        {QStringLiteral("67:0127"), QByteArray("\x01\x27", 2) + floatBytes(TypedAt4mA)},
        {QStringLiteral("66:013a3f80"), QByteArray("\x01\x3a", 2) + floatBytes(1.0f)},
        {QStringLiteral("66:013a40a0"), QByteArray("\x01\x3a", 2) + floatBytes(5.0f)},
        {QStringLiteral("66:013a7fa0"), QByteArray("\x01\x3a\x7f\xa0\x00\x00", 6)},
        {QStringLiteral("67:013a"), QByteArray("\x01\x3a", 2) + floatBytes(TypedAtLowV)},
        {QStringLiteral("68:013a"), QByteArray("\x01\x3a", 2) + floatBytes(TypedAtHighV)},
        {QStringLiteral("40:3dcc"), floatBytes(0.1f)},
        {QStringLiteral("40:40a0"), floatBytes(5.0f)},
        {QStringLiteral("45:3f82"), floatBytes(TypedAtLowV)},
        {QStringLiteral("46:409f"), floatBytes(TypedAtHighV)},
        {QStringLiteral("173:009605"), QByteArray("\x00\x96\x05", 3)},
        {QStringLiteral("173:03ee"), QByteArray("\x03\xee", 2) + floatBytes(4.0f)},
        {QStringLiteral("173:00960000"), QByteArray("\x00\x96\x00\x00", 4)},
    };
    if (press != Write)
        return steps.value(write);
    if (write == QStringLiteral("171:081a"))
        return QByteArray("\x08\x1a", 2) + floatBytes(0.0f);
    if (write == QStringLiteral("171:081b"))
        return QByteArray("\x08\x1b", 2) + floatBytes(100.0f);
    if (write == QStringLiteral("171:3867"))
        return QByteArray("\x38\x67\x00", 3);
    if (write.contains(QLatin1Char(':')))
        return QByteArray();
    switch (write.toInt()) {
    case 35:
        return QByteArray(1, '\x0c') + floatBytes(100.0f) + floatBytes(0.0f);
    case 34:
        return floatBytes(0.5f);
    case 47:
        return QByteArray(1, '\0');
    case 44:
        return QByteArray(1, '\x0c');
    case 6:
        // Polling address 0 and the device's loop current mode 1.
        return QByteArray("\x00\x01", 2);
    default:
        return QByteArray();
    }
}

// Whether a request is that write ("CMD" or "CMD:HEXPREFIX").
inline bool isWrite(const Request &r, const QString &write)
{
    const int colon = write.indexOf(QLatin1Char(':'));
    const int command = write.left(colon).toInt();
    const QByteArray prefix = colon < 0 ? QByteArray() : QByteArray::fromHex(write.mid(colon + 1).toLatin1());
    return r.command == command && r.data.startsWith(prefix);
}

// The requests that are that write.
inline QList<Request> matching(const QList<Request> &sent, const QString &write)
{
    QList<Request> found;
    for (const Request &r : sent) {
        if (isWrite(r, write))
            found << r;
    }
    return found;
}

// The frames of an action as "command data" in the order sent, without the reads the
// pages repeat on their own while it runs (the values and the loop current, the status
// after a trim, the 3051C LP's level) and without a frame that repeats the one before it
// (the engine's second attempt after a late answer on a busy machine): what is left
// depends on the action alone.
inline QStringList frames(const QList<Request> &sent)
{
    static const QSet<int> repeated = {1, 2, 3, 48};
    QStringList out;
    for (const Request &r : sent) {
        if (repeated.contains(r.command) || (r.command == 60 && r.data == QByteArray("\x01\x00", 2)))
            continue;
        const QString frame = QStringLiteral("%1 %2").arg(r.command).arg(QString::fromLatin1(r.data.toHex()));
        if (out.isEmpty() || out.last() != frame)
            out << frame;
    }
    return out;
}

// Messages the engine shows, recorded from its worker thread.
inline QMutex &messagesMutex()
{
    static QMutex mutex;
    return mutex;
}
inline QStringList &engineMessages()
{
    static QStringList list;
    return list;
}
inline QStringList messages()
{
    QMutexLocker lock(&messagesMutex());
    return engineMessages();
}

// Every family as the HART 7 device it is.
inline QString device(const QString &type)
{
    return QStringLiteral("0:7:%1:010203").arg(type);
}

inline HButton *buttonOf(Tab::PageId id, const QString &caption)
{
    Tab *page = TabHandler::instance()->page(id);
    if (!page)
        return nullptr;
    for (HButton *b : page->findChildren<HButton *>()) {
        if (b->text() == caption && b->isVisible())
            return b;
    }
    return nullptr;
}

inline HButton *writeButton(Tab::PageId id)
{
    return buttonOf(id, QStringLiteral("Запись параметров"));
}

// A value the user finished typing in the row of that parameter: the row reports it.
inline bool typeInto(Tab::PageId id, HParameter *parameter, double value)
{
    Tab *page = TabHandler::instance()->page(id);
    for (ParameterField *f : page ? page->findChildren<ParameterField *>() : QList<ParameterField *>()) {
        if (f->parameter() != parameter)
            continue;
        if (auto *d = dynamic_cast<ParameterDouble *>(parameter))
            d->setValue(value);
        else if (auto *e = dynamic_cast<ParameterEnum *>(parameter))
            e->setValue(uchar(value));
        else
            return false;
        emit f->signalChanged();
        return true;
    }
    return false;
}

// The window, its engine and hart-sim of one test executable.
class PageWrites {
public:
    bool start()
    {
        if (!m_rig.start({device(QStringLiteral("3E01"))}))
            return false;
        EngineReports::setErrorHandler([](const QString &text) {
            QMutexLocker lock(&messagesMutex());
            engineMessages() << text;
        });
        return true;
    }
    void stop() { m_rig.stop(); }
    Rig &rig() { return m_rig; }
    // The texts of the message boxes the pages showed about the last action.
    const QStringList &shown() const { return m_shown; }

    // The device read as a choice reads it, its page shown, its write button pressed
    // with no edit; the frames sent by the write, up to the re-poll that follows it.
    bool writeWithNoEdit(const QString &type, Tab::PageId page, const QStringList &faults,
                         QList<Request> *sent)
    {
        return pressWithNoEdit(type, page, Write, faults, sent);
    }

    // The device read, its page shown, the button pressed as the user presses it with no
    // edit of a row; the frames sent by the action, up to the re-poll that may follow it.
    bool pressWithNoEdit(const QString &type, Tab::PageId page, Press press, const QStringList &faults,
                         QList<Request> *sent, const QStringList &simOptions = {})
    {
        QStringList extra = simOptions;
        for (const QString &f : faults)
            extra << QStringLiteral("--fault") << f;
        return pressAfter(type, page, press, extra, {}, sent);
    }

    // The same with further hart-sim options, and the user's edits made on the shown page
    // before the press (`edit` returns false when a row is missing).
    bool pressAfter(const QString &type, Tab::PageId page, Press press, const QStringList &simOptions,
                    const std::function<bool()> &edit, QList<Request> *sent)
    {
        // A step that fails says which, with what the engine said so far: a failure on a
        // loaded machine is then read from the log alone.
        auto failed = [&](const char *step) {
            qWarning("%s: %s failed; the engine said: %s", qPrintable(type), step,
                     qPrintable(messages().join(QStringLiteral(" | "))));
            return false;
        };
        if (!m_rig.restartSim({device(type)}, simOptions))
            return failed("the simulator's start");
        if (!m_rig.read(0))
            return failed("the device's read");
        if (!Rig::open(page) ||
            !TestSupport::waitFor([page] { return writeButton(page) && !Tab::isExchangeLocked(); }, 20000)) {
            qWarning("page %d not shown for %s", int(page), qPrintable(type));
            return false;
        }
        if (edit && !edit())
            return failed("the edit");
        const int from = m_rig.requests().size();
        // Answers the dialogs of the press, and closes any other until the action has ended.
        DialogAnswers dialogs;
        if (!act(type, page, press, dialogs))
            return failed("the press");
        // The write has ended once the re-poll it asks for has begun (command 0), the
        // screen is free again and the engine has ended the pass that served it (its report of
        // what was not written comes at the action's end, after the re-poll's first answer has
        // freed the screen); another action once the engine has served it (three passes since
        // the last step: the request reaches it between two passes) and the screen is free.
        if (press == Write) {
            if (!TestSupport::waitFor([&] { return Rig::hasCommand(m_rig.requestsSince(from), 0); }, 60000))
                return failed("the write's re-read");
        } else if (!passes(3)) {
            return failed("the engine's passes");
        }
        if (!TestSupport::waitFor([] { return !Tab::isExchangeLocked(); }, 60000))
            return failed("the screen's release");
        if (press == Write && !passes(2))
            return failed("the engine's passes");
        // What the pages showed about the action (the engine's messages are recorded apart).
        m_shown.clear();
        for (QWidget *w : QApplication::allWidgets()) {
            auto *box = qobject_cast<MessageBox *>(w);
            if (!box || !box->isShown())
                continue;
            for (const QLabel *label : box->panel()->findChildren<QLabel *>())
                m_shown << label->text();
            box->setShown(false);
        }
        const QList<Request> all = m_rig.requestsSince(from);
        sent->clear();
        for (const Request &r : all) {
            if (r.command == 0)
                break;
            sent->append(r);
        }
        return true;
    }

    // The rows of one executable.
    using Filter = std::function<bool(const Dependency &)>;
    static Filter onPage(Tab::PageId page)
    {
        return [page](const Dependency &d) { return d.page == page; };
    }
    // Part k of n of a page's families and buttons, dealt out in the list's order: a
    // page whose cases would take too long for one executable runs in n of them.
    static Filter part(Tab::PageId page, int k, int n)
    {
        return [page, k, n](const Dependency &d) {
            if (d.page != page)
                return false;
            QStringList keys;
            for (const Dependency &e : dependencies()) {
                if (e.page == page && !keys.contains(key(e)))
                    keys << key(e);
            }
            return keys.indexOf(key(d)) % n == k;
        };
    }

    // One row per family and button of these pages, with every write the list names for them.
    static void nothingRefusedRows(const Filter &take)
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<Tab::PageId>("page");
        QTest::addColumn<int>("press");
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<QStringList>("absent");
        QTest::addColumn<QStringList>("sim");
        struct Row {
            QString name, type;
            Tab::PageId page;
            Press press;
            QStringList writes, absent, sim;
        };
        QList<Row> rows;
        for (const Dependency &d : dependencies()) {
            if (!take(d))
                continue;
            const QString name = key(d);
            auto row = std::find_if(rows.begin(), rows.end(), [&](const Row &r) { return r.name == name; });
            if (row == rows.end())
                row = rows.insert(
                    rows.end(), {name, QString::fromLatin1(d.type), d.page, d.press, {}, {}, simOptions(d)});
            QStringList &into = d.reads.isEmpty() ? row->absent : row->writes;
            for (const QString &w : d.writes) {
                if (!into.contains(w))
                    into << w;
            }
        }
        for (const Row &row : rows)
            QTest::newRow(qPrintable(row.name))
                << row.type << row.page << int(row.press) << row.writes << row.absent << row.sim;
    }
    // With nothing refused every write of the list goes, and those whose bytes are known
    // carry exactly what the device holds or the user typed; a write of fields the family
    // never gives does not.
    void nothingRefusedWritesTheDevicesValues()
    {
        QFETCH(QString, type);
        QFETCH(Tab::PageId, page);
        QFETCH(int, press);
        QFETCH(QStringList, writes);
        QFETCH(QStringList, absent);
        QFETCH(QStringList, sim);
        const QList<Request> sent = cleanRun(type, page, Press(press), true, sim);
        QVERIFY(m_cleanRan);
        for (const QString &w : absent) {
            const QList<Request> found = matching(sent, w);
            QVERIFY2(found.isEmpty(),
                     qPrintable(QStringLiteral("command %1 sent: %2")
                                    .arg(w, QString::fromLatin1(found.value(0).data.toHex()))));
        }
        for (const QString &w : writes) {
            const QList<Request> found = matching(sent, w);
            QVERIFY2(!found.isEmpty(), qPrintable(QStringLiteral("command %1 not sent").arg(w)));
            const QByteArray own = ownValue(w, Press(press));
            if (own.isEmpty())
                continue;
            for (const Request &r : found)
                QCOMPARE(r.data.toHex(), own.toHex());
        }
    }

    // A family's first reads of a button are cut short, the others refused.
    static void failedReadRows(const Filter &take)
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<Tab::PageId>("page");
        QTest::addColumn<int>("press");
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<QStringList>("absent");
        QTest::addColumn<QStringList>("sim");
        QSet<QString> cut;
        for (const Dependency &d : dependencies()) {
            if (!take(d) || d.reads.isEmpty() || d.reads.contains(Always))
                continue;
            const QString name = key(d);
            const bool first = !cut.contains(name);
            cut.insert(name);
            QStringList faults;
            for (int read : d.reads) {
                // Cut to one data byte, or to none where one byte is the whole answer (188).
                const QString shortened =
                    read == 188 ? QStringLiteral("short=0@%1") : QStringLiteral("short=1@%1");
                faults << (first ? shortened : QStringLiteral("error=64@%1")).arg(read);
            }
            // Every write of the button whose reads all failed here (another row's fields
            // may come from a part of these reads).
            QStringList absent;
            for (const Dependency &e : dependencies()) {
                if (key(e) != name || e.reads.isEmpty() || e.reads.contains(Always))
                    continue;
                if (std::all_of(e.reads.begin(), e.reads.end(),
                                [&](int read) { return d.reads.contains(read); })) {
                    for (const QString &w : e.writes) {
                        if (!absent.contains(w))
                            absent << w;
                    }
                }
            }
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(name, faults.join(QLatin1Char('+')))))
                << QString::fromLatin1(d.type) << d.page << int(d.press) << faults << absent << simOptions(d);
        }
    }
    // Each read refused (or cut short) in turn: the frames sent are those of the
    // nothing-refused run less the writes that carry its fields, and the message after
    // the action says why.
    void failedReadIsNotWritten()
    {
        QFETCH(QString, type);
        QFETCH(Tab::PageId, page);
        QFETCH(int, press);
        QFETCH(QStringList, faults);
        QFETCH(QStringList, absent);
        QFETCH(QStringList, sim);
        const QList<Request> clean = cleanRun(type, page, Press(press), false, sim);
        QVERIFY(m_cleanRan);
        QList<Request> expected;
        for (const Request &r : clean) {
            if (std::none_of(absent.begin(), absent.end(), [&](const QString &w) { return isWrite(r, w); }))
                expected << r;
        }
        const int before = messages().size();
        QList<Request> sent;
        QVERIFY(pressWithNoEdit(type, page, Press(press), faults, &sent, sim));
        const QStringList got = frames(sent), want = frames(expected);
        QVERIFY2(got == want,
                 qPrintable(QStringLiteral("sent [%1], expected [%2]")
                                .arg(got.join(QStringLiteral(", ")), want.join(QStringLiteral(", ")))));
        // Named by the engine's gate, or by the page that had no value to send.
        const QStringList said = messages().mid(before) + m_shown;
        bool named = false;
        for (const QString &m : said)
            named = named || m.contains(QStringLiteral("не прочитан с прибора")) ||
                    m.contains(QStringLiteral("Нет значения"));
        QVERIFY2(named, qPrintable(said.join(QLatin1Char('|'))));
    }

private:
    static QStringList simOptions(const Dependency &d)
    {
        return QString::fromLatin1(d.sim).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }

    static QString key(const Dependency &d)
    {
        return QStringLiteral("%1, %2").arg(QLatin1String(d.family), pageName(d.page)) +
               (d.press == Write ? QString() : QStringLiteral(", ") + pressName(d.press));
    }

    // The frames of the nothing-refused run of a button, run once per executable (again
    // when `fresh`: the nothing-refused case itself).
    QList<Request> cleanRun(const QString &type, Tab::PageId page, Press press, bool fresh,
                            const QStringList &sim)
    {
        const QString name =
            QStringLiteral("%1/%2/%3/%4").arg(type).arg(int(page)).arg(int(press)).arg(sim.join(' '));
        m_cleanRan = true;
        if (!fresh && m_clean.contains(name))
            return m_clean.value(name);
        QList<Request> sent;
        m_cleanRan = pressWithNoEdit(type, page, press, {}, &sent, sim);
        if (m_cleanRan)
            m_clean.insert(name, sent);
        return sent;
    }

    // Waits until that many passes of the engine have ended; what they queued for the
    // window is delivered.
    static bool passes(unsigned count)
    {
        const HartHandler *engine = HartHandler::instance();
        const unsigned start = engine->passesDone();
        const bool passed =
            TestSupport::waitFor([&] { return engine->passesDone() - start >= count; }, 60000);
        QCoreApplication::processEvents();
        return passed;
    }

    // A step of a procedure has begun (the page shows it), or the engine has served the
    // press without beginning it (a refused fix, a refused trim).
    static bool stepOrServed(const std::function<bool()> &begun)
    {
        const HartHandler *engine = HartHandler::instance();
        const unsigned start = engine->passesDone();
        TestSupport::waitFor([&] { return begun() || engine->passesDone() - start >= 3; }, 60000);
        QCoreApplication::processEvents();
        return begun();
    }

    static bool pressButton(HButton *b, const char *what)
    {
        if (!b || !b->isVisible() || !b->isEnabled()) {
            qWarning("button %s %s", what, !b ? "missing" : "not enabled");
            return false;
        }
        b->click();
        return true;
    }

    // Presses the button of that action as the user does; false when the page lacks it.
    bool act(const QString &type, Tab::PageId page, Press press, DialogAnswers &dialogs)
    {
        auto *current =
            dynamic_cast<TabHartTrimCurrent *>(TabHandler::instance()->page(Tab::PageTrimCurrent));
        auto *sensor = dynamic_cast<TabHartTrimSensor *>(TabHandler::instance()->page(Tab::PageTrimSensor));
        switch (press) {
        case Write:
            // The sensor page of the PX 0612/M3-H asks for the service password (hart-sim's
            // is 0). The Deltabar S asks what to write.
            if (page == Tab::PageTrimSensor && type == QStringLiteral("E4D5"))
                dialogs.add(DialogAnswers::enterInt(0));
            if (page == Tab::PageConfiguration && type == QStringLiteral("1117"))
                dialogs.add(DialogAnswers::chooseItem(QStringLiteral("Запись Всех Пар-ов")));
            return pressButton(writeButton(page), "write");
        case WriteMin:
            dialogs.add(DialogAnswers::chooseItem(QStringLiteral("Запись только Min диапазон")));
            return pressButton(writeButton(page), "write");
        case Fix4:
            if (!current || current->fixedValueButtons().isEmpty())
                return false;
            current->fixedValueButtons().first()->click();
            return pressButton(current->fixButton(), "fix");
        case Trim4:
        case Trim20: {
            if (!current)
                return false;
            const bool low = press == Trim4;
            HButton *adjust = low ? current->adjust4maButton() : current->adjust20maButton();
            // The actual value typed, not measured.
            if (!typeInto(page, current->dataSource, 1) || !pressButton(adjust, "trim start"))
                return false;
            const uchar step = low ? TabHartTrimCurrent::Trim4ma : TabHartTrimCurrent::Trim20ma;
            if (!stepOrServed([&] { return current->trimState() == step; }))
                return true;
            // In the output's own unit.
            const bool volts = HartHandler::instance()->analogOutput().volts();
            const float typed = volts ? (low ? TypedAtLowV : TypedAtHighV) : (low ? TypedAt4mA : TypedAt20mA);
            if (!typeInto(page, low ? current->actual4mA : current->actual20mA, typed) ||
                !pressButton(adjust, "trim"))
                return false;
            return TestSupport::waitFor([&] { return current->trimState() == TabHartTrimCurrent::Idle; },
                                        60000);
        }
        case ClearFix:
            return pressButton(current ? current->clearFixButton() : nullptr, "fixed output reset");
        case Cancel4: {
            if (!current || !typeInto(page, current->dataSource, 1) ||
                !pressButton(current->adjust4maButton(), "trim start"))
                return false;
            if (!stepOrServed([&] { return current->trimState() == TabHartTrimCurrent::Trim4ma; }))
                return true;
            return pressButton(current->break4maButton(), "trim cancel") &&
                   TestSupport::waitFor([&] { return current->trimState() == TabHartTrimCurrent::Idle; },
                                        60000);
        }
        case Namur:
            return pressButton(current ? current->namurButton() : nullptr, "NAMUR");
        case TestRelay:
            dialogs.add(DialogAnswers::chooseItem(QStringLiteral("Включить")));
            return pressButton(current ? current->testRelayButton() : nullptr, "relay test") &&
                   TestSupport::waitFor([&] { return dialogs.done(); }, 20000);
        case ClearTrims:
            return pressButton(current ? current->clearTrimsButton() : nullptr, "trims clear");
        case ZeroTrim:
        case SpanTrim: {
            if (!sensor)
                return false;
            const bool zero = press == ZeroTrim;
            HButton *trim = zero ? sensor->zeroTrimButton() : sensor->spanTrimButton();
            // Armed, the page asks for the lower or upper end of the range.
            const QString ask = zero ? QStringLiteral("нижнему пределу") : QStringLiteral("верхнему пределу");
            if (!pressButton(trim, "trim arm"))
                return false;
            if (!stepOrServed([&] { return sensor->instructionLabel()->text().contains(ask); }))
                return true;
            return typeInto(page, sensor->actualValue, zero ? TypedZero : TypedSpan) &&
                   pressButton(trim, "trim");
        }
        case TwoPoint: {
            if (!sensor)
                return false;
            HButton *trim = sensor->twoPointTrimButton();
            if (!pressButton(trim, "two-point start"))
                return false;
            if (!stepOrServed([&] { return trim->text() == QStringLiteral("Подстройка Нижней точки"); }))
                return true;
            if (!typeInto(page, sensor->lowerTrimPoint, TypedZero) || !pressButton(trim, "lower point"))
                return false;
            // The upper point is asked once the lower has been trimmed.
            if (!passes(3) ||
                !stepOrServed([&] { return trim->text() == QStringLiteral("Подстройка Верхней точки"); }))
                return true;
            return typeInto(page, sensor->upperTrimPoint, TypedSpan) && pressButton(trim, "upper point");
        }
        case SpTrim:
            dialogs.add(DialogAnswers::chooseItem(QStringLiteral("В автом режиме Нижняя точка")));
            return pressButton(sensor ? sensor->spTrimButton() : nullptr, "SP trim") &&
                   TestSupport::waitFor([&] { return dialogs.done(); }, 20000);
        case SetZero:
            return pressButton(sensor ? sensor->setZeroButton() : nullptr, "set zero");
        case SpTrimClear:
            return pressButton(sensor ? sensor->spTrimClearButton() : nullptr, "SP trim clear");
        }
        return false;
    }

    Rig m_rig;
    QStringList m_shown;
    QMap<QString, QList<Request>> m_clean;
    bool m_cleanRan = false;
};

} // namespace WritesGiven
