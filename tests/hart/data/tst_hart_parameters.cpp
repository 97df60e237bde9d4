/*
 * Checks how parameters holding a floating-point number, an integer, an enumerated code or a
 * string store, limit and print what they are given. Values are set and then read back both as
 * stored and as text, because the two can differ: an unlisted code is kept but shown in brackets.
 * Integers and strings are forced into their limits, while a floating-point value is held beyond
 * them and only reported as outside. The last test follows edited rows into EditedSet, which turns
 * them into a bit mask for a write. The default locale is shared by the whole process, so the
 * format test sets it and puts it back.
 */
#include "hart/data/HParameter.h"

#include <QtTest>

#include <limits>

#include <climits>
#include <cmath>

using namespace NavuHart;

class TestHartParameters : public QObject {
    Q_OBJECT

private slots:
    void typeTags();
    void nameOwnCopyOrReference();
    void flags();
    void enumText_data();
    void enumText();
    void enumDuplicateCodeShowsFirst();
    void enumSetItemsKeepsCode();
    void intSetValue_data();
    void intSetValue();
    void intNoLimitMarker();
    void intHexText_data();
    void intHexText();
    void stringCutToMaxLength_data();
    void stringCutToMaxLength();
    void doubleHeldBeyondTheLimits();
    void doubleFormat();
    void doubleNotFiniteIsNoValue_data();
    void doubleNotFiniteIsNoValue();
    void rowShownEmptyCarriesNoEdit();
};

void TestHartParameters::typeTags()
{
    // ParameterEnum works on the caller's list through a pointer, so the list is declared first
    // and is destroyed after the parameter.
    const QList<EnumItem> items;
    ParameterDouble d(QStringLiteral("d"), 0, 1, HParameter::OwnName);
    ParameterInt i(QStringLiteral("i"), 0, 1, HParameter::OwnName);
    ParameterEnum e(QStringLiteral("e"), &items, HParameter::OwnName);
    ParameterString s(QStringLiteral("s"), 4, HParameter::OwnName);
    QCOMPARE(int(d.type()), 0);
    QCOMPARE(int(i.type()), 1);
    QCOMPARE(int(e.type()), 2);
    QCOMPARE(int(s.type()), 3);
    // The base's text is empty; every kind has its own.
    QCOMPARE(i.HParameter::toString(), QString());
}

void TestHartParameters::nameOwnCopyOrReference()
{
    QString name = QStringLiteral("Tag");
    ParameterInt own(name, 0, 10, 0x01);
    // Without bit 0x01 the parameter refers to the caller's string. That string must then outlive
    // the parameter, and later changes to it show through name().
    ParameterInt ref(name, 0, 10, 0x00);
    name = QStringLiteral("Changed");
    QCOMPARE(own.name(), QStringLiteral("Tag"));
    QCOMPARE(ref.name(), QStringLiteral("Changed"));
    QCOMPARE(&ref.name(), &name);
    // An own copy built from a temporary survives it.
    ParameterString tmp(QString::fromUtf8("Порог отсечки:"), 8, 0x09);
    QCOMPARE(tmp.name(), QString::fromUtf8("Порог отсечки:"));
}

void TestHartParameters::flags()
{
    ParameterInt crc(QStringLiteral(" CRC "), 0, INT_MAX, 0x0B);
    QVERIFY(crc.testFlag(0x01));
    QVERIFY(crc.testFlag(0x02));
    QVERIFY(!crc.testFlag(0x04));
    QVERIFY(crc.testFlag(0x08));
    // One matching bit is enough: 0x0C asks for 0x04 and 0x08, and only 0x08 is set in 0x0B.
    QVERIFY(crc.testFlag(0x0C));
    // 0xF4 is the exact complement of 0x0B, so no bit beyond the ones passed in was set.
    QVERIFY(!crc.testFlag(0xF4));
}

void TestHartParameters::enumText_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    // The value -1 tells enumText() to skip setValue(), so this row shows the state right after
    // construction.
    QTest::newRow("fresh shows code 0") << 1 << -1 << "A";
    QTest::newRow("listed code") << 1 << 3 << "B";
    QTest::newRow("unlisted code") << 1 << 7 << "[7]";
    QTest::newRow("unlisted 17") << 1 << 17 << "[17]";
    QTest::newRow("255 without display flag") << 1 << 255 << "[255]";
    // Flags 9 are 0x01 and 0x08. Only with 0x08 does the code 255 stand for "no value"; without
    // it, 255 is an unlisted code like 7 or 17.
    QTest::newRow("255 with display flag") << 9 << 255 << "-";
    QTest::newRow("display flag other code") << 9 << 3 << "B";
}

void TestHartParameters::enumText()
{
    QFETCH(int, flags);
    QFETCH(int, value);
    QFETCH(QString, text);
    const QList<EnumItem> items{EnumItem(QStringLiteral("A"), 0), EnumItem(QStringLiteral("B"), 3)};
    ParameterEnum p(QStringLiteral("p"), &items, uchar(flags));
    QCOMPARE(int(p.value()), 0);
    if (value >= 0)
        p.setValue(uchar(value));
    QCOMPARE(p.toString(), text);
    QCOMPARE(p.items(), &items);
}

void TestHartParameters::enumDuplicateCodeShowsFirst()
{
    const QList<EnumItem> items{EnumItem(QStringLiteral("first"), 5), EnumItem(QStringLiteral("second"), 5)};
    ParameterEnum p(QStringLiteral("p"), &items, 1);
    p.setValue(5);
    // The order of the list decides between equal codes: the earlier entry gives the text.
    QCOMPARE(p.toString(), QStringLiteral("first"));
}

void TestHartParameters::enumSetItemsKeepsCode()
{
    const QList<EnumItem> a{EnumItem(QStringLiteral("four"), 4)};
    const QList<EnumItem> b{EnumItem(QStringLiteral("one"), 1)};
    ParameterEnum p(QStringLiteral("p"), &a, 1);
    p.setValue(4);
    QCOMPARE(p.toString(), QStringLiteral("four"));
    p.setItems(&b);
    // Changing the list does not touch the code. 4 is missing from the new list, so it is shown as
    // "[4]" and not replaced by a listed code.
    QCOMPARE(int(p.value()), 4);
    QCOMPARE(p.items(), &b);
    QCOMPARE(p.toString(), QStringLiteral("[4]"));
}

void TestHartParameters::intSetValue_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("stored");
    QTest::newRow("bit above 1") << 0 << 1 << 5 << 1;
    QTest::newRow("below 0..1") << 0 << 1 << -3 << 0;
    QTest::newRow("flag 0x80 as bit") << 0 << 1 << 0x80 << 1;
    // Zero is exempt from the limits: it stays 0 in 5..10, while 3 in the next row is raised to 5.
    QTest::newRow("0 outside 5..10") << 5 << 10 << 0 << 0;
    QTest::newRow("below 5..10") << 5 << 10 << 3 << 5;
    QTest::newRow("above 5..10") << 5 << 10 << 12 << 10;
    QTest::newRow("inside 5..10") << 5 << 10 << 7 << 7;
    QTest::newRow("0 outside 1..1000") << 1 << 1000 << 0 << 0;
    QTest::newRow("negative range") << -10 << -5 << -20 << -10;
}

void TestHartParameters::intSetValue()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, input);
    QFETCH(int, stored);
    ParameterInt p(QStringLiteral("p"), min, max, 1);
    // A new integer starts at 0 even when its range, such as 5..10, does not contain it.
    QCOMPARE(p.value(), 0);
    p.setValue(input);
    QCOMPARE(p.value(), stored);
}

void TestHartParameters::intNoLimitMarker()
{
    // INT_MAX as the minimum means "no lower limit" and reads back as INT_MIN.
    ParameterInt p(QStringLiteral("p"), INT_MAX, INT_MAX, 1);
    QCOMPARE(p.minimum(), INT_MIN);
    QCOMPARE(p.maximum(), INT_MAX);
    // Zero would prove nothing in this list, since it is accepted whatever the range.
    for (int v : {INT_MIN, -1, 1, 123456789, INT_MAX}) {
        p.setValue(v);
        QCOMPARE(p.value(), v);
    }
    // The marker is the INT_MAX in the minimum; the same maximum beside a minimum of 0 leaves that
    // 0 in force.
    ParameterInt counter(QStringLiteral("c"), 0, INT_MAX, 1);
    QCOMPARE(counter.minimum(), 0);
    QCOMPARE(counter.maximum(), INT_MAX);
}

void TestHartParameters::intHexText_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    // 171 is 10 * 16 + 11, hence AB. Bit 0x08 selects the hexadecimal form: it is set in 0x0B and
    // absent from 0x03 in the next row.
    QTest::newRow("171 hex") << 0x0B << 171 << "0xAB";
    QTest::newRow("171 decimal") << 0x03 << 171 << "171";
    QTest::newRow("255 hex") << 0x09 << 255 << "0xFF";
    QTest::newRow("0 hex") << 0x09 << 0 << "0x0";
    // A negative number is printed as its sign and magnitude after the prefix, not as two's
    // complement.
    QTest::newRow("negative hex") << 0x09 << -171 << "0x-AB";
    QTest::newRow("negative decimal") << 0x01 << -171 << "-171";
    // The magnitude 2147483648 does not fit an int, so negating the value in that type would
    // overflow.
    QTest::newRow("INT_MIN hex") << 0x09 << INT_MIN << "0x-80000000";
}

void TestHartParameters::intHexText()
{
    QFETCH(int, flags);
    QFETCH(int, value);
    QFETCH(QString, text);
    // The full int range keeps setValue() from changing a row's number before it is printed.
    ParameterInt p(QStringLiteral("p"), INT_MIN, INT_MAX, uchar(flags));
    p.setValue(value);
    QCOMPARE(p.toString(), text);
}

void TestHartParameters::stringCutToMaxLength_data()
{
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("stored");
    QTest::newRow("cut") << 4 << "ABCDEF"
                         << "ABCD";
    QTest::newRow("short") << 4 << "AB"
                           << "AB";
    QTest::newRow("exact") << 4 << "ABCD"
                           << "ABCD";
    // A length of 0 leaves room for nothing; it does not mean "no limit".
    QTest::newRow("zero length") << 0 << "ABC"
                                 << "";
    // Length is counted in characters, not UTF-8 bytes: these three letters would take six bytes.
    QTest::newRow("cyrillic counts characters")
        << 3 << QString::fromUtf8("Давление") << QString::fromUtf8("Дав");
    // 255 is the largest length an uchar can carry, so 300 characters lose their last 45.
    QTest::newRow("255") << 255 << QString(300, QLatin1Char('x')) << QString(255, QLatin1Char('x'));
}

void TestHartParameters::stringCutToMaxLength()
{
    QFETCH(int, maxLength);
    QFETCH(QString, input);
    QFETCH(QString, stored);
    ParameterString p(QStringLiteral("p"), uchar(maxLength), 0x09);
    QCOMPARE(p.value(), QString());
    QCOMPARE(int(p.maxLength()), maxLength);
    QVERIFY(!p.isHexInput());
    const QString original = input;
    p.setValue(input);
    QCOMPARE(p.value(), stored);
    QCOMPARE(p.toString(), stored);
    QCOMPARE(input, original);
    // The hex-entry flag changes nothing of the value.
    p.setHexInput(true);
    QVERIFY(p.isHexInput());
    p.setValue(input);
    QCOMPARE(p.value(), stored);
}

// The limits bind what the user types, not what a device gave: a value beyond them is
// held as it is (a row never changes a value it cannot show) and known to lie beyond.
void TestHartParameters::doubleHeldBeyondTheLimits()
{
    ParameterDouble p(QStringLiteral("p"), 0.0, 10.0, 1);
    // NaN stands for "no value". It is what a new parameter holds, and it does not count as
    // outside the limits.
    QVERIFY(std::isnan(p.value()));
    QVERIFY(!p.isOutOfLimits());
    p.setValue(-1.0);
    QCOMPARE(p.value(), -1.0);
    QVERIFY(p.isOutOfLimits());
    p.setValue(11.0);
    QCOMPARE(p.value(), 11.0);
    QVERIFY(p.isOutOfLimits());
    p.setValue(2.5);
    QCOMPARE(p.value(), 2.5);
    QVERIFY(!p.isOutOfLimits());
    p.setValue(std::nan(""));
    QVERIFY(std::isnan(p.value()));
    QVERIFY(!p.isOutOfLimits());

    // A NaN limit leaves its side open, and each side is judged by itself: `upper` below accepts
    // -100 but reports 6 as above 5.
    ParameterDouble open(QStringLiteral("o"), std::nan(""), std::nan(""), 1);
    open.setValue(-1e30);
    QCOMPARE(open.value(), -1e30);
    open.setValue(1e30);
    QCOMPARE(open.value(), 1e30);
    QVERIFY(!open.isOutOfLimits());
    ParameterDouble upper(QStringLiteral("u"), std::nan(""), 5.0, 1);
    upper.setValue(-100.0);
    QVERIFY(!upper.isOutOfLimits());
    upper.setValue(6.0);
    QCOMPARE(upper.value(), 6.0);
    QVERIFY(upper.isOutOfLimits());
}

void TestHartParameters::doubleFormat()
{
    QLocale::setDefault(QLocale::c());
    ParameterDouble p(QStringLiteral("p"), std::nan(""), std::nan(""), 1);
    p.setValue(12.5);
    QCOMPARE(p.toString(), QStringLiteral("12.5"));
    p.setValue(1.0 / 3.0);
    QCOMPARE(p.toString(), QStringLiteral("0.3333333"));
    p.setFormat(2);
    // One third looks the same in both formats: seven significant digits with 'G', seven decimals
    // with 'f'. The value 1234.5 tells them apart, as "1234.5" and "1234.5000000".
    QCOMPARE(p.toString(), QStringLiteral("0.3333333"));
    p.setValue(1234.5);
    QCOMPARE(p.toString(), QStringLiteral("1234.5000000"));
    p.setFormat(1);
    QCOMPARE(p.toString(), QStringLiteral("1.2345000E+03"));
    p.setFormat(0);
    QCOMPARE(p.toString(), QStringLiteral("1234.5"));
    // The parameter was built under the C locale, so the comma shows that the locale is looked up
    // when the text is made.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    p.setValue(12.5);
    QCOMPARE(p.toString(), QStringLiteral("12,5"));
    // Put back because the default locale would otherwise carry over into the tests that run after
    // this one.
    QLocale::setDefault(QLocale::c());
}

// A value that is not finite is no value: never clamped to a limit, shown as "-".
void TestHartParameters::doubleNotFiniteIsNoValue_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("value");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("+Inf above the maximum") << 0.0 << 100.0 << inf;
    QTest::newRow("-Inf below the minimum") << -1e6 << 1e6 << -inf;
    QTest::newRow("+Inf with open limits") << std::nan("") << std::nan("") << inf;
    QTest::newRow("NaN") << 0.0 << 100.0 << std::nan("");
}

void TestHartParameters::doubleNotFiniteIsNoValue()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, value);
    for (char format : {char(0), char(1), char(2)}) {
        ParameterDouble p(QStringLiteral("p"), min, max, 1);
        p.setFormat(format);
        // A new parameter is NaN already. Storing 5.0 first, which lies within the limits of every
        // row, proves that the second setValue() really removes a value.
        p.setValue(5.0);
        p.setValue(value);
        QVERIFY(std::isnan(p.value()));
        QCOMPARE(p.toString(), QStringLiteral("-"));
    }
}

// A row shown "-" carries nothing into a write, even when it was edited before a read
// left it without a value: the code it keeps hidden is no choice.
void TestHartParameters::rowShownEmptyCarriesNoEdit()
{
    const QList<EnumItem> items{{QStringLiteral("нет"), 2}, {QStringLiteral("да"), 7}};
    ParameterEnum picked(QStringLiteral("Компенсация ХС"), &items, HParameter::OwnName);
    ParameterEnum display(QStringLiteral("Режим"), &items, HParameter::OwnName | HParameter::Display);
    ParameterInt count(QStringLiteral("Точек"), 0, 16, HParameter::OwnName);
    // The casts give the braced list one element type; without them the pointers to different
    // kinds would not form a list the loop can use.
    for (HParameter *p : {static_cast<HParameter *>(&picked), static_cast<HParameter *>(&display),
                          static_cast<HParameter *>(&count)})
        p->markEdited();
    picked.setValue(7);
    display.setValue(7);
    count.setValue(3);
    // The first argument of add() is the bit number, so three edited rows at 0, 1 and 2 give 1 + 2
    // + 4 = 7. The marks were set before the values, so setValue() does not remove them.
    QCOMPARE(EditedSet().add(0, &picked).add(1, &display).add(2, &count).bits(), quint64(7));
    // A row loses its value in two ways: through clearValue(), which needs no flag, or through the
    // code 255 on a row with Display. Both end in the text "-".
    picked.clearValue();
    display.setValue(255);
    count.clearValue();
    QCOMPARE(picked.toString(), QStringLiteral("-"));
    QCOMPARE(display.toString(), QStringLiteral("-"));
    // No row was unmarked by hand, yet none adds its bit. Otherwise a write could send a code that
    // the user sees only as "-".
    QCOMPARE(EditedSet().add(0, &picked).add(1, &display).add(2, &count).bits(), quint64(0));
}

QTEST_GUILESS_MAIN(TestHartParameters)
#include "tst_hart_parameters.moc"
