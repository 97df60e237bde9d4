/*
 * Checks the byte-level helpers of HartEncoding.h against fixed byte strings: six-bit packed text,
 * big-endian numbers, clamped double-to-int conversion and bounded copies into fixed-size fields.
 * Qt Test calls the private slots in declaration order; a slot with a _data partner runs once for
 * each row its partner adds and fetches the columns by name. The slots work on local variables
 * alone, so their order does not matter.
 */
#include "hart/engine/HartEncoding.h"

#include <QtTest>

#include <climits>
#include <cmath>
#include <limits>

using namespace NavuHart;

namespace {
// fromHex skips characters that are not hex digits, so a mistyped letter in a test string shortens
// the result instead of raising an error.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}
} // namespace

class TestHartEncoding : public QObject {
    Q_OBJECT

private slots:
    void packedSet();
    void unpack_data();
    void unpack();
    void unpackCharacterCount_data();
    void unpackCharacterCount();
    void pack_data();
    void pack();
    void packUnpackRoundTrip();
    void byteOrder();
    void truncateToInt_data();
    void truncateToInt();
    void copyToFieldStaysInside();
    void padRequestZeroes();
};

void TestHartEncoding::packedSet()
{
    // Codes 0 to 31 map to ASCII 0x40 to 0x5F and codes 32 to 63 to ASCII 0x20 to 0x3F, so entries
    // on both sides of the jump are probed. strlen also requires a NUL right after the 64th entry.
    const char *table = packedAsciiTable();
    QCOMPARE(int(strlen(table)), 64);
    QCOMPARE(table[0], '@');
    QCOMPARE(table[1], 'A');
    QCOMPARE(table[26], 'Z');
    QCOMPARE(table[27], '[');
    QCOMPARE(table[28], '\\');
    QCOMPARE(table[31], '_');
    QCOMPARE(table[32], ' ');
    QCOMPARE(table[0x22], '"');
    QCOMPARE(table[0x27], '\'');
    QCOMPARE(table[48], '0');
    QCOMPARE(table[63], '?');
}

void TestHartEncoding::unpack_data()
{
    QTest::addColumn<QByteArray>("packed");
    QTest::addColumn<QString>("text");
    // Four six-bit codes fill three bytes. A to D are codes 1 to 4: 000001 000010 000011 000100
    // regroups into 04 20 C4.
    QTest::newRow("ABCD") << hex("0420C4") << "ABCD";
    // Code 32 four times is 82 08 20. Blanks at the end are dropped on unpacking, which leaves an
    // empty text here.
    QTest::newRow("four spaces") << hex("820820") << "";
    QTest::newRow("AB and spaces") << hex("042820820820") << "AB";
    QTest::newRow("leading spaces stay") << hex("820801") << "   A";
    QTest::newRow("double quote and apostrophe") << hex("8A7820") << "\"'";
    QTest::newRow("digits 0123") << hex("C31CB3") << "0123";
    QTest::newRow("all zero bits") << hex("000000") << "@@@@";
    QTest::newRow("all one bits") << hex("FFFFFF") << "????";
}

void TestHartEncoding::unpack()
{
    QFETCH(QByteArray, packed);
    QFETCH(QString, text);
    QCOMPARE(unpackAscii(packed.constData(), packed.size()), text);
}

void TestHartEncoding::unpackCharacterCount_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("characters");
    QTest::newRow("6 bytes") << 6 << 8;
    QTest::newRow("12 bytes") << 12 << 16;
    QTest::newRow("24 bytes") << 24 << 32;
    // The count is bytes * 8 / 6 rounded down: 4 bytes are 32 bits, enough for 5 characters with 2
    // bits left over.
    QTest::newRow("4 bytes") << 4 << 5;
    QTest::newRow("2 bytes") << 2 << 2;
    QTest::newRow("1 byte") << 1 << 1;
    QTest::newRow("0 bytes") << 0 << 0;
}

void TestHartEncoding::unpackCharacterCount()
{
    QFETCH(int, bytes);
    QFETCH(int, characters);
    // 04 10 41 is "AAAA": no trailing blanks to drop.
    QByteArray packed;
    for (int i = 0; i < bytes; ++i)
        packed.append("\x04\x10\x41"[i % 3]);
    const QString text = unpackAscii(packed.constData(), bytes);
    QCOMPARE(text.size(), characters);
    // A null pointer or a negative byte count has to give an empty string instead of a read.
    QCOMPARE(unpackAscii(nullptr, 6), QString());
    QCOMPARE(unpackAscii(packed.constData(), -3), QString());
}

void TestHartEncoding::pack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("byteCount");
    QTest::addColumn<QByteArray>("packed");
    QTest::newRow("ABCD") << "ABCD" << 3 << hex("0420C4");
    QTest::newRow("AB padded") << "AB" << 6 << hex("042820820820");
    QTest::newRow("empty is spaces") << "" << 6 << hex("820820820820");
    QTest::newRow("cut to 4 characters") << "ABCDEF" << 3 << hex("0420C4");
    // The fourth byte cannot hold a whole group of four characters, so it is filled with a plain
    // 0x20 and not with the start of packed blanks, which would be 0x82.
    QTest::newRow("partial group stays 0x20") << "ABCD" << 4 << hex("0420C420");
    // 'a' is 0x61 and its low six bits are 0x21; followed by three blanks, 100001 100000 100000
    // 100000 gives 86 08 20. No conversion to upper case takes place.
    QTest::newRow("lower case keeps its low bits") << "a" << 3 << hex("860820");
    QTest::newRow("no bytes") << "ABCD" << 0 << QByteArray();
    // Each character takes one code: a non-ASCII letter does not shift the ones after it.
    QTest::newRow("non-ASCII reads ?") << QString::fromUtf8("ÄB") << 3 << hex("FC2820");
    // Each Cyrillic letter becomes code 63, so 111111 111111 000001 000010 gives FF F0 42, and the
    // second group is all blanks.
    QTest::newRow("cyrillic then ASCII") << QString::fromUtf8("ЖЖAB") << 6 << hex("FFF042820820");
}

void TestHartEncoding::pack()
{
    QFETCH(QString, text);
    QFETCH(int, byteCount);
    QFETCH(QByteArray, packed);
    QCOMPARE(packAscii(text, byteCount), packed);
}

void TestHartEncoding::packUnpackRoundTrip()
{
    const QString tag = QStringLiteral("PT-101 A");
    const QByteArray packed = packAscii(tag, 6);
    QCOMPARE(packed.size(), 6);
    QCOMPARE(unpackAscii(packed.constData(), 6), tag);
    // These are 31 characters and 24 bytes hold 32, so packing adds one blank that unpacking drops
    // again. A text that itself ends in a blank would not survive the round trip.
    const QString message = QStringLiteral("  CALIBRATED 2026 [OK] \"X\" 'Y'?");
    const QByteArray packedMessage = packAscii(message, 24);
    QCOMPARE(unpackAscii(packedMessage.constData(), 24), message);
}

void TestHartEncoding::byteOrder()
{
    uchar bytes[4] = {0x42, 0xC8, 0x00, 0x00};
    QCOMPARE(floatFromBE(bytes), 100.0f);
    float value;
    // Reversed big-endian bytes are in host order only on a little-endian machine, so the memcpy
    // comparison assumes one.
    reverseBytes(bytes, 4);
    memcpy(&value, bytes, 4);
    QCOMPARE(value, 100.0f);
    reverseBytes(bytes, 4);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(bytes), 4), hex("42C80000"));
    // One byte has nothing to swap and a null pointer must be ignored; both calls leave the array
    // as it was.
    reverseBytes(bytes, 1);
    reverseBytes(nullptr, 4);
    QCOMPARE(bytes[0], uchar(0x42));

    QByteArray out;
    appendFloatBE(out, 100.0f);
    appendFloatBE(out, -2.5f);
    appendUInt16BE(out, 0x1234);
    appendUInt32BE(out, 0x89ABCDEF);
    QCOMPARE(out, hex("42C80000"
                      "C0200000"
                      "1234"
                      "89ABCDEF"));
    const uchar word[2] = {0x12, 0x34};
    QCOMPARE(uint16FromBE(word), quint16(0x1234));
    const uchar dword[4] = {0x89, 0xAB, 0xCD, 0xEF};
    QCOMPARE(uint32FromBE(dword), quint32(0x89ABCDEF));
}

void TestHartEncoding::truncateToInt_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("result");
    QTest::newRow("2.9") << 2.9 << 2;
    QTest::newRow("-2.9") << -2.9 << -2;
    // A plain cast of NaN or of an out-of-range double to int is undefined in C++, so the results
    // are pinned here: NaN gives 0, other values clamp to the nearer int limit.
    QTest::newRow("NaN") << std::nan("") << 0;
    QTest::newRow("+inf") << std::numeric_limits<double>::infinity() << INT_MAX;
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << INT_MIN;
    QTest::newRow("1e10") << 1e10 << INT_MAX;
    QTest::newRow("-1e10") << -1e10 << INT_MIN;
    QTest::newRow("float max") << double(std::numeric_limits<float>::max()) << INT_MAX;
    // Clamping must not start early: this value still fits once its fraction is cut off.
    QTest::newRow("just below max") << 2147483646.7 << 2147483646;
}

void TestHartEncoding::truncateToInt()
{
    QFETCH(double, value);
    QFETCH(int, result);
    // The namespace is needed because the unqualified name would find this slot, which takes no
    // arguments.
    QCOMPARE(NavuHart::truncateToInt(value), result);
}

void TestHartEncoding::copyToFieldStaysInside()
{
    // Members of type uchar need no alignment padding, so the guards touch the field and an
    // overrun by a single byte changes a 0x77.
    struct {
        uchar before[4];
        uchar field[6];
        uchar after[4];
    } area;
    memset(&area, 0x77, sizeof area);
    copyToField(area.field, QByteArray("ABCDEFGHIJ"));
    QCOMPARE(QByteArray(reinterpret_cast<char *>(area.field), 6), QByteArray("ABCDEF"));
    QCOMPARE(QByteArray(reinterpret_cast<char *>(area.after), 4), QByteArray(4, '\x77'));
    QCOMPARE(QByteArray(reinterpret_cast<char *>(area.before), 4), QByteArray(4, '\x77'));
    // The four bytes after AB held CDEF from the copy above and must be overwritten by the fill
    // character. Without a third argument the fill is zero, as the empty copy below shows.
    copyToField(area.field, QByteArray("AB"), ' ');
    QCOMPARE(QByteArray(reinterpret_cast<char *>(area.field), 6), QByteArray("AB    "));
    copyToField(area.field, QByteArray());
    QCOMPARE(QByteArray(reinterpret_cast<char *>(area.field), 6), QByteArray(6, '\0'));
    QCOMPARE(QByteArray(reinterpret_cast<char *>(area.after), 4), QByteArray(4, '\x77'));
}

void TestHartEncoding::padRequestZeroes()
{
    QByteArray data = hex("0A");
    appendFloatBE(data, 1.0f);
    appendFloatBE(data, 2.0f);
    padRequest(data, 12);
    QCOMPARE(data, hex("0A"
                       "3F800000"
                       "40000000"
                       "000000"));
    // The data is already 12 bytes long; a smaller target must not cut it.
    padRequest(data, 4);
    QCOMPARE(data.size(), 12);
}

QTEST_GUILESS_MAIN(TestHartEncoding)
#include "tst_hart_encoding.moc"
