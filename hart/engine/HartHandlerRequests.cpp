/*
 * Turns operator actions into requests for a worker thread and answers questions about the device
 * shown. Device data is read from the published record under m_recordMutex, while requests travel
 * through atomic flags. Some slots raise one flag at once; the trims keep a stage or an armed flag
 * between presses, so the same button first opens a step and later applies it. The output trim
 * runs from startTrimStage to trimFixEnded and back to startTrimStage, with breakCurrentStage as
 * the way out and m_trimStageSerial tying an answer to its stage. Choosing a device in
 * onRePollDevAction ends what was begun and moves m_choices, so a slot that waited on a message
 * box can notice the change.
 */
#include "hart/engine/ExternalCommandHandler.h"
#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartEngineReports.h"
#include "hart/engine/HartGroupDataValuesAndStatuses.h"
#include "hart/engine/HartHandler.h"
#include "hart/engine/HartWriteGate.h"
#include "hart/engine/ReadBackGiven.h"

#include <QMutexLocker>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

// The request slots (GUI thread): each stores its arguments, then raises the flag that
// the worker serves in its next pass. Also the device-family predicates.
namespace NavuHart {

// Raises a request flag with a value other than the one it holds, so that a
// request made while the worker still serves the last one is not cleared
// with it (the worker clears only the value it served).
namespace {
// One counter for the whole process, shared by all handlers. It only goes up, so it tells that
// something was requested since an earlier look, not how many requests are still waiting.
std::atomic<unsigned> g_requestsRaised{0};
} // namespace

// Steps the flag to its next nonzero value in one atomic exchange. Two presses on an idle flag
// give 0 to 1 and then 1 to 2, so a worker that served 1 does not wipe out the 2.
void HartHandler::raiseRequest(std::atomic<uchar> &flag)
{
    uchar held = flag.load();
    // Zero means no request, so 255 goes on to 1 and not to 0. When another thread changes the
    // flag in between, or the weak exchange fails for no reason, held is loaded again and the next
    // value is worked out afresh.
    while (!flag.compare_exchange_weak(held, uchar(held == 255 ? 1 : held + 1))) {
    }
    // Counted after the flag is up: whoever sees the new count also finds the flag set.
    ++g_requestsRaised;
}

unsigned HartHandler::requestsRaised()
{
    return g_requestsRaised.load();
}

// Moves with each device choice in onRePollDevAction, under the same lock. A slot compares the
// count from before and after a wait to learn whether its device is still the chosen one.
unsigned HartHandler::choiceCount() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_choices;
}

// ---- device families ----
// The GUI thread asks these of the published record: the device of the last read.

bool HartHandler::isEjx() const
{
    // The lock covers both the m_published pointer and the record behind it, so the test cannot
    // meet a record that is being changed under this lock. The predicates below work the same way.
    QMutexLocker lock(&m_recordMutex);
    return m_published->isModel(ModelEjx);
}
bool HartHandler::isPx612m3h() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_published->isModel(ModelPx0612M3H);
}
bool HartHandler::isPx612m1h() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_published->isModel(ModelPx0612M1H);
}
bool HartHandler::isSk612vt() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_published->isModel(ModelSk0612Vt);
}
bool HartHandler::isVeyaTm2ex() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_published->isModel(ModelVeyaTm2Ex);
}
bool HartHandler::isWikaT32() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_published->isModel(ModelWikaT32);
}
bool HartHandler::isPr5335() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_published->isModel(ModelPretop5335);
}
bool HartHandler::isPr5337() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_published->isModel(ModelPr5337);
}
bool HartHandler::isDav20h() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_published->isModel(ModelDav20H);
}
bool HartHandler::isFlowMeter() const
{
    // Both models are tested under one lock, so the two answers concern the same record.
    QMutexLocker lock(&m_recordMutex);
    return m_published->isModel(ModelQex) || m_published->isModel(ModelQj);
}
bool HartHandler::isDav10h() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_published->isModel(ModelDav10H);
}
bool HartHandler::isDav30m() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_published->isModel(ModelDav30M);
}
bool HartHandler::isDav10sh() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_published->isModel(ModelDav10ShB);
}
bool HartHandler::isRosemount644() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_published->isModel(ModelRosemount644);
}
bool HartHandler::isTmt82() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_published->isModel(ModelTmt82);
}
bool HartHandler::isEja() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_published->isModel(ModelEja);
}
bool HartHandler::isDeltabarS() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_published->isModel(ModelDeltabarS);
}
bool HartHandler::isSitransPDs() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_published->isModel(ModelSitransPDs);
}
bool HartHandler::isRosemount3051cLp() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_published->isModel(ModelRosemount3051CLp);
}
bool HartHandler::isSamson373X_3() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_published->isModel(ModelSamson373x3);
}

// Answers false only when the record has the given type bytes and also matches one of the known
// models. The type test does not depend on id, so for a record of another type the loop runs to
// its end and the answer is true.
bool HartHandler::isGenericDevice(uchar typeHigh, uchar typeLow) const
{
    QMutexLocker lock(&m_recordMutex);
    for (unsigned id = 0; id < HartDeviceModelCount; ++id) {
        if (m_published->isModel(id) && m_published->isDeviceType(typeHigh, typeLow))
            return false;
    }
    return true;
}

// Only 0 counts as voltage; a record with another value in this field is taken as having a current
// output.
bool HartHandler::isVoltageOutput() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_published->outputIsCurrent == 0;
}

uchar HartHandler::analogEndpointUnit() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_published->analogChannel70.unit;
}

float HartHandler::analogUpperEndpoint() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_published->analogChannel70.upper;
}

float HartHandler::analogLowerEndpoint() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_published->analogChannel70.lower;
}

AnalogOutput HartHandler::analogOutput() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_published->analogOutput();
}

// Comes from the link and not from the published record, hence no record lock. The answer is -1
// while there is no link.
int HartHandler::measuredUnit() const
{
    return m_link ? m_link->measuredUnit() : -1;
}

// ---- shared argument lists ----

bool HartHandler::deviceChosen() const
{
    // Polling addresses 0 to 15 count as a chosen device, both ends included. Address 0 is
    // therefore a real choice, while -1 or 16 means none.
    QMutexLocker lock(&m_recordMutex);
    return m_published->pollingAddressInt >= 0 && m_published->pollingAddressInt <= 15;
}

// Sends the sensor values through whichever signal the caller names, so the trim slots can report
// different events with one argument list. Two emissions go out: first which arguments the device
// gave, then the values themselves.
void HartHandler::emitSensorSnapshot(void (HartHandler::*signal)(uchar, uchar, float, float, float, float,
                                                                 float, float, float, float, float, float,
                                                                 float, uchar, float, float, float, float))
{
    // A local copy, so the list of given fields and the values describe the same record even if a
    // new read is published between the two emissions.
    const HartDeviceRecord r = readBackRecord();
    // Values this device did not give (a trim point of a refused read, another device's
    // setting) go out as no value.
    const float none = std::numeric_limits<float>::quiet_NaN();
    // Used for the float arguments except the two dynamic variables, which go out as they stand.
    // The ejaBlock code is a byte and cannot carry NaN. For these three only the bits sent
    // beforehand tell whether the device gave them.
    auto g = [&r, none](float value, FieldBytes field) { return r.given(field) ? value : none; };
    // The arguments after the two type bytes, by the field each comes from.
    const FieldBytes fields[] = {RECORD_ITEM(alarmCurrents, 0),
                                 RECORD_ITEM(alarmCurrents, 1),
                                 RECORD_ITEM(alarmCurrents, 2),
                                 RECORD_FIELD(lowerTrimPoint),
                                 RECORD_FIELD(upperTrimPoint),
                                 RECORD_ITEM(ejxCmd169Block.values, 0),
                                 RECORD_ITEM(ejxCmd169Block.values, 1),
                                 RECORD_ITEM(ejxCmd169Block.values, 2),
                                 RECORD_ITEM(ejxCmd169Block.values, 3),
                                 RECORD_FIELD(dynamicVariables[0].value),
                                 RECORD_FIELD(dynamicVariables[1].value),
                                 RECORD_FIELD(ejaBlock.code),
                                 RECORD_ITEM(ejaBlock.values, 0),
                                 RECORD_ITEM(ejaBlock.values, 1),
                                 RECORD_FIELD(deltabarValue76),
                                 RECORD_FIELD(deltabarValue77)};
    ArgsGiven given;
    // Bits are numbered by signal argument, and arguments 0 and 1 are the type bytes. The lower
    // trim point has index 3 in the list and so gets bit 5; the 16 fields fill bits 2 to 17. A
    // change in the order of the list must be matched in the emission below, or the bits would
    // describe the wrong values.
    for (int k = 0; k < int(sizeof fields / sizeof fields[0]); ++k)
        given.set(2 + k, r.given(fields[k]));
    // Goes out before the values, so a receiver already knows which of them count when they
    // arrive.
    emit readBackGiven(int(ReadBackList::SensorSnapshot), given.bits());
    emit(this->*signal)(r.expandedDeviceType[0], r.expandedDeviceType[1],
                        g(r.alarmCurrents[0], RECORD_ITEM(alarmCurrents, 0)),
                        g(r.alarmCurrents[1], RECORD_ITEM(alarmCurrents, 1)),
                        g(r.alarmCurrents[2], RECORD_ITEM(alarmCurrents, 2)),
                        g(r.lowerTrimPoint, RECORD_FIELD(lowerTrimPoint)),
                        g(r.upperTrimPoint, RECORD_FIELD(upperTrimPoint)),
                        g(r.ejxCmd169Block.values[0], RECORD_ITEM(ejxCmd169Block.values, 0)),
                        g(r.ejxCmd169Block.values[1], RECORD_ITEM(ejxCmd169Block.values, 1)),
                        g(r.ejxCmd169Block.values[2], RECORD_ITEM(ejxCmd169Block.values, 2)),
                        g(r.ejxCmd169Block.values[3], RECORD_ITEM(ejxCmd169Block.values, 3)),
                        r.dynamicVariables[0].value, r.dynamicVariables[1].value, r.ejaBlock.code,
                        g(r.ejaBlock.values[0], RECORD_ITEM(ejaBlock.values, 0)),
                        g(r.ejaBlock.values[1], RECORD_ITEM(ejaBlock.values, 1)),
                        g(r.deltabarValue76, RECORD_FIELD(deltabarValue76)),
                        g(r.deltabarValue77, RECORD_FIELD(deltabarValue77)));
}

// Sends the trim points and their limits as the record holds them, without putting NaN in place of
// values not given. A receiver has to go by the bits of readBackGiven, which is emitted first.
void HartHandler::emitTrimPoints(void (HartHandler::*signal)(uchar, uchar, float, float, float, float, float,
                                                             float))
{
    const HartDeviceRecord r = readBackRecord();
    // Guidelines of command 81: minimum lower, maximum lower, minimum upper, maximum upper.
    ArgsGiven given;
    given.set(2, r.given(RECORD_FIELD(lowerTrimPoint)));
    given.set(3, r.given(RECORD_FIELD(upperTrimPoint)));
    given.set(4, r.given(RECORD_ITEM(trimGuidelines, 0)));
    // The signal takes both minimums before both maximums, while the device gives them in pairs
    // for each point. Guideline 2, the minimum upper, therefore becomes argument 5, and guideline
    // 1, the maximum lower, becomes argument 6. The emission below follows the same order.
    given.set(5, r.given(RECORD_ITEM(trimGuidelines, 2)));
    given.set(6, r.given(RECORD_ITEM(trimGuidelines, 1)));
    given.set(7, r.given(RECORD_ITEM(trimGuidelines, 3)));
    emit readBackGiven(int(ReadBackList::TrimPoints), given.bits());
    emit(this->*signal)(r.expandedDeviceType[0], r.expandedDeviceType[1], r.lowerTrimPoint, r.upperTrimPoint,
                        r.trimGuidelines[0], r.trimGuidelines[2], r.trimGuidelines[1], r.trimGuidelines[3]);
}

// ---- plain requests ----

void HartHandler::SetZeroSensorAction()
{
    // Without a chosen device the press is dropped silently: no flag is raised and no message is
    // shown.
    if (deviceChosen())
        raiseRequest(flag_SetZeroSensor);
}

void HartHandler::ZaAction(uchar address)
{
    // Stored before the flag goes up. The other way round, the worker could take the request while
    // the argument still held the value of an earlier one. The slots below keep this order too.
    newAddressArg = address;
    raiseRequest(flag_Za);
}

void HartHandler::RepollAction()
{
    if (!deviceChosen())
        return;
    // A plain on or off request in the link settings, not a counting flag, so several calls before
    // it is served merge into one. The shared counter has to be moved by hand because raiseRequest
    // is not used.
    m_linkSettings->repollRequest = true;
    ++g_requestsRaised;
}

void HartHandler::RepollAction2(uchar pvCode)
{
    if (!deviceChosen())
        return;
    // The sensor the read asks for; it stays for the re-reads until a device is chosen.
    readSensorArg = pvCode;
    m_linkSettings->repollRequest = true;
    ++g_requestsRaised;
}

void HartHandler::onBtnFixCurrentAction(float fixc)
{
    fixCurrentArg = fixc;
    raiseRequest(flag_FixCurrent);
}

void HartHandler::onBtnClearTrimCurentAction()
{
    raiseRequest(flag_ClearTrimCurent);
}

void HartHandler::onBtnSetNamurAction()
{
    namurArg = 1;
    raiseRequest(flag_SetNamur);
}

void HartHandler::onBtnRestoreCalibrSensorAction()
{
    raiseRequest(flag_RestoreCalibr);
}

void HartHandler::TestRelayAction(uchar relay)
{
    relayArg = relay;
    raiseRequest(flag_TestRelay);
}

void HartHandler::SbrosPikAction(ushort password)
{
    // SetProtectAction stores its password in the same member, so a change to its meaning or
    // lifetime touches both requests.
    requestPassword = password;
    raiseRequest(flag_SbrosPik);
}

void HartHandler::SetProtectAction(ushort password, bool protect)
{
    requestPassword = password;
    protectState = protect;
    raiseRequest(flag_SetProtect);
}

void HartHandler::SetPasswordAction(ushort oldPasswordValue, ushort newPasswordValue)
{
    oldPassword = oldPasswordValue;
    newPassword = newPasswordValue;
    raiseRequest(flag_SetPassword);
}

void HartHandler::RecoveryDeviceAction(ushort password)
{
    // Shares oldPassword with SetPasswordAction, though this request has no new password to go
    // with it.
    oldPassword = password;
    raiseRequest(flag_Recovery);
}

void HartHandler::SbrosDeviceAction()
{
    raiseRequest(flag_SbrosDevice);
}

void HartHandler::Sbros_Config_Count_Action()
{
    raiseRequest(flag_Sbros_Config_Count);
}

void HartHandler::ActtoInputDeviceAction(uchar select)
{
    applyToInputArg = select;
    raiseRequest(flag_ActtoInput);
}

void HartHandler::SetModePositionerAction(uchar mode)
{
    positionerModeArg = mode;
    raiseRequest(flag_SetModePositioner);
}

void HartHandler::TestIndDeviceAction(uchar test)
{
    indicatorTestArg = test;
    raiseRequest(flag_TestInd);
}

void HartHandler::SimulStatusDeviceAction(uchar byte, uchar code)
{
    simulationByteArg = byte;
    // SimulPVDeviceAction writes this member as well; which of the two flags is raised tells how
    // the code is to be used.
    simulationCodeArg = code;
    raiseRequest(flag_SimulStatus);
}

void HartHandler::SimulPVDeviceAction(float value, uchar code)
{
    simulationValueArg = value;
    simulationCodeArg = code;
    raiseRequest(flag_SimulPV);
}

void HartHandler::CalibrLineDeviceAction(int wire)
{
    // Only the low byte is kept: wire 2 stays 2, while 258 would also become 2.
    lineWireArg = uchar(wire & 0xFF);
    flag_CalibrLine = 1;
    ++g_requestsRaised;
}

void HartHandler::SendAnyCommandAction(QString p_in)
{
    setAnyCommandText(p_in);
    raiseRequest(flag_SendAnyCommand);
}

void HartHandler::SetSPLimit0()
{
    raiseRequest(flag_SetSPLimit0);
}

void HartHandler::SetSPLimit100()
{
    raiseRequest(flag_SetSPLimit100);
}

// Each of the points 1 to 4 has a flag of its own, so requests for different points can wait side
// by side. Another number raises nothing and leaves the request counter alone.
void HartHandler::SetSPTrim(uchar i)
{
    switch (i) {
    case 1:
        raiseRequest(flag_SetSPTrim1);
        break;
    case 2:
        raiseRequest(flag_SetSPTrim2);
        break;
    case 3:
        raiseRequest(flag_SetSPTrim3);
        break;
    case 4:
        raiseRequest(flag_SetSPTrim4);
        break;
    default:
        break;
    }
}

void HartHandler::SPTrimClear()
{
    raiseRequest(flag_SPTrimClear);
}

void HartHandler::PositZero()
{
    raiseRequest(flag_PositZero);
}

void HartHandler::ReadSVAndExit(uchar)
{
    raiseRequest(flag_ReadSV);
}

void HartHandler::Set_flag_values_and_statuses_Action()
{
    // The data set the polling refreshes is made here, in the GUI thread, never by
    // the worker.
    if (instance() == this)
        HartGroupDataValuesAndStatuses::create();
    // A lasting mode, not a one-time request: it stays at 1 until the clearing slot below resets
    // it. It is set after the data set is created, so a worker that sees 1 does not run ahead of
    // the creation.
    flag_values_and_statuses = 1;
}

void HartHandler::Clear_flag_values_and_statuses_Action()
{
    flag_values_and_statuses = 0;
}

// ---- search, re-poll, exit modes ----

void HartHandler::PuskStopSearchLockAction()
{
    // One button for both directions. A press during a search only stops it; the next press lets
    // it run again and emits hartHashClear, which a stop does not do.
    if (!m_linkSettings->searchStopped.load()) {
        m_linkSettings->searchStopped = true;
        return;
    }
    m_linkSettings->searchStopped = false;
    emit hartHashClear();
}

void HartHandler::onRePollDevAction(int address, bool exitOption)
{
    // Both stages are read before the steps of the old device are ended below, since that may
    // clear these flags. The signals at the end of the slot depend on what was open at this point.
    const bool stage4 = flag_4maStarted.load() != 0;
    const bool stage20 = flag_20maStarted.load() != 0;
    m_linkSettings->exitOption = exitOption;
    // Compared before chosenAddress is overwritten. It only selects the message text: choosing the
    // same address again ends the steps and forgets the record just as a new address does.
    const bool sameDevice = m_linkSettings->chosenAddress == address;
    m_linkSettings->chosenAddress = address;
    {
        QMutexLocker lock(&m_recordMutex);
        // What was begun for the device before ends there; nothing of it is shown or
        // written for the one chosen. A read still running fills its own scratch record;
        // the re-poll starts it anew.
        endDeviceSteps(sameDevice ? QStringLiteral("Прибор выбран заново.")
                                  : QStringLiteral("Выбран другой прибор."));
        // Moved under the same lock that clears the record, so a slot asking for the count sees
        // either the old device with the old count or the new one with the new count.
        ++m_choices;
        m_published->forgetDevice();
        // Written after forgetDevice, so the record ends up with the new address whatever the
        // clearing left there.
        m_published->pollingAddressInt = address;
        forgetChoices();
    }
    m_link->forgetMeasurement();
    // A relay test's pause ends with its device.
    m_outputViewPaused = false;
    // Raised only after the record, the measurement and the pause were reset, so the re-poll does
    // not begin on leftovers of the previous device.
    m_linkSettings->repollRequest = true;
    ++g_requestsRaised;
    if (stage4)
        emit hart4maCurrentEnd();
    if (stage20)
        emit hart20maCurrentEnd();
}

void HartHandler::SearchAndExit(bool)
{
    flag_SearchAndExit = 1;
    emit startSearch();
}

void HartHandler::ReadPVAndExit(int address, bool)
{
    // Cleared before the new request is raised at the end, so a result from an earlier read is not
    // taken for the answer to this one. The address is put in both the link settings and the
    // record before that flag too.
    flag_ReadPVReady = 0;
    m_linkSettings->chosenAddress = address;
    {
        QMutexLocker lock(&m_recordMutex);
        m_published->pollingAddressInt = address;
    }
    flag_ReadPVAndExit = 1;
}

// ---- requests for the workstation ----

void HartHandler::onBtnSendEmulSensorAction(uchar kind, float value)
{
    ExternalByteDouble record;
    record.code = kind;
    record.value = double(value);
    // The record must be in the link before the send that carries it. The value is widened from
    // float to double because the record holds a byte and a double.
    m_link->setEmulRecord(record.toBytes());
    m_link->send(extEmulSensor);
}

void HartHandler::Set_flag_OutCurrent_View_Action()
{
    flag_OutCurrent_View = 1;
    m_outputViewPaused = false;
    // Switching on and off use the same message code; the value set just before the send, 1 here
    // and 0 in the clearing slot, makes the difference.
    m_link->setCurrentReport(1);
    m_link->send(extCurrentReport);
}

void HartHandler::Clear_flag_OutCurrent_View_Action()
{
    flag_OutCurrent_View = 0;
    m_link->setCurrentReport(0);
    m_link->send(extCurrentReport);
}

// ---- staged requests ----

void HartHandler::onBtnAdjust2pointsSensorAction(float lower, float upper)
{
    const float none = std::numeric_limits<float>::quiet_NaN();
    switch (twoPointStage.load()) {
    case 0:
        // A new trim: no point of an earlier one is applied.
        trimLowerAppliedArg = none;
        trimUpperAppliedArg = none;
        twoPointStage = 1;
        emitTrimPoints(&HartHandler::hartTrim2points0stage);
        break;
    case 1:
        // Both points travel in adjustArg, and trimPointArg, 1 or 2, tells which one it is. The
        // upper argument is ignored at this stage, as the lower one is at the next.
        adjustArg = lower;
        trimLowerAppliedArg = lower;
        trimPointArg = 1;
        raiseRequest(flag_Adjust2points);
        emitTrimPoints(&HartHandler::hartTrim2points1stage);
        break;
    case 2:
        adjustArg = upper;
        trimUpperAppliedArg = upper;
        trimPointArg = 2;
        raiseRequest(flag_Adjust2points);
        emitSensorSnapshot(&HartHandler::hartTrim2points2stage);
        break;
    default:
        twoPointStage = 0;
        break;
    }
}

void HartHandler::onBtnBreak2pointsSensorAction()
{
    twoPointStage = 0;
    emitSensorSnapshot(&HartHandler::hartBreak2points0stage);
}

void HartHandler::onBtnSbros2pointsSensorAction(uchar deviceVariable)
{
    // The trim sequence is closed before the reset is requested, so the next press of the
    // two-point button starts again from stage 0.
    twoPointStage = 0;
    resetVariableArg = deviceVariable;
    raiseRequest(flag_Sbros2points);
    emitSensorSnapshot(&HartHandler::hartBreak2points0stage);
}

// Needs two presses: the first arms the zero trim and sends nothing, the second raises the
// request. If the range trim was armed instead, the press cancels that and arms nothing. Arming
// one trim disarms the other, so the two slots do not leave both armed.
void HartHandler::onBtnAdjustZeroSensorAction(float value)
{
    // Stored on each press, so the value of the confirming press is the one that counts: arming
    // with 0.1 and confirming with 0.2 leaves 0.2.
    adjustArg = value;
    if (flag_AdjustZeroArmed.load()) {
        flag_AdjustZeroArmed = 0;
        flag_AdjustdiapArmed = 0;
        // Withdraws a range request that is still waiting. Both trims keep their value in
        // adjustArg, which now holds the zero value.
        flag_Adjustdiap = 0;
        raiseRequest(flag_AdjustZero);
        emitSensorSnapshot(&HartHandler::hartReadSensor);
    } else if (flag_AdjustdiapArmed.load()) {
        flag_AdjustZero = 0;
        flag_AdjustdiapArmed = 0;
        flag_Adjustdiap = 0;
        emitSensorSnapshot(&HartHandler::hartBreak2points0stage);
    } else {
        flag_AdjustZero = 0;
        flag_AdjustdiapArmed = 0;
        flag_Adjustdiap = 0;
        flag_AdjustZeroArmed = 1;
    }
}

// Mirrors onBtnAdjustZeroSensorAction with the two trims exchanged; a change to the arming rules
// has to be made in both.
void HartHandler::onBtnAdjustdiapSensorAction(float value)
{
    adjustArg = value;
    if (flag_AdjustdiapArmed.load()) {
        flag_AdjustdiapArmed = 0;
        flag_AdjustZeroArmed = 0;
        flag_AdjustZero = 0;
        raiseRequest(flag_Adjustdiap);
        emitSensorSnapshot(&HartHandler::hartReadSensor);
    } else if (flag_AdjustZeroArmed.load()) {
        flag_Adjustdiap = 0;
        flag_AdjustZeroArmed = 0;
        flag_AdjustZero = 0;
        emitSensorSnapshot(&HartHandler::hartBreak2points0stage);
    } else {
        flag_Adjustdiap = 0;
        flag_AdjustZeroArmed = 0;
        flag_AdjustZero = 0;
        flag_AdjustdiapArmed = 1;
    }
}

void HartHandler::onBtnAdjust4maCurrentAction(float current)
{
    startTrimStage(true, current);
}

void HartHandler::onBtnAdjust20maCurrentAction(float current)
{
    startTrimStage(false, current);
}

// Serves both output points with the same steps. The first press opens the stage and asks for the
// fixed current; a press after the device confirmed it requests the trim with the measured value
// and closes the stage. A press in between only shows a message.
void HartHandler::startTrimStage(bool lowPoint, float current)
{
    std::atomic<uchar> &started = lowPoint ? flag_4maStarted : flag_20maStarted;
    std::atomic<uchar> &fixed = lowPoint ? flag_4maFixed : flag_20maFixed;
    std::atomic<uchar> &fix = lowPoint ? flag_Fix4ma : flag_Fix20ma;
    std::atomic<uchar> &trim = lowPoint ? flag_Trim4ma : flag_Trim20ma;
    if (started.load()) {
        // The trim's value must be a measurement of the fixed output: before the device
        // confirmed it there is none, and the fix still to be sent stays.
        if (!fixed.load()) {
            EngineReports::showError(tr("Прибор ещё не подтвердил фиксированный ток.\nДождитесь "
                                        "измерения и нажмите «Подстройка» снова."));
            return;
        }
        trimCurrentArg = current;
        fix = 0;
        raiseRequest(trim);
        // A new number makes a late answer to the fix harmless: if the stage opened as 7 and is
        // now 8, trimFixEnded called with 7 returns at once.
        ++m_trimStageSerial;
        started = 0;
        fixed = 0;
        if (lowPoint)
            emit hart4maCurrentEnd();
        else
            emit hart20maCurrentEnd();
        return;
    }
    // A new stage is not opened while a fix, a trim or a cancel is still waiting to be served; the
    // press is dropped without a message.
    if (fix.load() || trim.load() || flag_BreakCurrent.load())
        return;
    {
        // The stage's endings go to this device, whichever is chosen later; it is
        // remembered only while the stage is open (the worker forgets it as it ends).
        QMutexLocker lock(&m_recordMutex);
        m_trimStageOn = *m_published;
        // Pressed before the device's read was published: the stage ends on the device shown.
        m_trimStageKept = m_published->expandedType() != 0;
        trim = 0;
        ++m_trimStageSerial;
        // Cleared before started is set, so an open stage cannot be seen with the confirmation of
        // an earlier one. The fix itself is raised only after this block, when the device copy and
        // the new serial are in place.
        fixed = 0;
        started = 1;
    }
    // The stage's reports begin once the device confirmed the fixed output (trimFixEnded).
    raiseRequest(fix);
}

// Takes the outcome of the fix that startTrimStage requested. On success the stage stays open,
// waits for the second press and reports the level; on failure it is closed and its remembered
// device is forgotten.
void HartHandler::trimFixEnded(bool lowPoint, unsigned serial, bool confirmed, double level)
{
    std::atomic<uchar> &started = lowPoint ? flag_4maStarted : flag_20maStarted;
    // An answer counts only for the stage it was asked for. After a cancel, a finished trim or a
    // newly opened stage the serial differs, and the answer is ignored.
    if (serial != m_trimStageSerial.load() || !started.load())
        return;
    if (!confirmed) {
        // The failed command showed its message; the stage ends.
        ++m_trimStageSerial;
        started = 0;
        forgetTrimStage();
        if (lowPoint)
            emit hart4maCurrentEnd();
        else
            emit hart20maCurrentEnd();
        return;
    }
    // Noted before the fixed flag goes up, so whoever sees the flag finds the report count
    // belonging to this fix and can tell later reports from earlier ones.
    m_reportsAtFix = m_link->currentReports();
    (lowPoint ? flag_4maFixed : flag_20maFixed) = 1;
    if (lowPoint)
        emit hart4maCurrentBegin(level);
    else
        emit hart20maCurrentBegin(level);
}

void HartHandler::onBtnBreak4maCurrentAction()
{
    // The record lock is held only inside this call, so slots connected to the signal below do not
    // run under it.
    breakCurrentStage(true);
    emit hart4maCurrentEnd();
}

void HartHandler::onBtnBreak20maCurrentAction()
{
    breakCurrentStage(false);
    emit hart20maCurrentEnd();
}

void HartHandler::breakCurrentStage(bool lowPoint)
{
    m_linkSettings->longAddress = 0;
    m_linkSettings->showTransferError = false;
    // The cancel takes the stage over at once: its device is not forgotten meanwhile.
    QMutexLocker lock(&m_recordMutex);
    // Raised first, while the stage is still marked as started. Until it is served, startTrimStage
    // opens no new stage.
    raiseRequest(flag_BreakCurrent);
    (lowPoint ? flag_Fix4ma : flag_Fix20ma) = 0;
    (lowPoint ? flag_Trim4ma : flag_Trim20ma) = 0;
    // An answer to a fix already under way now carries an old serial, so it cannot begin the
    // reports of a cancelled stage.
    ++m_trimStageSerial;
    (lowPoint ? flag_4maStarted : flag_20maStarted) = 0;
    (lowPoint ? flag_4maFixed : flag_20maFixed) = 0;
}

// ---- service password ----

void HartHandler::SetServBlockAction(ushort password)
{
    if (!isPx612m3h())
        return;
    uchar block;
    quint16 devicePassword;
    bool known;
    {
        // The values are copied out and the lock is released before a box can open. Held over a
        // box, it would stop all other users of the record until the operator answers.
        QMutexLocker lock(&m_recordMutex);
        block = m_published->serviceBlock;
        // The first byte is the low one whatever the host's byte order: bytes 0x34 0x12 give
        // 0x1234.
        devicePassword = qFromLittleEndian(m_published->servicePassword);
        known = m_published->given(RECORD_FIELD(serviceBlock)) &&
                m_published->given(RECORD_FIELD(servicePassword));
    }
    // Which way to switch, and with what password, only the device's own values say.
    if (!known) {
        EngineReports::showError(
            WriteGate::notWrittenText({WriteGate::notReadLine(QStringLiteral("Сервисная блокировка"))},
                                      QStringLiteral("Не отправлено:")));
        return;
    }
    if (block == 0) {
        // Taken before the box opens, to be compared once it closes. Choosing the same device
        // again also moves the count, so the action is then dropped as well.
        const unsigned choice = choiceCount();
        EngineReports::showMessageBox(
            QString(), QStringLiteral("Для последующего снятия блокировки потребуется ввод пароля!"));
        // Another device chosen while the box was open: the block was this device's.
        if (choiceCount() != choice) {
            EngineReports::showError(
                QStringLiteral("Выбран другой прибор: действие для прежнего прибора не выполнено."));
            return;
        }
        block = 1;
    } else if (password == devicePassword) {
        block = 0;
    } else {
        EngineReports::showMessageBox(QStringLiteral("Неверный пароль!"), QStringLiteral("Пароль неверен!"));
    }
    serviceBlockArg = block;
    // The request carries the device's own password as read, not the one typed.
    serviceBlockPasswordArg = devicePassword;
    raiseRequest(flag_SetServBlock);
}

// Requests a new service password only after the typed current one matches the one read from the
// device. For another model nothing happens; an unread password or a mismatch ends in a message,
// and no flag is raised.
void HartHandler::SetSetServPswAction(ushort current, ushort replacement)
{
    if (!isPx612m3h())
        return;
    quint16 devicePassword;
    bool known;
    {
        QMutexLocker lock(&m_recordMutex);
        // The record holds the password as received: first byte low.
        devicePassword = qFromLittleEndian(m_published->servicePassword);
        known = m_published->given(RECORD_FIELD(servicePassword));
    }
    if (!known) {
        EngineReports::showError(WriteGate::notWrittenText(
            {WriteGate::notReadLine(QStringLiteral("Сервисный пароль"))}, QStringLiteral("Не отправлено:")));
        return;
    }
    if (current != devicePassword) {
        EngineReports::showMessageBox(QStringLiteral("Неверный пароль!"), QStringLiteral("Пароль неверен!"));
        return;
    }
    // Both passwords are in place before the flag goes up; the old one is the value read from the
    // device, which equals the typed one here.
    servicePasswordArg = devicePassword;
    servicePassword2Arg = replacement;
    raiseRequest(flag_SetSetServPsw);
}

} // namespace NavuHart
