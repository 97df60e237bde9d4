// The configuration page filled from the engine's record after a read.

#include "hart/data/HartDictionary.h"
#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartHandler.h"
#include "hart/pages/ShownGiven.h"
#include "hart/pages/TabConfiguration.h"
#include "hart/ui/kit/KitWidgets.h"
#include "hart/ui/kit/ParameterField.h"
#include "hart/ui/kit/UiStyle.h"

#include <cmath>

namespace NavuHart {

namespace {

// Null-safe setters: a slot the family does not create is skipped.
void setD(ParameterDouble *p, double v)
{
    if (p)
        p->setValue(v);
}
void setE(ParameterEnum *p, uchar code)
{
    if (p)
        p->setValue(code);
}
void mark(HParameter *p, bool editable)
{
    if (p)
        p->setEditable(editable);
}
void setEditD(ParameterDouble *p, double v, bool editable)
{
    setD(p, v);
    mark(p, editable);
}
void setEditE(ParameterEnum *p, uchar code, bool editable)
{
    setE(p, code);
    mark(p, editable);
}

bool isGeneric(uchar high, uchar low)
{
    const HartHandler *engine = HartHandler::instance();
    return !engine || engine->isGenericDevice(high, low);
}

QString number(double v)
{
    return QString::number(v, 'g', 6);
}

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

void TabHartConfiguration::ReadParamUpdate(double lower, double upper, double damping, uchar transfer,
                                           uchar pvUnits, uchar svUnits, uchar tvUnits, uchar qvUnits,
                                           uchar protection, uchar typeHigh, uchar typeLow)
{
    PageGuard::Entry entry(m_guard);
    if (!entry || m_family == FamilyNone)
        return;
    ConfigSlots &s = m_slots;
    const uchar maskByte = isGeneric(typeHigh, typeLow) ? 0 : uchar(pageMask(typeHigh, typeLow) >> 8);
    const Models m = currentModels();
    setEditD(s.rangeLower, lower, maskByte & 0x80);
    setEditD(s.rangeUpper, upper, maskByte & 0x40);
    setEditD(s.damping, damping, maskByte & 0x20);
    showGiven(s.transferFunction, transfer, RECORD_FIELD(transferFunction));
    mark(s.transferFunction, maskByte & 0x10);
    setEditE(s.pvUnits, pvUnits, maskByte & 0x08);
    setEditE(s.svUnits, svUnits, maskByte & 0x04);
    setEditE(s.tvUnits, tvUnits, maskByte & 0x02);
    setEditE(s.qvUnits, (m.eja || m.lp3051) ? uchar(250) : qvUnits, maskByte & 0x01);
    setE(s.writeProtection, protection);
    repaintContent();
}

void TabHartConfiguration::ReadParamLeftEJXUpdate(uchar, float upper, float lower, float damping, uchar side,
                                                  uchar gauge, float atmosphere, float upperLimit,
                                                  float lowerLimit, float minimumSpan)
{
    PageGuard::Entry entry(m_guard);
    if (!entry || m_family == FamilyNone)
        return;
    ConfigSlots &s = m_slots;
    if (s.spLowerRange) {
        setEditD(s.spLowerRange, lower, true);
        setEditD(s.spUpperRange, upper, true);
        setEditD(s.spLowerSensorLimit, lowerLimit, false);
        setEditD(s.spUpperSensorLimit, upperLimit, false);
        setEditD(s.spDamping, damping, true);
        setEditE(s.spSide, side, true);
        setEditE(s.spGaugeAbsolute, gauge, true);
        setEditD(s.spAtmosphericPressure, atmosphere, true);
        setEditD(s.spMinimumSpan, minimumSpan, false);
    }
    repaintContent();
}

void TabHartConfiguration::ReadParamRightPikUpdate(float absMin, float absMax, float userMin, float userMax,
                                                   float sensorTempMin, float sensorTempMax,
                                                   float deviceTempMax)
{
    PageGuard::Entry entry(m_guard);
    if (!entry || m_family == FamilyNone)
        return;
    ConfigSlots &s = m_slots;
    setEditD(s.peakAbsMin, absMin, false);
    setEditD(s.peakAbsMax, absMax, false);
    setEditD(s.peakUserMin, userMin, false);
    setEditD(s.peakUserMax, userMax, false);
    setEditD(s.peakSensorTempMin, sensorTempMin, false);
    setEditD(s.peakSensorTempMax, sensorTempMax, false);
    setEditD(s.peakDeviceTempMax, deviceTempMax, false);
    repaintContent();
}

void TabHartConfiguration::ReadParamRight_Samson373X_3_Update(uchar typeHigh, uchar typeLow, ushort pv,
                                                              uchar sv, uchar tv, uchar qv)
{
    PageGuard::Entry entry(m_guard);
    if (!entry || m_family == FamilyNone)
        return;
    ConfigSlots &s = m_slots;
    const uchar maskByte = isGeneric(typeHigh, typeLow) ? 0 : uchar(pageMask(typeHigh, typeLow) & 0xFF);
    setEditE(s.pvAssignment, uchar(pv & 0xFF), maskByte & 0x80);
    setEditE(s.svAssignment, sv, maskByte & 0x40);
    setEditE(s.tvAssignment, tv, maskByte & 0x20);
    setEditE(s.qvAssignment, qv, maskByte & 0x10);
    repaintContent();
}

void TabHartConfiguration::ReadParamRightUpdateEJX(uchar a0, uchar a1, uchar a2, uchar a3, uchar a4, uchar a5,
                                                   uchar a6, uchar a7, uchar a8, uchar a9, uchar a10,
                                                   uchar a11, uchar a12, uchar a13, uchar a14, uchar a15,
                                                   uchar a16, uchar a17, uchar a18, uchar a19, uchar a20,
                                                   uchar a21, uchar a22, uchar a23)
{
    PageGuard::Entry entry(m_guard);
    if (!entry || m_family == FamilyNone || !m_slots.sensorSerial)
        return;
    const char raw[24] = {char(a0),  char(a1),  char(a2),  char(a3),  char(a4),  char(a5),
                          char(a6),  char(a7),  char(a8),  char(a9),  char(a10), char(a11),
                          char(a12), char(a13), char(a14), char(a15), char(a16), char(a17),
                          char(a18), char(a19), char(a20), char(a21), char(a22), char(a23)};
    const QByteArray bytes(raw, 24);
    const Models m = currentModels();
    QString text;
    if (m.tmt82) {
        const int end = bytes.indexOf('\0');
        text = QString::fromLatin1(end < 0 ? bytes : bytes.left(end));
    } else if (m.deltabarS) {
        // Twelve packed bytes: all sixteen characters of the serial.
        text = Tab::packedText(bytes, 12);
    } else if (m.ejx) {
        // Twenty-four packed bytes: all thirty-two characters.
        text = Tab::packedText(bytes, 24);
    } else {
        text = Tab::packedText(bytes, 24).left(24);
    }
    if (m.eja || m.tmt82) {
        if (text.size() < 24)
            text = text.leftJustified(24, QLatin1Char(' '));
        text.replace(16, 8, QString(8, QLatin1Char(' ')));
    }
    m_slots.sensorSerial->setValue(text);
    repaintContent();
}

void TabHartConfiguration::ReadParamFlowUpdate(uchar pvVar, uchar svVar, uchar tvVar, uchar qvVar,
                                               uchar pvUnits, uchar svUnits, uchar tvUnits, uchar qvUnits,
                                               uchar protection, uchar typeHigh, uchar typeLow)
{
    PageGuard::Entry entry(m_guard);
    if (!entry || m_family == FamilyNone)
        return;
    ConfigSlots &s = m_slots;
    const uchar maskByte = uchar(pageMask(typeHigh, typeLow) >> 8);
    setEditE(s.flowPvVariable, pvVar, maskByte & 0x80);
    setEditE(s.flowSvVariable, svVar, maskByte & 0x40);
    setEditE(s.flowTvVariable, tvVar, maskByte & 0x20);
    setEditE(s.flowQvVariable, qvVar, maskByte & 0x10);
    setEditE(s.pvUnits, pvUnits, maskByte & 0x08);
    setEditE(s.svUnits, svUnits, maskByte & 0x04);
    setEditE(s.tvUnits, tvUnits, maskByte & 0x02);
    setEditE(s.qvUnits, qvUnits, maskByte & 0x01);
    setE(s.writeProtection, protection);
    repaintContent();
}

void TabHartConfiguration::ReadParamPositionerUpdate(
    uchar typeHigh, uchar typeLow, uchar actualMode, uchar application, uchar display, uchar initMode,
    uchar refTest, uchar pin, uchar failure, float nominal, uchar failSafe, uchar pressureLimit,
    uchar initialised, uchar refDiag, float openTime, float closeTime, uchar initStatus, uchar direction,
    float startCurrent, float endCurrent, float startTravel, float endTravel, uchar characteristic,
    uchar gain, uchar derivative, uchar faultMode, float deadBand, float delay, float zeroLimit)
{
    PageGuard::Entry entry(m_guard);
    if (!entry || m_family == FamilyNone)
        return;
    ConfigSlots &s = m_slots;
    const uchar maskByte = uchar(pageMask(typeHigh, typeLow) >> 8);
    setEditE(s.positionerActualMode, actualMode, true);
    setEditE(s.positionerApplication, application, maskByte & 0x80);
    setEditE(s.positionerDisplayAdaptation, display, maskByte & 0x40);
    setEditE(s.positionerInitMode, initMode, maskByte & 0x20);
    setEditE(s.positionerInitWithRefTest, refTest, maskByte & 0x10);
    setEditE(s.positionerPinPosition, pin, maskByte & 0x08);
    setEditE(s.positionerFailureMode, failure, maskByte & 0x04);
    setEditD(s.positionerNominalRange, nominal, maskByte & 0x02);
    setEditE(s.positionerFailSafe, failSafe, maskByte & 0x01);
    setEditE(s.positionerPressureLimit, pressureLimit, true);
    setEditE(s.positionerInitialised, initialised, false);
    setEditE(s.positionerRefPointDiag, refDiag, false);
    setEditD(s.positionerMinOpenTime, openTime, false);
    setEditD(s.positionerMinCloseTime, closeTime, false);
    setEditE(s.positionerInitStatus, initStatus, false);
    setEditE(s.positionerDirection, direction, true);
    setEditD(s.positionerStartCurrent, startCurrent, true);
    setEditD(s.positionerEndCurrent, endCurrent, true);
    setEditD(s.positionerStartTravel, startTravel, true);
    setEditD(s.positionerEndTravel, endTravel, true);
    setEditE(s.positionerCharacteristic, characteristic, false);
    setEditD(s.positionerProportionalGain, gain, false);
    setEditE(s.positionerDerivativeGain, derivative, false);
    setEditE(s.positionerFaultMode, faultMode, true);
    setEditD(s.positionerDeadBand, deadBand, true);
    setEditD(s.positionerDelayTime, delay, true);
    setEditD(s.positionerZeroLimit, zeroLimit, true);
    repaintContent();
}

void TabHartConfiguration::ReadParamRightUpdate(
    uchar serial0, uchar serial1, uchar serial2, double upperLimit, double lowerLimit, double minimumSpan,
    uchar sensorTypeCode, uchar connection, double lineResistance644, uchar typeHigh, uchar typeLow,
    float rc0, uchar sensorFamily, uchar a13, float a14, float a15, uchar a16, uchar a17, float a18,
    float a19, float a20, float a21, float a22, float a23, float a24, float a25, ushort a26, uchar a27,
    uchar a28, uchar a29, uchar a30, uchar a31, uchar a32, uchar a33, uchar a34)
{
    PageGuard::Entry entry(m_guard);
    if (!entry || m_family == FamilyNone)
        return;
    using namespace HartDictionary;
    using Self = TabHartConfiguration;
    ConfigSlots &s = m_slots;
    const Models m = currentModels();
    const uchar maskByte = isGeneric(typeHigh, typeLow) ? 0 : uchar(pageMask(typeHigh, typeLow) & 0xFF);
    const double nan = std::nan("");
    auto P = [this]() -> ParameterEnum * {
        if (!m_sensorTypeField)
            return nullptr;
        HParameter *p = m_sensorTypeField->parameter();
        return p && p->type() == HParameter::TypeEnum ? static_cast<ParameterEnum *>(p) : nullptr;
    };
    auto Q = [this]() -> ParameterEnum * {
        if (!m_pvAssignmentField)
            return nullptr;
        HParameter *p = m_pvAssignmentField->parameter();
        return p && p->type() == HParameter::TypeEnum ? static_cast<ParameterEnum *>(p) : nullptr;
    };

    // Step 1: eight fields marked from the low mask byte.
    if (s.sensorSerial) {
        s.sensorSerial->setValue(QString::number((uint(serial0) << 16) | (uint(serial1) << 8) | serial2));
        mark(s.sensorSerial, maskByte & 0x80);
    }
    setEditD(s.sensorLowerLimit, lowerLimit, maskByte & 0x40);
    setEditD(s.sensorUpperLimit, upperLimit, maskByte & 0x20);
    setEditD(s.minimumSpan, minimumSpan, maskByte & 0x10);

    // Step 2: the sensor type, its list and its handler.
    rebindSensorType(nullptr);
    const QList<EnumItem> *list = nullptr;
    void (Self::*handler)() = nullptr;
    uchar code = sensorTypeCode;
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
        list = &sensorTypeList;
        code = 24;
        setEditE(s.moduleType, sensorTypeCode, false);
        break;
    case 12:
    case 13:
    case 14:
        code = a13;
        break;
    default:
        list = &sensorTypeList;
        handler = &Self::onFldSensorTypeChanged;
        break;
    }
    if (ParameterEnum *p = P()) {
        if (list)
            p->setItems(list);
        p->setValue(code);
        p->setEditable(maskByte & 0x08);
        if (sensorFamily == 4 && !fieldGiven(RECORD_FIELD(flowConfig.head[0])))
            p->clearValue();
    }
    rebindSensorType(handler);

    // Step 3: the notice under the sensor header.
    if (m_noticeLabel) {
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
                     QStringLiteral(" CJC = ") + cjcModeWika(a13);
            break;
        case 3:
            notice =
                QStringLiteral(" Для Pr5337 предусмотрены пока только режимы:\n RTD Single Sensor1  2,3,4 "
                               "проводные ,\nResistance  2,3,4 проводные, Voltage 2-проводной ,\n") +
                QStringLiteral(" CJC = ") + cjcModePr5337(a13);
            break;
        case 4:
            notice = QStringLiteral(" Расходомер для среды :") + flowMedium(a13) +
                     QStringLiteral(" ,\n Ду = ") + number(a14) + QStringLiteral(" Внутренний диаметр=  ") +
                     number(a15);
            break;
        case 5:
            notice = QStringLiteral(" Тип Компенсации ХС=") + cjcTypeMaker(a13) +
                     QStringLiteral(" Температура ХС=") + number(a15) + QStringLiteral("Град.С\n");
            break;
        default:
            break;
        }
        m_noticeLabel->setText(notice);
        if (!notice.isEmpty()) {
            m_noticeLabel->setCyanText();
            m_noticeLabel->setFont(UiFonts::instance()[5]);
        }
    }
    if (sensorFamily == 7)
        setEditE(s.davSensorCode, connection, false);

    // Step 1 continued: wiring, line resistance and Rc0 (bits 0x04 to 0x01).
    if (sensorFamily == 4) {
        setEditE(s.wiring, connection != 0 ? 1 : 0, maskByte & 0x04);
    } else if (sensorFamily == 7) {
        setEditD(s.davMinTemperature, rc0, false);
    } else {
        setEditE(s.wiring, connection == 2 ? 0 : connection == 3 ? 1 : 2, maskByte & 0x04);
    }
    if (sensorFamily == 7) {
        setEditD(s.davMaxTemperature, a14, false);
    } else if (sensorFamily == 9 || sensorFamily == 4) {
        // The Rosemount 644's line resistance; a flow meter's damping, which this row
        // shows and the write sends back.
        setEditD(s.lineResistance, lineResistance644, maskByte & 0x02);
    } else if (sensorFamily == 12) {
        setEditD(s.lineResistance, nan, maskByte & 0x02);
    } else if (sensorFamily == 13) {
        setD(s.lineResistance, nan);
    } else {
        setEditD(s.lineResistance, a18, maskByte & 0x02);
    }
    if (sensorFamily == 7) {
        if (s.davAccuracyClass) {
            // The text ends at its first zero byte: four zeros are no class at all.
            const char chars[4] = {char(a28), char(a29), char(a30), char(a31)};
            s.davAccuracyClass->setValue(QString::fromLatin1(chars, int(qstrnlen(chars, 4))));
            s.davAccuracyClass->setEditable(false);
        }
        // The accuracy class ends the DAV's fields: Rc0 keeps its value.
    } else if (sensorFamily == 12 || sensorFamily == 14) {
        setEditD(s.rc0, nan, maskByte & 0x01);
    } else if (sensorFamily == 13) {
        setD(s.rc0, nan);
    } else {
        setEditD(s.rc0, rc0, maskByte & 0x01);
    }

    // Step 4: model blocks.
    if (sensorFamily >= 5 && sensorFamily <= 7) {
        if (m.dav30m) {
            if (ParameterEnum *q = Q())
                q->setItems(&variableAssignmentListD);
            if (m_pvAssignmentField)
                connect(m_pvAssignmentField, &ParameterField::signalChanged, this,
                        &Self::onFldPVSensorTypeChanged_dav30, Qt::UniqueConnection);
        }
        setEditE(s.pvAssignment, a17, !m.dav20h);
        const bool wiresEditable = !m.sk612vt;
        if (s.sensorConnection) {
            if (a16 == 1)
                s.sensorConnection->setValue(0);
            else if (a16 == 0xF0)
                s.sensorConnection->setValue(1);
            s.sensorConnection->setEditable(wiresEditable);
        }
        setEditD(s.cjcTemperature, a15, wiresEditable);
        setEditE(s.cjcType, uchar(a13 - 1), wiresEditable);
        setEditD(s.wireR1, a19, wiresEditable);
        setEditD(s.wireR2, a20, wiresEditable);
        setEditD(s.wireCjc, a21, wiresEditable);
        setEditD(s.cvdR0, a22, true);
        setEditD(s.cvdA, a23, true);
        setEditD(s.cvdB, a24, true);
        setEditD(s.cvdC, a25, true);
        if (s.crc) {
            s.crc->setValue(int(ushort((a26 >> 8) | (a26 << 8))));
            s.crc->setEditable(false);
        }
        setEditE(s.safetyProfile, a27, true);
        setEditE(s.inputBreakDiagnostics, a28, true);
        setEditE(s.inputResistanceDiagnostics, a29, true);
        setEditE(s.outputDiagnostics, a30, true);
        setEditE(s.adcRate, a31, true);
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
            for (ParameterEnum *p : {s.svAssignment, s.tvAssignment, s.qvAssignment}) {
                if (p)
                    p->setItems(others);
            }
        }
        setEditE(s.svAssignment, a32, !m.dav20h);
        setEditE(s.tvAssignment, a33, !m.dav20h);
        setEditE(s.qvAssignment, a34, !m.dav20h);
        if (m.dav30m) {
            setEditD(s.flowUpperValue, a18, true);
            setEditD(s.levelUpperValue, a19, true);
            setEditD(s.levelLowerValue, a20, true);
            setEditD(s.flowCutoff, a21, true);
            setEditD(s.flowHysteresis, a22, true);
            setEditD(s.pressureAtMinimum, a23, true);
            setEditD(s.pressureAtMaximum, a24, true);
        } else if (m.dav20h || m.dav10sh) {
            setEditD(s.davPressureOffset, a25, true);
            if (m.dav20h)
                setEditE(s.davChamberPolarity, a13, connection == 2);
        }
    }
    auto assignAll = [&](bool editable) {
        setEditE(s.pvAssignment, a17, editable);
        setEditE(s.svAssignment, a32, editable);
        setEditE(s.tvAssignment, a33, editable);
        setEditE(s.qvAssignment, a34, editable);
    };
    if (m.dav10h) {
        setEditE(s.pvAssignment, a17, false);
        setEditE(s.svAssignment, a17, false);
        setEditE(s.tvAssignment, a17, false);
        setEditE(s.qvAssignment, a17, false);
    }
    if (m.ejx || m.eja) {
        assignAll(false);
        if (m.eja) {
            setEditD(s.lowCutoffPoint, a14, true);
            setE(s.lowCutoffMode, a13);
        }
    }
    if (m.rosemount644) {
        if (ParameterEnum *q = Q())
            q->setItems(&variableAssignmentRosemount644);
        assignAll(false);
        setEditD(s.cvdR0, a22, false);
        setEditD(s.cvdA, a23, false);
        setEditD(s.cvdB, a24, false);
        setEditD(s.cvdC, a25, false);
        setEditE(s.secondSensorOption, (a27 & 0x01) ? 1 : 0, false);
        setEditE(s.hotBackupOption, (a27 & 0x04) ? 1 : 0, false);
        setEditE(s.degradationOption, (a27 & 0x10) ? 1 : 0, false);
        setEditE(s.openSensorResponse, a28 == 0 ? 0 : 1, true);
        setEditE(s.mainsFilter, a29, true);
        setEditD(s.noiseFilterThreshold, a21, true);
        mark(s.alarmSwitchPosition, false);
        setEditD(s.alarmHighValue, a15, false);
        setEditD(s.alarmLowValue, a19, false);
        setEditD(s.saturationHighValue, a20, false);
        setEditD(s.saturationLowValue, a14, false);
        setEditE(s.alarmSaturationType, 0, false);
    }
    if (m.tmt82) {
        if (ParameterEnum *q = Q())
            q->setItems(&variableAssignmentSensor1);
        assignAll(false);
        setEditD(s.sensorOffset, a14, true);
        setEditD(s.twoWireCompensation, a15, s.wiring && s.wiring->value() == 0);
        setEditE(s.cjcCompensation, a13, true);
        setEditD(s.fixedCjcValue, a21, true);
    }
    if (m.deltabarS || m.lp3051)
        assignAll(false);
    if (m.sitrans) {
        setEditE(s.sitransMeasuredQuantity, a17, false);
        setEditE(s.pvAssignment, a17, true);
        setEditE(s.svAssignment, a32, true);
        setEditE(s.tvAssignment, a33 <= 3 ? a33 : uchar(255), true);
        setEditE(s.qvAssignment, a34 <= 3 ? a34 : uchar(255), true);
    }
    repaintContent();
}

} // namespace NavuHart
