#pragma once

#include "framework/HAbstractTableModel.h"
#include "graduation/GrRecord.h"
#include "graduation/GrResult.h"

#include <QStringList>
#include <QVector>

class ConfiguratorBackend;
class Matrix;

// The results of one graduation run: one row per 1-Wire sensor with its
// coefficients and one point per graduation temperature. Kept in "tmp.ini"
// between runs and saved as graduation records. GUI thread only.
class ModelGrResults : public HAbstractTableModel {
    Q_OBJECT
public:
    static void create(QObject *parent);
    // Null before create().
    static ModelGrResults *instance();

    explicit ModelGrResults(QObject *parent = nullptr);
    ~ModelGrResults() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    int pointCount() const { return m_pointCount; }
    const QVector<GrResultRow> &rows() const { return m_rows; }

    // Brings the table to a row per connected sensor (serials, in their order;
    // at most 10), each keeping its results, followed by the rows of sensors no
    // longer connected that hold results, kept whole. A measured point is never
    // cut: the point count only grows past pointCount to keep one. False, and
    // nothing changed, when the rows would not fit the table; *detached then
    // names the sensors not connected that hold the room.
    bool setLayout(int pointCount, const QStringList &serials, QStringList *detached = nullptr);
    // The serials of the sensors connected now; rows of others are shown as
    // not connected.
    void setLiveSerials(const QStringList &serials);
    bool isConnected(int row) const;
    // The point goes to the row of that serial (row is where it is expected);
    // a row of another sensor is never taken over, only an empty one. False,
    // and nothing changed, without such a row or with a reading or reference
    // that is no finite number.
    bool setPoint(int point, int row, const QString &serial, double reference, double sensor);
    // Cuts or extends the table, keeping what fits.
    void setSize(int pointCount, int rowCount);
    void clear();
    bool isEmpty() const;
    int tickedCount() const;
    int untickedCount() const;
    void setAllTicked(bool on);

    // Fits every row, tells the user (naming the sensors whose fit failed and
    // those fitted on fewer points than planned) and writes "tmp.ini". Without
    // a measured point there is nothing to fit.
    void computeAll();
    // The rows whose coefficients rest on fewer points than planned, each as
    // "serial — what the fit is".
    QStringList thinFits() const;
    // Stores the row as a graduation record; false when it was not stored (its
    // serial in another row that holds results, a failed fit, coefficients that
    // are no numbers, no decimal serial or a failed insert), with the cause in
    // *cause and its heading in *heading.
    bool saveRow(int row, QString *cause = nullptr, QString *heading = nullptr);
    // Stores every row, tells the user the outcome (naming the sensors that
    // were not stored, headed by the causes) and writes "tmp.ini". A table that
    // holds no result has nothing to store, and says so.
    void saveAll();
    // Some row holds a measured point or coefficients.
    bool holdsResults() const;
    void exchangeSettings(ConfiguratorBackend *backend);
    // Writes "tmp.ini"; a table without rows writes nothing. A file refused on
    // loading is first copied beside it, so the results it holds are never
    // lost to the table's; when no copy can be made nothing is written. What
    // the user must learn goes to *notice, or is shown at once without one.
    bool writeTmp(QString *notice = nullptr);

    // The fit of one row: A + B·t + C·t² through the measured points by least
    // squares (a line with two points). Fewer than two measured points or a
    // singular system fail: A = B = C = 0 and fitFailed.
    static void fitRow(GrResultRow &row);
    // The points taken with both readings.
    static int measuredCount(const GrResultRow &row);
    // The row's coefficients are the fit of its points as they are now.
    static bool isOwnFit(const GrResultRow &row);
    // For a fit on fewer points than the row plans: how many of how many and
    // what the fit then is; empty for a full fit or none.
    static QString thinFitText(const GrResultRow &row);
    // A stored record against its own points: they cannot be read (no judgement
    // possible), its coefficients are their fit, or they are not.
    enum class RecordFit { NoPoints, OwnFit, OtherFit };
    // *thin gets thinFitText of the record's points; *why says why its points
    // cannot be read (NoPoints).
    static RecordFit recordFit(const GrRecord &record, QString *thin = nullptr, QString *why = nullptr);
    // Solves n·x = r (size × size) by Gaussian elimination with partial
    // pivoting; false when a pivot falls below 0.00001.
    static bool solveLinear(Matrix &n, Matrix &r, Matrix &x, int size);
    // Row to record and back, with the points in their text form.
    static bool encodeRecord(GrRecord &record, const GrResultRow &row);
    // False when the point text cannot be read whole; *why then says how.
    static bool decodeRecord(GrResultRow &row, const GrRecord &record, QString *why = nullptr);
    static QString encodePoints(const QVector<GrResultPoint> &points);

signals:
    void signalUpdateGraph();
    void signalActiveStatesUpdate();
    void signalSaveEnable(bool state);

private:
    struct TmpRead;
    GrResultRow newRow() const;
    void announceAll();
    // The rows' part of "tmp.ini", either way; reading notes in *read what the file held.
    static void exchangeRows(ConfiguratorBackend *backend, QVector<GrResultRow> &rows, TmpRead *read);
    // Why the file just read cannot be taken whole (a line the reader did not
    // take, a sensor or point numbered after a gap, a value that is no number);
    // empty when it can.
    static QString tmpProblem(ConfiguratorBackend *backend, const TmpRead &read, int rowCount,
                              int pointCount);

    int m_rowCount = 0; // an empty table shows no row and no point column
    int m_pointCount = 0;
    QVector<GrResultRow> m_rows;
    // "tmp.ini" as refused on loading, until a copy of it is kept.
    QString m_refusedTmp;
    QStringList m_liveSerials;
    bool m_liveKnown = false;
};
