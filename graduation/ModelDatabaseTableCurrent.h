#pragma once

#include "framework/HAbstractTableModel.h"
#include "graduation/GrRecord.h"

#include <QString>
#include <QVector>

class ModelDatabaseDataTable;

// Graduation records seen as deviation curves. Mode 0: the record of the
// record table with its measured points; 1: the newest records of the checked
// sensors at −40, 0, 40 and 80 °C; 2: the spread of those curves and the
// coefficients of their middle curve; 3: the checked sensors. GUI thread.
class ModelDatabaseTableCurrent : public HAbstractTableModel {
    Q_OBJECT

public:
    struct CurrentPoint {
        double deviation;
        double sensor;
        double reference;
    };
    struct CurrentRow {
        QString serial;
        QString date;
        QVector<CurrentPoint> points;
        double a = 0;
        double b = 0;
        double c = 0;
    };

    ModelDatabaseTableCurrent(int mode, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    void setPointCount(int n);
    void clear();
    void beginEndReset(bool begin);
    void addRecord(const GrRecord &record);
    void loadCurrentRecord(const ModelDatabaseDataTable &table);
    void loadSerialsFrom(const ModelDatabaseTableCurrent &selected);
    void loadSpreadFrom(const ModelDatabaseTableCurrent &selected);

    static QString temperatureText(double v);

    int mode() const { return m_mode; }
    bool isLoaded() const { return loaded; }
    int pointCount() const { return m_pointCount; }
    const QVector<CurrentRow> &rows() const { return m_rows; }

private:
    static CurrentPoint nanPoint();
    void resizePoints(int n);

    int m_pointCount = 0;
    bool loaded = false;
    int m_mode = 0;
    QVector<CurrentRow> m_rows;
};
