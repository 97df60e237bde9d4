/*
 * Creates and frees the auxiliary channel's parameters and unified-signal scale, all of which
 * exist from construction until the destructor runs.
 */
#include "device/SettingsChAux.h"

#include "framework/GlobalTexts.h"
#include "metrology/SignalScale.h"

#include <cmath>

SettingsChAux::SettingsChAux(QObject *parent) : QObject(parent)
{
    GlobalTexts *t = GlobalTexts::instance();
    const double nan = std::nan("");
    prActive = new ParameterEnum(tr("Канал 1"), &t->listOffOn);
    pr24V = new ParameterEnum(tr("24 В"), &t->listOffOn);
    prSignal = new ParameterEnum(tr("Тип сигнала"), &t->listAuxSignalTypes);
    prIntervalLo = new ParameterDouble(t->strEmpty, nan, nan);
    prIntervalHi = new ParameterDouble(t->strEmpty, nan, nan);
    prIntervalText = new ParameterString(tr("Диапазон"), 50, HParameter::FlagReadOnly);
    prDisplayDecimals = new ParameterEnum(tr("Кол-во знаков после запятой"), &t->listDigits);
    prOneWireSensor = new ParameterEnum(tr("Сенсор"), &t->listSensors);
    prOneWireReadMode = new ParameterEnum(tr("Режим отображения"), &t->listDisplayModes);

    stAux = new SignalScale;
    // Mode 1 is this channel's own; SettingsChPrime switches its scale between modes 0, 2 and 3.
    stAux->setMode(1);
}

SettingsChAux::~SettingsChAux()
{
    // The parameters are created without a parent, so QObject does not free them. One added to the
    // constructor needs its delete here.
    delete prActive;
    delete pr24V;
    delete prSignal;
    delete prIntervalLo;
    delete prIntervalHi;
    delete prIntervalText;
    delete prDisplayDecimals;
    delete prOneWireSensor;
    delete prOneWireReadMode;
    delete stAux;
}

int SettingsChAux::displayDecimals() const
{
    return prDisplayDecimals->value();
}
