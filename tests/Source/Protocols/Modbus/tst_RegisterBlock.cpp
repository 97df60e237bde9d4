/*
 * Checks that typed values stored in a RegisterBlock land in an exact layout of 16-bit registers
 * and come back unchanged. Where a test has a matching _data slot, Qt Test runs it once per row.
 * The number tests use two blocks, one written by the typed setter and read raw, the other filled
 * raw and read by the typed getter, so a matching mistake in setter and getter cannot cancel out.
 * The later tests cover field ends, replaced characters, packed times and dates, out-of-range
 * indexes and a race between copyFrom and dataDouble. Blocks are local to each test, so no state
 * passes between them.
 */
#include "Source/Protocols/Modbus/RegisterBlock.h"

#include <QRegularExpression>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <thread>

using Regs = QVector<quint16>;
// Lets a whole run of registers be a column type for addColumn and QFETCH.
Q_DECLARE_METATYPE(Regs)

namespace {

// Reads through data(), so an index outside the block yields 0 and a warning.
Regs registers(const RegisterBlock &b, int i, int n)
{
    Regs out;
    for (int k = 0; k < n; ++k)
        out.append(b.data(i + k));
    return out;
}

// Writes raw words past the typed setters; registers beyond r.size() keep their old content.
void put(RegisterBlock &b, int i, const Regs &r)
{
    for (int k = 0; k < r.size(); ++k)
        b.setData(i + k, r[k]);
}

} // namespace

class TestRegisterBlock : public QObject {
    Q_OBJECT

private slots:
    // IEEE 754 bit patterns, lowest word first.
    void doubles_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<Regs>("regs");
        QTest::newRow("1.0") << 1.0 << Regs{0, 0, 0, 0x3FF0};
        QTest::newRow("-2.5") << -2.5 << Regs{0, 0, 0, 0xC004};
        // The full pattern is 0x3FB999999999999A, so the rounded low word 0x999A comes first.
        // Unlike the other rows, no word here is zero.
        QTest::newRow("0.1") << 0.1 << Regs{0x999A, 0x9999, 0x9999, 0x3FB9};
        QTest::newRow("100.0") << 100.0 << Regs{0, 0, 0, 0x4059};
    }
    void doubles()
    {
        QFETCH(double, value);
        QFETCH(Regs, regs);
        // Indexes count from 0 within the block, not from 80. With 8 registers, a double at 4
        // fills 4 to 7 and just fits.
        RegisterBlock b(80, 8, RegisterBlock::Input);
        b.setDataDouble(4, value);
        QCOMPARE(registers(b, 4, 4), regs);
        RegisterBlock c(80, 8, RegisterBlock::Input);
        put(c, 2, regs);
        // QCOMPARE allows doubles a small relative tolerance; the exact bits are checked only on
        // the setter's side, by the register comparison above.
        QCOMPARE(c.dataDouble(2), value);
    }

    void floatsAndIntegers_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("value");
        QTest::addColumn<Regs>("regs");
        QTest::newRow("float 1.0") << "float" << 1.0 << Regs{0, 0x3F80};
        QTest::newRow("float -2.5") << "float" << -2.5 << Regs{0, 0xC020};
        // The column holds doubles, so the expected value must carry float rounding too: plain 0.1
        // differs from the widened 0.1f by about 1.5e-9, more than QCOMPARE tolerates.
        QTest::newRow("float 0.1") << "float" << double(0.1f) << Regs{0xCCCD, 0x3DCC};
        QTest::newRow("int 0x12345678") << "int" << double(0x12345678) << Regs{0x5678, 0x1234};
        // Two's complement 0xFFFFFFFE, low word first.
        QTest::newRow("int -2") << "int" << -2.0 << Regs{0xFFFE, 0xFFFF};
    }
    void floatsAndIntegers()
    {
        QFETCH(QString, kind);
        QFETCH(double, value);
        QFETCH(Regs, regs);
        RegisterBlock b(2304, 4, RegisterBlock::Holding);
        RegisterBlock c(2304, 4, RegisterBlock::Holding);
        put(c, 1, regs);
        if (kind == QLatin1String("float")) {
            b.setDataFloat(1, float(value));
            QCOMPARE(double(c.dataFloat(1)), value);
        } else {
            b.setDataInt(1, qint32(value));
            QCOMPARE(c.dataInt(1), qint32(value));
        }
        QCOMPARE(registers(b, 1, 2), regs);
    }

    // One character per register, its UTF-8 bytes low byte first.
    void texts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Regs>("regs");
        QTest::newRow("ascii") << "NAVU-7700" << Regs{'N', 'A', 'V', 'U', '-', '7', '7', '0', '0', 0};
        // The first letter is U+0422, bytes D0 A2 in UTF-8; with D0 in the low byte the register
        // reads 0xA2D0.
        QTest::newRow("cyrillic") << QStringLiteral("Тест")
                                  << Regs{0xA2D0, 0xB5D0, 0x81D1, 0x82D1, 0, 0, 0, 0, 0, 0};
        QTest::newRow("mixed") << QStringLiteral("кгс/см²")
                               << Regs{0xBAD0, 0xB3D0, 0x81D1, '/', 0x81D1, 0xBCD0, 0xB2C2, 0, 0, 0};
        // QString equality treats null and empty as the same, so this row accepts either from
        // dataString.
        QTest::newRow("empty") << QString() << Regs(10, 0);
    }
    void texts()
    {
        QFETCH(QString, text);
        QFETCH(Regs, regs);
        RegisterBlock b(1421, 12, RegisterBlock::Holding);
        // The non-zero filler makes the zero padding visible and shows a write that runs past the
        // field, which covers registers 1 to 10.
        put(b, 0, Regs(12, 0xEEEE));
        b.setDataString(1, text, 10);
        QCOMPARE(registers(b, 1, 10), regs);
        QCOMPARE(b.dataString(1, 10), text);
        QCOMPARE(b.data(11), quint16(0xEEEE)); // untouched after the field
    }

    // The steps share one block and depend on their order: the first write must leave register 4
    // onwards as filler for the second, whose field is 4 to 8, with register 9 as the guard.
    void textFieldBounds()
    {
        RegisterBlock b(0, 10, RegisterBlock::Holding);
        put(b, 0, Regs(10, 0xEEEE));
        // A text longer than its field stops at the field's end.
        b.setDataString(1, QStringLiteral("ABCDEFG"), 3);
        QCOMPARE(registers(b, 0, 6), Regs({0xEEEE, 'A', 'B', 'C', 0xEEEE, 0xEEEE}));
        // A short text is padded with zeros up to n.
        b.setDataString(4, QStringLiteral("AB"), 5);
        QCOMPARE(registers(b, 4, 6), Regs({'A', 'B', 0, 0, 0, 0xEEEE}));
        // A zero register ends the text even when later ones are not zero.
        put(b, 0, Regs{'x', 0, 'y'});
        QCOMPARE(b.dataString(0, 3), QStringLiteral("x"));
        // A register of two bytes decodes to one two-byte character.
        b.setData(0, 0x96D0);
        QCOMPARE(b.dataString(0, 1), QStringLiteral("Ж"));
    }

    // Characters of three or four UTF-8 bytes cannot fit a register: they are
    // shown as '?' instead of ending the text there.
    void unencodableCharacters()
    {
        RegisterBlock b(0, 6, RegisterBlock::Holding);
        // An expected message that never arrives fails the test, so these two lines also require a
        // warning for each replaced character.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("setDataString.*U\\+20AC"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("setDataString.*U\\+1F600"));
        // The last symbol takes two QChars in the string but must use one register and give a
        // single '?'.
        b.setDataString(0, QStringLiteral("5€x") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("y"), 6);
        QCOMPARE(registers(b, 0, 6), Regs({'5', '?', 'x', '?', 'y', 0}));
        QCOMPARE(b.dataString(0, 6), QStringLiteral("5?x?y"));
    }

    void timesAndDates()
    {
        RegisterBlock b(0, 4, RegisterBlock::Holding);
        // Hours and minutes share the low byte as a count of minutes, and seconds take the high
        // byte: 130 is 2 * 60 + 10, giving 2:10:15.
        b.setData(0, quint16(130 | (15 << 8)));
        QCOMPARE(b.dataTime(0), QTime(2, 10, 15));
        b.setDataTime(1, QTime(1, 5, 30));
        QCOMPARE(b.data(1), quint16(65 | (30 << 8)));
        b.setDataDate(2, QDate(2026, 12, 14));
        QCOMPARE(b.data(2), quint16(2026));
        // The year fills the register before; here the month is the low byte and the day the high
        // byte.
        QCOMPARE(b.data(3), quint16(12 | (14 << 8)));
        QCOMPARE(b.dataDate(2), QDate(2026, 12, 14));
    }

    void bytes()
    {
        RegisterBlock b(2336, 4, RegisterBlock::Holding);
        b.setBytes(QByteArray("\x01\x02\x03", 3));
        QCOMPARE(registers(b, 0, 4), Regs({0x0201, 0x0003, 0, 0}));
        // With 0 the length follows the content, so the zero bytes after 03 are dropped. A
        // positive count is taken literally, zeros included, up to the 8 bytes of the block.
        QCOMPARE(b.toBytes(0), QByteArray("\x01\x02\x03", 3));
        QCOMPARE(b.toBytes(2), QByteArray("\x01\x02", 2));
        QCOMPARE(b.toBytes(8).size(), 8);
        QCOMPARE(b.toBytes(100).size(), 8);
        b.setBytes(QByteArray(20, '\x7F')); // longer than the image: cut at 8 bytes
        QCOMPARE(registers(b, 0, 4), Regs(4, 0x7F7F));
        b.setData(0, 0x0041);
        b.setData(1, 0);
        b.setData(2, 0);
        b.setData(3, 0);
        QCOMPARE(b.toBytes(0), QByteArray("A"));
    }

    // Multi-register rows start inside the 8 registers but end outside: a double at 5 would need
    // register 8, as would a float at 7.
    void outOfRange_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("index");
        QTest::newRow("data") << "data" << 8;
        QTest::newRow("dataDouble at c-3") << "dataDouble" << 5;
        QTest::newRow("dataFloat") << "dataFloat" << 7;
        QTest::newRow("dataInt negative") << "dataInt" << -1;
        QTest::newRow("dataString") << "dataString" << 5;
        QTest::newRow("setData") << "setData" << 8;
        QTest::newRow("setDataDouble") << "setDataDouble" << 5;
        QTest::newRow("setDataFloat") << "setDataFloat" << 7;
        QTest::newRow("setDataInt") << "setDataInt" << 7;
    }
    void outOfRange()
    {
        QFETCH(QString, op);
        QFETCH(int, index);
        RegisterBlock b(0, 8, RegisterBlock::Holding);
        put(b, 0, Regs(8, 0x1234));
        // The word boundary keeps the pattern for "data" from accepting a warning about
        // "dataDouble", so the message must name the called method itself.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^OUT OF ARRAY! " + op + "\\b"));
        if (op == QLatin1String("data"))
            QCOMPARE(b.data(index), quint16(0));
        else if (op == QLatin1String("dataDouble"))
            QCOMPARE(b.dataDouble(index), 0.0);
        else if (op == QLatin1String("dataFloat"))
            QCOMPARE(b.dataFloat(index), 0.0f);
        else if (op == QLatin1String("dataInt"))
            QCOMPARE(b.dataInt(index), 0);
        else if (op == QLatin1String("dataString"))
            QVERIFY(b.dataString(index, 4).isNull());
        else if (op == QLatin1String("setData"))
            b.setData(index, 1);
        else if (op == QLatin1String("setDataDouble"))
            b.setDataDouble(index, 1.0);
        else if (op == QLatin1String("setDataFloat"))
            b.setDataFloat(index, 1.0f);
        else if (op == QLatin1String("setDataInt"))
            b.setDataInt(index, 1);
        // A rejected write must change nothing, even where part of it would fit: a double at 5 may
        // not touch registers 5 to 7.
        QCOMPARE(registers(b, 0, 8), Regs(8, 0x1234));
        // The last valid double lies at c - 4.
        b.setDataDouble(4, 2.0);
        QCOMPARE(b.dataDouble(4), 2.0);
    }

    // Text differs from the numeric setters in being written register by register: 'A' and 'B'
    // land in 2 and 3, while 'C' and 'D' each raise their own warning.
    void setDataStringWarnsPerRegisterOutside()
    {
        RegisterBlock b(0, 4, RegisterBlock::Holding);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^OUT OF ARRAY! setData 4"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^OUT OF ARRAY! setData 5"));
        b.setDataString(2, QStringLiteral("ABCD"), 4);
        QCOMPARE(registers(b, 0, 4), Regs({0, 0, 'A', 'B'}));
    }

    // A transfer landing in the image while another thread reads a double from
    // it: the reader sees the old or the new value, never a mix.
    void noHalfWrittenValues()
    {
        RegisterBlock b(80, 8, RegisterBlock::Input);
        // The two patterns differ in all four words, so a value mixed from both matches neither.
        quint64 bitsA = 0x1111222233334444ULL, bitsB = 0x5555666677778888ULL;
        double a, c;
        std::memcpy(&a, &bitsA, 8);
        std::memcpy(&c, &bitsB, 8);
        Regs ra(8), rb(8);
        for (int k = 0; k < 4; ++k) {
            // Lowest word first from index 2, where the reader takes its double: k = 0 puts 0x4444
            // in register 2.
            ra[2 + k] = quint16(bitsA >> (16 * k));
            rb[2 + k] = quint16(bitsB >> (16 * k));
        }
        // Filled before the thread starts; otherwise an early read could see the initial zeros and
        // be counted as mixed.
        b.copyFrom(0, 8, ra.constData());
        std::atomic<bool> done{false};
        std::thread writer([&] {
            for (int i = 0; i < 20000; ++i)
                b.copyFrom(0, 8, (i % 2 ? ra : rb).constData());
            done = true;
        });
        int mixed = 0;
        while (!done) {
            const double v = b.dataDouble(2);
            // Compares bits, since a floating-point comparison could hide a small difference.
            if (std::memcmp(&v, &a, 8) != 0 && std::memcmp(&v, &c, 8) != 0)
                ++mixed;
        }
        // Must come before QCOMPARE, which returns on failure: destroying a thread that is still
        // joinable terminates the program, and the writer uses these locals by reference.
        writer.join();
        QCOMPARE(mixed, 0);
    }
};

QTEST_GUILESS_MAIN(TestRegisterBlock)
#include "tst_RegisterBlock.moc"
