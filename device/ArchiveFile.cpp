/*
 * Decodes calibrator archive files, which hold a little-endian header followed by records of one
 * fixed size. Reading starts with readHeader, which refuses a malformed file and otherwise hands
 * back the header and the record count. readRecord then needs that header, since its header length
 * and record size give the place of each record. Both parse methods work on a zeroed image of the
 * stored size, so a file with a shorter header or shorter records still decodes. slotText turns a
 * decoded value and its state into the text to show.
 */
#include "device/ArchiveFile.h"

#include "framework/ValueText.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace {

template <typename T> T field(const char *data, int offset)
{
    // Reading through the byte pointer works at any offset, with no alignment needed.
    return qFromLittleEndian<T>(data + offset);
}

double doubleField(const char *data, int offset)
{
    // The bytes are put in host order as an integer first, and the finished bit pattern is then
    // copied into the double.
    const quint64 bits = qFromLittleEndian<quint64>(data + offset);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

ArchiveValueSlot slotField(const char *data, int offset)
{
    ArchiveValueSlot slot;
    slot.state = quint8(data[offset]);
    // The value starts 8 bytes after the state; the 7 bytes between them are not read.
    slot.value = doubleField(data, offset + 8);
    return slot;
}

bool recordSizeUsable(qint64 size)
{
    // The lower bound keeps readHeader from dividing by zero; the upper one keeps readRecord
    // within its stack buffer.
    return size > 0 && size <= ArchiveRecord::StoredSize;
}

} // namespace

void copyToFixedText(char *field, int size, const QString &text)
{
    if (!field || size <= 0)
        return;
    std::memset(field, 0, size_t(size));
    const QByteArray bytes = text.toUtf8();
    // The cut counts UTF-8 bytes, not characters: a field of 20 takes at most 19 bytes, and the
    // cleared last byte stays as the end mark.
    std::memcpy(field, bytes.constData(), size_t(qMin(bytes.size(), size - 1)));
}

QString fixedTextToString(const char *field, int size)
{
    if (!field || size <= 0)
        return QString();
    const void *end = std::memchr(field, 0, size_t(size));
    // A field filled to its last byte has no zero in it, so its full size is the length.
    const int length = end ? int(static_cast<const char *>(end) - field) : size;
    return QString::fromUtf8(field, length);
}

ArchiveHeader::ArchiveHeader()
{
    for (char *text : {mainUnits, auxUnits, referenceUnits, mainUnits2, auxUnits2, errorUnits})
        copyToFixedText(text, 20, QString());
    copyToFixedText(text1, 30, QString());
    copyToFixedText(text2, 30, QString());
}

bool ArchiveHeader::hasMainSecond() const
{
    // Signal 12 has a second main value for every kind; signals 0 and 1 have one only when the
    // kind is not 1. The default 255 gives false.
    if (kind == 1)
        return mainSignal == 12;
    return mainSignal == 0 || mainSignal == 1 || mainSignal == 12;
}

void ArchiveHeader::parse(const char *data, int length)
{
    // The default image of the stored bytes, overlaid with what the file holds.
    char image[StoredSize] = {};
    // Bytes 33 to 37 are the signals, relay and reserved byte, 38 to 40 the decimals. These fills
    // must match the member defaults in the class: with a length of 34, mainSignal comes from the
    // file and auxSignal stays 255.
    std::memset(image + 33, 255, 5);
    std::memset(image + 38, 5, 3);
    std::memcpy(image, data, size_t(qBound(0, length, StoredSize)));

    number = field<quint64>(image, 0);
    headerLength = field<qint64>(image, 8);
    recordSize = field<qint64>(image, 16);
    archiveTime = field<qint64>(image, 24);
    kind = quint8(image[32]);
    mainSignal = quint8(image[33]);
    auxSignal = quint8(image[34]);
    referenceSignal = quint8(image[35]);
    relay = quint8(image[36]);
    reserved = quint8(image[37]);
    mainDecimals = quint8(image[38]);
    auxDecimals = quint8(image[39]);
    referenceDecimals = quint8(image[40]);
    // The texts are copied raw and may lack a closing zero, so read them through fixedTextToString
    // with their size. Bytes 164 to 183, between auxUnits2 and errorUnits, are skipped.
    std::memcpy(mainUnits, image + 64, 20);
    std::memcpy(auxUnits, image + 84, 20);
    std::memcpy(referenceUnits, image + 104, 20);
    std::memcpy(mainUnits2, image + 124, 20);
    std::memcpy(auxUnits2, image + 144, 20);
    std::memcpy(errorUnits, image + 184, 20);
    std::memcpy(text1, image + 204, 30);
    std::memcpy(text2, image + 234, 30);
}

void ArchiveRecord::parse(const char *data, int length)
{
    char image[StoredSize] = {};
    std::memcpy(image, data, size_t(qBound(0, length, StoredSize)));
    time = field<qint64>(image, 8);
    relayState = quint8(image[17]);
    // Each slot takes 16 bytes; the last one, at 136, ends exactly at StoredSize. Bytes 104 to 119
    // are not decoded.
    aux = slotField(image, 24);
    aux2 = slotField(image, 40);
    main = slotField(image, 56);
    main2 = slotField(image, 72);
    reference = slotField(image, 88);
    error = slotField(image, 120);
    errorLimit = slotField(image, 136);
}

namespace ArchiveFile {

bool readHeader(const QString &path, ArchiveHeader *header, qint64 *recordCount, QString *reason)
{
    *header = ArchiveHeader();
    if (recordCount)
        *recordCount = 0;
    auto refuse = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    const QString name = QFileInfo(path).fileName();
    bool numbered = !name.isEmpty();
    for (const QChar c : name)
        numbered = numbered && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!numbered)
        return refuse(QObject::tr("имя файла не номер архива"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QObject::tr("файл не открывается"));
    const qint64 size = file.size();
    char buffer[ArchiveHeader::StoredSize];
    if (file.read(buffer, ArchiveHeader::MinimumSize) != ArchiveHeader::MinimumSize)
        return refuse(QObject::tr("заголовок неполный"));
    const qint64 headerLength = field<qint64>(buffer, 8);
    if (headerLength < ArchiveHeader::MinimumSize || headerLength > size)
        return refuse(QObject::tr("заголовок неполный"));
    // What is left to read after the first 16 bytes, capped by the buffer: a header length of 16
    // gives 0, 264 gives 248, and 5000 gives 336.
    const int rest = int(qMin<qint64>(headerLength, ArchiveHeader::StoredSize)) - ArchiveHeader::MinimumSize;
    const qint64 got = file.read(buffer + ArchiveHeader::MinimumSize, rest);
    if (got != rest)
        return refuse(QObject::tr("заголовок неполный"));
    ArchiveHeader read;
    read.parse(buffer, ArchiveHeader::MinimumSize + rest);
    // This must come before the division below. A header shorter than 24 bytes does not hold the
    // whole record size field.
    if (!recordSizeUsable(read.recordSize))
        return refuse(QObject::tr("размер точки %1 байт, а не от 1 до %2")
                          .arg(read.recordSize)
                          .arg(ArchiveRecord::StoredSize));
    // The name is the file's number: a file named otherwise is another archive's copy or a stray.
    if (name != QString::number(read.number))
        return refuse(QObject::tr("в заголовке номер %1").arg(read.number));
    // With a 352-byte header and 152-byte records, a file of 656 bytes holds 2 records. One of 700
    // bytes leaves 44 over and is refused, naming record 3.
    const qint64 records = (size - read.headerLength) / read.recordSize;
    if ((size - read.headerLength) % read.recordSize != 0)
        return refuse(QObject::tr("файл обрывается внутри точки %1").arg(records + 1));
    *header = read;
    if (recordCount)
        *recordCount = records;
    return true;
}

bool readRecord(QFile &file, const ArchiveHeader &header, qint64 index, ArchiveRecord *record)
{
    if (!recordSizeUsable(header.recordSize) || header.headerLength < 0 || index < 0)
        return false;
    // Positions beyond what a file can hold end the reading.
    if (index > (std::numeric_limits<qint64>::max() - header.headerLength) / header.recordSize)
        return false;
    if (!file.seek(header.headerLength + index * header.recordSize))
        return false;
    char buffer[ArchiveRecord::StoredSize];
    const int size = int(header.recordSize);
    // A seek past the end can succeed, so it is the full-size read that tells whether the record
    // exists.
    if (file.read(buffer, size) != size)
        return false;
    record->parse(buffer, size);
    return true;
}

QString slotText(const ArchiveValueSlot &slot, int decimals, const QString &units)
{
    switch (slot.state) {
    case 0:
        return fixedNumberText(slot.value, decimals) + QLatin1Char(' ') + units;
    case 1:
    case 2:
    case 3:
        return QStringLiteral(" – ");
    case 4:
        return QStringLiteral("Нет связи");
    case 5:
        return QStringLiteral("↑");
    case 6:
        return QStringLiteral("↓");
    default:
        return QStringLiteral("Ошибка %1!").arg(slot.state);
    }
}

} // namespace ArchiveFile
