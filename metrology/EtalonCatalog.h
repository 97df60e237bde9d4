#pragma once

#include "framework/HParameter.h"

#include <QList>

// Fixed item lists for choosing the reference thermometer of a temperature
// verification. Built once on first use and kept until the program ends, so
// enumeration parameters may keep their addresses.
class EtalonCatalog {
public:
    enum ListIndex {
        SensorKinds = 0,   // "термосопротивление" 0, "термопара" 1
        Families = 1,      // reference thermometer families 0..3, "Пользовательский" 4
        ModelsFamily0 = 2, // 9 models
        ModelsFamily1 = 3, // 16 models
        Ranks12 = 4,       // "1", "2"
        Ranks23 = 5,       // "2", "3"
        ListCount = 6
    };

    static const EtalonCatalog &instance();
    // "Калибратор" 0, "Термостат" 1.
    static const QList<EnumItem> &setterKinds();
    // Whether a model of a family is issued in ranks (the rank row is shown).
    static bool hasRank(int family, int model);

    const QList<EnumItem> &list(int index) const { return m_lists[index]; }
    const QList<EnumItem> &operator[](int index) const { return m_lists[index]; }

private:
    EtalonCatalog();
    QList<EnumItem> m_lists[ListCount];
};
