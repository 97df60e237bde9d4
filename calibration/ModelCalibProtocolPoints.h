#pragma once

#include "framework/HAbstractTableModel.h"

#include <QList>
#include <QString>

class ParameterDouble;
struct CalProtocolData;

// One row of the calibration protocol: a range caption or one point of the range.
struct CalibProtocolRow {
    ~CalibProtocolRow();
    bool isInTolerance() const;

    uchar kind = 0; // 0 range caption, 1 point
    uchar range = 0;
    QString caption;
    ParameterDouble *point = nullptr;
    ParameterDouble *measurement = nullptr;
    ParameterDouble *error = nullptr;
    ParameterDouble *tolerance = nullptr;
    const QString *valueUnit = nullptr;
    const QString *errorUnit = nullptr;
    double errorScale = 1.0;
    bool loaded = false;
};

// The points of the calibrator's calibration protocol: 16 ranges, each a caption row and
// its points with nominal value, measurement, error, tolerance and result. Filled from the
// calibration records of a serial or typed on the protocol page.
class ModelCalibProtocolPoints : public HAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int RangeCount = 16;

    static void create(QObject *parent);
    static ModelCalibProtocolPoints *instance();

    explicit ModelCalibProtocolPoints(QObject *parent);
    ~ModelCalibProtocolPoints() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    int pointCount(int range) const;
    double pointValue(int range, int column, int n) const;
    CalibProtocolRow *rowAt(int row) const;
    CalibProtocolRow *pointRow(int range, int n) const;

    void setTolerances();
    void recalculate();
    // False, the points cleared, when nothing could be loaded; noRecords tells that the database
    // was read and holds no record of the header's serial.
    bool loadFromDatabase(bool *noRecords = nullptr);
    // The header's serial text read as a whole number (leading zeros allowed); false for a text that
    // is none ("4 711", "47.11", "-5").
    static bool serialNumber(const QString &text, quint64 *serial);
    bool fillFromRecords();
    void fillRange(int range, const QString &info, int first, int end);
    bool allPointsMeasured() const;
    bool allPointsInTolerance() const;
    static QString resultText(const CalibProtocolRow *row);

    // A copy of the header and points for the protocol writer, taken in the GUI thread.
    static CalProtocolData protocolData();

private:
    void buildRows();

    QList<CalibProtocolRow *> m_rows;
};

// The range filled by records of that device and signal; 16 for none.
int calibRangeIndex(uchar device, uchar signal);
