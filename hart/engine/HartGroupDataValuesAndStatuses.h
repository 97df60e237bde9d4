#pragma once

#include "hart/data/HParameter.h"
#include "hart/engine/HartGroupData.h"

#include <QtGlobal>

namespace NavuHart {

struct HartDeviceRecord;

// What the values-and-statuses data set takes from the device record, in the order the
// set shows it. Two-byte values are the bytes as the device sent them (high first).
struct HartValuesAndStatuses {
    float variableValues[4]; // PV, SV, TV, QV (command 3 or 9)
    uchar variableUnits[4];
    uchar fieldDeviceStatus;    // second status byte of every answer
    uchar extendedDeviceStatus; // command 9 data byte 0
    uchar assignmentCodes[4];   // command 50
    float loopCurrent;          // mA
    uchar standardStatus0;      // command 48 data byte 8
    uchar additionalStatus0to4[5];
    uchar commCounts[3][2]; // STX, ACK, BACK (command 95)
    uchar configChangeCounter[2];
    float operatingHours;
    uchar additionalStatus5;
    uchar additionalStatus14to18[5];
    // 373X-3: A3 error, switch A1, travel below A1, switch A2, travel above A2, mode, status.
    uchar positionerCodes[7];
    // What the device did not give of the above: shown as "-", never as a start value.
    struct NotGiven {
        bool variableValues[4] = {};
        bool variableUnits[4] = {};
        bool extendedDeviceStatus = false;
        bool assignmentCodes[4] = {};
        bool loopCurrent = false;
        bool statusBytes[19] = {}; // command 48 data bytes 0 to 18
        bool commCounts = false;
        bool configChangeCounter = false;
        bool operatingHours = false;
        bool positionerCodes[7] = {};
    } notGiven;
};

// The values-and-statuses data set: read-only display parameters of the current HART
// device - the dynamic variables with their assignments and units, the loop current,
// counters, the 373X-3 positioner's state and every status bit, including the
// device-specific bits of command 48 of all known families side by side.
//
// One process-wide set, written by the engine's worker (updateFromRecord) and re-bound
// by the values page on the GUI thread (adaptToDevice). Both try the group lock without
// waiting and skip their work when the other holds it. Readers take no lock: each
// member is written as a whole.
class HartGroupDataValuesAndStatuses : public HartGroupData {
public:
    enum { MemberCount = 521, SpecificStatusCount = 474, Flags = HParameter::OwnName | HParameter::ReadOnly };

    // Device families with status bits or lists of their own (a device is in at most one).
    enum Family : quint32 {
        FamilyNone = 0,
        FamilyPx612m3h = 1u << 0,
        FamilyPx612m1h = 1u << 1,
        FamilySk612vt = 1u << 2,
        FamilyVeyaTm2ex = 1u << 3,
        FamilyDav10h = 1u << 4,
        FamilyDav10sh = 1u << 5,
        FamilyDav20h = 1u << 6,
        FamilyDav30m = 1u << 7,
        FamilyFlowMeter = 1u << 8, // QEX and QJ
        FamilyEjx = 1u << 9,
        FamilyEja = 1u << 10,
        FamilyRosemount644 = 1u << 11,
        FamilyRosemount3051cLp = 1u << 12,
        FamilyTmt82 = 1u << 13,
        FamilyDeltabarS = 1u << 14,
        FamilySitransPDs = 1u << 15,
        FamilySamson373x3 = 1u << 16,
        FamilyWikaT32 = 1u << 17,
        FamilyPr5337 = 1u << 18,
        FamilyPr5335 = 1u << 19,
    };

    // One device-specific status bit (members 48 to 521 in order): the command 48 data
    // byte, the families whose devices set it, the bit and the untranslated caption.
    struct SpecificStatusBit {
        uchar byte;
        quint32 families;
        uchar bit;
        const char *caption;
    };
    static const SpecificStatusBit specificStatusBits[SpecificStatusCount];

    // Makes the process-wide set once (with the engine as parent); later calls do nothing.
    static void create();
    // The process-wide set, made when missing.
    static HartGroupDataValuesAndStatuses *instance();
    // The family of the engine's current device (FamilyNone without an engine).
    static Family deviceFamily();

    HartGroupDataValuesAndStatuses();
    ~HartGroupDataValuesAndStatuses() override;

    // Worker thread, once per values-polling pass: the record's values into update().
    void updateFromRecord(const HartDeviceRecord &record);
    // Writes the values into the members; the device-specific bits only for the current
    // device's family. Does nothing while the group lock is held elsewhere.
    void update(const HartValuesAndStatuses &v);
    // GUI thread: binds the assignment lists (and the positioner's) to the current device
    // model. Does nothing while the group lock is held elsewhere.
    void adaptToDevice();
    // GUI thread, when another device is chosen: every member shows "-" until the new
    // device gives it. Skipped while the group lock is held elsewhere (the worker's
    // refreshes of the new device show only what it gave).
    void clearValues();

    // Member 1 to 521 in order; null outside.
    HParameter *member(int number) const;

    // Members 1 to 25.
    ParameterEnum *prPvAssignment = nullptr;
    ParameterDouble *prPvValue = nullptr;
    ParameterEnum *prPvUnit = nullptr;
    ParameterEnum *prSvAssignment = nullptr;
    ParameterDouble *prSvValue = nullptr;
    ParameterEnum *prSvUnit = nullptr;
    ParameterEnum *prTvAssignment = nullptr;
    ParameterDouble *prTvValue = nullptr;
    ParameterEnum *prTvUnit = nullptr;
    ParameterEnum *prQvAssignment = nullptr;
    ParameterDouble *prQvValue = nullptr;
    ParameterEnum *prQvUnit = nullptr;
    ParameterDouble *prLoopCurrent = nullptr;
    ParameterInt *prStxCount = nullptr;
    ParameterInt *prAckCount = nullptr;
    ParameterInt *prBackCount = nullptr;
    ParameterInt *prConfigChangeCounter = nullptr;
    ParameterDouble *prOperatingTime = nullptr;
    ParameterEnum *prPositionerErrorA3 = nullptr;
    ParameterEnum *prPositionerSwitchA1 = nullptr;
    ParameterEnum *prPositionerBelowA1 = nullptr;
    ParameterEnum *prPositionerSwitchA2 = nullptr;
    ParameterEnum *prPositionerAboveA2 = nullptr;
    ParameterEnum *prPositionerMode = nullptr;
    ParameterEnum *prPositionerStatus = nullptr;
    // Members 26-33: field device status bits 0-7.
    ParameterInt *prDeviceStatusBits[8] = {};
    // Members 34-39: extended device status bits 0-5.
    ParameterInt *prExtendedStatusBits[6] = {};
    // Members 40-47: standardized status 0 bits 0-7.
    ParameterInt *prStandardStatus0Bits[8] = {};
    // Members 48-521, described by specificStatusBits.
    ParameterInt *prSpecificStatusBits[SpecificStatusCount] = {};

private:
    // Generated with the member table.
    void createMembers();
};

} // namespace NavuHart
