#pragma once

#include "framework/HParameter.h"

#include <QList>
#include <QString>

class ConfiguratorBackend;
class ThermocoupleNsx;

// One verification point handed to the uncertainty budget. NaN = not given.
struct UndefPoint {
    long double etalonValue;       // reference temperature (°C) or pressure
    long double deviceValue;       // device temperature (thermocouples)
    long double etalonU;           // uncertainty of the reference reading; NaN -> 0
    long double deviceU;           // uncertainty of the device reading, in its signal units; NaN -> 0
    long double etalonSignal;      // reference resistance or EMF
    long double deviceSignal;      // device resistance, EMF or output
    long double etalonError;       // reference error given by the calibrator
    long double measureError;      // measurement error given by the calibrator
    long double etalonRt;          // reference resistance at 0.01 °C
    long double deviceR0;          // device thermometer R0
    long double deviceA;           // device thermometer A
    long double etalonSensitivity; // dE/dt of the reference thermocouple (written here)
    long double deviceSensitivity; // dE/dt of the device thermocouple (written here)
    long double signalSpan;        // pressure: span of the output signal
    long double valueSpan;         // pressure: span of the measured value
    QString budget;                // budget text, one term per line

    UndefPoint();
};

// Row definition of the error set: the parameters that make up its rows.
class UndefEditValue {
public:
    enum Kind : uchar { KindScale = 0, KindSingle = 1 };

    explicit UndefEditValue(uchar kind) : kind(kind) {}
    virtual ~UndefEditValue() = default;
    virtual void exchangeSettings(ConfiguratorBackend *backend) = 0;
    virtual QList<HParameter *> parameters() const = 0;

    bool shown = true;
    const uchar kind;

private:
    Q_DISABLE_COPY(UndefEditValue)
};

// An error given as A + B * |x|: a formula row and the two coefficients.
class UndefScaleValue : public UndefEditValue {
public:
    UndefScaleValue(const QString &prefix, const QString &caption, const QString &formula);
    ~UndefScaleValue() override;
    // Keys prefix + "CoeffA", prefix + "CoeffB".
    void exchangeSettings(ConfiguratorBackend *backend) override;
    // formulaRow, coeffA, coeffB.
    QList<HParameter *> parameters() const override;
    // A + B * |x|; NaN when x or a coefficient is NaN.
    long double value(double x) const;

    const QString prefix;
    const QString caption;
    const QString formula;
    ParameterDouble *coeffA;
    ParameterDouble *coeffB;
    ParameterString *formulaRow;
};

// One plain parameter of the set (not owned; saved by the set itself).
class UndefSingleValue : public UndefEditValue {
public:
    explicit UndefSingleValue(HParameter *parameter) : UndefEditValue(KindSingle), parameter(parameter) {}
    void exchangeSettings(ConfiguratorBackend *) override {}
    QList<HParameter *> parameters() const override { return {parameter}; }

    HParameter *const parameter;
};

// The error parameters of a verification, the rows shown for its kind and
// the uncertainty budgets.
class UndefValueSet {
public:
    UndefValueSet();
    ~UndefValueSet();
    UndefValueSet(const UndefValueSet &) = delete;
    UndefValueSet &operator=(const UndefValueSet &) = delete;

    void setDefaults();
    // kind: 0 none, 1 resistance thermometer, 2 thermocouple, 3 and 4 other
    // temperature, 5 pressure, 6 secondary instrument. etalonSource: 1
    // calibrator, 2 manual, 3 reference digital thermometer, 4 reference
    // pressure transducer. measureSource: 1 calibrator, 2 manual or HART.
    void setMode(int kind, int etalonSource, int measureSource);
    void exchangeSettings(ConfiguratorBackend *backend);
    // Expanded uncertainty (coverage factor 2) of the point, NaN when there is
    // none; the budget lines are appended to point.budget.
    long double uncertainty(UndefPoint &point);
    void appendBudgetLine(const QString &name, long double value, UndefPoint &point);

    int kind() const { return m_kind; }
    int etalonSource() const { return m_etalonSource; }
    int measureSource() const { return m_measureSource; }

    ParameterDouble *limitLo;
    ParameterDouble *limitHi;
    ParameterString *etalonCaption;
    ParameterEnum *etalonClass;
    ParameterEnum *etalonType;
    ParameterEnum *etalonMod;
    ParameterEnum *etalonRang;
    ParameterDouble *coeffUe;
    ParameterDouble *coeffAt;
    ParameterDouble *etalonCompAcc;
    ParameterString *measureCaption;
    ParameterDouble *measureCompAcc;
    ParameterString *thermCaption;
    ParameterEnum *thermClass;
    ParameterString *pressureCaption;
    ParameterString *signalCaption;

    // The 23 row definitions in display order (owned).
    QList<UndefEditValue *> rows;
    UndefScaleValue *defD;
    UndefScaleValue *defDT;
    UndefScaleValue *defAF1;
    UndefScaleValue *defAF2;
    UndefScaleValue *defAF;
    UndefScaleValue *defMeasure;
    UndefScaleValue *defEtalon;
    UndefScaleValue *defDP;
    UndefScaleValue *defDY;

private:
    void show(HParameter *parameter, bool shown);
    long double etalonError(const UndefPoint &point) const;
    long double measureError(const UndefPoint &point) const;
    QList<QPair<QString, long double>> setterTerms(long double x) const;
    long double temperatureBudget(UndefPoint &point, bool thermocouple);
    long double pressureBudget(UndefPoint &point);

    int m_kind = 0;
    int m_etalonSource = 0;
    int m_measureSource = 0;
};

// The verification error configuration owned by the verification settings
// model: the error set and two private thermocouple converters.
class UndefConfig {
public:
    UndefConfig();
    ~UndefConfig();
    UndefConfig(const UndefConfig &) = delete;
    UndefConfig &operator=(const UndefConfig &) = delete;

    void setMode(int kind, int etalonSource, int measureSource);
    // Only in thermocouple verification (kind 2); a user table (13) counts as type 0.
    void setThermocoupleTypes(uchar etalonType, uchar deviceType);
    void exchangeSettings(ConfiguratorBackend *backend);
    // Thermocouple points are first completed with the sensitivities and EMFs.
    long double uncertainty(UndefPoint &point);

    int kind() const { return m_kind; }
    int etalonSource() const { return m_etalonSource; }
    int measureSource() const { return m_measureSource; }
    UndefValueSet *values() const { return m_values; }
    ThermocoupleNsx *etalonThermocouple() const { return m_etalonThermocouple; }
    ThermocoupleNsx *deviceThermocouple() const { return m_deviceThermocouple; }

    const bool enabled = true;

private:
    int m_kind = 0;
    int m_etalonSource = 0;
    int m_measureSource = 0;
    UndefValueSet *m_values;
    ThermocoupleNsx *m_etalonThermocouple;
    ThermocoupleNsx *m_deviceThermocouple;
};
