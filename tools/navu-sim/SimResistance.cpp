/*
 * Works out the resistance the simulated calibrator would show in calibration mode and publishes
 * it to a file. Register writes reach written(), which keeps a calibration set per range and
 * remembers what was set last: a calibration point or a value. value() turns that state and the
 * registers into ohms, and publish() writes the result when its text changes. The registers must
 * already hold the new values when written() is called, because it reads them back.
 */
#include "tools/navu-sim/SimResistance.h"

#include <QSaveFile>

#include <cmath>
#include <cstring>

namespace {

// Nominals of the calibration points and offset codes per ohm of a range.
const double kLower[3] = {0, 0, 2000};
const double kUpper[3] = {500, 2000, 4000};
const double kCodesPerOhm[3] = {417000, 35714, 35714};

// Four registers, lowest word first: 1.0 is stored as 0, 0, 0, 0x3FF0.
double doubleAt(const SimResistance::Registers &regs, int address)
{
    quint64 bits = 0;
    for (int k = 0; k < 4; ++k)
        bits |= quint64(regs(address + k)) << (16 * k);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

qint32 int32At(const SimResistance::Registers &regs, int address)
{
    return qint32(quint32(regs(address)) | (quint32(regs(address + 1)) << 16));
}

} // namespace

void SimResistance::written(const Registers &regs, const Store &store, int first, int last)
{
    const int range = regs(337);
    if (regs(336) == 1 && range <= 2) {
        // Registers 342 to 353 show the set of the range selected in 337. A write touching them
        // saves the set; a write to the selectors alone loads it. If one write covers both, the
        // new values win and are kept for the newly selected range.
        if (first <= 353 && last >= 342) {
            for (int k = 0; k < 12; ++k)
                m_sets[range][k] = regs(342 + k);
        } else if (first <= 337 && last >= 336) {
            for (int k = 0; k < 12; ++k)
                store(342 + k, m_sets[range][k]);
        }
    }
    if (first <= 435 && last >= 435) {
        const int button = regs(435);
        if (button == 3)
            m_source = Source::Lower;
        else if (button == 4)
            m_source = Source::Upper;
    }
    // Checked after the button, so a write covering both ends with the value as the source.
    if (first <= 361 && last >= 358)
        m_source = Source::Value;
    publish(regs);
}

// NAN means there is no resistance to emulate: another mode, a range above 2, or nothing set yet.
// The range check also guards the array indexes below.
double SimResistance::value(const Registers &regs) const
{
    const int range = regs(337);
    if (regs(336) != 1 || range > 2 || m_source == Source::None)
        return NAN;
    const Range &r = m_ranges[range];
    const double lo = kLower[range];
    const double hi = kUpper[range];
    // The setting: a calibration point as it is, a value through the line
    // the calibration values give.
    double y = m_source == Source::Lower ? lo : hi;
    double code = int32At(regs, 340);
    if (m_source == Source::Value) {
        const double x = doubleAt(regs, 358);
        const double valueLo = doubleAt(regs, 346);
        const double valueHi = doubleAt(regs, 350);
        // Equal calibration values, as in a cleared set, give no line, so the value is taken as it
        // is. Otherwise, in range 0 with calibration values 0.1 and 500.1, a setting of 250.1
        // becomes 250, and the code lies halfway between the two stored ones.
        y = std::fabs(valueHi - valueLo) > 1e-9 ? lo + (x - valueLo) * (hi - lo) / (valueHi - valueLo) : x;
        const double f = (y - lo) / (hi - lo);
        code = int32At(regs, 342) + (int32At(regs, 344) - int32At(regs, 342)) * f;
    }
    const double f = (y - lo) / (hi - lo);
    const double error = r.errorLo + (r.errorHi - r.errorLo) * f;
    // The offset code cancels the polarity difference. At the lower point of range 0 with a
    // difference of 0.1 ohm, code 41700 takes off 0.1 and leaves none; code 0 gives 0.05 above or
    // below, depending on the polarity.
    const double difference =
        r.differenceLo + (r.differenceHi - r.differenceLo) * f - code / kCodesPerOhm[range];
    return y + error + (m_reverse ? -0.5 : 0.5) * difference;
}

void SimResistance::publish(const Registers &regs)
{
    if (m_file.isEmpty())
        return;
    const double v = value(regs);
    // Without a value the file keeps its last content.
    if (std::isnan(v))
        return;
    const QString text = QString::number(v, 'g', 15);
    if (text == m_published)
        return;
    // QSaveFile replaces the target only on commit, so a reader sees the old or the new number,
    // not half of one. The text is remembered only after success, so a failed write is tried again
    // at the next publish.
    QSaveFile f(m_file);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(text.toUtf8());
        if (f.commit())
            m_published = text;
    }
}

QString SimResistance::control(const QStringList &w, const Registers &regs, const Store &store)
{
    // The first word is the command's own name, so the sizes below count it too.
    const QString what = w.value(1).toLower();
    if (what == QLatin1String("file") && w.size() == 3) {
        m_file = w.at(2);
        // Forgetting the last text makes publish() write the new file even when the value is
        // unchanged.
        m_published.clear();
    } else if (what == QLatin1String("polarity") && w.size() == 3) {
        if (w.at(2) == QLatin1String("direct"))
            m_reverse = false;
        else if (w.at(2) == QLatin1String("reverse"))
            m_reverse = true;
        else
            return QStringLiteral("polarity is direct or reverse");
    } else if (what == QLatin1String("range") && w.size() == 7) {
        bool ok = true;
        const int range = w.at(2).toInt(&ok);
        if (!ok || range < 0 || range > 2)
            return QStringLiteral("range is 0, 1 or 2");
        // All four numbers are parsed before any is stored, so a bad one leaves the range
        // untouched.
        double v[4];
        for (int k = 0; k < 4; ++k) {
            v[k] = w.at(3 + k).toDouble(&ok);
            if (!ok)
                return QStringLiteral("bad number");
        }
        m_ranges[range] = {v[0], v[1], v[2], v[3]};
        // A fresh range: its calibration set cleared, also in the registers
        // while it is selected.
        for (int k = 0; k < 12; ++k) {
            m_sets[range][k] = 0;
            if (regs(336) == 1 && regs(337) == range)
                store(342 + k, 0);
        }
    } else {
        return QStringLiteral(
            "resistance file PATH | polarity direct|reverse | range R ERRLO ERRHI DIFFLO DIFFHI");
    }
    publish(regs);
    return QString();
}
