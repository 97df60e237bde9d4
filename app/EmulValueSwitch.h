#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QObject>

class ConfiguratorBackend;
class ParameterDouble;
class ParameterEnum;
class ParameterTime;
class SettingsChPrime;

// Steps the value reproduced by the main channel through a list of points:
// one point per next(), or automatically every period. Mode 0 makes eleven
// equal steps between minValue and maxValue, mode 1 takes the first
// pointCount of the ten point values. The settings are kept per reproduction
// range: a new range stores those of the old one and restores its own.
class EmulValueSwitch : public QObject {
    Q_OBJECT

public:
    static constexpr int PointValueCount = 10;
    // Ranges whose settings are kept (and saved): the oldest other range's give
    // way beyond it. The ranges come from the calibrator's intervals and the
    // user's scales, so their number has no bound of its own; this one keeps
    // the saved group far inside what the store writes and reads.
    static constexpr int MaxPresets = 5000;

    // Settings of one reproduction range.
    struct StepPreset {
        double rangeMin = 0;
        double rangeMax = 0;
        double minValue = 0;
        double maxValue = 0;
        int pointCount = 0;
        double values[PointValueCount] = {};
    };

    EmulValueSwitch(SettingsChPrime *owner, QObject *parent);
    ~EmulValueSwitch() override;

    // The switch of `owner`, created once as its child: it follows the owner's
    // reproduction range and keeps its settings in the group "STEPS" of
    // "conf.ini" once the configuration store exists (a switch made after the
    // file was loaded reads its group at once, so nothing stored is lost).
    static EmulValueSwitch *install(SettingsChPrime *owner);
    // The switch installed for `owner`, or null.
    static EmulValueSwitch *of(const SettingsChPrime *owner);

    bool isAuto() const { return m_autoOn; }
    void setAutoSwitch(bool on);
    // One step; emits signalSendValue.
    void next();
    // Time left to the next automatic step, in the period's milliseconds.
    qint64 remainingMsecs() const;
    bool counterState() const;
    void setCounterState(bool on);

    // New reproduction range (equal limits mean -10000 ... 10000).
    void setLimits(double min, double max);
    void rebuildPoints();
    void resetDefaults();
    void exchangeSettings(ConfiguratorBackend *backend);

    QList<double> points() const;
    const QList<StepPreset *> &presets() const { return m_presets; }
    SettingsChPrime *owner() const { return m_owner; }

    ParameterEnum *mode;
    ParameterTime *period;
    ParameterDouble *minValue;
    ParameterDouble *maxValue;
    ParameterEnum *pointCount;
    QList<ParameterDouble *> pointValues;

signals:
    void signalSendValue(double value);
    void signalAutoSwitchStateChange();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void onIntervalChanged();
    void registerSettings();
    qint64 periodMsecs() const;
    StepPreset *presetOfPresentRange() const;
    void storePreset();
    void applyPreset();
    void resetRangeValues();
    void takePresetValues(const StepPreset &p);

    SettingsChPrime *m_owner;
    QElapsedTimer *m_sinceSwitch;
    bool m_autoOn = false;
    bool m_upward = true;
    int m_timerId = -1;
    bool m_settingsRegistered = false;
    mutable QMutex m_pointsMutex;
    QList<double> m_points;
    QList<StepPreset *> m_presets;
};
