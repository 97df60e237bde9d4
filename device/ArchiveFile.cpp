#include "device/ArchiveFile.h"

#include "framework/ValueText.h"

#include <QFile>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace {

template <typename T> T field(const char *data, int offset)
{
    return qFromLittleEndian<T>(data + offset);
}

double doubleField(const char *data, int offset)
{
    const quint64 bits = qFromLittleEndian<quint64>(data + offset);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

ArchiveValueSlot slotField(const char *data, int offset)
{
    ArchiveValueSlot slot;
    slot.state = quint8(data[offset]);
    slot.value = doubleField(data, offset + 8);
    return slot;
}

bool recordSizeUsable(qint64 size)
{
    return size > 0 && size <= ArchiveRecord::StoredSize;
}

} // namespace

void copyToFixedText(char *field, int size, const QString &text)
{
    if (!field || size <= 0)
        return;
    std::memset(field, 0, size_t(size));
    const QByteArray bytes = text.toUtf8();
    std::memcpy(field, bytes.constData(), size_t(qMin(bytes.size(), size - 1)));
}

QString fixedTextToString(const char *field, int size)
{
    if (!field || size <= 0)
        return QString();
    const void *end = std::memchr(field, 0, size_t(size));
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
    if (kind == 1)
        return mainSignal == 12;
    return mainSignal == 0 || mainSignal == 1 || mainSignal == 12;
}

void ArchiveHeader::parse(const char *data, int length)
{
    // The default image of the stored bytes, overlaid with what the file holds.
    char image[StoredSize] = {};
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
    aux = slotField(image, 24);
    aux2 = slotField(image, 40);
    main = slotField(image, 56);
    main2 = slotField(image, 72);
    reference = slotField(image, 88);
    error = slotField(image, 120);
    errorLimit = slotField(image, 136);
}

namespace ArchiveFile {

bool readHeader(const QString &path, ArchiveHeader *header, qint64 *recordCount)
{
    *header = ArchiveHeader();
    if (recordCount)
        *recordCount = 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    char buffer[ArchiveHeader::StoredSize];
    if (file.read(buffer, ArchiveHeader::MinimumSize) != ArchiveHeader::MinimumSize)
        return false;
    const qint64 headerLength = field<qint64>(buffer, 8);
    if (headerLength < ArchiveHeader::MinimumSize || headerLength > size)
        return false;
    const int rest = int(qMin<qint64>(headerLength, ArchiveHeader::StoredSize)) - ArchiveHeader::MinimumSize;
    const qint64 got = file.read(buffer + ArchiveHeader::MinimumSize, rest);
    if (got != rest)
        return false;
    header->parse(buffer, ArchiveHeader::MinimumSize + rest);
    if (!recordSizeUsable(header->recordSize))
        return false;
    if (recordCount)
        *recordCount = (size - header->headerLength) / header->recordSize;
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
