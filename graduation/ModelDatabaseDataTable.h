#pragma once

#include "framework/HParameterTableModel.h"
#include "graduation/GrRecord.h"

#include <QList>
#include <QVector>

class ParameterDateTime;
class ParameterDouble;
class ParameterInt;
class ParameterString;

// One graduation record as a name–value table (serial, time, largest deviation,
// coefficients, point count and a text row per measured point, or why its points
// cannot be read), and the pick
// parameters of the sensor matching, stored in "conf.ini". GUI thread.
class ModelDatabaseDataTable : public HParameterTableModel {
    Q_OBJECT

public:
    static constexpr int MaxPoints = 50;

    static void create(QObject *parent);
    // Null before create().
    static ModelDatabaseDataTable *instance();

    explicit ModelDatabaseDataTable(QObject *parent = nullptr);
    ~ModelDatabaseDataTable() override;

    void loadRecord(const GrRecord &record);
    void setLoaded(bool on);
    void setDetailsShown(bool on);
    bool isLoaded() const { return loaded; }
    int decodedPointCount() const { return decodedPoints; }
    const ParameterRow *rowAt(int index) const { return shownRow(index); }

    void exchangeSettings(ConfiguratorBackend *backend) override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    ParameterString *prSerial = nullptr;
    ParameterDateTime *prDateTime = nullptr;
    ParameterDouble *prMaxDelta = nullptr;
    ParameterDouble *prCoeffA = nullptr;
    ParameterDouble *prCoeffB = nullptr;
    ParameterDouble *prCoeffC = nullptr;
    ParameterInt *prPointCount = nullptr;
    ParameterDouble *prPickCoeffA = nullptr;
    ParameterDouble *prPickCoeffB = nullptr;
    ParameterDouble *prPickCoeffK = nullptr;
    ParameterInt *prPickCount = nullptr;

    // A measured point: its reference and sensor values and its text row.
    struct PointSlot {
        ParameterDouble *reference = nullptr;
        ParameterDouble *sensor = nullptr;
        ParameterString *text = nullptr;
    };
    const QVector<PointSlot> &points() const { return slots_; }

signals:
    void signalLoadFinish();

private:
    void rebuildRows();

    QVector<PointSlot> slots_;
    // Why the loaded record's points cannot be read; empty when they were read.
    ParameterString *pointsWhy = nullptr;
    QList<HParameter *> owned;
    QList<ParameterRow> catalogue;
    bool loaded = false;
    bool detailsShown = false;
    int decodedPoints = 0;
};
