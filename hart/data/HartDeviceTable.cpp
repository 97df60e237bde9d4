// Generated from the device tables; edit the data, not the layout.
#include "hart/data/HartDictionary.h"

namespace NavuHart {
namespace HartDictionary {

// The position in this array ties an id to its text: deviceIds[i] belongs with deviceNames[i], so
// an insertion, removal or swap has to be made at the same index in both. For example, 0xE0CA at
// index 3 pairs with "Torvel DAV-10H". Indices 0 to 20 hold a group out of numeric order, and only
// from 0x0304 at index 21 do the values run upward, so a binary search over the whole array would
// miss entries; scan it linearly. The int element keeps ids above 0x7FFF positive, for example
// 0xE199 is 57753, where a signed 16-bit type would turn them negative.
const int deviceIds[deviceCount] = {
    0xE199, 0xE19A, 0xE19B, 0xE0CA, 0xE0CB, 0xE0CC, 0xE0E7, 0xE0E8, 0xE1F1, 0xE1F2, 0xE30D, 0xE30E, 0xE30F,
    0xE319, 0xE330, 0xE331, 0xE332, 0xE47A, 0xE4B8, 0xE4D5, 0xE4C2, 0x0304, 0x0A01, 0x0A02, 0x0A03, 0x0A04,
    0x0D14, 0x0D15, 0x0D28, 0x0D29, 0x0E01, 0x1103, 0x1104, 0x1105, 0x1106, 0x1107, 0x1108, 0x1109, 0x110A,
    0x110B, 0x110C, 0x110D, 0x110E, 0x110F, 0x1110, 0x1111, 0x1112, 0x1113, 0x1114, 0x1117, 0x1118, 0x1119,
    0x111A, 0x111B, 0x111D, 0x111E, 0x111F, 0x1120, 0x1121, 0x1122, 0x1123, 0x1124, 0x1127, 0x1128, 0x1132,
    0x1133, 0x1134, 0x1135, 0x1136, 0x1137, 0x1139, 0x1140, 0x1141, 0x1142, 0x1143, 0x1144, 0x1145, 0x1146,
    0x1148, 0x1149, 0x1150, 0x1151, 0x1152, 0x1153, 0x1156, 0x1157, 0x1158, 0x1159, 0x115A, 0x1161, 0x1162,
    0x1164, 0x1165, 0x1178, 0x1179, 0x117C, 0x118C, 0x118D, 0x118E, 0x119C, 0x119D, 0x11B5, 0x11B6, 0x11C8,
    0x11C9, 0x11CA, 0x11CB, 0x11CC, 0x11F0, 0x11F1, 0x1207, 0x1208, 0x120E, 0x120F, 0x1219, 0x121A, 0x1242,
    0x1250, 0x1251, 0x1252, 0x1253, 0x1254, 0x1255, 0x1256, 0x1257, 0x1258, 0x1259, 0x1300, 0x1303, 0x1304,
    0x1305, 0x1308, 0x130A, 0x1401, 0x1402, 0x1403, 0x1404, 0x1405, 0x1407, 0x1408, 0x1409, 0x140A, 0x141D,
    0x141E, 0x1428, 0x1429, 0x142E, 0x142F, 0x1430, 0x1433, 0x1434, 0x1435, 0x1436, 0x1438, 0x147D, 0x1501,
    0x1502, 0x1581, 0x1603, 0x1604, 0x1605, 0x1606, 0x1608, 0x1640, 0x1641, 0x1685, 0x1687, 0x1701, 0x1702,
    0x1703, 0x1704, 0x1705, 0x1706, 0x1707, 0x1708, 0x1709, 0x1720, 0x1729, 0x1750, 0x1751, 0x1754, 0x1755,
    0x1756, 0x1757, 0x1908, 0x1909, 0x190A, 0x190B, 0x190F, 0x1A01, 0x1A02, 0x1A03, 0x1A04, 0x1A05, 0x1A08,
    0x1A09, 0x1A0A, 0x1A0B, 0x1A0C, 0x1A0D, 0x1A0F, 0x1A10, 0x1A18, 0x1A1A, 0x1A1B, 0x1A1C, 0x1A1D, 0x1A1E,
    0x1A1F, 0x1A21, 0x1A23, 0x1A24, 0x1A25, 0x1A26, 0x1A27, 0x1A29, 0x1A2A, 0x1A30, 0x1A31, 0x1A32, 0x1A33,
    0x1A34, 0x1A63, 0x1A89, 0x1A8A, 0x1A8C, 0x1A8D, 0x1A8E, 0x1A99, 0x1A9B, 0x1A9C, 0x1A9D, 0x1A9E, 0x1D01,
    0x1D02, 0x1D03, 0x1F07, 0x1F14, 0x1F15, 0x1F1E, 0x1F24, 0x1F25, 0x1F26, 0x1F27, 0x1F29, 0x1F2A, 0x1F34,
    0x1F3A, 0x1F41, 0x2001, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2101, 0x2102, 0x2103, 0x2105, 0x2106,
    0x2108, 0x2109, 0x210A, 0x210B, 0x210C, 0x210D, 0x2502, 0x2503, 0x2504, 0x2505, 0x2506, 0x2513, 0x2601,
    0x2602, 0x2603, 0x2604, 0x2605, 0x2606, 0x2607, 0x2608, 0x2609, 0x260A, 0x260B, 0x260C, 0x260D, 0x260E,
    0x260F, 0x2610, 0x2611, 0x2612, 0x2613, 0x2614, 0x2615, 0x2616, 0x2617, 0x2618, 0x2619, 0x261A, 0x261B,
    0x261C, 0x261D, 0x261E, 0x261F, 0x2620, 0x2621, 0x2622, 0x2623, 0x2624, 0x2625, 0x2626, 0x2627, 0x2628,
    0x2629, 0x262A, 0x262D, 0x262F, 0x2636, 0x2637, 0x2638, 0x263A, 0x263B, 0x263C, 0x2640, 0x2641, 0x2642,
    0x2643, 0x2644, 0x2645, 0x2647, 0x2649, 0x264A, 0x264B, 0x264E, 0x264F, 0x2650, 0x2651, 0x2653, 0x2655,
    0x2656, 0x2657, 0x2658, 0x2659, 0x265A, 0x265D, 0x265E, 0x2662, 0x2664, 0x266A, 0x266B, 0x266D, 0x2680,
    0x2700, 0x2801, 0x2A01, 0x2A02, 0x2A03, 0x2A04, 0x2A05, 0x2A06, 0x2A07, 0x2A0A, 0x2A0B, 0x2A0C, 0x2A0D,
    0x2A0F, 0x2A10, 0x2A12, 0x2A13, 0x2A15, 0x2A16, 0x2A17, 0x2A18, 0x2A19, 0x2A1A, 0x2A1D, 0x2A1F, 0x2A20,
    0x2A22, 0x2A23, 0x2A24, 0x2A34, 0x2C02, 0x2C03, 0x2C04, 0x2C05, 0x2C06, 0x2C07, 0x2C08, 0x2C09, 0x2C0A,
    0x2E06, 0x2E07, 0x2E0A, 0x2E0B, 0x2E0C, 0x2E0D, 0x2E0E, 0x2E0F, 0x2E10, 0x2E14, 0x2E15, 0x2E16, 0x2E17,
    0x2E18, 0x2E19, 0x2E1A, 0x2E1B, 0x2E1C, 0x2E1D, 0x2E1E, 0x2E1F, 0x2E20, 0x2E21, 0x2E2B, 0x2E3A, 0x2E50,
    0x2E51, 0x2E52, 0x2E53, 0x2E55, 0x2E56, 0x2F01, 0x2F3C, 0x2F3D, 0x2F3E, 0x2F3F, 0x2F40, 0x3001, 0x3002,
    0x3003, 0x3004, 0x3005, 0x3006, 0x3007, 0x3008, 0x3009, 0x3201, 0x3202, 0x322E, 0x3601, 0x3602, 0x3603,
    0x3604, 0x3605, 0x3608, 0x360C, 0x360D, 0x360E, 0x360F, 0x3610, 0x3614, 0x3701, 0x3702, 0x3703, 0x3704,
    0x3705, 0x3706, 0x3707, 0x3708, 0x370A, 0x370B, 0x370C, 0x370D, 0x3714, 0x3715, 0x3716, 0x3718, 0x3727,
    0x3728, 0x372B, 0x372C, 0x372D, 0x373C, 0x3740, 0x3741, 0x3742, 0x3750, 0x3751, 0x3752, 0x3753, 0x3754,
    0x3757, 0x3758, 0x3759, 0x375A, 0x375B, 0x375C, 0x3B13, 0x3B14, 0x3B15, 0x3B21, 0x3B29, 0x3B2A, 0x3B2B,
    0x3B2C, 0x3B2D, 0x3B2E, 0x3B2F, 0x3B30, 0x3B31, 0x3C01, 0x3D01, 0x3E01, 0x3E02, 0x3E03, 0x3E04, 0x3E05,
    0x3E06, 0x3E09, 0x3E0A, 0x3F01, 0x3F02, 0x3F03, 0x3F04, 0x3F05, 0x3F06, 0x4015, 0x4022, 0x42EE, 0x42EF,
    0x42F9, 0x43EE, 0x45C4, 0x45C5, 0x45C6, 0x45C7, 0x45C8, 0x45C9, 0x45CA, 0x45CB, 0x45CC, 0x45CD, 0x45CE,
    0x45CF, 0x45D1, 0x45D2, 0x45D3, 0x45D4, 0x45D5, 0x45D6, 0x45D7, 0x45D9, 0x45DB, 0x45DD, 0x45E2, 0x45E3,
    0x45E4, 0x45E5, 0x45E6, 0x45E7, 0x45E8, 0x45E9, 0x45EA, 0x45EB, 0x45EC, 0x45ED, 0x45EE, 0x45EF, 0x45F0,
    0x45F2, 0x45F3, 0x45F4, 0x45F5, 0x45F6, 0x45F7, 0x45F8, 0x45F9, 0x47E9, 0x47EC, 0x47EF, 0x4901, 0x49EB,
    0x49EC, 0x49ED, 0x49EE, 0x4D01, 0x4D02, 0x4D03, 0x4D04, 0x4E02, 0x4EEB, 0x4FED, 0x4FEF, 0x5067, 0x5072,
    0x5073, 0x5076, 0x5077, 0x5078, 0x507A, 0x507B, 0x507E, 0x507F, 0x5098, 0x50AA, 0x50AB, 0x50BA, 0x50C2,
    0x50CB, 0x52E9, 0x52EB, 0x52ED, 0x52F7, 0x54F8, 0x54F9, 0x55DE, 0x56E0, 0x56E1, 0x56E2, 0x56E3, 0x56E4,
    0x56E5, 0x56E6, 0x56E7, 0x56E8, 0x56E9, 0x56EA, 0x56EB, 0x56EC, 0x56ED, 0x56EE, 0x56EF, 0x57D5, 0x57D9,
    0x57DE, 0x57E4, 0x57E5, 0x57EB, 0x57EE, 0x57EF, 0x58C8, 0x58C9, 0x58CA, 0x58CC, 0x58CD, 0x58CE, 0x58CF,
    0x58D1, 0x58D3, 0x58D4, 0x58D6, 0x58D8, 0x5AC8, 0x5BEA, 0x5BEB, 0x5BEF, 0x5CC8, 0x5D01, 0x5DDF, 0x5DE0,
    0x5DE1, 0x5DE2, 0x5DE3, 0x5DE4, 0x5DE5, 0x5DE6, 0x5DE7, 0x5DE8, 0x5DE9, 0x5DEA, 0x5DEB, 0x5DEC, 0x5DED,
    0x5DEE, 0x5DEF, 0x5EEE, 0x5EEF, 0x60ED, 0x60EE, 0x60EF, 0x61E0, 0x61E1, 0x61E2, 0x61E3, 0x61E4, 0x61E5,
    0x61E6, 0x61E7, 0x61E8, 0x61E9, 0x61EA, 0x61EB, 0x62C4, 0x62C5, 0x62C6, 0x62C7, 0x62C8, 0x62C9, 0x62CA,
    0x62CB, 0x62CC, 0x62CD, 0x62CE, 0x62CF, 0x62D0, 0x62D1, 0x62D2, 0x62D3, 0x62D4, 0x62D5, 0x62D6, 0x62D7,
    0x62D8, 0x62D9, 0x62D9, 0x62DB, 0x62DC, 0x62DE, 0x62DF, 0x62E1, 0x62E2, 0x63ED, 0x6464, 0x6465, 0x646E,
    0x646F, 0x6470, 0x647B, 0x6484, 0x6564, 0x6565, 0x65C8, 0x65C9, 0x65CA, 0x65CB, 0x65CD, 0x65CE, 0x65CF,
    0x66EF, 0x67E0, 0x67E1, 0x6801, 0x680A, 0x68EF, 0x6BEB, 0x6BEC, 0x6BEE, 0x6BEF, 0x6CEB, 0x6CEC, 0x6CED,
    0x6CEE, 0x6CEF, 0x6DDF, 0x6DEA, 0x6DEB, 0x6DEE, 0x6DEF, 0x6EDD, 0x71EE, 0x72DE, 0x72DF, 0x72E0, 0x74EF,
    0x75EF, 0x78EF, 0x79EF, 0x7CEE, 0x7CEF, 0x7EE0, 0x7EE1, 0x7F3C, 0x7FE0, 0x7FEC, 0x7FEF, 0x8003, 0x817F,
    0x8260, 0x8261, 0x8262, 0x8263, 0x8265, 0x8267, 0x827B, 0x827F, 0x837D, 0x837E, 0x83EF, 0x84EF, 0x857F,
    0x8661, 0x8667, 0x866B, 0x8675, 0x8701, 0x89EF, 0x8C88, 0x8C89, 0x8C8A, 0x8D01, 0x8D7F, 0x8E74, 0x8E75,
    0x8E76, 0x8E77, 0x8E78, 0x8E79, 0x8E7A, 0x8E7B, 0x8E7C, 0x8E7D, 0x8F75, 0x8F76, 0x8F77, 0x8F78, 0x8F79,
    0x8F7A, 0x8F7B, 0x8F7C, 0x8F7E, 0x8F7F, 0x907D, 0x907E, 0x907F, 0x91EF, 0x927F, 0x937A, 0x937B, 0x937C,
    0x9977, 0x9979, 0x997B, 0x997C, 0x997D, 0x997E, 0x997F, 0x9A7F, 0x9BD3, 0x9C01, 0x9D70, 0x9D77, 0x9E01,
    0x9E02, 0x9E03, 0x9E04, 0x9E05, 0x9E06, 0x9E07, 0x9F7F, 0xA002, 0xA0ED, 0xA17C, 0xA17D, 0xA17E, 0xA17F,
    0xA2EF, 0xA678, 0xA67F, 0xA92E, 0xA934, 0xAB01, 0xAD00, 0xAD01, 0xAE7A, 0xAE7B, 0xAE7E, 0xAE7F, 0xAE9F,
    0xB001, 0xB002, 0xB003, 0xB004, 0xB010, 0xB011, 0xB27F, 0xB401, 0xB402, 0xB403, 0xB404, 0xB405, 0xB407,
    0xB409, 0xB57F, 0xB580, 0xB581, 0xB67F, 0xB77D, 0xB77E, 0xB97F, 0xBC7A, 0xBC7B, 0xBD01, 0xBD02, 0xBE7E,
    0xBE7F, 0xBF7C, 0xC0EF, 0xC101, 0xC128, 0xC221, 0xC374, 0xC401, 0xC580, 0xC581, 0xC680, 0xC780, 0xC781,
    0xC782, 0xCA80, 0xCA81, 0xCA82, 0xCC80, 0xCC81, 0xCE80, 0xCF80, 0xCF81, 0xD280, 0xD281, 0xD282, 0xD380,
    0xD381, 0xD382, 0xD383, 0xD480, 0xD482, 0xD485, 0xD486, 0xD580, 0xD581, 0xD582, 0xD583, 0xD584, 0xD586,
    0xD587, 0xD588, 0xD589, 0xD58A, 0xD58B, 0xD58C, 0xD58D, 0xD58E, 0xD58F, 0xD590, 0xD591, 0xD5AF, 0xD980,
    0xDB80, 0xDB81, 0xDF80, 0xDF81, 0xDF82, 0xDF83, 0xDF84, 0xDF85, 0xDF87, 0xDF88, 0xDF89, 0xDF90, 0xDF95,
    0xE080, 0xE081, 0xE082, 0xE083, 0xE084, 0xE085, 0xE086, 0xE087, 0xE088, 0xE089, 0xE08A, 0xE08B, 0xE08C,
    0xE08D, 0xE08E, 0xE08F, 0xE090, 0xE091, 0xE092, 0xE093, 0xE094, 0xE095, 0xE096, 0xE097, 0xE098, 0xE099,
    0xE09A, 0xE09B, 0xE09C, 0xE09D, 0xE09E, 0xE09F, 0xE0A1, 0xE0A2, 0xE0A3, 0xE0A4, 0xE0A5, 0xE0A6, 0xE0A7,
    0xE0A8, 0xE0A9, 0xE0AA, 0xE0AB, 0xE0AC, 0xE0AD, 0xE0AE, 0xE0AF, 0xE0B0, 0xE0B1, 0xE0B2, 0xE0B3, 0xE0B4,
    0xE0B5,
};

// Entries are matched by position alone; the index and id after each one are plain comments that
// the compiler never checks, so they need renumbering by hand after an insertion. A list shorter
// than deviceCount still compiles and leaves empty strings at the end, while a longer one is
// rejected. Names are not unique: "FMP4x" stands at 46 and 57, so a name cannot be turned back
// into one id. Index 17 contains Cyrillic letters, which fromUtf8 decodes correctly only if the
// literal's bytes are UTF-8. These strings are built during static initialization, so static
// constructors in other source files must not rely on them.
const QString deviceNames[deviceCount] = {
    QString::fromUtf8("PXM 0613/M0-H"),                                       // 0: 0xE199
    QString::fromUtf8("KRT 0612/M1-H"),                                       // 1: 0xE19A
    QString::fromUtf8("KRT 0612/M2-H"),                                       // 2: 0xE19B
    QString::fromUtf8("Torvel DAV-10H"),                                      // 3: 0xE0CA
    QString::fromUtf8("Torvel DAV-20H"),                                      // 4: 0xE0CB
    QString::fromUtf8("Torvel DAV-30H"),                                      // 5: 0xE0CC
    QString::fromUtf8("Torvel Beryl-22"),                                     // 6: 0xE0E7
    QString::fromUtf8("Torvel-100"),                                          // 7: 0xE0E8
    QString::fromUtf8("Torvel DAV-10SH"),                                     // 8: 0xE1F1
    QString::fromUtf8("Torvel DAV-10SH-I"),                                   // 9: 0xE1F2
    QString::fromUtf8("VEYA TM-Ex"),                                          // 10: 0xE30D
    QString::fromUtf8("PX 0612/M1-H"),                                        // 11: 0xE30E
    QString::fromUtf8("PX 0612/M2-H"),                                        // 12: 0xE30F
    QString::fromUtf8("PXM 0614/M2-H"),                                       // 13: 0xE319
    QString::fromUtf8("DAV-30M"),                                             // 14: 0xE330
    QString::fromUtf8("VEYA TM1-Ex"),                                         // 15: 0xE331
    QString::fromUtf8("VEYA TM-2Ex"),                                         // 16: 0xE332
    QString::fromUtf8("СК 0612-ВТ"),                                          // 17: 0xE47A
    QString::fromUtf8("QEX"),                                                 // 18: 0xE4B8
    QString::fromUtf8("PX 0612/M3-H"),                                        // 19: 0xE4D5
    QString::fromUtf8("QJ"),                                                  // 20: 0xE4C2
    QString::fromUtf8("NEWTHERMOX"),                                          // 21: 0x0304
    QString::fromUtf8("TRI20"),                                               // 22: 0x0A01
    QString::fromUtf8("38XXVA"),                                              // 23: 0x0A02
    QString::fromUtf8("99XXOVAL"),                                            // 24: 0x0A03
    QString::fromUtf8("QUANTIM"),                                             // 25: 0x0A04
    QString::fromUtf8("3400 Gas USM"),                                        // 26: 0x0D14
    QString::fromUtf8("3410 Gas USM"),                                        // 27: 0x0D15
    QString::fromUtf8("3800 Liquid USM"),                                     // 28: 0x0D28
    QString::fromUtf8("3810 Liquid USM"),                                     // 29: 0x0D29
    QString::fromUtf8("HT"),                                                  // 30: 0x0E01
    QString::fromUtf8("FMU860"),                                              // 31: 0x1103
    QString::fromUtf8("FMU861"),                                              // 32: 0x1104
    QString::fromUtf8("FMU862"),                                              // 33: 0x1105
    QString::fromUtf8("FMR130/Micropilot"),                                   // 34: 0x1106
    QString::fromUtf8("CERABS /Cerabar S"),                                   // 35: 0x1107
    QString::fromUtf8("FEC12"),                                               // 36: 0x1108
    QString::fromUtf8("DELTBS/Deltabar S"),                                   // 37: 0x1109
    QString::fromUtf8("FMU231/FMU13x"),                                       // 38: 0x110A
    QString::fromUtf8("DELTAPS/ Deltapilot"),                                 // 39: 0x110B
    QString::fromUtf8("FMR23x"),                                              // 40: 0x110C
    QString::fromUtf8("FMP200"),                                              // 41: 0x110D
    QString::fromUtf8("Cerabar M"),                                           // 42: 0x110E
    QString::fromUtf8("FMR2xx"),                                              // 43: 0x110F
    QString::fromUtf8("FMR53x"),                                              // 44: 0x1110
    QString::fromUtf8("FMU4x"),                                               // 45: 0x1111
    QString::fromUtf8("FMP4x"),                                               // 46: 0x1112
    QString::fromUtf8("FMG60"),                                               // 47: 0x1113
    QString::fromUtf8("NRF590"),                                              // 48: 0x1114
    QString::fromUtf8("DeltabarS"),                                           // 49: 0x1117
    QString::fromUtf8("CerabarS"),                                            // 50: 0x1118
    QString::fromUtf8("Cerabar M 5x"),                                        // 51: 0x1119
    QString::fromUtf8("DeltapilotS"),                                         // 52: 0x111A
    QString::fromUtf8("FMU9x"),                                               // 53: 0x111B
    QString::fromUtf8("FMI5x"),                                               // 54: 0x111D
    QString::fromUtf8("FMR25x"),                                              // 55: 0x111E
    QString::fromUtf8("FMR54x"),                                              // 56: 0x111F
    QString::fromUtf8("FMP4x"),                                               // 57: 0x1120
    QString::fromUtf8("Deltabar M 5x"),                                       // 58: 0x1121
    QString::fromUtf8("Levelflex FMP5x"),                                     // 59: 0x1122
    QString::fromUtf8("Deltapilot M 5x"),                                     // 60: 0x1123
    QString::fromUtf8("Waterpilot 2x"),                                       // 61: 0x1124
    QString::fromUtf8("Deltabar FMD71x"),                                     // 62: 0x1127
    QString::fromUtf8("Micropilot FMR5x"),                                    // 63: 0x1128
    QString::fromUtf8("PROMAG33"),                                            // 64: 0x1132
    QString::fromUtf8("PROWIRL70"),                                           // 65: 0x1133
    QString::fromUtf8("PROMASS63"),                                           // 66: 0x1134
    QString::fromUtf8("PROMAG39"),                                            // 67: 0x1135
    QString::fromUtf8("PROMAG35S"),                                           // 68: 0x1136
    QString::fromUtf8("PROWIRL77"),                                           // 69: 0x1137
    QString::fromUtf8("PROMASS60"),                                           // 70: 0x1139
    QString::fromUtf8("PROSON F"),                                            // 71: 0x1140
    QString::fromUtf8("PROMAG50"),                                            // 72: 0x1141
    QString::fromUtf8("PROMAG53"),                                            // 73: 0x1142
    QString::fromUtf8("PROMAG51"),                                            // 74: 0x1143
    QString::fromUtf8("PROMAG55"),                                            // 75: 0x1144
    QString::fromUtf8("PROMAG10"),                                            // 76: 0x1145
    QString::fromUtf8("PROMAG23"),                                            // 77: 0x1146
    QString::fromUtf8("PROMAG 200"),                                          // 78: 0x1148
    QString::fromUtf8("Cubemass DCI"),                                        // 79: 0x1149
    QString::fromUtf8("PROMASS80"),                                           // 80: 0x1150
    QString::fromUtf8("PROMASS83"),                                           // 81: 0x1151
    QString::fromUtf8("PROMASS84"),                                           // 82: 0x1152
    QString::fromUtf8("PROMASS40"),                                           // 83: 0x1153
    QString::fromUtf8("PROWIRL72"),                                           // 84: 0x1156
    QString::fromUtf8("PROWIRL73"),                                           // 85: 0x1157
    QString::fromUtf8("P_FLOW90"),                                            // 86: 0x1158
    QString::fromUtf8("P_FLOW93"),                                            // 87: 0x1159
    QString::fromUtf8("Prosonic Flow B 200"),                                 // 88: 0x115A
    QString::fromUtf8("P_FLOW92"),                                            // 89: 0x1161
    QString::fromUtf8("P_FLOW91"),                                            // 90: 0x1162
    QString::fromUtf8("AT70"),                                                // 91: 0x1164
    QString::fromUtf8("T-MASS65"),                                            // 92: 0x1165
    QString::fromUtf8("TMD832"),                                              // 93: 0x1178
    QString::fromUtf8("TMD833"),                                              // 94: 0x1179
    QString::fromUtf8("TMD842"),                                              // 95: 0x117C
    QString::fromUtf8("MyPro Ph"),                                            // 96: 0x118C
    QString::fromUtf8("MyPro LFC"),                                           // 97: 0x118D
    QString::fromUtf8("MyPro LFI"),                                           // 98: 0x118E
    QString::fromUtf8("Liquiline CM44x"),                                     // 99: 0x119C
    QString::fromUtf8("Liquistation CSFxx"),                                  // 100: 0x119D
    QString::fromUtf8("NMT530"),                                              // 101: 0x11B5
    QString::fromUtf8("NMS530"),                                              // 102: 0x11B6
    QString::fromUtf8("TMT182"),                                              // 103: 0x11C8
    QString::fromUtf8("TMT122"),                                              // 104: 0x11C9
    QString::fromUtf8("TMT162"),                                              // 105: 0x11CA
    QString::fromUtf8("TMT142"),                                              // 106: 0x11CB
    QString::fromUtf8("TMT82"),                                               // 107: 0x11CC
    QString::fromUtf8("SWA70"),                                               // 108: 0x11F0
    QString::fromUtf8("SWG70"),                                               // 109: 0x11F1
    QString::fromUtf8("50XM2000"),                                            // 110: 0x1207
    QString::fromUtf8("50XE4000"),                                            // 111: 0x1208
    QString::fromUtf8("50VT1000"),                                            // 112: 0x120E
    QString::fromUtf8("50VM1000"),                                            // 113: 0x120F
    QString::fromUtf8("5XM1000"),                                             // 114: 0x1219
    QString::fromUtf8("50SM1000"),                                            // 115: 0x121A
    QString::fromUtf8("PTH"),                                                 // 116: 0x1242
    QString::fromUtf8("TB82PH Ph"),                                           // 117: 0x1250
    QString::fromUtf8("TB82PH ORP"),                                          // 118: 0x1251
    QString::fromUtf8("TB82PH Pion"),                                         // 119: 0x1252
    QString::fromUtf8("TB82PH Iconc"),                                        // 120: 0x1253
    QString::fromUtf8("TB82EC COND"),                                         // 121: 0x1254
    QString::fromUtf8("TB82EC CONC"),                                         // 122: 0x1255
    QString::fromUtf8("TB82TE COND"),                                         // 123: 0x1256
    QString::fromUtf8("TB82TE CONC"),                                         // 124: 0x1257
    QString::fromUtf8("TB82TC COND"),                                         // 125: 0x1258
    QString::fromUtf8("TB82TC CONC"),                                         // 126: 0x1259
    QString::fromUtf8("Position Xmitter"),                                    // 127: 0x1300
    QString::fromUtf8("DVC6000"),                                             // 128: 0x1303
    QString::fromUtf8("DLC3010"),                                             // 129: 0x1304
    QString::fromUtf8("DVC2000"),                                             // 130: 0x1305
    QString::fromUtf8("4320 Position Monitor"),                               // 131: 0x1308
    QString::fromUtf8("DVC6200 SIS"),                                         // 132: 0x130A
    QString::fromUtf8("MAG2"),                                                // 133: 0x1401
    QString::fromUtf8("IASPT Premium 2"),                                     // 134: 0x1402
    QString::fromUtf8("876 CR"),                                              // 135: 0x1403
    QString::fromUtf8("876 EC"),                                              // 136: 0x1404
    QString::fromUtf8("876 pH"),                                              // 137: 0x1405
    QString::fromUtf8("RTT30"),                                               // 138: 0x1407
    QString::fromUtf8("ECS Pressure"),                                        // 139: 0x1408
    QString::fromUtf8("CFT51"),                                               // 140: 0x1409
    QString::fromUtf8("RTT80"),                                               // 141: 0x140A
    QString::fromUtf8("IMV31"),                                               // 142: 0x141D
    QString::fromUtf8("Vortex 84"),                                           // 143: 0x141E
    QString::fromUtf8("IMT96"),                                               // 144: 0x1428
    QString::fromUtf8("IMT25"),                                               // 145: 0x1429
    QString::fromUtf8("I/A Pressure"),                                        // 146: 0x142E
    QString::fromUtf8("IMV 25/30"),                                           // 147: 0x142F
    QString::fromUtf8("875PH"),                                               // 148: 0x1430
    QString::fromUtf8("ITVORTEX"),                                            // 149: 0x1433
    QString::fromUtf8("CFT50"),                                               // 150: 0x1434
    QString::fromUtf8("875CR"),                                               // 151: 0x1435
    QString::fromUtf8("875EC"),                                               // 152: 0x1436
    QString::fromUtf8("RTT15"),                                               // 153: 0x1438
    QString::fromUtf8("CFT30x"),                                              // 154: 0x147D
    QString::fromUtf8("FCX-A/C"),                                             // 155: 0x1501
    QString::fromUtf8("FCX-A2/C2"),                                           // 156: 0x1502
    QString::fromUtf8("FRC"),                                                 // 157: 0x1581
    QString::fromUtf8("TEU 471"),                                             // 158: 0x1603
    QString::fromUtf8("TEU 421"),                                             // 159: 0x1604
    QString::fromUtf8("TEU 211"),                                             // 160: 0x1605
    QString::fromUtf8("TS 11"),                                               // 161: 0x1606
    QString::fromUtf8("TH 02"),                                               // 162: 0x1608
    QString::fromUtf8("TZID"),                                                // 163: 0x1640
    QString::fromUtf8("TZIDC"),                                               // 164: 0x1641
    QString::fromUtf8("AS800"),                                               // 165: 0x1685
    QString::fromUtf8("Contrac"),                                             // 166: 0x1687
    QString::fromUtf8("ST3000"),                                              // 167: 0x1701
    QString::fromUtf8("STT25T"),                                              // 168: 0x1702
    QString::fromUtf8("HWFLOW/Mage W Plus"),                                  // 169: 0x1703
    QString::fromUtf8("STT25H"),                                              // 170: 0x1704
    QString::fromUtf8("HERCULINE"),                                           // 171: 0x1705
    QString::fromUtf8("SmartCET"),                                            // 172: 0x1706
    QString::fromUtf8("STT17H"),                                              // 173: 0x1707
    QString::fromUtf8("ST2500"),                                              // 174: 0x1708
    QString::fromUtf8("STT25S"),                                              // 175: 0x1709
    QString::fromUtf8("SmartLine ST 800"),                                    // 176: 0x1720
    QString::fromUtf8("XNX"),                                                 // 177: 0x1729
    QString::fromUtf8("TWM9000"),                                             // 178: 0x1750
    QString::fromUtf8("TWC9000"),                                             // 179: 0x1751
    QString::fromUtf8("TWV9000"),                                             // 180: 0x1754
    QString::fromUtf8("TWM1000"),                                             // 181: 0x1755
    QString::fromUtf8("SmartLine Radar"),                                     // 182: 0x1756
    QString::fromUtf8("SmartLine TDR"),                                       // 183: 0x1757
    QString::fromUtf8("4050"),                                                // 184: 0x1908
    QString::fromUtf8("3680 Dens"),                                           // 185: 0x1909
    QString::fromUtf8("4790"),                                                // 186: 0x190A
    QString::fromUtf8("Accu-Pulse Pro"),                                      // 187: 0x190B
    QString::fromUtf8("3280 Steam qual"),                                     // 188: 0x190F
    QString::fromUtf8("KSX"),                                                 // 189: 0x1A01
    QString::fromUtf8("600T"),                                                // 190: 0x1A02
    QString::fromUtf8("ABB-2600T 268"),                                       // 191: 0x1A03
    QString::fromUtf8("ABB-2600T 262/264"),                                   // 192: 0x1A04
    QString::fromUtf8("2600T-364"),                                           // 193: 0x1A05
    QString::fromUtf8("KST"),                                                 // 194: 0x1A08
    QString::fromUtf8("TH01"),                                                // 195: 0x1A09
    QString::fromUtf8("658T"),                                                // 196: 0x1A0A
    QString::fromUtf8("TTX300 series"),                                       // 197: 0x1A0B
    QString::fromUtf8("652/653S"),                                            // 198: 0x1A0C
    QString::fromUtf8("TTX200"),                                              // 199: 0x1A0D
    QString::fromUtf8("665"),                                                 // 200: 0x1A0F
    QString::fromUtf8("Deltapi KT"),                                          // 201: 0x1A10
    QString::fromUtf8("MagMaster"),                                           // 202: 0x1A18
    QString::fromUtf8("FVS4000"),                                             // 203: 0x1A1A
    QString::fromUtf8("VA Master FAM540"),                                    // 204: 0x1A1B
    QString::fromUtf8("FMT500iG"),                                            // 205: 0x1A1C
    QString::fromUtf8("FSM4000"),                                             // 206: 0x1A1D
    QString::fromUtf8("FEX300"),                                              // 207: 0x1A1E
    QString::fromUtf8("FEX100"),                                              // 208: 0x1A1F
    QString::fromUtf8("2600PH"),                                              // 209: 0x1A21
    QString::fromUtf8("TB82PH-Combined"),                                     // 210: 0x1A23
    QString::fromUtf8("TB82EC-Combined"),                                     // 211: 0x1A24
    QString::fromUtf8("TB82TE-Combined"),                                     // 212: 0x1A25
    QString::fromUtf8("TB82TC-Combined"),                                     // 213: 0x1A26
    QString::fromUtf8("FMT300/350/400"),                                      // 214: 0x1A27
    QString::fromUtf8("UFTE-PA"),                                             // 215: 0x1A29
    QString::fromUtf8("UFTE-FF"),                                             // 216: 0x1A2A
    QString::fromUtf8("APA592PH"),                                            // 217: 0x1A30
    QString::fromUtf8("ACA592EC"),                                            // 218: 0x1A31
    QString::fromUtf8("ACA592TE"),                                            // 219: 0x1A32
    QString::fromUtf8("ACA592TC"),                                            // 220: 0x1A33
    QString::fromUtf8("AZ200/300"),                                           // 221: 0x1A34
    QString::fromUtf8("CMxx ControlMaster"),                                  // 222: 0x1A63
    QString::fromUtf8("263/265, 2000T"),                                      // 223: 0x1A89
    QString::fromUtf8("2600T 267/269/2010TC"),                                // 224: 0x1A8A
    QString::fromUtf8("261"),                                                 // 225: 0x1A8C
    QString::fromUtf8("EDP300"),                                              // 226: 0x1A8D
    QString::fromUtf8("2600T 266 Multivariable"),                             // 227: 0x1A8E
    QString::fromUtf8("NHU200-WL"),                                           // 228: 0x1A99
    QString::fromUtf8("TSP3xx EnergyHarvester"),                              // 229: 0x1A9B
    QString::fromUtf8("LST400 Ultrasonic Level"),                             // 230: 0x1A9C
    QString::fromUtf8("LMT Magnetostrictve Level"),                           // 231: 0x1A9D
    QString::fromUtf8("LWT Guided Wave Radar Level"),                         // 232: 0x1A9E
    QString::fromUtf8("B6U"),                                                 // 233: 0x1D01
    QString::fromUtf8("B3HU"),                                                // 234: 0x1D02
    QString::fromUtf8("27HU"),                                                // 235: 0x1D03
    QString::fromUtf8("9712 Mass flo"),                                       // 236: 0x1F07
    QString::fromUtf8("9720 Mass flo"),                                       // 237: 0x1F14
    QString::fromUtf8("9739 Mass flo"),                                       // 238: 0x1F15
    QString::fromUtf8("9701"),                                                // 239: 0x1F1E
    QString::fromUtf8("MVD Series 2000 Config I/O"),                          // 240: 0x1F24
    QString::fromUtf8("MVD Series 1000 Config I/O"),                          // 241: 0x1F25
    QString::fromUtf8("MVD Series 2000 IS Output"),                           // 242: 0x1F26
    QString::fromUtf8("MVD Series 1000 IS Output"),                           // 243: 0x1F27
    QString::fromUtf8("MVD Series 1000 Analog Output"),                       // 244: 0x1F29
    QString::fromUtf8("MVD Series 2000 Analog Output"),                       // 245: 0x1F2A
    QString::fromUtf8("2400S Mass flo"),                                      // 246: 0x1F34
    QString::fromUtf8("2200S Analog"),                                        // 247: 0x1F3A
    QString::fromUtf8("MVD Series 3000"),                                     // 248: 0x1F41
    QString::fromUtf8("TRZ"),                                                 // 249: 0x2001
    QString::fromUtf8("THZ"),                                                 // 250: 0x2003
    QString::fromUtf8("THZ2"),                                                // 251: 0x2004
    QString::fromUtf8("HTZ"),                                                 // 252: 0x2005
    QString::fromUtf8("TCM"),                                                 // 253: 0x2006
    QString::fromUtf8("888"),                                                 // 254: 0x2007
    QString::fromUtf8("340 A"),                                               // 255: 0x2101
    QString::fromUtf8("340 B"),                                               // 256: 0x2102
    QString::fromUtf8("344"),                                                 // 257: 0x2103
    QString::fromUtf8("330"),                                                 // 258: 0x2105
    QString::fromUtf8("340 A2"),                                              // 259: 0x2106
    QString::fromUtf8("340 B2"),                                              // 260: 0x2108
    QString::fromUtf8("344 2"),                                               // 261: 0x2109
    QString::fromUtf8("340 S"),                                               // 262: 0x210A
    QString::fromUtf8("343"),                                                 // 263: 0x210B
    QString::fromUtf8("760D Valvepac"),                                       // 264: 0x210C
    QString::fromUtf8("345"),                                                 // 265: 0x210D
    QString::fromUtf8("X96 D"),                                               // 266: 0x2502
    QString::fromUtf8("X96 L"),                                               // 267: 0x2503
    QString::fromUtf8("X96 W"),                                               // 268: 0x2504
    QString::fromUtf8("X96 LD"),                                              // 269: 0x2505
    QString::fromUtf8("X99 MD"),                                              // 270: 0x2506
    QString::fromUtf8("X96SI L"),                                             // 271: 0x2513
    QString::fromUtf8("3051"),                                                // 272: 0x2601
    QString::fromUtf8("3044 Temp"),                                           // 273: 0x2602
    QString::fromUtf8("1151"),                                                // 274: 0x2603
    QString::fromUtf8("Magmeter"),                                            // 275: 0x2604
    QString::fromUtf8("2001"),                                                // 276: 0x2605
    QString::fromUtf8("3051C"),                                               // 277: 0x2606
    QString::fromUtf8("mass flow 9712"),                                      // 278: 0x2607
    QString::fromUtf8("4050"),                                                // 279: 0x2608
    QString::fromUtf8("density 3680"),                                        // 280: 0x2609
    QString::fromUtf8("ph 1054"),                                             // 281: 0x260A
    QString::fromUtf8("3001L HTG"),                                           // 282: 0x260B
    QString::fromUtf8("Mag HS"),                                              // 283: 0x260C
    QString::fromUtf8("3044C Temp"),                                          // 284: 0x260D
    QString::fromUtf8("3001C HTG"),                                           // 285: 0x260E
    QString::fromUtf8("3051C LP / 3001L HTG"),                                // 286: 0x260F
    QString::fromUtf8("Vortex"),                                              // 287: 0x2610
    QString::fromUtf8("3201 SAM"),                                            // 288: 0x2611
    QString::fromUtf8("1152"),                                                // 289: 0x2612
    QString::fromUtf8("3202 SAM"),                                            // 290: 0x2613
    QString::fromUtf8("3001S HTG"),                                           // 291: 0x2614
    QString::fromUtf8("3095FT"),                                              // 292: 0x2615
    QString::fromUtf8("3095MV"),                                              // 293: 0x2616
    QString::fromUtf8("544 Temp"),                                            // 294: 0x2617
    QString::fromUtf8("644 Temp"),                                            // 295: 0x2618
    QString::fromUtf8("3144 Temp"),                                           // 296: 0x2619
    QString::fromUtf8("3244 Temp"),                                           // 297: 0x261A
    QString::fromUtf8("3700"),                                                // 298: 0x261B
    QString::fromUtf8("3750"),                                                // 299: 0x261C
    QString::fromUtf8("Tri-Loop"),                                            // 300: 0x261D
    QString::fromUtf8("3095C"),                                               // 301: 0x261E
    QString::fromUtf8("3095MM"),                                              // 302: 0x261F
    QString::fromUtf8("3701"),                                                // 303: 0x2620
    QString::fromUtf8("3300"),                                                // 304: 0x2621
    QString::fromUtf8("3702ASU"),                                             // 305: 0x2622
    QString::fromUtf8("2088 Smart"),                                          // 306: 0x2623
    QString::fromUtf8("ProBar"),                                              // 307: 0x2624
    QString::fromUtf8("Mass ProBar"),                                         // 308: 0x2625
    QString::fromUtf8("ProV"),                                                // 309: 0x2626
    QString::fromUtf8("2090 Smart"),                                          // 310: 0x2627
    QString::fromUtf8("ProBar UC"),                                           // 311: 0x2628
    QString::fromUtf8("2055D"),                                               // 312: 0x2629
    QString::fromUtf8("3095PV"),                                              // 313: 0x262A
    QString::fromUtf8("Sentry"),                                              // 314: 0x262D
    QString::fromUtf8("ProPlate UC"),                                         // 315: 0x262F
    QString::fromUtf8("1810"),                                                // 316: 0x2636
    QString::fromUtf8("8712D"),                                               // 317: 0x2637
    QString::fromUtf8("4600"),                                                // 318: 0x2638
    QString::fromUtf8("8800D"),                                               // 319: 0x263A
    QString::fromUtf8("248 Temperature"),                                     // 320: 0x263B
    QString::fromUtf8("8732D"),                                               // 321: 0x263C
    QString::fromUtf8("2088LP"),                                              // 322: 0x2640
    QString::fromUtf8("5600 Radar Level"),                                    // 323: 0x2641
    QString::fromUtf8("951"),                                                 // 324: 0x2642
    QString::fromUtf8("5400"),                                                // 325: 0x2643
    QString::fromUtf8("3051S SIS"),                                           // 326: 0x2644
    QString::fromUtf8("3144P SIS"),                                           // 327: 0x2645
    QString::fromUtf8("4500"),                                                // 328: 0x2647
    QString::fromUtf8("3051SMV with Fully Compensated Mass and Energy Flow"), // 329: 0x2649
    QString::fromUtf8("3051S Diag"),                                          // 330: 0x264A
    QString::fromUtf8("3051SMV Direct Process Variable Output"),              // 331: 0x264B
    QString::fromUtf8("Wireless Gateway"),                                    // 332: 0x264E
    QString::fromUtf8("775 THUM Adapter"),                                    // 333: 0x264F
    QString::fromUtf8("3100"),                                                // 334: 0x2650
    QString::fromUtf8("5300"),                                                // 335: 0x2651
    QString::fromUtf8("848T Wireless"),                                       // 336: 0x2653
    QString::fromUtf8("2051"),                                                // 337: 0x2655
    QString::fromUtf8("2051LP"),                                              // 338: 0x2656
    QString::fromUtf8("8712E"),                                               // 339: 0x2657
    QString::fromUtf8("648 WirelessHART"),                                    // 340: 0x2658
    QString::fromUtf8("3051S WirelessHART"),                                  // 341: 0x2659
    QString::fromUtf8("702 Wireless Discrete Transmitter"),                   // 342: 0x265A
    QString::fromUtf8("2160"),                                                // 343: 0x265D
    QString::fromUtf8("3051S"),                                               // 344: 0x265E
    QString::fromUtf8("METRAN-150"),                                          // 345: 0x2662
    QString::fromUtf8("2051 Wireless"),                                       // 346: 0x2664
    QString::fromUtf8("3051 Wireless"),                                       // 347: 0x266A
    QString::fromUtf8("3440"),                                                // 348: 0x266B
    QString::fromUtf8("Metran-75"),                                           // 349: 0x266D
    QString::fromUtf8("Generic"),                                             // 350: 0x2680
    QString::fromUtf8("900 Densitometer"),                                    // 351: 0x2700
    QString::fromUtf8("NEXGEN"),                                              // 352: 0x2801
    QString::fromUtf8("MICRO K"),                                             // 353: 0x2A01
    QString::fromUtf8("SITRANS L Level"),                                     // 354: 0x2A02
    QString::fromUtf8("SIPAN pH"),                                            // 355: 0x2A03
    QString::fromUtf8("SITRANS FUS"),                                         // 356: 0x2A04
    QString::fromUtf8("SIPAN LF"),                                            // 357: 0x2A05
    QString::fromUtf8("SIPAN O2"),                                            // 358: 0x2A06
    QString::fromUtf8("SITRANS LR"),                                          // 359: 0x2A07
    QString::fromUtf8("SITRANS P HS"),                                        // 360: 0x2A0A
    QString::fromUtf8("SITRANS P DS"),                                        // 361: 0x2A0B
    QString::fromUtf8("SITRANS P ES"),                                        // 362: 0x2A0C
    QString::fromUtf8("SITRANS P MS"),                                        // 363: 0x2A0D
    QString::fromUtf8("SITRANS T 2K"),                                        // 364: 0x2A0F
    QString::fromUtf8("SITRANS TW"),                                          // 365: 0x2A10
    QString::fromUtf8("SITRANS TK H"),                                        // 366: 0x2A12
    QString::fromUtf8("SITRANS TH300"),                                       // 367: 0x2A13
    QString::fromUtf8("SIPART PS2"),                                          // 368: 0x2A15
    QString::fromUtf8("SITRANS FM"),                                          // 369: 0x2A16
    QString::fromUtf8("SITRANS FVA"),                                         // 370: 0x2A17
    QString::fromUtf8("SITRANS FM MAGFLO"),                                   // 371: 0x2A18
    QString::fromUtf8("SITRANS FC MASSFLO"),                                  // 372: 0x2A19
    QString::fromUtf8("SITRANS FM IT2 / TM2"),                                // 373: 0x2A1A
    QString::fromUtf8("SITRANS P300"),                                        // 374: 0x2A1D
    QString::fromUtf8("SITRANS TR300"),                                       // 375: 0x2A1F
    QString::fromUtf8("SITRANS VP300"),                                       // 376: 0x2A20
    QString::fromUtf8("SITRANS FC430"),                                       // 377: 0x2A22
    QString::fromUtf8("SITRANS P500"),                                        // 378: 0x2A23
    QString::fromUtf8("SITRANS LR560"),                                       // 379: 0x2A24
    QString::fromUtf8("SITRANS LUT400"),                                      // 380: 0x2A34
    QString::fromUtf8("AP3100"),                                              // 381: 0x2C02
    QString::fromUtf8("AP3110"),                                              // 382: 0x2C03
    QString::fromUtf8("AP3120"),                                              // 383: 0x2C04
    QString::fromUtf8("AP3140"),                                              // 384: 0x2C05
    QString::fromUtf8("AP3150"),                                              // 385: 0x2C06
    QString::fromUtf8("AP3170"),                                              // 386: 0x2C07
    QString::fromUtf8("AP3180"),                                              // 387: 0x2C08
    QString::fromUtf8("AP3190"),                                              // 388: 0x2C09
    QString::fromUtf8("LF220"),                                               // 389: 0x2C0A
    QString::fromUtf8("2081 Ph"),                                             // 390: 0x2E06
    QString::fromUtf8("2081 Cond"),                                           // 391: 0x2E07
    QString::fromUtf8("2054 Ph"),                                             // 392: 0x2E0A
    QString::fromUtf8("2054 Cond"),                                           // 393: 0x2E0B
    QString::fromUtf8("Oxymitter 4000"),                                      // 394: 0x2E0C
    QString::fromUtf8("WC_3000"),                                             // 395: 0x2E0D
    QString::fromUtf8("3081FG"),                                              // 396: 0x2E0E
    QString::fromUtf8("OPM-2000R"),                                           // 397: 0x2E0F
    QString::fromUtf8("OCX-4000"),                                            // 398: 0x2E10
    QString::fromUtf8("3081Ph"),                                              // 399: 0x2E14
    QString::fromUtf8("3081C"),                                               // 400: 0x2E15
    QString::fromUtf8("3081-81con"),                                          // 401: 0x2E16
    QString::fromUtf8("3081-81T"),                                            // 402: 0x2E17
    QString::fromUtf8("5081A"),                                               // 403: 0x2E18
    QString::fromUtf8("5081C"),                                               // 404: 0x2E19
    QString::fromUtf8("5081Ph"),                                              // 405: 0x2E1A
    QString::fromUtf8("Xmt A"),                                               // 406: 0x2E1B
    QString::fromUtf8("Xmt C/T"),                                             // 407: 0x2E1C
    QString::fromUtf8("Xmt Ph"),                                              // 408: 0x2E1D
    QString::fromUtf8("5081FG"),                                              // 409: 0x2E1E
    QString::fromUtf8("6081-P Wireless pH/ORP"),                              // 410: 0x2E1F
    QString::fromUtf8("6081-C Wireless Conductivity"),                        // 411: 0x2E20
    QString::fromUtf8("1066"),                                                // 412: 0x2E21
    QString::fromUtf8("XS-O2"),                                               // 413: 0x2E2B
    QString::fromUtf8("6888-O2"),                                             // 414: 0x2E3A
    QString::fromUtf8("54Ph/ORP"),                                            // 415: 0x2E50
    QString::fromUtf8("54Ec"),                                                // 416: 0x2E51
    QString::fromUtf8("52epH/ORP"),                                           // 417: 0x2E52
    QString::fromUtf8("54Ea"),                                                // 418: 0x2E53
    QString::fromUtf8("1056"),                                                // 419: 0x2E55
    QString::fromUtf8("Model 56"),                                            // 420: 0x2E56
    QString::fromUtf8("PSMART"),                                              // 421: 0x2F01
    QString::fromUtf8("SMARTPULP"),                                           // 422: 0x2F3C
    QString::fromUtf8("SMARTLX"),                                             // 423: 0x2F3D
    QString::fromUtf8("MCAi"),                                                // 424: 0x2F3E
    QString::fromUtf8("SMARTLC"),                                             // 425: 0x2F3F
    QString::fromUtf8("MCA"),                                                 // 426: 0x2F40
    QString::fromUtf8("Logix 12xx"),                                          // 427: 0x3001
    QString::fromUtf8("Kammer C2100"),                                        // 428: 0x3002
    QString::fromUtf8("Logix 520"),                                           // 429: 0x3003
    QString::fromUtf8("Logix3200-IQ"),                                        // 430: 0x3004
    QString::fromUtf8("Logix3200MD"),                                         // 431: 0x3005
    QString::fromUtf8("Logix520MD"),                                          // 432: 0x3006
    QString::fromUtf8("Logix MD+"),                                           // 433: 0x3007
    QString::fromUtf8("Limitorque MX QX"),                                    // 434: 0x3008
    QString::fromUtf8("Logix 420"),                                           // 435: 0x3009
    QString::fromUtf8("970"),                                                 // 436: 0x3201
    QString::fromUtf8("Trim"),                                                // 437: 0x3202
    QString::fromUtf8("I/A Pressure"),                                        // 438: 0x322E
    QString::fromUtf8("MagneW"),                                              // 439: 0x3601
    QString::fromUtf8("ST3000"),                                              // 440: 0x3602
    QString::fromUtf8("SVP"),                                                 // 441: 0x3603
    QString::fromUtf8("ThermoPlus ATT"),                                      // 442: 0x3604
    QString::fromUtf8("PTG"),                                                 // 443: 0x3605
    QString::fromUtf8("MagneW 2W"),                                           // 444: 0x3608
    QString::fromUtf8("MAGNEW4W"),                                            // 445: 0x360C
    QString::fromUtf8("AT9000"),                                              // 446: 0x360D
    QString::fromUtf8("GASCVD"),                                              // 447: 0x360E
    QString::fromUtf8("AVP700"),                                              // 448: 0x360F
    QString::fromUtf8("AVP700-SIS"),                                          // 449: 0x3610
    QString::fromUtf8("SVP-V2"),                                              // 450: 0x3614
    QString::fromUtf8("YEWFLO"),                                              // 451: 0x3701
    QString::fromUtf8("YT200"),                                               // 452: 0x3702
    QString::fromUtf8("UNICOM"),                                              // 453: 0x3703
    QString::fromUtf8("EJA"),                                                 // 454: 0x3704
    QString::fromUtf8("ADMAG AE"),                                            // 455: 0x3705
    QString::fromUtf8("AM11"),                                                // 456: 0x3706
    QString::fromUtf8("ADMAG SE"),                                            // 457: 0x3707
    QString::fromUtf8("YTA"),                                                 // 458: 0x3708
    QString::fromUtf8("YTA70E"),                                              // 459: 0x370A
    QString::fromUtf8("DYF"),                                                 // 460: 0x370B
    QString::fromUtf8("ZR202"),                                               // 461: 0x370C
    QString::fromUtf8("ZR402"),                                               // 462: 0x370D
    QString::fromUtf8("ISC202"),                                              // 463: 0x3714
    QString::fromUtf8("PH202"),                                               // 464: 0x3715
    QString::fromUtf8("SC202"),                                               // 465: 0x3716
    QString::fromUtf8("DO202"),                                               // 466: 0x3718
    QString::fromUtf8("PH150"),                                               // 467: 0x3727
    QString::fromUtf8("SC150"),                                               // 468: 0x3728
    QString::fromUtf8("PH450"),                                               // 469: 0x372B
    QString::fromUtf8("SC450"),                                               // 470: 0x372C
    QString::fromUtf8("ISC450"),                                              // 471: 0x372D
    QString::fromUtf8("YTA70E/Z"),                                            // 472: 0x373C
    QString::fromUtf8("ROTAMASS"),                                            // 473: 0x3740
    QString::fromUtf8("RAMC"),                                                // 474: 0x3741
    QString::fromUtf8("RCCT_F3"),                                             // 475: 0x3742
    QString::fromUtf8("AXFA11"),                                              // 476: 0x3750
    QString::fromUtf8("EJX"),                                                 // 477: 0x3751
    QString::fromUtf8("AXFA14"),                                              // 478: 0x3752
    QString::fromUtf8("AV550G"),                                              // 479: 0x3753
    QString::fromUtf8("EJX-MV"),                                              // 480: 0x3754
    QString::fromUtf8("AXR"),                                                 // 481: 0x3757
    QString::fromUtf8("FLXA21-PH"),                                           // 482: 0x3758
    QString::fromUtf8("LXA21-SC"),                                            // 483: 0x3759
    QString::fromUtf8("FLXA21-ISC"),                                          // 484: 0x375A
    QString::fromUtf8("FLXA21-DO"),                                           // 485: 0x375B
    QString::fromUtf8("EJA-NEXT"),                                            // 486: 0x375C
    QString::fromUtf8("4301"),                                                // 487: 0x3B13
    QString::fromUtf8("3301"),                                                // 488: 0x3B14
    QString::fromUtf8("MSP100"),                                              // 489: 0x3B15
    QString::fromUtf8("3300"),                                                // 490: 0x3B21
    QString::fromUtf8("MLT100"),                                              // 491: 0x3B29
    QString::fromUtf8("4291"),                                                // 492: 0x3B2A
    QString::fromUtf8("MSM400"),                                              // 493: 0x3B2B
    QString::fromUtf8("MSL600"),                                              // 494: 0x3B2C
    QString::fromUtf8("MCU900"),                                              // 495: 0x3B2D
    QString::fromUtf8("MSP900"),                                              // 496: 0x3B2E
    QString::fromUtf8("MRL700"),                                              // 497: 0x3B2F
    QString::fromUtf8("MRL800"),                                              // 498: 0x3B30
    QString::fromUtf8("MRL850"),                                              // 499: 0x3B31
    QString::fromUtf8("HPort"),                                               // 500: 0x3C01
    QString::fromUtf8("L4610"),                                               // 501: 0x3D01
    QString::fromUtf8("LD301"),                                               // 502: 0x3E01
    QString::fromUtf8("TT301"),                                               // 503: 0x3E02
    QString::fromUtf8("FY301"),                                               // 504: 0x3E03
    QString::fromUtf8("LD291"),                                               // 505: 0x3E04
    QString::fromUtf8("TP301"),                                               // 506: 0x3E05
    QString::fromUtf8("DT301"),                                               // 507: 0x3E06
    QString::fromUtf8("TT400"),                                               // 508: 0x3E09
    QString::fromUtf8("LD400"),                                               // 509: 0x3E0A
    QString::fromUtf8("TSV175"),                                              // 510: 0x3F01
    QString::fromUtf8("DMU130"),                                              // 511: 0x3F02
    QString::fromUtf8("TI/RTT20"),                                            // 512: 0x3F03
    QString::fromUtf8("SRD991"),                                              // 513: 0x3F04
    QString::fromUtf8("DMU140"),                                              // 514: 0x3F05
    QString::fromUtf8("SRD960"),                                              // 515: 0x3F06
    QString::fromUtf8("MTL4841 Multiplexer"),                                 // 516: 0x4015
    QString::fromUtf8("MTL8512 Multiplexer"),                                 // 517: 0x4022
    QString::fromUtf8("373X-6"),                                              // 518: 0x42EE
    QString::fromUtf8("373X-3"),                                              // 519: 0x42EF
    QString::fromUtf8("3780"),                                                // 520: 0x42F9
    QString::fromUtf8("FM6XX"),                                               // 521: 0x43EE
    QString::fromUtf8("OPTIBAR P 5060 C"),                                    // 522: 0x45C4
    QString::fromUtf8("OPTIBAR DP 7060 C"),                                   // 523: 0x45C5
    QString::fromUtf8("SMARTSENS PH"),                                        // 524: 0x45C6
    QString::fromUtf8("TT 52 C/R (Ex)"),                                      // 525: 0x45C7
    QString::fromUtf8("OPTIBAR DP 70XX F"),                                   // 526: 0x45C8
    QString::fromUtf8("OPTIBAR P 50/60XX F"),                                 // 527: 0x45C9
    QString::fromUtf8("TFC 100"),                                             // 528: 0x45CA
    QString::fromUtf8("IFC 050"),                                             // 529: 0x45CB
    QString::fromUtf8("MFC 400"),                                             // 530: 0x45CC
    QString::fromUtf8("OPTISWIRL 4200"),                                      // 531: 0x45CD
    QString::fromUtf8("OPTILEVEL 1100"),                                      // 532: 0x45CE
    QString::fromUtf8("MAC100"),                                              // 533: 0x45CF
    QString::fromUtf8("OPTIBAR P X050 C"),                                    // 534: 0x45D1
    QString::fromUtf8("UFC 400"),                                             // 535: 0x45D2
    QString::fromUtf8("TT51C/R"),                                             // 536: 0x45D3
    QString::fromUtf8("GFC 300 Steam"),                                       // 537: 0x45D4
    QString::fromUtf8("GFC 300 Gas"),                                         // 538: 0x45D5
    QString::fromUtf8("ESK4"),                                                // 539: 0x45D6
    QString::fromUtf8("OPTIFLEX 2200"),                                       // 540: 0x45D7
    QString::fromUtf8("IFC 100"),                                             // 541: 0x45D9
    QString::fromUtf8("TT50C/R"),                                             // 542: 0x45DB
    QString::fromUtf8("MFC 300"),                                             // 543: 0x45DD
    QString::fromUtf8("ESK2A"),                                               // 544: 0x45E2
    QString::fromUtf8("IFC 300"),                                             // 545: 0x45E3
    QString::fromUtf8("Optiflex 1300C"),                                      // 546: 0x45E4
    QString::fromUtf8("Optiwave 7300C"),                                      // 547: 0x45E5
    QString::fromUtf8("M8E"),                                                 // 548: 0x45E6
    QString::fromUtf8("UFC030"),                                              // 549: 0x45E7
    QString::fromUtf8("MFC05x"),                                              // 550: 0x45E8
    QString::fromUtf8("IFC040"),                                              // 551: 0x45E9
    QString::fromUtf8("M10"),                                                 // 552: 0x45EA
    QString::fromUtf8("IFC210"),                                              // 553: 0x45EB
    QString::fromUtf8("BM102"),                                               // 554: 0x45EC
    QString::fromUtf8("VFM31"),                                               // 555: 0x45ED
    QString::fromUtf8("BM100"),                                               // 556: 0x45EE
    QString::fromUtf8("IFC020"),                                              // 557: 0x45EF
    QString::fromUtf8("VFM1091"),                                             // 558: 0x45F0
    QString::fromUtf8("ESKII"),                                               // 559: 0x45F2
    QString::fromUtf8("IFC110"),                                              // 560: 0x45F3
    QString::fromUtf8("IFC090"),                                              // 561: 0x45F4
    QString::fromUtf8("UFC500"),                                              // 562: 0x45F5
    QString::fromUtf8("IFC010"),                                              // 563: 0x45F6
    QString::fromUtf8("MFC08x"),                                              // 564: 0x45F7
    QString::fromUtf8("IFC080"),                                              // 565: 0x45F8
    QString::fromUtf8("BM70"),                                                // 566: 0x45F9
    QString::fromUtf8("RTX1000H Gauge"),                                      // 567: 0x47E9
    QString::fromUtf8("RTX1000H SG"),                                         // 568: 0x47EC
    QString::fromUtf8("RTX1000H ABS"),                                        // 569: 0x47EF
    QString::fromUtf8("HPSM"),                                                // 570: 0x4901
    QString::fromUtf8("AO895"),                                               // 571: 0x49EB
    QString::fromUtf8("I895"),                                                // 572: 0x49EC
    QString::fromUtf8("Mux 2700-F"),                                          // 573: 0x49ED
    QString::fromUtf8("Mux 2700-E"),                                          // 574: 0x49EE
    QString::fromUtf8("ICOT"),                                                // 575: 0x4D01
    QString::fromUtf8("SmartCal"),                                            // 576: 0x4D02
    QString::fromUtf8("D-EPIC"),                                              // 577: 0x4D03
    QString::fromUtf8("D-EPIC ESD"),                                          // 578: 0x4D04
    QString::fromUtf8("UNIVERSAL III"),                                       // 579: 0x4E02
    QString::fromUtf8("USonic"),                                              // 580: 0x4EEB
    QString::fromUtf8("5600"),                                                // 581: 0x4FED
    QString::fromUtf8("TankRadarPro"),                                        // 582: 0x4FEF
    QString::fromUtf8("SPM100 Level"),                                        // 583: 0x5067
    QString::fromUtf8("AT100/200 Lvl Vol LCD"),                               // 584: 0x5072
    QString::fromUtf8("AT100/200 2Lvl Vol LCD"),                              // 585: 0x5073
    QString::fromUtf8("AT100/200 Lvl Temp Vol LCD"),                          // 586: 0x5076
    QString::fromUtf8("AT100/200 2Lvl Temp Vol LCD"),                         // 587: 0x5077
    QString::fromUtf8("AT100/200 Lvl"),                                       // 588: 0x5078
    QString::fromUtf8("AT100/200 Lvl LCD"),                                   // 589: 0x507A
    QString::fromUtf8("AT100/200 2Lvl LCD"),                                  // 590: 0x507B
    QString::fromUtf8("AT100/200 Lvl Temp LCD"),                              // 591: 0x507E
    QString::fromUtf8("AT100/200 2Lvl Temp LCD"),                             // 592: 0x507F
    QString::fromUtf8("MT2000 Microwave Level"),                              // 593: 0x5098
    QString::fromUtf8("MT5000"),                                              // 594: 0x50AA
    QString::fromUtf8("MT5100"),                                              // 595: 0x50AB
    QString::fromUtf8("MT5200"),                                              // 596: 0x50BA
    QString::fromUtf8("SS140XP"),                                             // 597: 0x50C2
    QString::fromUtf8("SPM200 Level"),                                        // 598: 0x50CB
    QString::fromUtf8("PIR 7000"),                                            // 599: 0x52E9
    QString::fromUtf8("Polytron 7000"),                                       // 600: 0x52EB
    QString::fromUtf8("Polytron2 IR"),                                        // 601: 0x52ED
    QString::fromUtf8("Polytron2"),                                           // 602: 0x52F7
    QString::fromUtf8("MSP2002"),                                             // 603: 0x54F8
    QString::fromUtf8("MST9500"),                                             // 604: 0x54F9
    QString::fromUtf8("HCM-8000"),                                            // 605: 0x55DE
    QString::fromUtf8("Model 706"),                                           // 606: 0x56E0
    QString::fromUtf8("Model TA2 2.x"),                                       // 607: 0x56E1
    QString::fromUtf8("Model R82"),                                           // 608: 0x56E2
    QString::fromUtf8("E3 Modulevel"),                                        // 609: 0x56E3
    QString::fromUtf8("Model 355"),                                           // 610: 0x56E4
    QString::fromUtf8("Model 705 3.x"),                                       // 611: 0x56E5
    QString::fromUtf8("Model RX5"),                                           // 612: 0x56E6
    QString::fromUtf8("Model 704"),                                           // 613: 0x56E7
    QString::fromUtf8("Jupiter"),                                             // 614: 0x56E8
    QString::fromUtf8("Model TA2"),                                           // 615: 0x56E9
    QString::fromUtf8("Model 707"),                                           // 616: 0x56EA
    QString::fromUtf8("Model 705 2.x"),                                       // 617: 0x56EB
    QString::fromUtf8("Model 708"),                                           // 618: 0x56EC
    QString::fromUtf8("Model 805"),                                           // 619: 0x56ED
    QString::fromUtf8("Model 705"),                                           // 620: 0x56EE
    QString::fromUtf8("SMARTEZ"),                                             // 621: 0x56EF
    QString::fromUtf8("SG9000H"),                                             // 622: 0x57D5
    QString::fromUtf8("VG9000H"),                                             // 623: 0x57D9
    QString::fromUtf8("ND7000H"),                                             // 624: 0x57DE
    QString::fromUtf8("ND9100HT"),                                            // 625: 0x57E4
    QString::fromUtf8("ND9100H"),                                             // 626: 0x57E5
    QString::fromUtf8("ValvGuard"),                                           // 627: 0x57EB
    QString::fromUtf8("ND820/T"),                                             // 628: 0x57EE
    QString::fromUtf8("ND820"),                                               // 629: 0x57EF
    QString::fromUtf8("86x PROBE"),                                           // 630: 0x58C8
    QString::fromUtf8("SITRANS LR300"),                                       // 631: 0x58C9
    QString::fromUtf8("LR 200"),                                              // 632: 0x58CA
    QString::fromUtf8("SITRANS LR400"),                                       // 633: 0x58CC
    QString::fromUtf8("Sitrans Probe LU 6m"),                                 // 634: 0x58CD
    QString::fromUtf8("Sitrans Probe LU 12m"),                                // 635: 0x58CE
    QString::fromUtf8("Probe LR"),                                            // 636: 0x58CF
    QString::fromUtf8("SITRANS LR250"),                                       // 637: 0x58D1
    QString::fromUtf8("SITRANS LR460"),                                       // 638: 0x58D3
    QString::fromUtf8("SITRANS LR260"),                                       // 639: 0x58D4
    QString::fromUtf8("SITRANS LR200"),                                       // 640: 0x58D6
    QString::fromUtf8("SITRANS AW200"),                                       // 641: 0x58D8
    QString::fromUtf8("ANDRSN1"),                                             // 642: 0x5AC8
    QString::fromUtf8("IPAQ C510/R510 (X)"),                                  // 643: 0x5BEA
    QString::fromUtf8("IPAQ C520/R520 (X)"),                                  // 644: 0x5BEB
    QString::fromUtf8("MESO"),                                                // 645: 0x5BEF
    QString::fromUtf8("Excalibur 7000"),                                      // 646: 0x5CC8
    QString::fromUtf8("KFD2"),                                                // 647: 0x5D01
    QString::fromUtf8("Pulscon LTC 5 x"),                                     // 648: 0x5DDF
    QString::fromUtf8("P+F WHA-GW"),                                          // 649: 0x5DE0
    QString::fromUtf8("P+F WHA-ADP"),                                         // 650: 0x5DE1
    QString::fromUtf8("P+F WHA-UT"),                                          // 651: 0x5DE2
    QString::fromUtf8("P+F WHA-RPT"),                                         // 652: 0x5DE3
    QString::fromUtf8("CorrTran"),                                            // 653: 0x5DE4
    QString::fromUtf8("LUC M"),                                               // 654: 0x5DE5
    QString::fromUtf8("MUX2700-G"),                                           // 655: 0x5DE6
    QString::fromUtf8("RSD-UO-Ex8.H"),                                        // 656: 0x5DE7
    QString::fromUtf8("RSD-CI-Ex8.H"),                                        // 657: 0x5DE8
    QString::fromUtf8("KSD2-GW2-PRO"),                                        // 658: 0x5DE9
    QString::fromUtf8("BARCON M"),                                            // 659: 0x5DEA
    QString::fromUtf8("LUC+"),                                                // 660: 0x5DEB
    QString::fromUtf8("PULSCON+"),                                            // 661: 0x5DEC
    QString::fromUtf8("PULSCON"),                                             // 662: 0x5DED
    QString::fromUtf8("BARCON"),                                              // 663: 0x5DEE
    QString::fromUtf8("KFD2-HMM-16"),                                         // 664: 0x5DEF
    QString::fromUtf8("PRESS/DP XMTR"),                                       // 665: 0x5EEE
    QString::fromUtf8("AI1500"),                                              // 666: 0x5EEF
    QString::fromUtf8("FLEXBAR 3501"),                                        // 667: 0x60ED
    QString::fromUtf8("FLEXBAR HRT"),                                         // 668: 0x60EE
    QString::fromUtf8("FLEXTOP HRT"),                                         // 669: 0x60EF
    QString::fromUtf8("A411-CONDI"),                                          // 670: 0x61E0
    QString::fromUtf8("A411-COND"),                                           // 671: 0x61E1
    QString::fromUtf8("A411-OXY"),                                            // 672: 0x61E2
    QString::fromUtf8("A411-PH"),                                             // 673: 0x61E3
    QString::fromUtf8("Stratos Pro CondI"),                                   // 674: 0x61E4
    QString::fromUtf8("Stratos Pro Cond"),                                    // 675: 0x61E5
    QString::fromUtf8("Stratos Pro OXY"),                                     // 676: 0x61E6
    QString::fromUtf8("Stratos Pro pH"),                                      // 677: 0x61E7
    QString::fromUtf8("2211 CondI"),                                          // 678: 0x61E8
    QString::fromUtf8("2211 Oxy"),                                            // 679: 0x61E9
    QString::fromUtf8("2211 Cond"),                                           // 680: 0x61EA
    QString::fromUtf8("2211 pH"),                                             // 681: 0x61EB
    QString::fromUtf8("POINTRAC 31 SIL"),                                     // 682: 0x62C4
    QString::fromUtf8("POINTRAC 31"),                                         // 683: 0x62C5
    QString::fromUtf8("VEGAPULS SR 68"),                                      // 684: 0x62C6
    QString::fromUtf8("VEGAPULS WL 61"),                                      // 685: 0x62C7
    QString::fromUtf8("FIBERTRAC 31"),                                        // 686: 0x62C8
    QString::fromUtf8("FIBERTRAC 32"),                                        // 687: 0x62C9
    QString::fromUtf8("SOLITRAC 31"),                                         // 688: 0x62CA
    QString::fromUtf8("MINITRAC 31"),                                         // 689: 0x62CB
    QString::fromUtf8("MINITRAC 32"),                                         // 690: 0x62CC
    QString::fromUtf8("MINITRAC 33"),                                         // 691: 0x62CD
    QString::fromUtf8("WEIGHTRAC 31"),                                        // 692: 0x62CE
    QString::fromUtf8("WEIGHTRAC 32"),                                        // 693: 0x62CF
    QString::fromUtf8("MINITRAC 33 SIL"),                                     // 694: 0x62D0
    QString::fromUtf8("MINITRAC 32 SIL"),                                     // 695: 0x62D1
    QString::fromUtf8("MINITRAC 31 SIL"),                                     // 696: 0x62D2
    QString::fromUtf8("SOLITRAC 31 SIL"),                                     // 697: 0x62D3
    QString::fromUtf8("VEGAFLEX 80 series SIL"),                              // 698: 0x62D4
    QString::fromUtf8("VEGAFLEX 80 series"),                                  // 699: 0x62D5
    QString::fromUtf8("VEGAPULS 68"),                                         // 700: 0x62D6
    QString::fromUtf8("VEGAPULS 67"),                                         // 701: 0x62D7
    QString::fromUtf8("VEGAPULS 66"),                                         // 702: 0x62D8
    QString::fromUtf8("VEGAPULS 65"),                                         // 703: 0x62D9
    QString::fromUtf8("VEGAPULS 63"),                                         // 704: 0x62D9
    QString::fromUtf8("VEGAPULS 62"),                                         // 705: 0x62DB
    QString::fromUtf8("VEGAPULS 61"),                                         // 706: 0x62DC
    QString::fromUtf8("FIBERTRAC 32 SIL"),                                    // 707: 0x62DE
    QString::fromUtf8("FIBERTRAC 31 SIL"),                                    // 708: 0x62DF
    QString::fromUtf8("VEGADIF 65"),                                          // 709: 0x62E1
    QString::fromUtf8("VEGABAR 5x/6x"),                                       // 710: 0x62E2
    QString::fromUtf8("M-Series"),                                            // 711: 0x63ED
    QString::fromUtf8("ULTRAOVAL"),                                           // 712: 0x6464
    QString::fromUtf8("ExDelta"),                                             // 713: 0x6465
    QString::fromUtf8("9401 Mass flo"),                                       // 714: 0x646E
    QString::fromUtf8("9801 Mass flo"),                                       // 715: 0x646F
    QString::fromUtf8("9201 Mass flo"),                                       // 716: 0x6470
    QString::fromUtf8("9431 Mass flo"),                                       // 717: 0x647B
    QString::fromUtf8("Psonic-L4"),                                           // 718: 0x6484
    QString::fromUtf8("HDLT"),                                                // 719: 0x6564
    QString::fromUtf8("12400 DLT"),                                           // 720: 0x6565
    QString::fromUtf8("SVI"),                                                 // 721: 0x65C8
    QString::fromUtf8("SVI2"),                                                // 722: 0x65C9
    QString::fromUtf8("SVI II AP"),                                           // 723: 0x65CA
    QString::fromUtf8("SVI II ESD"),                                          // 724: 0x65CB
    QString::fromUtf8("VECTOR"),                                              // 725: 0x65CD
    QString::fromUtf8("SVI II AP /H6"),                                       // 726: 0x65CE
    QString::fromUtf8("SVI II ESD /H6"),                                      // 727: 0x65CF
    QString::fromUtf8("CLS 4-20"),                                            // 728: 0x66EF
    QString::fromUtf8("DSTH/LSTH"),                                           // 729: 0x67E0
    QString::fromUtf8("DSTH/LSTH Comp"),                                      // 730: 0x67E1
    QString::fromUtf8("ESR-D"),                                               // 731: 0x6801
    QString::fromUtf8("BECK-DCM"),                                            // 732: 0x680A
    QString::fromUtf8("BECK-MK2"),                                            // 733: 0x68EF
    QString::fromUtf8("DPT"),                                                 // 734: 0x6BEB
    QString::fromUtf8("IPT"),                                                 // 735: 0x6BEC
    QString::fromUtf8("UniTrans"),                                            // 736: 0x6BEE
    QString::fromUtf8("T32"),                                                 // 737: 0x6BEF
    QString::fromUtf8("UMC2"),                                                // 738: 0x6CEB
    QString::fromUtf8("ES"),                                                  // 739: 0x6CEC
    QString::fromUtf8("VTX"),                                                 // 740: 0x6CED
    QString::fromUtf8("DIMF"),                                                // 741: 0x6CEE
    QString::fromUtf8("UST 1"),                                               // 742: 0x6CEF
    QString::fromUtf8("T55"),                                                 // 743: 0x6DDF
    QString::fromUtf8("PR 6337"),                                             // 744: 0x6DEA
    QString::fromUtf8("PR 5337"),                                             // 745: 0x6DEB
    QString::fromUtf8("Pretrans 6335"),                                       // 746: 0x6DEE
    QString::fromUtf8("Pretop 5335"),                                         // 747: 0x6DEF
    QString::fromUtf8("Actuator"),                                            // 748: 0x6EDD
    QString::fromUtf8("MT115"),                                               // 749: 0x71EE
    QString::fromUtf8("SPX"),                                                 // 750: 0x72DE
    QString::fromUtf8("IPXII"),                                               // 751: 0x72DF
    QString::fromUtf8("IPX"),                                                 // 752: 0x72E0
    QString::fromUtf8("DMC R-1A"),                                            // 753: 0x74EF
    QString::fromUtf8("Klay 2000 Pressure/Level"),                            // 754: 0x75EF
    QString::fromUtf8("8630"),                                                // 755: 0x78EF
    QString::fromUtf8("FORCEmeter"),                                          // 756: 0x79EF
    QString::fromUtf8("M33-53P"),                                             // 757: 0x7CEE
    QString::fromUtf8("M33-53C"),                                             // 758: 0x7CEF
    QString::fromUtf8("SMT-EL"),                                              // 759: 0x7EE0
    QString::fromUtf8("SMT/EL-II"),                                           // 760: 0x7EE1
    QString::fromUtf8("PASCAL CI"),                                           // 761: 0x7F3C
    QString::fromUtf8("IPX"),                                                 // 762: 0x7FE0
    QString::fromUtf8("PASCAL CI4"),                                          // 763: 0x7FEC
    QString::fromUtf8("Pascal CV"),                                           // 764: 0x7FEF
    QString::fromUtf8("MAGFLO"),                                              // 765: 0x8003
    QString::fromUtf8("Intermag-Transmag"),                                   // 766: 0x817F
    QString::fromUtf8("NLZ/H"),                                               // 767: 0x8260
    QString::fromUtf8("FST4000"),                                             // 768: 0x8261
    QString::fromUtf8("UME1000"),                                             // 769: 0x8262
    QString::fromUtf8("AM/T"),                                                // 770: 0x8263
    QString::fromUtf8("AM/H"),                                                // 771: 0x8265
    QString::fromUtf8("VFC 070"),                                             // 772: 0x8267
    QString::fromUtf8("FW-9000"),                                             // 773: 0x827B
    QString::fromUtf8("FST-3000"),                                            // 774: 0x827F
    QString::fromUtf8("IP8001"),                                              // 775: 0x837D
    QString::fromUtf8("IP8101"),                                              // 776: 0x837E
    QString::fromUtf8("F793-E701"),                                           // 777: 0x83EF
    QString::fromUtf8("SEM 300"),                                             // 778: 0x84EF
    QString::fromUtf8("HK TT01"),                                             // 779: 0x857F
    QString::fromUtf8("APT3200"),                                             // 780: 0x8661
    QString::fromUtf8("APT3700N"),                                            // 781: 0x8667
    QString::fromUtf8("APT3100"),                                             // 782: 0x866B
    QString::fromUtf8("ATT2100S"),                                            // 783: 0x8675
    QString::fromUtf8("Innova-Mass"),                                         // 784: 0x8701
    QString::fromUtf8("T798"),                                                // 785: 0x89EF
    QString::fromUtf8("LTM-100"),                                             // 786: 0x8C88
    QString::fromUtf8("LTM-300"),                                             // 787: 0x8C89
    QString::fromUtf8("LTM-350"),                                             // 788: 0x8C8A
    QString::fromUtf8("S95 HRT"),                                             // 789: 0x8D01
    QString::fromUtf8("S95.3U_2"),                                            // 790: 0x8D7F
    QString::fromUtf8("M420 Cond Ind"),                                       // 791: 0x8E74
    QString::fromUtf8("M420 Cond"),                                           // 792: 0x8E75
    QString::fromUtf8("M420 O2"),                                             // 793: 0x8E76
    QString::fromUtf8("M420 pH"),                                             // 794: 0x8E77
    QString::fromUtf8("CondI7100"),                                           // 795: 0x8E78
    QString::fromUtf8("O2 4100e"),                                            // 796: 0x8E79
    QString::fromUtf8("Cond7100"),                                            // 797: 0x8E7A
    QString::fromUtf8("Ph 2100"),                                             // 798: 0x8E7B
    QString::fromUtf8("M400"),                                                // 799: 0x8E7C
    QString::fromUtf8("M100"),                                                // 800: 0x8E7D
    QString::fromUtf8("Eclipse_CO2"),                                         // 801: 0x8F75
    QString::fromUtf8("X2200"),                                               // 802: 0x8F76
    QString::fromUtf8("X5200"),                                               // 803: 0x8F77
    QString::fromUtf8("X9800"),                                               // 804: 0x8F78
    QString::fromUtf8("X3302"),                                               // 805: 0x8F79
    QString::fromUtf8("UD10"),                                                // 806: 0x8F7A
    QString::fromUtf8("GT3000"),                                              // 807: 0x8F7B
    QString::fromUtf8("X3301"),                                               // 808: 0x8F7C
    QString::fromUtf8("OPECL_RX"),                                            // 809: 0x8F7E
    QString::fromUtf8("Eclipse"),                                             // 810: 0x8F7F
    QString::fromUtf8("NDMi"),                                                // 811: 0x907D
    QString::fromUtf8("Accu-Wave"),                                           // 812: 0x907E
    QString::fromUtf8("NCMi"),                                                // 813: 0x907F
    QString::fromUtf8("Positioner"),                                          // 814: 0x91EF
    QString::fromUtf8("Analyzer"),                                            // 815: 0x927F
    QString::fromUtf8("WT3600"),                                              // 816: 0x937A
    QString::fromUtf8("WT3000"),                                              // 817: 0x937B
    QString::fromUtf8("WT2000"),                                              // 818: 0x937C
    QString::fromUtf8("METRAN-303PR"),                                        // 819: 0x9977
    QString::fromUtf8("METRAN-150"),                                          // 820: 0x9979
    QString::fromUtf8("METRAN-390"),                                          // 821: 0x997B
    QString::fromUtf8("METRAN-300PRM"),                                       // 822: 0x997C
    QString::fromUtf8("METRAN-49"),                                           // 823: 0x997D
    QString::fromUtf8("METRAN-280"),                                          // 824: 0x997E
    QString::fromUtf8("METRAN-100"),                                          // 825: 0x997F
    QString::fromUtf8("P Series"),                                            // 826: 0x9A7F
    QString::fromUtf8("D3"),                                                  // 827: 0x9BD3
    QString::fromUtf8("KMU-HLI"),                                             // 828: 0x9C01
    QString::fromUtf8("x868"),                                                // 829: 0x9D70
    QString::fromUtf8("XMT900"),                                              // 830: 0x9D77
    QString::fromUtf8("ICS MUX FBS"),                                         // 831: 0x9E01
    QString::fromUtf8("ICS 1000"),                                            // 832: 0x9E02
    QString::fromUtf8("VOS 200"),                                             // 833: 0x9E03
    QString::fromUtf8("ICS modul 9148"),                                      // 834: 0x9E04
    QString::fromUtf8("I.S. 1 Remote I/O"),                                   // 835: 0x9E05
    QString::fromUtf8("IS pac 9192 16 ch"),                                   // 836: 0x9E06
    QString::fromUtf8("IS pac 9192 32 ch"),                                   // 837: 0x9E07
    QString::fromUtf8("D12"),                                                 // 838: 0x9F7F
    QString::fromUtf8("PIR 2000"),                                            // 839: 0xA002
    QString::fromUtf8("OXI5000"),                                             // 840: 0xA0ED
    QString::fromUtf8("LB466"),                                               // 841: 0xA17C
    QString::fromUtf8("LB491"),                                               // 842: 0xA17D
    QString::fromUtf8("LB460"),                                               // 843: 0xA17E
    QString::fromUtf8("LB490"),                                               // 844: 0xA17F
    QString::fromUtf8("SMARTCET 18C"),                                        // 845: 0xA2EF
    QString::fromUtf8("ST98"),                                                // 846: 0xA678
    QString::fromUtf8("ST100 Series"),                                        // 847: 0xA67F
    QString::fromUtf8("I/A Pressure"),                                        // 848: 0xA92E
    QString::fromUtf8("CFT50"),                                               // 849: 0xA934
    QString::fromUtf8("SmartCal"),                                            // 850: 0xAB01
    QString::fromUtf8("GasFlowMeter"),                                        // 851: 0xAD00
    QString::fromUtf8("LiquidFlowMeter"),                                     // 852: 0xAD01
    QString::fromUtf8("T215"),                                                // 853: 0xAE7A
    QString::fromUtf8("T251"),                                                // 854: 0xAE7B
    QString::fromUtf8("PRI-160"),                                             // 855: 0xAE7E
    QString::fromUtf8("PRI-150"),                                             // 856: 0xAE7F
    QString::fromUtf8("Level Combination Unit"),                              // 857: 0xAE9F
    QString::fromUtf8("MCR-TS-LP"),                                           // 858: 0xB001
    QString::fromUtf8("MCR-HT-TS"),                                           // 859: 0xB002
    QString::fromUtf8("MACX MCR-S-MUX 16 ch"),                                // 860: 0xB003
    QString::fromUtf8("MACX MCR-S-MUX 32 ch"),                                // 861: 0xB004
    QString::fromUtf8("RAD-WHG/WLAN-XD"),                                     // 862: 0xB010
    QString::fromUtf8("RAD-WHA"),                                             // 863: 0xB011
    QString::fromUtf8("Model 32E"),                                           // 864: 0xB27F
    QString::fromUtf8("YT-2000"),                                             // 865: 0xB401
    QString::fromUtf8("YT-2002"),                                             // 866: 0xB402
    QString::fromUtf8("YT-2500"),                                             // 867: 0xB403
    QString::fromUtf8("YT-2600"),                                             // 868: 0xB404
    QString::fromUtf8("YT-2700"),                                             // 869: 0xB405
    QString::fromUtf8("YT-3400"),                                             // 870: 0xB407
    QString::fromUtf8("YT-3300"),                                             // 871: 0xB409
    QString::fromUtf8("Series442"),                                           // 872: 0xB57F
    QString::fromUtf8("Series642"),                                           // 873: 0xB580
    QString::fromUtf8("T82"),                                                 // 874: 0xB581
    QString::fromUtf8("V-series"),                                            // 875: 0xB67F
    QString::fromUtf8("HRTIMVS2000"),                                         // 876: 0xB77D
    QString::fromUtf8("HRT2000v4"),                                           // 877: 0xB77E
    QString::fromUtf8("DMD 331-A"),                                           // 878: 0xB97F
    QString::fromUtf8("LI-24"),                                               // 879: 0xBC7A
    QString::fromUtf8("APC-2000ALW"),                                         // 880: 0xBC7B
    QString::fromUtf8("Primo Advanced"),                                      // 881: 0xBD01
    QString::fromUtf8("M2000"),                                               // 882: 0xBD02
    QString::fromUtf8("HIMax Safety System"),                                 // 883: 0xBE7E
    QString::fromUtf8("H 6210 Safety Mux"),                                   // 884: 0xBE7F
    QString::fromUtf8("MDL 400"),                                             // 885: 0xBF7C
    QString::fromUtf8("GT400"),                                               // 886: 0xC0EF
    QString::fromUtf8("C/G Asameter /H"),                                     // 887: 0xC101
    QString::fromUtf8("ASAMAG/H"),                                            // 888: 0xC128
    QString::fromUtf8("TE 52"),                                               // 889: 0xC221
    QString::fromUtf8("LSIII Pressure"),                                      // 890: 0xC374
    QString::fromUtf8("I/O Module"),                                          // 891: 0xC401
    QString::fromUtf8("KC/3"),                                                // 892: 0xC580
    QString::fromUtf8("KC/5"),                                                // 893: 0xC581
    QString::fromUtf8("TORRIX"),                                              // 894: 0xC680
    QString::fromUtf8("FLOWSIC 600"),                                         // 895: 0xC780
    QString::fromUtf8("FLOWSIC 100"),                                         // 896: 0xC781
    QString::fromUtf8("FLOWSIC 30"),                                          // 897: 0xC782
    QString::fromUtf8("SP301"),                                               // 898: 0xCA80
    QString::fromUtf8("TEG10"),                                               // 899: 0xCA81
    QString::fromUtf8("WirelessTEG Module"),                                  // 900: 0xCA82
    QString::fromUtf8("CH420L"),                                              // 901: 0xCC80
    QString::fromUtf8("CH420R"),                                              // 902: 0xCC81
    QString::fromUtf8("EPP300"),                                              // 903: 0xCE80
    QString::fromUtf8("EP1000/SPS200"),                                       // 904: 0xCF80
    QString::fromUtf8("EP1001"),                                              // 905: 0xCF81
    QString::fromUtf8("XNX"),                                                 // 906: 0xD280
    QString::fromUtf8("Optima+"),                                             // 907: 0xD281
    QString::fromUtf8("FSXHCOM"),                                             // 908: 0xD282
    QString::fromUtf8("PAD"),                                                 // 909: 0xD380
    QString::fromUtf8("PAS"),                                                 // 910: 0xD381
    QString::fromUtf8("PAD-F"),                                               // 911: 0xD382
    QString::fromUtf8("DVH/DVE"),                                             // 912: 0xD383
    QString::fromUtf8("PES"),                                                 // 913: 0xD480
    QString::fromUtf8("HVP"),                                                 // 914: 0xD482
    QString::fromUtf8("HVP1114"),                                             // 915: 0xD485
    QString::fromUtf8("FLOW MASTER"),                                         // 916: 0xD486
    QString::fromUtf8("SI792P"),                                              // 917: 0xD580
    QString::fromUtf8("SI792C"),                                              // 918: 0xD581
    QString::fromUtf8("SI792T"),                                              // 919: 0xD582
    QString::fromUtf8("SI792E"),                                              // 920: 0xD583
    QString::fromUtf8("SI792D"),                                              // 921: 0xD584
    QString::fromUtf8("sc200 pH/ORP Module"),                                 // 922: 0xD586
    QString::fromUtf8("LDO"),                                                 // 923: 0xD587
    QString::fromUtf8("sc200 Contacting Conductivity Module"),                // 924: 0xD588
    QString::fromUtf8("sc200 Inductive Conductivity Module"),                 // 925: 0xD589
    QString::fromUtf8("sc200 DO Module"),                                     // 926: 0xD58A
    QString::fromUtf8("sc200 Ultrasonic Flow Module"),                        // 927: 0xD58B
    QString::fromUtf8("Surface Scatter 7 Turbidimeter"),                      // 928: 0xD58C
    QString::fromUtf8("sc200 4-20mA Analog Input Module"),                    // 929: 0xD58D
    QString::fromUtf8("sc pH/ORP Differential"),                              // 930: 0xD58E
    QString::fromUtf8("FP360sc"),                                             // 931: 0xD58F
    QString::fromUtf8("TSSsc"),                                               // 932: 0xD590
    QString::fromUtf8("1720E Turbidimeter"),                                  // 933: 0xD591
    QString::fromUtf8("LDO 2"),                                               // 934: 0xD5AF
    QString::fromUtf8("Safir"),                                               // 935: 0xD980
    QString::fromUtf8("SharpEye"),                                            // 936: 0xDB80
    QString::fromUtf8("SafEye"),                                              // 937: 0xDB81
    QString::fromUtf8("FL4000"),                                              // 938: 0xDF80
    QString::fromUtf8("S4000CH"),                                             // 939: 0xDF81
    QString::fromUtf8("S4000TH"),                                             // 940: 0xDF82
    QString::fromUtf8("IR400"),                                               // 941: 0xDF83
    QString::fromUtf8("IR4000"),                                              // 942: 0xDF84
    QString::fromUtf8("S4100CH"),                                             // 943: 0xDF85
    QString::fromUtf8("IR5500"),                                              // 944: 0xDF87
    QString::fromUtf8("IR700"),                                               // 945: 0xDF88
    QString::fromUtf8("TS4000H"),                                             // 946: 0xDF89
    QString::fromUtf8("FL3100H/FL3101H"),                                     // 947: 0xDF90
    QString::fromUtf8("Observer-H / UltraSonic EX-5"),                        // 948: 0xDF95
    QString::fromUtf8("ESD3000"),                                             // 949: 0xE080
    QString::fromUtf8("Sensor Don"),                                          // 950: 0xE081
    QString::fromUtf8("SDT420"),                                              // 951: 0xE082
    QString::fromUtf8("RT-Ex15"),                                             // 952: 0xE083
    QString::fromUtf8("SS"),                                                  // 953: 0xE084
    QString::fromUtf8("3DlevelScanner M"),                                    // 954: 0xE085
    QString::fromUtf8("3DlevelScanner S"),                                    // 955: 0xE086
    QString::fromUtf8("3DlevelScanner L"),                                    // 956: 0xE087
    QString::fromUtf8("EX200H Positioner"),                                   // 957: 0xE088
    QString::fromUtf8("IS200H Positioner"),                                   // 958: 0xE089
    QString::fromUtf8("R3x"),                                                 // 959: 0xE08A
    QString::fromUtf8("700 Bridge"),                                          // 960: 0xE08B
    QString::fromUtf8("UltimaXL/XT"),                                         // 961: 0xE08C
    QString::fromUtf8("CMM-01 MASS FLOW"),                                    // 962: 0xE08D
    QString::fromUtf8("JLT-6000"),                                            // 963: 0xE08E
    QString::fromUtf8("SMARTRONIC MA"),                                       // 964: 0xE08F
    QString::fromUtf8("CMS Standard"),                                        // 965: 0xE090
    QString::fromUtf8("Millennium II"),                                       // 966: 0xE091
    QString::fromUtf8("HIM1008"),                                             // 967: 0xE092
    QString::fromUtf8("CXT"),                                                 // 968: 0xE093
    QString::fromUtf8("CJT"),                                                 // 969: 0xE094
    QString::fromUtf8("HBM--165H"),                                           // 970: 0xE095
    QString::fromUtf8("HBM--167H"),                                           // 971: 0xE096
    QString::fromUtf8("WBM--165H"),                                           // 972: 0xE097
    QString::fromUtf8("OBM--165H"),                                           // 973: 0xE098
    QString::fromUtf8("OBM--167H"),                                           // 974: 0xE099
    QString::fromUtf8("MBM--165H"),                                           // 975: 0xE09A
    QString::fromUtf8("MBM--167H"),                                           // 976: 0xE09B
    QString::fromUtf8("Mark Series"),                                         // 977: 0xE09C
    QString::fromUtf8("TR"),                                                  // 978: 0xE09D
    QString::fromUtf8("Millennium 2 Basic"),                                  // 979: 0xE09E
    QString::fromUtf8("ULTIMAXEH"),                                           // 980: 0xE09F
    QString::fromUtf8("HRT1"),                                                // 981: 0xE0A1
    QString::fromUtf8("DN2510 SmartMesh"),                                    // 982: 0xE0A2
    QString::fromUtf8("M2510 SmartMesh"),                                     // 983: 0xE0A3
    QString::fromUtf8("PM2510 SmartMesh"),                                    // 984: 0xE0A4
    QString::fromUtf8("VFM 4097"),                                            // 985: 0xE0A5
    QString::fromUtf8("IFC 031"),                                             // 986: 0xE0A6
    QString::fromUtf8("IFC 021"),                                             // 987: 0xE0A7
    QString::fromUtf8("SMARTPro Cond 8967"),                                  // 988: 0xE0A8
    QString::fromUtf8("SMARTPro Ph 8966"),                                    // 989: 0xE0A9
    QString::fromUtf8("SMARTPro DO 8968"),                                    // 990: 0xE0AA
    QString::fromUtf8("AM-2000"),                                             // 991: 0xE0AB
    QString::fromUtf8("Wireless Adapter"),                                    // 992: 0xE0AC
    QString::fromUtf8("CSI 9420"),                                            // 993: 0xE0AD
    QString::fromUtf8("KMS-2"),                                               // 994: 0xE0AE
    QString::fromUtf8("MWT-3905"),                                            // 995: 0xE0AF
    QString::fromUtf8("UWT-1000"),                                            // 996: 0xE0B0
    QString::fromUtf8("CWT-9020"),                                            // 997: 0xE0B1
    QString::fromUtf8("A-1000 H"),                                            // 998: 0xE0B2
    QString::fromUtf8("NCS-PT105 II"),                                        // 999: 0xE0B3
    QString::fromUtf8("STF"),                                                 // 1000: 0xE0B4
    QString::fromUtf8("SMF"),                                                 // 1001: 0xE0B5
};

// Each element packs sixteen independent flags, so test single bits instead of comparing whole
// values. For example, 0xF80F at index 2 has bits 15 to 11 and 3 to 0 set and bits 10 to 4 clear,
// while 0xFFFF has every bit set. The table is sized by maskCount, not deviceCount: 832 values are
// listed here against 1002 device ids, so check an index against maskCount before reading. The
// last six listed values are zero, as they are in the two tables below, and if maskCount were
// larger than the list, the remaining elements would be zero as well.
const quint16 parameterPageMasks[maskCount] = {
    0xFFFF, 0xFFFE, 0xF80F, 0xF800, 0xF800, 0xFFF0, 0xF800, 0xF800, 0xF800, 0xFFFF, 0xFFFF, 0xE00E, 0xFFFF,
    0xFFFF, 0xE000, 0xFFFF, 0xF8FF, 0xE008, 0xFE02, 0xE80F, 0xFE02, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xEF00, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xE80C, 0xE80C, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xF800, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFE, 0xFF0C, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFF00, 0xFF00, 0xFFFF, 0xFFFF, 0xFF00, 0xFF00, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFF00, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFE00,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFC00, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFF7F,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xE80C, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xE8FF, 0xFFFF, 0xE8FF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xF8F0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
};

// This table shares its size with parameterPageMasks but not its values, so one mask cannot stand
// in for the other. At index 7 the parameter mask is 0xF800 with five bits set, while the value
// here is 0x0000, and ANDing that with any bit gives zero. The reverse also occurs: index 3 is
// 0xFFFF here but 0xF800 there. Partial masks can have gaps, as in 0xF0F0, where bits 15 to 12 and
// 7 to 4 are set, so a mask cannot be reduced to a first and last bit. Any change to maskCount
// affects all three mask tables together.
const quint16 currentTrimPageMasks[maskCount] = {
    0x0000, 0x0000, 0x0000, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x0000, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xF0F0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xC0E0, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x0000,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
};

// Values here vary independently of the other two mask tables: index 18 is 0x0000, while the
// parameter mask there is 0xFE02 and the current trim mask is 0xFFFF. At index 3, 0x3F9F has bits
// 15, 14, 6 and 5 clear and the other twelve set; at index 1, 0xFF7F clears only bit 7. When
// inverting an element, cast the result back to quint16, because the operand is promoted to int
// first and ~0xFFFF would otherwise be a nonzero negative number. Keep the order when editing,
// since nothing in a value shows which index it belongs to.
const quint16 sensorTrimPageMasks[maskCount] = {
    0xFFFF, 0xFF7F, 0xFFFF, 0x3F9F, 0x3F9F, 0xFFFF, 0x3F9F, 0x3F9F, 0xFFE0, 0xFFFF, 0xFFFF, 0xF07F, 0xFFFF,
    0xFFFF, 0x309F, 0xFFFF, 0x0080, 0x0000, 0x0000, 0xF01E, 0x0000, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x0080, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xF000, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xC0E0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xF01C, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xC0E0, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xC0E0,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xC0E0, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x0000,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x301C, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xF0FF, 0xFFFF, 0x0000, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xF0E0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
};

} // namespace HartDictionary
} // namespace NavuHart
