#pragma once

#include "framework/HParameterTableModel.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

class DeviceMtx32;

// One row of the meter's identification: a name and a reader of the image.
struct MtxInfoRow {
    QString name;
    std::function<QVariant()> value;
};

// The MTX meter's identification (state, model, type, serial, versions, date,
// address), read from the information image whenever the view asks. Shows the
// state row alone until a read identified the meter; after a disconnect the
// last identification stays, the state row saying the link is closed.
class ModelMtxInfo : public HParameterTableModel {
    Q_OBJECT

public:
    ModelMtxInfo(DeviceMtx32 *device, QObject *parent = nullptr);
    ~ModelMtxInfo() override;

    // All eight rows for an identified meter, else the state row alone.
    void refresh();
    // The link opened or closed: the state row is shown again.
    void stateChanged();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    DeviceMtx32 *device;
    QList<MtxInfoRow *> infoRows;
};
