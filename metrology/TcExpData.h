#pragma once

#include "framework/HParameter.h"

#include <QList>

// One point of a user thermocouple table: temperature, thermo-EMF and the
// coefficient stored with it.
class TcExpItem {
public:
    // intervalItem: a point of a user characteristic range (coefficient "А<i>"),
    // else of the correction table (coefficient "В<i>").
    TcExpItem(int index, bool intervalItem);
    ~TcExpItem();
    TcExpItem(const TcExpItem &) = delete;
    TcExpItem &operator=(const TcExpItem &) = delete;

    ParameterDouble *prTemperature; // °C
    ParameterDouble *prSignal;      // mV
    ParameterDouble *prCoeff;
};

// One range of the user characteristic U = A0 + A1*T + ...
class TcExpInterval {
public:
    explicit TcExpInterval(int index);
    ~TcExpInterval();
    TcExpInterval(const TcExpInterval &) = delete;
    TcExpInterval &operator=(const TcExpInterval &) = delete;

    // Active points = the first n (3..15) owned points.
    void setItemsCount(int n);

    ParameterString *intervalCaption;
    ParameterInt *prItemsCount;
    ParameterDouble *prSignalLo;
    ParameterDouble *prSignalHi;
    ParameterDouble *prTemperatureLo;
    ParameterDouble *prTemperatureHi;
    QList<TcExpItem *> activeItems;
    QList<TcExpItem *> allItems; // 15, owned
};

// The editable image of the calibrator's user thermocouple tables: up to 8
// ranges of the user characteristic and one correction table.
class TcExpData {
public:
    TcExpData();
    ~TcExpData();
    TcExpData(const TcExpData &) = delete;
    TcExpData &operator=(const TcExpData &) = delete;

    // Active ranges = the first n (1..8) owned ranges.
    void setIntervalCount(int n);
    // Active correction points = the first n (3..15); returns the new count.
    int setItemsCount(int n);
    // Brings the active lists in line with the count parameters.
    int refresh();

    ParameterInt *prIntervalCount;
    ParameterInt *prItemsCount;
    ParameterString *prComment; // the formula in force
    QList<TcExpInterval *> activeIntervals;
    QList<TcExpInterval *> allIntervals; // 8, owned
    QList<TcExpItem *> activeItems;
    QList<TcExpItem *> allItems; // 15, owned
};
