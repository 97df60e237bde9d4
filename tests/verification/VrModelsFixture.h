#pragma once

// The verification setup and device models over the channel model and its register image, made as
// the main window makes them, and helpers to find their rows and to hand them an INI file.

#include "device/DeviceNavu.h"
#include "device/ModelControl.h"
#include "framework/ConfiguratorBackendDirect.h"
#include "framework/GlobalTexts.h"
#include "framework/ProtocolDataLists.h"
#include "verification/ModelVrConfig.h"
#include "verification/ModelVrDevice.h"

#include <QAbstractItemModel>
#include <QStringList>

#include <functional>

namespace VrModels {

inline ModelVrConfig *config()
{
    return ModelVrConfig::instance();
}

inline ModelVrDevice *device()
{
    return ModelVrDevice::instance();
}

inline void create(QObject *owner)
{
    GlobalTexts::create();
    ProtocolDataLists::create();
    DeviceNavu::create();
    // The channel model shows rows only for a calibrator that has told its identity.
    DeviceNavu::instance()->blockInfo.setData(0, 1);
    ModelControl::create(DeviceNavu::instance());
    ModelVrConfig::create(owner);
    ModelVrDevice::create(owner);
}

inline QStringList shownNames(const QAbstractItemModel *model)
{
    QStringList names;
    for (int r = 0; r < model->rowCount(); ++r)
        names << model->index(r, 0).data().toString();
    return names;
}

inline int rowOf(const QAbstractItemModel *model, const QString &name)
{
    return shownNames(model).indexOf(name);
}

// Opens the INI file for writing or reading, hands the store to `exchange` inside the group
// "SETTINGS" and closes it; false when the file does not open or close.
inline bool exchangeIni(const QString &path, bool write,
                        const std::function<void(ConfiguratorBackend *)> &exchange)
{
    ConfiguratorBackendDirect store;
    if (!store.open(write, path))
        return false;
    store.beginGroup(QStringLiteral("SETTINGS"));
    exchange(&store);
    store.endGroup();
    return store.close();
}

} // namespace VrModels
