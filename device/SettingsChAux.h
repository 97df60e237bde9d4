#pragma once

#include "framework/HParameter.h"

#include <QObject>

class SignalScale;

// Configuration of the calibrator's auxiliary channel ("Канал 1"): a current
// input that can also take a unified signal, a HART primary variable or a
// 1-Wire temperature sensor.
class SettingsChAux : public QObject {
    Q_OBJECT
public:
    explicit SettingsChAux(QObject *parent = nullptr);
    ~SettingsChAux() override;

    int displayDecimals() const;
    // Limit of permissible error of the auxiliary channel at its present value.
    long double permissibleError() const;

    ParameterEnum *prActive;
    ParameterEnum *pr24V;
    ParameterEnum *prSignal;
    ParameterDouble *prIntervalLo;
    ParameterDouble *prIntervalHi;
    ParameterString *prIntervalText;
    ParameterEnum *prDisplayDecimals;
    ParameterEnum *prOneWireSensor;
    ParameterEnum *prOneWireReadMode;

    // Scale of the unified signal, in its auxiliary mode.
    SignalScale *stAux;
};
