#pragma once

// The point text of a graduation record, written here from its layout (the point count, then for
// each point a one-byte "taken" flag, the reference and the sensor reading as little-endian doubles,
// all in hex, '|' after each) for the records a test stores with the sqlite3 shell.

#include <QString>
#include <QVector>
#include <QtEndian>

namespace GradPointList {

// `planned` points, the first ones taken at the sensor readings given, each with a deviation
// a + b·t + c·t² of its reading t.
inline QString text(int planned, const QVector<double> &readings, double a, double b, double c)
{
    auto hex = [](double x) {
        QByteArray bytes(8, '\0');
        qToLittleEndian(x, bytes.data());
        return QString::fromLatin1(bytes.toHex());
    };
    QString out = QString::number(planned) + QLatin1Char('|');
    for (int k = 0; k < planned; ++k) {
        const double t = k < readings.size() ? readings.at(k) : 0;
        const double ref = t - (a + b * t + c * t * t);
        out += (k < readings.size() ? QStringLiteral("01;") : QStringLiteral("00;")) + hex(ref) +
               QLatin1Char(';') + hex(t) + QLatin1Char('|');
    }
    return out;
}

// Three points taken at the readings -20, 25 and 70: a record whose coefficients are their fit.
inline QString fitted(double a, double b, double c)
{
    return text(3, {-20, 25, 70}, a, b, c);
}

} // namespace GradPointList
