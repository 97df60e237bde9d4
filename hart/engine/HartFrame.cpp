#include "hart/engine/HartFrame.h"
#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartResponseTexts.h"

#include <cstring>

namespace NavuHart {

namespace {

// Device-family blocks of command ids: ids base+1 .. last travel as id - base.
struct Block {
    uint base;
    uint last;
};
const Block blocks[] = {
    {5000, 5299}, {5300, 5599}, {5600, 5899}, {5900, 7199}, {7200, 7699},   {7700, 7899},
    {7900, 8099}, {8100, 8299}, {8300, 8499}, {8500, 8699}, {8700, 8899},   {8900, 9099},
    {9100, 9299}, {9300, 9499}, {9500, 9799}, {9800, 9999}, {10000, 10299},
};

uchar xorOf(const char *bytes, int count)
{
    uchar x = 0;
    for (int i = 0; i < count; ++i)
        x ^= uchar(bytes[i]);
    return x;
}

} // namespace

uchar foldCommandId(uint commandId)
{
    for (const Block &block : blocks) {
        if (commandId > block.base && commandId <= block.last)
            return uchar(commandId - block.base);
    }
    return uchar(commandId & 0xFF);
}

bool buildHartFrame(QByteArray &data, const HartDeviceRecord *record, uint commandId, int longAddress)
{
    if (!record || data.size() > HartMaxDataLength)
        return false;
    const int n = data.size();
    const bool isLong = longAddress != 0;
    const int head = isLong ? 8 : 4;
    data.prepend(QByteArray(head, '\0'));
    data.append('\0');
    char *frame = data.data();
    frame[0] = char(isLong ? 0x82 : 0x02);
    if (isLong) {
        std::memcpy(frame + 1, record->uniqueAddress, 5);
        // Every long address names its master in the top bit: we are the primary one,
        // also towards the all-zero broadcast address of a record not yet filled.
        frame[1] = char(uchar(frame[1]) | PrimaryMasterBit);
    } else
        frame[1] = char(record->shortAddressByte);
    frame[head - 2] = char(foldCommandId(commandId));
    frame[head - 1] = char(n);
    frame[head + n] = char(xorOf(frame, head + n));
    return true;
}

int wrapHartFrame(const QByteArray &frame, int preambleCount, int trailingCount, char *buffer, int capacity)
{
    if (!buffer || preambleCount < 0 || trailingCount < 0)
        return -1;
    const qint64 total = qint64(preambleCount) + frame.size() + trailingCount;
    if (total > capacity)
        return -1;
    std::memset(buffer, 0xFF, size_t(preambleCount));
    if (!frame.isEmpty())
        std::memcpy(buffer + preambleCount, frame.constData(), size_t(frame.size()));
    std::memset(buffer + preambleCount + frame.size(), 0xFF, size_t(trailingCount));
    return int(total);
}

int checkHartAnswer(const QByteArray &answer, HartDeviceRecord *record, uint commandId, int longAddress,
                    HartResponseDecoder decoder)
{
    if (!record)
        return 0;
    const bool isLong = longAddress != 0;
    const int countPos = isLong ? 7 : 3;
    const int size = answer.size();
    const uchar *a = reinterpret_cast<const uchar *>(answer.constData());
    if (size <= countPos)
        return 0;

    if (a[0] != (isLong ? 0x86 : 0x06))
        return 0;
    if (isLong) {
        // The device echoes the master bit it was sent; the burst bit is no part of
        // the address.
        if ((a[1] & ~0x40) != (record->uniqueAddress[0] | PrimaryMasterBit) ||
            std::memcmp(a + 2, record->uniqueAddress + 1, 4) != 0)
            return 0;
    } else if (a[1] != record->shortAddressByte) {
        return 0;
    }
    if (a[countPos - 1] != foldCommandId(commandId))
        return 0;
    const int count = a[countPos];
    const int checkPos = countPos + 1 + count;
    // Two status bytes at least, and the check byte inside the answer.
    if (count < 2 || checkPos >= size)
        return 0;
    if (a[checkPos] != xorOf(answer.constData(), checkPos))
        return 0;

    const uchar codeBefore = record->responseCode;
    const uchar statusBefore = record->deviceStatus;
    record->responseCode = a[countPos + 1];
    record->deviceStatus = a[countPos + 2];
    clearResponseText();

    // Every revision: a code classed as an error is not decoded (tolerated warnings are).
    if (record->responseCode != 0 && lookupResponseText(record->responseCode, commandId))
        return 1;
    if (!decoder)
        return 1;
    const int decoded = decoder(commandId, *record, a + countPos + 3, count - 2);
    if (decoded == 0) {
        // Not an answer after all (too short for its command): nothing of it is kept.
        record->responseCode = codeBefore;
        record->deviceStatus = statusBefore;
    }
    return decoded;
}

} // namespace NavuHart
