#include "verification/VrProtocolData.h"

#include "device/ModelControl.h"
#include "device/SettingsChPrime.h"
#include "framework/Configurator.h"
#include "framework/HParameter.h"
#include "metrology/SignalScale.h"
#include "verification/ModelVrConfig.h"
#include "verification/ModelVrDevice.h"
#include "verification/ModelVrResult.h"

QString verificationTemplatePath()
{
    ModelVrConfig *config = ModelVrConfig::instance();
    if (config && config->prProtocolSelect->value() != 0)
        return config->prProtocolTemplate->path();
    const QString folder = Configurator::instance() ? Configurator::instance()->templatesFolder() : QString();
    const bool calibration = config && config->prProtocolType->value() == 1;
    return folder + (calibration ? QStringLiteral("Протокол калибровки.xlsx")
                                 : QStringLiteral("Протокол поверки.xlsx"));
}

VrProtocolData vrProtocolFromModels()
{
    VrProtocolData d;
    d.templatePath = verificationTemplatePath();
    if (ModelVrConfig *config = ModelVrConfig::instance()) {
        for (const VrConfigEntry &e : config->entries())
            if (!e.marker.isEmpty())
                d.parameterMarkers.append({e.marker, e.parameter->toString()});
        d.protocolType = config->prProtocolType->toString();
        d.conTemperature = config->prConTemperature->toString();
        d.conHumidity = config->prConHumidity->toString();
        d.conPressure = config->prConPressure->toString();
        d.protocolNumber = config->prProtocolNumber->toString();
        d.protocolDate = config->prProtocolDate->toString();
        d.additionDoc = config->prAdditionDoc->toString();
        d.protocolVrType = config->prProtocolVrType->value();
    }
    if (ModelVrDevice *device = ModelVrDevice::instance()) {
        for (const VrDeviceEntry &e : device->entries()) {
            if (e.marker.isEmpty())
                continue;
            QString text = e.parameter->toString();
            if (e.parameter == device->prAccuracy) {
                // The limits are those the rows were judged by: the class's when it decides them; an
                // accuracy of 0 is none given, and no limit of 0 goes on paper.
                const QString byClass = device->classLimitsText();
                if (!byClass.isEmpty())
                    text = byClass;
                else if (!(device->prAccuracy->value() > 0))
                    text = QStringLiteral("-");
            }
            d.parameterMarkers.append({e.marker, text});
        }
        d.deviceType = device->prType->toString();
        d.deviceName = device->prName->toString();
        d.deviceSerial = device->prSerial->toString();
        d.units = device->prUnits->value();
        d.limitLo = device->prLimitLo->value();
        d.limitHi = device->prLimitHi->value();
        d.signalCode = device->prSignal->value();
        d.signalText = device->prSignal->toString();
    }
    if (ModelControl *control = ModelControl::instance()) {
        const SignalScale *scale = control->chPrime()->stPrime;
        d.outLevelLo = scale->prOutLevelLo->value();
        d.outLevelHi = scale->prOutLevelHi->value();
        d.outUnitsText = scale->prOutUnitsTxt->toString();
    }
    if (ModelVrResult *result = ModelVrResult::instance()) {
        // Protocol value kinds 1..7 from the point's columns.
        static const int columns[8] = {-1,
                                       VrResultPoint::ColEtalon,
                                       VrResultPoint::ColSignal,
                                       VrResultPoint::ColError,
                                       VrResultPoint::ColTolerance,
                                       VrResultPoint::ColUncertainty,
                                       VrResultPoint::ColSdSignal,
                                       VrResultPoint::ColSdEtalon};
        for (int i = 0;; ++i) {
            const VrResultPoint *p = result->selectedPoint(i);
            if (!p)
                break;
            VrProtocolPoint point;
            for (int k = 1; k < 8; ++k) {
                const VrResultCell &cell = p->cells[size_t(columns[k])];
                point.cells[size_t(k)] = {cell.value, cell.state};
            }
            point.result = !p->hasVerdict() ? -1 : p->passes() ? 1 : 0;
            point.margin = p->margin;
            d.points.append(point);
        }
    }
    return d;
}
