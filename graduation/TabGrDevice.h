#pragma once

#include "framework/Tab.h"

class HTableView;
class MtxHandler;

// "МТХ 32 1W": the MTX meter's identification beside its sensors and their coefficients.
class TabGrDevice : public Tab {
    Q_OBJECT

public:
    TabGrDevice(MtxHandler *handler, QWidget *parent);

    HTableView *infoView() const { return infoTable; }
    HTableView *sensorView() const { return sensorTable; }

private:
    MtxHandler *handler;
    HTableView *infoTable = nullptr;
    HTableView *sensorTable = nullptr;
};
