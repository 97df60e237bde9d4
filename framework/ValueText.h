#pragma once

#include "framework/HParameter.h"

#include <QList>
#include <QString>
#include <QTime>

// Texts of numbers, times, durations and unit codes shown to the user. Numbers
// use the locale kept by GlobalTexts (the system locale; the system locale
// itself before the dictionary exists).

// Fixed-point text with trailing zeros (and then a trailing decimal point) removed.
QString numberText(double x, int decimals);
// numberText() without group separators, in the form a number editor shows and reads back.
QString editNumberText(double x, int decimals);
// "-" for NaN, else numberText().
QString numberTextOrDash(double x, int decimals);
// Fixed-point text, nothing removed.
QString fixedNumberText(double x, int decimals);
// General format, 6 significant digits.
QString generalNumberText(double x);
// C locale, '.' as decimal point, at most 14 significant digits.
QString plainNumberText(double x);
// 0 the custom text, 1 "мА", 2 "мВ", 3 "В", 4 "°C", 5 "Ом", 6 "Гц", 7 "%", other an empty text.
const QString &unitCaption(uchar unit, const QString &custom);
// "1 час  2 мин  3 с "; "-" for an invalid time.
QString timeSpanText(const QTime &t);
// "1 ч 2 м 3 с "; "-" for an invalid time.
QString timeSpanTextShort(const QTime &t);
// " 1 ч 1 мин 1 c" (largest unit first; month 30 days, year 360 days).
QString secondsSpanText(qint64 seconds);
// "hh:mm:ss" of QTime(0, 0) plus the milliseconds (wraps after 24 hours).
QString hmsText(double msecs);
// Digits and '-' as subscript characters.
QString subscriptText(const QString &s);
// A copy of the first item with the code (taken under the list lock); an item
// with the text "-" when none has it.
EnumItem enumItemByCode(const QList<EnumItem> &items, uchar code);
