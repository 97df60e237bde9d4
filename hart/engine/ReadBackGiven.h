#pragma once

#include <QtGlobal>

// Which arguments of one read-back signal carry a value. A code, a whole number or a
// text has no "no value" of its own, so the engine decides from the record copy it
// emits from which arguments the device gave, and sends that just before the values
// (signal readBackGiven); the page fills its rows from both and never asks the record.
namespace NavuHart {

// The argument lists that travel with a given set, one per read-back signal (signals
// that share a list share its set).
enum class ReadBackList : int {
    Param,           // hartReadParam
    ParamFlow,       // hartReadParamFlow
    ParamPositioner, // hartReadParamPositioner
    ParamLeftEjx,    // hartReadParamLeftEJX
    ParamRight,      // hartReadParamRight
    ParamRightPeaks, // hartReadParamRightPik
    ParamRightSamson,
    ParamRightText,       // hartReadParamRightEJX
    CurrentConf,          // setcurrentconf
    SensorSnapshot,       // hartReadSensor and the other signals of the sensor snapshot
    TrimPoints,           // hartTrim2points0stage, hartTrim2points1stage
    SensorCorrection,     // hartReadSensor_Cor
    Identity,             // hartRepoll
    IdentityText,         // hartRepoll_ascii
    SoftwareRevisionText, // hartRepoll_softwarerev_ascii
    InfoTag,              // InfoRightResetTag
    InfoDescriptor,       // InfoRightResetDescriptor
    InfoDate,             // InfoRightResetDate
    InfoNote,             // InfoRightResetNote
    InfoPreamble,         // InfoRightResetPreamble
    InfoLongTag,          // InfoRightResetLongTag
    Count
};

// Bit k: argument k carries a value. Everything given until told otherwise.
class ArgsGiven {
public:
    constexpr ArgsGiven() = default;
    constexpr explicit ArgsGiven(quint64 bits) : m_bits(bits) {}
    static constexpr ArgsGiven none() { return ArgsGiven(0); }

    constexpr bool operator[](int arg) const { return (m_bits >> arg) & 1u; }
    void set(int arg, bool given)
    {
        if (given)
            m_bits |= quint64(1) << arg;
        else
            m_bits &= ~(quint64(1) << arg);
    }
    // Arguments first, first + 1, ... first + count - 1.
    void setRun(int first, int count, bool given)
    {
        for (int k = 0; k < count; ++k)
            set(first + k, given);
    }
    constexpr quint64 bits() const { return m_bits; }

private:
    quint64 m_bits = ~quint64(0);
};

} // namespace NavuHart
