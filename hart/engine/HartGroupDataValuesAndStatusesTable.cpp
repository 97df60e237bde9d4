// Members of the values-and-statuses data set: kinds, limits, lists and captions in
// member order. Generated from the member tables; edit with care, order matters.

#include "hart/data/HartDictionary.h"
#include "hart/engine/HartGroupDataValuesAndStatuses.h"

#include <QtGlobal>

#include <cmath>

namespace NavuHart {

namespace {

// QT_TRANSLATE_NOOP leaves the literal as it is and only marks it for lupdate, so the constant
// tables can hold plain char pointers and no translation happens while they are set up. The lookup
// comes later, when createMembers() passes the pointer to tr(). The context string here must be
// the one tr() searches, or the caption appears in its source text. The source text is the lookup
// key down to line breaks and trailing spaces: changing "\n" or a final blank in a caption
// detaches its existing translation until the translation file follows.
#define CAPTION(text) QT_TRANSLATE_NOOP("HartGroupData", text)

// Members 26-33, bit 0 first.
const char *const prDeviceStatusBitsCaptions[] = {
    CAPTION("PV вне эксплуат.\nпределов (1/0) "), CAPTION("SV вне эксплуат.\nпределов (1/0) "),
    CAPTION("Токовый выход в \nнасыщении(1/0)"),  CAPTION("Токовый выход\nзафиксир-н(1/0)"),
    CAPTION("Доступен Доп.\nстатус(1/0)"),        CAPTION("Была перезагр-а,\nпереподкл-е(1/0)"),
    CAPTION("Измене-е настр-\nки прибора(1/0)"),  CAPTION("Апп.неисправ-\nсть прибора(1/0)"),
};

// Members 34-39, bit 0 first.
const char *const prExtendedStatusBitsCaptions[] = {
    CAPTION("Требуется \nобслужив-е(1/0)"),    CAPTION("Сигн.тревоги\nперемен-й приб(1/0)"),
    CAPTION("Критический \nсбой питан.(1/0)"), CAPTION("Отказ (1/0)"),
    CAPTION("Вне специфика-\nции(1/0)"),       CAPTION("Проверка рабо-\nты(1/0)"),
};

// Members 40-47, bit 0 first.
const char *const prStandardStatus0BitsCaptions[] = {
    CAPTION("Режим симуляции(1/0)"),  CAPTION("Ошибка в ПЗУ(1/0)"),
    CAPTION("Ошибка в ОЗУ(1/0)"),     CAPTION("Перезапуск сторо-\nжевым таймер(1/0)"),
    CAPTION("Плохое\nпитание(1/0)"),  CAPTION("Плохие внешние\nусловия(1/0)"),
    CAPTION("Сбой электроники(1/0)"), CAPTION("Конфиг-ция устр-\nва защищена(1/0)"),
};

} // namespace

// Members 48-521: command 48 data byte, families, bit and caption.
const HartGroupDataValuesAndStatuses::SpecificStatusBit HartGroupDataValuesAndStatuses::specificStatusBits
    [HartGroupDataValuesAndStatuses::SpecificStatusCount] = {
        // data byte 0, members 48-55
        {0, FamilyPx612m3h | FamilySk612vt, 0, CAPTION("Таймаут\nизмерений(1/0)")},                // 48
        {0, FamilyPx612m3h | FamilySk612vt, 1, CAPTION("Насыщение\nАЦП(1/0)")},                    // 49
        {0, FamilyPx612m3h | FamilySk612vt, 2, CAPTION("Обрыв\nсенсора(1/0)")},                    // 50
        {0, FamilyPx612m3h | FamilySk612vt, 3, CAPTION("Короткое замык-е\nсенсора(1/0)")},         // 51
        {0, FamilyPx612m3h | FamilySk612vt, 4, CAPTION("Переключ-е на ре-\nзервный сенсор(1/0)")}, // 52
        {0, FamilyPx612m3h | FamilySk612vt, 5, CAPTION("Сопротив-е линии\nсенсора(1/0)")},         // 53
        {0, FamilyPx612m3h | FamilySk612vt, 6, CAPTION("Ошибка анал-го\nвыхода(1/0)")},            // 54
        {0, FamilyPx612m3h | FamilySk612vt, 7,
         CAPTION("Ошибка \nконфигур-ии(1/0)")}, // 55
                                                // data byte 0, members 56-60
        {0, FamilyEjx, 1, CAPTION("AMP EEPROM\n error(1/0)")},                  // 56
        {0, FamilyEjx, 2, CAPTION("AT(Ambient Temperat.)\nsensor error(1/0)")}, // 57
        {0, FamilyEjx, 4, CAPTION("CAP EEPROM\n ошибка(1/0)")},                 // 58
        {0, FamilyEjx, 5, CAPTION("CT(Capsule Temperat.)\nsensor error(1/0)")}, // 59
        {0, FamilyEjx, 7, CAPTION("P sensor\n error(1/0)")},                    // 60
                                                             // data byte 0, members 61-64
        {0, FamilyDav10sh, 0, CAPTION("Sequence error(1/0)")},            // 61
        {0, FamilyDav10sh, 1, CAPTION("RAM parameters\nrestored(1/0)")},  // 62
        {0, FamilyDav10sh, 2, CAPTION("Factory parameters\nerror(1/0)")}, // 63
        {0, FamilyDav10sh, 3, CAPTION("Configuration\nerror(1/0)")},      // 64
                                                                     // data byte 0, members 65-67
        {0, FamilyPr5337, 0, CAPTION("Ошибка Сенсора1 \nили соединений(1/0)")}, // 65
        {0, FamilyPr5337, 1, CAPTION("Ошибка Сенсора2 \nили соединений(1/0)")}, // 66
        {0, FamilyPr5337, 2, CAPTION("Ошибка CJC(КХС) \nили соединений(1/0)")}, // 67
                                                                                // data byte 0, members 68-75
        {0, FamilyWikaT32, 0, CAPTION("Темпер.КХС\n очень высока(1/0)")},                           // 68
        {0, FamilyWikaT32, 1, CAPTION("Темпер.КХС\n очень низка(1/0)")},                            // 69
        {0, FamilyWikaT32, 2, CAPTION("Не обслуживается(1/0)")},                                    // 70
        {0, FamilyWikaT32, 3, CAPTION("Напряжение цепи \nниже ниж.диап.(1/0)")},                    // 71
        {0, FamilyWikaT32, 4, CAPTION("Разница показаний сдвоенного \nсенсора очень высока(1/0)")}, // 72
        {0, FamilyWikaT32, 5, CAPTION("Ошибка \nконфигурации(1/0)")},                               // 73
        {0, FamilyWikaT32, 6, CAPTION("Температура прибора\nочень высока(1/0)")},                   // 74
        {0, FamilyWikaT32, 7,
         CAPTION("Входное значение \nвыше допуст.диап.(1/0)")}, // 75
                                                                // data byte 0, members 76-83
        {0, FamilyFlowMeter, 0, CAPTION("Измерения не\nготовы(1/0)")},                      // 76
        {0, FamilyFlowMeter, 1, CAPTION("Выход за\nдиапазон(1/0)")},                        // 77
        {0, FamilyFlowMeter, 2, CAPTION("Плохой сигнал\nсенсора(1/0)")},                    // 78
        {0, FamilyFlowMeter, 3, CAPTION("Температ.сенсора\nвне диапазона(1/0)")},           // 79
        {0, FamilyFlowMeter, 4, CAPTION("Отсечка\nрасхода(1/0)")},                          // 80
        {0, FamilyFlowMeter, 5, CAPTION("Ошибка связи\nс сенсором(1/0)")},                  // 81
        {0, FamilyFlowMeter, 6, CAPTION("Один или несколько\nпараметоров испорчены(1/0)")}, // 82
        {0, FamilyFlowMeter, 7, CAPTION("Сервисное\nобслуживание(1/0)")},                   // 83
                                                                          // data byte 0, members 84-91
        {0, FamilyRosemount644, 0, CAPTION("Неправильная\nконфигурация(1/0)")},          // 84
        {0, FamilyRosemount644, 1, CAPTION("Ошибка\nОЗУ(RAM)(1/0)")},                    // 85
        {0, FamilyRosemount644, 2, CAPTION("Ошибка\nПЗУ(ROM)(1/0)")},                    // 86
        {0, FamilyRosemount644, 3, CAPTION("Ошибка записи в\nэнергонезав.память(1/0)")}, // 87
        {0, FamilyRosemount644, 4, CAPTION("Ошибка\nрегистра(1/0)")},                    // 88
        {0, FamilyRosemount644, 5, CAPTION("Ошибка арифм.логич\nустройства(1/0)")},      // 89
        {0, FamilyRosemount644, 6, CAPTION("Ошибка Статических\nДанных(1/0)")},          // 90
        {0, FamilyRosemount644, 7,
         CAPTION("Ошибка нергоне-\nзависимой памяти(1/0)")}, // 91
                                                             // data byte 0, members 92-98
        {0, FamilyTmt82, 0, CAPTION("F261-Ошибка \nэлектроники(1/0)")},      // 92
        {0, FamilyTmt82, 1, CAPTION("F043-Короткое\nЗамык-е Сенсор1(1/0)")}, // 93
        {0, FamilyTmt82, 2, CAPTION("F041-Обрыв\nсенсора Сенсор1(1/0)")},    // 94
        {0, FamilyTmt82, 3, CAPTION("M842-Предел\nТоковый выход(1/0)")},     // 95
        {0, FamilyTmt82, 4, CAPTION("M842-Предел\nТоковый выход(1/0)")},     // 96
        {0, FamilyTmt82, 5, CAPTION("C411-Выгрузка\nЗагрузка(1/0)")},        // 97
        {0, FamilyTmt82, 6, CAPTION("C401-Перезапуск(1/0)")},                // 98
                                                              // data byte 0, members 99-103
        {0, FamilyEja, 2, CAPTION("EEProm(Amplifier)\nОшибка(1/0)")}, // 99
        {0, FamilyEja, 3, CAPTION("EEProm(Capsule)\nОшибка(1/0)")},   // 100
        {0, FamilyEja, 4, CAPTION("Темп.(Amplifier)\nОшибка(1/0)")},  // 101
        {0, FamilyEja, 5, CAPTION("Темп.(Capsule)\nОшибка(1/0)")},    // 102
        {0, FamilyEja, 6, CAPTION("Ошибка сенсора\nдавления(1/0)")},  // 103
                                                                     // data byte 0, members 104-110
        {0, FamilyDeltabarS, 0, CAPTION("A113-B>ROM failure\nin Transmitter(1/0)")}, // 104
        {0, FamilyDeltabarS, 1, CAPTION("A728-B>RAM\nerror(1/0)")},                  // 105
        {0, FamilyDeltabarS, 2, CAPTION("A729-B>RAM\nerror(1/0)")},                  // 106
        {0, FamilyDeltabarS, 3, CAPTION("A736-B>RAM\nerror(1/0)")},                  // 107
        {0, FamilyDeltabarS, 4, CAPTION("A121-B>ChecksumErr\nFactoryEEPROM(1/0)")},  // 108
        {0, FamilyDeltabarS, 5, CAPTION("A110-ChecksumErr\nEEPROM Config-on(1/0)")}, // 109
        {0, FamilyDeltabarS, 6,
         CAPTION("A132-ChecksumErr\nEEPROM Totalizer (1/0)")}, // 110
                                                               // data byte 0, members 111-115
        {0, FamilySitransPDs, 0, CAPTION("Sensor Break(1/0)")},        // 111
        {0, FamilySitransPDs, 1, CAPTION("Hardw/Firmw failure(1/0)")}, // 112
        {0, FamilySitransPDs, 2, CAPTION("Diagnostic alarm(1/0)")},    // 113
        {0, FamilySitransPDs, 3, CAPTION("Diagnostic warning(1/0)")},  // 114
        {0, FamilySitransPDs, 4, CAPTION("Simulation Mode(1/0)")},     // 115
                                                                   // data byte 0, members 116-122
        {0, FamilyRosemount3051cLp, 0, CAPTION("D\\A не обновляется(1/0)")},                 // 116
        {0, FamilyRosemount3051cLp, 1, CAPTION("Обновления давления\nотсутствуют(1/0)")},    // 117
        {0, FamilyRosemount3051cLp, 2, CAPTION("Обновления температуры\nотсутствуют(1/0)")}, // 118
        {0, FamilyRosemount3051cLp, 3, CAPTION("Ошибка контр.суммы\nROM(1/0)")},             // 119
        {0, FamilyRosemount3051cLp, 4, CAPTION("Ошибка записи в\nEEPROM модуля(1/0)")},      // 120
        {0, FamilyRosemount3051cLp, 5, CAPTION("Ошибка записи\nв CPU EEPROM(1/0)")},         // 121
        {0, FamilyRosemount3051cLp, 6,
         CAPTION("Ошибка локального\nоператора кнопок(1/0)")}, // 122
                                                               // data byte 0, members 123-130
        {0, FamilySamson373x3, 0, CAPTION("x > range (1/0)")},                              // 123
        {0, FamilySamson373x3, 1, CAPTION("Delta x < range (1/0)")},                        // 124
        {0, FamilySamson373x3, 2, CAPTION("Attachment (1/0)")},                             // 125
        {0, FamilySamson373x3, 3, CAPTION("Initialization time\n exceeded (1/0)")},         // 126
        {0, FamilySamson373x3, 4, CAPTION("Initialization / int.\n solenoid valve (1/0)")}, // 127
        {0, FamilySamson373x3, 5, CAPTION("Travel time too short (1/0)")},                  // 128
        {0, FamilySamson373x3, 6, CAPTION("Pin position (1/0)")},                           // 129
        {0, FamilySamson373x3, 7, CAPTION("Control loop (1/0)")},                           // 130
                                                                  // data byte 1, members 131-137
        {1, FamilyPx612m3h, 0, CAPTION("Обрыв К1К2 (1/0)")},     // 131
        {1, FamilyPx612m3h, 1, CAPTION("Обрыв К3К4 (1/0)")},     // 132
        {1, FamilyPx612m3h, 2, CAPTION("Обрыв К1К4 (1/0)")},     // 133
        {1, FamilyPx612m3h, 3, CAPTION("Обрыв К2К3 (1/0)")},     // 134
        {1, FamilyPx612m3h, 4, CAPTION("Обрыв Сенсора1 (1/0)")}, // 135
        {1, FamilyPx612m3h, 5, CAPTION("Обрыв Сенсора2 (1/0)")}, // 136
        {1, FamilyPx612m3h, 6, CAPTION("Обрыв КХС (1/0)")},      // 137
                                                            // data byte 1, members 138-144
        {1, FamilySk612vt | FamilyVeyaTm2ex, 0, CAPTION("Обрыв К1К2 (1/0)")},     // 138
        {1, FamilySk612vt | FamilyVeyaTm2ex, 1, CAPTION("Обрыв К3К4 (1/0)")},     // 139
        {1, FamilySk612vt | FamilyVeyaTm2ex, 2, CAPTION("Обрыв К1К3 (1/0)")},     // 140
        {1, FamilySk612vt | FamilyVeyaTm2ex, 3, CAPTION("Обрыв К2К4 (1/0)")},     // 141
        {1, FamilySk612vt | FamilyVeyaTm2ex, 4, CAPTION("Обрыв Сенсора1 (1/0)")}, // 142
        {1, FamilySk612vt | FamilyVeyaTm2ex, 5, CAPTION("Обрыв Сенсора2 (1/0)")}, // 143
        {1, FamilySk612vt | FamilyVeyaTm2ex, 6, CAPTION("Обрыв КХС (1/0)")},      // 144
                                                                             // data byte 1, members 145-146
        {1, FamilyEjx, 2, CAPTION("CPU board ошибка(1/0)")}, // 145
        {1, FamilyEjx, 7, CAPTION("Нет DeviceId (1/0)")},    // 146
                                                          // data byte 1, members 147-154
        {1, FamilyDav10sh | FamilyDav20h, 0, CAPTION("Output current \nnot stable(1/0)")},       // 147
        {1, FamilyDav10sh | FamilyDav20h, 1, CAPTION("ADC failure (1/0)")},                      // 148
        {1, FamilyDav10sh | FamilyDav20h, 2, CAPTION("Sensor open \ncircuit (1/0)")},            // 149
        {1, FamilyDav10sh | FamilyDav20h, 3, CAPTION("PressRangeDiap\noverrange(1/0)")},         // 150
        {1, FamilyDav10sh | FamilyDav20h, 4, CAPTION("Pressure sensor \nlimit overrange(1/0)")}, // 151
        {1, FamilyDav10sh | FamilyDav20h, 5, CAPTION("Not ready(1/0)")},                         // 152
        {1, FamilyDav10sh | FamilyDav20h, 6, CAPTION("Sensor temper.\nlimits overrange(1/0)")},  // 153
        {1, FamilyDav10sh | FamilyDav20h, 7,
         CAPTION("Device temper.\nlimits overrange(1/0)")}, // 154
                                                            // data byte 1, members 155-157
        {1, FamilyPr5337, 0, CAPTION("ADC communication err(1/0)")}, // 155
        {1, FamilyPr5337, 1, CAPTION("ADC checksum err(1/0)")},      // 156
        {1, FamilyPr5337, 2, CAPTION("ADC timeout err(1/0)")},       // 157
                                                               // data byte 1, members 158-165
        {1, FamilyWikaT32, 0, CAPTION("ADC error 1(1/0)")},               // 158
        {1, FamilyWikaT32, 1, CAPTION("Internal hardware \nerror(1/0)")}, // 159
        {1, FamilyWikaT32, 2, CAPTION("Memory error (1/0)")},             // 160
        {1, FamilyWikaT32, 3, CAPTION("Sensor 1 broken(1/0)")},           // 161
        {1, FamilyWikaT32, 4, CAPTION("Sensor 2 broken(1/0)")},           // 162
        {1, FamilyWikaT32, 5, CAPTION("Do not care(1/0)")},               // 163
        {1, FamilyWikaT32, 6, CAPTION("Input too high(1/0)")},            // 164
        {1, FamilyWikaT32, 7, CAPTION("Input too low(1/0)")},             // 165
                                                              // data byte 1, members 166-172
        {1, FamilyDav30m | FamilyPx612m1h, 0, CAPTION("Ошибка АЦП (1/0)")},             // 166
        {1, FamilyDav30m | FamilyPx612m1h, 1, CAPTION("Не готов (1/0)")},               // 167
        {1, FamilyDav30m | FamilyPx612m1h, 2, CAPTION("Обрыв К1К2 (1/0)")},             // 168
        {1, FamilyDav30m | FamilyPx612m1h, 3, CAPTION("Обрыв К1К3 (1/0)")},             // 169
        {1, FamilyDav30m | FamilyPx612m1h, 4, CAPTION("Обрыв К3К4 (1/0)")},             // 170
        {1, FamilyDav30m | FamilyPx612m1h, 5, CAPTION("Выход за \nдиапазон КХС(1/0)")}, // 171
        {1, FamilyDav30m | FamilyPx612m1h, 6,
         CAPTION("Подстройка \nкнопками (1/0)")}, // 172
                                                  // data byte 1, members 173-174
        {1, FamilyFlowMeter, 0, CAPTION("Пустая труба (1/0)")}, // 173
        {1, FamilyFlowMeter, 1,
         CAPTION("Перек-ль защитной\n блокировки (1/0)")}, // 174
                                                           // data byte 1, members 175-182
        {1, FamilyRosemount644, 0, CAPTION("ADC receive error 1(1/0)")},    // 175
        {1, FamilyRosemount644, 1, CAPTION("ADC transmit\nerror(1/0)")},    // 176
        {1, FamilyRosemount644, 2, CAPTION("ADC Conversion\nerror (1/0)")}, // 177
        {1, FamilyRosemount644, 3, CAPTION("ADC reference\nerror(1/0)")},   // 178
        {1, FamilyRosemount644, 4, CAPTION("ADC interrupt\nerror(1/0)")},   // 179
        {1, FamilyRosemount644, 5, CAPTION("Reserved(1/0)")},               // 180
        {1, FamilyRosemount644, 6, CAPTION("ADC calibration\nerror(1/0)")}, // 181
        {1, FamilyRosemount644, 7, CAPTION("Reserved(1/0)")},               // 182
                                                              // data byte 1, members 183-190
        {1, FamilyTmt82, 0, CAPTION("F431-Завод.Калибр-ка\nТоковый Выход(1/0)")}, // 183
        {1, FamilyTmt82, 1, CAPTION("F431-Завод.Калибр-ка\nСенсор 2(1/0)")},      // 184
        {1, FamilyTmt82, 2, CAPTION("F431-Завод.Калибр-ка\nСенсор 1(1/0)")},      // 185
        {1, FamilyTmt82, 3, CAPTION("F283-Содержимое\nПамяти (1/0)")},            // 186
        {1, FamilyTmt82, 4, CAPTION("F241-Внутренняя\nПрограмма(1/0)")},          // 187
        {1, FamilyTmt82, 5, CAPTION("F201-Ошибка\nЭлектроники(1/0)")},            // 188
        {1, FamilyTmt82, 6, CAPTION("F301-Напряжение\nПитания(1/0)")},            // 189
        {1, FamilyTmt82, 7, CAPTION("F803-Ток Петли\nТок.Выход(1/0)")},           // 190
                                                                        // data byte 1, members 191-194
        {1, FamilyEja, 0, CAPTION("Illegal Zero(1/0)")},                     // 191
        {1, FamilyEja, 2, CAPTION("Плата CPU не \nинициализирована(1/0)")},  // 192
        {1, FamilyEja, 3, CAPTION("Плата сенсора \nне инициализ-на (1/0)")}, // 193
        {1, FamilyEja, 7, CAPTION("Не введен DeviceID(1/0)")},               // 194
                                                               // data byte 1, members 195-202
        {1, FamilyDeltabarS, 0, CAPTION("A133-B>ChecksumErr\nHistoryEEPROM(1/0)")},          // 195
        {1, FamilyDeltabarS, 1, CAPTION("A131-B>ChecksumErr\nMinMaxEEPROM 2(1/0)")},         // 196
        {1, FamilyDeltabarS, 2, CAPTION("A130-B>EEPROM\nisDetect(1/0)")},                    // 197
        {1, FamilyDeltabarS, 3, CAPTION("A744-B>MainElectronics\nPCB Error (1/0)")},         // 198
        {1, FamilyDeltabarS, 4, CAPTION("A704-B>Measurement\nError(1/0)")},                  // 199
        {1, FamilyDeltabarS, 5, CAPTION("A122-Sensor\nnot connected(1/0)")},                 // 200
        {1, FamilyDeltabarS, 6, CAPTION("A743-Electr PCB Err\nduring initialisation(1/0)")}, // 201
        {1, FamilyDeltabarS, 7,
         CAPTION("A743-Electr PCB Err\nduring initialisation(1/0)")}, // 202
                                                                      // data byte 1, members 203-210
        {1, FamilySitransPDs, 0, CAPTION("RAM Failure(1/0)")},                          // 203
        {1, FamilySitransPDs, 1, CAPTION("ROM Failure(1/0)")},                          // 204
        {1, FamilySitransPDs, 2, CAPTION("Electronics EEPROM\nmissing(1/0)")},          // 205
        {1, FamilySitransPDs, 3, CAPTION("Sensor EEPROM\nmissing(1/0)")},               // 206
        {1, FamilySitransPDs, 4, CAPTION("Error in electronics\ndata(1/0)")},           // 207
        {1, FamilySitransPDs, 5, CAPTION("Error in common \ndata(1/0)")},               // 208
        {1, FamilySitransPDs, 6, CAPTION("Error in electronics\nprotected data(1/0)")}, // 209
        {1, FamilySitransPDs, 7, CAPTION("Error insensor\ndata(1/0)")},                 // 210
                                                                        // data byte 1, members 211-217
        {1, FamilyRosemount3051cLp, 0, CAPTION("Ошибка контр.суммы\nтемпер-ных коэф-тов(1/0)")}, // 211
        {1, FamilyRosemount3051cLp, 1, CAPTION("Ошибка ПО N3 (1/0)")},                           // 212
        {1, FamilyRosemount3051cLp, 2, CAPTION("Ошибка ПО N2 (1/0)")},                           // 213
        {1, FamilyRosemount3051cLp, 3, CAPTION("Ошибка ПО N1 (1/0)")},                           // 214
        {1, FamilyRosemount3051cLp, 4, CAPTION("Плата сенсора\nне инициализирована(1/0)")},      // 215
        {1, FamilyRosemount3051cLp, 5, CAPTION("Плата CPU \nне инициализирована(1/0)")},         // 216
        {1, FamilyRosemount3051cLp, 6,
         CAPTION("Не совместимы плата\nи модуль(1/0)")}, // 217
                                                         // data byte 1, members 218-224
        {1, FamilySamson373x3, 0, CAPTION("Zero point(1/0)")},     // 218
        {1, FamilySamson373x3, 1, CAPTION("Autocorrection(1/0)")}, // 219
        {1, FamilySamson373x3, 2, CAPTION("Fatal error(1/0)")},    // 220
        {1, FamilySamson373x3, 4, CAPTION("x-signal(1/0)")},       // 221
        {1, FamilySamson373x3, 5, CAPTION("W too small(1/0)")},    // 222
        {1, FamilySamson373x3, 6, CAPTION("i/p converter(1/0)")},  // 223
        {1, FamilySamson373x3, 7, CAPTION("Hardware(1/0)")},       // 224
                                                             // data byte 2, members 225-232
        {2, FamilyPx612m3h, 0, CAPTION("Лог.Ош1\nТаймаутАЦП  (1/0)")},      // 225
        {2, FamilyPx612m3h, 1, CAPTION("Лог.Ош2-Ош.\nИнициализ.АЦП(1/0)")}, // 226
        {2, FamilyPx612m3h, 2, CAPTION("Лог.Ош3\nЛог.Ош.АЦП(1/0)")},        // 227
        {2, FamilyPx612m3h, 3, CAPTION("Лог.Ош4-Ош.\nКоммуник.АЦП(1/0)")},  // 228
        {2, FamilyPx612m3h, 4, CAPTION("Лог.Ош5-Ош.\nОсцилляц.АЦП(1/0)")},  // 229
        {2, FamilyPx612m3h, 5, CAPTION("Лог.Ош6-\nРазруш.ПЗУ (1/0)")},      // 230
        {2, FamilyPx612m3h, 6, CAPTION("Лог.Ош7-Ош.\nТест.ОЗУ (1/0)")},     // 231
        {2, FamilyPx612m3h, 7,
         CAPTION("Лог.Ош8-Ош.\nПоследовательности (1/0)")}, // 232
                                                            // data byte 2, members 233-236
        {2, FamilyEjx, 4, CAPTION("AT вне лимита(1/0)")},  // 233
        {2, FamilyEjx, 5, CAPTION("CT вне лимита (1/0)")}, // 234
        {2, FamilyEjx, 6, CAPTION("SP вне лимита (1/0)")}, // 235
        {2, FamilyEjx, 7, CAPTION("P вне лимита (1/0)")},  // 236
                                                          // data byte 2, members 237-242
        {2, FamilyPr5337, 0, CAPTION("Dev.Err.\nEEProm ReadBack  (1/0)")},  // 237
        {2, FamilyPr5337, 1, CAPTION("Dev.Err.\nEEProm integrity(1/0)")},   // 238
        {2, FamilyPr5337, 2, CAPTION("Dev.Err.\nRAM integrity(1/0)")},      // 239
        {2, FamilyPr5337, 3, CAPTION("Dev.Err.\nADC initialization(1/0)")}, // 240
        {2, FamilyPr5337, 5, CAPTION("Dev.Err.\nFLASH integrity (1/0)")},   // 241
        {2, FamilyPr5337, 6, CAPTION("Dev.Err.\nSoftware(1/0)")},           // 242
                                                                  // data byte 2, members 243-248
        {2, FamilySk612vt, 0, CAPTION("ТаймаутАЦП  (1/0)")},                                   // 243
        {2, FamilySk612vt, 1, CAPTION("Ош.Инициализ.АЦП(1/0)")},                               // 244
        {2, FamilySk612vt, 2, CAPTION("Ош.Последовательности (1/0)Лог.Ош3\nЛог.Ош.АЦП(1/0)")}, // 245
        {2, FamilySk612vt, 3, CAPTION("Ош.\nКоммуник.АЦП(1/0)")},                              // 246
        {2, FamilySk612vt, 4, CAPTION("Ош.Записи АЦП(1/0)")},                                  // 247
        {2, FamilySk612vt, 5, CAPTION("Ош.памяти АЦП (1/0)")},                                 // 248
                                                               // data byte 2, members 249-256
        {2, FamilyRosemount644, 0, CAPTION("Hot Backup\nActive  (1/0)")},                       // 249
        {2, FamilyRosemount644, 1, CAPTION("Sensor Drift\nAlert Active(1/0)")},                 // 250
        {2, FamilyRosemount644, 2, CAPTION("Sensor 1 \nDegraded(1/0)")},                        // 251
        {2, FamilyRosemount644, 3, CAPTION("Calibr.Error-too much\ncorr-on during trim(1/0)")}, // 252
        {2, FamilyRosemount644, 4, CAPTION("Calibr.Error\nNo sensor updates(1/0)")},            // 253
        {2, FamilyRosemount644, 5, CAPTION("Sensor 2 \nDegraded (1/0)")},                       // 254
        {2, FamilyRosemount644, 6, CAPTION("Excess EMF\nSensor 2(1/0)")},                       // 255
        {2, FamilyRosemount644, 7, CAPTION("Excess EMF\nSensor 1 (1/0)")},                      // 256
                                                                           // data byte 2, members 257-264
        {2, FamilyTmt82, 0, CAPTION("F435-Линеаризация\nТемпер.Прибора(1/0)")}, // 257
        {2, FamilyTmt82, 1, CAPTION("F435-Линеаризация\nСенсор 2(1/0)")},       // 258
        {2, FamilyTmt82, 2, CAPTION("F435-Линеаризация\nСенсор 1(1/0)")},       // 259
        {2, FamilyTmt82, 3, CAPTION("F437-Конфигурация\nСенсор 2(1/0)")},       // 260
        {2, FamilyTmt82, 4, CAPTION("F437-Конфигурация\nСенсор 1(1/0)")},       // 261
        {2, FamilyTmt82, 5, CAPTION("F437-Конфигурация(1/0)")},                 // 262
        {2, FamilyTmt82, 6, CAPTION("F410-Передача\nДанных(1/0)")},             // 263
        {2, FamilyTmt82, 7, CAPTION("F925-Температура\nПрибора(1/0)")},         // 264
                                                                        // data byte 2, members 265-272
        {2, FamilyDeltabarS, 0, CAPTION("A748-B>MemoryFailure\ninSignalProcessor(1/0)")},   // 265
        {2, FamilyDeltabarS, 1, CAPTION("A747-B>Sensor-SoftweNot\nComp-bleToElectr(1/0)")}, // 266
        {2, FamilyDeltabarS, 2, CAPTION("A101-B>SensEl-onics\nEEPROM Error(1/0)")},         // 267
        {2, FamilyDeltabarS, 3, CAPTION("A742-B>SensConn-on\nError(upload)(1/0)")},         // 268
        {2, FamilyDeltabarS, 4, CAPTION("A738-B>Measurement\nError 1(1/0)")},               // 269
        {2, FamilyDeltabarS, 5, CAPTION("A737-B>Measurement\nError(1/0)")},                 // 270
        {2, FamilyDeltabarS, 6, CAPTION("A705-B>Measurement\nError(1/0)")},                 // 271
        {2, FamilyDeltabarS, 7, CAPTION("A703-B>Measurement\nError(1/0)")},                 // 272
                                                                            // data byte 2, members 273-280
        {2, FamilySitransPDs, 0, CAPTION("Error in sensor data \n(common section)(1/0)")},      // 273
        {2, FamilySitransPDs, 1, CAPTION("Error in protected \nsensor data(1/0)")},             // 274
        {2, FamilySitransPDs, 2, CAPTION("Sensor break(1/0)")},                                 // 275
        {2, FamilySitransPDs, 3, CAPTION("Not eval serial \nnumber(1/0)")},                     // 276
        {2, FamilySitransPDs, 4, CAPTION("Checksum error(1/0)")},                               // 277
        {2, FamilySitransPDs, 5, CAPTION("Factory reset (electro-\nnics data) corrupt (1/0)")}, // 278
        {2, FamilySitransPDs, 6, CAPTION("Factory reset (sensor \ndata) corrupt(1/0)")},        // 279
        {2, FamilySitransPDs, 7,
         CAPTION("Processor or Electronics \nEEPROM was changed(1/0)")}, // 280
                                                                         // data byte 2, members 281-287
        {2, FamilySamson373x3, 0, CAPTION("Data memory(1/0)")},               // 281
        {2, FamilySamson373x3, 1, CAPTION("Test calculation(1/0)")},          // 282
        {2, FamilySamson373x3, 2, CAPTION("Control parameter(1/0)")},         // 283
        {2, FamilySamson373x3, 3, CAPTION("Poti parameter(1/0)")},            // 284
        {2, FamilySamson373x3, 4, CAPTION("Configuration parameter(1/0)")},   // 285
        {2, FamilySamson373x3, 5, CAPTION("General parameter(1/0)")},         // 286
        {2, FamilySamson373x3, 7, CAPTION("Internal device\n error 1(1/0)")}, // 287
                                                                              // data byte 3, members 288-295
        {3, FamilyPx612m3h | FamilySk612vt, 0, CAPTION("Аппаратная\nблокировка (1/0)")},   // 288
        {3, FamilyPx612m3h | FamilySk612vt, 1, CAPTION("Ош.тестирования\nОЗУ (1/0)")},     // 289
        {3, FamilyPx612m3h | FamilySk612vt, 2, CAPTION("Парам-ры.\nвосстановлены (1/0)")}, // 290
        {3, FamilyPx612m3h | FamilySk612vt, 3, CAPTION("Ош.Парам-ров\nПЗУ (1/0)")},        // 291
        {3, FamilyPx612m3h | FamilySk612vt, 4, CAPTION("Ош.Заводского\nПарам.(1/0)")},     // 292
        {3, FamilyPx612m3h | FamilySk612vt, 5, CAPTION("Ош.Загрузки(1/0)")},               // 293
        {3, FamilyPx612m3h | FamilySk612vt, 6, CAPTION("Ош.Парам-ров в ОЗУ(1/0)")},        // 294
        {3, FamilyPx612m3h | FamilySk612vt, 7,
         CAPTION("Ош.Восстан.\nПарам-ров(1/0)")}, // 295
                                                  // data byte 3, members 296-297
        {3, FamilyEjx, 6, CAPTION("SP вне диапазона(1/0)")}, // 296
        {3, FamilyEjx, 7, CAPTION("P вне диапазона(1/0)")},  // 297
                                                            // data byte 3, members 298-305
        {3, FamilyWikaT32, 0, CAPTION("Sensor wire resistor\nmay be too high(1/0)")}, // 298
        {3, FamilyWikaT32, 1, CAPTION("do not care (1/0)")},                          // 299
        {3, FamilyWikaT32, 2, CAPTION("do not care (1/0)")},                          // 300
        {3, FamilyWikaT32, 3, CAPTION("do not care (1/0)")},                          // 301
        {3, FamilyWikaT32, 4, CAPTION("do not care (1/0)")},                          // 302
        {3, FamilyWikaT32, 5, CAPTION("USL/LSL limited\n by user(1/0)")},             // 303
        {3, FamilyWikaT32, 6, CAPTION("Output span smaller\n recommended min(1/0)")}, // 304
        {3, FamilyWikaT32, 7, CAPTION("Dual sens redundance\nactive(1/0)")},          // 305
                                                                             // data byte 3, members 306-313
        {3, FamilyRosemount644, 0, CAPTION("Summary of other bytes(1/0)")}, // 306
        {3, FamilyRosemount644, 1, CAPTION("Reserved (1/0)")},              // 307
        {3, FamilyRosemount644, 2, CAPTION("Electronic\nsummary (1/0)")},   // 308
        {3, FamilyRosemount644, 3, CAPTION("Operation\nsummary (1/0)")},    // 309
        {3, FamilyRosemount644, 4, CAPTION("Sensor\nsummary.(1/0)")},       // 310
        {3, FamilyRosemount644, 5, CAPTION("Housing\nsummary(1/0)")},       // 311
        {3, FamilyRosemount644, 6, CAPTION("Reserved(1/0)")},               // 312
        {3, FamilyRosemount644, 7, CAPTION("Reserved(1/0)")},               // 313
                                                              // data byte 3, members 314-321
        {3, FamilyTmt82, 0, CAPTION("F042-Коррозия\nСенсора 2(1/0)")},                // 314
        {3, FamilyTmt82, 1, CAPTION("F042-Коррозия\nСенсора 1(1/0)")},                // 315
        {3, FamilyTmt82, 2, CAPTION("F043-Коротк.Замык-е\nСенсора 2(1/0)")},          // 316
        {3, FamilyTmt82, 3, CAPTION("F041-Обрыв\nСенсора 2(1/0)")},                   // 317
        {3, FamilyTmt82, 4, CAPTION("F001-Ошибка прибора\nТемпер-ра прибора (1/0)")}, // 318
        {3, FamilyTmt82, 5, CAPTION("F001-Ошибка прибора\nСенсор 2(1/0)")},           // 319
        {3, FamilyTmt82, 6, CAPTION("F001-Ошибка прибора\nСенсор 1(1/0)")},           // 320
        {3, FamilyTmt82, 7,
         CAPTION("F221-ОпорноеНапряж.\nТемпер.Прибора(1/0)")}, // 321
                                                               // data byte 3, members 322-329
        {3, FamilyDeltabarS, 0, CAPTION("A739-B>Measurement\nError(1/0)")},                     // 322
        {3, FamilyDeltabarS, 1, CAPTION("E716-B>Sensor\nDiaphragmBroken 1(1/0)")},              // 323
        {3, FamilyDeltabarS, 2, CAPTION("A725-B>SensConnectErr\nCycleDisturbed(1/0)")},         // 324
        {3, FamilyDeltabarS, 3, CAPTION("W746-C>SensConnectEr\nErrInitialising(1/0)")},         // 325
        {3, FamilyDeltabarS, 4, CAPTION("E740-C>CalculationOverflow\nBadConfiguration (1/0)")}, // 326
        {3, FamilyDeltabarS, 5, CAPTION("E727-C>SensorPressure\nErrorOverrange(1/0)")},         // 327
        {3, FamilyDeltabarS, 6, CAPTION("E115-C>Sensor\nOverpressure(1/0)")},                   // 328
        {3, FamilyDeltabarS, 7, CAPTION("E120-C>SensorLow\npressure(1/0)")},                    // 329
                                                                             // data byte 3, members 330-335
        {3, FamilySitransPDs, 0, CAPTION("Incompatible Sensor \nEEPROM(1/0)")},       // 330
        {3, FamilySitransPDs, 1, CAPTION("Electronics EEPROM not initialized(1/0)")}, // 331
        {3, FamilySitransPDs, 2, CAPTION("Sensor EEPROM \nnot initialized(1/0)")},    // 332
        {3, FamilySitransPDs, 3, CAPTION("Watchdog failure(1/0)")},                   // 333
        {3, FamilySitransPDs, 4, CAPTION("Watchdog was triggered(1/0)")},             // 334
        {3, FamilySitransPDs, 5, CAPTION("Characteristic data corrupt(1/0)")},        // 335
                                                                               // data byte 3, members 336-343
        {3, FamilySamson373x3, 0, CAPTION("HART parameter(1/0)")},         // 336
        {3, FamilySamson373x3, 1, CAPTION("Info parameter(1/0)")},         // 337
        {3, FamilySamson373x3, 2, CAPTION("No emergency mode(1/0)")},      // 338
        {3, FamilySamson373x3, 3, CAPTION("Program load error(1/0)")},     // 339
        {3, FamilySamson373x3, 4, CAPTION("Options parameter(1/0)")},      // 340
        {3, FamilySamson373x3, 5, CAPTION("Reference test aborted(1/0)")}, // 341
        {3, FamilySamson373x3, 6, CAPTION("Diagnosis parameter(1/0)")},    // 342
        {3, FamilySamson373x3, 7, CAPTION("Mode unequal AUTO(1/0)")},      // 343
                                                                      // data byte 4, members 344-351
        {4, FamilyPx612m3h, 0, CAPTION("Ток ошибки\nВкл.\\Выкл.(1/0)")},      // 344
        {4, FamilyPx612m3h, 1, CAPTION("Задержка \nТока ошибки(1/0)")},       // 345
        {4, FamilyPx612m3h, 2, CAPTION("Тест анал.\nвыхода(1/0)")},           // 346
        {4, FamilyPx612m3h, 3, CAPTION("Низкое напр.\nан.выхода(1/0)")},      // 347
        {4, FamilyPx612m3h, 4, CAPTION("Низкая точность\nан.выхода(1/0)")},   // 348
        {4, FamilyPx612m3h, 5, CAPTION("Нижний уровень\nан.выхода(1/0)")},    // 349
        {4, FamilyPx612m3h, 6, CAPTION("Верхний уровень\nан.выхода(1/0)")},   // 350
        {4, FamilyPx612m3h, 7, CAPTION("Ошибка калибровки\nан.выхода(1/0)")}, // 351
                                                                              // data byte 4, members 352-357
        {4, FamilyEjx, 2, CAPTION("CT low alarm (1/0)")}, // 352
        {4, FamilyEjx, 3, CAPTION("CT high alarm(1/0)")}, // 353
        {4, FamilyEjx, 4, CAPTION("SP low alarm(1/0)")},  // 354
        {4, FamilyEjx, 5, CAPTION("SP high alarm(1/0)")}, // 355
        {4, FamilyEjx, 6, CAPTION("P low alarm(1/0)")},   // 356
        {4, FamilyEjx, 7, CAPTION("P high alarm(1/0)")},  // 357
                                                         // data byte 4, members 358-365
        {4, FamilyWikaT32, 0, CAPTION("Calibration\nrunning.Wait(1/0)")},                           // 358
        {4, FamilyWikaT32, 1, CAPTION("Calibration\nerror(1/0)")},                                  // 359
        {4, FamilyWikaT32, 2, CAPTION("EEPom setup\nerror(1/0)")},                                  // 360
        {4, FamilyWikaT32, 3, CAPTION("EEProm not\ninitialized(1/0)")},                             // 361
        {4, FamilyWikaT32, 4, CAPTION("Dev.Temp was TooHigh,Low\nAmb.Temp.was Outof Limits(1/0)")}, // 362
        {4, FamilyWikaT32, 5, CAPTION("Custom sensor \navailable(1/0)")},                           // 363
        {4, FamilyWikaT32, 6, CAPTION("DevTemp.not Updated\nAmb.Temp.Value\nNotUpdated(1/0)")},     // 364
        {4, FamilyWikaT32, 7,
         CAPTION("DevTemp.IsTooHigh\nAmbTempIsOutOf\nAllowed limits(1/0)")}, // 365
                                                                             // data byte 4, members 366-373
        {4, FamilyRosemount644, 0, CAPTION("Sensor 1\nOpen(1/0)")},                   // 366
        {4, FamilyRosemount644, 1, CAPTION("Sensor 1 \nShorted(1/0)")},               // 367
        {4, FamilyRosemount644, 2, CAPTION("Sensor 1 Out of\nOperation Range(1/0)")}, // 368
        {4, FamilyRosemount644, 3, CAPTION("Sensor 2\nOpen(1/0)")},                   // 369
        {4, FamilyRosemount644, 4, CAPTION("Sensor 2\nShorted(1/0)")},                // 370
        {4, FamilyRosemount644, 5, CAPTION("Sensor 2 Out of\nOperation Range(1/0)")}, // 371
        {4, FamilyRosemount644, 6, CAPTION("Terminal Temp.\nFailure(1/0)")},          // 372
        {4, FamilyRosemount644, 7,
         CAPTION("Termin.Temp Out\nof Operat.Range(1/0)")}, // 373
                                                            // data byte 4, members 374-381
        {4, FamilyTmt82, 0, CAPTION("F101-Недостат.Диап\nСенсор 2(1/0)")},   // 374
        {4, FamilyTmt82, 1, CAPTION("F101-Недостат.Диап\nСенсор 1(1/0)")},   // 375
        {4, FamilyTmt82, 2, CAPTION("F102-Завышен Диап\nСенсор 2(1/0)")},    // 376
        {4, FamilyTmt82, 3, CAPTION("F102-Завышен Диап\nСенсор 1(1/0)")},    // 377
        {4, FamilyTmt82, 4, CAPTION("F045-Рабочий Диап\nСенсор 2(1/0)")},    // 378
        {4, FamilyTmt82, 5, CAPTION("F045-Рабочий Диап\nСенсор 1(1/0)")},    // 379
        {4, FamilyTmt82, 6, CAPTION("F842-Ограничение\nВыходной ток(1/0)")}, // 380
        {4, FamilyTmt82, 7, CAPTION("F842-Ограничение\nВыходной ток(1/0)")}, // 381
                                                                             // data byte 4, members 382-389
        {4, FamilyDeltabarS, 0, CAPTION("E726-C>SensorTempe-\nratureError(1/0)")},     // 382
        {4, FamilyDeltabarS, 1, CAPTION("E715-C>SensorOver\nTemperature(1/0)")},       // 383
        {4, FamilyDeltabarS, 2, CAPTION("E720-C>SensorUnder\nTemperature(1/0)")},      // 384
        {4, FamilyDeltabarS, 3, CAPTION("E717-C>Transm-rOver\nTemperature(1/0)")},     // 385
        {4, FamilyDeltabarS, 4, CAPTION("E718-C>Transm-rUnder\nTemperature(1/0)")},    // 386
        {4, FamilyDeltabarS, 5, CAPTION("W116-C>DownloadError\nRepeatDownload(1/0)")}, // 387
        {4, FamilyDeltabarS, 6, CAPTION("A711-B>LRVorURVoutof\nEditLimits(1/0)")},     // 388
        {4, FamilyDeltabarS, 7,
         CAPTION("A711-B>LRVorURVoutof\nEditLimits(1/0)")}, // 389
                                                            // data byte 4, members 390-397
        {4, FamilySamson373x3, 0, CAPTION("Default values executed(1/0)")}, // 390
        {4, FamilySamson373x3, 1, CAPTION("Device status 4/02(1/0)")},      // 391
        {4, FamilySamson373x3, 2, CAPTION("Device status 4/04(1/0)")},      // 392
        {4, FamilySamson373x3, 3, CAPTION("Device status 4/08(1/0)")},      // 393
        {4, FamilySamson373x3, 4, CAPTION("Device status 4/10(1/0)")},      // 394
        {4, FamilySamson373x3, 5, CAPTION("Device status 4/20(1/0)")},      // 395
        {4, FamilySamson373x3, 6, CAPTION("Device status 4/40(1/0)")},      // 396
        {4, FamilySamson373x3, 7, CAPTION("Device status 4/80(1/0)")},      // 397
                                                                       // data byte 5, members 398-403
        {5, FamilyPx612m3h, 0, CAPTION("Реле Вкл.\\Выкл.(1/0)")}, // 398
        {5, FamilyPx612m3h, 1, CAPTION("Задержка реле(1/0)")},    // 399
        {5, FamilyPx612m3h, 2, CAPTION("Уставка реле(1/0)")},     // 400
        {5, FamilyPx612m3h, 3, CAPTION("Тревога реле(1/0)")},     // 401
        {5, FamilyPx612m3h, 4, CAPTION("Реле заблок.(1/0)")},     // 402
        {5, FamilyPx612m3h, 5, CAPTION("Тест реле(1/0)")},        // 403
                                                           // data byte 5, members 404-411
        {5, FamilyEjx, 0, CAPTION("Illegal SP span(1/0)")},   // 404
        {5, FamilyEjx, 1, CAPTION("Illegal SP URV(1/0)")},    // 405
        {5, FamilyEjx, 2, CAPTION("Illegal SP LRV(1/0)")},    // 406
        {5, FamilyEjx, 3, CAPTION("P zero Trim error(1/0)")}, // 407
        {5, FamilyEjx, 4, CAPTION("P span Trim error(1/0)")}, // 408
        {5, FamilyEjx, 5, CAPTION("Illegal P span (1/0)")},   // 409
        {5, FamilyEjx, 6, CAPTION("Illegal P URV (1/0)")},    // 410
        {5, FamilyEjx, 7, CAPTION("Illegal P LRV (1/0)")},    // 411
                                                           // data byte 5, members 412-419
        {5, FamilyTmt82, 0, CAPTION("M006-Резервиров-е\nактивно Сенсор 2(1/0)")}, // 412
        {5, FamilyTmt82, 1, CAPTION("M042-Коррозия\nСенсора 2(1/0)")},            // 413
        {5, FamilyTmt82, 2, CAPTION("M042-Коррозия\nСенсора 1(1/0)")},            // 414
        {5, FamilyTmt82, 3, CAPTION("M438-Блок данных (1/0)")},                   // 415
        {5, FamilyTmt82, 4, CAPTION("F044-Дрейф сенсора (1/0)")},                 // 416
        {5, FamilyTmt82, 5, CAPTION("F105-Интервал калибровки(1/0)")},            // 417
        {5, FamilyTmt82, 6, CAPTION("F101-Недостат.Диап\nТемпер.прибора(1/0)")},  // 418
        {5, FamilyTmt82, 7,
         CAPTION("F102-Завышен.Диап\nТемпер.прибора(1/0)")}, // 419
                                                             // data byte 5, members 420-427
        {5, FamilyDeltabarS, 0, CAPTION("A711-B>LRVorURV\nOutofLimit(1/0)")},           // 420
        {5, FamilyDeltabarS, 1, CAPTION("A711-B>LRVorURVoutof\nEditLimit(1/0)")},       // 421
        {5, FamilyDeltabarS, 2, CAPTION("A711-B>LRVorURVoutof\nEditLimit(1/0)")},       // 422
        {5, FamilyDeltabarS, 3, CAPTION("A711-B>LRVorURVoutof\nEditLimit(1/0)")},       // 423
        {5, FamilyDeltabarS, 4, CAPTION("A707-B>>XVALofLinTab\noutofEditLim(1/0)")},    // 424
        {5, FamilyDeltabarS, 5, CAPTION("A713-B>100%PointLeveloutof\nEditLimit(1/0)")}, // 425
        {5, FamilyDeltabarS, 6, CAPTION("A719-B>YValOfLinTable\nOutofEditLimit(1/0)")}, // 426
        {5, FamilyDeltabarS, 7,
         CAPTION("A721-B>ZeroPositLevel\nOutofEditLimit(1/0)")}, // 427
                                                                 // data byte 14, members 428-434
        {14, FamilyTmt82, 0, CAPTION("S842-Ограничение\nCurrent Output(1/0)")},   // 428
        {14, FamilyTmt82, 1, CAPTION("S842-Температура\nприбора(1/0)")},          // 429
        {14, FamilyTmt82, 2, CAPTION("M044-Дрейф сенсора(1/0)")},                 // 430
        {14, FamilyTmt82, 3, CAPTION("M105-Интервал калибровки(1/0)")},           // 431
        {14, FamilyTmt82, 5, CAPTION("M106-Бэкап не досту-\nпен Сенсор 2(1/0)")}, // 432
        {14, FamilyTmt82, 6, CAPTION("M104-Активен Бэкап\nСенсор 1(1/0)")},       // 433
        {14, FamilyTmt82, 7,
         CAPTION("M106-Активно Резер-\nвиро-е Сенсор 1(1/0)")}, // 434
                                                                // data byte 14, members 435-442
        {14, FamilyDeltabarS, 0, CAPTION("A722-B>Empty,FullCalib\nOutOfEditLim(1/0)")}, // 435
        {14, FamilyDeltabarS, 1, CAPTION("A722-B>Empty,FullCalib\nOutOfEditLim(1/0)")}, // 436
        {14, FamilyDeltabarS, 2, CAPTION("A723-B>MaxFlow\nOutOfEditLim(1/0)")},         // 437
        {14, FamilyDeltabarS, 3, CAPTION("A741-B>TankHeight\nOutOfEditLim(1/0)")},      // 438
        {14, FamilyDeltabarS, 4, CAPTION("E731-C>URVuserLimits\nExceeded(1/0)")},       // 439
        {14, FamilyDeltabarS, 5, CAPTION("E730-C>LRVuserLimits\nExceeded(1/0)")},       // 440
        {14, FamilyDeltabarS, 6, CAPTION("E733-C>URV TempUser\nLimitsExceeded(1/0)")},  // 441
        {14, FamilyDeltabarS, 7,
         CAPTION("E732-C>LRV TempUser\nLimitsExceeded(1/0)")}, // 442
                                                               // data byte 14, members 443-445
        {14, FamilyEjx, 7, CAPTION("Ошибка SP под-\nстройка диапазона (1/0)")}, // 443
        {14, FamilyEjx, 6, CAPTION("Ошибка SP под-\nстройка нуля (1/0)")},      // 444
        {14, FamilyEjx, 3,
         CAPTION("Ошибка конфигу-\nрации Sig.Char-er(1/0)")}, // 445
                                                              // data byte 14, members 446-453
        {14, FamilySitransPDs, 0, CAPTION("Calibration alarm(1/0)")},                 // 446
        {14, FamilySitransPDs, 1, CAPTION("Service alarm(1/0)")},                     // 447
        {14, FamilySitransPDs, 2, CAPTION("Current output /nsaturation alarm(1/0)")}, // 448
        {14, FamilySitransPDs, 3, CAPTION("PV Status Bad(1/0)")},                     // 449
        {14, FamilySitransPDs, 4, CAPTION("Limiter 1 alarm(1/0)")},                   // 450
        {14, FamilySitransPDs, 5, CAPTION("Event counter 1 /nhigh alarm(1/0)")},      // 451
        {14, FamilySitransPDs, 6, CAPTION("Event counter 1 /nlow alarm(1/0)")},       // 452
        {14, FamilySitransPDs, 7, CAPTION("Limiter 2 alarm(1/0)")},                   // 453
                                                                    // data byte 15, members 454-461
        {15, FamilyTmt82, 0, CAPTION("C501-CDI(интерфейс\nE&&H)Подкл-ие(1/0)")}, // 454
        {15, FamilyTmt82, 1, CAPTION("S101-Диап.Недост-н\nТемп.Прибора(1/0)")},  // 455
        {15, FamilyTmt82, 2, CAPTION("S102-Диап.Завышен\nТемп.Прибора(1/0)")},   // 456
        {15, FamilyTmt82, 3, CAPTION("S101-Диап.Недост-н\nСенсор 2(1/0)")},      // 457
        {15, FamilyTmt82, 4, CAPTION("S102-Диап.Недост-н\nСенсор 1(1/0)")},      // 458
        {15, FamilyTmt82, 5, CAPTION("S101-Диап.Завышен\nСенсор 2(1/0)")},       // 459
        {15, FamilyTmt82, 6, CAPTION("S102-Диап.Завышен\nСенсор 1(1/0)")},       // 460
        {15, FamilyTmt82, 7, CAPTION("S842-Предел\nТоковый выход(1/0)")},        // 461
                                                                          // data byte 15, members 462-469
        {15, FamilyDeltabarS, 0, CAPTION("E620-C>CurrentOutput\nOutofRange(1/0)")},        // 462
        {15, FamilyDeltabarS, 1, CAPTION("W701-C>MeasureConf\nExceedRange(1/0)")},         // 463
        {15, FamilyDeltabarS, 2, CAPTION("W710-C>SetSpanToo\nSmallNotAllowed(1/0)")},      // 464
        {15, FamilyDeltabarS, 3, CAPTION("W106-C>Downloading\nPleaseWait(1/0)")},          // 465
        {15, FamilyDeltabarS, 4, CAPTION("W102-C>ChecksumErr\nEEPROM PeakholdSegm(1/0)")}, // 466
        {15, FamilyDeltabarS, 5, CAPTION("W700-C>LastConfig\nnot stored(1/0)")},           // 467
        {15, FamilyDeltabarS, 6, CAPTION("W702-C>HistoROM Data\nNot consistent(1/0)")},    // 468
        {15, FamilyDeltabarS, 7, CAPTION("W745-C>SensorData\nunknown(1/0)")},              // 469
                                                                              // data byte 15, members 470-476
        {15, FamilyEjx, 0, CAPTION("Неверное знач.\nопорного F(1/0)")},   // 470
        {15, FamilyEjx, 1, CAPTION("Неверное знач.\nопорного SPH(1/0)")}, // 471
        {15, FamilyEjx, 2, CAPTION("Неверное знач.\nопорного SPL(1/0)")}, // 472
        {15, FamilyEjx, 3, CAPTION("Неверное знач.\nопорного DP(1/0)")},  // 473
        {15, FamilyEjx, 4, CAPTION("ILBD вне \nдиапазона(1/0)")},         // 474
        {15, FamilyEjx, 5, CAPTION("FT ниже\nнижнего уровня(1/0)")},      // 475
        {15, FamilyEjx, 6, CAPTION("FT выше\nверхнего уровня 1(1/0)")},   // 476
                                                                        // data byte 15, members 477-481
        {15, FamilySitransPDs, 0, CAPTION("Event counter 2\n high alarm(1/0)")}, // 477
        {15, FamilySitransPDs, 1, CAPTION("Event counter 2\n low alarm(1/0)")},  // 478
        {15, FamilySitransPDs, 2, CAPTION("Limiter 3 alarm(1/0)")},              // 479
        {15, FamilySitransPDs, 3, CAPTION("Event counter 3\n high alarm(1/0)")}, // 480
        {15, FamilySitransPDs, 4,
         CAPTION("Event counter 3\n low alarm(1/0)")}, // 481
                                                       // data byte 16, members 482-483
        {16, FamilyTmt82, 6, CAPTION("C451-Обработка данных(1/0)")}, // 482
        {16, FamilyTmt82, 7, CAPTION("S044-Дрейф сенсора(1/0)")},    // 483
                                                                  // data byte 16, members 484-489
        {16, FamilyEjx, 7, CAPTION("B блокировка(1/0)")},                  // 484
        {16, FamilyEjx, 6, CAPTION("H сторона \nблокировка(1/0)")},        // 485
        {16, FamilyEjx, 5, CAPTION("L сторона \nблокировка(1/0)")},        // 486
        {16, FamilyEjx, 4, CAPTION("Большие флуктуации\nH сторона(1/0)")}, // 487
        {16, FamilyEjx, 3, CAPTION("Большие флуктуации\nL сторона(1/0)")}, // 488
        {16, FamilyEjx, 2, CAPTION("A блокировка(1/0)")},                  // 489
                                                          // data byte 16, members 490-496
        {16, FamilySitransPDs, 0, CAPTION("Calibration warning (1/0)")},         // 490
        {16, FamilySitransPDs, 1, CAPTION("Service warning(1/0)")},              // 491
        {16, FamilySitransPDs, 3, CAPTION("PV Status Uncertain(1/0)")},          // 492
        {16, FamilySitransPDs, 4, CAPTION("Limiter 1 warning(1/0)")},            // 493
        {16, FamilySitransPDs, 5, CAPTION("Event counter 1 high warning(1/0)")}, // 494
        {16, FamilySitransPDs, 6, CAPTION("Event counter 1 low warning(1/0)")},  // 495
        {16, FamilySitransPDs, 7, CAPTION("(Limiter 2 warning1/0)")},            // 496
                                                                      // data byte 16, members 497-504
        {16, FamilyDeltabarS, 0, CAPTION("W602-C>Linearization\nCurveNotMonoton(1/0)")},    // 497
        {16, FamilyDeltabarS, 1, CAPTION("W604-C>Lineariz:Less\n2PointsOrTooClose(1/0)")},  // 498
        {16, FamilyDeltabarS, 2, CAPTION("W706-C>ConfHistoROM\n&DeviceNotIdentical(1/0)")}, // 499
        {16, FamilyDeltabarS, 3, CAPTION("W613-I>Simulation\nIsActive!(1/0)")},             // 500
        {16, FamilyDeltabarS, 4, CAPTION("Not used")},                                      // 501
        {16, FamilyDeltabarS, 5, CAPTION("Not used")},                                      // 502
        {16, FamilyDeltabarS, 6, CAPTION("Not used")},                                      // 503
        {16, FamilyDeltabarS, 7, CAPTION("Not used")},                                      // 504
                                                       // data byte 17, members 505-512
        {17, FamilyTmt82, 0, CAPTION("F242-Несовместимое \nПрогр.Обеспеч-е(1/0)")}, // 505
        {17, FamilyTmt82, 1, CAPTION("F438-Блок данных(1/0)")},                     // 506
        {17, FamilyTmt82, 2, CAPTION("F282-Электронная память(1/0)")},              // 507
        {17, FamilyTmt82, 3, CAPTION("F001-Ошибка прибора(1/0)")},                  // 508
        {17, FamilyTmt82, 4, CAPTION("С402-Иниц-яКонфиг-и\nТемпер.Прибора(1/0)")},  // 509
        {17, FamilyTmt82, 5, CAPTION("С402-Иниц-яКонфиг-и\nСенсор 2(1/0)")},        // 510
        {17, FamilyTmt82, 6, CAPTION("С402-Иниц-яКонфиг-и\nСенсор 1(1/0)")},        // 511
        {17, FamilyTmt82, 7,
         CAPTION("С402-Инициализация\nКонфигурации(1/0)")}, // 512
                                                            // data byte 17, members 513-517
        {17, FamilySitransPDs, 0, CAPTION("Event counter 2 high warning(1/0)")}, // 513
        {17, FamilySitransPDs, 1, CAPTION("Event counter 2 low warning(1/0)")},  // 514
        {17, FamilySitransPDs, 2, CAPTION("Limiter 3 warning(1/0)")},            // 515
        {17, FamilySitransPDs, 3, CAPTION("Event counter 3 high warning(1/0)")}, // 516
        {17, FamilySitransPDs, 4,
         CAPTION("Event counter 3 low warning(1/0)")}, // 517
                                                       // data byte 18, members 518-521
        {18, FamilyTmt82, 4, CAPTION("F062-Подкл-е Сенсора\nТемпер.Прибора(1/0)")}, // 518
        {18, FamilyTmt82, 5, CAPTION("F062-Подкл-е Сенсора\nСенсор 2(1/0)")},       // 519
        {18, FamilyTmt82, 6, CAPTION("F062-Подкл-е Сенсора\nСенсор 1(1/0)")},       // 520
        {18, FamilyTmt82, 7, CAPTION("F525-HART Соединение(1/0)")},                 // 521
};

// Builds the members in the order of their numbers: 12 for the four dynamic variables, 13 for the
// loop current, 14 to 18 for counters and operating time, 19 to 25 for the positioner, then the
// status bits by loop. The sizes must add up to MemberCount: 25 + 8 + 6 + 8 + 474 = 521. Until
// this has run the member pointers are null, and it overwrites them without a check, so it belongs
// once per object and before another thread can reach the set. Captions are translated at this
// moment; a translator installed later does not alter the strings already passed on.
void HartGroupDataValuesAndStatuses::createMembers()
{
    // This finite pair serves the operating time alone; the other floating-point members take the
    // open limits declared next, and the integer members have their limits written in place.
    // Changing lo or hi therefore affects member 18 and nothing else. In hours, 1000000 is about
    // 114 years of running (1000000 / 8760), so a plausible device reading lies well inside.
    const double lo = -1000000.0, hi = 1000000.0;
    // What the device reports is shown as reported: no limits on the live values.
    const double open = std::nan("");
    // Shows which of the device's own variables is mapped to PV, as the code in
    // assignmentCodes[0]. Such codes are numbered by each device model for itself, so one code can
    // mean different things on two models. The default list given here is just the starting one:
    // adaptToDevice() has to bind the list of the current model before the text can be relied on
    // for that device. A new model with its own numbering needs its list there, not here.
    prPvAssignment = new ParameterEnum(tr("PV сенсор:"), &HartDictionary::variableAssignmentDefault, Flags);
    // The limits are NaN, which stands for "no limit" here. Ordered comparisons with NaN are
    // false, so tests of the form "value < min" or "value > max" do not fire, while the reversed
    // form "value >= min" would fail for every number. Keep this in mind when touching limit
    // checks, and do not build with options such as -ffast-math that let the compiler assume NaN
    // does not occur. Replacing NaN by 0 would turn "no limit" into a real bound.
    prPvValue = new ParameterDouble(tr("Текущее знач. PV"), open, open, Flags);
    // Holds the unit code that came with the PV value, one byte, so 0 to 255, and turns it into
    // text through the list. The unit has a not-given mark of its own, variableUnits[0], apart
    // from the mark of the value, so either of the two can show "-" while the other has content.
    // The number itself is not converted anywhere in this set-up: a reading is meaningful only
    // together with the unit beside it.
    prPvUnit = new ParameterEnum(tr("PV единицы изм.:"), &HartDictionary::unitList, Flags);
    // The four dynamic variables repeat one pattern of three members. With i = 0 for PV up to 3
    // for QV, the assignment is member 3i + 1, the value 3i + 2 and the unit 3i + 3; SV has i = 1
    // and so takes members 4, 5 and 6. The same i indexes assignmentCodes, variableValues,
    // variableUnits and their not-given marks. Adding a fourth member to one group would break
    // this arithmetic and shift every later member number.
    prSvAssignment = new ParameterEnum(tr("SV сенсор:"), &HartDictionary::variableAssignmentDefault, Flags);
    // SV is optional in a device. An answer to command 3 carries four bytes of loop current and
    // then five bytes for each variable the device has, so a device with PV and SV sends 14 bytes
    // and one with PV alone sends 9. In the second case variableValues[1] has to be marked as not
    // given, and the member shows "-" instead of a number that was not received.
    prSvValue = new ParameterDouble(tr("Текущее знач. SV"), open, open, Flags);
    // The SV unit takes the same list object as the units of PV, TV and QV, so an entry added or
    // reworded in that list changes the text of all four members at once. The code stays separate
    // for each variable, since they often measure different things: PV may be a pressure while SV
    // is the temperature of the sensor. Copying the PV unit to the others would mislabel such a
    // device.
    prSvUnit = new ParameterEnum(tr("SV единицы изм.:"), &HartDictionary::unitList, Flags);
    // Reads its code from assignmentCodes[2], independently of the other three assignments;
    // nothing here requires the four codes to differ. Its not-given mark is also its own, and it
    // is separate from the marks of the TV value and unit, because the assignment comes from
    // command 50 and the reading from command 3 or 9. A device that answers one command but not
    // the other therefore shows a reading without its source, or the reverse.
    prTvAssignment = new ParameterEnum(tr("TV сенсор:"), &HartDictionary::variableAssignmentDefault, Flags);
    // Zero is a valid reading, so absence cannot be told from the number and has to come from
    // variableValues[2] in the not-given marks. The floats in HartValuesAndStatuses have no
    // initializers, while the marks start as false, which means "given". Whoever fills the
    // structure must therefore either store a TV value or set its mark; leaving both untouched
    // would present an indeterminate number as a reading.
    prTvValue = new ParameterDouble(tr("Текущее знач. TV"), open, open, Flags);
    // Value and unit are two members written one after the other, and readers take no lock. Each
    // member is consistent in itself, but the pair is not: when a device changes its TV unit, a
    // reader may for a moment combine the new number with the old unit or the other way round.
    // Code that calculates with the pair, rather than displaying it, needs its own protection
    // against that.
    prTvUnit = new ParameterEnum(tr("TV единицы изм.:"), &HartDictionary::unitList, Flags);
    // Last of the four assignments, fed from assignmentCodes[3]. Like the others it starts on the
    // default list and depends on adaptToDevice() for the model's own list. That call does nothing
    // while the group lock is held elsewhere, so after a change of device this member can keep the
    // earlier binding until a later call gets the lock.
    prQvAssignment = new ParameterEnum(tr("QV сенсор:"), &HartDictionary::variableAssignmentDefault, Flags);
    // Follows the same rules as the other three values, with index 3: open limits and a not-given
    // mark of its own. QV is the last variable in the answer, so it is the first to be absent when
    // a device sends a shorter one: a device with three variables fills indexes 0 to 2 and leaves
    // just this group on "-".
    prQvValue = new ParameterDouble(tr("Текущее знач. QV"), open, open, Flags);
    // Closes the block of dynamic variables at member 12, which is 3 * 3 + 3 by the pattern of the
    // groups. The members from here on are no longer in threes, so a loop over the groups has to
    // stop at i = 3; going on to i = 4 would take the loop current, member 13, for an assignment.
    prQvUnit = new ParameterEnum(tr("QV единицы изм.:"), &HartDictionary::unitList, Flags);
    // Left without limits although the usual signal range is 4 to 20 mA, because the readings
    // outside it are the informative ones: a device may drive the current below 4 or above 20 mA
    // to signal saturation or a failure, and clipping would hide that. Within the range the scale
    // is linear, so 12 mA is 50 percent. Members 28 and 29, bits 2 and 3 of the field device
    // status, tell whether the output is saturated or fixed, and in these cases the current does
    // not follow PV.
    prLoopCurrent = new ParameterDouble(tr("Выходной\nТок_PV(ма) "), open, open, Flags);
    // First of three message counters from command 95; STX frames are those sent by a master. The
    // record holds each counter as two bytes, high byte first, so 01 2C is 1 * 256 + 44 = 300. The
    // largest value is 65535, far below the upper limit given here, which is simply the largest
    // 32-bit signed integer. The limit thus does not restrict anything the two bytes can express.
    prStxCount = new ParameterInt(tr("STX count"), 0, 2147483647, Flags);
    // Counts the answers a device sends to a master, from the second byte pair, commCounts[1]. The
    // byte order matters here as for the other counters: 00 FF means 255, and with the bytes
    // swapped it would read 65280, which still lies inside the limits and so would not be noticed
    // by a range check. The pairs must also keep their order STX, ACK, BACK, as they differ in
    // nothing but the index.
    prAckCount = new ParameterInt(tr("ACK count"), 0, 2147483647, Flags);
    // Counts burst frames, the messages a device publishes without being asked, from
    // commCounts[2]. A constant 0 is normal for a device that is not in burst mode. The three
    // counters share a single not-given mark, commCounts, because they arrive in one answer: they
    // become "-" together, and one of them cannot be marked as absent while the others hold
    // numbers.
    prBackCount = new ParameterInt(tr("BACK count"), 0, 2147483647, Flags);
    // Two bytes, high byte first: 00 07 is 7 and 01 00 is 256. With two bytes the number cannot
    // exceed 65535, so a long-lived device may show a smaller value than before; compare for
    // "different" rather than for "greater" when looking for a change. Its mark,
    // configChangeCounter, is separate from that of the message counters. Member 32, bit 6 of the
    // field device status, is the related flag that the configuration has changed.
    prConfigChangeCounter = new ParameterInt(tr("Счетчик изменений\nконфигурации"), 0, 2147483647, Flags);
    // The one floating-point member with finite limits, in hours. The record carries the time as a
    // 32-bit float, which near the upper limit still resolves 1/16 of an hour, a little under four
    // minutes, so the source type loses nothing of practical use within this range. A device that
    // does not report the time is recognized by the operatingHours mark and not by a value of 0,
    // which a new device can rightly report.
    prOperatingTime = new ParameterDouble(tr("Время \nнаработки"), lo, hi, Flags);
    // Starts the seven positioner members, which follow positionerCodes index by index: entry i
    // belongs to member 19 + i, so this one is entry 0 and the mode, entry 5, is member 24. Each
    // entry has its own not-given mark. For a device that is no positioner these members have
    // nothing to show and stay on "-". Reordering the lines without the array would put correct
    // codes under wrong captions, and no check would catch it.
    prPositionerErrorA3 = new ParameterEnum(tr("Произошла ошибка A3:"), &HartDictionary::presenceList, Flags);
    // Entry 1 of the positioner codes, the state of limit switch A1. It uses the level list and
    // not the presence list of its neighbours because it names the state of a contact, not whether
    // an event has occurred. The two lists may give different texts to the same code, so
    // exchanging them would leave the code intact and change what the user reads.
    prPositionerSwitchA1 =
        new ParameterEnum(tr("Сост-е A1 концевика :"), &HartDictionary::solenoidLevelList, Flags);
    // Entry 2 tells whether the travel has fallen below the A1 limit, as reported by the device.
    // It is not worked out here from the switch state in member 20: both are separate codes with
    // separate not-given marks, and they can be shown or absent independently. Code that wants the
    // condition should read this member and not infer it from the switch.
    prPositionerBelowA1 = new ParameterEnum(tr("X упал ниже A1 :"), &HartDictionary::presenceList, Flags);
    // Entry 3, the counterpart of member 20 for limit switch A2, with the same level list. In the
    // codes the A1 and A2 entries are grouped by switch, state first and travel second, and not by
    // kind. The two states are therefore entries 1 and 3, two apart, and a loop over the switches
    // has to step by 2.
    prPositionerSwitchA2 =
        new ParameterEnum(tr("Сост-е A2 концевика :"), &HartDictionary::solenoidLevelList, Flags);
    // Entry 4 is the travel condition of A2, and it points the other way from that of A1: A1
    // watches for falling below its limit, A2 for rising above it. A travel between the two limits
    // fulfils neither. The presence list is shared with members 19 and 21, so rewording one of its
    // entries for this caption changes the text of those two as well.
    prPositionerAboveA2 = new ParameterEnum(tr("X превысил A2 :"), &HartDictionary::presenceList, Flags);
    // Entry 5. The caption goes through tr(), but the texts of the mode come from the dictionary
    // list, whose address is all that is handed over here; translating the caption does not
    // translate them. The positioner's list is among those adaptToDevice() binds to the current
    // model, so the one named here is the initial choice. Member 343, data byte 3 bit 7 of command
    // 48, reports separately that the mode is not automatic.
    prPositionerMode = new ParameterEnum(tr("Текущий режим:"), &HartDictionary::positionerModeListRu, Flags);
    // Entry 6, the last positioner code and the last member created by a line of its own, number
    // 25. This is a coded state with one meaning at a time, so it needs a list; the status members
    // that follow are single bits, of which several can be set together. A member inserted here
    // would move all of them, beginning with 26, and the numbers noted beside the table rows would
    // no longer fit.
    prPositionerStatus =
        new ParameterEnum(tr("Действующий статус:"), &HartDictionary::positionerStatusList, Flags);
    // Bit i of the field device status becomes member 26 + i: a status of 48 hex has bits 3 and 6
    // set and so turns on members 29 and 32. With limits 0 and 1 the stored number must be the bit
    // reduced to 0 or 1; the masked value 40 hex would be 64 and out of range. This byte is part
    // of every answer, which is why it has no not-given mark. The caption array takes its length
    // from its entries, so removing one would let this loop read past its end.
    for (int i = 0; i < 8; ++i)
        prDeviceStatusBits[i] = new ParameterInt(tr(prDeviceStatusBitsCaptions[i]), 0, 1, Flags);
    // Bits 0 to 5 of the extended status become members 34 to 39. The byte has eight bits, but
    // bits 6 and 7 have no member and no caption: C1 hex has bits 0, 6 and 7 set and shows up as
    // member 34 alone. Giving bit 6 a member means changing the array size in the class, the
    // caption list and this bound together, and it moves every number from 40 on. One mark,
    // extendedDeviceStatus, covers the six members, since the byte arrives whole or not at all.
    for (int i = 0; i < 6; ++i)
        prExtendedStatusBits[i] = new ParameterInt(tr(prExtendedStatusBitsCaptions[i]), 0, 1, Flags);
    // Members 40 to 47 are data byte 8 of command 48, whose bits have the same meaning for every
    // device, so unlike the members after them they need no family. A value of 81 hex sets members
    // 40 and 47, simulation and write-protected configuration. The byte counts as absent by
    // statusBytes[8], indexed by its position in the answer. An older or simpler device may send a
    // shorter answer that ends before byte 8; its device-specific bytes can then be valid while
    // these eight members show "-".
    for (int i = 0; i < 8; ++i)
        prStandardStatus0Bits[i] = new ParameterInt(tr(prStandardStatus0BitsCaptions[i]), 0, 1, Flags);
    // Row i describes member 48 + i: row 83 is member 131, data byte 1 bit 0. Take byte and bit
    // from the row and not from its position, as members 443 to 445 use bits 7, 6 and 3. The
    // families are a mask, to be tested with AND: members 48 to 55 have mask 5, and a device of
    // family 4 matches by 5 & 4 but not by equality. Captions repeat, as in members 95 and 96, so
    // they cannot serve as keys. Too few rows would still compile, leaving zero-filled ones with a
    // null caption.
    for (int i = 0; i < SpecificStatusCount; ++i)
        prSpecificStatusBits[i] = new ParameterInt(tr(specificStatusBits[i].caption), 0, 1, Flags);
}

} // namespace NavuHart
