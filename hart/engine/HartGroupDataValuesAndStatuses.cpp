/*
 * Fills the rows for dynamic variables, counters and status bits from a device record.
 * updateFromRecord() copies the raw fields into a snapshot, flags what the device did not give,
 * and hands it to update(), which writes the rows and blanks the flagged ones. adaptToDevice()
 * picks the lists of codes that suit the device family. These row changes and clearValues() run
 * under the group lock and give up at once when it is taken, so a call may do nothing. One set of
 * rows is shared through an atomic pointer.
 */
#include "hart/engine/HartGroupDataValuesAndStatuses.h"

#include "hart/data/HartDictionary.h"
#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartHandler.h"

#include <QMutexLocker>

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

namespace NavuHart {

namespace {

std::atomic<HartGroupDataValuesAndStatuses *> g_set{nullptr};

// The bytes 0x01 0x2C give 300. Both are widened to int before the shift, so the result stays
// within 0 to 65535.
int bigEndian16(const uchar bytes[2])
{
    return bytes[0] << 8 | bytes[1];
}

} // namespace

void HartGroupDataValuesAndStatuses::create()
{
    if (g_set.load())
        return;
    auto *set = new HartGroupDataValuesAndStatuses;
    // A failed exchange overwrites expected with the winner's address, hence a local variable.
    HartGroupDataValuesAndStatuses *expected = nullptr;
    // Made once, before the worker reaches it; should two callers still meet, one set wins.
    if (!g_set.compare_exchange_strong(expected, set))
        delete set;
}

HartGroupDataValuesAndStatuses *HartGroupDataValuesAndStatuses::instance()
{
    // Creates the set on demand, so callers need not call create() first.
    if (!g_set.load())
        create();
    return g_set.load();
}

HartGroupDataValuesAndStatuses::Family HartGroupDataValuesAndStatuses::deviceFamily()
{
    const HartHandler *e = HartHandler::instance();
    if (!e)
        return FamilyNone;
    // The worker rewrites the device type while it decodes a command 0 answer.
    QMutexLocker recordLock(e->recordMutex());
    // The first test that answers true decides, so the order matters wherever two tests could
    // accept the same device. The lock is held over the whole walk, which lets every test see the
    // same device type.
    const std::pair<bool (HartHandler::*)() const, Family> families[] = {
        {&HartHandler::isPx612m3h, FamilyPx612m3h},
        {&HartHandler::isPx612m1h, FamilyPx612m1h},
        {&HartHandler::isSk612vt, FamilySk612vt},
        {&HartHandler::isVeyaTm2ex, FamilyVeyaTm2ex},
        {&HartHandler::isDav10h, FamilyDav10h},
        {&HartHandler::isDav10sh, FamilyDav10sh},
        {&HartHandler::isDav20h, FamilyDav20h},
        {&HartHandler::isDav30m, FamilyDav30m},
        {&HartHandler::isFlowMeter, FamilyFlowMeter},
        {&HartHandler::isEjx, FamilyEjx},
        {&HartHandler::isEja, FamilyEja},
        {&HartHandler::isRosemount644, FamilyRosemount644},
        {&HartHandler::isRosemount3051cLp, FamilyRosemount3051cLp},
        {&HartHandler::isTmt82, FamilyTmt82},
        {&HartHandler::isDeltabarS, FamilyDeltabarS},
        {&HartHandler::isSitransPDs, FamilySitransPDs},
        {&HartHandler::isSamson373X_3, FamilySamson373x3},
        {&HartHandler::isWikaT32, FamilyWikaT32},
        {&HartHandler::isPr5337, FamilyPr5337},
        {&HartHandler::isPr5335, FamilyPr5335},
    };
    for (const auto &f : families)
        if ((e->*f.first)())
            return f.second;
    return FamilyNone;
}

// The handler becomes the QObject parent, so the set is destroyed with it at the latest.
HartGroupDataValuesAndStatuses::HartGroupDataValuesAndStatuses() : HartGroupData(HartHandler::instance())
{
    createMembers();
}

HartGroupDataValuesAndStatuses::~HartGroupDataValuesAndStatuses()
{
    HartGroupDataValuesAndStatuses *self = this;
    // The pointer is cleared only if it names this set: the spare set that create() deletes after
    // losing the exchange must not unregister the winner. This precedes the deletion of the rows,
    // so instance() no longer hands out a set that is being taken apart.
    g_set.compare_exchange_strong(self, nullptr);
    for (int n = 1; n <= MemberCount; ++n)
        delete member(n);
}

// Maps a running number from 1 to a row: 1 to 25 are the single rows, 26 to 33 the device status
// bits, 34 to 39 the extended status, 40 to 47 standard status 0, and from 48 on the
// device-specific bits. Number 36, for instance, becomes index 35, then 10, then 2, which is
// prExtendedStatusBits[2]. The destructor and clearValues() walk all rows this way, so a new row
// has to be given a number here too.
HParameter *HartGroupDataValuesAndStatuses::member(int number) const
{
    HParameter *const values[] = {prPvAssignment,
                                  prPvValue,
                                  prPvUnit,
                                  prSvAssignment,
                                  prSvValue,
                                  prSvUnit,
                                  prTvAssignment,
                                  prTvValue,
                                  prTvUnit,
                                  prQvAssignment,
                                  prQvValue,
                                  prQvUnit,
                                  prLoopCurrent,
                                  prStxCount,
                                  prAckCount,
                                  prBackCount,
                                  prConfigChangeCounter,
                                  prOperatingTime,
                                  prPositionerErrorA3,
                                  prPositionerSwitchA1,
                                  prPositionerBelowA1,
                                  prPositionerSwitchA2,
                                  prPositionerAboveA2,
                                  prPositionerMode,
                                  prPositionerStatus};
    static_assert(sizeof values / sizeof *values == 25, "members 1 to 25");
    if (number < 1 || number > MemberCount)
        return nullptr;
    int i = number - 1;
    if (i < 25)
        return values[i];
    i -= 25;
    if (i < 8)
        return prDeviceStatusBits[i];
    i -= 8;
    if (i < 6)
        return prExtendedStatusBits[i];
    i -= 6;
    if (i < 8)
        return prStandardStatus0Bits[i];
    return prSpecificStatusBits[i - 8];
}

// Reads the record without locking it, so the caller must see that it does not change meanwhile.
void HartGroupDataValuesAndStatuses::updateFromRecord(const HartDeviceRecord &record)
{
    HartValuesAndStatuses v;
    for (int i = 0; i < 4; ++i) {
        v.variableValues[i] = record.dynamicVariables[i].value;
        v.variableUnits[i] = record.dynamicVariables[i].unit;
    }
    v.fieldDeviceStatus = record.deviceStatus;
    v.extendedDeviceStatus = record.variablesStatus;
    v.assignmentCodes[0] = record.pvCode;
    v.assignmentCodes[1] = record.svCode;
    v.assignmentCodes[2] = record.tvCode;
    v.assignmentCodes[3] = record.qvCode;
    v.loopCurrent = record.loopCurrent;
    v.standardStatus0 = record.additionalStatus[8];
    std::memcpy(v.additionalStatus0to4, record.additionalStatus, 5);
    // The wire fields hold the bytes in the order received.
    std::memcpy(v.commCounts, &record.commCounters, sizeof v.commCounts);
    std::memcpy(v.configChangeCounter, &record.configChangeCounter, 2);
    v.operatingHours = record.operatingHours;
    v.additionalStatus5 = record.additionalStatus[5];
    std::memcpy(v.additionalStatus14to18, record.additionalStatus + 14, 5);
    const auto &s = record.samsonBlock;
    // The order is that of the positioner rows in update(), and positionerFields below repeats it.
    // The three lists are matched by index alone, so a change to one needs the same change in the
    // others.
    const uchar positioner[7] = {s.samsonParam71, s.samsonParam81, s.samsonParam88,     s.samsonParam82,
                                 s.samsonParam89, s.samsonParam86, s.samsonCmd136Byte24};
    std::memcpy(v.positionerCodes, positioner, 7);

    auto missing = [&record](FieldBytes field) { return !record.given(field); };
    HartValuesAndStatuses::NotGiven &n = v.notGiven;
    for (int i = 0; i < 4; ++i) {
        // The position of the slot plus the offset within it addresses a single member, so a value
        // and its unit are judged separately: a device may give one without the other.
        const size_t slot = RECORD_ITEM(dynamicVariables, i).at;
        n.variableValues[i] = missing({slot + offsetof(DeviceVariableSlot, value), sizeof(float)});
        n.variableUnits[i] = missing({slot + offsetof(DeviceVariableSlot, unit), 1});
    }
    n.extendedDeviceStatus = missing(RECORD_FIELD(variablesStatus));
    const FieldBytes codes[4] = {RECORD_FIELD(pvCode), RECORD_FIELD(svCode), RECORD_FIELD(tvCode),
                                 RECORD_FIELD(qvCode)};
    for (int i = 0; i < 4; ++i)
        n.assignmentCodes[i] = missing(codes[i]);
    n.loopCurrent = missing(RECORD_FIELD(loopCurrent));
    // Flags are kept for all 19 bytes by their number in command 48, though only bytes 0 to 5, 8
    // and 14 to 18 are copied. update() can then look a flag up by the same number as the byte.
    for (int i = 0; i < 19; ++i)
        n.statusBytes[i] = missing(RECORD_ITEM(additionalStatus, i));
    n.commCounts = missing(RECORD_FIELD(commCounters));
    n.configChangeCounter = missing(RECORD_FIELD(configChangeCounter));
    // The SITRANS P DS's operating time is worked out from its operating seconds.
    n.operatingHours = missing(record.isModel(ModelSitransPDs) ? RECORD_FIELD(operatingSeconds)
                                                               : RECORD_FIELD(operatingHours));
    const FieldBytes positionerFields[7] = {
        RECORD_FIELD(samsonBlock.samsonParam71),     RECORD_FIELD(samsonBlock.samsonParam81),
        RECORD_FIELD(samsonBlock.samsonParam88),     RECORD_FIELD(samsonBlock.samsonParam82),
        RECORD_FIELD(samsonBlock.samsonParam89),     RECORD_FIELD(samsonBlock.samsonParam86),
        RECORD_FIELD(samsonBlock.samsonCmd136Byte24)};
    for (int i = 0; i < 7; ++i)
        n.positionerCodes[i] = missing(positionerFields[i]);
    update(v);
}

void HartGroupDataValuesAndStatuses::update(const HartValuesAndStatuses &v)
{
    // A refresh that meets a re-binding of the lists is dropped whole instead of waiting, so the
    // calling thread is never held up here.
    std::unique_lock<QMutex> lock(*groupMutex(), std::try_to_lock);
    if (!lock.owns_lock())
        return;
    // Asked once per pass, so all rows are judged by the same family even if the device changes
    // meanwhile. It comes from the handler's current device, not from the snapshot.
    const Family family = deviceFamily();

    ParameterEnum *const assignments[] = {prPvAssignment, prSvAssignment, prTvAssignment, prQvAssignment};
    ParameterDouble *const values[] = {prPvValue, prSvValue, prTvValue, prQvValue};
    ParameterEnum *const units[] = {prPvUnit, prSvUnit, prTvUnit, prQvUnit};
    // These devices have no fourth variable.
    const bool noQv = family & (FamilyEja | FamilyDav20h | FamilyEjx | FamilyRosemount3051cLp);
    const HartValuesAndStatuses::NotGiven &n = v.notGiven;
    // NaN takes the place of a measured number that was not given, where a code row is cleared
    // instead.
    const double none = std::nan("");
    // A code or number the device did not give is kept but shown as "-".
    auto show = [](auto *row, auto value, bool notGiven) {
        // The value goes in first, so that the clearing has the last word on what is shown.
        row->setValue(value);
        if (notGiven)
            row->clearValue();
    };
    for (int i = 0; i < 4; ++i) {
        show(assignments[i], v.assignmentCodes[i], n.assignmentCodes[i]);
        values[i]->setFormat(2);
        const bool missing = i == 3 && noQv;
        // The condition groups as (missing or not given) ? none : value. For the fourth variable
        // of a device in noQv the number in the record is ignored even if one was given.
        values[i]->setValue(missing || n.variableValues[i] ? none : double(v.variableValues[i]));
        if (missing)
            units[i]->setValue(250);
        else
            show(units[i], v.variableUnits[i], n.variableUnits[i]);
    }
    prLoopCurrent->setValue(n.loopCurrent ? none : double(v.loopCurrent));
    // For other families the three counter rows are left as they are. The counters come as one
    // field, so a single flag covers all three.
    if (family & (FamilyPx612m3h | FamilyVeyaTm2ex | FamilySk612vt)) {
        show(prStxCount, int(bigEndian16(v.commCounts[0])), n.commCounts);
        show(prAckCount, int(bigEndian16(v.commCounts[1])), n.commCounts);
        show(prBackCount, int(bigEndian16(v.commCounts[2])), n.commCounts);
    }
    show(prConfigChangeCounter, int(bigEndian16(v.configChangeCounter)), n.configChangeCounter);
    prOperatingTime->setValue(n.operatingHours ? none : double(v.operatingHours));
    ParameterEnum *const positioner[] = {prPositionerErrorA3,  prPositionerSwitchA1, prPositionerBelowA1,
                                         prPositionerSwitchA2, prPositionerAboveA2,  prPositionerMode,
                                         prPositionerStatus};
    for (int i = 0; i < 7; ++i)
        show(positioner[i], v.positionerCodes[i], n.positionerCodes[i]);

    for (int bit = 0; bit < 8; ++bit) {
        // The shift binds tighter than the mask: a status of 0x48 sets rows 3 and 6 to 1 and the
        // others to 0. There is no flag for this byte, since checkHartAnswer() stores it along
        // with the response code.
        prDeviceStatusBits[bit]->setValue(v.fieldDeviceStatus >> bit & 1);
        // The flag has index 8 because standardStatus0 was taken from byte 8 of the additional
        // status.
        show(prStandardStatus0Bits[bit], v.standardStatus0 >> bit & 1, n.statusBytes[8]);
        // The extended status has six rows; its bits 6 and 7 are not shown.
        if (bit < 6)
            show(prExtendedStatusBits[bit], v.extendedDeviceStatus >> bit & 1, n.extendedDeviceStatus);
    }

    if (family == FamilyNone)
        return;
    // Command 48 data bytes 0-5 and 14-18 by byte number; the table is in byte order.
    uchar bytes[19] = {};
    std::memcpy(bytes, v.additionalStatus0to4, 5);
    bytes[5] = v.additionalStatus5;
    std::memcpy(bytes + 14, v.additionalStatus14to18, 5);
    for (int i = 0; i < SpecificStatusCount; ++i) {
        const SpecificStatusBit &b = specificStatusBits[i];
        // An entry can belong to several families. Rows of other families are not touched, so they
        // keep what they showed before; clearValues() is what empties them. With byte 14 at 0x04,
        // an entry for byte 14, bit 2 gives 1.
        if (b.families & family)
            show(prSpecificStatusBits[i], bytes[b.byte] >> b.bit & 1, n.statusBytes[b.byte]);
    }
}

// Blanks every row whatever the family, including those that update() skips. If the group lock is
// taken, nothing is cleared.
void HartGroupDataValuesAndStatuses::clearValues()
{
    std::unique_lock<QMutex> lock(*groupMutex(), std::try_to_lock);
    if (!lock.owns_lock())
        return;
    for (int number = 1; number <= MemberCount; ++number)
        member(number)->clearValue();
}

// Lists are swapped under the group lock, so that update() does not set a code while its row
// changes lists.
void HartGroupDataValuesAndStatuses::adaptToDevice()
{
    std::unique_lock<QMutex> lock(*groupMutex(), std::try_to_lock);
    if (!lock.owns_lock())
        return;
    using namespace HartDictionary;
    const QList<EnumItem> *pv = &variableAssignmentDefault;
    const QList<EnumItem> *others = nullptr; // the same as PV
    // deviceFamily() takes the record lock while the group lock is held, the same order as in
    // update().
    switch (deviceFamily()) {
    // On this family and the next, the first variable has a list of its own and the other three
    // share a second one.
    case FamilyPx612m3h:
        pv = &dualSensorAssignmentPv;
        others = &dualSensorAssignmentSv;
        break;
    case FamilyVeyaTm2ex:
        pv = &dualSensorAssignmentPvVeya;
        others = &dualSensorAssignmentSvVeya;
        break;
    case FamilyDav30m:
        pv = &variableAssignmentDav30m;
        break;
    case FamilyPx612m1h:
        pv = &variableAssignmentTemperature;
        break;
    case FamilyDav10h:
        pv = &variableAssignmentDav10h;
        break;
    case FamilyPr5337:
        pv = &variableAssignmentPr5337;
        break;
    case FamilyPr5335:
        pv = &variableAssignmentPv;
        break;
    case FamilyFlowMeter:
        pv = &flowQuantityListB;
        break;
    case FamilyEjx:
        pv = &variableAssignmentEjx;
        break;
    case FamilyRosemount644:
        pv = &variableAssignmentRosemount644;
        break;
    case FamilySamson373x3:
        // The positioner rows get their lists only in this case; for other families they keep the
        // ones they have.
        pv = &positionerVariableList;
        prPositionerErrorA3->setItems(&presenceList);
        prPositionerBelowA1->setItems(&presenceList);
        prPositionerAboveA2->setItems(&presenceList);
        prPositionerSwitchA1->setItems(&solenoidLevelList);
        prPositionerSwitchA2->setItems(&solenoidLevelList);
        prPositionerMode->setItems(&positionerModeListRu);
        prPositionerStatus->setItems(&positionerStatusList);
        break;
    // A family without a case of its own, and no known family at all, stay with the default list.
    default:
        break;
    }
    // Runs after the switch, when pv is final; an earlier copy would give the other three rows the
    // default list.
    if (!others)
        others = pv;
    prPvAssignment->setItems(pv);
    prSvAssignment->setItems(others);
    prTvAssignment->setItems(others);
    prQvAssignment->setItems(others);
}

} // namespace NavuHart
