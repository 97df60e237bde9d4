#pragma once

#include <QtGlobal>

#include <bitset>
#include <cstddef>
#include <initializer_list>
#include <type_traits>
#include <vector>

// The record of the HART device the configurator talks to: a plain, packed image of
// the device's answers. Runs of fields that receive an answer's bytes in order follow
// each other without gaps, so a decoder may lay consecutive answer bytes over them.
// float fields hold host order; quint16 fields marked "wire" hold the bytes as received.
// Fields are packed: copy them by value or through memcpy, never through a float*.
// Beside the fields the record keeps a mark per byte: whether the current device gave
// it (a whole answer decoded into it) or the user chose it; writes ask the mark.
namespace NavuHart {

// Device models that the program treats specially (compared by expanded device type).
enum HartDeviceModel : unsigned {
    ModelEjx = 0,
    ModelMetran150 = 1,
    ModelPx0612M3H = 2,
    ModelPx0612M1H = 3,
    ModelSk0612Vt = 4,
    ModelKrt0612M2H = 5,
    ModelPxm0613M0H = 6,
    ModelVeyaTmEx = 7,
    ModelVeyaTm2Ex = 8,
    ModelWikaT32 = 9,
    ModelPretop5335 = 10,
    ModelPr5337 = 11,
    ModelDav20H = 12,
    ModelBeryl22 = 13,
    ModelTorvel100 = 14,
    ModelQex = 15,
    ModelQj = 16,
    ModelDav10Sh = 17,
    ModelDav10H = 18,
    ModelDav30M = 19,
    ModelMetran75 = 20,
    ModelDav10ShB = 21, // same type as ModelDav10Sh
    ModelEjxB = 22,     // same type as ModelEjx
    ModelEjxC = 23,     // same type as ModelEjx
    ModelRosemount644 = 24,
    ModelTmt82 = 25,
    ModelEja = 26,
    ModelDeltabarS = 27,
    ModelSitransPDs = 28,
    ModelRosemount3051CLp = 29,
    ModelSamson373x3 = 30,
    HartDeviceModelCount = 31,
};

#pragma pack(push, 1)

// One slot of command 9 (and PV..QV of command 3).
struct DeviceVariableSlot {
    uchar code;
    uchar classification;
    uchar unit;
    float value;
    uchar status;
};

// The fields, laid out as the answers fill them.
struct HartDeviceFields {
    // Identity and status (status bytes of every accepted answer; command 0 data 1-21).
    uchar responseCode;
    uchar deviceStatus;
    uchar expandedDeviceType[2];
    uchar requestPreambles;
    uchar protocolRevision;
    uchar deviceRevision;
    uchar softwareRevision;
    uchar hardwareRevision;
    uchar deviceFlags;
    uchar deviceId[3];
    uchar responsePreambles;
    uchar maxDeviceVariables;
    quint16 configChangeCounter; // wire
    uchar extendedDeviceStatus;
    uchar manufacturerCode[2];
    uchar privateLabelCode[2];
    uchar deviceProfile;

    // Texts (commands 13, 20, 12).
    uchar tag[6];         // packed ASCII
    uchar descriptor[12]; // packed ASCII
    uchar date[3];        // day, month, year - 1900
    uchar longTag[32];    // Latin-1
    uchar message[24];    // packed ASCII

    // Sensor limits (command 14), family texts, range (command 15).
    uchar transducerSerial[3];
    uchar sensorLimitsUnit;
    float upperSensorLimit;
    float lowerSensorLimit;
    float minimumSpan;
    uchar asciiText[24];
    uchar asciiTextTail[24];
    uchar alarmSelection;
    uchar transferFunction;
    uchar rangeUnit;
    float upperRangeValue;
    float lowerRangeValue;
    float damping;
    uchar writeProtect;
    uchar rangePrivateLabel;
    uchar analogChannelFlags;

    // Process values (commands 1, 3, 9).
    uchar pvUnit;
    float pvValue;
    uchar pvStatus; // kept
    uchar variablesStatus;
    DeviceVariableSlot dynamicVariables[4];

    // Addressing.
    uchar shortAddressByte;
    uchar pollingAddress;
    uchar newPollingAddress;
    uchar loopCurrentMode;
    uchar uniqueAddress[5];
    qint32 pollingAddressInt; // 255 while no device is chosen

    // Output, trim and loop data.
    uchar outputIsCurrent;
    uchar outputOption;
    float outputLimits[2];
    float alarmCurrents[3];
    uchar cmd132Bytes[3];
    quint16 cmd134Word;
    float cmd145Value;
    float cmd147Value;
    uchar trimDeviceVariable;
    uchar trimPointsUnit;
    float lowerTrimPoint;
    float upperTrimPoint;
    uchar trimGuidelineVariable;
    uchar trimPointsSupported;
    uchar trimGuidelineUnit;
    float trimGuidelines[5];
    float adjustValue;
    float loopCurrent;
    float fixedCurrent;
    float cmd122Values[2];
    uchar additionalStatus[25];

    // Sensor configuration.
    uchar sensorClass;
    float lineResistance;
    float sensorR0;
    uchar sensorSpare;
    uchar trimStage;
    uchar sensorType;
    uchar sensorCode;
    uchar sensorWires;
    uchar sensorScheme;
    uchar sensorRawValues[36];
    uchar deviceIdLow;

    // Family blocks.
    struct {
        uchar sensorCode;
        uchar wiringCode;
        uchar extra[2];
        float values[3];
    } pr5335SensorBlock;
    float cmd146Values[4];
    uchar t32SensorBlock[19];
    float t32OutputValues[4];
    uchar trimPointMode;
    float trimLowerValue;
    float trimLowerApplied;
    float trimUpperValue;
    float trimUpperApplied;
    struct {
        uchar bytes[2];
        float values[2];
    } t32Cmd134Block;
    uchar pr5337SensorBlock[8];
    uchar flowVariableCodes[4];
    struct { // values v3 to v8 start as NaN
        uchar head[2];
        float v1, v2;
        uchar mid[9];
        float v3;
        uchar mid2[2];
        float v4, v5, v6, v7;
        uchar flag;
        float v8;
    } flowConfig;
    uchar inHouseSensorCode;
    uchar inHousePvCode;
    uchar inHouseSensorByte1;
    uchar cjcMode;
    uchar inHouseSensorByte3;
    float cjcTemperature;
    uchar pvCode, svCode, tvCode, qvCode;
    float lineResistanceExt, resistanceR1, resistanceR2, resistanceCjc;
    float cvdR0, cvdA, cvdB, cvdC;
    struct {
        uchar head[5];
        uchar safetyProfile;
        uchar inputDiagnostics;
        uchar corrosionDiagnostics;
        uchar lineDiagnostics;
        uchar adcRate;
        uchar tail[6];
    } inHouseDiagBlock;
    float simulationValue;
    uchar lineCalibrationWire;
    uchar lineCalibrationStatus;
    uchar simulationByte, simulationCode, indicatorTest;
    quint16 commCounters[3]; // wire
    uchar inHouseCmd128Block[14];
    float operatingHours;
    struct { // v4 and v5 start as NaN
        uchar head[3];
        float v1, v2, v3;
        uchar flag;
        float v4, v5;
    } inHouseCmd129Block;
    uchar serviceBlock;
    struct {
        uchar head[2];
        float values[16];
    } inHouseCmd152Block;
    quint16 servicePassword;  // bytes in the order received, first byte low
    quint16 servicePassword2; // bytes in the order received, first byte low
    struct {
        uchar head[4];
        float values[4];
        uchar tail;
    } veyaCmd136Block;
    uchar relayTestCode;
    float pmax, pmin, hfv, hlv, llv; // kept
    float cofv, histfv;              // kept
    uchar dav30mSetSelect;
    struct Dav30mSet {
        uchar code;
        float values[3];
        uchar tail[3];
    };
    Dav30mSet dav30mSet1, dav30mSet2; // kept
    uchar dav30mCmd172Block[2];
    struct {
        uchar bytes[66]; // byte 0 sensor type, byte 2 sensor code
        float minTemperature;
        float maxTemperature;
    } dav20hConfig;                 // kept
    uchar dav20hAccuracyClasses[4]; // kept
    float dav20hPressureOffset;
    uchar dav20hChamberPolarity;
    float dav20hPeakLimits[7]; // kept
    uchar applyToInputSelect;
    struct {
        uchar code;
        float value;
    } dav20hCmd174Block;
    float dav20hCmd147Value;
    uchar dav20hCmd132Block[2]; // data 1, then data 0
    uchar dav20hCmd134Block[2];
    uchar dav10shCmd187Byte;
    struct {
        uchar head[2];
        float values[4];
    } dav10shCmd128Block;
    uchar namurMode;
    uchar spUnit;
    float spHighRange;
    float spLowRange;
    float spDamping;
    uchar spHighLowSelect;
    uchar spAbsGaugeSelect;
    float spAtmPressure;
    struct {
        uchar code;
        float values[3];
    } ejxCmd173Block;
    struct {
        uchar code;
        float values[4];
    } ejxCmd169Block;
    struct {
        float value;
        uchar bytes[2];
        float values[2];
    } ejxCmd130Block;
    uchar ejxCmd183Block[3]; // kept
    float ejxCmd178Value;
    uchar rosemountSensorBlock[4]; // sensor type code, wiring code, 2 bytes
    uchar rosemountCmd138Byte;     // kept
    uchar openSensorHoldoff;       // kept
    float adcThreshold;            // kept
    uchar adcFilter;               // kept
    float rosemountCmd189Values[4];
    struct {
        uchar head[2];
        float values[4];
    } rosemountCmd142Block;
    struct {
        uchar head[4]; // byte 2 sensor code
        float values[2];
        uchar tail[5]; // byte 0 wiring code
    } tmt82SensorBlock;
    quint16 tmt82ParamIndex;              // kept
    float tmt82Param6154, tmt82Param6158; // kept
    uchar tmt82Param6159;
    float tmt82Param6160;
    struct {
        uchar channel;
        uchar unit;
        float upper;
        float lower;
    } analogChannel70; // kept
    struct {
        uchar channel;
        uchar unit;
        float level;
        float percent;
    } analogChannel60; // kept
    struct {           // values[0] and values[1] start as NaN
        uchar head[2];
        uchar code;
        float values[3];
        uchar tail[3];
    } ejaBlock;
    quint16 deltabarParamIndex;
    uchar deltabarParam47;
    float deltabarValue76, deltabarValue77;
    uchar deltabarParam150;
    uchar deltabarUnitCode;
    uchar softwareRevisionText[8];
    uchar sitransCmd174Byte;
    quint32 operatingSeconds;
    uchar operatingSecondsZero[4];
    uchar sitransUnit;
    uchar lp3051Byte;
    struct {
        uchar samsonParam81;
        uchar samsonParam88;
        uchar samsonParam82;
        uchar samsonParam89;
        uchar samsonParam71;
        uchar samsonParam86; // 7 after reset
        uchar samsonCmd136Byte24;
        uchar samsonParam109;
        uchar samsonParam94;
        uchar samsonParam57, samsonParam58;
        uchar positionerModeRequest;
        uchar samsonParam60, samsonParam72, samsonParam49, samsonParam87, samsonParam111;
        uchar samsonParam94b;
        uchar samsonParam62, samsonParam105, samsonParam106, samsonParam110;
        uchar samsonCmd171Select[2];
        uchar samsonCmd171Bytes[3];
        float samsonValues[13];
        float samsonCmd136Values[3];
    } samsonBlock;
};

#pragma pack(pop)

// The bytes of one record field: RECORD_FIELD(ejxCmd130Block.values[0]). A packed field
// cannot be bound to a reference, so fields are named by offset.
struct FieldBytes {
    size_t at;
    size_t size;
};
#define RECORD_FIELD(member)                                                                                 \
    ::NavuHart::FieldBytes                                                                                   \
    {                                                                                                        \
        offsetof(::NavuHart::HartDeviceFields, member),                                                      \
            sizeof(static_cast<::NavuHart::HartDeviceFields *>(nullptr)->member)                             \
    }
// Element k of an array field.
#define RECORD_ITEM(array, k)                                                                                \
    ::NavuHart::FieldBytes                                                                                   \
    {                                                                                                        \
        offsetof(::NavuHart::HartDeviceFields, array) +                                                      \
            size_t(k) * sizeof(static_cast<::NavuHart::HartDeviceFields *>(nullptr)->array[0]),              \
            sizeof(static_cast<::NavuHart::HartDeviceFields *>(nullptr)->array[0])                           \
    }

// `count` fields like `first`, one after another (the values of an array or block).
inline std::vector<FieldBytes> fieldRun(FieldBytes first, size_t count)
{
    std::vector<FieldBytes> run;
    for (size_t k = 0; k < count; ++k)
        run.push_back(FieldBytes{first.at + k * first.size, first.size});
    return run;
}

// The analog output as the device gave it: its kind, the unit of its levels (39 mA, 58 V)
// and the levels of its lower and upper trim points. An output whose kind was never read
// is laid out as a current output, but nothing is fixed or trimmed on it.
struct AnalogOutput {
    enum Kind : uchar { Unknown, Current, Voltage };
    static constexpr uchar Milliampere = 39;
    static constexpr uchar Volt = 58;
    Kind kind = Unknown;
    uchar unit = Milliampere;
    float lower = 4.0f;
    float upper = 20.0f;
    bool known() const { return kind != Unknown; }
    bool volts() const { return kind == Voltage; }
};

struct HartDeviceRecord : HartDeviceFields {
    HartDeviceRecord();

    // Sets every field to its start value; the fields marked "kept" keep their content.
    // Clears every mark.
    void reset();
    // Another device is chosen: every mark is cleared and every field the device fills
    // goes back to its start value, kept fields too. Identity and addressing stay for
    // the link (the next command 0 replaces them), and so do the parameter numbers the
    // read sequence sets before a command, whose answer is decoded by them.
    void forgetDevice();
    bool hasError() const { return responseCode != 0; }
    // Polling address and the short-frame address byte (address | 0x80).
    void setAddress(uchar address);
    bool isDeviceType(uchar high, uchar low) const;
    // False for ids above 30.
    bool isModel(unsigned id) const;
    // Unit of the tertiary variable.
    uchar tvUnit() const { return dynamicVariables[2].unit; }
    // The analog output: the 3051C LP's channel from command 70, any other device's from
    // its family's output-kind read (0 a voltage output, any other code a current one).
    AnalogOutput analogOutput() const;
    // The loop current follows the PV. A device whose signalling is off (multidrop) holds
    // its current and may say "loop current fixed" of it: nothing this program must end.
    // Command 7's mode where the device gave it, else the address rule (0 signals).
    bool loopCurrentSignalling() const;
    // expandedDeviceType as one number, high byte first.
    int expandedType() const { return expandedDeviceType[0] * 256 + expandedDeviceType[1]; }

    // True when every byte of the field was given by this device, or the user changed any
    // of its bytes (a value typed or chosen is the user's as a whole).
    bool given(FieldBytes field) const;
    bool given(std::initializer_list<FieldBytes> fields) const;
    bool given(const std::vector<FieldBytes> &fields) const;
    void markGiven(FieldBytes field);
    void markGiven(size_t at, size_t size) { markGiven(FieldBytes{at, size}); }
    // The user chose the field as a whole (an edit laid in by a store).
    void markChosen(FieldBytes field);
    // True when the user chose any byte of the field.
    bool chosen(FieldBytes field) const;
    // A field set back to a value the device did not give.
    void forget(FieldBytes field);
    // The user's choice of the field is no longer one (it was written); the device's mark stays.
    void clearChosen(FieldBytes field);
    // Lays every byte `from` holds as the user's choice over this record, with its mark.
    void layChosen(const HartDeviceRecord &from);

private:
    void startValues();

    std::bitset<sizeof(HartDeviceFields)> m_given;  // bytes this device gave
    std::bitset<sizeof(HartDeviceFields)> m_chosen; // bytes the user changed
};

static_assert(std::is_trivially_copyable<HartDeviceRecord>::value, "the record is plain data");
static_assert(std::is_standard_layout<HartDeviceFields>::value, "fields are named by offset");
static_assert(sizeof(DeviceVariableSlot) == 8, "command 9 slot layout");

} // namespace NavuHart
