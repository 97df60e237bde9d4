#pragma once

#include "framework/HParameter.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <limits>

class RtdNsx;
class SignalScale;
class ThermocoupleNsx;

// Configuration of the calibrator's main channel ("Канал 2"): the parameters
// bound to its holding registers by ModelControl, the signal list for the
// present mode, the measuring or reproduction interval and its units, the
// decimals shown, the counter state and the resistance-thermometer data.
class SettingsChPrime : public QObject {
    Q_OBJECT
public:
    explicit SettingsChPrime(QObject *parent = nullptr);
    ~SettingsChPrime() override;

    bool isActive() const;
    bool isChannelOn() const { return isActive(); }
    // Current measured by the main channel (signal 6, 7, or a unified current input).
    bool isCurrentMode() const;

    // Signal list and scale mode for the present mode and configuration.
    void updateSignalList();
    // updateSignalList(), then the interval, its units and the range of the reproduced value.
    void updateInterval();
    void updateSignalRange() { updateInterval(); }

    uchar intervalUnit() const { return m_intervalUnit; }
    const QString &intervalUnitText() const { return m_intervalUnitText; }
    const QString &unitText() const { return m_intervalUnitText; }
    uchar signalUnit() const { return m_signalUnit; }
    const QString &signalUnitText() const { return m_signalUnitText; }

    // Decimals of the channel's value text; computeDecimals() gives -1 when the
    // signal does not fix them.
    int displayDecimals() const;
    int computeDecimals() const;

    // Counter or frequency output state. setCounterState() is the user's start
    // or stop; the driver reports the write done with markCounterStateWritten()
    // and the polled register with onCounterStatePolled(). Both may be called
    // from the driver's thread: they reach this object in its own thread queued,
    // in the order they were called.
    void setCounterState(int state);
    void markCounterStateWritten();
    void onCounterStatePolled(ushort value);
    void resumeCounterReports() { markCounterStateWritten(); }
    void reportCounterState(int state) { onCounterStatePolled(ushort(state != 0)); }
    bool counterState() const { return m_counterState.load(); }
    bool counterStateReady() const { return m_counterStateReady.load(); }

    // Stores the reproduced value into the image and asks the driver to send it.
    static void sendEmulValue();
    // The reproduced value the calibrator is known to hold (read from it or
    // written and confirmed), NaN while unknown.
    double emulHeld() const { return m_emulHeld; }
    void setEmulHeld(double value) { m_emulHeld = value; }
    // Another link or calibrator: nothing is known, no report is awaited.
    void forgetEmulHeld();
    // The report of the oldest value write sent: the value it carried becomes
    // the held one when it went through. Returns the held value.
    double takeEmulWriteResult(bool ok);
    // A value write asked for and not yet reported.
    bool emulWritePending() const { return !m_emulSent.isEmpty(); }

    // Resistance-thermometer data of the selected type (r0Shift included in R0).
    double nominalR0() const;
    long double coefficientA() const;
    long double resistanceAt(long double t) const;

    // Limit of permissible error for the present signal, mode and value.
    long double permissibleError() const;

    ParameterEnum *prConfigMode;
    ParameterEnum *prActive;
    ParameterEnum *prActiveRelay;
    ParameterEnum *prActiveExt;
    ParameterDouble *prIntervalLo;
    ParameterDouble *prIntervalHi;
    ParameterString *prIntervalText;
    ParameterEnum *prDisplayDecimals;
    ParameterEnum *prMode;
    ParameterEnum *prSignal;
    ParameterEnum *pr24V;
    ParameterEnum *prWire;
    ParameterEnum *prResPolarity;
    ParameterDouble *prRwire;
    ParameterDouble *prR0Shift;
    ParameterEnum *prUscTp;
    ParameterEnum *prUscTs;
    ParameterEnum *prUscShift;
    ParameterEnum *prUscFormat;
    ParameterEnum *prCompMode;
    ParameterDouble *prCompValue;
    ParameterDouble *prValueEmul;
    ParameterDouble *prFrqLevelOut;
    ParameterDouble *prFrqLevelInp;
    ParameterEnum *prCounterMode;
    ParameterDouble *prCounterFrq;
    ParameterEnum *prFrqPowerMode;
    ParameterEnum *prOneWireSensor;
    ParameterEnum *prCounterState;
    ParameterEnum *prOneWireReadMode;

    // Scale of the unified signal.
    SignalScale *stPrime;

signals:
    void signalIntervalChanged();
    void signalFrqSetActiveState(bool state);

private:
    // The converters that give the temperature intervals: the process-wide ones,
    // or private ones while this channel belongs to a private model (an
    // auxiliary calibrator), so that it never changes the main channel's.
    bool usesSharedConverters() const;
    RtdNsx *rtdConverter();
    ThermocoupleNsx *tcConverter();

    void setInterval(uchar unit, double lo, double hi);
    void setSignalUnit(uchar unit);
    void setUnified();
    void applyPolledState(bool on);

    uchar m_intervalUnit = 0;
    QString m_intervalUnitText;
    QString m_intervalCustomText;
    uchar m_signalUnit = 0;
    QString m_signalUnitText;
    QString m_signalCustomText;
    std::atomic<bool> m_counterState{false};
    std::atomic<bool> m_counterStateReady{true};
    // GUI thread only.
    double m_emulHeld = std::numeric_limits<double>::quiet_NaN();
    struct EmulWrite {
        quint64 id;
        double value;
    };
    QList<EmulWrite> m_emulSent;
    quint64 m_emulWriteId = 0;
    RtdNsx *m_privateRtd = nullptr;
    ThermocoupleNsx *m_privateTc = nullptr;
};
