#pragma once

#include "device/ModelChannels.h"
#include "framework/HAbstractTableModel.h"
#include "graduation/GrRecord.h"

#include <QMutex>
#include <QStringList>
#include <QVector>

#include <cmath>

// One reading of a live channel: its value and state (0 valid, 1..3 no value,
// 4 no link, 5 above range, 6 below range, above 6 an error number).
struct GrReading {
    double value = std::nan("");
    uchar state = 4;
};

struct GrDisplayCell {
    bool taken = false;
    GrReading live;
    GrReading fixed;
    // The reference the sensor's reading was taken against: a point measured
    // again may leave a row with what it took before.
    GrReading fixedReference;
};

struct GrDisplayRow {
    QString name;
    uchar channel = 0;
    bool active = false;
    bool inDatabase = false;
    GrRecord record;
    // Why the record cannot correct the readings; empty when it can.
    QString recordUnusable;
    QVector<GrDisplayCell> cells;
};

// The live table of a graduation run: the reference thermometer and the 1-Wire
// sensors against the graduation points; the current point follows the live
// channels until the operator accepts it. GUI thread.
class ModelGrDisplay : public HAbstractTableModel {
    Q_OBJECT
public:
    static void create(QObject *parent);
    // Null without the graduation option.
    static ModelGrDisplay *instance();

    explicit ModelGrDisplay(QObject *parent = nullptr);
    ~ModelGrDisplay() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void setActive(bool on);
    // Rebuilds the rows from the calibrator's external-sensor texts (at most 10).
    void setSensors(int pointCount, const QStringList &texts);
    static QString sensorNumber(const QString &text);
    // -1: no current point (every point taken).
    void setCurrentPoint(int point);
    // Makes a taken point current to measure it again, as the user agreed.
    void retakePoint(int point);
    // The current point was taken, and the user has not agreed to measure it again.
    bool needsRetakeConsent() const;
    int currentPoint() const { return m_currentPoint; }
    int pointCount() const { return m_pointCount; }
    // Freezes the current point and hands it to the results. Refused (false,
    // the user is told) without a valid, finite reference or when no sensor
    // has a valid, finite reading of its own; a sensor without one keeps its
    // cell of the point as it was.
    bool acceptPoint();
    // True when the point's values were taken.
    bool isTaken(int point) const;
    // Forgets the taken points; without a current point the first becomes it.
    void clearTaken();
    void setAllActive(bool on);
    QList<int> activeChannels() const;
    int activeCount() const;
    int inactiveCount() const;
    double referenceValue() const { return m_referenceValue; }
    // Whether the live channel's present reading is the sensor of the run's
    // row shown on it; false for a channel no sensor row shows.
    bool ownsChannel(int channel) const;
    const GrDisplayRow *row(int r) const { return r >= 0 && r < m_rows.size() ? m_rows.at(r) : nullptr; }

signals:
    void signalActiveStatesUpdate();
    void signalRequestEdit(int row, int column);

public slots:
    void onDataUpdate();

private:
    // acceptPoint under the lock; a message for the user goes into *message.
    bool takeCurrentPoint(QString *message);
    QString readingText(const GrReading &reading, const GrDisplayRow &row) const;
    QString deviationText(const GrReading &sensor, const GrReading &reference, const GrDisplayRow &row) const;
    bool correctionOn() const;
    // The row's readings are corrected by its record.
    bool corrects(const GrDisplayRow &row) const;
    // Reads the newest record of the row's sensor and judges whether it can correct.
    static void readRecord(GrDisplayRow &row);
    void announceAll();
    // Whether the poll's sensor at place `index` is the one the run's table
    // has there.
    bool ownPlace(int index, const ExternalSensorPass &pass) const;
    // What changed on the calibrator's sensors since the run's table was built,
    // for the user; empty when nothing did.
    QString sensorChange(const ExternalSensorPass &pass) const;
    // Marks taken the points the results hold for each row's sensor (a run
    // kept in "tmp.ini"), with the readings as they were taken.
    void restoreTaken();
    // The first point not taken from `from` on (cyclically); -1 when every one is.
    int untakenFrom(int from) const;
    // Tells the results which sensors are on the bus now.
    void showBusInResults() const;

    QMutex m_mutex;
    int m_rowCount = 0;
    int m_columnCount = 1;
    int m_pointCount = 0;
    int m_currentPoint = 0;
    int m_retakeConsent = -1; // the taken point the user agreed to measure again
    quint64 m_updateCount = 0;
    double m_referenceValue = std::nan("");
    QList<GrDisplayRow *> m_rows;
    // Who the table was built from: the calibrator's sensor texts and count
    // (-1 unknown), and the last change told to the user.
    QStringList m_runTexts;
    int m_runCount = -1;
    QString m_toldChange;
    // The serials on the bus as the last identified pass named them, for the
    // results to show the others as not connected.
    QStringList m_busSerials;
    bool m_busKnown = false;
    // Points taken since the last identified pass: taken on the readings of a
    // pass whose names the calibrator may not yet have updated.
    QList<int> m_takenSincePass;
};
