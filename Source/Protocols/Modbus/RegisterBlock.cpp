/*
 * Keeps a run of 16-bit registers in one heap buffer and converts between them and numbers, times,
 * dates, text and raw bytes. A typed accessor takes the lock, checks its index against the
 * capacity, and then joins or splits words with the lowest word first. A read outside the block
 * logs a warning and gives a zero, empty or invalid value, while such a write is logged and
 * dropped. The mutex is not recursive, so code that already holds it must write through
 * setDataUnlocked() and not setData().
 */
#include "Source/Protocols/Modbus/RegisterBlock.h"

#include <QVector>
#include <QtDebug>

#include <cstring>

RegisterBlock::~RegisterBlock()
{
    delete[] m_buffer;
}

// Replaces any earlier image, so old contents are lost. A negative count is taken as 0, which
// leaves a block where every typed access is out of range.
void RegisterBlock::init(int start, int count, uchar kind)
{
    QMutexLocker locker(&m_lock);
    delete[] m_buffer;
    count = qMax(0, count);
    m_buffer = new quint16[size_t(count) + 1](); // never a zero-length allocation
    m_capacity = count;
    m_count = count;
    m_start = start;
    m_kind = kind;
}

void RegisterBlock::clear()
{
    QMutexLocker locker(&m_lock);
    // A default-constructed block still has a null buffer, which memset must not be given.
    if (m_capacity > 0)
        std::memset(m_buffer, 0, sizeof(quint16) * size_t(m_capacity));
}

quint16 RegisterBlock::data(int i) const
{
    QMutexLocker locker(&m_lock);
    if (!inRange(i, 1)) {
        qWarning() << "OUT OF ARRAY! data" << i;
        return 0;
    }
    return m_buffer[i];
}

double RegisterBlock::dataDouble(int i) const
{
    QMutexLocker locker(&m_lock);
    if (!inRange(i, 4)) {
        qWarning() << "OUT OF ARRAY! dataDouble" << i;
        return 0.0;
    }
    quint64 bits = 0;
    // Going from the highest word down leaves register i in the lowest 16 bits. 1.0
    // (0x3FF0000000000000) is therefore read from the registers 0, 0, 0, 0x3FF0.
    for (int k = 3; k >= 0; --k)
        bits = (bits << 16) | m_buffer[i + k];
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

float RegisterBlock::dataFloat(int i) const
{
    QMutexLocker locker(&m_lock);
    if (!inRange(i, 2)) {
        qWarning() << "OUT OF ARRAY! dataFloat" << i;
        return 0.0f;
    }
    const quint32 bits = quint32(m_buffer[i]) | (quint32(m_buffer[i + 1]) << 16);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

qint32 RegisterBlock::dataInt(int i) const
{
    QMutexLocker locker(&m_lock);
    if (!inRange(i, 2)) {
        qWarning() << "OUT OF ARRAY! dataInt" << i;
        return 0;
    }
    // The words are widened to unsigned before the shift, as a plain quint16 would promote to
    // signed int and could shift into its sign bit. Registers 0xFFFE, 0xFFFF give 0xFFFFFFFE,
    // which is -2.
    return qint32(quint32(m_buffer[i]) | (quint32(m_buffer[i + 1]) << 16));
}

QTime RegisterBlock::dataTime(int i) const
{
    QMutexLocker locker(&m_lock);
    if (!inRange(i, 1)) {
        qWarning() << "OUT OF ARRAY! dataTime" << i;
        return QTime(0, 0, 0);
    }
    const quint16 r = m_buffer[i];
    // The low byte counts whole minutes, hours included, and the high byte counts seconds: 0x0F5A
    // is 90 minutes and 15 seconds, or 01:30:15.
    return QTime(0, 0, 0).addSecs(int(r >> 8) + int(r & 0xFF) * 60);
}

QDate RegisterBlock::dataDate(int i) const
{
    QMutexLocker locker(&m_lock);
    if (!inRange(i, 2)) {
        qWarning() << "OUT OF ARRAY! dataDate" << i;
        return QDate(0, 0, 0);
    }
    // The first register is the year; the second has the month in its low byte and the day in its
    // high byte. 2024 and 0x0F03 give 15 March 2024, and two zero registers give an invalid date.
    return QDate(m_buffer[i], m_buffer[i + 1] & 0xFF, m_buffer[i + 1] >> 8);
}

QString RegisterBlock::dataString(int i, int n) const
{
    QMutexLocker locker(&m_lock);
    if (!inRange(i, n)) {
        qWarning() << "OUT OF ARRAY! dataString" << i << n;
        return QString();
    }
    QByteArray bytes;
    for (int k = 0; k < n; ++k) {
        const quint16 r = m_buffer[i + k];
        // A zero register ends the text early, so n is only an upper limit.
        if (r == 0)
            break;
        bytes.append(char(r & 0xFF));
        // A one-byte character leaves the high byte zero; appending it would put a NUL into the
        // text.
        if (r >> 8)
            bytes.append(char(r >> 8));
    }
    return QString::fromUtf8(bytes);
}

void RegisterBlock::setDataUnlocked(int i, quint16 value)
{
    if (!inRange(i, 1)) {
        qWarning() << "OUT OF ARRAY! setData" << i;
        return;
    }
    m_buffer[i] = value;
}

void RegisterBlock::setData(int i, quint16 value)
{
    QMutexLocker locker(&m_lock);
    setDataUnlocked(i, value);
}

void RegisterBlock::setDataDouble(int i, double value)
{
    QMutexLocker locker(&m_lock);
    if (!inRange(i, 4)) {
        qWarning() << "OUT OF ARRAY! setDataDouble" << i;
        return;
    }
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int k = 0; k < 4; ++k)
        m_buffer[i + k] = quint16(bits >> (16 * k));
}

void RegisterBlock::setDataFloat(int i, float value)
{
    QMutexLocker locker(&m_lock);
    if (!inRange(i, 2)) {
        qWarning() << "OUT OF ARRAY! setDataFloat" << i;
        return;
    }
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    m_buffer[i] = quint16(bits);
    m_buffer[i + 1] = quint16(bits >> 16);
}

void RegisterBlock::setDataInt(int i, qint32 value)
{
    QMutexLocker locker(&m_lock);
    if (!inRange(i, 2)) {
        qWarning() << "OUT OF ARRAY! setDataInt" << i;
        return;
    }
    m_buffer[i] = quint16(quint32(value));
    m_buffer[i + 1] = quint16(quint32(value) >> 16);
}

void RegisterBlock::setDataTime(int i, const QTime &time)
{
    QMutexLocker locker(&m_lock);
    if (!inRange(i, 1)) {
        qWarning() << "OUT OF ARRAY! setDataTime" << i;
        return;
    }
    const int hm = (time.hour() * 60 + time.minute()) & 0xFF;
    m_buffer[i] = quint16(hm | ((time.second() & 0xFF) << 8));
}

void RegisterBlock::setDataDate(int i, const QDate &date)
{
    QMutexLocker locker(&m_lock);
    if (!inRange(i, 2)) {
        qWarning() << "OUT OF ARRAY! setDataDate" << i;
        return;
    }
    m_buffer[i] = quint16(date.year());
    m_buffer[i + 1] = quint16((date.month() & 0xFF) | ((date.day() & 0xFF) << 8));
}

void RegisterBlock::setDataString(int i, const QString &text, int n)
{
    QMutexLocker locker(&m_lock);
    // Working in UCS-4 makes a surrogate pair count as one character and so take one register.
    const QVector<uint> chars = text.toUcs4();
    for (int k = 0; k < n; ++k) {
        quint16 r = 0;
        if (k < chars.size()) {
            const QByteArray utf8 = QString::fromUcs4(&chars[k], 1).toUtf8();
            if (utf8.size() == 1) {
                r = quint16(uchar(utf8[0]));
            } else if (utf8.size() == 2) {
                // The first UTF-8 byte goes into the low half, the order dataString() reads:
                // U+0416 is D0 96 and is stored as 0x96D0.
                r = quint16(uchar(utf8[0]) | (uchar(utf8[1]) << 8));
            } else {
                qWarning() << "setDataString: character U+" + QString::number(chars[k], 16).toUpper()
                           << "does not fit a register, written as '?'";
                r = '?';
            }
        }
        // The range is checked for each register, so a run that passes the end still writes the
        // part that fits and logs a warning for each register beyond it.
        setDataUnlocked(i + k, r);
    }
}

void RegisterBlock::setBytes(const QByteArray &bytes)
{
    QMutexLocker locker(&m_lock);
    if (m_capacity <= 0)
        return;
    // The bytes are OR-ed in below, so old contents must go first. Input "ABC" gives 0x4241,
    // 0x0043 and zeros after them; bytes beyond the capacity are dropped.
    std::memset(m_buffer, 0, sizeof(quint16) * size_t(m_capacity));
    const int n = qMin(bytes.size(), 2 * m_capacity);
    for (int b = 0; b < n; ++b) {
        const quint16 v = uchar(bytes[b]);
        m_buffer[b / 2] |= (b % 2) ? quint16(v << 8) : v;
    }
}

QByteArray RegisterBlock::toBytes(int n) const
{
    QMutexLocker locker(&m_lock);
    const int all = 2 * m_capacity;
    const int take = (n > 0 && n < all) ? n : all;
    QByteArray out(take, '\0');
    for (int b = 0; b < take; ++b)
        out[b] = char((b % 2) ? (m_buffer[b / 2] >> 8) : (m_buffer[b / 2] & 0xFF));
    // Without a positive n the whole image is taken and its trailing zero bytes are cut. A
    // positive n keeps them, but never yields more than the block holds.
    if (n <= 0) {
        int len = out.size();
        while (len > 0 && out[len - 1] == '\0')
            --len;
        out.truncate(len);
    }
    return out;
}

bool RegisterBlock::copyTo(int i, int n, quint16 *out) const
{
    QMutexLocker locker(&m_lock);
    if (!inRange(i, n))
        return false;
    // An empty run inside the block succeeds without touching either pointer.
    if (n > 0)
        std::memcpy(out, m_buffer + i, sizeof(quint16) * size_t(n));
    return true;
}

QVector<quint16> RegisterBlock::registers() const
{
    QMutexLocker locker(&m_lock);
    return QVector<quint16>(m_buffer, m_buffer + m_count);
}

bool RegisterBlock::copyFrom(int i, int n, const quint16 *in)
{
    QMutexLocker locker(&m_lock);
    if (!inRange(i, n))
        return false;
    if (n > 0)
        std::memcpy(m_buffer + i, in, sizeof(quint16) * size_t(n));
    return true;
}
