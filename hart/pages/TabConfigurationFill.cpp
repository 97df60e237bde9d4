// The configuration page filled from the engine's record after a read.

#include "hart/data/HartDictionary.h"
#include "hart/engine/HartHandler.h"
#include "hart/pages/ShownGiven.h"
#include "hart/pages/TabConfiguration.h"
#include "hart/ui/kit/KitWidgets.h"
#include "hart/ui/kit/ParameterField.h"
#include "hart/ui/kit/UiStyle.h"

#include <algorithm>
#include <cmath>

namespace NavuHart {

namespace {

// Accepts null, since the slot of a row that the layout did not create may be passed straight in.
void mark(HParameter *p, bool editable)
{
    if (p)
        p->setEditable(editable);
}
// Value and editability are set independently: a value the device did not give can still leave the
// row open for typing. Callers pass expressions such as `maskByte & 0x40`, where 64 converts to
// true and 0 to false.
void showEditD(ParameterDouble *p, double v, bool given, bool editable)
{
    showGiven(p, v, given);
    mark(p, editable);
}
// The code parameter is a uchar, so an int expression passed here is cut to eight bits.
void showEditE(ParameterEnum *p, uchar code, bool given, bool editable)
{
    showGiven(p, code, given);
    mark(p, editable);
}

// Without an engine the device counts as generic, which gives a zero mask in the fills that ask,
// and so read-only rows.
bool isGeneric(uchar high, uchar low)
{
    const HartHandler *engine = HartHandler::instance();
    return !engine || engine->isGenericDevice(high, low);
}

// A number of a notice; "-" for no value.
QString number(double v)
{
    // NaN and both infinities give the dash. Six significant digits: 25.5 stays "25.5", while
    // 1234567 becomes "1.23457e+06".
    return std::isfinite(v) ? QString::number(v, 'g', 6) : QStringLiteral("-");
}

// The codes of this table and of cjcModePr5337 are not interchangeable: 2 means an internal Pt100
// here and an external junction there, and a fixed value is 1 here and 3 there.
QString cjcModeWika(uchar code)
{
    switch (code) {
    case 0:
        return QStringLiteral("No Cold Junction Compensation");
    case 1:
        return QStringLiteral("CJC with fixed value");
    case 2:
        return QStringLiteral("CJC with internal Pt100");
    case 3:
        return QStringLiteral("CJC with external Pt100");
    default:
        return QStringLiteral("Fault CJC mode defined");
    }
}

// Used just for the notice of sensor family 3; a code above 3 gives the fault text instead of
// failing.
QString cjcModePr5337(uchar code)
{
    switch (code) {
    case 0:
        return QStringLiteral("No Cold Junction Compensation");
    case 1:
        return QStringLiteral("CJC internal ");
    case 2:
        return QStringLiteral("CJC external ");
    case 3:
        return QStringLiteral("Manual CJC value");
    default:
        return QStringLiteral("Fault CJC mode defined");
    }
}

// Code 0 means no compensation, so the kinds start at 1. The cjcType row filled from the same
// argument starts at 0, hence the subtraction there.
QString cjcTypeMaker(uchar code)
{
    switch (code) {
    case 0:
        return QStringLiteral("Нет компенсации ХС");
    case 1:
        return QStringLiteral("Внутренняя КХС ");
    case 2:
        return QStringLiteral("Внешняя КХС ");
    case 3:
        return QStringLiteral("Фиксированное значение");
    default:
        return QStringLiteral("Не определено");
    }
}

// An unknown code gives an empty string, so the notice then shows nothing after its colon; a code
// that was not given is shown as a dash by the caller.
QString flowMedium(uchar code)
{
    switch (code) {
    case 0:
        return QStringLiteral("Вода");
    case 1:
        return QStringLiteral("Газ");
    case 2:
        return QStringLiteral("Пар");
    case 3:
        return QStringLiteral("Кислород");
    default:
        return QString();
    }
}

} // namespace

// Fills the common left column. Editability runs down the high mask byte, one bit per row, from
// 0x80 for the lower range to 0x01 for the QV units.
void TabHartConfiguration::ReadParamUpdate(double lower, double upper, double damping, uchar transfer,
                                           uchar pvUnits, uchar svUnits, uchar tvUnits, uchar qvUnits,
                                           uchar protection, uchar typeHigh, uchar typeLow)
{
    // Taken before the guard, so the flags are fetched on each call, even on one that ends up
    // showing nothing. Flag k belongs to argument k of this method, and the same holds in the
    // other numeric fills.
    const ArgsGiven g = m_shown.given(ReadBackList::Param);
    // Must stay a named local: the entry has to live until the method returns, and a temporary
    // would end on this line.
    PageGuard::Entry entry(m_guard);
    if (!entry || m_family == FamilyNone)
        return;
    ConfigSlots &s = m_slots;
    // A generic device gets 0 and thus only read-only rows. For a page mask of 0xE0F0 the byte is
    // 0xE0: both range ends and the damping can be edited, the transfer function and the units
    // cannot.
    const uchar maskByte = isGeneric(typeHigh, typeLow) ? 0 : uchar(pageMask(typeHigh, typeLow) >> 8);
    const Models m = currentModels();
    showEditD(s.rangeLower, lower, g[0], maskByte & 0x80);
    showEditD(s.rangeUpper, upper, g[1], maskByte & 0x40);
    showEditD(s.damping, damping, g[2], maskByte & 0x20);
    showEditE(s.transferFunction, transfer, g[3], maskByte & 0x10);
    showEditE(s.pvUnits, pvUnits, g[4], maskByte & 0x08);
    showEditE(s.svUnits, svUnits, g[5], maskByte & 0x04);
    showEditE(s.tvUnits, tvUnits, g[6], maskByte & 0x02);
    // The EJA and the 3051C LP have no fourth variable.
    if (m.eja || m.lp3051)
        showEditE(s.qvUnits, 250, true, maskByte & 0x01);
    else
        showEditE(s.qvUnits, qvUnits, g[7], maskByte & 0x01);
    // Shown without touching editability, as no mask bit belongs to this row.
    showGiven(s.writeProtection, protection, g[8]);
    repaintContent();
}

// Fills the static pressure rows. No page mask is used: what can be edited is fixed in the code,
// with the sensor limits and the minimum span shown read-only.
void TabHartConfiguration::ReadParamLeftEJXUpdate(uchar, float upper, float lower, float damping, uchar side,
                                                  uchar gauge, float atmosphere, float upperLimit,
                                                  float lowerLimit, float minimumSpan)
{
    const ArgsGiven g = m_shown.given(ReadBackList::ParamLeftEjx);
    PageGuard::Entry entry(m_guard);
    if (!entry || m_family == FamilyNone)
        return;
    ConfigSlots &s = m_slots;
    // One slot stands for the whole block: the nine rows are filled together or not at all, so a
    // layout must create them as a set.
    if (s.spLowerRange) {
        // Lower is argument 2 and upper is argument 1, so the flag numbers are crossed on purpose;
        // swapping them would tie the wrong flag to each value.
        showEditD(s.spLowerRange, lower, g[2], true);
        showEditD(s.spUpperRange, upper, g[1], true);
        showEditD(s.spLowerSensorLimit, lowerLimit, g[8], false);
        showEditD(s.spUpperSensorLimit, upperLimit, g[7], false);
        showEditD(s.spDamping, damping, g[3], true);
        showEditE(s.spSide, side, g[4], true);
        showEditE(s.spGaugeAbsolute, gauge, g[5], true);
        showEditD(s.spAtmosphericPressure, atmosphere, g[6], true);
        showEditD(s.spMinimumSpan, minimumSpan, g[9], false);
    }
    repaintContent();
}

// Fills the seven recorded extremes, which are read-only for each model.
void TabHartConfiguration::ReadParamRightPikUpdate(float absMin, float absMax, float userMin, float userMax,
                                                   float sensorTempMin, float sensorTempMax,
                                                   float deviceTempMax)
{
    const ArgsGiven g = m_shown.given(ReadBackList::ParamRightPeaks);
    PageGuard::Entry entry(m_guard);
    if (!entry || m_family == FamilyNone)
        return;
    ConfigSlots &s = m_slots;
    // The order of the rows, of the values and of the arguments must be the same, because one
    // index i is used for all three and for the given flags.
    ParameterDouble *rows[7] = {s.peakAbsMin,        s.peakAbsMax,        s.peakUserMin,      s.peakUserMax,
                                s.peakSensorTempMin, s.peakSensorTempMax, s.peakDeviceTempMax};
    const float values[7] = {absMin, absMax, userMin, userMax, sensorTempMin, sensorTempMax, deviceTempMax};
    for (int i = 0; i < 7; ++i)
        showEditD(rows[i], values[i], g[i], false);
    repaintContent();
}

// Fills just the four variable assignments. The device type bytes are arguments 0 and 1, so the
// flags used start at 2.
void TabHartConfiguration::ReadParamRight_Samson373X_3_Update(uchar typeHigh, uchar typeLow, ushort pv,
                                                              uchar sv, uchar tv, uchar qv)
{
    const ArgsGiven g = m_shown.given(ReadBackList::ParamRightSamson);
    PageGuard::Entry entry(m_guard);
    if (!entry || m_family == FamilyNone)
        return;
    ConfigSlots &s = m_slots;
    // The low byte of the page mask, of which this fill reads the upper four bits; 0x80 is the PV
    // row here but the serial number in ReadParamRightUpdate.
    const uchar maskByte = isGeneric(typeHigh, typeLow) ? 0 : uchar(pageMask(typeHigh, typeLow) & 0xFF);
    // Keeps the low byte of the 16-bit code: 0x0103 is shown as 3.
    showEditE(s.pvAssignment, uchar(pv & 0xFF), g[2], maskByte & 0x80);
    showEditE(s.svAssignment, sv, g[3], maskByte & 0x40);
    showEditE(s.tvAssignment, tv, g[4], maskByte & 0x20);
    showEditE(s.qvAssignment, qv, g[5], maskByte & 0x10);
    repaintContent();
}

// Turns 24 raw bytes into the sensor serial text. It writes the same row as ReadParamRightUpdate
// does with its three-byte number, so whichever runs last decides what is seen.
void TabHartConfiguration::ReadParamRightUpdateEJX(uchar a0, uchar a1, uchar a2, uchar a3, uchar a4, uchar a5,
                                                   uchar a6, uchar a7, uchar a8, uchar a9, uchar a10,
                                                   uchar a11, uchar a12, uchar a13, uchar a14, uchar a15,
                                                   uchar a16, uchar a17, uchar a18, uchar a19, uchar a20,
                                                   uchar a21, uchar a22, uchar a23)
{
    const ArgsGiven g = m_shown.given(ReadBackList::ParamRightText);
    PageGuard::Entry entry(m_guard);
    // The serial row is the one thing filled here, so a layout without it ends the call.
    if (!entry || m_family == FamilyNone || !m_slots.sensorSerial)
        return;
    const char raw[24] = {char(a0),  char(a1),  char(a2),  char(a3),  char(a4),  char(a5),
                          char(a6),  char(a7),  char(a8),  char(a9),  char(a10), char(a11),
                          char(a12), char(a13), char(a14), char(a15), char(a16), char(a17),
                          char(a18), char(a19), char(a20), char(a21), char(a22), char(a23)};
    // Built with an explicit length, since the bytes may contain zeros that would otherwise end
    // the array early.
    const QByteArray bytes(raw, 24);
    const Models m = currentModels();
    QString text;
    if (m.tmt82) {
        // This model sends plain Latin-1 characters, not packed ones. The text ends at the first
        // zero byte, or takes all 24 bytes when there is none.
        const int end = bytes.indexOf('\0');
        text = QString::fromLatin1(end < 0 ? bytes : bytes.left(end));
    } else if (m.deltabarS) {
        // Twelve packed bytes: all sixteen characters of the serial.
        text = Tab::packedText(bytes, 12);
    } else if (m.ejx) {
        // Twenty-four packed bytes: all thirty-two characters.
        text = Tab::packedText(bytes, 24);
    } else {
        // Packed text holds four characters in three bytes, so 24 bytes unpack to 32 characters,
        // of which the first 24 are kept.
        text = Tab::packedText(bytes, 24).left(24);
    }
    // For these two models just the first 16 characters are shown and the last eight are blanked.
    // Padding comes first so that positions 16 to 23 exist: an 11-character text grows to 24 and
    // keeps its 11 characters followed by 13 spaces.
    if (m.eja || m.tmt82) {
        if (text.size() < 24)
            text = text.leftJustified(24, QLatin1Char(' '));
        text.replace(16, 8, QString(8, QLatin1Char(' ')));
    }
    // One flag covers the whole text, because the fill treats the 24 bytes as a single value.
    showGiven(m_slots.sensorSerial, text, g[0]);
    repaintContent();
}

// Fills the flow meter's variables and units. The four variable rows take the upper half of the
// mask byte, and the units keep the same bits, 0x08 to 0x01, as in ReadParamUpdate.
void TabHartConfiguration::ReadParamFlowUpdate(uchar pvVar, uchar svVar, uchar tvVar, uchar qvVar,
                                               uchar pvUnits, uchar svUnits, uchar tvUnits, uchar qvUnits,
                                               uchar protection, uchar typeHigh, uchar typeLow)
{
    const ArgsGiven g = m_shown.given(ReadBackList::ParamFlow);
    PageGuard::Entry entry(m_guard);
    if (!entry || m_family == FamilyNone)
        return;
    ConfigSlots &s = m_slots;
    // Taken straight from the page mask with no generic test, unlike in ReadParamUpdate.
    const uchar maskByte = uchar(pageMask(typeHigh, typeLow) >> 8);
    showEditE(s.flowPvVariable, pvVar, g[0], maskByte & 0x80);
    showEditE(s.flowSvVariable, svVar, g[1], maskByte & 0x40);
    showEditE(s.flowTvVariable, tvVar, g[2], maskByte & 0x20);
    showEditE(s.flowQvVariable, qvVar, g[3], maskByte & 0x10);
    showEditE(s.pvUnits, pvUnits, g[4], maskByte & 0x08);
    showEditE(s.svUnits, svUnits, g[5], maskByte & 0x04);
    showEditE(s.tvUnits, tvUnits, g[6], maskByte & 0x02);
    showEditE(s.qvUnits, qvUnits, g[7], maskByte & 0x01);
    showGiven(s.writeProtection, protection, g[8]);
    repaintContent();
}

// Fills the positioner rows. The mask byte covers the eight rows from application to fail-safe;
// the editability of the others is fixed in the code.
void TabHartConfiguration::ReadParamPositionerUpdate(
    uchar typeHigh, uchar typeLow, uchar actualMode, uchar application, uchar display, uchar initMode,
    uchar refTest, uchar pin, uchar failure, float nominal, uchar failSafe, uchar pressureLimit,
    uchar initialised, uchar refDiag, float openTime, float closeTime, uchar initStatus, uchar direction,
    float startCurrent, float endCurrent, float startTravel, float endTravel, uchar characteristic,
    uchar gain, uchar derivative, uchar faultMode, float deadBand, float delay, float zeroLimit)
{
    const ArgsGiven g = m_shown.given(ReadBackList::ParamPositioner);
    PageGuard::Entry entry(m_guard);
    if (!entry || m_family == FamilyNone)
        return;
    ConfigSlots &s = m_slots;
    const uchar maskByte = uchar(pageMask(typeHigh, typeLow) >> 8);
    // Flags start at 2 because the device type bytes are arguments 0 and 1. The mode is editable
    // whatever the mask says.
    showEditE(s.positionerActualMode, actualMode, g[2], true);
    showEditE(s.positionerApplication, application, g[3], maskByte & 0x80);
    showEditE(s.positionerDisplayAdaptation, display, g[4], maskByte & 0x40);
    showEditE(s.positionerInitMode, initMode, g[5], maskByte & 0x20);
    showEditE(s.positionerInitWithRefTest, refTest, g[6], maskByte & 0x10);
    showEditE(s.positionerPinPosition, pin, g[7], maskByte & 0x08);
    showEditE(s.positionerFailureMode, failure, g[8], maskByte & 0x04);
    showEditD(s.positionerNominalRange, nominal, g[9], maskByte & 0x02);
    showEditE(s.positionerFailSafe, failSafe, g[10], maskByte & 0x01);
    showEditE(s.positionerPressureLimit, pressureLimit, g[11], true);
    // From here to the initialisation status the rows are results reported by the device, so they
    // are read-only.
    showEditE(s.positionerInitialised, initialised, g[12], false);
    showEditE(s.positionerRefPointDiag, refDiag, g[13], false);
    showEditD(s.positionerMinOpenTime, openTime, g[14], false);
    showEditD(s.positionerMinCloseTime, closeTime, g[15], false);
    showEditE(s.positionerInitStatus, initStatus, g[16], false);
    showEditE(s.positionerDirection, direction, g[17], true);
    showEditD(s.positionerStartCurrent, startCurrent, g[18], true);
    showEditD(s.positionerEndCurrent, endCurrent, g[19], true);
    showEditD(s.positionerStartTravel, startTravel, g[20], true);
    showEditD(s.positionerEndTravel, endTravel, g[21], true);
    showEditE(s.positionerCharacteristic, characteristic, g[22], false);
    // The gain arrives as a whole-number byte but is shown in a numeric row, so it widens to
    // double instead of being looked up as a code.
    showEditD(s.positionerProportionalGain, gain, g[23], false);
    showEditE(s.positionerDerivativeGain, derivative, g[24], false);
    showEditE(s.positionerFaultMode, faultMode, g[25], true);
    showEditD(s.positionerDeadBand, deadBand, g[26], true);
    showEditD(s.positionerDelayTime, delay, g[27], true);
    showEditD(s.positionerZeroLimit, zeroLimit, g[28], true);
    repaintContent();
}

// Fills the right-hand column. sensorFamily decides the sensor type list, its handler, the notice
// and what the reused arguments mean; the model flags then decide the later blocks. For family 7,
// for example, rc0 and a14 are temperature limits and a28 to a31 are characters. Later blocks may
// write a row again, and the last write stands, so their order matters.
void TabHartConfiguration::ReadParamRightUpdate(
    uchar serial0, uchar serial1, uchar serial2, double upperLimit, double lowerLimit, double minimumSpan,
    uchar sensorTypeCode, uchar connection, double lineResistance644, uchar typeHigh, uchar typeLow,
    float rc0, uchar sensorFamily, uchar a13, float a14, float a15, uchar a16, uchar a17, float a18,
    float a19, float a20, float a21, float a22, float a23, float a24, float a25, ushort a26, uchar a27,
    uchar a28, uchar a29, uchar a30, uchar a31, uchar a32, uchar a33, uchar a34)
{
    // Arguments are numbered as they come: a13 is argument 13.
    const ArgsGiven g = m_shown.given(ReadBackList::ParamRight);
    PageGuard::Entry entry(m_guard);
    if (!entry || m_family == FamilyNone)
        return;
    using namespace HartDictionary;
    using Self = TabHartConfiguration;
    ConfigSlots &s = m_slots;
    const Models m = currentModels();
    // The low byte, used from 0x80 for the serial number down to 0x01 for Rc0; 0 for a generic
    // device.
    const uchar maskByte = isGeneric(typeHigh, typeLow) ? 0 : uchar(pageMask(typeHigh, typeLow) & 0xFF);
    // Passed together with a true flag for rows that are deliberately shown without a number.
    const double nan = std::nan("");
    // The parameter behind the sensor type field, or null when the field is gone or holds another
    // kind. The type test has to precede the static_cast, which checks nothing itself.
    auto P = [this]() -> ParameterEnum * {
        if (!m_sensorTypeField)
            return nullptr;
        HParameter *p = m_sensorTypeField->parameter();
        return p && p->type() == HParameter::TypeEnum ? static_cast<ParameterEnum *>(p) : nullptr;
    };
    // The same lookup for the PV assignment field, whose list several families replace.
    auto Q = [this]() -> ParameterEnum * {
        if (!m_pvAssignmentField)
            return nullptr;
        HParameter *p = m_pvAssignmentField->parameter();
        return p && p->type() == HParameter::TypeEnum ? static_cast<ParameterEnum *>(p) : nullptr;
    };

    // Step 1: eight fields marked from the low mask byte.
    if (s.sensorSerial) {
        // Three bytes, highest first: 1, 2, 3 give 65536 + 512 + 3 = 66051. The flag of the first
        // byte stands for all three.
        showGiven(s.sensorSerial, QString::number((uint(serial0) << 16) | (uint(serial1) << 8) | serial2),
                  g[0]);
        mark(s.sensorSerial, maskByte & 0x80);
    }
    // The upper limit is argument 3 and the lower one argument 4, the reverse of the order shown.
    showEditD(s.sensorLowerLimit, lowerLimit, g[4], maskByte & 0x40);
    showEditD(s.sensorUpperLimit, upperLimit, g[3], maskByte & 0x20);
    showEditD(s.minimumSpan, minimumSpan, g[5], maskByte & 0x10);

    // Step 2: the sensor type, its list and its handler.
    rebindSensorType(nullptr);
    // A null list leaves the row's present items alone, and a null handler leaves the field
    // without one. Families 6 and 12 to 14 use both; 4, 7 and 11 bring a list but no handler.
    const QList<EnumItem> *list = nullptr;
    void (Self::*handler)() = nullptr;
    // Starting values that just families 11 to 14 replace; code and flag must change together, or
    // the row would show one argument with the flag of another.
    uchar code = sensorTypeCode;
    bool codeGiven = g[6];
    switch (sensorFamily) {
    case 1:
        list = &sensorTypePr5335;
        handler = &Self::onFldSensorTypeChanged_pr5335;
        break;
    case 2:
        list = &sensorTypeWikaT32;
        handler = &Self::onFldSensorTypeChanged_wika_t32;
        break;
    case 3:
        list = &sensorTypePr5337;
        handler = &Self::onFldSensorTypeChanged_pr5337;
        break;
    case 4:
        list = &flowMeterTypeList;
        break;
    case 5:
        // Family 5 covers several models, so the model flags choose among them. The last branch
        // serves any model that is neither of the first two.
        if (m.veya) {
            list = &sensorTypeVeya;
            handler = &Self::onFldSensorTypeChanged_veyatm2ex;
            if (ParameterEnum *q = Q())
                q->setItems(&dualSensorAssignmentPvVeya);
        } else if (m.sk612vt) {
            list = &sensorTypeSk612vt;
            handler = &Self::onFldSensorTypeChanged_sk612vt;
            if (ParameterEnum *q = Q())
                q->setItems(&sensorQuantityList);
        } else {
            list = &sensorTypePx612m3h;
            handler = &Self::onFldSensorTypeChanged_px612m3h;
            if (ParameterEnum *q = Q())
                q->setItems(&dualSensorAssignmentPv);
        }
        break;
    case 6:
        if (ParameterEnum *q = Q())
            q->setItems(&variableAssignmentListD);
        break;
    case 7:
        list = &sensorPrincipleList;
        break;
    case 9:
        list = &sensorTypeRosemount644;
        handler = &Self::onFldSensorTypeChanged_rosemount644;
        break;
    case 10:
        list = &sensorTypeTmt82;
        handler = &Self::onFldSensorTypeChanged_endressTMT82;
        break;
    case 11:
        // The sensor type row is fixed at code 24 and counts as given; the code that was read goes
        // to the module type row instead.
        list = &sensorTypeList;
        code = 24;
        codeGiven = true;
        showEditE(s.moduleType, sensorTypeCode, g[6], false);
        break;
    case 12:
    case 13:
    case 14:
        // These families carry the sensor type in argument 13, so its own flag is used with it.
        code = a13;
        codeGiven = g[13];
        break;
    default:
        list = &sensorTypeList;
        handler = &Self::onFldSensorTypeChanged;
        break;
    }
    // The items go in before the code, because an enum code is only meaningful against the list it
    // belongs to.
    if (ParameterEnum *p = P()) {
        if (list)
            p->setItems(list);
        showEditE(p, code, codeGiven, maskByte & 0x08);
    }
    // Bound after the value is in place, so the handler answers to later changes and not to this
    // fill.
    rebindSensorType(handler);

    // Step 3: the notice under the sensor header.
    if (m_noticeLabel) {
        // A text chosen by a code the device did not give is no text.
        auto byCode = [&](QString (*text)(uchar)) { return g[13] ? text(a13) : QStringLiteral("-"); };
        QString notice;
        switch (sensorFamily) {
        case 1:
            notice = QStringLiteral(
                " Для Pr5335 предусмотрены пока только режимы:\n RTD Single 2,3,4 проводные и TC "
                "Pt ext\nсм.HART Spec160.4");
            break;
        case 2:
            notice = QStringLiteral(
                         " Для WIKA T32 предусмотрены пока только режимы:\n RTD и TC Single Sensor1  "
                         "2,3,4 проводные\n Ptx_x value =1000, POTx value= 100,\nOffset Sensor1 and 2 = "
                         "0;") +
                     QStringLiteral(" CJC = ") + byCode(cjcModeWika);
            break;
        case 3:
            notice =
                QStringLiteral(" Для Pr5337 предусмотрены пока только режимы:\n RTD Single Sensor1  2,3,4 "
                               "проводные ,\nResistance  2,3,4 проводные, Voltage 2-проводной ,\n") +
                QStringLiteral(" CJC = ") + byCode(cjcModePr5337);
            break;
        case 4:
            // Arguments 14 and 15 are the nominal and the inner diameter here; one that was not
            // given is passed as NaN, which number() prints as a dash.
            notice = QStringLiteral(" Расходомер для среды :") + byCode(flowMedium) +
                     QStringLiteral(" ,\n Ду = ") + number(g[14] ? a14 : NAN) +
                     QStringLiteral(" Внутренний диаметр=  ") + number(g[15] ? a15 : NAN);
            break;
        case 5:
            notice = QStringLiteral(" Тип Компенсации ХС=") + byCode(cjcTypeMaker) +
                     QStringLiteral(" Температура ХС=") + number(g[15] ? a15 : NAN) +
                     QStringLiteral("Град.С\n");
            break;
        default:
            break;
        }
        // Set even when empty, so that a notice from a previously read device disappears.
        m_noticeLabel->setText(notice);
        if (!notice.isEmpty()) {
            m_noticeLabel->setCyanText();
            m_noticeLabel->setFont(UiFonts::instance()[5]);
        }
    }
    // For family 7 the connection argument is a sensor code, which is why the wiring row is left
    // alone below.
    if (sensorFamily == 7)
        showEditE(s.davSensorCode, connection, g[7], false);

    // Step 1 continued: wiring, line resistance and Rc0 (bits 0x04 to 0x01).
    if (sensorFamily == 4) {
        // Used as a yes or no here: any nonzero value selects entry 1.
        showEditE(s.wiring, connection != 0 ? 1 : 0, g[7], maskByte & 0x04);
    } else if (sensorFamily == 7) {
        showEditD(s.davMinTemperature, rc0, g[11], false);
    } else {
        // Wire count to list position: 2 gives 0, 3 gives 1, and anything else, 4 included, gives
        // 2. The TMT82 block below relies on 0 meaning two wires.
        showEditE(s.wiring, connection == 2 ? 0 : connection == 3 ? 1 : 2, g[7], maskByte & 0x04);
    }
    if (sensorFamily == 7) {
        showEditD(s.davMaxTemperature, a14, g[14], false);
    } else if (sensorFamily == 9 || sensorFamily == 4 || sensorFamily == 1 || sensorFamily == 3) {
        // The line resistance the Rosemount 644, Pretop 5335 and PR 5337 read (the
        // argument after the model values is not filled for them); a flow meter's
        // damping, which this row shows and the write sends back.
        showEditD(s.lineResistance, lineResistance644, g[8], maskByte & 0x02);
    } else if (sensorFamily == 12) {
        // The row shows no number, but its editability still follows the mask.
        showEditD(s.lineResistance, nan, true, maskByte & 0x02);
    } else if (sensorFamily == 13) {
        // Same empty value, but editability is left as it was.
        showGiven(s.lineResistance, nan, true);
    } else {
        showEditD(s.lineResistance, a18, g[18], maskByte & 0x02);
    }
    if (sensorFamily == 7) {
        if (s.davAccuracyClass) {
            // The text ends at its first zero byte: four zeros are no class at all.
            const char chars[4] = {char(a28), char(a29), char(a30), char(a31)};
            // The array has no terminator, so the length is capped at four: 'A', 'B', 0, 0 gives
            // "AB", and four nonzero bytes give four characters. The flag of the first byte stands
            // for all.
            showGiven(s.davAccuracyClass, QString::fromLatin1(chars, int(qstrnlen(chars, 4))), g[28]);
            s.davAccuracyClass->setEditable(false);
        }
        // The accuracy class ends the DAV's fields: Rc0 keeps its value.
    } else if (sensorFamily == 12 || sensorFamily == 14) {
        showEditD(s.rc0, nan, true, maskByte & 0x01);
    } else if (sensorFamily == 13) {
        showGiven(s.rc0, nan, true);
    } else {
        showEditD(s.rc0, rc0, g[11], maskByte & 0x01);
    }

    // Step 4: model blocks.
    const float values[8] = {a18, a19, a20, a21, a22, a23, a24, a25};
    auto value = [&](ParameterDouble *p, int k, bool editable) {
        showEditD(p, values[k], g[18 + k], editable);
    };
    // The PV code is argument 17, the other three 32 to 34.
    auto assign = [&](ParameterEnum *p, int k, uchar code, bool editable) {
        // For k = 2 this takes g[33].
        showEditE(p, code, g[k == 0 ? 17 : 31 + k], editable);
    };
    // Block of the maker's families. Rows are written in bulk, whichever of these models is
    // connected, and the model tests further down replace or add to them.
    if (sensorFamily >= 5 && sensorFamily <= 7) {
        if (m.dav30m) {
            if (ParameterEnum *q = Q())
                q->setItems(&variableAssignmentListD);
            // This code runs on each read, so Qt::UniqueConnection is needed: without it the slot
            // would be connected once more per read and run several times for one change.
            if (m_pvAssignmentField)
                connect(m_pvAssignmentField, &ParameterField::signalChanged, this,
                        &Self::onFldPVSensorTypeChanged_dav30, Qt::UniqueConnection);
        }
        assign(s.pvAssignment, 0, a17, !m.dav20h);
        const bool wiresEditable = !m.sk612vt;
        // Only two codes are mapped, 1 to entry 0 and 0xF0 to entry 1. Another given code leaves
        // the row's value as it was, while a code not given clears it.
        if (s.sensorConnection) {
            if (!g[16])
                s.sensorConnection->clearValue();
            else if (a16 == 1)
                s.sensorConnection->setValue(0);
            else if (a16 == 0xF0)
                s.sensorConnection->setValue(1);
            s.sensorConnection->setEditable(wiresEditable);
        }
        showEditD(s.cjcTemperature, a15, g[15], wiresEditable);
        // Argument 13 counts from 1 for this row: 1 selects code 0 and 3 selects code 2. An
        // argument of 0 wraps round to 255.
        showEditE(s.cjcType, uchar(a13 - 1), g[13], wiresEditable);
        value(s.wireR1, 1, wiresEditable);
        value(s.wireR2, 2, wiresEditable);
        value(s.wireCjc, 3, wiresEditable);
        value(s.cvdR0, 4, true);
        value(s.cvdA, 5, true);
        value(s.cvdB, 6, true);
        value(s.cvdC, 7, true);
        // Swaps the two bytes: 0x1234 is shown as 0x3412. The operands are promoted to int, so the
        // cast to ushort is what drops the bits shifted above the sixteenth.
        showGiven(s.crc, int(ushort((a26 >> 8) | (a26 << 8))), g[26]);
        mark(s.crc, false);
        showEditE(s.safetyProfile, a27, g[27], true);
        showEditE(s.inputBreakDiagnostics, a28, g[28], true);
        showEditE(s.inputResistanceDiagnostics, a29, g[29], true);
        showEditE(s.outputDiagnostics, a30, g[30], true);
        showEditE(s.adcRate, a31, g[31], true);
        // Stays null for a model not named below, and then the three lists keep their items.
        const QList<EnumItem> *others = nullptr;
        if (m.px612m3h)
            others = &dualSensorAssignmentSv;
        else if (m.veya)
            others = &dualSensorAssignmentSvVeya;
        else if (m.sk612vt)
            others = &sensorQuantityListB;
        else if (m.dav30m)
            others = &variableAssignmentDav30m;
        else if (m.dav20h || m.dav10h || m.dav10sh)
            others = &variableAssignmentListA;
        if (others) {
            // SV, TV and QV share one list, set before their codes are assigned below. The null
            // test is needed because setItems is called on the slot itself.
            for (ParameterEnum *p : {s.svAssignment, s.tvAssignment, s.qvAssignment}) {
                if (p)
                    p->setItems(others);
            }
        }
        assign(s.svAssignment, 1, a32, !m.dav20h);
        assign(s.tvAssignment, 2, a33, !m.dav20h);
        assign(s.qvAssignment, 3, a34, !m.dav20h);
        if (m.dav30m) {
            // Rows in the order of arguments 18 to 24: the flow cutoff at index 3, for example,
            // takes a21. Reordering the array would put values under the wrong captions.
            ParameterDouble *rows[7] = {s.flowUpperValue,   s.levelUpperValue, s.levelLowerValue,
                                        s.flowCutoff,       s.flowHysteresis,  s.pressureAtMinimum,
                                        s.pressureAtMaximum};
            for (int k = 0; k < 7; ++k)
                value(rows[k], k, true);
        } else if (m.dav20h || m.dav10sh) {
            value(s.davPressureOffset, 7, true);
            // The polarity row reads argument 13, and it can be edited just when the connection
            // code is 2.
            if (m.dav20h)
                showEditE(s.davChamberPolarity, a13, g[13], connection == 2);
        }
    }
    auto assignAll = [&](bool editable) {
        assign(s.pvAssignment, 0, a17, editable);
        assign(s.svAssignment, 1, a32, editable);
        assign(s.tvAssignment, 2, a33, editable);
        assign(s.qvAssignment, 3, a34, editable);
    };
    // All four assignments show argument 17, with k = 0 so that its flag is used too. This has to
    // follow the block above, which may have put arguments 32 to 34 in three of them.
    if (m.dav10h) {
        for (ParameterEnum *p : {s.pvAssignment, s.svAssignment, s.tvAssignment, s.qvAssignment})
            assign(p, 0, a17, false);
    }
    if (m.ejx || m.eja) {
        assignAll(false);
        if (m.eja) {
            showEditD(s.lowCutoffPoint, a14, g[14], true);
            // Only the value is set; the row's editability stays as it was.
            showGiven(s.lowCutoffMode, a13, g[13]);
        }
    }
    if (m.rosemount644) {
        // The list comes before assignAll, so that the PV code is shown against this model's own
        // items.
        if (ParameterEnum *q = Q())
            q->setItems(&variableAssignmentRosemount644);
        assignAll(false);
        value(s.cvdR0, 4, false);
        value(s.cvdA, 5, false);
        value(s.cvdB, 6, false);
        value(s.cvdC, 7, false);
        // Argument 27 packs three options under one flag: bit 0x01 the second sensor, 0x04 hot
        // backup, 0x10 degradation. A value of 0x05 shows the first two as 1 and the third as 0.
        showEditE(s.secondSensorOption, (a27 & 0x01) ? 1 : 0, g[27], false);
        showEditE(s.hotBackupOption, (a27 & 0x04) ? 1 : 0, g[27], false);
        showEditE(s.degradationOption, (a27 & 0x10) ? 1 : 0, g[27], false);
        // Any nonzero code counts as entry 1.
        showEditE(s.openSensorResponse, a28 == 0 ? 0 : 1, g[28], true);
        showEditE(s.mainsFilter, a29, g[29], true);
        value(s.noiseFilterThreshold, 3, true);
        // Only locked: no argument supplies a value for this row.
        mark(s.alarmSwitchPosition, false);
        // The alarm and saturation levels are scattered: high alarm a15, low alarm a19, high
        // saturation a20, low saturation a14. All are read-only.
        showEditD(s.alarmHighValue, a15, g[15], false);
        value(s.alarmLowValue, 1, false);
        value(s.saturationHighValue, 2, false);
        showEditD(s.saturationLowValue, a14, g[14], false);
        // A constant, marked as given, not something read from the device.
        showEditE(s.alarmSaturationType, 0, true, false);
    }
    if (m.tmt82) {
        if (ParameterEnum *q = Q())
            q->setItems(&variableAssignmentSensor1);
        assignAll(false);
        showEditD(s.sensorOffset, a14, g[14], true);
        // Editable only while the wiring row shows entry 0, which is two wires. The row was filled
        // from the connection argument earlier, so this line must stay after that step.
        showEditD(s.twoWireCompensation, a15, g[15], s.wiring && s.wiring->value() == 0);
        showEditE(s.cjcCompensation, a13, g[13], true);
        value(s.fixedCjcValue, 3, true);
    }
    if (m.deltabarS || m.lp3051)
        assignAll(false);
    if (m.sitrans) {
        // Argument 17 feeds two rows: a read-only one for the measured quantity and the editable
        // PV assignment.
        showEditE(s.sitransMeasuredQuantity, a17, g[17], false);
        assign(s.pvAssignment, 0, a17, true);
        assign(s.svAssignment, 1, a32, true);
        // Codes 0 to 3 pass through and anything higher becomes 255, so 4 and 250 end up the same;
        // the QV line does likewise.
        assign(s.tvAssignment, 2, a33 <= 3 ? a33 : uchar(255), true);
        assign(s.qvAssignment, 3, a34 <= 3 ? a34 : uchar(255), true);
    }
    repaintContent();
}

} // namespace NavuHart
