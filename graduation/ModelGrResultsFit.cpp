// The coefficient fit of one sensor and the text form of its points.
#include "graduation/ModelGrResults.h"

#include "metrology/Matrix.h"

#include <QByteArray>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr long double kPivotMin = 0.00001L;

QByteArray doubleBytes(double x)
{
    quint64 bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    QByteArray bytes(8, '\0');
    qToLittleEndian(bits, bytes.data());
    return bytes;
}

double bytesDouble(const QByteArray &bytes)
{
    const quint64 bits = qFromLittleEndian<quint64>(bytes.constData());
    double x = 0;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// A reading's field: exactly the 16 hex digits of its 8 bytes. fromHex alone skips a character that
// is no digit and takes an odd digit as half a byte, so a field a digit short still gives 8 bytes.
bool readingBytes(const QString &field, QByteArray *bytes)
{
    if (field.size() != 16)
        return false;
    for (const QChar c : field) {
        const ushort u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    *bytes = QByteArray::fromHex(field.toLatin1());
    return bytes->size() == 8;
}

// The points a fit takes, as it takes them. Only points actually taken enter
// it: a slot never measured would pull the curve towards a made-up point.
QVector<GrResultPoint> fitPoints(const GrResultRow &row)
{
    QVector<GrResultPoint> points;
    for (const GrResultPoint &p : row.points)
        if (p.measured && std::isfinite(p.sensor) && std::isfinite(p.reference))
            points.append(p);
    std::stable_sort(points.begin(), points.end(), [](const GrResultPoint &a, const GrResultPoint &b) {
        return a.sensor - a.reference < b.sensor - b.reference;
    });
    for (GrResultPoint &p : points) {
        if (p.reference == 0)
            p.reference = 0.00001;
        if (p.sensor == 0)
            p.sensor = 0.00001;
    }
    return points;
}
} // namespace

void ModelGrResults::fitRow(GrResultRow &row)
{
    const QVector<GrResultPoint> points = fitPoints(row);
    const int n = points.size();
    auto fail = [&row] {
        row.coeffA = row.coeffB = row.coeffC = 0;
        row.fitFailed = true;
    };
    if (n < 2) {
        fail();
        return;
    }
    const int m = n == 2 ? 2 : 3;
    const unsigned size = unsigned(m);
    Matrix normal(size, size);
    Matrix right(1u, size);
    Matrix x(1u, size);
    for (int j = 0; j < m; ++j) {
        for (int k = 0; k < m; ++k) {
            long double sum = 0;
            for (const GrResultPoint &p : qAsConst(points))
                sum += std::pow(static_cast<long double>(p.sensor), static_cast<long double>(j + k));
            normal(unsigned(j), unsigned(k)) = sum;
        }
        long double sum = 0;
        for (const GrResultPoint &p : qAsConst(points)) {
            const long double t = p.sensor;
            const long double y = t - static_cast<long double>(p.reference);
            sum += std::pow(t, static_cast<long double>(j)) * y;
        }
        right(unsigned(j), 0) = sum;
    }
    if (!solveLinear(normal, right, x, m)) {
        fail();
        return;
    }
    row.coeffA = double(x(0, 0));
    row.coeffB = double(x(1, 0));
    // A line has no C; one kept from an earlier fit would bend it off its points.
    row.coeffC = m == 3 ? double(x(2, 0)) : 0;
    row.fitFailed = false;
}

int ModelGrResults::measuredCount(const GrResultRow &row)
{
    int n = 0;
    for (const GrResultPoint &p : row.points)
        n += p.measured && std::isfinite(p.sensor) && std::isfinite(p.reference) ? 1 : 0;
    return n;
}

bool ModelGrResults::isOwnFit(const GrResultRow &row)
{
    if (row.fitFailed)
        return false;
    GrResultRow fit = row;
    fitRow(fit);
    if (fit.fitFailed)
        return false;
    const QVector<GrResultPoint> points = fitPoints(row);
    // Two points give a line.
    if (points.size() == 2 && !(std::fabs(row.coeffC) <= 1e-15))
        return false;
    // The coefficients are compared by what they leave of the points, not one by one: over a wide
    // range the powers make the system ill-conditioned, and another build's sums (64-bit ones, or
    // numpy's) give coefficients that differ far more than the curve does. The least-squares curve
    // leaves the least; coefficients of other points leave more by the square of how far their
    // curve runs from it, which the tolerance (1e-9 of the values at the points) keeps apart from
    // the rounding of any build.
    auto curve = [](long double a, long double b, long double c, long double t) {
        return a + b * t + c * t * t;
    };
    long double own = 0, refitted = 0, scale = 0;
    for (const GrResultPoint &p : points) {
        const long double t = p.sensor;
        const long double y = t - static_cast<long double>(p.reference);
        const long double r = y - curve(row.coeffA, row.coeffB, row.coeffC, t);
        const long double f = y - curve(fit.coeffA, fit.coeffB, fit.coeffC, t);
        own += r * r;
        refitted += f * f;
        scale = std::max(scale, std::fabs(static_cast<long double>(row.coeffA)) + std::fabs(row.coeffB * t) +
                                    std::fabs(row.coeffC * t * t) + std::fabs(y));
    }
    const long double tolerance = points.size() * (1e-9L * scale) * (1e-9L * scale);
    return std::isfinite(static_cast<double>(own)) && own <= refitted + tolerance;
}

QString ModelGrResults::thinFitText(const GrResultRow &row)
{
    const int n = measuredCount(row);
    const int planned = int(row.points.size());
    if (n < 2 || n >= planned)
        return QString();
    const QString kind = n == 2 ? tr("прямая через две точки (C = 0)")
                         : n == 3 ? tr("парабола точно через три точки, без сглаживания")
                                  : tr("парабола по %1 точкам").arg(n);
    return tr("%1 из %2 точек: %3").arg(n).arg(planned).arg(kind);
}

ModelGrResults::RecordFit ModelGrResults::recordFit(const GrRecord &record, QString *thin, QString *why)
{
    GrResultRow row;
    if (!decodeRecord(row, record, why))
        return RecordFit::NoPoints;
    if (thin)
        *thin = thinFitText(row);
    return isOwnFit(row) ? RecordFit::OwnFit : RecordFit::OtherFit;
}

bool ModelGrResults::solveLinear(Matrix &n, Matrix &r, Matrix &x, int size)
{
    for (int i = 0; i < size; ++i) {
        const unsigned ui = unsigned(i);
        unsigned pivot = ui;
        long double largest = std::fabs(n(ui, ui));
        for (unsigned k = ui + 1; k < unsigned(size); ++k) {
            const long double a = std::fabs(n(k, ui));
            if (a > largest) {
                largest = a;
                pivot = k;
            }
        }
        if (!(largest >= kPivotMin))
            return false;
        if (pivot != ui) {
            for (unsigned c = 0; c < unsigned(size); ++c)
                std::swap(n(pivot, c), n(ui, c));
            std::swap(r(pivot, 0), r(ui, 0));
        }
        for (unsigned k = ui; k < unsigned(size); ++k) {
            const long double g = n(k, ui);
            if (std::fabs(double(g)) < double(kPivotMin))
                continue;
            for (unsigned c = 0; c < unsigned(size); ++c)
                n(k, c) /= g;
            r(k, 0) /= g;
            if (k != ui) {
                for (unsigned c = 0; c < unsigned(size); ++c)
                    n(k, c) -= n(ui, c);
                r(k, 0) -= r(ui, 0);
            }
        }
    }
    for (int i = size - 1; i >= 0; --i) {
        x(unsigned(i), 0) = r(unsigned(i), 0);
        for (int j = 0; j < i; ++j)
            r(unsigned(j), 0) -= n(unsigned(j), unsigned(i)) * x(unsigned(i), 0);
    }
    return true;
}

QString ModelGrResults::encodePoints(const QVector<GrResultPoint> &points)
{
    QString text = QString::number(points.size()) + QLatin1Char('|');
    for (const GrResultPoint &p : points) {
        text += QLatin1String(QByteArray(1, char(p.measured ? 1 : 0)).toHex());
        text += QLatin1Char(';');
        text += QLatin1String(doubleBytes(p.reference).toHex());
        text += QLatin1Char(';');
        text += QLatin1String(doubleBytes(p.sensor).toHex());
        text += QLatin1Char('|');
    }
    return text;
}

bool ModelGrResults::encodeRecord(GrRecord &record, const GrResultRow &row)
{
    bool ok = false;
    const quint64 serial = row.serial.toULongLong(&ok, 10);
    if (!ok)
        return false;
    record.serial = serial;
    record.datetime = QDateTime::currentDateTime();
    record.coeffA = row.coeffA;
    record.coeffB = row.coeffB;
    record.coeffC = row.coeffC;
    long double largest = 0;
    for (const GrResultPoint &p : row.points) {
        const long double d =
            std::fabs(static_cast<long double>(p.sensor) - static_cast<long double>(p.reference));
        if (d > largest)
            largest = d;
    }
    record.maxDelta = double(largest);
    record.data = encodePoints(row.points);
    return true;
}

bool ModelGrResults::decodeRecord(GrResultRow &row, const GrRecord &record, QString *why)
{
    auto refuse = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    row.serial = QString::number(record.serial);
    row.coeffA = record.coeffA;
    row.coeffB = record.coeffB;
    row.coeffC = record.coeffC;
    if (record.data.trimmed().isEmpty())
        return refuse(tr("точки не записаны"));
    QStringList parts = record.data.split(QLatin1Char('|'));
    bool ok = false;
    const uint count = parts.first().toUInt(&ok, 10);
    if (!ok || count < 2 || count > 50)
        return refuse(tr("число точек не читается"));
    row.points.resize(int(count));
    parts.removeFirst();
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    if (parts.size() != int(count))
        return refuse(tr("записаны %1 из %2 точек").arg(parts.size()).arg(count));
    for (int i = 0; i < parts.size(); ++i) {
        const QStringList fields = parts.at(i).split(QLatin1Char(';'));
        // Every field as it is written: a point read in part is no point of the record.
        QByteArray reference, sensor;
        const QString flag = fields.value(0);
        if (fields.size() != 3 || (flag != QLatin1String("00") && flag != QLatin1String("01")) ||
            !readingBytes(fields.at(1), &reference) || !readingBytes(fields.at(2), &sensor))
            return refuse(tr("точка %1 не читается").arg(i + 1));
        GrResultPoint &p = row.points[i];
        p.measured = flag == QLatin1String("01");
        p.reference = bytesDouble(reference);
        p.sensor = bytesDouble(sensor);
    }
    return true;
}
