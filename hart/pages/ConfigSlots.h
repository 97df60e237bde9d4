/*
 * Gathers the configuration page's parameters as named plain pointers beside the vector that owns
 * the objects behind them. A family builder makes a parameter, puts it into the vector and keeps
 * its address in the slot; the layout code then places the slots by name and skips those still
 * null. A slot is therefore valid just as long as its set, and building another family replaces
 * the set as a whole.
 */
#pragma once

#include "hart/data/HParameter.h"

#include <memory>
#include <vector>

// The parameters of the configuration page. A family creates only its own; the
// others stay null. The set owns what it creates.
namespace NavuHart {

// Can be moved but not copied, because of the unique_ptr vector. Assigning a fresh ConfigSlots()
// works through the members in declaration order, so the slots are already null when `owned` frees
// the old parameters. A new slot belongs above `owned` to keep it that way.
struct ConfigSlots {
    // Variables and ranges.
    ParameterEnum *flowPvVariable = nullptr;
    // The flow variables are created for the flow meter and the standard family alike, but get
    // rows 2 to 5 only on the flow meter; the standard family shows range, damping and transfer
    // function in those cells.
    ParameterEnum *flowSvVariable = nullptr;
    ParameterEnum *flowTvVariable = nullptr;
    ParameterEnum *flowQvVariable = nullptr;
    ParameterDouble *rangeLower = nullptr;
    ParameterDouble *rangeUpper = nullptr;
    ParameterDouble *damping = nullptr;
    ParameterEnum *transferFunction = nullptr;
    ParameterEnum *pvUnits = nullptr;
    // Which unit list a slot offers depends on the model: on an EJA device, for example, PV and TV
    // take pressure units, SV temperature units and QV the general list.
    ParameterEnum *svUnits = nullptr;
    ParameterEnum *tvUnits = nullptr;
    ParameterEnum *qvUnits = nullptr;
    ParameterEnum *writeProtection = nullptr;
    // Static pressure.
    ParameterDouble *spLowerRange = nullptr;
    // The static pressure slots exist for the whole standard family, yet only the EJX layout gives
    // them rows.
    ParameterDouble *spUpperRange = nullptr;
    ParameterDouble *spLowerSensorLimit = nullptr;
    ParameterDouble *spUpperSensorLimit = nullptr;
    ParameterDouble *spDamping = nullptr;
    ParameterEnum *spSide = nullptr;
    ParameterEnum *spGaugeAbsolute = nullptr;
    ParameterDouble *spAtmosphericPressure = nullptr;
    ParameterDouble *spMinimumSpan = nullptr;
    // Temperature transmitter options.
    ParameterEnum *secondSensorOption = nullptr;
    ParameterEnum *hotBackupOption = nullptr;
    ParameterEnum *degradationOption = nullptr;
    ParameterEnum *openSensorResponse = nullptr;
    ParameterEnum *mainsFilter = nullptr;
    ParameterDouble *noiseFilterThreshold = nullptr;
    ParameterEnum *alarmSwitchPosition = nullptr;
    ParameterDouble *alarmHighValue = nullptr;
    ParameterDouble *alarmLowValue = nullptr;
    ParameterDouble *saturationHighValue = nullptr;
    ParameterDouble *saturationLowValue = nullptr;
    ParameterEnum *alarmSaturationType = nullptr;
    ParameterDouble *sensorOffset = nullptr;
    ParameterDouble *twoWireCompensation = nullptr;
    ParameterEnum *cjcCompensation = nullptr;
    ParameterDouble *lowCutoffPoint = nullptr;
    ParameterEnum *lowCutoffMode = nullptr;
    ParameterDouble *fixedCjcValue = nullptr;
    // Sensor.
    ParameterString *sensorSerial = nullptr;
    ParameterDouble *sensorLowerLimit = nullptr;
    ParameterDouble *sensorUpperLimit = nullptr;
    ParameterDouble *minimumSpan = nullptr;
    ParameterEnum *sensorType = nullptr;
    // On the flow meter and the positioner this slot, lineResistance and rc0 are made with other
    // captions: temperature source, PV damping time and flow cutoff. Code that reads or writes
    // them has to know the family first.
    ParameterEnum *wiring = nullptr;
    ParameterDouble *lineResistance = nullptr;
    ParameterDouble *rc0 = nullptr;
    ParameterEnum *sensorConnection = nullptr;
    ParameterDouble *cjcTemperature = nullptr;
    ParameterEnum *cjcType = nullptr;
    ParameterDouble *wireR1 = nullptr;
    ParameterDouble *wireR2 = nullptr;
    ParameterDouble *wireCjc = nullptr;
    ParameterDouble *cvdR0 = nullptr;
    ParameterDouble *cvdA = nullptr;
    ParameterDouble *cvdB = nullptr;
    ParameterDouble *cvdC = nullptr;
    ParameterInt *crc = nullptr;
    ParameterEnum *safetyProfile = nullptr;
    ParameterEnum *inputBreakDiagnostics = nullptr;
    ParameterEnum *inputResistanceDiagnostics = nullptr;
    ParameterEnum *outputDiagnostics = nullptr;
    ParameterEnum *adcRate = nullptr;
    ParameterEnum *pvAssignment = nullptr;
    // The assignment slots stay null on the flow meter, so the page's matching field pointers are
    // null there too.
    ParameterEnum *svAssignment = nullptr;
    ParameterEnum *tvAssignment = nullptr;
    ParameterEnum *qvAssignment = nullptr;
    // Flow and level scaling.
    ParameterDouble *flowUpperValue = nullptr;
    ParameterDouble *levelUpperValue = nullptr;
    ParameterDouble *levelLowerValue = nullptr;
    ParameterDouble *flowCutoff = nullptr;
    ParameterDouble *flowHysteresis = nullptr;
    ParameterDouble *pressureAtMinimum = nullptr;
    ParameterDouble *pressureAtMaximum = nullptr;
    // Pressure transmitters of the maker.
    ParameterEnum *davSensorPrinciple = nullptr;
    ParameterEnum *davSensorCode = nullptr;
    ParameterDouble *davMinTemperature = nullptr;
    ParameterDouble *davMaxTemperature = nullptr;
    ParameterString *davAccuracyClass = nullptr;
    ParameterDouble *davPressureOffset = nullptr;
    ParameterEnum *davChamberPolarity = nullptr;
    ParameterDouble *peakAbsMin = nullptr;
    ParameterDouble *peakAbsMax = nullptr;
    ParameterDouble *peakUserMin = nullptr;
    ParameterDouble *peakUserMax = nullptr;
    ParameterDouble *peakSensorTempMin = nullptr;
    ParameterDouble *peakSensorTempMax = nullptr;
    ParameterDouble *peakDeviceTempMax = nullptr;
    ParameterEnum *moduleType = nullptr;
    // On its own model deltabarSensorType, sitransMeasuredQuantity or lpSensorType takes the cell
    // that `sensorType` has elsewhere.
    ParameterEnum *deltabarSensorType = nullptr;
    ParameterEnum *sitransMeasuredQuantity = nullptr;
    ParameterEnum *lpSensorType = nullptr;
    // Positioner.
    ParameterEnum *positionerActualMode = nullptr;
    ParameterEnum *positionerApplication = nullptr;
    ParameterEnum *positionerDisplayAdaptation = nullptr;
    ParameterEnum *positionerInitMode = nullptr;
    ParameterEnum *positionerInitWithRefTest = nullptr;
    ParameterEnum *positionerPinPosition = nullptr;
    ParameterEnum *positionerFailureMode = nullptr;
    ParameterDouble *positionerNominalRange = nullptr;
    ParameterEnum *positionerFailSafe = nullptr;
    ParameterEnum *positionerPressureLimit = nullptr;
    ParameterEnum *positionerInitialised = nullptr;
    ParameterEnum *positionerRefPointDiag = nullptr;
    ParameterDouble *positionerMinOpenTime = nullptr;
    ParameterDouble *positionerMinCloseTime = nullptr;
    ParameterEnum *positionerInitStatus = nullptr;
    ParameterEnum *positionerDirection = nullptr;
    ParameterDouble *positionerStartCurrent = nullptr;
    ParameterDouble *positionerEndCurrent = nullptr;
    ParameterDouble *positionerStartTravel = nullptr;
    ParameterDouble *positionerEndTravel = nullptr;
    ParameterEnum *positionerCharacteristic = nullptr;
    ParameterDouble *positionerProportionalGain = nullptr;
    ParameterEnum *positionerDerivativeGain = nullptr;
    ParameterEnum *positionerFaultMode = nullptr;
    ParameterDouble *positionerDeadBand = nullptr;
    ParameterDouble *positionerDelayTime = nullptr;
    ParameterDouble *positionerZeroLimit = nullptr;

    // Every parameter created, owned here.
    std::vector<std::unique_ptr<HParameter>> owned;
};

} // namespace NavuHart
