#pragma once

#include "hart/data/HParameter.h"

#include <QList>
#include <QString>

// The HART dictionary: device types with model names and page masks, and the
// code-to-text lists of coded device settings. Filled once by init() before the
// engine's worker starts; read-only afterwards, so readers take no lock.
namespace NavuHart {
namespace HartDictionary {

constexpr int deviceCount = 1002; // rows of the device-type table
constexpr int maskCount = 832;    // rows 0..831 have page masks

// Device-type table: the 16-bit expanded device type of each row and its model name.
extern const int deviceIds[deviceCount];
extern const QString deviceNames[deviceCount];
// Page masks of rows 0..831 (configuration page, loop-current trim page, sensor trim page).
extern const quint16 parameterPageMasks[maskCount];
extern const quint16 currentTrimPageMasks[maskCount];
extern const quint16 sensorTrimPageMasks[maskCount];

// Name of a device that is not in the table; empty until init().
extern QString unlistedDeviceText;

// Model name of the first row with this expanded device type (high byte * 256 + low byte),
// else unlistedDeviceText.
const QString &deviceName(int expandedType);
// Entry of maskTable for the first row with this type, zero-extended; -1 when the type is
// not listed, its row has no mask (832 and above) or maskTable is null.
int deviceMask(int expandedType, const quint16 *maskTable);
// Fills every list once and sets the unlisted-device text; later calls do nothing.
void init();
bool isPrepared();

// Text of a HART unit code in unitList; an empty text when the code is not listed.
const QString &unitItem(uchar code);

// General lists
extern QList<EnumItem> signalDirectionList;            // 3 items
extern QList<EnumItem> sensorPrincipleList;            // 3 items
extern QList<EnumItem> pressureRangeTypeList;          // 6 items
extern QList<EnumItem> pressureTypeListA;              // 6 items
extern QList<EnumItem> pressureTypeListB;              // 3 items
extern QList<EnumItem> measuredQuantityList;           // 4 items
extern QList<EnumItem> pressureTypeListC;              // 7 items
extern QList<EnumItem> spSideList;                     // 2 items
extern QList<EnumItem> spGaugeAbsoluteList;            // 2 items
extern QList<EnumItem> transferFunctionList;           // 2 items
extern QList<EnumItem> variableAssignmentListA;        // 4 items
extern QList<EnumItem> variableAssignmentEjx;          // 4 items
extern QList<EnumItem> variableAssignmentEja;          // 4 items
extern QList<EnumItem> variableAssignmentRosemount644; // 4 items
extern QList<EnumItem> variableAssignmentSensor1;      // 4 items
extern QList<EnumItem> variableAssignmentPressure;     // 5 items
extern QList<EnumItem> variableAssignmentListB;        // 4 items
extern QList<EnumItem> variableAssignmentListC;        // 4 items
extern QList<EnumItem> variableAssignmentListD;        // 4 items
extern QList<EnumItem> variableAssignmentDav30m;       // 6 items
extern QList<EnumItem> variableAssignmentPv;           // 5 items
extern QList<EnumItem> variableAssignmentPr5337;       // 6 items
extern QList<EnumItem> variableAssignmentDefault;      // 5 items
extern QList<EnumItem> variableAssignmentDav10h;       // 5 items
extern QList<EnumItem> variableAssignmentTemperature;  // 5 items
extern QList<EnumItem> dualSensorAssignmentPv;         // 11 items
extern QList<EnumItem> dualSensorAssignmentPvVeya;     // 9 items
extern QList<EnumItem> dualSensorAssignmentSv;         // 13 items
extern QList<EnumItem> dualSensorAssignmentSvVeya;     // 11 items
extern QList<EnumItem> sensorQuantityList;             // 2 items
extern QList<EnumItem> sensorQuantityListB;            // 4 items
extern QList<EnumItem> wiringList;                     // 3 items
extern QList<EnumItem> sensorCountList;                // 2 items
extern QList<EnumItem> cjcModeList;                    // 3 items
extern QList<EnumItem> cjcValueSourceList;             // 2 items
extern QList<EnumItem> cjcCompensationList;            // 3 items
extern QList<EnumItem> safetyProfileList;              // 3 items
extern QList<EnumItem> diagnosticSwitchListA;          // 2 items
extern QList<EnumItem> diagnosticSwitchListB;          // 2 items
extern QList<EnumItem> diagnosticSwitchListC;          // 2 items
extern QList<EnumItem> levelListA;                     // 3 items
extern QList<EnumItem> levelListB;                     // 2 items
extern QList<EnumItem> saturationStandardList;         // 2 items
extern QList<EnumItem> alarmLevelOptionList;           // 2 items
extern QList<EnumItem> scaleModeList;                  // 2 items
extern QList<EnumItem> enabledList;                    // 2 items
extern QList<EnumItem> mainsFrequencyList;             // 2 items
extern QList<EnumItem> responseSpeedList;              // 2 items
extern QList<EnumItem> flowMeterTypeList;              // 3 items
extern QList<EnumItem> flowQuantityListA;              // 4 items
extern QList<EnumItem> flowQuantityListB;              // 13 items
extern QList<EnumItem> onOffList;                      // 2 items
extern QList<EnumItem> presenceList;                   // 2 items
extern QList<EnumItem> accuracyClassListA;             // 6 items
extern QList<EnumItem> accuracyClassListB;             // 6 items
extern QList<EnumItem> reproducedSignalList;           // 7 items
extern QList<EnumItem> unitList;                       // 37 items
extern QList<EnumItem> pressureUnitListA;              // 15 items
extern QList<EnumItem> pressureUnitListB;              // 20 items
extern QList<EnumItem> pressureUnitListC;              // 14 items
extern QList<EnumItem> pressureUnitListD;              // 14 items
extern QList<EnumItem> temperatureUnitListA;           // 4 items
extern QList<EnumItem> temperatureUnitListC;           // 2 items

// Sensor-type lists
extern QList<EnumItem> sensorTypeList;         // 18 items
extern QList<EnumItem> sensorTypePr5335;       // 19 items
extern QList<EnumItem> sensorTypeWikaT32;      // 24 items
extern QList<EnumItem> sensorTypePr5337;       // 29 items
extern QList<EnumItem> sensorTypePx612m3h;     // 26 items
extern QList<EnumItem> sensorTypeVeya;         // 29 items
extern QList<EnumItem> sensorTypeSk612vt;      // 5 items
extern QList<EnumItem> sensorTypeRosemount644; // 30 items
extern QList<EnumItem> sensorTypeTmt82;        // 35 items

// Positioner lists
extern QList<EnumItem> positionerModeList;        // 12 items
extern QList<EnumItem> positionerModeListRu;      // 12 items
extern QList<EnumItem> positionerStatusList;      // 6 items
extern QList<EnumItem> solenoidLevelList;         // 2 items
extern QList<EnumItem> positionerVariableList;    // 13 items
extern QList<EnumItem> valveKindList;             // 2 items
extern QList<EnumItem> pneumaticConnectionList;   // 2 items
extern QList<EnumItem> travelRangeModeList;       // 4 items
extern QList<EnumItem> pinPositionList;           // 9 items
extern QList<EnumItem> referenceTestStateList;    // 4 items
extern QList<EnumItem> initialisationStateList;   // 16 items
extern QList<EnumItem> directionOfActionList;     // 2 items
extern QList<EnumItem> valveCharacteristicList;   // 10 items
extern QList<EnumItem> derivativeCoefficientList; // 5 items
extern QList<EnumItem> limitSwitchLogicList;      // 4 items
extern QList<EnumItem> failureModeList;           // 2 items
extern QList<EnumItem> pneumaticActionList;       // 3 items
extern QList<EnumItem> pressureLimitList;         // 4 items

// Fill routines: each clears its list and appends its items in order.
void fillSignalDirectionList();
void fillSensorPrincipleList();
void fillPressureRangeTypeList();
void fillPressureTypeListA();
void fillPressureTypeListB();
void fillMeasuredQuantityList();
void fillPressureTypeListC();
void fillSpSideList();
void fillSpGaugeAbsoluteList();
void fillTransferFunctionList();
void fillVariableAssignmentListA();
void fillVariableAssignmentEjx();
void fillVariableAssignmentEja();
void fillVariableAssignmentRosemount644();
void fillVariableAssignmentSensor1();
void fillVariableAssignmentPressure();
void fillVariableAssignmentListB();
void fillVariableAssignmentListC();
void fillVariableAssignmentListD();
void fillVariableAssignmentDav30m();
void fillVariableAssignmentPv();
void fillVariableAssignmentPr5337();
void fillVariableAssignmentDefault();
void fillVariableAssignmentDav10h();
void fillVariableAssignmentTemperature();
void fillDualSensorAssignmentPv();
void fillDualSensorAssignmentPvVeya();
void fillDualSensorAssignmentSv();
void fillDualSensorAssignmentSvVeya();
void fillSensorQuantityList();
void fillSensorQuantityListB();
void fillWiringList();
void fillSensorCountList();
void fillCjcModeList();
void fillCjcValueSourceList();
void fillCjcCompensationList();
void fillSafetyProfileList();
void fillDiagnosticSwitchListA();
void fillDiagnosticSwitchListB();
void fillDiagnosticSwitchListC();
void fillLevelListA();
void fillLevelListB();
void fillSaturationStandardList();
void fillAlarmLevelOptionList();
void fillScaleModeList();
void fillEnabledList();
void fillMainsFrequencyList();
void fillResponseSpeedList();
void fillFlowMeterTypeList();
void fillFlowQuantityListA();
void fillFlowQuantityListB();
void fillOnOffList();
void fillPresenceList();
void fillAccuracyClassListA();
void fillAccuracyClassListB();
void fillReproducedSignalList();
void fillUnitList();
void fillPressureUnitListA();
void fillPressureUnitListB();
void fillPressureUnitListC();
void fillPressureUnitListD();
void fillTemperatureUnitListA();
void fillTemperatureUnitListC();
void fillPositionerModeList();
void fillPositionerModeListRu();
void fillPositionerStatusList();
void fillSolenoidLevelList();
void fillPositionerVariableList();
void fillValveKindList();
void fillPneumaticConnectionList();
void fillTravelRangeModeList();
void fillPinPositionList();
void fillReferenceTestStateList();
void fillInitialisationStateList();
void fillDirectionOfActionList();
void fillValveCharacteristicList();
void fillDerivativeCoefficientList();
void fillLimitSwitchLogicList();
void fillFailureModeList();
void fillPneumaticActionList();
void fillPressureLimitList();
void fillSensorTypeLists(); // all nine sensor-type lists

} // namespace HartDictionary
} // namespace NavuHart
