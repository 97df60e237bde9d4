/*
 * Shows the meter's two models side by side in tables that cannot be edited: identification on the
 * left, sensors on the right. The tab only displays; later changes reach it through the models'
 * own signals.
 */
#include "graduation/TabGrDevice.h"

#include "framework/HTableView.h"
#include "framework/TabId.h"
#include "graduation/DeviceMtx32.h"
#include "graduation/ModelMtxData.h"
#include "graduation/ModelMtxInfo.h"
#include "graduation/MtxHandler.h"

#include <QHeaderView>

namespace {

void setupMeterView(HTableView *view)
{
    HTableView::setupView(view);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
}

} // namespace

// The handler must not be null, as it is asked for its device at once; the tab keeps the pointer
// without owning it.
TabGrDevice::TabGrDevice(MtxHandler *handler, QWidget *parent)
    : Tab(tr("МТХ 32 1W"), TabId::GrDevice, parent), handler(handler)
{
    Tab::setLayoutTarget(contentWidget());
    DeviceMtx32 *device = handler->device();
    infoTable = new HTableView(contentWidget());
    // Without a device both views get no model and stay empty.
    infoTable->setModel(device ? static_cast<QAbstractItemModel *>(device->infoModel()) : nullptr);
    setupMeterView(infoTable);
    sensorTable = new HTableView(contentWidget());
    sensorTable->setModel(device ? static_cast<QAbstractItemModel *>(device->dataModel()) : nullptr);
    setupMeterView(sensorTable);
    sensorTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    sensorTable->verticalHeader()->setVisible(true);
    addSplitter(infoTable, sensorTable, 2, 5);
}
