#pragma once

// One polynomial piece of a thermocouple characteristic.
struct ThermocouplePieceSpec {
    long double minimum;
    long double maximum;
    long double offset; // added to the argument
    int count;          // number of coefficients
    const long double *coefficients;
};

// Pieces of one type: E(t) (°C -> mV) and t(E) (mV -> °C), both ascending.
struct ThermocoupleTypeSpec {
    const ThermocouplePieceSpec *emf;
    int emfCount;
    const ThermocouplePieceSpec *temperature;
    int temperatureCount;
};

// Type codes 0..12; null for any other code.
const ThermocoupleTypeSpec *thermocoupleTypeSpec(int type);
