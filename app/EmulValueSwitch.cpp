/*
 * Moves the emulated value of a SettingsChPrime from point to point, on request through next() or
 * from a polling timer. Each step finds the listed point nearest to the present value, goes to its
 * neighbour and emits signalSendValue; the write itself is left to the receiver. The point list is
 * derived from the parameters by rebuildPoints() and guarded by a mutex. When the range changes,
 * the settings of the old range are stored as a preset before the limits move, those of the new
 * one are applied after, and the points are rebuilt last. The same presets are written to and read
 * from the configuration as semicolon-separated text.
 */
#include "app/EmulValueSwitch.h"

#include "device/ModbusHandler.h"
#include "device/SettingsChPrime.h"
#include "framework/Configurator.h"
#include "framework/GlobalTexts.h"
#include "framework/HParameter.h"
#include "framework/TerminationSignal.h"
#include "framework/Timing.h"

#include <QApplication>
#include <QMutexLocker>
#include <QStringList>
#include <QTime>
#include <QTimerEvent>

#include <cmath>
#include <limits>

EmulValueSwitch::EmulValueSwitch(SettingsChPrime *owner, QObject *parent)
    : QObject(parent), m_owner(owner), m_sinceSwitch(new QElapsedTimer)
{
    GlobalTexts *t = GlobalTexts::instance();
    const uchar own = HParameter::FlagOwnName;
    mode = new ParameterEnum(tr("Режим переключения"), &t->listEmulStepModes, own);
    period = new ParameterTime(tr("Время переключения"), QTime(0, 0, 1), QTime(23, 59, 59), own);
    minValue = new ParameterDouble(tr("Минимальное значение"), 0, 10, own);
    maxValue = new ParameterDouble(tr("Максимальное значение"), 0, 10, own);
    pointCount = new ParameterEnum(tr("Количество точек"), &t->listEmulPointCounts, own);
    for (int i = 0; i < PointValueCount; ++i)
        pointValues.append(new ParameterDouble(tr("Значение ") + QString::number(i + 1), 0, 10, own));
    m_sinceSwitch->start();
    // This must follow the creation of all parameters, as it sets each of them. The point list
    // stays empty until setLimits() or a settings load rebuilds it.
    resetDefaults();
}

EmulValueSwitch::~EmulValueSwitch()
{
    // The hook holds a pointer to this object, so it is cleared before anything is freed. The
    // store may already be gone when the program ends.
    if (m_settingsRegistered && Configurator::instance())
        Configurator::instance()->clearHook(Configurator::StepsValueSwitch);
    delete m_sinceSwitch;
    delete mode;
    delete period;
    delete minValue;
    delete maxValue;
    delete pointCount;
    qDeleteAll(pointValues);
    qDeleteAll(m_presets);
}

EmulValueSwitch *EmulValueSwitch::of(const SettingsChPrime *owner)
{
    // Only direct children are searched, which suffices because install() makes the owner the
    // parent.
    return owner ? owner->findChild<EmulValueSwitch *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// Can be called repeatedly: an existing switch is reused, and registration is tried again in case
// the configuration store did not exist the first time.
EmulValueSwitch *EmulValueSwitch::install(SettingsChPrime *owner)
{
    if (!owner)
        return nullptr;
    EmulValueSwitch *s = of(owner);
    if (!s) {
        s = new EmulValueSwitch(owner, owner);
        connect(owner, &SettingsChPrime::signalIntervalChanged, s, &EmulValueSwitch::onIntervalChanged);
        const double lo = owner->prValueEmul->minimum();
        const double hi = owner->prValueEmul->maximum();
        // A NaN limit means no range to follow yet, so the parameters keep their initial 0 to 10.
        if (!std::isnan(lo) && !std::isnan(hi))
            s->setLimits(lo, hi);
    }
    // The limits are set before this, so that a load done here can pick the preset of the owner's
    // range.
    s->registerSettings();
    return s;
}

void EmulValueSwitch::registerSettings()
{
    Configurator *c = Configurator::instance();
    if (m_settingsRegistered || !c)
        return;
    m_settingsRegistered = true;
    c->setHook(Configurator::StepsValueSwitch, this);
    // The file may have been read before this switch existed.
    c->loadConfGroupOf(Configurator::StepsValueSwitch);
}

void EmulValueSwitch::onIntervalChanged()
{
    // Stepping ends first: no step may run over the next range's settings.
    setAutoSwitch(false);
    setLimits(m_owner->prValueEmul->minimum(), m_owner->prValueEmul->maximum());
}

// Sets the parameters only. A caller that needs matching points must call rebuildPoints()
// afterwards, as exchangeSettings() does when reading.
void EmulValueSwitch::resetDefaults()
{
    mode->setValue(0);
    period->setValue(QTime(0, 0, 5));
    resetRangeValues();
}

void EmulValueSwitch::resetRangeValues()
{
    minValue->setValue(0);
    maxValue->setValue(1);
    pointCount->setValue(2);
    for (ParameterDouble *p : qAsConst(pointValues))
        p->setValue(0);
}

void EmulValueSwitch::setAutoSwitch(bool on)
{
    // Direction and clock restart even if the state stays the same, so switching on again while on
    // puts the next step off by a full period.
    m_upward = true;
    m_sinceSwitch->restart();
    if (on == m_autoOn)
        return;
    m_autoOn = on;
    emit signalAutoSwitchStateChange();
    // The timer only polls; timerEvent() compares the elapsed time with the period. A changed
    // period thus counts from the next tick without a new timer.
    if (on && m_timerId < 0) {
        m_timerId = startTimer(Timing::ms(200), Qt::CoarseTimer);
    } else if (!on && m_timerId >= 0) {
        killTimer(m_timerId);
        m_timerId = -1;
    }
}

qint64 EmulValueSwitch::periodMsecs() const
{
    const QTime &t = period->value();
    // An invalid time gives 0, so a step is then due at every tick that nothing holds back.
    return t.isValid() ? qint64(t.msecsSinceStartOfDay()) : 0;
}

qint64 EmulValueSwitch::remainingMsecs() const
{
    // Elapsed real time in the period's milliseconds (tests run a faster clock).
    const double scale = Timing::scale() > 0 ? Timing::scale() : 1.0;
    // With a scale of 0.1, 200 ms of real time count as 2000 ms, and a period of 5 s has 3000 ms
    // left. The result is held at 0 once overdue, the value timerEvent() tests for.
    const qint64 elapsed = qint64(double(m_sinceSwitch->elapsed()) / scale);
    return qMax<qint64>(0, periodMsecs() - elapsed);
}

void EmulValueSwitch::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timerId) {
        QObject::timerEvent(event);
        return;
    }
    // No step inside a box's own event loop (a failed write's message among them), nor while
    // the program ends: the step would wait for the driver there. The next step waits for the
    // report of the last one: a write that did not go through ends the stepping before another
    // is sent. Nor while the driver is busy: a read of the channel settings under way (or
    // asked for) would land after the step's value is stored and send the old one back.
    if (QApplication::activeModalWidget() || TerminationSignal::requested())
        return;
    const ModbusHandler *driver = ModbusHandler::instance();
    if (driver && (driver->currentAction() != ModbusHandler::actIdle || driver->actionPending()))
        return;
    // A tick that is held back does not restart the clock, so an overdue step goes out at the
    // first tick that passes all the checks.
    if (m_autoOn && remainingMsecs() == 0 && !(m_owner && m_owner->emulWritePending()))
        next();
}

bool EmulValueSwitch::counterState() const
{
    return m_owner && m_owner->counterState();
}

void EmulValueSwitch::setCounterState(bool on)
{
    if (m_owner)
        m_owner->setCounterState(on ? 1 : 0);
}

QList<double> EmulValueSwitch::points() const
{
    QMutexLocker lock(&m_pointsMutex);
    // The copy lets the caller walk the list without the lock while another thread rebuilds it.
    return m_points;
}

void EmulValueSwitch::rebuildPoints()
{
    QMutexLocker lock(&m_pointsMutex);
    m_points.clear();
    if (mode->value() == 0) {
        const double lo = minValue->value();
        const double hi = maxValue->value();
        const double step = (hi - lo) / 10;
        // Equal ends leave the list empty, and next() then sends the present value again. Each
        // point is computed from the ends, not by adding up step, so rounding errors do not
        // accumulate: 0 and 1 give 0, 0.1, 0.2 and so on to 1.
        if (step != 0 && !std::isnan(step)) {
            for (int i = 0; i <= 10; ++i)
                m_points.append(lo + (hi - lo) * i / 10);
        }
    } else if (mode->value() == 1) {
        int n = pointCount->value();
        n = qBound(1, n, PointValueCount);
        // The bounded count is written back so that the parameter agrees with the list. The points
        // mutex is held here, so nothing that runs directly from setValue() may call points() or
        // next().
        if (n != pointCount->value())
            pointCount->setValue(uchar(n));
        for (int i = 0; i < n; ++i)
            m_points.append(pointValues.at(i)->value());
    }
}

void EmulValueSwitch::next()
{
    const double a = m_owner ? m_owner->prValueEmul->value() : std::nan("");
    // Restarting here makes a step requested by hand also delay the next automatic one by a full
    // period.
    m_sinceSwitch->restart();
    double result = a;
    {
        QMutexLocker lock(&m_pointsMutex);
        const int n = m_points.size();
        if (n > 0) {
            int c = -1;
            double best = std::numeric_limits<double>::infinity();
            for (int i = 0; i < n; ++i) {
                const double d = std::fabs(m_points.at(i) - a);
                // The strict comparison keeps the lowest index when two points are equally near.
                // If the present value is NaN no point matches and c stays -1, so an upward step
                // begins at the first point.
                if (d < best) {
                    best = d;
                    c = i;
                }
            }
            c = m_upward ? c + 1 : c - 1;
            // The direction turns at either end without repeating the end point. With eleven
            // points, a step up from index 10 gives 11, which becomes 9 going down; a step down
            // from index 0 gives -1, which becomes 1 going up.
            if (c < 0) {
                m_upward = true;
                c = 1;
            }
            if (c >= n) {
                m_upward = false;
                c = n - 2;
            }
            // A single point has no neighbour: c goes from 0 to 1 and then to -1, so the present
            // value is sent again.
            if (c >= 0 && c < n)
                result = m_points.at(c);
        }
    }
    // Emitted after the mutex is released, so a directly connected slot may call points() or
    // rebuildPoints() without a deadlock.
    emit signalSendValue(result);
}

void EmulValueSwitch::setLimits(double min, double max)
{
    if (min == max) {
        min = -10000;
        max = 10000;
    }
    const bool changed = !(minValue->minimum() == min && minValue->maximum() == max);
    // storePreset() files the values under the range the parameters have now, so it must run
    // before setRange(). applyPreset() looks up the new range and must run after it.
    if (changed)
        storePreset();
    minValue->setRange(min, max);
    maxValue->setRange(min, max);
    for (ParameterDouble *p : qAsConst(pointValues))
        p->setRange(min, max);
    if (changed)
        applyPreset();
    rebuildPoints();
}

EmulValueSwitch::StepPreset *EmulValueSwitch::presetOfPresentRange() const
{
    for (StepPreset *p : m_presets) {
        // Exact comparison is meant here: limits are a key, and a range that differs at all has
        // its own preset.
        if (p->rangeMin == minValue->minimum() && p->rangeMax == minValue->maximum())
            return p;
    }
    return nullptr;
}

void EmulValueSwitch::storePreset()
{
    StepPreset *p = presetOfPresentRange();
    if (!p) {
        // New presets go to the end, and updating one does not move it, so the first is the one
        // created longest ago, not the one least recently used.
        if (m_presets.size() >= MaxPresets)
            delete m_presets.takeFirst();
        p = new StepPreset;
        p->rangeMin = minValue->minimum();
        p->rangeMax = minValue->maximum();
        m_presets.append(p);
    }
    p->minValue = minValue->value();
    p->maxValue = maxValue->value();
    p->pointCount = pointCount->value();
    for (int i = 0; i < PointValueCount; ++i)
        p->values[i] = pointValues.at(i)->value();
}

void EmulValueSwitch::takePresetValues(const StepPreset &p)
{
    minValue->setValue(p.minValue);
    maxValue->setValue(p.maxValue);
    // The count may come from a stored text, so it is checked against the list before the cast to
    // uchar: 259 would otherwise turn into 3. An unlisted count becomes 2.
    bool listed = false;
    for (const EnumItem &item : pointCount->itemList())
        listed = listed || item.code == p.pointCount;
    pointCount->setValue(listed ? uchar(p.pointCount) : uchar(2));
    for (int i = 0; i < PointValueCount; ++i)
        pointValues.at(i)->setValue(p.values[i]);
}

void EmulValueSwitch::applyPreset()
{
    // The mode and the period are not the range's: they stay as chosen.
    resetRangeValues();
    for (StepPreset *p : qAsConst(m_presets)) {
        if (p->rangeMin == minValue->minimum() && p->rangeMax == minValue->maximum())
            takePresetValues(*p);
    }
}

namespace {

// Writes 15 fields, each ended by a semicolon: the range, the two end values, the point count and
// the ten point values. readPresetText() finds them by position, so the order must change in both
// places together.
QString presetText(const EmulValueSwitch::StepPreset &p)
{
    QString text;
    auto add = [&text](double x) { text += QString::number(x, 'g', 15) + QLatin1Char(';'); };
    add(p.rangeMin);
    add(p.rangeMax);
    add(p.minValue);
    add(p.maxValue);
    text += QString::number(p.pointCount) + QLatin1Char(';');
    for (double v : p.values)
        add(v);
    return text;
}

// Why a stored preset text does not read whole (a field that is no number); empty when it does.
QString readPresetText(const QString &text, EmulValueSwitch::StepPreset &p)
{
    // Empty parts are kept so that a blank field does not shift the ones after it. The final
    // semicolon adds an empty sixteenth part, which is not read.
    const QStringList f = text.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    QString why;
    auto take = [&f, &why](int i, double &out) {
        // A missing or empty field keeps the value already in the preset and is not reported, so a
        // shorter text still loads.
        if (i >= f.size() || f.at(i).isEmpty())
            return;
        bool ok = false;
        double v = f.at(i).toDouble(&ok);
        // A range without limits (the largest double) is written one digit too large to read back.
        static const QString largest = QString::number(std::numeric_limits<double>::max(), 'g', 15);
        if (!ok && (f.at(i) == largest || f.at(i) == QLatin1Char('-') + largest)) {
            ok = true;
            v = f.at(i) == largest ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();
        }
        // Text such as "nan" can parse successfully, hence the finite check. Only the first bad
        // field is reported, but the rest are still read.
        if (ok && std::isfinite(v))
            out = v;
        else if (why.isEmpty())
            why = EmulValueSwitch::tr("поле %1 «%2» не число").arg(i + 1).arg(f.at(i));
    };
    take(0, p.rangeMin);
    take(1, p.rangeMax);
    take(2, p.minValue);
    take(3, p.maxValue);
    if (f.size() > 4 && !f.at(4).isEmpty()) {
        bool ok = false;
        const int n = f.at(4).toInt(&ok, 10);
        if (ok)
            p.pointCount = n;
        else if (why.isEmpty())
            why = EmulValueSwitch::tr("поле 5 «%1» не целое число").arg(f.at(4));
    }
    for (int i = 0; i < EmulValueSwitch::PointValueCount; ++i)
        take(5 + i, p.values[i]);
    return why;
}

} // namespace

// Serves both directions with the same keys. Writing first stores the present values, so that the
// latest edits are in the presets; reading first resets the parameters, then replaces the whole
// preset list.
void EmulValueSwitch::exchangeSettings(ConfiguratorBackend *backend)
{
    const bool writing = backend->writing;
    if (writing)
        storePreset();
    else
        resetDefaults();
    backend->beginArray(QStringLiteral("E"), 0);
    backend->parameter(QStringLiteral("prMode"), mode);
    backend->parameter(QStringLiteral("prTime"), period);
    backend->endArray();

    const int count = backend->syncInt(QStringLiteral("C"), m_presets.size(), MaxPresets, 0);
    if (!writing) {
        qDeleteAll(m_presets);
        m_presets.clear();
        for (int k = 0; k < count; ++k)
            m_presets.append(new StepPreset);
    }
    backend->beginArray(QStringLiteral("A"), 1);
    const int n = writing ? m_presets.size() : count;
    for (int k = 0; k < n; ++k) {
        backend->setArrayIndex(k + 1);
        QString text;
        if (writing)
            text = presetText(*m_presets.at(k));
        backend->value(QStringLiteral("buff"), text);
        if (!writing) {
            // A preset with an unreadable field is kept with whatever could be read, and the text
            // is passed to the backend with the reason.
            const QString why = readPresetText(text, *m_presets.at(k));
            if (!why.isEmpty())
                backend->noteUnread(QStringLiteral("buff"), text, why);
        }
    }
    backend->endArray();
    if (!writing) {
        // The values shown belong to the present range: take them from its
        // preset, or the next range change would store the defaults over it.
        if (StepPreset *p = presetOfPresentRange())
            takePresetValues(*p);
        // The loaded mode, limits and point values take effect in next() only once the list is
        // rebuilt from them.
        rebuildPoints();
    }
}
