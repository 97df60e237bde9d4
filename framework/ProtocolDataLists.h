#pragma once

#include "framework/HParameter.h"

#include <QString>

class ConfiguratorBackend;

// The five most-recent-first text histories of the verification pages, kept in
// the "VERIFICATION" group of "conf.ini".
class ProtocolDataLists {
public:
    // Creates the single instance with the default lists (after the texts
    // dictionary's texts exist); a second call does nothing.
    static void create();
    // Null before create().
    static ProtocolDataLists *instance();

    // Saves or loads the five lists, in the order of the members below.
    void exchangeSettings(ConfiguratorBackend *backend);
    // Saves or loads one list as key=count and key\i\t=text; the number of
    // items saved or loaded (0 when a load left the list as it was).
    int exchangeList(ConfiguratorBackend *backend, StringEnumList *list, const QString &key);

    StringEnumList *const dataUnits;
    StringEnumList *const dataUnitsPressure;
    StringEnumList *const dataVrDeviceType;
    StringEnumList *const dataVrDeviceName;
    StringEnumList *const dataProtocolFilter;

    ~ProtocolDataLists();

private:
    ProtocolDataLists();
    Q_DISABLE_COPY(ProtocolDataLists)
};
