/*
 * Translates between the byte layout of HART messages and host values: six-bit text, numbers sent
 * high byte first, zero padding, and bounded conversions into ints and fixed fields. The float
 * functions go through the 32-bit integer ones, so the byte order is settled in one place. The
 * functions keep no state apart from a constant table built on first use. The readers of numbers
 * take a bare pointer and check no length, so the caller must supply two or four readable bytes.
 */
#include "hart/engine/HartEncoding.h"

#include <climits>
#include <cmath>

namespace NavuHart {

const char *packedAsciiTable()
{
    struct Table {
        char chars[65];
        Table()
        {
            for (int c = 0; c < 64; ++c)
                chars[c] = char(c < 32 ? 64 + c : c);
            // The closing zero lets the table also be used as a C string.
            chars[64] = 0;
        }
    };
    static const Table table;
    return table.chars;
}

QString unpackAscii(const char *data, int byteCount)
{
    if (!data || byteCount <= 0)
        return QString();
    const char *table = packedAsciiTable();
    // Three bytes hold four characters; 4 bytes give 5, and the last two bits are dropped. The
    // 64-bit product keeps a large byteCount from overflowing.
    const int count = int((qint64(byteCount) * 4) / 3);
    QString text;
    text.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Bits 6i .. 6i+5 of the byte stream, most significant first.
        const int bit = i * 6;
        const int byte = bit / 8;
        const int shift = bit % 8;
        // A character may straddle two bytes, so both go into a 16-bit window. For i = 1 the bit
        // is 6 and the shift 6: word >> 4 joins the low two bits of byte 0 with the top four of
        // byte 1.
        unsigned word = uchar(data[byte]) << 8;
        if (byte + 1 < byteCount)
            word |= uchar(data[byte + 1]);
        const int code = (word >> (10 - shift)) & 0x3F;
        text.append(QLatin1Char(table[code]));
    }
    int end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}

QByteArray packAscii(const QString &text, int byteCount)
{
    if (byteCount <= 0)
        return QByteArray();
    QByteArray packed(byteCount, char(0x20));
    const int length = text.size();
    const int groups = byteCount / 3;
    for (int k = 0; k < groups; ++k) {
        uchar c[4];
        for (int j = 0; j < 4; ++j) {
            // One code per character; a character outside ASCII has no code and reads '?'.
            const int i = 4 * k + j;
            const ushort u = i < length ? text.at(i).unicode() : ushort(' ');
            c[j] = u < 0x80 ? uchar(u) : uchar('?');
        }
        // "AB" and two spaces have the codes 1, 2, 32, 32 and pack as 04 28 20.
        packed[3 * k] = char(((c[0] & 0x3F) << 2) | ((c[1] >> 4) & 0x03));
        packed[3 * k + 1] = char(((c[1] & 0x0F) << 4) | ((c[2] >> 2) & 0x0F));
        packed[3 * k + 2] = char(((c[2] & 0x03) << 6) | (c[3] & 0x3F));
    }
    return packed;
}

void reverseBytes(void *data, int length)
{
    if (!data || length < 2)
        return;
    uchar *p = static_cast<uchar *>(data);
    for (int i = 0, j = length - 1; i < j; ++i, --j) {
        const uchar t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
}

quint32 uint32FromBE(const uchar *bytes)
{
    return (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8) | bytes[3];
}

quint16 uint16FromBE(const uchar *bytes)
{
    return quint16((bytes[0] << 8) | bytes[1]);
}

float floatFromBE(const uchar *bytes)
{
    const quint32 bits = uint32FromBE(bytes);
    float value;
    // Copying the bit pattern avoids the undefined behaviour of reading an integer through a float
    // pointer.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void appendUInt32BE(QByteArray &data, quint32 value)
{
    data.append(char(value >> 24));
    data.append(char(value >> 16));
    data.append(char(value >> 8));
    data.append(char(value));
}

void appendUInt16BE(QByteArray &data, quint16 value)
{
    data.append(char(value >> 8));
    data.append(char(value));
}

void appendFloatBE(QByteArray &data, float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    appendUInt32BE(data, bits);
}

void padRequest(QByteArray &data, int length)
{
    // Data already at or beyond length is left whole, never cut.
    if (data.size() < length)
        data.append(QByteArray(length - data.size(), '\0'));
}

bool allFinite(std::initializer_list<float> values)
{
    for (float v : values) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

int truncateToInt(double value)
{
    if (std::isnan(value))
        return 0;
    // Both limits are tested before the cast, because converting a double outside the int range is
    // undefined.
    if (value >= 2147483647.0)
        return INT_MAX;
    if (value <= -2147483648.0)
        return INT_MIN;
    return int(value);
}

void copyToField(uchar *field, int fieldSize, const char *bytes, int byteCount, uchar fill)
{
    if (!field || fieldSize <= 0)
        return;
    // Null bytes or a negative count copy nothing, and the whole field is then filled. qBound
    // needs a non-negative fieldSize, which the check above ensures.
    const int n = bytes ? qBound(0, byteCount, fieldSize) : 0;
    if (n > 0)
        std::memcpy(field, bytes, size_t(n));
    if (n < fieldSize)
        std::memset(field + n, fill, size_t(fieldSize - n));
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v & 0xFF));
    return out;
}

} // namespace NavuHart
