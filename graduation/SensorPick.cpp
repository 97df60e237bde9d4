/*
 * Tests candidate deviation curves against a tolerance band and orders those that fit. band()
 * builds the points withinBand() checks, and alternate() relies on the ascending order
 * keepClosest() leaves; no state is kept between calls.
 */
#include "graduation/SensorPick.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace SensorPick {

double deviationAt(const Curve &curve, double t)
{
    return (curve.b * t + curve.a) + curve.c * t * t;
}

QVector<PickBandPoint> band(const Curve &reference, double a, double b, double k)
{
    QVector<PickBandPoint> points;
    for (double t : {-40.0, 20.0, 80.0}) {
        PickBandPoint p;
        p.temperature = t;
        p.referenceValue = deviationAt(reference, t);
        // The width grows with distance from zero on either side: a = 0.1, b = 0.002 and k = 1
        // give 0.18 at -40, 0.14 at 20 and 0.26 at 80.
        const double w = k * (a + b * std::fabs(t));
        p.low = p.referenceValue - w;
        p.high = p.referenceValue + w;
        points.append(p);
    }
    return points;
}

bool withinBand(QVector<PickBandPoint> *points, const Curve &curve, double *value)
{
    double largest = -std::numeric_limits<double>::max();
    // On false, *value stays untouched, while points already passed keep their new deviations.
    for (PickBandPoint &p : *points) {
        const double v = deviationAt(curve, p.temperature);
        // A curve that gives no number at a point fits no band.
        if (!std::isfinite(v) || p.low > v || v > p.high)
            return false;
        p.deviation = std::fabs(p.referenceValue - v);
        largest = std::max(largest, p.deviation);
    }
    *value = largest;
    return true;
}

void keepClosest(QVector<PickCandidate> *candidates, int m)
{
    std::sort(candidates->begin(), candidates->end(),
              [](const PickCandidate &x, const PickCandidate &y) { return x.value < y.value; });
    if (m >= 0 && candidates->size() > m)
        candidates->resize(m);
}

void alternate(QVector<PickCandidate> *candidates)
{
    const int k = candidates->size() - 1;
    if (k <= 1)
        return;
    // Values 1 2 3 4 5 become 1 5 2 3 4, then 1 5 2 4 3.
    for (int i = 1; i < k; i += 2)
        candidates->insert(i, candidates->takeLast());
}

} // namespace SensorPick
