#pragma once

#include <algorithm>
#include <cmath>

// Order of a sensor's points on the results graph: measured points first, by
// ascending reference; a measured point without a reference value after them;
// points not measured last, in the order they had. A strict weak ordering, as
// std::sort needs, whatever the points hold.
namespace GrPointOrder {

template <class Point> int rank(const Point &p)
{
    if (!p.measured)
        return 2;
    return std::isnan(double(p.reference)) ? 1 : 0;
}

template <class Point> bool before(const Point &a, const Point &b)
{
    const int ra = rank(a);
    const int rb = rank(b);
    if (ra != rb)
        return ra < rb;
    return ra == 0 && a.reference < b.reference;
}

template <class Container> void sort(Container &points)
{
    std::stable_sort(points.begin(), points.end(), [](const auto &a, const auto &b) { return before(a, b); });
}

} // namespace GrPointOrder
