/*
 * Turns numbers, clock times, durations and unit codes into the strings shown to the user.
 * Fixed-point numbers share one path: the locale comes from userLocale(), the value is printed
 * with the wanted decimals, a rounded zero loses its sign, and the trimmed forms then lose their
 * trailing zeros. GlobalTexts is asked at the call and not remembered, so the fallbacks for a
 * missing dictionary end as soon as one exists.
 */
#include "framework/ValueText.h"

#include "framework/GlobalTexts.h"

#include <QObject>

#include <cmath>

namespace {

// Returned by value, so editNumberText() can change the options of its own copy and leave the
// dictionary's locale alone.
QLocale userLocale()
{
    GlobalTexts *texts = GlobalTexts::instance();
    return texts ? *texts->locale() : QLocale::system();
}

// A value that rounds to zero is shown as "0", never "-0" (an error of two equal readings may be -1e-12).
void dropNegativeZero(QString &text, const QLocale &locale)
{
    const QString minus = locale.negativeSign();
    if (!text.startsWith(minus))
        return;
    // One non-zero digit proves the value is really negative: "-0.05" keeps its sign because of
    // the 5, while "-0.00" runs through to the end and loses it. digitValue() compares the number
    // a digit stands for, so digits of other scripts count too.
    for (int i = minus.size(); i < text.size(); ++i) {
        if (text.at(i).isDigit() && text.at(i).digitValue() != 0)
            return;
    }
    text.remove(0, minus.size());
}

// unitCaption() returns a reference, so its empty result needs a string that outlives the call.
const QString &emptyText()
{
    static const QString empty;
    return empty;
}

// Fixed-point text in the locale, trailing zeros (and then a trailing decimal point) removed.
QString trimmedNumberText(double x, int decimals, const QLocale &locale)
{
    QString text = locale.toString(x, 'f', decimals);
    dropNegativeZero(text, locale);
    const QChar point = locale.decimalPoint();
    // Zeros are cut only behind a decimal point; without this test "100" printed with 0 decimals
    // would shrink to "1". With 3 decimals, 2.5 goes from "2.500" to "2.5", and 3 goes from
    // "3.000" through "3." to "3".
    if (text.contains(point)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(1);
    }
    return text;
}
} // namespace

QString numberText(double x, int decimals)
{
    return trimmedNumberText(x, decimals, userLocale());
}

QString editNumberText(double x, int decimals)
{
    QLocale locale = userLocale();
    // The flag is added to the options already set, so the locale's other number options stay in
    // force.
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return trimmedNumberText(x, decimals, locale);
}

QString numberTextOrDash(double x, int decimals)
{
    // Only NaN becomes the dash; infinities go on to numberText().
    if (std::isnan(x)) {
        GlobalTexts *texts = GlobalTexts::instance();
        return texts ? texts->strDash : QStringLiteral("-");
    }
    return numberText(x, decimals);
}

QString fixedNumberText(double x, int decimals)
{
    const QLocale locale = userLocale();
    QString text = locale.toString(x, 'f', decimals);
    dropNegativeZero(text, locale);
    return text;
}

QString generalNumberText(double x)
{
    return userLocale().toString(x, 'g', 6);
}

// Fourteen digits hide the last rounding noise of a double: 0.1 + 0.2 gives "0.3". The text
// therefore need not read back as exactly the same double.
QString plainNumberText(double x)
{
    return QString::number(x, 'g', 14);
}

// For code 0 the result refers to the caller's own `custom`, so the reference must not be kept
// longer than that string lives.
const QString &unitCaption(uchar unit, const QString &custom)
{
    if (unit == 0)
        return custom;
    GlobalTexts *texts = GlobalTexts::instance();
    if (!texts)
        return emptyText();
    switch (unit) {
    case 1:
        return texts->unitMilliampere;
    case 2:
        return texts->unitMillivolt;
    case 3:
        return texts->unitVolt;
    case 4:
        return texts->unitCelsius;
    case 5:
        return texts->unitOhm;
    case 6:
        return texts->unitHertz;
    case 7:
        return texts->unitPercent;
    default:
        return texts->strEmpty;
    }
}

QString timeSpanText(const QTime &t)
{
    if (!t.isValid())
        return QStringLiteral("-");
    const float s = float(t.second()) + float(t.msec()) / 1000.0f;
    QString text;
    if (t.hour() > 0)
        text += QString::number(t.hour()) + QObject::tr(" час  ");
    if (t.minute() > 0)
        text += QString::number(t.minute()) + QObject::tr(" мин  ");
    // Zero seconds are left out behind hours or minutes, but a time of zero still needs some text
    // and gives "0 с ".
    if (text.isEmpty() || s > 0)
        text += userLocale().toString(double(s), 'f', 0) + QObject::tr(" с ");
    return text;
}

QString timeSpanTextShort(const QTime &t)
{
    if (!t.isValid())
        return QStringLiteral("-");
    QString text;
    if (t.hour() >= 1)
        text += QString::number(t.hour()) + QObject::tr(" ч ");
    if (t.minute() > 0)
        text += QString::number(t.minute()) + QObject::tr(" м ");
    // Seconds are added even when zero, unlike in timeSpanText(): 02:00:00 gives "2 ч 0 с ".
    text += QString::number(t.second()) + QObject::tr(" с ");
    return text;
}

QString secondsSpanText(qint64 seconds)
{
    const bool negative = seconds < 0;
    // The magnitude of the most negative value does not fit a qint64.
    const quint64 a = negative ? quint64(0) - quint64(seconds) : quint64(seconds);
    struct Part {
        quint64 count;
        const char *unit;
    };
    // Smallest unit first, because the loop prepends and so ends with the largest in front. Each
    // count is what remains below the next larger unit: 90061 seconds split into 1 second, 1
    // minute, 1 hour and 1 day.
    const Part parts[] = {
        {a % 60, "c"},
        {(a % 3600) / 60, "мин"},
        {(a % 86400) / 3600, "ч"},
        {(a % 2592000) / 86400, "дн"},
        {(a % 31104000) / 2592000, "мес"},
        {a / 31104000, "г"},
    };
    QString text;
    for (const Part &part : parts) {
        // Empty units are skipped, so 3605 seconds show hours and seconds with no minutes between
        // them.
        if (part.count > 0)
            text.prepend(QLatin1Char(' ') + QString::number(part.count) + QLatin1Char(' ') +
                         QObject::tr(part.unit));
    }
    if (text.isEmpty())
        text = QObject::tr("0 с");
    if (negative)
        text.prepend(QStringLiteral(" -"));
    return text;
}

QString hmsText(double msecs)
{
    // Cut toward zero to an int; out-of-range and NaN inputs count as 0.
    int ms = 0;
    if (std::isfinite(msecs) && std::fabs(msecs) < 2147483647.0)
        ms = int(msecs);
    // The clock wraps in both directions: 90000000 ms (25 hours) gives "01:00:00", and -1000 ms
    // gives "23:59:59".
    return QTime(0, 0).addMSecs(ms).toString(QStringLiteral("hh:mm:ss"));
}

QString subscriptText(const QString &s)
{
    // The two strings are matched by position, so they must keep the same order and length.
    // Characters not found in `from` pass unchanged: "x12" becomes "x₁₂".
    static const QString from = QStringLiteral("1234567890-");
    static const QString to = QString::fromUtf8("₁₂₃₄₅₆₇₈₉₀⁻");
    QString out = s;
    for (int i = 0; i < out.size(); ++i) {
        const int k = from.indexOf(out.at(i));
        if (k >= 0)
            out[i] = to.at(k);
    }
    return out;
}

EnumItem enumItemByCode(const QList<EnumItem> &items, uchar code)
{
    // The search walks a snapshot, so a change of the list by another thread cannot disturb the
    // loop. If a code occurs twice, the first item wins.
    const QList<EnumItem> list = enumListSnapshot(&items);
    for (const EnumItem &item : list) {
        if (item.code == code)
            return item;
    }
    GlobalTexts *texts = GlobalTexts::instance();
    return EnumItem(texts ? texts->strDash : QStringLiteral("-"), 0);
}
