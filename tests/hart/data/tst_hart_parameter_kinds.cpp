// The time, date-time and address kinds, the editable and visible flags, the number
// format accessors, the packed-ASCII check and the pointers that follow a parameter.
#include "hart/data/HParameter.h"

#include <QtTest>

#include <memory>

using namespace NavuHart;

// A slot with a `_data` partner runs once per row of that table, and QFETCH picks the columns by
// name and type. Column names in the two slots must therefore match, and a new check needs its
// slot under `private slots` to be run at all.
class TestHartParameterKinds : public QObject {
    Q_OBJECT

private slots:
    void typeTags()
    {
        ParameterTime t(QStringLiteral("t"), HParameter::OwnName);
        ParameterDateTime d(QStringLiteral("d"), HParameter::OwnName);
        ParameterHostAddress a(QStringLiteral("a"), HParameter::OwnName);
        // The tags are compared as plain numbers, so renumbering the kinds fails here even where
        // the code would still compile.
        QCOMPARE(int(t.type()), 4);
        QCOMPARE(int(d.type()), 5);
        QCOMPARE(int(a.type()), 6);
    }

    void editableAndVisibleTouchOnlyTheirBit()
    {
        ParameterInt p(QStringLiteral("p"), 0, 10, HParameter::OwnName | HParameter::Display);
        QVERIFY(p.isEditable());
        QVERIFY(p.isVisible());
        p.setEditable(false);
        p.setVisible(false);
        QVERIFY(!p.isEditable());
        QVERIFY(!p.isVisible());
        // The two bits work in the negative: setEditable(false) and setVisible(false) set them,
        // and a parameter built without them is editable and visible.
        QVERIFY(p.testFlag(0x02) && p.testFlag(0x04));
        QVERIFY(p.testFlag(HParameter::Display));
        // The hexadecimal text shows that Display still works after both changes; without that
        // flag zero would read "0".
        QCOMPARE(p.toString(), QStringLiteral("0x0"));
        p.setEditable(true);
        QVERIFY(p.isEditable());
        QVERIFY(!p.isVisible());
        ParameterInt readOnly(QStringLiteral("r"), 0, 10, HParameter::OwnName | HParameter::ReadOnly);
        QVERIFY(!readOnly.isEditable());
    }

    void doubleFormatAndPrecision()
    {
        // toString() follows the default locale, so it is fixed first to get a point as the
        // decimal separator.
        QLocale::setDefault(QLocale::c());
        ParameterDouble p(QStringLiteral("p"), 0, 2000, HParameter::OwnName);
        QCOMPARE(p.format(), 'G');
        QCOMPARE(p.precision(), 7);
        // setFormat() takes an index while format() returns the letter: 1 gives 'E', 2 gives 'f',
        // and a new parameter starts with 'G'.
        p.setFormat(2);
        p.setPrecision(3);
        QCOMPARE(p.format(), 'f');
        QCOMPARE(p.precision(), 3);
        p.setValue(1234.25);
        QCOMPARE(p.toString(), QStringLiteral("1234.250"));
        p.setFormat(1);
        QCOMPARE(p.format(), 'E');
        // The precision of 3 set earlier outlives the change of format. It counts digits after the
        // point here, so 1.23425E+03 is cut to 1.234E+03.
        QCOMPARE(p.toString(), QStringLiteral("1.234E+03"));
    }

    void timeClamp_data()
    {
        QTest::addColumn<QTime>("min");
        QTest::addColumn<QTime>("max");
        QTest::addColumn<QTime>("set");
        QTest::addColumn<QTime>("stored");
        // A default-built QTime is invalid, and as a limit it leaves that side open.
        const QTime open;
        QTest::newRow("inside") << QTime(0, 0, 1) << QTime(23, 59, 59) << QTime(12, 0) << QTime(12, 0);
        QTest::newRow("below") << QTime(0, 0, 1) << QTime(23, 59, 59) << QTime(0, 0) << QTime(0, 0, 1);
        QTest::newRow("above") << QTime(0, 0, 1) << QTime(1, 0) << QTime(2, 0) << QTime(1, 0);
        QTest::newRow("open limits") << open << open << QTime(23, 59, 59) << QTime(23, 59, 59);
        // Midnight is kept because no minimum is set; in the row "below" the same midnight is
        // raised to 00:00:01.
        QTest::newRow("open minimum") << open << QTime(1, 0) << QTime(0, 0) << QTime(0, 0);
        // An invalid time sorts before every valid one.
        QTest::newRow("invalid below") << QTime(0, 0, 1) << QTime(1, 0) << open << QTime(0, 0, 1);
        // With an open minimum nothing raises an invalid time, so "no time" can be stored even
        // though a maximum is set.
        QTest::newRow("invalid, open") << open << QTime(1, 0) << open << open;
    }

    void timeClamp()
    {
        QFETCH(QTime, min);
        QFETCH(QTime, max);
        QFETCH(QTime, set);
        QFETCH(QTime, stored);
        ParameterTime p(QStringLiteral("t"), min, max, HParameter::OwnName);
        // The limits act in setValue() only: a new parameter holds no time, even where a minimum
        // is set.
        QVERIFY(!p.value().isValid());
        p.setValue(set);
        QCOMPARE(p.value(), stored);
        QCOMPARE(p.minimum(), min);
        QCOMPARE(p.maximum(), max);
    }

    void timeText_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("invalid") << QTime() << "-";
        // Parts that are zero are left out, but midnight keeps its seconds, otherwise the text
        // would have nothing in it. Each part shown ends in two spaces, the last one too.
        QTest::newRow("midnight") << QTime(0, 0) << "0 сек  ";
        QTest::newRow("seconds") << QTime(0, 0, 45) << "45 сек  ";
        QTest::newRow("all parts") << QTime(1, 2, 3) << "1 час  2 мин  3 сек  ";
        QTest::newRow("whole hour") << QTime(2, 0) << "2 час  ";
        QTest::newRow("minutes") << QTime(0, 10, 0) << "10 мин  ";
    }

    void timeText()
    {
        QFETCH(QTime, time);
        QFETCH(QString, text);
        ParameterTime p(QStringLiteral("t"), HParameter::OwnName);
        p.setValue(time);
        QCOMPARE(p.toString(), text);
    }

    void dateTimeClampAndText()
    {
        const QDateTime min(QDate(2000, 1, 1), QTime(0, 0));
        const QDateTime max(QDate(2099, 12, 31), QTime(23, 59, 59));
        ParameterDateTime p(QStringLiteral("d"), min, max, HParameter::OwnName);
        QVERIFY(!p.value().isValid());
        // A date-time without a value gives an empty text, unlike a time, which gives "-".
        QCOMPARE(p.toString(), QString());
        // One hour before the minimum, so the minimum itself is stored, date and time together.
        p.setValue(QDateTime(QDate(1999, 12, 31), QTime(23, 0)));
        QCOMPARE(p.value(), min);
        p.setValue(QDateTime(QDate(2150, 1, 1), QTime(0, 0)));
        QCOMPARE(p.value(), max);
        p.setValue(QDateTime(QDate(2024, 2, 29), QTime(8, 5, 9)));
        // Hours, minutes and seconds are padded to two digits: 8:5:9 reads 08:05:09.
        QCOMPARE(p.toString(), QStringLiteral("2024.02.29 08:05:09"));
        ParameterDateTime open(QStringLiteral("o"), HParameter::OwnName);
        open.setValue(QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
        QCOMPARE(open.value().date(), QDate(1900, 1, 1));
    }

    void hostAddress()
    {
        ParameterHostAddress p(QStringLiteral("a"), HParameter::OwnName);
        QVERIFY(p.value().isNull());
        p.setValue(QHostAddress(QStringLiteral("192.168.1.20")));
        QCOMPARE(p.toString(), QStringLiteral("192.168.1.20"));
        // Text that does not parse makes a null QHostAddress. Setting it replaces the earlier
        // address instead of being ignored.
        p.setValue(QHostAddress(QStringLiteral("no address")));
        QVERIFY(p.value().isNull());
    }

    void packedAsciiSet_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refused");
        QTest::newRow("tag") << "PT-101 A"
                             << "";
        // The set runs without a gap from the space (0x20) to the underscore (0x5F). This row
        // takes both ends and the neighbours '?' (0x3F) and '@' (0x40); the backquote (0x60) below
        // is the first character past the end.
        QTest::newRow("whole set edges") << "@_ ?[\\]^"
                                         << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("lower case") << "PTa"
                                    << "a";
        QTest::newRow("cyrillic") << QString::fromUtf8("ДД1") << QString::fromUtf8("Д");
        QTest::newRow("backquote") << "A`"
                                   << "`";
        QTest::newRow("tilde") << "A~B"
                               << "~";
        QTest::newRow("tab") << "A\tB"
                             << "\t";
    }

    void packedAsciiSet()
    {
        QFETCH(QString, text);
        QFETCH(QString, refused);
        const QChar c = ParameterString::firstUnpackable(text);
        // A null character means that nothing was refused. It is mapped to an empty string because
        // QString(QChar()) would be one character long and never match.
        QCOMPARE(c.isNull() ? QString() : QString(c), refused);
    }

    void packedFlagIsOwn()
    {
        ParameterString p(QStringLiteral("s"), 8, HParameter::OwnName);
        QVERIFY(!p.isPackedAscii());
        p.setPackedAscii(true);
        QVERIFY(p.isPackedAscii());
        QVERIFY(!p.isHexInput());
    }

    void pointerTurnsNullOnDelete()
    {
        auto p = std::make_unique<ParameterInt>(QStringLiteral("p"), 0, 10, HParameter::OwnName);
        ParameterPointer a(p.get());
        ParameterPointer b(p.get());
        ParameterPointer c(a);
        int told = 0;
        b.setOnDeleted([&] {
            // The pointer is already null when its handler runs, so a handler cannot reach the
            // dying parameter through it.
            QVERIFY(b.isNull());
            ++told;
        });
        {
            // A pointer that stayed in the list after its own end would be written to when the
            // parameter is deleted.
            ParameterPointer gone(p.get()); // leaves the list before the parameter goes
        }
        QCOMPARE(a.get(), p.get());
        QCOMPARE(a->type(), uchar(HParameter::TypeInt));
        p.reset();
        QVERIFY(a.isNull());
        QVERIFY(b.isNull());
        QVERIFY(c.isNull());
        QCOMPARE(told, 1);
    }

    void pointerReassignedFollowsTheNewParameter()
    {
        auto first = std::make_unique<ParameterInt>(QStringLiteral("1"), 0, 10, HParameter::OwnName);
        auto second = std::make_unique<ParameterInt>(QStringLiteral("2"), 0, 10, HParameter::OwnName);
        ParameterPointer a(first.get());
        int told = 0;
        a.setOnDeleted([&] { ++told; });
        // Reassigning takes the pointer off the first parameter's list but keeps its handler, so
        // deleting the first tells nothing.
        a = second.get();
        first.reset();
        QCOMPARE(told, 0);
        QCOMPARE(a.get(), second.get());
        ParameterPointer b;
        b = a;
        a = nullptr;
        second.reset();
        // Still 0 for two reasons: `a` was set to null before the delete, and `b` took over the
        // target of `a` but not its handler.
        QCOMPARE(told, 0);
        QVERIFY(b.isNull());
    }

    void handlerMayDropOtherPointers()
    {
        auto p = std::make_unique<ParameterInt>(QStringLiteral("p"), 0, 10, HParameter::OwnName);
        auto other = std::make_unique<ParameterPointer>(p.get());
        auto last = std::make_unique<ParameterPointer>(p.get());
        ParameterPointer first(p.get());
        // Newest first: the handler of `first` runs before the others are reached.
        first.setOnDeleted([&] {
            // Both pointers destroyed here are still in the parameter's list. A walk that had
            // saved its next entry before calling the handler would step onto freed memory.
            other.reset();
            last.reset();
        });
        p.reset();
        QVERIFY(first.isNull());
        QVERIFY(!other && !last);
    }
};

// The macro supplies a main() with a QCoreApplication, so no display is needed. The .moc include
// after it is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestHartParameterKinds)
#include "tst_hart_parameter_kinds.moc"
