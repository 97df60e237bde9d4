#pragma once

#include "framework/HAbstractTableModel.h"
#include "framework/StatisticsBuffer.h"

#include <QList>
#include <QString>
#include <QVector>

#include <array>
#include <cmath>

// One value of a verification point.
struct VrResultCell {
    double value = std::nan("");
    uchar state = 4;  // 0 valid, 3 no number, 4 cleared; a channel value keeps its format byte
    int sampleId = 0; // channel status word; -1 for a manual entry; 0 when cleared
    QString unit;
    QString tip; // statistics or uncertainty budget

    void clear();
    // A number the calibrator (or the user) gave as valid: what the table, the verdict and the
    // protocol may use. A state other than 0 is no value, whatever the value bytes hold.
    bool holdsValue() const { return state == 0 && !std::isnan(value); }
};

// One verification point: the instrument's reading, the reference and what follows from them.
struct VrResultPoint {
    enum Column {
        ColSignal = 0,
        ColEtalon = 1,
        ColError = 2,
        ColTolerance = 3,
        ColResult = 4,
        ColUncertainty = 5,
        ColSdSignal = 6,
        ColSdEtalon = 7,
        ColumnCount = 8
    };

    bool selected = true;
    uchar kind = 0;       // verification kind when measured
    uchar signalKind = 0; // device's signal type when measured
    double margin = 1.0;  // the margin coefficient of the last verdict
    std::array<VrResultCell, ColumnCount> cells;

    // Selected, kinds from the present setup, every cell cleared.
    void reset();
    // Pass (result 1) when margin coefficient x |tolerance| covers |error|, plus |uncertainty|
    // for a resistance thermometer verified as a temperature sensor; an infinite tolerance
    // fails. No verdict (result NaN, state 3) when a cell the verdict rests on holds no value.
    void evaluate();
    // The same with the margin coefficient given.
    void evaluate(double coefficient);

    // The columns the verdict rests on that hold no value (see VrResultCell::holdsValue): the
    // reading, the reference, the error, the tolerance, and the uncertainty where it is added.
    QVector<int> missingForVerdict() const;

    bool passes() const { return cells[ColResult].value > 0; }
    bool hasVerdict() const { return !std::isnan(cells[ColResult].value); }
};

// The verification points: a current point following the live measurements and the list of
// stored points the protocol is written from. GUI thread only.
class ModelVrResult : public HAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int BufferCapacity = 15;

    explicit ModelVrResult(QObject *parent = nullptr);
    ~ModelVrResult() override;

    static void create(QObject *parent);
    static ModelVrResult *instance();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    VrResultPoint &currentPoint() { return m_current; }
    const VrResultPoint &currentPoint() const { return m_current; }
    // Sets a cell of the current point: with state != 0 no value and that state, else x
    // (state 3 when x is NaN).
    void setCellValue(int column, double x, uchar state);

    // Live measurement feeds the current point only while on.
    void connectMeasure(bool on);
    // Error and tolerance units by the device's error mode; statistics start over.
    void updateUnits();

    // Takes the current point with its readings; without them it is refused, with the reason.
    bool addCurrentPoint(QString *refusal = nullptr);
    bool addPoint(const VrResultPoint &point);
    void clear();
    void removeUnselected();
    void setAllSelected(bool on);
    bool anySelected() const;
    // At least one point selected and every selected point passes.
    bool allPass() const;
    // The n-th selected point (from 0), or null.
    const VrResultPoint *selectedPoint(int n) const;
    int pointCount() const { return m_points.size(); }
    const VrResultPoint &point(int row) const { return m_points.at(row); }
    void reevaluateAll();

    // Display text of a cell: "-" for no value, else up to 8 decimals, a blank and the unit.
    static QString cellText(const VrResultCell &cell);
    // Why a point has no verdict: the columns it lacks; empty when it has one.
    static QString noVerdictText(const VrResultPoint &point);

public slots:
    // Re-evaluates the current point from the channels and the setup.
    void onDataMeasure();

signals:
    void signalMeasure();

private:
    void takeChannel(VrResultCell &cell, int channel);

    VrResultPoint m_current;
    QList<VrResultPoint> m_points;
    StatisticsBuffer m_signalBuffer{BufferCapacity};
    StatisticsBuffer m_etalonBuffer{BufferCapacity};
    bool m_measureConnected = false;
};
