/*
 * Holds the device record's start values, its per-byte marks and the decisions drawn from both.
 * startValues() wipes fields and marks together, so reset() and forgetDevice() each take a copy of
 * the record first and then put back their own selection of fields. Marks are addressed by byte
 * offset into HartDeviceFields, the same offsets that RECORD_FIELD yields, so the field layout and
 * the bitsets must stay in step. loopCurrentSignalling() and analogOutput() ask given() before
 * they believe a stored byte, because a zeroed field looks the same as a zero that was read.
 */
#include "hart/engine/HartDeviceRecord.h"

#include <cmath>
#include <cstring>

namespace NavuHart {

namespace {

// The quiet NaN 0x7FC00000 that marks a value not read.
float notRead()
{
    const quint32 bits = 0x7FC00000u;
    float f;
    // Copying the bits gives exactly this pattern without reading an integer through a float
    // pointer, which the aliasing rules forbid.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Expanded device type of each HartDeviceModel id.
const uchar modelTypes[HartDeviceModelCount][2] = {
    {0x37, 0x51}, {0x99, 0x79}, {0xE4, 0xD5}, {0xE3, 0x0E}, {0xE4, 0x7A}, {0xE1, 0x9B}, {0xE1, 0x99},
    {0xE3, 0x0D}, {0xE3, 0x32}, {0x6B, 0xEF}, {0x6D, 0xEF}, {0x6D, 0xEB}, {0xE0, 0xCB}, {0xE0, 0xE7},
    {0xE0, 0xE8}, {0xE4, 0xB8}, {0xE4, 0xC2}, {0xE1, 0xF1}, {0xE0, 0xCA}, {0xE3, 0x30}, {0x26, 0x6D},
    {0xE1, 0xF1}, {0x37, 0x51}, {0x37, 0x51}, {0x26, 0x18}, {0x11, 0xCC}, {0x37, 0x04}, {0x11, 0x17},
    {0x2A, 0x0B}, {0x26, 0x0F}, {0x42, 0xEF},
};

} // namespace

HartDeviceRecord::HartDeviceRecord()
{
    // Kept fields start zeroed too; nothing is left uninitialised.
    std::memset(static_cast<void *>(this), 0, sizeof(*this));
    // reset() copies the whole record before anything else, so the bytes must already be defined
    // here; on a new record the kept fields therefore come back as zero.
    reset();
}

void HartDeviceRecord::reset()
{
    // The copy has to come before startValues(), which zeroes the kept fields as well. Only values
    // are restored below, not marks, so given() is false for a kept field until it is marked
    // again.
    const HartDeviceRecord kept = *this;
    startValues();

    pvStatus = kept.pvStatus;
    pmax = kept.pmax;
    pmin = kept.pmin;
    hfv = kept.hfv;
    hlv = kept.hlv;
    llv = kept.llv;
    cofv = kept.cofv;
    histfv = kept.histfv;
    dav30mSet1 = kept.dav30mSet1;
    dav30mSet2 = kept.dav30mSet2;
    dav20hConfig = kept.dav20hConfig;
    std::memcpy(dav20hAccuracyClasses, kept.dav20hAccuracyClasses, sizeof dav20hAccuracyClasses);
    std::memcpy(dav20hPeakLimits, kept.dav20hPeakLimits, sizeof dav20hPeakLimits);
    std::memcpy(ejxCmd183Block, kept.ejxCmd183Block, sizeof ejxCmd183Block);
    rosemountCmd138Byte = kept.rosemountCmd138Byte;
    openSensorHoldoff = kept.openSensorHoldoff;
    adcThreshold = kept.adcThreshold;
    adcFilter = kept.adcFilter;
    tmt82ParamIndex = kept.tmt82ParamIndex;
    tmt82Param6154 = kept.tmt82Param6154;
    tmt82Param6158 = kept.tmt82Param6158;
    analogChannel70 = kept.analogChannel70;
    analogChannel60 = kept.analogChannel60;
}

void HartDeviceRecord::forgetDevice()
{
    const HartDeviceRecord kept = *this;
    startValues();

    // These two bytes lie in front of expandedDeviceType, outside the block copied below, and need
    // their own lines.
    responseCode = kept.responseCode;
    deviceStatus = kept.deviceStatus;
    // Identity: command 0 data 1-21, one run of fields.
    const size_t identity = offsetof(HartDeviceFields, expandedDeviceType);
    // The end offset includes deviceProfile itself. The run is 21 bytes and relies on the header's
    // field order: a field inserted between these two is carried over too, and one moved out is
    // lost.
    const size_t identityEnd = offsetof(HartDeviceFields, deviceProfile) + sizeof deviceProfile;
    std::memcpy(reinterpret_cast<uchar *>(static_cast<HartDeviceFields *>(this)) + identity,
                reinterpret_cast<const uchar *>(static_cast<const HartDeviceFields *>(&kept)) + identity,
                identityEnd - identity);
    shortAddressByte = kept.shortAddressByte;
    pollingAddress = kept.pollingAddress;
    newPollingAddress = kept.newPollingAddress;
    std::memcpy(uniqueAddress, kept.uniqueAddress, sizeof uniqueAddress);
    pollingAddressInt = kept.pollingAddressInt;
    // Of these four selectors reset() keeps only tmt82ParamIndex; the other three survive only
    // here.
    tmt82ParamIndex = kept.tmt82ParamIndex;
    deltabarParamIndex = kept.deltabarParamIndex;
    dav30mSetSelect = kept.dav30mSetSelect;
    std::memcpy(samsonBlock.samsonCmd171Select, kept.samsonBlock.samsonCmd171Select,
                sizeof samsonBlock.samsonCmd171Select);
    // Set after startValues(), which leaves this byte at 0, so the field differs between reset()
    // and forgetDevice().
    sitransUnit = 250;
}

bool HartDeviceRecord::given(FieldBytes field) const
{
    // bitset::test() throws on a position out of range, so a field reaching past the record is
    // answered with false instead.
    if (field.at + field.size > m_given.size())
        return false;
    // The scan goes on after a byte that was not given, since a later chosen byte still decides
    // for true. For a 4-byte float with bytes 0 to 2 given, the result is false; with byte 3
    // chosen, it is true.
    bool all = true;
    for (size_t i = field.at; i < field.at + field.size; ++i) {
        if (m_chosen.test(i))
            return true;
        all = all && m_given.test(i);
    }
    return all;
}

bool HartDeviceRecord::given(std::initializer_list<FieldBytes> fields) const
{
    // Every field has to pass; an empty list yields true.
    for (const FieldBytes &f : fields) {
        if (!given(f))
            return false;
    }
    return true;
}

bool HartDeviceRecord::given(const std::vector<FieldBytes> &fields) const
{
    for (const FieldBytes &f : fields) {
        if (!given(f))
            return false;
    }
    return true;
}

void HartDeviceRecord::markGiven(FieldBytes field)
{
    // Bytes past the end of the record are skipped silently, as in the other loops that set or
    // clear marks.
    for (size_t i = field.at; i < field.at + field.size && i < m_given.size(); ++i)
        m_given.set(i);
}

void HartDeviceRecord::markChosen(FieldBytes field)
{
    for (size_t i = field.at; i < field.at + field.size && i < m_chosen.size(); ++i)
        m_chosen.set(i);
}

bool HartDeviceRecord::chosen(FieldBytes field) const
{
    for (size_t i = field.at; i < field.at + field.size && i < m_chosen.size(); ++i) {
        if (m_chosen.test(i))
            return true;
    }
    return false;
}

void HartDeviceRecord::forget(FieldBytes field)
{
    // Only the marks go; the stored value stays as it is, and both marks must be cleared because
    // either one can make given() true.
    for (size_t i = field.at; i < field.at + field.size && i < m_given.size(); ++i) {
        m_given.reset(i);
        m_chosen.reset(i);
    }
}

void HartDeviceRecord::clearChosen(FieldBytes field)
{
    // Without the user's mark, given() depends on the device's marks alone, so a field the device
    // never gave counts as not given again.
    for (size_t i = field.at; i < field.at + field.size && i < m_chosen.size(); ++i)
        m_chosen.reset(i);
}

void HartDeviceRecord::layChosen(const HartDeviceRecord &from)
{
    auto *to = reinterpret_cast<uchar *>(static_cast<HartDeviceFields *>(this));
    const auto *src = reinterpret_cast<const uchar *>(static_cast<const HartDeviceFields *>(&from));
    // Works byte by byte, so unchosen bytes keep this record's value. Choices already marked here
    // stay unless overwritten, and the given marks are not touched.
    for (size_t i = 0; i < sizeof(HartDeviceFields); ++i) {
        if (from.m_chosen.test(i)) {
            to[i] = src[i];
            m_chosen.set(i);
        }
    }
}

void HartDeviceRecord::startValues()
{
    // The size covers the derived record, so both bitsets are cleared along with the fields; the
    // assignments below are the start values other than zero.
    std::memset(static_cast<void *>(this), 0, sizeof(*this));
    const float nan = notRead();
    pvValue = nan;
    // 255 is not 0, so loopCurrentSignalling() answers false by the address rule until an address
    // is stored.
    pollingAddressInt = 255;
    outputLimits[0] = outputLimits[1] = nan;
    alarmCurrents[0] = alarmCurrents[1] = alarmCurrents[2] = nan;
    lowerTrimPoint = upperTrimPoint = nan;
    loopCurrent = nan;
    fixedCurrent = nan;
    sensorClass = 11;
    sensorType = 24;
    sensorCode = 252;
    sensorScheme = 10;
    flowConfig.v3 = flowConfig.v4 = flowConfig.v5 = flowConfig.v6 = flowConfig.v7 = flowConfig.v8 = nan;
    inHouseSensorCode = 252;
    inHouseSensorByte1 = 1;
    cjcMode = 3;
    inHouseSensorByte3 = 32;
    simulationValue = nan;
    inHouseCmd129Block.v4 = inHouseCmd129Block.v5 = nan;
    dav20hCmd132Block[0] = 0;
    dav20hCmd132Block[1] = 2;
    for (int i = 0; i < 4; ++i)
        dav10shCmd128Block.values[i] = nan;
    spHighRange = spLowRange = spDamping = spAtmPressure = nan;
    for (int i = 0; i < 3; ++i)
        ejxCmd173Block.values[i] = nan;
    for (int i = 0; i < 4; ++i)
        ejxCmd169Block.values[i] = nan;
    ejxCmd130Block.value = nan;
    ejxCmd130Block.values[0] = ejxCmd130Block.values[1] = nan;
    ejxCmd178Value = nan;
    for (int i = 0; i < 4; ++i) {
        rosemountCmd189Values[i] = nan;
        rosemountCmd142Block.values[i] = nan;
    }
    tmt82SensorBlock.values[0] = tmt82SensorBlock.values[1] = nan;
    ejaBlock.values[0] = ejaBlock.values[1] = nan;
    samsonBlock.samsonParam86 = 7;
}

void HartDeviceRecord::setAddress(uchar address)
{
    pollingAddress = address;
    // Address 5 gives 0x85. pollingAddressInt, which the address rule reads, is not changed here.
    shortAddressByte = uchar(address | 0x80);
}

bool HartDeviceRecord::loopCurrentSignalling() const
{
    // A zero loopCurrentMode counts as "off" only when it is marked; after reset() or
    // forgetDevice() the marks are gone and the address decides again.
    if (protocolRevision >= 6 && given(RECORD_FIELD(loopCurrentMode)))
        return loopCurrentMode != 0;
    return pollingAddressInt == 0;
}

bool HartDeviceRecord::isDeviceType(uchar high, uchar low) const
{
    return expandedDeviceType[0] == high && expandedDeviceType[1] == low;
}

bool HartDeviceRecord::isModel(unsigned id) const
{
    if (id >= HartDeviceModelCount)
        return false;
    // Ids that share a type cannot be told apart: for 0xE1, 0xF1 both ModelDav10Sh and
    // ModelDav10ShB are true. No row is 0, 0, so a record with a zeroed identity matches no model.
    return isDeviceType(modelTypes[id][0], modelTypes[id][1]);
}

AnalogOutput HartDeviceRecord::analogOutput() const
{
    // Starts as Unknown with 4 to 20 mA; each early return below hands out this default, so
    // callers need known() before relying on the levels.
    AnalogOutput out;
    if (isModel(ModelRosemount3051CLp)) {
        const auto &c = analogChannel70;
        // analogChannel70 keeps its values through reset() but loses its marks, so old levels are
        // not used until they are given again. The finite test also turns away levels received as
        // NaN or infinity.
        if (!given({RECORD_FIELD(analogChannel70.unit), RECORD_FIELD(analogChannel70.lower),
                    RECORD_FIELD(analogChannel70.upper)}) ||
            !std::isfinite(c.lower) || !std::isfinite(c.upper))
            return out;
        // Levels in another unit than mA or V are not this program's to set.
        if (c.unit != AnalogOutput::Milliampere && c.unit != AnalogOutput::Volt)
            return out;
        out.kind = c.unit == AnalogOutput::Volt ? AnalogOutput::Voltage : AnalogOutput::Current;
        out.unit = c.unit;
        out.lower = c.lower;
        out.upper = c.upper;
        return out;
    }
    // The DAV-10SH tells its output kind in a block of its own.
    const bool dav10sh = isModel(ModelDav10ShB);
    const FieldBytes kindField =
        dav10sh ? RECORD_ITEM(dav10shCmd128Block.head, 0) : RECORD_FIELD(outputIsCurrent);
    // A zero byte that was never read would otherwise pass for code 0, a voltage output.
    if (!given(kindField))
        return out;
    const uchar code = dav10sh ? dav10shCmd128Block.head[0] : outputIsCurrent;
    if (code == 0) {
        out.kind = AnalogOutput::Voltage;
        out.unit = AnalogOutput::Volt;
        // Fixed levels for a voltage output, 0.1 V to 5.0 V; the current branch sets only the kind
        // and leaves the default 4 to 20 mA.
        out.lower = 0.1f;
        out.upper = 5.0f;
    } else {
        out.kind = AnalogOutput::Current;
    }
    return out;
}

} // namespace NavuHart
