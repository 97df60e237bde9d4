/*
 * Turns the records of the link into bytes and back. A record encodes itself with toBytes(), and
 * ExternalCommand puts the type byte in front of such a payload. The local helpers fix the layout
 * of doubles and texts for both directions, so the writing and reading side of a record must
 * change together.
 */
#include "framework/ExternalCommand.h"

#include <QtEndian>

#include <cstring>

namespace {

void putDouble(char *to, double value)
{
    // The bits go through memcpy because the target may be unaligned, as at offset 1 of a record.
    // The value 1.0 gives six zero bytes, then F0 3F.
    quint64 bits;
    std::memcpy(&bits, &value, 8);
    qToLittleEndian<quint64>(bits, to);
}

double getDouble(const char *from)
{
    const quint64 bits = qFromLittleEndian<quint64>(from);
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}

// At most 29 bytes of UTF-8 and a NUL; a longer text is cut after its 29th byte.
void putText(QByteArray &out, int offset, const QString &text)
{
    const QByteArray utf8 = text.toUtf8().left(HartDeviceSummary::TextSize - 1);
    std::memcpy(out.data() + offset, utf8.constData(), size_t(utf8.size()));
}

QString getText(const QByteArray &bytes, int offset)
{
    const QByteArray field = bytes.mid(offset, HartDeviceSummary::TextSize);
    // A field without a NUL is read to its full 30 bytes.
    const int nul = field.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? field : field.left(nul));
}

} // namespace

QByteArray ExternalCommand::toDatagram() const
{
    QByteArray d;
    d.reserve(payload.size() + 1);
    d.append(char(type));
    d.append(payload);
    return d;
}

int externalPayloadSize(int type)
{
    switch (type) {
    case extCurrent:
    case extPvRecord:
    case extEmulSensor:
        return 9;
    case extCurrentReport:
    case extMouseState:
        return 1;
    case extDeviceSummary:
        return HartDeviceSummary::Size;
    case extWindowId:
        return 8;
    default:
        return -1;
    }
}

QByteArray ExternalByteDouble::toBytes() const
{
    QByteArray b(9, 0);
    b[0] = char(code);
    putDouble(b.data() + 1, value);
    return b;
}

bool ExternalByteDouble::fromBytes(const QByteArray &bytes, ExternalByteDouble *out)
{
    // Only the exact length is accepted; on failure out is left untouched.
    if (bytes.size() != 9)
        return false;
    out->code = uchar(bytes.at(0));
    out->value = getDouble(bytes.constData() + 1);
    return true;
}

QByteArray HartDeviceSummary::toBytes() const
{
    // The zero fill supplies the NUL and padding that putText() does not write. The last text ends
    // the record exactly: 78 + 30 = 108.
    QByteArray b(Size, 0);
    b[offFound] = char(found);
    b[offAddress] = char(pollingAddress);
    putDouble(b.data() + offLower, lowerRange);
    putDouble(b.data() + offUpper, upperRange);
    putText(b, offUnit, unitText);
    putText(b, offId, deviceIdText);
    putText(b, offModel, modelName);
    return b;
}

bool HartDeviceSummary::fromBytes(const QByteArray &bytes, HartDeviceSummary *out)
{
    if (bytes.size() != Size)
        return false;
    out->found = uchar(bytes.at(offFound));
    out->pollingAddress = uchar(bytes.at(offAddress));
    out->lowerRange = getDouble(bytes.constData() + offLower);
    out->upperRange = getDouble(bytes.constData() + offUpper);
    out->unitText = getText(bytes, offUnit);
    out->deviceIdText = getText(bytes, offId);
    out->modelName = getText(bytes, offModel);
    return true;
}
