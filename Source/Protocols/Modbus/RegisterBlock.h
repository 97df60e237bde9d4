#pragma once

#include <QByteArray>
#include <QDate>
#include <QMutex>
#include <QString>
#include <QTime>
#include <QVector>
#include <QtGlobal>

// Image of one run of calibrator registers (input or holding) with typed
// accessors. Multi-register values lie lowest word first. Every accessor and
// block transfer takes the block's lock, so a value moved by the link thread
// is never seen half written by another thread.
class RegisterBlock {
public:
    enum Kind : uchar { Holding = 0, Input = 1 };

    RegisterBlock() = default;
    RegisterBlock(int start, int count, uchar kind) { init(start, count, kind); }
    ~RegisterBlock();
    RegisterBlock(const RegisterBlock &) = delete;
    RegisterBlock &operator=(const RegisterBlock &) = delete;

    // Allocates a zeroed image of count registers starting at Modbus address start.
    void init(int start, int count, uchar kind);

    int count() const { return m_count; }
    int capacity() const { return m_capacity; }
    int start() const { return m_start; }
    uchar kind() const { return m_kind; }
    void clear();

    // Readers; the index is the register address minus start().
    quint16 data(int i) const;
    double dataDouble(int i) const;
    float dataFloat(int i) const;
    qint32 dataInt(int i) const;
    QTime dataTime(int i) const;
    QDate dataDate(int i) const;
    QString dataString(int i, int n) const;

    // Writers.
    void setData(int i, quint16 value);
    void setDataDouble(int i, double value);
    void setDataFloat(int i, float value);
    void setDataInt(int i, qint32 value);
    void setDataTime(int i, const QTime &time);
    void setDataDate(int i, const QDate &date);
    // Writes at most n characters into registers i .. i+n-1 and zeroes the rest of
    // them; a character longer than two UTF-8 bytes becomes '?' (with a warning).
    void setDataString(int i, const QString &text, int n);

    // Raw bytes: byte 2k is the low byte of register k.
    void setBytes(const QByteArray &bytes);
    QByteArray toBytes(int n) const;

    // Whole-run copies used by the link: n registers from index i, under the lock.
    // False (nothing copied) when the run does not lie within the block.
    bool copyTo(int i, int n, quint16 *out) const;
    // The whole image (count() registers), taken under the lock.
    QVector<quint16> registers() const;
    bool copyFrom(int i, int n, const quint16 *in);

    void trace() const {}

private:
    bool inRange(int i, int n) const { return i >= 0 && n >= 0 && i <= m_capacity - n; }
    void setDataUnlocked(int i, quint16 value);

    quint16 *m_buffer = nullptr;
    int m_capacity = 0;
    int m_count = 0;
    int m_start = 0;
    uchar m_kind = Holding;
    mutable QMutex m_lock;
};

// A run of registers inside a block: absolute start address and count.
struct RegisterRange {
    RegisterBlock *block = nullptr;
    int address = 0;
    int count = 0;

    RegisterRange() = default;
    RegisterRange(RegisterBlock *b, int a, int c) : block(b), address(a), count(c) {}
    int offset() const { return block ? address - block->start() : 0; }
};
