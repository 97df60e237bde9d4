/*
 * Checks value parameters and the lists bound to them: clamping to limits, conversion to text,
 * flag bits, name ownership, text history and access from two threads. Qt Test calls initTestCase
 * first and then the slots in declaration order; a slot with a _data partner runs once per row of
 * the table that partner fills, reading its columns by name with QFETCH. The tests build their own
 * parameters and lists, so the state they share is the GlobalTexts instance made at the start,
 * whose locale doubleText swaps and puts back. Two tests run std::thread workers against one list
 * and join them before checking the final contents.
 */
#include "framework/GlobalTexts.h"
#include "framework/HParameter.h"

#include <QtTest>

#include <atomic>
#include <cfloat>
#include <climits>
#include <cmath>
#include <thread>

// Lets a whole item list travel through QVariant, which QTest::addColumn and QFETCH need for the
// "items" column of enumText.
Q_DECLARE_METATYPE(QList<EnumItem>)

namespace {

// NaN compares unequal even to itself, so the tests branch on std::isnan instead of comparing with
// this constant.
const double NaN = std::nan("");

// Keeps order and duplicate codes as given, which the duplicate-code row relies on. Codes are
// narrowed to uchar, so 256 would turn into 0. Texts are decoded as UTF-8 because Cyrillic
// literals are passed as plain char pointers.
QList<EnumItem> makeItems(std::initializer_list<std::pair<int, const char *>> items)
{
    QList<EnumItem> out;
    for (const auto &i : items)
        out.append(EnumItem(QString::fromUtf8(i.second), uchar(i.first)));
    return out;
}

// Folds order, codes and texts into one string so that a single compare checks all three: codes 0
// and 2 with texts a and c give "0:a,2:c". The text is substituted last, so a "%1" inside it would
// not be taken for a placeholder.
QString listText(const QList<EnumItem> &items)
{
    QStringList parts;
    for (const EnumItem &i : items)
        parts << QStringLiteral("%1:%2").arg(i.code).arg(i.text);
    return parts.join(QLatin1Char(','));
}

} // namespace

// A parameter can keep the address of an lvalue name and is bound to its list by pointer. The
// tests therefore declare the name and the list before the parameter, so that they are destroyed
// after it; keep that order when adding a test.
class TestParameter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void typeTags();
    void flagBits();
    void nameOwnership();

    void doubleClamping_data();
    void doubleClamping();
    void doubleNaNLimits();
    void doubleSetRange_data();
    void doubleSetRange();
    void doubleText_data();
    void doubleText();

    void intClamping_data();
    void intClamping();

    void enumText_data();
    void enumText();
    void enumSetItems();
    void enumListReplacedWhileRead();

    void stringCut();
    void history_data();
    void history();
    void historyLimits();
    void historyRemoveAndRebind();
    void historySharedBetweenThreads();

    void timeClamping_data();
    void timeClamping();
    void dateTexts();
    void dateTimePacking();
    void pathText_data();
    void pathText();
    void hostAddress();
};

// The texts must exist before a test reaches for the instance, as doubleText does without a null
// check. A failed check here makes Qt Test skip the remaining test functions.
void TestParameter::initTestCase()
{
    GlobalTexts::create();
    QVERIFY(GlobalTexts::instance());
}

void TestParameter::typeTags()
{
    const QString n = QStringLiteral("n");
    StringEnumList list(3, 10);
    ParameterDouble d(n, 0, 1);
    ParameterInt i(n, 0, 1);
    // An enum parameter must be constructible without a list; here its type number is read with
    // nullptr bound.
    ParameterEnum e(n, nullptr);
    ParameterString s(n, 5);
    ParameterStringEnum se(n, &list);
    ParameterTime t(n);
    ParameterDate da(n);
    ParameterDateTime dt(n);
    ParameterHostAddress h(n);
    ParameterPath p(n);
    // The position in this array is the expected type number: ParameterDouble is 0, ParameterInt
    // 1, and so on to ParameterPath at 9. Reordering the entries changes what the test demands,
    // and a new kind also needs the loop bound raised.
    const HParameter *all[] = {&d, &i, &e, &s, &se, &t, &da, &dt, &h, &p};
    for (int k = 0; k < 10; ++k)
        QCOMPARE(int(all[k]->type()), k);
}

void TestParameter::flagBits()
{
    const QString n = QStringLiteral("n");
    // Bits 0x02 and 0x04 are negative: set, they mean not editable and not visible. Starting from
    // 0x10, the calls below add 0x02 (0x12), 0x04 (0x16) and 0x20 (0x36).
    ParameterInt p(n, 0, 10, 0x10);
    QVERIFY(p.isEditable());
    QVERIFY(p.isVisible());
    QVERIFY(p.testFlag(0x10));
    QVERIFY(p.testFlag(0x12)); // any bit of the mask

    p.setEditable(false);
    QCOMPARE(int(p.flags()), 0x12);
    QVERIFY(!p.isEditable());
    p.setVisible(false);
    QCOMPARE(int(p.flags()), 0x16);
    QVERIFY(!p.isVisible());
    p.setFlag5(true);
    QCOMPARE(int(p.flags()), 0x36);
    // One call clears several bits at once: 0x36 without 0x16 leaves 0x20. That removes both
    // negative bits, so the parameter becomes editable and visible again.
    p.setFlag(0x16, false);
    QCOMPARE(int(p.flags()), 0x20);
    QVERIFY(p.isEditable());
    QVERIFY(p.isVisible());
    QVERIFY(!p.testFlag(0x10));

    // The read-only bit can also come from the constructor; allowing edits then clears it and
    // leaves no flags set.
    ParameterString ro(n, 3, 0x02);
    QVERIFY(!ro.isEditable());
    ro.setEditable(true);
    QCOMPARE(int(ro.flags()), 0);
}

void TestParameter::nameOwnership()
{
    // Without bit 0 an lvalue name is kept by address...
    QString shared = QStringLiteral("Канал");
    ParameterInt borrowed(shared, 0, 1);
    QCOMPARE(&borrowed.name(), &shared);

    // ...with bit 0 it is copied and outlives the caller's string.
    HParameter *owned;
    {
        // The source string is changed and then destroyed at the end of the block, so the name
        // read afterwards can be right only if the parameter holds its own copy.
        QString local = QStringLiteral("Температура");
        owned = new ParameterDouble(local, 0, 1, 0x01);
        QVERIFY(&owned->name() != &local);
        local = QStringLiteral("x");
    }
    QCOMPARE(owned->name(), QStringLiteral("Температура"));
    // Deletion goes through the base pointer, so HParameter has to keep a virtual destructor for
    // the ParameterDouble part to be destroyed.
    delete owned; // frees the copy (the sanitizer checks for a leak)

    // A temporary name is always copied, so it cannot dangle.
    ParameterString temp(QString::fromUtf8("Имя") + QStringLiteral(" файла"), 10);
    QCOMPARE(temp.name(), QString::fromUtf8("Имя файла"));
    // The copy made from a temporary does not show in the flags, so bit 0 cannot be used to tell
    // whether a parameter owns its name.
    QVERIFY(!temp.testFlag(0x01));
}

void TestParameter::doubleClamping_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("expected");

    QTest::newRow("inside") << -10.0 << 10.0 << 3.5 << 3.5;
    QTest::newRow("below") << -10.0 << 10.0 << -10.5 << -10.0;
    QTest::newRow("above") << -10.0 << 10.0 << 1e6 << 10.0;
    QTest::newRow("on min") << -10.0 << 10.0 << -10.0 << -10.0;
    QTest::newRow("on max") << -10.0 << 10.0 << 10.0 << 10.0;
    // Both limit comparisons are false for NaN, so it passes through unclamped and can still mean
    // "not set".
    QTest::newRow("nan value, finite limits") << 0.0 << 1.0 << NaN << NaN;
    // With minimum 5 and maximum 1, the value 3 is below the minimum and becomes 5, and the
    // maximum is not applied to that result. Testing the maximum first, or applying both in turn,
    // would give 1.
    QTest::newRow("inverted limits take min first") << 5.0 << 1.0 << 3.0 << 5.0;
    QTest::newRow("-inf") << 0.5 << 21.6122 << -qInf() << 0.5;
}

void TestParameter::doubleClamping()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, x);
    QFETCH(double, expected);
    const QString n = QStringLiteral("n");
    ParameterDouble p(n, min, max);
    // The start value is not clamped: it is NaN even though both limits are finite.
    QVERIFY(std::isnan(p.value())); // NaN until set
    p.setValue(x);
    if (std::isnan(expected))
        QVERIFY(std::isnan(p.value()));
    else
        QCOMPARE(p.value(), expected);
}

void TestParameter::doubleNaNLimits()
{
    const QString n = QStringLiteral("n");
    // The constructor replaces NaN limits with the lowest and highest finite double, while
    // setRange further down stores NaN as it is. Both leave ordinary values alone but read back
    // differently.
    ParameterDouble p(n, NaN, NaN);
    QCOMPARE(p.minimum(), -1.7976931348623157e308);
    QCOMPARE(p.maximum(), 1.7976931348623157e308);
    p.setValue(-1e300);
    QCOMPARE(p.value(), -1e300);
    p.setValue(1e300);
    QCOMPARE(p.value(), 1e300);

    // setRange keeps NaN limits as they are; they never clamp.
    p.setRange(NaN, NaN);
    QVERIFY(std::isnan(p.minimum()));
    QVERIFY(std::isnan(p.maximum()));
    QCOMPARE(p.value(), 1e300);
    p.setValue(-7.25);
    QCOMPARE(p.value(), -7.25);
    // Infinity survives because comparisons with a NaN limit are false. Against the finite maximum
    // set by the constructor it would count as above the limit.
    p.setValue(qInf());
    QCOMPARE(p.value(), qInf());

    // One NaN limit: only the other one clamps.
    ParameterDouble half(n, NaN, 5.0);
    QCOMPARE(half.minimum(), -DBL_MAX);
    // -1e308 lies just inside the substituted minimum of about -1.8e308, so it is kept; 6 is then
    // cut by the real maximum of 5.
    half.setValue(-1e308);
    QCOMPARE(half.value(), -1e308);
    half.setValue(6);
    QCOMPARE(half.value(), 5.0);
}

void TestParameter::doubleSetRange_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("expected");

    QTest::newRow("kept") << 5.0 << 0.0 << 10.0 << 5.0;
    QTest::newRow("pulled up") << -5.0 << 0.0 << 10.0 << 0.0;
    QTest::newRow("pulled down") << 50.0 << 0.0 << 10.0 << 10.0;
    QTest::newRow("nan value stays") << NaN << 0.0 << 10.0 << NaN;
    // A NaN minimum must not switch off the other limit: 50 is still pulled down to 10.
    QTest::newRow("nan min, above max") << 50.0 << NaN << 10.0 << 10.0;
}

void TestParameter::doubleSetRange()
{
    QFETCH(double, value);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, expected);
    const QString n = QStringLiteral("n");
    // Open limits let setValue store the row's value untouched, so any change seen later comes
    // from setRange. For "pulled up", -5 is stored first and becomes 0 when the range 0 to 10
    // arrives.
    ParameterDouble p(n, NaN, NaN);
    p.setValue(value);
    p.setRange(min, max);
    // setRange keeps a NaN minimum as NaN, which needs its own check. The rows have finite
    // maximums, so the maximum is compared directly.
    if (std::isnan(min))
        QVERIFY(std::isnan(p.minimum()));
    else
        QCOMPARE(p.minimum(), min);
    QCOMPARE(p.maximum(), max);
    if (std::isnan(expected))
        QVERIFY(std::isnan(p.value()));
    else
        QCOMPARE(p.value(), expected);
}

void TestParameter::doubleText_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<char>("format");
    QTest::addColumn<int>("precision");
    QTest::addColumn<QString>("expected");

    const QLocale ru(QLocale::Russian, QLocale::Russia);
    const QLocale c = QLocale::c();
    QTest::newRow("ru default G7") << ru << 1.5 << 'G' << 7 << QStringLiteral("1,5");
    QTest::newRow("c default G7") << c << 1.5 << 'G' << 7 << QStringLiteral("1.5");
    // With G the precision counts significant digits, so 2/3 at 7 becomes 0.6666667. With f and E
    // it counts digits after the separator: 23.5 at 3 gives 23.500, and 1234 at 2 gives 1.23E+03.
    // The locale changes the separator.
    QTest::newRow("ru G7 rounds") << ru << 2.0 / 3.0 << 'G' << 7 << QStringLiteral("0,6666667");
    QTest::newRow("c G7 rounds") << c << 2.0 / 3.0 << 'G' << 7 << QStringLiteral("0.6666667");
    QTest::newRow("ru f3") << ru << 23.5 << 'f' << 3 << QStringLiteral("23,500");
    QTest::newRow("c f3") << c << 23.5 << 'f' << 3 << QStringLiteral("23.500");
    QTest::newRow("ru E2") << ru << 1234.0 << 'E' << 2 << QStringLiteral("1,23E+03");
    QTest::newRow("c E2") << c << 0.00015 << 'E' << 1 << QStringLiteral("1.5E-04");
    // The format may also be a small number instead of a letter: 1 acts as E and 2 as f, while
    // another byte such as 9 falls back to G.
    QTest::newRow("c letter code 1") << c << 0.5 << char(1) << 3 << QStringLiteral("5.000E-01");
    QTest::newRow("c letter code 2") << c << 0.5 << char(2) << 1 << QStringLiteral("0.5");
    QTest::newRow("c other byte is G") << c << 0.5 << char(9) << 7 << QStringLiteral("0.5");
    QTest::newRow("ru negative") << ru << -0.25 << 'G' << 7 << QStringLiteral("-0,25");
}

void TestParameter::doubleText()
{
    QFETCH(QLocale, locale);
    QFETCH(double, value);
    QFETCH(char, format);
    QFETCH(int, precision);
    QFETCH(QString, expected);
    // This pointer leads to the locale shared by the whole program, so the old one is saved by
    // value before it is overwritten. Keeping the pointer alone would not preserve it.
    QLocale *kept = GlobalTexts::instance()->locale();
    const QLocale saved = *kept;
    *kept = locale;
    const QString n = QStringLiteral("n");
    ParameterDouble p(n, NaN, NaN);
    QCOMPARE(int(p.format()), 0);
    QCOMPARE(int(p.precision()), 7);
    p.setFormat(format);
    p.setPrecision(uchar(precision));
    p.setValue(value);
    // The text is taken while the row's locale is active but compared after the old one is back,
    // because a failed QCOMPARE leaves the function at once and would skip the restore.
    const QString text = p.toString();
    *kept = saved;
    QCOMPARE(text, expected);
}

void TestParameter::intClamping_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expectedMin");
    QTest::addColumn<int>("expected");

    QTest::newRow("inside") << 0 << 100 << 42 << 0 << 42;
    QTest::newRow("below") << 0 << 100 << -1 << 0 << 0;
    QTest::newRow("above") << 0 << 100 << 101 << 0 << 100;
    // INT_MAX as the minimum means no lower limit and reads back as INT_MIN, hence the separate
    // expectedMin column. INT_MAX as the maximum needs no such translation, since no int is
    // larger.
    QTest::newRow("open minimum marker") << INT_MAX << 10 << INT_MIN << INT_MIN << INT_MIN;
    QTest::newRow("open minimum, above max") << INT_MAX << 10 << 11 << INT_MIN << 10;
    QTest::newRow("open maximum marker") << -5 << INT_MAX << INT_MAX << -5 << INT_MAX;
}

void TestParameter::intClamping()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, value);
    QFETCH(int, expectedMin);
    QFETCH(int, expected);
    const QString n = QStringLiteral("n");
    ParameterInt p(n, min, max);
    // An int parameter starts at 0, not at its minimum: with limits -5 and INT_MAX it still reads
    // 0. The ranges in the table all contain 0.
    QCOMPARE(p.value(), 0);
    QCOMPARE(p.minimum(), expectedMin);
    QCOMPARE(p.maximum(), max);
    p.setValue(value);
    QCOMPARE(p.value(), expected);
    QCOMPARE(p.toString(), QString::number(expected));
}

void TestParameter::enumText_data()
{
    QTest::addColumn<QList<EnumItem>>("items");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("valid");

    // The codes differ from the positions on purpose: code 5 is at index 1 and code 4 at index 2.
    // A lookup by index would fail these rows.
    const QList<EnumItem> themes = makeItems({{0, "Синий"}, {5, "Темный"}, {4, "Темный, контрастный"}});
    QTest::newRow("listed") << themes << 5 << QString::fromUtf8("Темный") << true;
    QTest::newRow("listed out of order") << themes << 4 << QString::fromUtf8("Темный, контрастный") << true;
    // A code without an item is shown as its number in brackets, so an unknown value stays
    // readable instead of turning into an empty text.
    QTest::newRow("code without item") << themes << 7 << QStringLiteral("[7]") << false;
    QTest::newRow("code 255 without item") << themes << 255 << QStringLiteral("[255]") << false;
    QTest::newRow("empty list") << QList<EnumItem>() << 0 << QStringLiteral("[0]") << false;
    QTest::newRow("first of duplicate codes")
        << makeItems({{1, "a"}, {1, "b"}}) << 1 << QStringLiteral("a") << true;
}

void TestParameter::enumText()
{
    QFETCH(QList<EnumItem>, items);
    QFETCH(int, code);
    QFETCH(QString, expected);
    QFETCH(bool, valid);
    const QString n = QStringLiteral("n");
    // The parameter is bound to the address of the list, so the fetched list has to stay alive as
    // long as the parameter is used.
    ParameterEnum p(n, &items);
    QCOMPARE(int(p.value()), 0);
    p.setValue(uchar(code));
    QCOMPARE(int(p.value()), code); // stored without a check
    QCOMPARE(p.toString(), expected);
    QCOMPARE(p.hasValidValue(), valid);
}

void TestParameter::enumSetItems()
{
    const QString n = QStringLiteral("n");
    const QList<EnumItem> a = makeItems({{0, "a0"}, {3, "a3"}, {7, "a7"}});
    const QList<EnumItem> b = makeItems({{9, "b9"}, {3, "b3"}});
    const QList<EnumItem> empty;

    ParameterEnum p(n, &a);
    p.setValue(3);
    p.setItems(&b); // code 3 is in b: kept
    QCOMPARE(p.items(), &b);
    QCOMPARE(int(p.value()), 3);
    QCOMPARE(p.toString(), QStringLiteral("b3"));

    p.setItems(&a);
    p.setValue(7);
    p.setItems(&b); // 7 is not in b: first item
    QCOMPARE(int(p.value()), 9);

    // Code 42 is in neither list. It survives because binding the same pointer again skips the
    // check, so repeating setItems after changing a list in place does not correct the value.
    p.setValue(42);
    p.setItems(&b); // same pointer: nothing happens
    QCOMPARE(int(p.value()), 42);

    // With no first item to fall back on, the value becomes 0, which the empty list then shows as
    // a bare code.
    p.setItems(&empty);
    QCOMPARE(int(p.value()), 0);
    QCOMPARE(p.toString(), QStringLiteral("[0]"));

    ParameterEnum q(n, &a);
    q.setValue(7);
    q.selectFirst();
    QCOMPARE(int(q.value()), 0);
    // The first item means the one at index 0, not the one with the lowest code: list b starts
    // with 9 although it also holds 3.
    ParameterEnum r(n, &b);
    r.selectFirst();
    QCOMPARE(int(r.value()), 9);
}

// A worker replaces a dictionary list while the GUI side shows a parameter
// bound to it: without the list lock the copy and the replacement race.
void TestParameter::enumListReplacedWhileRead()
{
    QList<EnumItem> shared = makeItems({{0, "COM1"}});
    const QString n = QStringLiteral("Порт");
    ParameterEnum p(n, &shared);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // The list grows from one to five items and starts over. The last pass has i = 2999, and
        // 2999 % 5 is 4, so it leaves codes 0 to 4, the list expected at the end.
        for (int i = 0; i < 3000; ++i) {
            QList<EnumItem> next;
            for (int k = 0; k <= i % 5; ++k)
                next.append(EnumItem(QStringLiteral("COM%1").arg(k + 1), uchar(k)));
            // The new list is built privately and swapped in through replaceEnumList. A plain
            // assignment to the shared list would bypass the lock that readers depend on.
            replaceEnumList(&shared, next);
        }
        done = true;
    });
    int seen = 0;
    while (!done) {
        p.setValue(uchar(seen % 6));
        const QString text = p.toString();
        // Codes 0 to 5 are asked for in turn. Code 3 may give COM4 or [3], depending on how long
        // the list is at that moment, and code 5 is beyond the longest list, so it gives [5]. Any
        // other text would mean a half-replaced list was read.
        QVERIFY(text == QStringLiteral("COM%1").arg(seen % 6 + 1) ||
                text == QStringLiteral("[%1]").arg(seen % 6));
        (void)p.hasValidValue();
        ++seen;
    }
    // The final list is read after the join, when the writer can no longer replace it.
    writer.join();
    QCOMPARE(listText(p.itemList()), QStringLiteral("0:COM1,1:COM2,2:COM3,3:COM4,4:COM5"));
}

void TestParameter::stringCut()
{
    const QString n = QStringLiteral("n");
    ParameterString p(n, 3);
    QCOMPARE(int(p.maxLength()), 3);
    p.setString(QStringLiteral("abcdef"));
    QCOMPARE(p.value(), QStringLiteral("abc"));
    QCOMPARE(p.toString(), QStringLiteral("abc"));
    // These two letters take four bytes in UTF-8 but fit a limit of 3, so the length counts
    // characters, not bytes.
    p.setString(QString::fromUtf8("Ом"));
    QCOMPARE(p.value(), QString::fromUtf8("Ом"));

    // A maximum length of 0 means that nothing is kept, not that the length is unlimited.
    ParameterString none(n, 0);
    none.setString(QStringLiteral("x"));
    QCOMPARE(none.value(), QString());
}

void TestParameter::history_data()
{
    QTest::addColumn<int>("maxCount");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("after"); // code:text, list order

    // A new text goes to the front and the codes are renumbered: x and y with room for two become
    // 0:z and 1:x, and y falls off the end.
    QTest::newRow("new text, full list drops the last")
        << 2 << QStringList{"x", "y"} << QStringLiteral("z") << QStringLiteral("0:z,1:x");
    // Moving a known text only reorders the list: y comes first but keeps code 1. Codes therefore
    // stop matching positions until a new text is entered.
    QTest::newRow("known text moves to the front, codes kept")
        << 2 << QStringList{"x", "y"} << QStringLiteral("y") << QStringLiteral("1:y,0:x");
    QTest::newRow("front entry entered again")
        << 3 << QStringList{"x", "y"} << QStringLiteral("x") << QStringLiteral("0:x,1:y");
    QTest::newRow("room left: nothing dropped")
        << 5 << QStringList{"x", "y"} << QStringLiteral("z") << QStringLiteral("0:z,1:x,2:y");
    QTest::newRow("empty list") << 3 << QStringList() << QStringLiteral("a") << QStringLiteral("0:a");
}

void TestParameter::history()
{
    QFETCH(int, maxCount);
    QFETCH(QStringList, before);
    QFETCH(QString, entered);
    QFETCH(QString, after);
    StringEnumList list(uchar(maxCount), 20, before);
    const QString n = QStringLiteral("n");
    ParameterStringEnum p(n, &list);
    p.setString(entered);
    QCOMPARE(p.value(), entered);
    QCOMPARE(listText(list.items()), after);
    QCOMPARE(listText(p.items()), after);
    // indexOf gives the position, not the code: in the row where y moves to the front, its code is
    // 1 but its index is 0.
    QCOMPARE(p.indexOf(entered), 0);
}

void TestParameter::historyLimits()
{
    // Defaults beyond the maximum count are not kept.
    StringEnumList list(3, 4, {"a", "b", "c", "d"});
    QCOMPARE(list.texts(), (QStringList{"a", "b", "c"}));
    const QString n = QStringLiteral("n");
    ParameterStringEnum p(n, &list);
    QCOMPARE(int(p.maxLength()), 4);
    QCOMPARE(p.maxCount(), 3);

    // The value is cut; the history search and entry use the text as typed.
    p.setString(QStringLiteral("longer"));
    // The parameter holds four characters while the history holds all six, so the value need not
    // be found in its own list. The full list a, b, c loses c to make room.
    QCOMPARE(p.value(), QStringLiteral("long"));
    QCOMPARE(list.texts(), (QStringList{"longer", "a", "b"}));

    // Most recent first over a run of entries; the count never exceeds 3.
    for (const char *t : {"1", "2", "3", "2", "4"})
        p.setString(QString::fromLatin1(t));
    // Starting from longer, a, b, the entries lead through 1, longer, a; then 2, 1, longer; 3, 2,
    // 1; 2, 3, 1; and finally 4, 2, 3. The second 2 moves forward without pushing anything out.
    QCOMPARE(list.texts(), (QStringList{"4", "2", "3"}));
    QCOMPARE(list.count(), 3);

    // pushFront renumbers every code to its position.
    p.pushFront(QStringLiteral("5"));
    QCOMPARE(listText(list.items()), QStringLiteral("0:5,1:4,2:2"));

    // A list that keeps no entries does not break.
    StringEnumList none(0, 5);
    ParameterStringEnum q(n, &none);
    q.setString(QStringLiteral("abc"));
    QCOMPARE(q.value(), QStringLiteral("abc"));
    // With a maximum of 0 the test accepts an empty list or a single leftover entry; what matters
    // is that the entry is handled and the value stored.
    QVERIFY(none.count() <= 1);

    // Without a list the text is still stored.
    ParameterStringEnum bare(n, nullptr);
    bare.setString(QStringLiteral("free"));
    QCOMPARE(bare.value(), QStringLiteral("free"));
    QCOMPARE(bare.items().size(), 0);
}

void TestParameter::historyRemoveAndRebind()
{
    StringEnumList list(5, 10, {"a", "b", "c"});
    const QString n = QStringLiteral("n");
    ParameterStringEnum p(n, &list);
    p.removeEntry(QStringLiteral("b"));
    QCOMPARE(listText(list.items()), QStringLiteral("0:a,2:c")); // not renumbered
    // After the removal c has code 2 but position 1, so a code must not be used as an index into
    // the list.
    QCOMPARE(p.indexOf(QStringLiteral("c")), 1);
    QCOMPARE(p.indexOf(QStringLiteral("b")), -1);
    // Removing a text that is not there leaves the list as it was.
    p.removeEntry(QStringLiteral("missing"));
    QCOMPARE(list.count(), 2);

    p.setString(QStringLiteral("c"));
    StringEnumList other(5, 10, {"x", "c"});
    p.setValueList(&other); // "c" is in it: kept, the list is not touched
    QCOMPARE(p.value(), QStringLiteral("c"));
    QCOMPARE(other.texts(), (QStringList{"x", "c"}));

    StringEnumList third(5, 10, {"q", "r"});
    p.setValueList(&third); // not in it: its first entry is taken
    // Changing the list can change the value without a setString call: "c" is missing from the new
    // list, so its first text replaces it.
    QCOMPARE(p.value(), QStringLiteral("q"));
    QCOMPARE(p.valueList(), &third);

    StringEnumList empty(5, 10);
    p.setValueList(&empty); // no entries: the text stays
    QCOMPARE(p.value(), QStringLiteral("q"));
}

// Entries made from two threads at once keep the list whole and bounded.
void TestParameter::historySharedBetweenThreads()
{
    StringEnumList list(30, 29);
    // Each thread has its own name and parameter, so the list is the one object they share. Their
    // texts run from 0 to 39 and from 1000 to 1039; 40 per thread against room for 30 keeps
    // entries dropping off the end.
    auto work = [&list](int base) {
        const QString n = QStringLiteral("n");
        ParameterStringEnum p(n, &list);
        for (int i = 0; i < 2000; ++i) {
            p.setString(QString::number(base + i % 40));
            // Removals are mixed in so that searching, inserting, dropping and erasing all overlap
            // between the threads, together with the reading below.
            if (i % 7 == 0)
                p.removeEntry(QString::number(base + (i + 3) % 40));
            (void)list.items();
        }
    };
    std::thread a(work, 0);
    std::thread b(work, 1000);
    a.join();
    b.join();
    const QList<EnumItem> items = list.items();
    QVERIFY(items.size() <= 30);
    QSet<QString> seen;
    for (const EnumItem &i : items) {
        // A text found twice would mean that moving an entry to the front got mixed up with the
        // other thread's change. Which texts remain depends on timing, so they are not compared.
        QVERIFY(!seen.contains(i.text));
        seen.insert(i.text);
    }
}

void TestParameter::timeClamping_data()
{
    QTest::addColumn<QTime>("min");
    QTest::addColumn<QTime>("max");
    QTest::addColumn<QTime>("value");
    QTest::addColumn<QTime>("expected");

    // An invalid time orders before valid ones, so setting it with a minimum of 8:00 gives 8:00.
    // An invalid limit, like the maximum here, does not clamp.
    QTest::newRow("invalid below a valid minimum") << QTime(8, 0) << QTime() << QTime() << QTime(8, 0);
    QTest::newRow("no limits keep invalid") << QTime() << QTime() << QTime() << QTime();
    QTest::newRow("below") << QTime(8, 0) << QTime(18, 0) << QTime(7, 59, 59) << QTime(8, 0);
    QTest::newRow("above") << QTime(8, 0) << QTime(18, 0) << QTime(18, 0, 0, 1) << QTime(18, 0);
    QTest::newRow("inside") << QTime(8, 0) << QTime(18, 0) << QTime(12, 30) << QTime(12, 30);
    QTest::newRow("only maximum") << QTime() << QTime(1, 0) << QTime(23, 0) << QTime(1, 0);
}

void TestParameter::timeClamping()
{
    QFETCH(QTime, min);
    QFETCH(QTime, max);
    QFETCH(QTime, value);
    QFETCH(QTime, expected);
    const QString n = QStringLiteral("n");
    ParameterTime p(n, min, max);
    // The minimum is not applied at construction: the value stays invalid until the first
    // setValue, even with limits of 8:00 and 18:00.
    QVERIFY(!p.value().isValid());
    p.setValue(value);
    QCOMPARE(p.value(), expected);
    if (!expected.isValid())
        QCOMPARE(p.toString(), QStringLiteral("-"));
}

void TestParameter::dateTexts()
{
    const QString n = QStringLiteral("n");
    ParameterDate d(n);
    QCOMPARE(d.toString(), QStringLiteral("-"));
    d.setValue(QDate(2024, 2, 29));
    QCOMPARE(d.toString(), QStringLiteral("2024.02.29"));

    ParameterDate limited(n, QDate(2020, 1, 1), QDate(2020, 12, 31));
    limited.setValue(QDate(2019, 6, 1));
    // Dates clamp like times: one before the range becomes its first day, one after it the last
    // day.
    QCOMPARE(limited.value(), QDate(2020, 1, 1));
    limited.setValue(QDate(2021, 6, 1));
    QCOMPARE(limited.value(), QDate(2020, 12, 31));

    ParameterDateTime dt(n);
    QCOMPARE(dt.toString(), QStringLiteral("-"));
    dt.setValue(QDateTime(QDate(2023, 7, 4), QTime(9, 5, 7)));
    QCOMPARE(dt.toString(), QStringLiteral("2023.07.04 09:05:07"));

    ParameterTime t(n);
    t.setValue(QTime(1, 2, 3));
    // The double spaces and the trailing space are part of the expected text, so trimming the
    // output would break this compare.
    QCOMPARE(t.toString(), QString::fromUtf8("1 час  2 мин  3 с "));
}

void TestParameter::dateTimePacking()
{
    const QString n = QStringLiteral("n");
    ParameterDateTime p(n);
    DeviceDateTime out;
    // The packed year counts from 2000 and does not go below 0, so 1999 is stored as 0. The other
    // fields are packed unchanged, milliseconds included.
    p.setValue(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58, 999)));
    p.toDeviceTime(out);
    QCOMPARE(int(out.year), 0);
    QCOMPARE(int(out.month), 12);
    QCOMPARE(int(out.day), 31);
    QCOMPARE(int(out.hour), 23);
    QCOMPARE(int(out.minute), 59);
    QCOMPARE(int(out.second), 58);
    QCOMPARE(int(out.millisecond), 999);

    p.setValue(QDateTime(QDate(2300, 1, 2), QTime(3, 4, 5)));
    p.toDeviceTime(out);
    // 2300 is 300 years past 2000, and the low eight bits of 300 are 44, so the century is lost.
    // Years 2000 to 2255 fit the field.
    QCOMPARE(int(out.year), 300 & 0xff); // only the low eight bits

    DeviceDateTime in;
    in.year = 24;
    in.month = 2;
    in.day = 29;
    in.hour = 13;
    in.minute = 14;
    in.second = 15;
    in.millisecond = 160;
    p.setDeviceTime(in);
    // Unpacking adds 2000 to the year, so 24 becomes 2024, and reads the fields as local time.
    QCOMPARE(p.value(), QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15, 160), Qt::LocalTime));

    // Unpacking respects the limits.
    const QDateTime lo(QDate(2025, 1, 1), QTime(0, 0));
    ParameterDateTime limited(n, lo, QDateTime());
    // The unpacked date in 2024 lies before the minimum of 1 January 2025, so that minimum is
    // stored. The invalid maximum sets no limit.
    limited.setDeviceTime(in);
    QCOMPARE(limited.value(), lo);
}

void TestParameter::pathText_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    // In mode 0 everything before the last slash is replaced by dots. A path without a slash stays
    // as it is, and one ending in a slash leaves no name after ".../".
    QTest::newRow("file with folders")
        << 0 << QStringLiteral("C:/data/protocol.xlsx") << QStringLiteral(".../protocol.xlsx");
    QTest::newRow("file without slash")
        << 0 << QStringLiteral("protocol.xlsx") << QStringLiteral("protocol.xlsx");
    QTest::newRow("directory shown whole")
        << 1 << QStringLiteral("C:/data/out") << QStringLiteral("C:/data/out");
    QTest::newRow("file, trailing slash") << 0 << QStringLiteral("C:/data/") << QStringLiteral(".../");
}

void TestParameter::pathText()
{
    QFETCH(int, mode);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    const QString n = QStringLiteral("n");
    ParameterPath p(n, uchar(mode), QStringLiteral("*.xlsx"));
    p.setPath(path);
    // Only the displayed text is shortened; path() returns the full string, so the value remains
    // usable for opening the file.
    QCOMPARE(p.path(), path);
    QCOMPARE(p.toString(), expected);
    QCOMPARE(p.filter, QStringLiteral("*.xlsx"));

    ParameterPath byDefault(n);
    // Without a mode argument the parameter starts in mode 1, where the path is shown whole.
    QCOMPARE(int(byDefault.mode), 1);
    QVERIFY(byDefault.filter.isEmpty());
}

void TestParameter::hostAddress()
{
    const QString n = QStringLiteral("n");
    ParameterHostAddress p(n);
    // The address is null until it is set, so callers can tell an unset parameter from a real
    // address.
    QVERIFY(p.value().isNull());
    p.setValue(QHostAddress(QStringLiteral("192.168.0.3")));
    QCOMPARE(p.toString(), QStringLiteral("192.168.0.3"));
}

// Runs the tests on a QCoreApplication, without a GUI, so a test added here must not create
// widgets. The moc file is included below because the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(TestParameter)
#include "tst_parameter.moc"
