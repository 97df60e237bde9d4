#pragma once

#include <QAbstractTableModel>

class GraphData;

// The trend graph's samples as a table: the sample time, then one column per pen.
class ModelGraphPoints : public QAbstractTableModel {
    Q_OBJECT
public:
    ModelGraphPoints(GraphData *data, QObject *parent);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Views re-read everything (the samples changed).
    void reset();

private:
    GraphData *m_data;
};
