#pragma once

#include <QByteArray>
#include <QString>

#include <cstring>
#include <initializer_list>

// Data encodings of HART answers and requests: packed ASCII, byte order of numbers,
// and safe conversions into record fields.
namespace NavuHart {

// HART's packed-ASCII set: code c stands for '@' + c below 32, for c itself from 32 on.
const char *packedAsciiTable();

// Decodes byteCount packed bytes (byteCount * 4 / 3 characters) and drops white space
// at the end; leading spaces stay. Null data or a count below 1 give an empty text.
QString unpackAscii(const char *data, int byteCount);
// Packs the text into byteCount bytes ((byteCount / 3) * 4 characters, spaces after the
// text, characters beyond ignored; a character's code is its low six bits, letters are
// not upper-cased, a character outside ASCII packs as '?'). Bytes past the last whole
// group stay 0x20.
QByteArray packAscii(const QString &text, int byteCount);

// Reverses length bytes in place (most significant first <-> host order).
void reverseBytes(void *data, int length);

// Numbers most significant byte first.
float floatFromBE(const uchar *bytes);
quint16 uint16FromBE(const uchar *bytes);
quint32 uint32FromBE(const uchar *bytes);
// The bytes of a request written out one by one (each value taken modulo 256).
QByteArray bytes(std::initializer_list<int> values);
void appendFloatBE(QByteArray &data, float value);
void appendUInt16BE(QByteArray &data, quint16 value);
void appendUInt32BE(QByteArray &data, quint32 value);
// Request bytes the sequence does not set are zero: appends zero bytes up to length.
void padRequest(QByteArray &data, int length);

// True when every value is a number: a field a failed read left NaN is never written.
bool allFinite(std::initializer_list<float> values);

// Truncates toward zero; NaN gives 0 and values beyond the int range the nearest limit.
int truncateToInt(double value);

// Copies at most fieldSize bytes into a fixed field and fills the rest with fill;
// never writes past the field.
void copyToField(uchar *field, int fieldSize, const char *bytes, int byteCount, uchar fill = 0);
template <int N> void copyToField(uchar (&field)[N], const QByteArray &bytes, uchar fill = 0)
{
    copyToField(field, N, bytes.constData(), bytes.size(), fill);
}

} // namespace NavuHart
