#pragma once

#include "framework/HListModel.h"
#include "framework/HTableModel.h"

#include <QList>
#include <QVector>

class RangePolynomial;

// One point of a user thermocouple table.
struct ThermocouplePoint {
    long double temperature = 0; // °C
    long double signal = 0;      // mV
    long double coefficient = 0;
};

// One range of the user characteristic U(T) = sum Ai*T^i; the points'
// coefficient column holds A0, A1, ...
struct ThermocoupleInterval {
    ThermocoupleInterval();

    long double signalLo = -78;
    long double signalHi = 78;
    long double temperatureLo = -999;
    long double temperatureHi = 9999;
    QList<ThermocouplePoint> points;
};

// Coefficients of the polynomial with n coefficients through the points
// (x, y), by the normal equations; the interpolating polynomial for n equal to
// the number of points with distinct x.
QVector<long double> fitPolynomial(const QVector<long double> &x, const QVector<long double> &y, int n);

// One table of points and the individual correction c(T) added to the
// nominal characteristic: T = Tn + c(T).
class ModelTableThermocouple : public HTableModel {
    Q_OBJECT
public:
    // 0 none, 1 correction from entered coefficients, 2 correction fitted to
    // the points, 3 user characteristic from entered coefficients, 4 user
    // characteristic from points.
    enum TableKind : uchar {
        KindNone = 0,
        KindCorrection = 1,
        KindCorrectionFit = 2,
        KindUser = 3,
        KindUserPoints = 4
    };

    explicit ModelTableThermocouple(QObject *parent = nullptr);
    ~ModelTableThermocouple() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool isEmpty() const override;
    int count() const override;
    // Stores the flag; when set, recompute().
    void setModified(bool on) override;

    void setType(uchar type, uchar correctionMode, uchar userMode);
    uchar tableKind() const { return m_tableKind; }

    void recompute();
    // Shows and computes another row list (not owned).
    void setRows(QList<ThermocouplePoint> *rows);
    QList<ThermocouplePoint> *rows() const { return m_shownRows; }
    // The following three expect the caller to hold the lock.
    void normaliseRows();
    void clearRows();
    void insertRow(const ThermocouplePoint &point, int position);
    void removeRow(int row);

    // Nominal characteristic of the process-wide converter plus the correction.
    long double correctedTemperature(long double emf);
    long double correctedEmf(long double t);

    const RangePolynomial *correction() const { return m_correction; }

signals:
    void signalIndexChanged(int row, int column);
    void signalComputeCoeff();

public slots:
    // A data row: delete it; the action row below the table: append a copy of the last row.
    void onActionClick(int row);

private:
    QList<ThermocouplePoint> m_ownRows;
    QList<ThermocouplePoint> *m_shownRows;
    RangePolynomial *m_correction;
    uchar m_tableKind = KindNone;
    uchar m_lastType = 255;
    bool m_addRowShown = true;
};

// The user characteristic (type 13): up to eight intervals, each with its
// signal and temperature range and polynomial U(T).
class ModelListThermocouple : public HListModel {
    Q_OBJECT
public:
    explicit ModelListThermocouple(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool isEmpty() const override;
    int maxCount() const override;
    int count() const override;
    bool hookA() override;
    bool hookB() override;
    // Stores the flag; when set, refresh().
    void setModified(bool on) override;

    // In user mode 0 of type 13 the intervals are rebuilt from the points of the first.
    void setType(uchar type, uchar correctionMode, uchar userMode);
    void refresh();

    // NaN when no interval holds the argument (no extrapolation).
    long double temperature(long double emf);
    long double emf(long double t);
    // Smallest signal low, largest signal high, smallest temperature low,
    // largest temperature high; all NaN without intervals.
    void computeRanges(long double &emfMin, long double &emfMax, long double &tMin, long double &tMax);

    void insertInterval(int after);
    // Caller holds the lock.
    void setIntervalCount(int n);
    void rebuildIntervals();

    // Direct access for the owner; lock() around any use from another thread.
    QList<ThermocoupleInterval> &intervals() { return m_intervals; }
    signed char currentInterval() const { return m_currentInterval; }

signals:
    void signalDataChanged();

private:
    // The coefficients of the interval that holds x (a signal when bySignal, else a
    // temperature); false when no interval holds it.
    bool intervalCoefficients(long double x, bool bySignal, QVector<long double> *coefficients);
    void setGroupRanges(const QVector<long double> &t, const QVector<long double> &e,
                        ThermocoupleInterval &interval);
    void fitInterval(const QVector<long double> &t, const QVector<long double> &e,
                     ThermocoupleInterval &interval);

    signed char m_currentInterval = -1;
    QList<ThermocoupleInterval> m_intervals;
    uchar m_type = 0;
    uchar m_userMode = 0;
};
