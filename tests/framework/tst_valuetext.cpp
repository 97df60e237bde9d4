/*
 * Checks the functions that turn numbers, units, time spans and enum codes into the text a user
 * reads, character for character, with trailing spaces included. Data slots supply rows, and the
 * slot of the same name runs once for each. Several of the functions depend on the locale held by
 * the shared GlobalTexts instance, which has to be created before the first test; withLocale
 * changes that locale for a single call, so rows with a decimal comma and a decimal dot can stand
 * in one table.
 */
#include "framework/GlobalTexts.h"
#include "framework/ValueText.h"

#include <QtTest>

#include <cmath>

namespace {

const double NaN = std::nan("");

// Runs f with the dictionary's locale set to `locale`.
template <typename F> QString withLocale(const QLocale &locale, F f)
{
    // The locale object is overwritten in place and the pointer stays the same, so code that
    // reaches it through GlobalTexts sees the change. The old value is copied first, because kept
    // points at the very object being replaced.
    QLocale *kept = GlobalTexts::instance()->locale();
    const QLocale saved = *kept;
    *kept = locale;
    // f has to run before the old locale is put back, so the result is held in a local until then.
    const QString text = f();
    *kept = saved;
    return text;
}

const QLocale ru(QLocale::Russian, QLocale::Russia);
const QLocale c = QLocale::c();

} // namespace

class TestValueText : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void numberTexts_data();
    void numberTexts();
    void plainNumber_data();
    void plainNumber();
    void units_data();
    void units();
    void timeSpan_data();
    void timeSpan();
    void timeSpanShort_data();
    void timeSpanShort();
    void secondsSpan_data();
    void secondsSpan();
    void hms_data();
    void hms();
    void subscript();
    void enumItemLookup();
};

void TestValueText::initTestCase()
{
    // Qt Test calls this slot before the others, so withLocale finds an instance to work on.
    GlobalTexts::create();
}

void TestValueText::numberTexts_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("function");
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");

    QTest::newRow("trim comma") << ru << "number" << 1.5 << 3 << "1,5";
    QTest::newRow("trim dot") << c << "number" << 1.5 << 3 << "1.5";
    QTest::newRow("trim to whole") << ru << "number" << 2.0 << 3 << "2";
    QTest::newRow("whole keeps zeros") << c << "number" << 100.0 << 0 << "100";
    QTest::newRow("whole keeps zeros, comma") << ru << "number" << 10.0 << 0 << "10";
    // Rounding comes before trimming: 0.1996 at 2 decimals becomes 0.20, then 0.2.
    QTest::newRow("rounded before trim") << c << "number" << 0.1996 << 2 << "0.2";
    QTest::newRow("negative") << ru << "number" << -0.250 << 4 << "-0,25";
    // A value that rounds to zero loses its minus, so no "-0" appears; -0.005001 at 2 decimals
    // still rounds to -0.01 and keeps it.
    QTest::newRow("negative rounding to zero") << ru << "number" << -1e-12 << 7 << "0";
    QTest::newRow("negative zero") << c << "number" << -0.0 << 2 << "0";
    QTest::newRow("negative below the last decimal") << c << "number" << -0.004 << 2 << "0";
    QTest::newRow("negative at the last decimal") << c << "number" << -0.005001 << 2 << "-0.01";
    QTest::newRow("or dash NaN") << ru << "orDash" << NaN << 3 << "-";
    QTest::newRow("or dash number") << c << "orDash" << 12.340 << 3 << "12.34";
    QTest::newRow("fixed keeps zeros, comma") << ru << "fixed" << 1.5 << 3 << "1,500";
    QTest::newRow("fixed keeps zeros, dot") << c << "fixed" << 1.5 << 3 << "1.500";
    QTest::newRow("fixed negative rounding to zero") << ru << "fixed" << -0.0004 << 3 << "0,000";
    QTest::newRow("fixed negative") << c << "fixed" << -0.0006 << 3 << "-0.001";
    QTest::newRow("fixed rounds") << c << "fixed" << 2.345678 << 2 << "2.35";
    QTest::newRow("general 6 digits, comma") << ru << "general" << 3.14159265 << 0 << "3,14159";
    QTest::newRow("general 6 digits, dot") << c << "general" << 3.14159265 << 0 << "3.14159";
    QTest::newRow("general large") << c << "general" << 1234567.0 << 0 << "1.23457e+06";
}

void TestValueText::numberTexts()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, function);
    QFETCH(double, x);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    // The function column picks the function under test; a name that matches none of the three
    // comparisons goes to generalNumberText, which takes no decimals, so the 0 in those rows is a
    // filler.
    const QString text = withLocale(locale, [&] {
        if (function == QLatin1String("number"))
            return numberText(x, decimals);
        if (function == QLatin1String("orDash"))
            return numberTextOrDash(x, decimals);
        if (function == QLatin1String("fixed"))
            return fixedNumberText(x, decimals);
        return generalNumberText(x);
    });
    QCOMPARE(text, expected);
}

void TestValueText::plainNumber_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("expected");
    // In binary the sum is 0.30000000000000004; 14 significant digits hide the tail. The row with
    // 123456.78901235 shows the same limit: 6 digits before the dot and 8 after.
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << "0.3";
    QTest::newRow("small exponent") << 1.5e-10 << "1.5e-10";
    QTest::newRow("large exponent") << 1.5e20 << "1.5e+20";
    QTest::newRow("14 digits") << 123456.789012345678 << "123456.78901235";
    QTest::newRow("whole") << 42.0 << "42";
}

void TestValueText::plainNumber()
{
    QFETCH(double, x);
    QFETCH(QString, expected);
    // Independent of the user's locale.
    QCOMPARE(withLocale(ru, [&] { return plainNumberText(x); }), expected);
}

void TestValueText::units_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0 custom") << 0 << "кгс/см²";
    QTest::newRow("1") << 1 << "мА";
    QTest::newRow("2") << 2 << "мВ";
    QTest::newRow("3") << 3 << "В";
    QTest::newRow("4") << 4 << "°C";
    QTest::newRow("5") << 5 << "Ом";
    QTest::newRow("6") << 6 << "Гц";
    QTest::newRow("7") << 7 << "%";
    QTest::newRow("8") << 8 << "";
    QTest::newRow("9") << 9 << "";
    QTest::newRow("255") << 255 << "";
}

void TestValueText::units()
{
    QFETCH(int, unit);
    QFETCH(QString, expected);
    const QString custom = QString::fromUtf8("кгс/см²");
    // The custom caption is passed for every code, so the rows from 1 up also prove that it is
    // used for code 0 alone. Codes past 7 give an empty caption, up to 255, the largest uchar.
    QCOMPARE(unitCaption(uchar(unit), custom), expected);
}

void TestValueText::timeSpan_data()
{
    QTest::addColumn<QTime>("t");
    QTest::addColumn<QString>("expected");
    QTest::newRow("invalid") << QTime() << "-";
    QTest::newRow("h m s") << QTime(1, 2, 3) << "1 час  2 мин  3 с ";
    QTest::newRow("zero") << QTime(0, 0, 0) << "0 с ";
    QTest::newRow("400 ms") << QTime(0, 0, 0, 400) << "0 с ";
    QTest::newRow("whole hour") << QTime(1, 0, 0) << "1 час  ";
    QTest::newRow("minutes only") << QTime(0, 5, 0) << "5 мин  ";
    // Milliseconds are rounded into the seconds, and the result is not carried into minutes: 59.6
    // s reads as 60 s. Parts that are zero are left out, unless nothing else remains, as in the
    // "zero" row.
    QTest::newRow("59.6 s rounds up") << QTime(0, 0, 59, 600) << "60 с ";
    QTest::newRow("hour and seconds") << QTime(2, 0, 7) << "2 час  7 с ";
}

void TestValueText::timeSpan()
{
    QFETCH(QTime, t);
    QFETCH(QString, expected);
    QCOMPARE(withLocale(ru, [&] { return timeSpanText(t); }), expected);
}

void TestValueText::timeSpanShort_data()
{
    QTest::addColumn<QTime>("t");
    QTest::addColumn<QString>("expected");
    QTest::newRow("invalid") << QTime() << "-";
    // Unlike the long form, the short one keeps the zero seconds after a whole hour, and it cuts
    // milliseconds instead of rounding: 5.999 s stays 5.
    QTest::newRow("whole hour") << QTime(1, 0, 0) << "1 ч 0 с ";
    QTest::newRow("all parts") << QTime(23, 59, 59) << "23 ч 59 м 59 с ";
    QTest::newRow("ms dropped") << QTime(0, 0, 5, 999) << "5 с ";
}

void TestValueText::timeSpanShort()
{
    QFETCH(QTime, t);
    QFETCH(QString, expected);
    QCOMPARE(timeSpanTextShort(t), expected);
}

void TestValueText::secondsSpan_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("expected");
    // The seconds part uses the Latin letter c; "0 с" the Cyrillic one.
    QTest::newRow("3661") << qint64(3661) << " 1 ч 1 мин 1 c";
    QTest::newRow("zero") << qint64(0) << "0 \u0441";
    QTest::newRow("minus minute") << qint64(-60) << " - 1 мин";
    // A year here is 12 months of 30 days: 360 * 86400 = 31104000 seconds.
    QTest::newRow("year") << qint64(31104000) << " 1 г";
    QTest::newRow("day") << qint64(86400) << " 1 дн";
    QTest::newRow("month and day") << qint64(2592000 + 86400 + 59) << " 1 мес 1 дн 59 c";
    QTest::newRow("two years") << qint64(2 * 31104000 + 3600) << " 2 г 1 ч";
    // The magnitude of this value, 2^63, does not fit qint64, so plain negation would overflow.
    // After 296533308798 years 1783808 seconds remain: 20 days, 15 hours, 30 minutes and 8
    // seconds.
    QTest::newRow("most negative") << std::numeric_limits<qint64>::min()
                                   << " - 296533308798 г 20 дн 15 ч 30 мин 8 c";
}

void TestValueText::secondsSpan()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, expected);
    QCOMPARE(secondsSpanText(seconds), expected);
}

void TestValueText::hms_data()
{
    QTest::addColumn<double>("msecs");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << 0.0 << "00:00:00";
    // 90061 seconds are 25:01:01; whole days are dropped, which leaves 01:01:01.
    QTest::newRow("25h 1m 1s wraps") << double((25 * 3600 + 61) * 1000) << "01:01:01";
    QTest::newRow("cut toward zero") << 59999.9 << "00:00:59";
    // Converting NaN or 1e300 to an integer is undefined in C++, so both must be caught before the
    // conversion; the expected text is zero time.
    QTest::newRow("NaN") << NaN << "00:00:00";
    QTest::newRow("huge") << 1e300 << "00:00:00";
}

void TestValueText::hms()
{
    QFETCH(double, msecs);
    QFETCH(QString, expected);
    QCOMPARE(hmsText(msecs), expected);
}

void TestValueText::subscript()
{
    // Digits and the minus have subscript forms; the letters and the space pass through unchanged.
    QCOMPARE(subscriptText(QStringLiteral("R0-12 x")), QString::fromUtf8("R₀⁻₁₂ x"));
    QCOMPARE(subscriptText(QStringLiteral("1234567890")), QString::fromUtf8("₁₂₃₄₅₆₇₈₉₀"));
    QCOMPARE(subscriptText(QString()), QString());
}

void TestValueText::enumItemLookup()
{
    const QList<EnumItem> items{EnumItem(QStringLiteral("a"), 3), EnumItem(QStringLiteral("b"), 7),
                                EnumItem(QStringLiteral("c"), 7)};
    // Two items share code 7, and the first in list order wins. A code that is not found, even in
    // an empty list, yields an item whose text is "-".
    QCOMPARE(enumItemByCode(items, 7).text, QStringLiteral("b"));
    QCOMPARE(enumItemByCode(items, 3).text, QStringLiteral("a"));
    QCOMPARE(enumItemByCode(items, 4).text, QStringLiteral("-"));
    QCOMPARE(enumItemByCode(QList<EnumItem>(), 0).text, QStringLiteral("-"));
}

QTEST_GUILESS_MAIN(TestValueText)
#include "tst_valuetext.moc"
