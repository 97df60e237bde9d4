#pragma once

#include "metrology/ThermocoupleModels.h"

#include <QList>
#include <QMutex>
#include <QPointer>

#include <atomic>

class QObject;
class RangePolynomial;
class TcExpData;

// Thermocouple temperature (°C) <-> thermo-EMF (mV) by the nominal
// characteristic of a type, an individual correction added to it, or a user
// characteristic table. Conversions without an answer give NaN.
//
// Type codes: 0 S, 1 R, 2 B, 3 L, 4 E, 5 K, 6 N, 7 T, 8 J, 9 M, 10 A-1,
// 11 A-2, 12 A-3, 13 user table.
class ThermocoupleNsx {
public:
    // Builds the process-wide instance once, with its table models as children
    // of modelParent (the calibrator's register image object).
    static void create(QObject *modelParent);
    // Null before create().
    static ThermocoupleNsx *instance();

    // A private converter without models.
    ThermocoupleNsx();
    ~ThermocoupleNsx();
    ThermocoupleNsx(const ThermocoupleNsx &) = delete;
    ThermocoupleNsx &operator=(const ThermocoupleNsx &) = delete;

    void createModels(QObject *parent);

    // correctionMode: 0 none, 1 by table, 2 by deviation polynomial;
    // userMode: 0 by table, 1 by polynomial. keepRange true keeps the full
    // range of the pieces (reproduction); false raises the lower bound of
    // B to 250 °C and of E, K, N to -200 °C. Returns TcExpData::refresh().
    int setType(uchar type, uchar correctionMode, uchar userMode, bool keepRange);

    // individual: the individual correction instead of the nominal characteristic.
    long double temperature(long double emf, bool individual);
    long double emf(long double t, bool individual);

    int type() const { return m_type; }
    long double temperatureMin() const { return m_temperatureMin; }
    long double temperatureMax() const { return m_temperatureMax; }
    long double emfMin() const { return m_emfMin; }
    long double emfMax() const { return m_emfMax; }

    TcExpData *tcExp() const { return m_tcExp; }
    ModelTableThermocouple *modelTable() const { return m_modelTable; }
    ModelListThermocouple *modelList() const { return m_modelList; }

private:
    void clearPieces();
    void buildPieces(int type);
    long double solveByReference(long double emf) const;

    std::atomic<int> m_type{-1};
    QList<RangePolynomial *> m_temperaturePieces; // t(E), ascending
    QList<RangePolynomial *> m_emfPieces;         // E(t), ascending
    long double m_temperatureMin = 0;
    long double m_temperatureMax = 0;
    long double m_emfMin = 0;
    long double m_emfMax = 0;
    QMutex m_mutex;
    TcExpData *m_tcExp;
    QPointer<ModelTableThermocouple> m_modelTable;
    QPointer<ModelListThermocouple> m_modelList;
};
