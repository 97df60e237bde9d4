#pragma once

#include <QDate>
#include <QString>
#include <QVector>

#include <array>
#include <cmath>

// What the calibration protocol of the calibrator is filled from: a copy taken in the GUI thread
// when a run starts, so that the writer's thread reads no model.
struct CalProtocolData {
    static constexpr int RangeCount = 16;
    static constexpr int ColumnCount = 5; // point, measured, error, tolerance, result

    using Point = std::array<double, ColumnCount>;

    QString templatePath;
    int accuracyIndex = 0; // 0 "A", else "B"
    QString serial;
    QString verifier;
    QDate date;
    QString temperature;
    QString humidity;
    QString pressure;
    std::array<QVector<Point>, RangeCount> points;

    int pointCount(int range) const
    {
        return range >= 0 && range < RangeCount ? points[size_t(range)].size() : 0;
    }
    // NaN when the range has no point of that index.
    double pointValue(int range, int column, int index) const
    {
        if (range < 0 || range >= RangeCount || column < 0 || column >= ColumnCount || index < 0 ||
            index >= points[size_t(range)].size())
            return std::nan("");
        return points[size_t(range)][index][size_t(column)];
    }
};

// The calibration template of the templates folder for the accuracy index: "calib/calib_a.xlsx"
// for "A", "calib/calib_b.xlsx" otherwise.
QString calibrationTemplatePath(int accuracyIndex);
