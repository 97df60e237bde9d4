// The configuration page's presets for a sensor type the user picks.

#include "hart/pages/ConfigSensorPresets.h"
#include "hart/pages/TabConfiguration.h"
#include "hart/ui/kit/ParameterField.h"

#include <cmath>

namespace NavuHart {

// Copies the row whose code equals the chosen sensor type into the page's slots; the first match
// wins. A row's NaN sensor limit means "same as the range end": lower -200 with a NaN sensorLower
// gives a sensor lower limit of -200. Nothing is sent to the device here.
void TabHartConfiguration::applySensorPreset(const SensorPresetTable &table)
{
    PageGuard::Entry entry(m_guard);
    if (!entry || m_family == FamilyNone || !m_sensorTypeField)
        return;
    HParameter *shown = m_sensorTypeField->parameter();
    // The cast to ParameterEnum below is valid only because of this type check.
    if (!shown || shown->type() != HParameter::TypeEnum)
        return;
    const uchar code = static_cast<ParameterEnum *>(shown)->value();
    const SensorPreset *row = nullptr;
    for (int i = 0; i < table.count; ++i) {
        if (table.rows[i].code == code) {
            row = &table.rows[i];
            break;
        }
    }
    ConfigSlots &s = m_slots;
    // A slot is null when the current family lacks that parameter, so each write has to tolerate
    // it.
    auto set = [](ParameterDouble *p, double v) {
        if (p)
            p->setValue(v);
    };
    if (!row) {
        // Unknown type: range and damping stay, the sensor description is cleared.
        set(s.sensorLowerLimit, 0);
        set(s.sensorUpperLimit, 0);
        set(s.minimumSpan, 0);
        set(s.rc0, 0);
    } else {
        // Rows with keepTransferAndUnits leave both parameters as the user or device set them;
        // other rows force transfer function 0 and the row's units.
        if (!row->keepTransferAndUnits) {
            if (s.transferFunction)
                s.transferFunction->setValue(0);
            if (s.pvUnits)
                s.pvUnits->setValue(row->units);
        }
        set(s.rangeLower, row->lower);
        set(s.rangeUpper, row->upper);
        set(s.damping, row->damping);
        set(s.sensorLowerLimit, std::isnan(row->sensorLower) ? row->lower : row->sensorLower);
        set(s.sensorUpperLimit, std::isnan(row->sensorUpper) ? row->upper : row->sensorUpper);
        set(s.minimumSpan, row->span);
        set(s.rc0, row->rc0);
    }
    repaintContent();
}

// The handlers from here to the TMT82 one differ only in the table they pass; lookup, null checks
// and repaint are shared.
void TabHartConfiguration::onFldSensorTypeChanged()
{
    applySensorPreset(SensorPresets::generic());
}

void TabHartConfiguration::onFldSensorTypeChanged_pr5335()
{
    applySensorPreset(SensorPresets::pr5335());
}

void TabHartConfiguration::onFldSensorTypeChanged_wika_t32()
{
    applySensorPreset(SensorPresets::wikaT32());
}

void TabHartConfiguration::onFldSensorTypeChanged_px612m3h()
{
    applySensorPreset(SensorPresets::px612m3h());
}

void TabHartConfiguration::onFldSensorTypeChanged_pr5337()
{
    applySensorPreset(SensorPresets::pr5337());
}

void TabHartConfiguration::onFldSensorTypeChanged_veyatm2ex()
{
    applySensorPreset(SensorPresets::veya());
}

void TabHartConfiguration::onFldSensorTypeChanged_sk612vt()
{
    applySensorPreset(SensorPresets::sk612vt());
}

void TabHartConfiguration::onFldSensorTypeChanged_rosemount644()
{
    applySensorPreset(SensorPresets::rosemount644());
}

void TabHartConfiguration::onFldSensorTypeChanged_endressTMT82()
{
    applySensorPreset(SensorPresets::tmt82());
}

// Derives units and range from the PV assignment: 1 takes the flow limit with a lower end of 0, 2
// takes both level limits, and any other value takes the pressure limits.
void TabHartConfiguration::onFldPVSensorTypeChanged_dav30()
{
    PageGuard::Entry entry(m_guard);
    if (!entry || m_family == FamilyNone)
        return;
    ConfigSlots &s = m_slots;
    // All four targets must exist before the first is written, so units and range never change
    // separately.
    if (!s.pvAssignment || !s.pvUnits || !s.rangeLower || !s.rangeUpper)
        return;
    const uchar p = s.pvAssignment->value();
    // A missing source gives NaN rather than 0, so the range end counts as having no value when
    // rangeIncomplete later tests it.
    auto value = [](ParameterDouble *d) { return d ? d->value() : std::nan(""); };
    if (p == 1) {
        s.pvUnits->setValue(57);
        s.rangeLower->setValue(0);
        s.rangeUpper->setValue(value(s.flowUpperValue));
    } else if (p == 2) {
        s.pvUnits->setValue(57);
        s.rangeLower->setValue(value(s.levelLowerValue));
        s.rangeUpper->setValue(value(s.levelUpperValue));
    } else {
        s.pvUnits->setValue(12);
        s.rangeLower->setValue(value(s.pressureAtMinimum));
        s.rangeUpper->setValue(value(s.pressureAtMaximum));
    }
    repaintContent();
}

// Changes no parameter; the repaint alone brings the page in line with the new units.
void TabHartConfiguration::onFld_PVUnitsCodeChanged_Endress_DeltabarS_FMD78()
{
    PageGuard::Entry entry(m_guard);
    if (!entry || m_family == FamilyNone)
        return;
    repaintContent();
}

} // namespace NavuHart
