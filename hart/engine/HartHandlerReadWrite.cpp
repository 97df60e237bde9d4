/*
 * Runs three operations on a HART device: a full read into the shared record m_record, a change of
 * polling address, and a write of the identification texts. A record field holds a value and,
 * separately, a mark saying whether the value was given; after a refused read the code stores a
 * start value and drops the mark. readAll does the common steps and then passes to
 * readAllFamilies, which uses codes and units stored by the earlier steps. m_recordMutex is taken
 * for short accesses to the record and is not held across a transaction call. The two write
 * operations switch the frame type through m_linkSettings and reset it at the end.
 */
#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartEncoding.h"
#include "hart/engine/HartHandler.h"
#include "hart/engine/HartWriteGate.h"

#include "framework/Timing.h"

#include <QMutexLocker>

#include <cstring>
#include <limits>

// Dispatcher cases 1 (read all), 4 (write polling address) and 10 (information write).
namespace NavuHart {

namespace {

// Marks a measured or range value as absent. NaN compares unequal even to itself, so readers of
// these fields have to test with std::isnan, not with ==.
const float floatNaN = std::numeric_limits<float>::quiet_NaN();

// Drops only the given marks; the caller sets the start values itself. It takes no lock, so it has
// to run where m_recordMutex is already held, as it does inside onRecord.
void forgetFields(HartDeviceRecord &d, std::initializer_list<FieldBytes> fields)
{
    for (const FieldBytes &f : fields)
        d.forget(f);
}

// Values the family fixes: given as far as the device's identity was.
void fromIdentity(HartDeviceRecord &d, std::initializer_list<FieldBytes> fields)
{
    // The device type stands for the whole identity. The caller stores its fixed values either
    // way, and this decides only whether they count as given: without a known type they are
    // forgotten, since the family they were chosen for is not established.
    const bool known = d.given(RECORD_FIELD(expandedDeviceType));
    for (const FieldBytes &f : fields) {
        if (known)
            d.markGiven(f);
        else
            d.forget(f);
    }
}

} // namespace

// Expects the device's identity to be in the record already: no identification command is sent
// here, yet nearly every step branches on the model. A refused read does not end the sequence; the
// later steps still run. With flag_ReadPVAndExit set, commands 13, 14, 12 and 20 and the whole of
// readAllFamilies are left out.
void HartHandler::readAll()
{
    HartDeviceRecord &r = *m_record;
    // Locks for one test and releases before returning, so a transaction can follow at once. Code
    // running inside onRecord already holds the mutex and asks d.isModel directly instead.
    auto model = [&](unsigned id) {
        QMutexLocker lock(&m_recordMutex);
        return r.isModel(id);
    };
    auto anyModel = [&](std::initializer_list<unsigned> ids) {
        for (unsigned id : ids) {
            if (model(id))
                return true;
        }
        return false;
    };
    auto tx = [&](int id, const QByteArray &data = QByteArray()) { return transaction(id, m_record, data); };
    // Applies a group of changes under one lock, so other threads that take the mutex see a value
    // and its given mark change together.
    auto onRecord = [&](auto &&change) {
        QMutexLocker lock(&m_recordMutex);
        change(r);
    };
    // Sampled once, so a flag changed during the read cannot make one pass skip some steps and run
    // others.
    const bool pvOnly = flag_ReadPVAndExit.load() != 0;
    // A copy taken before the first command; the long tag and dynamic variable steps both decide
    // by this same revision.
    uchar revision;
    {
        QMutexLocker lock(&m_recordMutex);
        revision = r.protocolRevision;
    }

    // 1, 2: identification texts and the range.
    // A field the read sets itself is a value only when what it comes from was given:
    // one set to its start value after a refused read is no value.
    if (!pvOnly && !tx(13)) {
        // If command 13 is refused, texts left from an earlier read must not pass for this
        // device's own, so they are blanked and lose their marks.
        onRecord([](HartDeviceRecord &d) {
            std::memset(d.tag, 0x20, sizeof d.tag);
            std::memset(d.descriptor, 0x20, sizeof d.descriptor);
            std::memset(d.date, 1, sizeof d.date);
            forgetFields(d, {RECORD_FIELD(tag), RECORD_FIELD(descriptor), RECORD_FIELD(date)});
        });
    }
    if (!tx(15)) {
        onRecord([](HartDeviceRecord &d) {
            d.alarmSelection = 0;
            d.transferFunction = 0;
            d.upperRangeValue = floatNaN;
            d.lowerRangeValue = floatNaN;
            d.damping = floatNaN;
            d.rangeUnit = 250;
            d.writeProtect = 0;
            d.analogChannelFlags = 0;
            forgetFields(d, {RECORD_FIELD(alarmSelection), RECORD_FIELD(transferFunction),
                             RECORD_FIELD(upperRangeValue), RECORD_FIELD(lowerRangeValue),
                             RECORD_FIELD(damping), RECORD_FIELD(rangeUnit), RECORD_FIELD(writeProtect),
                             RECORD_FIELD(analogChannelFlags)});
        });
    }
    // 3: the family's own reads.
    auto blankText = [](HartDeviceRecord &d) {
        // Shared by the EJX and EJA branches: their reads have different numbers, but a refusal of
        // either clears the same asciiText field.
        std::memset(d.asciiText, 0x20, sizeof d.asciiText);
        d.forget(RECORD_FIELD(asciiText));
    };
    if (model(ModelEjx)) {
        if (!tx(5177))
            onRecord(blankText);
        if (!tx(5178)) {
            onRecord([](HartDeviceRecord &d) {
                d.ejxCmd178Value = 0.0f;
                d.forget(RECORD_FIELD(ejxCmd178Value));
            });
        }
    } else if (model(ModelEja)) {
        if (!tx(9269))
            onRecord(blankText);
    } else if (model(ModelTmt82)) {
        // The record's index is set to the parameter the request names: the bytes 0, 27 make 0 *
        // 256 + 27 = 27. The two have to be changed together.
        onRecord([](HartDeviceRecord &d) { d.tmt82ParamIndex = 27; });
        tx(9070, bytes({0, 27}));
    } else if (model(ModelDeltabarS)) {
        const struct {
            int p;
            int id;
        } reads[] = {{41, 9474}, {164, 9474}, {47, 9474},  {76, 9472},
                     {77, 9472}, {160, 9472}, {150, 9474}, {67, 9472}};
        for (const auto &read : reads) {
            // Each pass stores the index before its request goes out and releases the lock first.
            // For example, p = 164 is stored as 164 and sent as the bytes 0, 164; the high byte
            // can stay 0 because every p in the table is below 256.
            onRecord([&](HartDeviceRecord &d) { d.deltabarParamIndex = quint16(read.p); });
            tx(read.id, bytes({0, read.p}));
        }
    } else if (model(ModelSitransPDs)) {
        tx(9654);
        tx(9674, bytes({0}));
    }
    // 4: serial numbers of command 148.
    if (model(ModelPretop5335))
        tx(5448);
    else if (model(ModelPr5337))
        tx(6048);
    // 5: sensor limits, message, long tag.
    if (!pvOnly) {
        if (!tx(14)) {
            onRecord([](HartDeviceRecord &d) {
                std::memset(d.transducerSerial, 0, sizeof d.transducerSerial);
                d.sensorLimitsUnit = 250;
                d.upperSensorLimit = floatNaN;
                d.lowerSensorLimit = floatNaN;
                d.minimumSpan = floatNaN;
                forgetFields(d, {RECORD_FIELD(transducerSerial), RECORD_FIELD(sensorLimitsUnit),
                                 RECORD_FIELD(upperSensorLimit), RECORD_FIELD(lowerSensorLimit),
                                 RECORD_FIELD(minimumSpan)});
            });
        }
        if (!tx(12)) {
            onRecord([](HartDeviceRecord &d) {
                std::memset(d.message, 0x20, sizeof d.message);
                d.forget(RECORD_FIELD(message));
            });
        }
        // Up to revision 5 only the two named models are asked for a long tag; above it every
        // model except ModelWikaT32 is. The others get a zeroed field without a mark, so a tag
        // from an earlier read does not linger.
        const bool sendsLongTag =
            revision <= 5 ? anyModel({ModelSitransPDs, ModelRosemount3051CLp}) : !model(ModelWikaT32);
        if (sendsLongTag) {
            tx(20);
        } else {
            onRecord([](HartDeviceRecord &d) {
                std::memset(d.longTag, 0, sizeof d.longTag);
                d.forget(RECORD_FIELD(longTag));
            });
        }
    }
    // 6: the primary variable.
    if (!tx(1)) {
        onRecord([](HartDeviceRecord &d) {
            d.pvValue = floatNaN;
            d.pvUnit = 250;
            forgetFields(d, {RECORD_FIELD(pvValue), RECORD_FIELD(pvUnit)});
        });
    }
    // 7: variable assignments.
    if (anyModel({ModelQex, ModelQj})) {
        tx(7832, bytes({0}));
        tx(7750, bytes({0}));
    } else if (model(ModelEjxC)) {
        // The family's fixed assignment: known from the device's identity.
        onRecord([](HartDeviceRecord &d) {
            d.pvCode = 0;
            d.svCode = 1;
            d.tvCode = 2;
            d.qvCode = 3;
            d.dynamicVariables[3].unit = 250;
            fromIdentity(d, {RECORD_FIELD(pvCode), RECORD_FIELD(svCode), RECORD_FIELD(tvCode),
                             RECORD_FIELD(qvCode), RECORD_FIELD(dynamicVariables[3].unit)});
        });
    } else {
        // Command 50 has to come before step 8, which for some families builds its request from
        // the codes stored in the record.
        tx(50);
    }
    // 8: dynamic variables, by the slotCodes the family reads.
    QByteArray slotCodes = bytes({0, 1, 2, 3});
    bool codesGiven = true;
    {
        QMutexLocker lock(&m_recordMutex);
        if (r.isModel(ModelDav30M) || r.isModel(ModelPx0612M3H) || r.isModel(ModelVeyaTm2Ex) ||
            r.isModel(ModelSitransPDs)) {
            slotCodes = bytes({r.pvCode, r.svCode, r.tvCode, r.qvCode});
            codesGiven = r.given(
                {RECORD_FIELD(pvCode), RECORD_FIELD(svCode), RECORD_FIELD(tvCode), RECORD_FIELD(qvCode)});
        } else if (r.isModel(ModelQex) || r.isModel(ModelQj)) {
            // This constructor copies the four bytes, so slotCodes stays valid after the lock is
            // released and the record changes.
            slotCodes = QByteArray(reinterpret_cast<const char *>(r.flowVariableCodes), 4);
            codesGiven = r.given(RECORD_FIELD(flowVariableCodes));
        }
    }
    // Command 3 serves revisions up to 5 and two named models; otherwise command 9 is used, if the
    // codes were given. A revision 7 device with the default codes is thus sent command 9 with 0,
    // 1, 2, 3.
    if (model(ModelPretop5335) || model(ModelEjxC) || revision <= 5) {
        if (model(ModelSitransPDs)) {
            // This family is read one slot per request, k = 0 to 3, and slotCodes is not used on
            // this path.
            for (int k = 0; k < 4; ++k)
                tx(9732, bytes({k}));
        } else {
            tx(3, slotCodes);
        }
    } else if (codesGiven) {
        tx(9, slotCodes);
    } else {
        // Asked by codes nobody gave, command 9 would answer of other variables and lay
        // their units into the slots; command 3 reads the dynamic variables themselves.
        tx(3);
    }
    // 9: sensor defaults: no values until the family's reads below give them.
    onRecord([](HartDeviceRecord &d) {
        // The defaults have to be laid down before readAllFamilies runs; set afterwards, they
        // would overwrite what the family reads brought in. The model is tested through d because
        // the mutex is already held.
        if (d.isModel(ModelPx0612M1H)) {
            d.sensorClass = 11;
            d.sensorScheme = 10;
            std::memset(d.sensorRawValues, 0, sizeof d.sensorRawValues);
            d.sensorType = 24;
            d.sensorCode = 252;
            d.sensorWires = 0;
            forgetFields(d,
                         {RECORD_FIELD(sensorClass), RECORD_FIELD(sensorScheme),
                          RECORD_FIELD(sensorRawValues), RECORD_FIELD(sensorType), RECORD_FIELD(sensorCode)});
        } else {
            d.sensorWires = 2;
        }
        d.sensorR0 = 0.0f;
        d.lineResistance = 0.0f;
        // These three are forgotten for every model, so the wire count of 0 or 2 set above is a
        // start value and not a reading.
        forgetFields(d, {RECORD_FIELD(sensorWires), RECORD_FIELD(sensorR0), RECORD_FIELD(lineResistance)});
    });
    if (pvOnly)
        return;
    // 11 to 15 are the family reads, trim information, alarm currents and output kind.
    readAllFamilies();
}

// Works in two stages: command 0 to the chosen device, then command 6 with the new address. If
// command 0 fails nothing is written, and if command 6 fails the stored addresses keep naming the
// old one. The link flags are reset on every path.
void HartHandler::writePollingAddress()
{
    HartLinkSettings &s = *m_linkSettings;
    // The chosen device first answers to its polling address, so that the long
    // frame of the write carries its own unique address.
    s.longAddress = 0;
    s.showTransferError = true;
    uchar newAddress;
    {
        QMutexLocker lock(&m_recordMutex);
        m_record->setAddress(uchar(s.chosenAddress.load() & 0xFF));
        // The address asked travels with the request (a read resets the record).
        newAddress = newAddressArg.load();
        m_record->newPollingAddress = newAddress;
    }
    if (transaction(0, m_record, QByteArray())) {
        // Switched on only after command 0 has succeeded, because the long frame needs the unique
        // address which that answer supplies.
        s.longAddress = 1;
        QByteArray data;
        {
            QMutexLocker lock(&m_recordMutex);
            // The mode goes only to a device that reported its own (command 7): without it
            // the address alone is sent, and the device sets its mode by its own rule.
            const bool modeReported = m_record->given(RECORD_FIELD(loopCurrentMode));
            // Address 0 goes with mode 1 and any other address with mode 0. Asking for address 5
            // gives the data 5, 0, and asking for 0 gives 0, 1.
            if (modeReported)
                m_record->loopCurrentMode = newAddress == 0 ? 1 : 0;
            data = bytes({newAddress, m_record->loopCurrentMode});
            // Cuts the data to the address byte alone, so 5, 0 becomes 5. This also applies to an
            // EJA of revision 5 that did report a mode.
            if (!modeReported || (m_record->isModel(ModelEja) && m_record->protocolRevision == 5))
                data.truncate(1);
        }
        if (transaction(6, m_record, data)) {
            // The device now answers at the address its answer names.
            QMutexLocker lock(&m_recordMutex);
            // Taken from the answer and not from newAddress, so the program follows what the
            // device confirmed. The mask drops the top bit: 0x85 becomes 5.
            const uchar answered = uchar(m_record->shortAddressByte & 0x7F);
            // The record, the published copy and the link's chosen address have to move together;
            // if one kept the old number, later requests or the display could refer to an address
            // the device has left.
            m_record->setAddress(answered);
            m_record->pollingAddressInt = answered;
            m_published->pollingAddressInt = answered;
            s.chosenAddress = answered;
        }
    }
    s.longAddress = 0;
    s.showTransferError = false;
}

// Each group of fields goes to the write gate with its command number and data. The fields listed
// must match the bytes sent, since the gate judges the write by that list.
void HartHandler::writeInformation()
{
    HartLinkSettings &s = *m_linkSettings;
    s.longAddress = 1;
    s.showTransferError = true;
    // A snapshot, so the gate and the data bytes work from the same values even if the shared
    // record changes while the writes are running.
    const HartDeviceRecord r = recordCopy();
    // Copies a fixed number of bytes; a zero inside the field does not end the text, so the
    // command keeps its full length.
    const auto text = [](const uchar *field, int size) {
        return QByteArray(reinterpret_cast<const char *>(field), size);
    };
    WriteGate tx = writeGate(r);
    // Named as the information page's rows, so a part entered alone asks for the rest.
    tx(std::vector<WriteGate::Named>{{RECORD_FIELD(tag), QStringLiteral("Заголовок")},
                                     {RECORD_FIELD(descriptor), QStringLiteral("Описание")},
                                     {RECORD_FIELD(date), QStringLiteral("Дата")}},
       QStringLiteral("Тег, дескриптор, дата"), 18,
       text(r.tag, 6) + text(r.descriptor, 12) + text(r.date, 3));
    tx({RECORD_FIELD(message)}, QStringLiteral("Сообщение"), 17, text(r.message, 24));
    // An EJA gets only the two writes above; commands 22 and 59 are not sent to it.
    if (!r.isModel(ModelEja)) {
        tx({RECORD_FIELD(longTag)}, QStringLiteral("Длинный тег"), 22, text(r.longTag, 32));
        tx({RECORD_FIELD(responsePreambles)}, QStringLiteral("Кол-во преамбул"), 59,
           bytes({r.responsePreambles}));
    }
    s.longAddress = 0;
    s.showTransferError = false;
    // Has to come after the last write, since it works from what the gate collected, and before
    // the report.
    confirmWritten(tx);
    tx.report();
    Timing::sleep(1000);
}

} // namespace NavuHart

namespace NavuHart {

// Called at the end of readAll, after the defaults and common reads, because several requests here
// carry a pvCode or unit stored earlier. The blocks of step 11 are separate tests, so one model
// can pass through several, while steps 12 and 14 each pick a single branch.
void HartHandler::readAllFamilies()
{
    HartDeviceRecord &r = *m_record;
    auto model = [&](unsigned id) {
        QMutexLocker lock(&m_recordMutex);
        return r.isModel(id);
    };
    auto anyModel = [&](std::initializer_list<unsigned> ids) {
        for (unsigned id : ids) {
            if (model(id))
                return true;
        }
        return false;
    };
    auto tx = [&](int id, const QByteArray &data = QByteArray()) { return transaction(id, m_record, data); };
    auto onRecord = [&](auto &&change) {
        QMutexLocker lock(&m_recordMutex);
        change(r);
    };
    // Returns a copy of one value taken under the lock, so it can go into a request after the
    // mutex is released.
    auto field = [&](auto get) {
        QMutexLocker lock(&m_recordMutex);
        return get(r);
    };

    // 11: family reads, in this order.
    if (anyModel({ModelPx0612M1H, ModelKrt0612M2H, ModelPxm0613M0H, ModelVeyaTmEx}))
        tx(125, bytes({0x04}));
    // ModelKrt0612M2H, for example, matches the test above as well: it is read with 4, then with
    // 5, and later with command 138.
    if (anyModel({ModelKrt0612M2H, ModelPxm0613M0H, ModelVeyaTmEx}))
        tx(125, bytes({0x05}));
    if (anyModel({ModelPx0612M1H, ModelSk0612Vt}))
        tx(31, bytes({0x04, 0x01, 0x00}));
    if (model(ModelPr5337)) {
        tx(31, bytes({0x04, 0x01, 0x00}));
        tx(6042, bytes({0}));
        tx(31, bytes({0x04, 0x02, 0x00}));
    }
    if (anyModel({ModelPx0612M3H, ModelSk0612Vt, ModelVeyaTm2Ex})) {
        // Read once, so all the command 31 requests of this block carry the same code. With c = 2
        // they are 4, 1, 2, then 4, 2, 2, then 4, 3, 2; ModelSk0612Vt skips the middle one.
        const uchar c = field([](const HartDeviceRecord &d) { return d.inHousePvCode; });
        tx(31, bytes({0x04, 0x01, c}));
        if (!model(ModelSk0612Vt)) {
            tx(31, bytes({0x04, 0x02, c}));
            tx(7348);
        }
        tx(31, bytes({0x04, 0x03, c}));
        tx(7346);
        tx(7329);
        // Command 7 reports loopCurrentMode, the field whose mark writePollingAddress checks
        // before it sends a mode byte.
        tx(7);
        if (model(ModelVeyaTm2Ex))
            tx(8036);
    }
    if (anyModel({ModelKrt0612M2H, ModelPxm0613M0H, ModelVeyaTmEx}))
        tx(138);
    if (model(ModelPretop5335)) {
        tx(5440);
        tx(5442, bytes({0}));
    }
    if (model(ModelWikaT32))
        tx(5730, bytes({0}));
    if (model(ModelRosemount644)) {
        tx(8840, bytes({0}));
        tx(8874, bytes({0}));
        tx(8838);
        for (int id : {8876, 8886, 8850, 8889, 8836, 8846})
            tx(id, bytes({0}));
        // The request carries the unit of the first dynamic variable, so it depends on the
        // variable reads of readAll having run.
        tx(8842, bytes({0, field([](const HartDeviceRecord &d) { return d.dynamicVariables[0].unit; })}));
    }
    if (model(ModelTmt82)) {
        if (tx(9074)) {
            onRecord([](HartDeviceRecord &d) {
                // An answered command does not by itself prove that this byte was filled, so
                // pvCode takes over the mark of its source byte. If 9074 is refused, this block is
                // skipped and pvCode stays as step 7 left it.
                d.pvCode = d.tmt82SensorBlock.head[1];
                d.svCode = 2;
                d.tvCode = 0;
                d.qvCode = 0;
                if (d.given(RECORD_FIELD(tmt82SensorBlock.head[1])))
                    d.markGiven(RECORD_FIELD(pvCode));
                else
                    d.forget(RECORD_FIELD(pvCode));
            });
        }
        if (!tx(9089)) {
            onRecord([](HartDeviceRecord &d) {
                d.svCode = 2;
                d.tvCode = 0;
                d.qvCode = 0;
                forgetFields(d, {RECORD_FIELD(svCode), RECORD_FIELD(tvCode), RECORD_FIELD(qvCode)});
            });
        }
        for (int k : {4, 10, 14, 15, 16}) {
            // The index joins both request bytes: for k = 4 it is 24 * 256 + 4 = 6148, sent as 24,
            // 4.
            onRecord([k](HartDeviceRecord &d) { d.tmt82ParamIndex = quint16(24 * 256 + k); });
            tx(9070, bytes({24, k}));
        }
    }
    // Trim points start as no value; the reads below give them.
    auto noTrimPoints = [](HartDeviceRecord &d) {
        d.lowerTrimPoint = 0.0f;
        d.upperTrimPoint = 0.0f;
        forgetFields(d, {RECORD_FIELD(lowerTrimPoint), RECORD_FIELD(upperTrimPoint)});
    };
    if (model(ModelEja)) {
        onRecord(noTrimPoints);
        for (int id : {9260, 9270, 9263, 9250})
            tx(id);
    }
    if (model(ModelPx0612M1H))
        tx(160, bytes({0}));
    if (model(ModelDav30M)) {
        tx(8268);
        tx(8270);
        for (int select : {0, 1}) {
            // The set number is in the record while its request runs, so it matches the answer
            // being handled; it has to change before each request, not after.
            onRecord([select](HartDeviceRecord &d) { d.dav30mSetSelect = uchar(select); });
            tx(8264, bytes({select}));
        }
        tx(8272);
    }
    if (anyModel({ModelDav20H, ModelDav10ShB})) {
        tx(8480);
        tx(145);
        for (int id : {8478, 8476, 8474})
            tx(id);
        if (model(ModelDav20H))
            tx(8447);
        tx(7);
        tx(8432);
        tx(8434);
        if (model(ModelDav10ShB)) {
            tx(8687);
            tx(8690);
        }
    }
    if (model(ModelSamson373x3)) {
        const struct {
            int id;
            QByteArray data;
        } reads[] = {
            {10130, bytes({81, 82, 71, 86})},
            {10171, bytes({2, 87})},
            {10130, bytes({88, 89, 94, 109})},
            {10130, bytes({57, 58, 61, 62})},
            {10171, bytes({0, 220})},
            {10130, bytes({72, 49, 87, 111})},
            {10128, bytes({47, 71, 7, 10})},
            {10130, bytes({94, 62, 105, 106})},
            {10130, bytes({110, 110, 110, 110})},
            {10171, bytes({0, 117})},
            {10128, bytes({52, 55, 100, 101})},
            {10128, bytes({107, 108, 100, 101})},
            {10128, bytes({58, 73, 1, 58})},
            {10134, QByteArray()},
            {10136, QByteArray()},
        };
        for (const auto &read : reads) {
            // Only this command has its two selection bytes mirrored in the record. The list holds
            // it three times, with 2, 87, then 0, 220, then 0, 117, so the mirror is renewed
            // before each of them.
            if (read.id == 10171) {
                onRecord([&](HartDeviceRecord &d) {
                    d.samsonBlock.samsonCmd171Select[0] = uchar(read.data.at(0));
                    d.samsonBlock.samsonCmd171Select[1] = uchar(read.data.at(1));
                });
            }
            tx(read.id, read.data);
        }
    }

    // 12: trim information.
    if (model(ModelEjx)) {
        onRecord(noTrimPoints);
        for (int id : {5168, 5135, 5173, 5169, 5130, 5183, 5146})
            tx(id, bytes({0}));
    } else if (anyModel({ModelSk0612Vt, ModelPretop5335})) {
    } else if (model(ModelWikaT32)) {
        tx(5772, bytes({0}));
        tx(5734);
    } else if (model(ModelPx0612M3H)) {
        tx(80, bytes({8}));
        tx(81, bytes({8}));
        tx(7354);
        tx(7352);
    } else if (anyModel({ModelVeyaTm2Ex, ModelQex, ModelQj, ModelTmt82, ModelDeltabarS})) {
    } else if (model(ModelSitransPDs)) {
        tx(9668, bytes({0}));
    } else {
        // The two named models are asked about the variable in pvCode, the rest about 0; a pvCode
        // of 3 sends 3 with both commands. The empty branches above keep their models out of this
        // default, so removing one would start sending 80 and 81 to them.
        const uchar d = anyModel({ModelDav20H, ModelDav30M})
                            ? field([](const HartDeviceRecord &rec) { return rec.pvCode; })
                            : uchar(0);
        if (!tx(80, bytes({d})))
            onRecord(noTrimPoints);
        tx(81, bytes({d}));
    }

    // 13: alarm currents.
    bool alarmsRead = false;
    if (anyModel({ModelDav20H, ModelBeryl22, ModelTorvel100, ModelDav10Sh, ModelDav10H})) {
        const uchar d =
            model(ModelDav20H) ? field([](const HartDeviceRecord &rec) { return rec.pvCode; }) : uchar(0);
        alarmsRead = tx(130, bytes({d}));
    }
    // Covers both a refused command 130 and the models that are never asked, so currents from an
    // earlier read do not survive in either case.
    if (!alarmsRead) {
        onRecord([](HartDeviceRecord &d) {
            for (int k = 0; k < 3; ++k)
                d.alarmCurrents[k] = floatNaN;
            d.forget(RECORD_FIELD(alarmCurrents));
        });
    }

    // 14: output kind. These families have only a current output: known from the
    // device's identity.
    auto currentOutput = [](HartDeviceRecord &d) {
        d.outputIsCurrent = 1;
        fromIdentity(d, {RECORD_FIELD(outputIsCurrent)});
    };
    // All conditions are needed: revision above 5, first manufacturer byte 0, and second byte 0x60
    // or 0x2A. A revision 5 device with the bytes 0, 0x60 therefore goes on to the model tests
    // below.
    const bool newInHouse = field([](const HartDeviceRecord &d) {
        return d.protocolRevision > 5 && d.manufacturerCode[0] == 0 &&
               (d.manufacturerCode[1] == 0x60 || d.manufacturerCode[1] == 0x2A);
    });
    if (newInHouse) {
        if (anyModel({ModelVeyaTm2Ex, ModelSk0612Vt, ModelPx0612M3H, ModelQex, ModelQj}))
            onRecord(currentOutput);
        else if (model(ModelDav10ShB))
            tx(8628);
        else
            tx(128);
    } else if (model(ModelMetran150)) {
        tx(188);
    } else if (model(ModelMetran75)) {
        onRecord(currentOutput);
    } else if (anyModel({ModelPretop5335, ModelPr5337})) {
        tx(146, bytes({0}));
    } else if (model(ModelWikaT32)) {
        tx(5740, bytes({0}));
    } else if (field([](const HartDeviceRecord &d) {
                   // Treats the ids from ModelEjxC to ModelSamson373x3 as one unbroken range, so
                   // an id inserted between them or moved changes which devices are marked as
                   // current output. A model outside the range keeps outputIsCurrent untouched.
                   for (unsigned id = ModelEjxC; id <= ModelSamson373x3; ++id) {
                       if (d.isModel(id))
                           return true;
                   }
                   return false;
               })) {
        onRecord(currentOutput);
    }

    // 15: the 3051C LP's analog channel.
    if (model(ModelRosemount3051CLp)) {
        tx(70, bytes({1}));
        tx(9928, bytes({1}));
        onRecord([](HartDeviceRecord &d) {
            // Runs last on purpose of order: it replaces the qvCode left by command 50 in step 7,
            // and counts as given only if the identity does.
            d.qvCode = 3;
            fromIdentity(d, {RECORD_FIELD(qvCode)});
        });
    }
}

} // namespace NavuHart
