/*
 * Decides which parameters the channel control table shows, and in what order, from the
 * configuration, the operating mode, the signal type and a few settings below them. rebuildRows()
 * works in two passes: the switch on the signal turns on groups of main-channel rows, then a fixed
 * sequence of show() calls turns those groups into a list of indexes into m_rows. The order of the
 * show() calls is therefore the order on screen. The result goes to m_visibleRows and to the base
 * class's own row lists, which have to agree, and the driver's settings are refreshed last.
 */
#include "device/DeviceNavu.h"
#include "device/ModelControl.h"
#include "device/SettingsChAux.h"
#include "device/SettingsChPrime.h"
#include "framework/GlobalTexts.h"
#include "metrology/RtdNsx.h"
#include "metrology/SignalScale.h"
#include "metrology/TcExpData.h"
#include "metrology/ThermocoupleModels.h"
#include "metrology/ThermocoupleNsx.h"

#include <QDebug>

namespace {
// The groups of main-channel rows switched together.
struct Groups {
    bool signal = false;
    bool decimals = false;
    bool wiring = false;
    bool leadResistance = false;
    bool r0Offset = false;
    bool thermocouple = false;
    bool thermometerType = false;
    bool referenceCorrection = false;
    bool characteristicForm = false;
    bool outputLevel = false;
    bool inputLevel = false;
    bool counterStart = false;
    bool counterFrequency = false;
    bool sensor = false;
    bool counterButton = false;
    bool scale = false;
    bool cvd = false;
    bool its90 = false;
    bool userTable = false;
    bool range = false;
    // Unlike the others this does not show a row; it decides whether the compensation value can be
    // edited.
    bool compensationEditable = false;
};
} // namespace

// Recomputes the visible rows from the current parameter values. Besides choosing rows it changes
// some values: the active flags in configuration 0, the scales and the interval texts. Call it
// after a change to any parameter tested here.
void ModelControl::rebuildRows()
{
    beginResetModel();
    // A zero first word of the information block means no device information, the same test as
    // ModelInfo::hasDeviceInfo(). The table is emptied, and this exit needs its own
    // endResetModel() to match the begin above.
    if (m_device->blockInfo.data(0) == 0) {
        rows = 0;
        rowList.clear();
        HParameterTableModel::visibleRows.clear();
        endResetModel();
        publishSettings();
        return;
    }

    SettingsChPrime *m = m_chPrime;
    SettingsChAux *a = m_chAux;
    QList<int> list;
    // Grows to the longest name shown and sets the column width at the end; starting from the
    // header text keeps the column from being narrower than its heading.
    QString sample = GlobalTexts::instance()->strHeaderValue;
    // Appends the parameter's index in m_rows, not the parameter itself. One without a row there
    // is skipped with a warning, so a new parameter must be registered in m_rows before it can be
    // shown here.
    auto show = [&](HParameter *p) {
        for (int i = 0; i < m_rows.size(); ++i) {
            if (m_rows.at(i).parameter == p) {
                list.append(i);
                if (p->name().size() > sample.size())
                    sample = p->name();
                return;
            }
        }
        qWarning() << "PARAMETER NOT FOUND!";
    };
    auto runLoad = [&](HParameter *p) {
        if (const ControlRow *row = rowOf(p))
            row->load();
    };

    // Configuration and the auxiliary channel.
    bool mainShown = false;
    const uchar config = m->prConfigMode->value();
    // In configuration 0 exactly one channel is active, and which one follows from
    // isCurrentMode(): in current mode the main flag becomes 0 and the auxiliary 1, otherwise the
    // reverse. The flags are not offered as rows, and the main rows are shown in both cases.
    if (config == 0) {
        const bool current = m->isCurrentMode();
        m->prActive->setValue(current ? 0 : 1);
        a->prActive->setValue(current ? 1 : 0);
        mainShown = true;
    } else if (config == 1) {
        // In configuration 1 the user switches each channel on separately, and a channel's detail
        // rows appear just while its flag is set. Any other configuration leaves mainShown false.
        show(a->prActive);
        if (a->prActive->value() != 0) {
            show(a->prSignal);
            show(a->pr24V);
            show(a->prDisplayDecimals);
            if (a->prSignal->value() == 5) {
                show(a->prOneWireSensor);
                show(a->prOneWireReadMode);
            }
            // Signal 2 has a user-defined scale, so its limits are shown for editing; the other
            // signals get the interval text instead.
            if (a->prSignal->value() == 2) {
                SignalScale *s = a->stAux;
                s->applySignalType();
                show(s->signalHeading);
                show(s->prInpUnits);
                show(s->prInpLevelLo);
                show(s->prInpLevelHi);
                show(s->quantityHeading);
                show(s->prOutUnitsTxt);
                show(s->prOutLevelLo);
                show(s->prOutLevelHi);
            } else {
                show(a->prIntervalText);
                runLoad(a->prIntervalText);
            }
        }
        show(m->prActive);
        mainShown = m->prActive->value() != 0;
    }

    // Main part.
    Groups g;
    const uchar mode = m->prMode->value();
    // A mode other than 0 or 1 makes both flags false, so neither the measuring nor the
    // reproducing rows are chosen.
    const bool measure = mode == 0;
    const bool reproduce = mode == 1;
    if (mainShown) {
        g.signal = true;
        g.decimals = !reproduce;
        switch (m->prSignal->value()) {
        case 0:
            g.thermometerType = true;
            g.range = true;
            if (measure) {
                g.wiring = true;
                // The lead resistance is asked for just with wiring code 0, here and for the other
                // signals that have wiring rows.
                g.leadResistance = m->prWire->value() == 0;
            }
            // Types 16 and 17 are defined by the user's coefficients and table, so each opens its
            // coefficient group. The remaining types get the R0 offset instead.
            if (m->prUscTs->value() == 16) {
                g.cvd = true;
                g.userTable = true;
            } else if (m->prUscTs->value() == 17) {
                g.its90 = true;
                g.userTable = true;
            } else {
                g.r0Offset = true;
            }
            break;
        case 1:
            g.thermocouple = true;
            g.range = true;
            // Type 13 is the user's own characteristic and always needs the table. For the others
            // the table serves as a correction and appears just when prUscShift is not 0.
            if (m->prUscTp->value() == 13) {
                g.characteristicForm = true;
                g.userTable = true;
            } else {
                g.referenceCorrection = true;
                g.userTable = m->prUscShift->value() != 0;
            }
            g.compensationEditable = m->prCompMode->value() == 0;
            break;
        case 2:
        case 3:
            g.range = true;
            if (measure) {
                g.wiring = true;
                g.leadResistance = m->prWire->value() == 0;
            }
            break;
        case 12: {
            g.scale = true;
            const uchar units = m->stPrime->prInpUnits->value();
            if (units == 1) {
                // With these input units the auxiliary scale is overwritten by the main one on
                // every rebuild, so separate edits to it do not last.
                a->stAux->copyFrom(*m->stPrime);
            } else if (units == 6) {
                g.outputLevel = reproduce;
                g.inputLevel = measure;
            } else if (units == 5 && measure) {
                g.wiring = true;
                g.leadResistance = m->prWire->value() == 0;
            }
            break;
        }
        case 13:
            g.range = true;
            g.outputLevel = reproduce;
            g.inputLevel = measure;
            break;
        case 14:
            g.range = true;
            g.counterButton = true;
            // Takes back the decimals row that was enabled before the switch for modes other than
            // reproduction.
            g.decimals = false;
            if (reproduce) {
                g.outputLevel = true;
                g.counterFrequency = true;
            } else if (measure) {
                g.counterStart = true;
                g.inputLevel = true;
            }
            break;
        case 15:
            g.sensor = true;
            g.range = true;
            break;
        default:
            g.range = true;
            break;
        }
    }

    // Apply and show.
    m->updateInterval();
    // Set on every rebuild, also when false, so that the value becomes read-only again after
    // leaving the thermocouple signal or compensation mode 0.
    m->prCompValue->setEditable(g.compensationEditable);
    if (g.signal) {
        show(m->prSignal);
        show(m->pr24V);
    }
    if (g.decimals)
        show(m->prDisplayDecimals);
    if (g.wiring) {
        show(m->prWire);
        show(m->prResPolarity);
    }
    if (g.leadResistance)
        show(m->prRwire);
    if (g.r0Offset)
        show(m->prR0Shift);
    if (g.thermocouple)
        show(m->prUscTp);
    if (g.thermometerType)
        show(m->prUscTs);
    if (g.referenceCorrection)
        show(m->prUscShift);
    if (g.characteristicForm)
        show(m->prUscFormat);
    if (g.thermocouple) {
        show(m->prCompMode);
        show(m->prCompValue);
    }
    if (reproduce)
        show(m->prValueEmul);
    if (g.outputLevel)
        show(m->prFrqLevelOut);
    if (g.inputLevel)
        show(m->prFrqLevelInp);
    if (g.counterStart)
        show(m->prCounterMode);
    if (g.counterFrequency)
        show(m->prCounterFrq);
    // The same group as the input level, tested again to place this row after the counter rows.
    // Signal 14 when measuring gives input level, counter mode, power mode, counter state.
    if (g.inputLevel)
        show(m->prFrqPowerMode);
    if (g.sensor) {
        show(m->prOneWireSensor);
        show(m->prOneWireReadMode);
    }
    if (g.counterButton)
        show(m->prCounterState);

    if (g.scale) {
        SignalScale *s = m->stPrime;
        // Scale mode 3 is for reproduction; otherwise configuration 0 gives 0 and the others 2. It
        // is set before applySignalType() and before the rows are collected.
        s->setMode(reproduce ? 3 : (config == 0 ? 0 : 2));
        s->applySignalType();
        show(s->signalHeading);
        show(s->prInpUnits);
        show(s->prInpLevelLo);
        show(s->prInpLevelHi);
        show(s->quantityHeading);
        show(s->prOutUnitsTxt);
        show(s->prOutLevelLo);
        show(s->prOutLevelHi);
    }

    RtdNsx *rtd = RtdNsx::instance();
    if (g.cvd) {
        show(rtd->cvdCaption);
        show(rtd->cvdPositiveFormula);
        show(rtd->cvdNegativeFormula);
        show(rtd->prR0);
        show(rtd->prA);
        show(rtd->prB);
        show(rtd->prC);
    }
    if (g.its90) {
        show(rtd->its90Caption);
        show(rtd->its90PositiveFormula);
        show(rtd->its90NegativeFormula);
        show(rtd->prRtt);
        show(rtd->prWal);
        show(rtd->prA1);
        show(rtd->prB1);
        show(rtd->prC1);
        show(rtd->prD1);
        show(rtd->prA2);
        show(rtd->prB2);
    }

    if (g.userTable) {
        ThermocoupleNsx *nsx = ThermocoupleNsx::instance();
        TcExpData *tc = nsx->tcExp();
        show(tc->prComment);
        // Without a model table the kind is 0, which matches no case, and the comment is the one
        // table row shown.
        const uchar kind = nsx->modelTable() ? nsx->modelTable()->tableKind() : 0;
        switch (kind) {
        // The kind decides which part of the table is used: 1 shows a flat list of coefficients, 2
        // a flat list of temperature and signal pairs, 3 intervals with coefficients, and 4 the
        // pairs of the first interval.
        case 1:
            show(tc->prItemsCount);
            for (TcExpItem *item : qAsConst(tc->activeItems))
                show(item->prCoeff);
            break;
        case 2:
            show(tc->prItemsCount);
            for (TcExpItem *item : qAsConst(tc->activeItems)) {
                show(item->prTemperature);
                show(item->prSignal);
            }
            break;
        case 3:
            show(tc->prIntervalCount);
            for (TcExpInterval *in : qAsConst(tc->activeIntervals)) {
                show(in->intervalCaption);
                show(in->prSignalLo);
                show(in->prSignalHi);
                show(in->prTemperatureLo);
                show(in->prTemperatureHi);
                show(in->prItemsCount);
                for (TcExpItem *item : qAsConst(in->activeItems))
                    show(item->prCoeff);
            }
            break;
        case 4:
            // Kind 4 has no interval count row, so an empty interval list has to be caught before
            // first().
            if (!tc->activeIntervals.isEmpty()) {
                TcExpInterval *in = tc->activeIntervals.first();
                show(in->prItemsCount);
                for (TcExpItem *item : qAsConst(in->activeItems)) {
                    show(item->prTemperature);
                    show(item->prSignal);
                }
            }
            break;
        default:
            break;
        }
    }

    if (g.range) {
        // Reloads the text so that it matches the settings chosen above before it is displayed.
        runLoad(m->prIntervalText);
        show(m->prIntervalText);
    }
    // These two do not depend on the channel settings and close the list whenever device
    // information is present.
    show(m->prActiveExt);
    show(m->prActiveRelay);

    if (list != m_visibleRows)
        m_visibleRows = list;
    rows = m_visibleRows.size();
    // Keep the base's row list in step, for its helpers (parameterAt).
    rowList.clear();
    // The base's list is renumbered, because rowList holds just the shown rows while m_visibleRows
    // points into the full m_rows. With m_visibleRows {4, 9}, rowList gets two entries and the
    // base's visibleRows becomes {0, 1}.
    HParameterTableModel::visibleRows.clear();
    for (int i = 0; i < m_visibleRows.size(); ++i) {
        const ControlRow &row = m_rows.at(m_visibleRows.at(i));
        rowList.append(ParameterRow(row.parameter, row.key));
        HParameterTableModel::visibleRows.append(i);
    }
    setCellSize(sample + QStringLiteral("  "), 100, 10);
    endResetModel();
    // The active flags and scales may have changed above, so the driver is told after the model is
    // consistent again.
    publishSettings();
}
