/*
 * Holds the results of a graduation run as a table: a row per sensor with its serial, the
 * coefficients A, B and C, and a sensor/reference pair for each point. setLayout or a loaded file
 * shapes the table, setPoint puts readings in and drops the row's old coefficients, computeAll
 * fits them again, and saveAll stores the rows as database records. After a fit and after a save,
 * writeTmp writes the results out through Configurator. exchangeSettings carries the same rows to
 * and from a backend, reading into a copy that replaces the table only when the whole file proves
 * sound. A file it refused is remembered, so that writeTmp copies it before new results are
 * written.
 */
#include "graduation/ModelGrResults.h"

#include "framework/Configurator.h"
#include "framework/ConfiguratorBackend.h"
#include "framework/ConfiguratorBackendDirect.h"
#include "framework/FontHandler.h"
#include "framework/GlobalTexts.h"
#include "framework/HParameter.h"
#include "framework/UserMessage.h"
#include "framework/ValueText.h"
#include "graduation/ModelDatabaseList.h"

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include <cmath>

namespace {
ModelGrResults *g_instance = nullptr;

// The same limit bounds the rows setLayout accepts and the countD a file may declare, so a layout
// with at least one row can be read back.
constexpr int kMaxRows = 10;
constexpr int kMinPoints = 2; // a two-point result is a whole result
constexpr int kMaxPoints = 50;

QString dashText()
{
    // The plain hyphen stands in while there is no GlobalTexts object.
    GlobalTexts *texts = GlobalTexts::instance();
    return texts ? texts->strDash : QStringLiteral("-");
}

// A count of the file: a whole number within min..max, else false.
bool storedCount(const QString &text, int min, int max, int *out)
{
    // *out is written only on success. For 1..10, " 7 " gives 7, while "7.5" and "11" are refused
    // and leave *out as it was.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < min || value > max)
        return false;
    *out = value;
    return true;
}

// NaN compares unequal to 0, so a row whose coefficients setPoint has dropped still counts as
// holding a result. A tick or a failed fit alone does not count.
bool holdsResult(const GrResultRow &row)
{
    if (row.coeffA != 0 || row.coeffB != 0 || row.coeffC != 0)
        return true;
    for (const GrResultPoint &p : row.points)
        if (p.measured)
            return true;
    return false;
}

// A row of no sensor that holds nothing (a file's counts larger than its rows).
bool emptyRow(const GrResultRow &row)
{
    // Both conditions matter: a row that names a sensor is not empty even without points, so
    // computeAll still tries to fit it and reports the failure, and measured points without a
    // serial are not passed over either.
    return row.serial.isEmpty() && !holdsResult(row);
}

// Two serials that name one record (the record keeps the number: "0401" is 401).
bool sameSerial(const QString &a, const QString &b)
{
    // Numbers are compared only when both texts are whole decimal numbers; otherwise the texts
    // must be identical, so "0401" equals "401" but not "A401". Only saveRow compares this way:
    // setLayout, setPoint and isConnected want the exact text.
    bool okA = false;
    bool okB = false;
    const quint64 numberA = a.toULongLong(&okA, 10);
    const quint64 numberB = b.toULongLong(&okB, 10);
    return okA && okB ? numberA == numberB : a == b;
}

// A dropped fit (NaN) or an overflowed one shows as a dash, not as a number.
QVariant coefficientCell(double x)
{
    return std::isfinite(x) ? QVariant(x) : QVariant(dashText());
}
} // namespace

void ModelGrResults::create(QObject *parent)
{
    // A second call changes nothing, even with another parent.
    if (!g_instance)
        g_instance = new ModelGrResults(parent);
}

// Null before create has run and again once that model is destroyed, so callers must check it.
ModelGrResults *ModelGrResults::instance()
{
    return g_instance;
}

ModelGrResults::ModelGrResults(QObject *parent) : HAbstractTableModel(parent)
{
    setCellSize(QStringLiteral("00000000000000"), 10, 10);
}

ModelGrResults::~ModelGrResults()
{
    // Only the registered model clears the pointer; the end of another one must not unregister it.
    if (g_instance == this)
        g_instance = nullptr;
}

// A row needs as many points as the table has point columns, hence the resize to m_pointCount.
GrResultRow ModelGrResults::newRow() const
{
    GrResultRow row;
    row.points.resize(m_pointCount);
    return row;
}

// Tells the views that cell contents changed while the shape stayed the same; a change of the
// counts needs a model reset instead. With no rows there is no last cell to name, so nothing is
// emitted.
void ModelGrResults::announceAll()
{
    if (m_rowCount > 0)
        emit dataChanged(index(0, 0), index(m_rowCount - 1, columnCount() - 1));
}

int ModelGrResults::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int ModelGrResults::columnCount(const QModelIndex &parent) const
{
    // Four fixed columns (serial, A, B, C) come before the points, so point k is column k + 4.
    // data and headerData undo the same offset, and the three must change together.
    return parent.isValid() ? 0 : m_pointCount + 4;
}

QVariant ModelGrResults::data(const QModelIndex &index, int role) const
{
    const int r = index.row();
    const int c = index.column();
    const bool inRows = index.isValid() && r >= 0 && r < m_rows.size();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        if (!inRows)
            return QVariant();
        const GrResultRow &row = m_rows.at(r);
        if (c == 0) {
            // The "not connected" suffix is for display only; the edit role returns the bare
            // serial.
            if (role == Qt::DisplayRole && !isConnected(r))
                return row.serial + tr(" (не подключен)");
            return row.serial;
        }
        // Blank cells here, so that the coefficients of a row nobody filled do not look like a
        // fit.
        if (emptyRow(row))
            return QVariant();
        if (c == 1)
            return coefficientCell(row.coeffA);
        if (c == 2)
            return coefficientCell(row.coeffB);
        if (c == 3)
            return coefficientCell(row.coeffC);
        const int k = c - 4;
        if (k < 0 || k >= row.points.size())
            return QVariant();
        const GrResultPoint &p = row.points.at(k);
        if (!p.measured)
            return QVariant();
        if (std::isnan(p.sensor) || std::isnan(p.reference))
            return dashText();
        // The first number is the sensor's error as measured, the one in brackets what remains
        // after the correction A + B·t + C·t². With sensor 20.5, reference 20, A = 0.1, B = 0.02
        // and C = 0 the error is 0.5, the correction 0.51 and the rest -0.01. Without finite
        // coefficients the brackets hold a dash.
        const double before = p.sensor - p.reference;
        const double corrected =
            p.sensor - (row.coeffA + row.coeffB * p.sensor + row.coeffC * p.sensor * p.sensor) - p.reference;
        return fixedNumberText(before, 3) +
               QStringLiteral("   (%1)").arg(std::isfinite(corrected) ? QString::number(corrected, 'f', 3)
                                                                      : dashText());
    }
    case Qt::FontRole:
        if (c != 0)
            return FontHandler::instance().headerFont;
        return QVariant();
    case Qt::TextAlignmentRole:
        if (c != 0)
            return int(Qt::AlignCenter);
        return QVariant();
    case Qt::ForegroundRole:
        // Red marks just the three coefficient cells of a row whose last fit failed; the measured
        // points keep their usual colour.
        if (inRows && c >= 1 && c <= 3 && m_rows.at(r).fitFailed)
            return QColor(Qt::red);
        if (inRows && c == 0 && !isConnected(r))
            return QColor(Qt::gray);
        return QVariant();
    case Qt::CheckStateRole:
        if (inRows && c == 0)
            return int(m_rows.at(r).ticked ? Qt::Checked : Qt::Unchecked);
        return QVariant();
    case Qt::UserRole + 3:
        return r + 14;
    default:
        return HAbstractTableModel::data(index, role);
    }
}

QVariant ModelGrResults::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return HAbstractTableModel::headerData(section, orientation, role);
    // Counted from 1, as computeAll, saveRow and saveAll name rows in their messages.
    if (orientation == Qt::Vertical)
        return section + 1;
    switch (section) {
    case 0:
        return tr("Серийный №");
    case 1:
        return QStringLiteral("A");
    case 2:
        return QStringLiteral("B");
    case 3:
        return QStringLiteral("C");
    default:
        break;
    }
    const int k = section - 4;
    if (m_rows.isEmpty() || k < 0 || k >= m_rows.first().points.size())
        return QVariant();
    // The reference of the point as taken; a point not yet taken has none.
    double reference = std::nan("");
    // Rows can hold different references for one point, for example when a sensor was measured in
    // another run; the first row in table order that has the point measured names the column.
    for (const GrResultRow &row : m_rows) {
        if (k < row.points.size() && row.points.at(k).measured) {
            reference = row.points.at(k).reference;
            break;
        }
    }
    if (!std::isfinite(reference))
        return dashText();
    return numberText(reference, 3) + QStringLiteral(" °C");
}

Qt::ItemFlags ModelGrResults::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = HAbstractTableModel::flags(index) | Qt::ItemIsSelectable;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool ModelGrResults::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the tick can be set through the model interface. Readings and coefficients come in
    // through setPoint, the fit and the file.
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= m_rows.size())
        return false;
    m_rows[index.row()].ticked = value.toBool();
    announceAll();
    emit signalActiveStatesUpdate();
    return true;
}

// Builds the new rows apart: first the live sensors in the order given, each with its old row if
// it had one, then the old rows that hold results for sensors no longer live. If that makes more
// than kMaxRows, it returns false with the table untouched and the serials of those extra rows in
// *detached: 8 live sensors and 3 such rows make 11 and are refused. *detached is not written on
// success.
bool ModelGrResults::setLayout(int pointCount, const QStringList &serials, QStringList *detached)
{
    // Only the live table's sensors get points; a row per sensor beyond it
    // would only crowd the file.
    const QStringList live = serials.mid(0, kMaxRows);
    // Marks the old rows already handed out, so a serial that occurs twice in the live list does
    // not receive the same results twice.
    QVector<bool> used(m_rows.size(), false);
    QVector<GrResultRow> rows;
    for (const QString &serial : live) {
        GrResultRow row;
        for (int i = 0; i < m_rows.size(); ++i) {
            if (!used.at(i) && !serial.isEmpty() && m_rows.at(i).serial == serial) {
                used[i] = true;
                row = m_rows.at(i);
                break;
            }
        }
        row.serial = serial;
        rows.append(row);
    }
    QStringList away;
    for (int i = 0; i < m_rows.size(); ++i) {
        // An unclaimed row goes only if it holds no results; a tick or a serial alone does not
        // keep it.
        if (used.at(i) || !holdsResult(m_rows.at(i)))
            continue;
        rows.append(m_rows.at(i));
        away.append(m_rows.at(i).serial);
    }
    if (rows.size() > kMaxRows) {
        if (detached)
            *detached = away;
        return false;
    }
    // The table never becomes narrower than the last measured point of a kept row. With pointCount
    // 3 and a row measured at index 4, points becomes 5, and the inner loop of later rows then
    // looks only at index 5 and above.
    int points = pointCount;
    for (const GrResultRow &row : qAsConst(rows))
        for (int k = row.points.size() - 1; k >= points; --k)
            if (row.points.at(k).measured) {
                points = k + 1;
                break;
            }
    // Done before the comparison below, so the connected marks are refreshed even when the layout
    // stays the same, and after the refusal above, so a refused layout leaves them alone.
    setLiveSerials(live);
    bool same = points == m_pointCount && rows.size() == m_rows.size() && rows.size() == m_rowCount;
    for (int i = 0; same && i < rows.size(); ++i)
        same = rows.at(i).serial == m_rows.at(i).serial;
    // An unchanged layout must return here: a reset would make the views drop their selection, and
    // the signal after it would switch saving off although the fit is still good.
    if (same)
        return true;
    // This can cut only unmeasured points, because points already reaches past the last measured
    // one.
    for (GrResultRow &row : rows)
        row.points.resize(points);
    // Both counts and the rows change inside one reset; a view asking in between would otherwise
    // meet counts that do not fit the rows.
    beginResetModel();
    m_rowCount = rows.size();
    m_pointCount = points;
    m_rows = rows;
    endResetModel();
    // A new layout switches saving off until computeAll emits true again.
    emit signalSaveEnable(false);
    return true;
}

void ModelGrResults::setLiveSerials(const QStringList &serials)
{
    m_liveSerials = serials;
    // Stays set from the first call on. Until then it is not known which sensors are there, and
    // isConnected calls every row connected.
    m_liveKnown = true;
    announceAll();
}

bool ModelGrResults::isConnected(int row) const
{
    // An unknown bus, a row outside the table and, below, a row without a serial count as
    // connected, so nothing is greyed or marked without grounds.
    if (!m_liveKnown || row < 0 || row >= m_rows.size())
        return true;
    const QString &serial = m_rows.at(row).serial;
    return serial.isEmpty() || m_liveSerials.contains(serial);
}

// Stores one accepted pair. The row number is only a hint, since setLayout may have reordered the
// rows: the hinted row is used if it carries the serial, else the first row that does, else the
// hinted row if it is empty. Returns false and changes nothing when none fits, when the point is
// out of range or when a value is not finite.
bool ModelGrResults::setPoint(int point, int row, const QString &serial, double reference, double sensor)
{
    if (point < 0 || point >= m_pointCount || !std::isfinite(reference) || !std::isfinite(sensor))
        return false;
    const int rows = std::min<int>(m_rowCount, m_rows.size());
    int target = row >= 0 && row < rows && m_rows.at(row).serial == serial ? row : -1;
    for (int i = 0; target < 0 && !serial.isEmpty() && i < rows; ++i)
        if (m_rows.at(i).serial == serial)
            target = i;
    // A row that already names another sensor is not empty, even without points, so it is never
    // taken over here.
    if (target < 0 && row >= 0 && row < rows && emptyRow(m_rows.at(row)))
        target = row;
    if (target < 0)
        return false;
    GrResultRow &r = m_rows[target];
    r.serial = serial;
    if (point >= r.points.size())
        r.points.resize(m_pointCount);
    // The point takes the sensor's value before the reference, the reverse of this method's
    // parameters.
    r.points[point] = {true, sensor, reference};
    // The coefficients were the fit of the points before: none until "Вычислить" fits these.
    r.coeffA = r.coeffB = r.coeffC = std::nan("");
    // The row is now unfitted, not failed: its dashes must not be red.
    r.fitFailed = false;
    announceAll();
    // The points no longer match a fit, so saving stays off until the next computeAll.
    emit signalSaveEnable(false);
    return true;
}

// Unlike setLayout, this cuts rows and points whether or not they hold results. exchangeSettings
// uses it to bring the counts to the file's just before it replaces the rows.
void ModelGrResults::setSize(int pointCount, int rowCount)
{
    if (pointCount == m_pointCount && rowCount == m_rowCount)
        return;
    beginResetModel();
    m_pointCount = pointCount;
    m_rowCount = rowCount;
    const int before = m_rows.size();
    m_rows.resize(rowCount);
    for (int i = 0; i < m_rows.size(); ++i) {
        if (i >= before)
            m_rows[i] = GrResultRow();
        m_rows[i].points.resize(pointCount);
    }
    endResetModel();
    emit signalSaveEnable(false);
}

// Keeps the number of rows and points but puts a fresh row in each place, so serials and ticks go
// along with the results.
void ModelGrResults::clear()
{
    beginResetModel();
    for (GrResultRow &row : m_rows)
        row = newRow();
    endResetModel();
    emit signalSaveEnable(false);
}

bool ModelGrResults::isEmpty() const
{
    // A row named by a sensor but holding nothing yet is empty.
    for (const GrResultRow &row : m_rows) {
        // A row whose number of points differs from the table's also counts as content.
        if (holdsResult(row) || row.points.size() != m_pointCount)
            return false;
        // Readings can be present in a point not marked as measured, for instance from a file with
        // &prInit=0; they too make the table not empty.
        for (const GrResultPoint &p : row.points)
            if (p.sensor != 0 || p.reference != 0)
                return false;
    }
    return true;
}

int ModelGrResults::tickedCount() const
{
    int n = 0;
    for (const GrResultRow &row : m_rows)
        n += row.ticked ? 1 : 0;
    return n;
}

int ModelGrResults::untickedCount() const
{
    return m_rows.size() - tickedCount();
}

void ModelGrResults::setAllTicked(bool on)
{
    for (GrResultRow &row : m_rows)
        row.ticked = on;
    announceAll();
    emit signalActiveStatesUpdate();
}

// Narrower than the opposite of isEmpty: readings left in unmeasured points do not count here.
bool ModelGrResults::holdsResults() const
{
    for (const GrResultRow &row : m_rows)
        if (holdsResult(row))
            return true;
    return false;
}

void ModelGrResults::computeAll()
{
    bool measured = false;
    // One measured point in any row is enough to go on; without one the method returns before
    // touching any row, so coefficients already there are kept.
    for (const GrResultRow &row : qAsConst(m_rows))
        measured = measured || measuredCount(row) > 0;
    if (!measured) {
        UserMessage::show(tr("Нет измеренных точек: вычислять нечего"));
        return;
    }
    QStringList failed;
    for (int i = 0; i < m_rows.size(); ++i) {
        GrResultRow &row = m_rows[i];
        if (emptyRow(row)) {
            row.fitFailed = false; // nothing to fit, nothing failed
            continue;
        }
        fitRow(row);
        if (!row.fitFailed)
            continue;
        const QString name = row.serial.isEmpty() ? tr("строка %1").arg(i + 1) : row.serial;
        failed.append(
            name + QStringLiteral(" — ") +
            (measuredCount(row) < 2 ? tr("измерено меньше двух точек") : tr("точки не дают решения")));
    }
    announceAll();
    QString text = tr("Вычисление коэффициентов завершено");
    if (!failed.isEmpty())
        text += QLatin1Char('\n') + tr("Коэффициенты не вычислены:") + QLatin1Char('\n') +
                failed.join(QLatin1Char('\n'));
    // Asked only after the loop, when every row has its new fit; failed rows are left out there,
    // as they are listed above.
    const QStringList thin = thinFits();
    if (!thin.isEmpty())
        text += QLatin1Char('\n') + tr("Коэффициенты вычислены не по всем точкам:") + QLatin1Char('\n') +
                thin.join(QLatin1Char('\n'));
    // Written before it is told: a program ended with the box open keeps the fit.
    QString notice;
    // Passing notice keeps writeTmp from opening a message of its own, so the user reads the
    // outcome of the fit first and the note about the file second.
    writeTmp(&notice);
    UserMessage::show(text);
    if (!notice.isEmpty())
        UserMessage::show(notice);
    // Emitted even if some rows failed: the good rows can be saved, and saveRow refuses the others
    // one by one.
    emit signalSaveEnable(true);
}

QStringList ModelGrResults::thinFits() const
{
    QStringList thin;
    for (int i = 0; i < m_rows.size(); ++i) {
        const GrResultRow &row = m_rows.at(i);
        // A failed row is already in computeAll's other list, and coefficients that are not the
        // fit of the row's present points say nothing about those points.
        if (emptyRow(row) || row.fitFailed || !isOwnFit(row))
            continue;
        const QString text = thinFitText(row);
        if (!text.isEmpty())
            thin << (row.serial.isEmpty() ? tr("строка %1").arg(i + 1) : row.serial) + QStringLiteral(" — ") +
                        text;
    }
    return thin;
}

// Returns true when the row's record is in the database, whether written now or found there. The
// checks run from the row itself to the database, and the first that fails supplies both texts.
// *cause and *heading are overwritten in every case: both are empty on success and for a row
// outside the table.
bool ModelGrResults::saveRow(int row, QString *cause, QString *heading)
{
    QString reason;
    QString head;
    // Filled from two places: holdsRecord puts in whether the record is already stored, and
    // insertRecord whether it could be written.
    bool saved = false;
    if (row >= 0 && row < m_rows.size()) {
        const GrResultRow &r = m_rows.at(row);
        GrRecord record;
        // One sensor is one record: two rows of one serial cannot both be it.
        QStringList others;
        // Only rows with results count as rivals, so a row that merely names the same sensor does
        // not block this one. When both hold results, each finds the other and neither is saved.
        for (int i = 0; i < m_rows.size(); ++i)
            if (i != row && !r.serial.isEmpty() && holdsResult(m_rows.at(i)) &&
                sameSerial(m_rows.at(i).serial, r.serial))
                others << QString::number(i + 1);
        // A failed fit or a coefficient that is no number has nothing to keep.
        if (!others.isEmpty()) {
            head = tr("Один серийный номер в нескольких строках!");
            reason =
                tr("тот же серийный номер в строке %1; ни одна из них не сохранена").arg(others.join(", "));
        } else if (r.fitFailed) {
            head = tr("Коэффициенты не вычислены!");
            reason = tr("коэффициенты не вычислены: измерено меньше двух точек или точки не дают решения");
        } else if (!isOwnFit(r)) {
            // Points taken after the fit (or a file holding another fit): what is
            // stored is always the fit of the points stored with it.
            head = tr("Коэффициенты не вычислены по нынешним точкам!");
            reason = tr("коэффициенты не вычислены по нынешним точкам; нажмите «Вычислить»");
        } else if (!encodeRecord(record, r)) {
            head = tr("Серийный номер не задан числом!");
            reason = tr("серийный номер не задан числом");
        } else if (!ModelDatabaseList::holdsRecord(record, &saved)) {
            // A false return means the database could not be read, which differs from a record not
            // found. Inserting without that answer could store the record twice.
            head = tr("Ошибка сохранения в базу данных!");
            reason = tr("база данных отказала в чтении");
        } else if (saved) {
            // Stored by an earlier "Сохранить" (one that failed for other rows): once is enough.
        } else if (!(saved = ModelDatabaseList::insertRecord(record))) {
            head = tr("Ошибка сохранения в базу данных!");
            reason = tr("база данных отказала в записи");
        }
    }
    if (cause)
        *cause = reason;
    if (heading)
        *heading = head;
    return saved;
}

void ModelGrResults::saveAll()
{
    if (!holdsResults()) {
        UserMessage::show(tr("Нет результатов для сохранения"));
        return;
    }
    QStringList failed;
    QStringList headings;
    // Goes from the last row to the first and prepends the messages, so the list still reads in
    // table order: if rows 1 and 3 fail, row 3 is noted first and row 1 put before it.
    for (int i = m_rows.size() - 1; i >= 0; --i) {
        const GrResultRow &row = m_rows.at(i);
        if (emptyRow(row))
            continue; // nothing there
        QString cause;
        QString heading;
        // A row that fails does not stop the others; what could be stored stays stored, and a
        // repeated save finds it there.
        if (saveRow(i, &cause, &heading))
            continue;
        failed.prepend((row.serial.isEmpty() ? tr("строка %1").arg(i + 1) : row.serial) +
                       QStringLiteral(" — ") + cause);
        if (!headings.contains(heading))
            headings.prepend(heading);
    }
    if (failed.isEmpty())
        UserMessage::show(tr("Сохранение успешно завершено"));
    else
        UserMessage::show(headings.join(QLatin1Char('\n')) + QLatin1Char('\n') + tr("Не сохранены:") +
                          QLatin1Char('\n') + failed.join(QLatin1Char('\n')));
    writeTmp();
}

// Writes the results out, first copying a file that exchangeSettings refused to load. A message
// for the user goes into *notice, or is shown at once when notice is null. Returns true when there
// are no rows to write, and false without a Configurator, when the copy failed or when the write
// itself failed.
bool ModelGrResults::writeTmp(QString *notice)
{
    Configurator *conf = Configurator::instance();
    if (!conf)
        return false;
    // No rows: nothing was measured or loaded, and a file of no rows is no
    // file the loader takes.
    if (m_rows.isEmpty())
        return true;
    QString told;
    bool write = true;
    if (!m_refusedTmp.isEmpty() && QFile::exists(m_refusedTmp)) {
        const QDir folder = QFileInfo(m_refusedTmp).dir();
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
        // The stamp is exact to the second, so further copies within one second get -2 to -99.
        // QFile::copy does not overwrite, so if all those names are taken the copy fails and the
        // results are not written.
        QString copy = folder.filePath(QStringLiteral("tmp-refused-%1.ini").arg(stamp));
        for (int n = 2; QFile::exists(copy) && n < 100; ++n)
            copy = folder.filePath(QStringLiteral("tmp-refused-%1-%2.ini").arg(stamp).arg(n));
        // Only a file can be copied: a folder, pipe or device in its place stays as it is.
        write = QFileInfo(m_refusedTmp).isFile() && QFile::copy(m_refusedTmp, copy);
        const QString file = QDir::toNativeSeparators(m_refusedTmp);
        copy = QDir::toNativeSeparators(copy);
        told = write ? tr("Файл %1 не был загружен; прежде чем записать в него новые результаты, его копия "
                          "сохранена в %2.")
                           .arg(file, copy)
                     : tr("Результаты не записаны в файл %1: он не был загружен, а сохранить его копию %2 "
                          "не удалось.")
                           .arg(file, copy);
    }
    // Forgotten only once the copy exists or the refused file is gone. After a failed copy the
    // path stays, and the next writeTmp tries again.
    if (write)
        m_refusedTmp.clear();
    if (!told.isEmpty()) {
        if (notice)
            *notice = told;
        else
            UserMessage::show(told);
    }
    // The copy has to come first; if it failed, saveTmp is not called and the refused file keeps
    // its contents.
    return write && conf->saveTmp();
}

// What exchangeRows notes while it reads, for tmpProblem to judge afterwards. The reading itself
// never stops at a fault; unread and problem keep only the first one found.
struct ModelGrResults::TmpRead {
    QVector<bool> rows;            // the file holds the sensor's group
    QVector<QVector<bool>> points; // and a key of the point
    QString unread;                // the first point taken without its readings
    QString problem;               // the first value that is no number
};

namespace {
// Put into the text before loadValue: if it is still there afterwards, the file has no such key.
// That tells a missing key from one with an empty value.
const QString kAbsent = QStringLiteral("\x01");

// A reading of a point. Read back, text that is no finite number leaves the
// reading as it was and is noted as the file's problem; a missing key keeps it.
bool exchangeReading(ConfiguratorBackend *backend, const QString &key, ParameterDouble *p, double *value,
                     QString *problem, const QString &where)
{
    if (backend->writing) {
        p->setValue(*value);
        backend->parameter(key, p);
        return true;
    }
    QString text = kAbsent;
    backend->loadValue(key, text);
    if (text == kAbsent)
        return false;
    bool ok = false;
    const double read = text.trimmed().toDouble(&ok);
    if (ok && std::isfinite(read))
        *value = read;
    else if (problem->isEmpty())
        *problem = where + QStringLiteral(": %1=%2 — ").arg(key, text) + ModelGrResults::tr("не число.");
    // True for a bad number too, because the key is there; the noted problem is what gets the file
    // refused.
    return true;
}

// A coefficient. Read back: a finite number, or the store's own text of a
// value that is no number ("nan", "inf", "-inf"), kept as no value (never
// saved); other text leaves it as it was and is noted as the file's problem.
void exchangeCoefficient(ConfiguratorBackend *backend, const QString &key, ParameterDouble *p, double *value,
                         QString *problem, const QString &where)
{
    if (backend->writing) {
        p->setValue(*value);
        backend->parameter(key, p);
        return;
    }
    QString text = kAbsent;
    backend->loadValue(key, text);
    if (text == kAbsent)
        return;
    const QString trimmed = text.trimmed();
    // setPoint leaves NaN in the coefficients until the next fit, and that state must survive
    // writing and reading. Hence the non-finite texts are accepted here, while exchangeReading
    // refuses them for a reading.
    bool ok = false;
    const double read = trimmed.toDouble(&ok);
    if (ok && std::isfinite(read))
        *value = read;
    else if (trimmed == QLatin1String("nan") || trimmed == QLatin1String("inf") ||
             trimmed == QLatin1String("-inf"))
        *value = std::nan("");
    else if (problem->isEmpty())
        *problem = where + QStringLiteral(": %1=%2 — ").arg(key, text) + ModelGrResults::tr("не число.");
}

// A flag, stored as 0 or 1; read back, a whole number (above 0: set), else
// noted as the file's problem.
bool exchangeFlag(ConfiguratorBackend *backend, const QString &key, ParameterInt *p, bool *flag,
                  QString *problem, const QString &where)
{
    if (backend->writing) {
        p->setValue(*flag ? 1 : 0);
        backend->parameter(key, p);
        return true;
    }
    QString text = kAbsent;
    backend->loadValue(key, text);
    if (text == kAbsent)
        return false;
    bool ok = false;
    const int read = text.trimmed().toInt(&ok);
    // Any whole number is accepted: 1 or 2 sets the flag, 0 or -1 clears it.
    if (ok)
        *flag = read > 0;
    else if (problem->isEmpty())
        *problem = where + QStringLiteral(": %1=%2 — ").arg(key, text) + ModelGrResults::tr("не число.");
    return true;
}
} // namespace

// One walk serves both directions, so the keys written and the keys read cannot drift apart. The
// caller sizes rows and their points beforehand, since those sizes decide which groups and keys
// are visited. read is null when writing.
void ModelGrResults::exchangeRows(ConfiguratorBackend *backend, QVector<GrResultRow> &rows, TmpRead *read)
{
    const uchar own = HParameter::FlagOwnName;
    ParameterString serial("serial", 50, own);
    ParameterDouble coeffA("A", std::nan(""), std::nan(""), own);
    ParameterDouble coeffB("B", std::nan(""), std::nan(""), own);
    ParameterDouble coeffC("C", std::nan(""), std::nan(""), own);
    ParameterInt flag("flag", 0, 1, own);
    ParameterDouble reading("reading", std::nan(""), std::nan(""), own);
    QString unused;
    // The helpers write through this pointer without a test, so it needs a target even when nobody
    // collects the notes.
    QString *problem = read ? &read->problem : &unused;
    if (read) {
        read->rows.fill(false, rows.size());
        read->points.fill(QVector<bool>(), rows.size());
    }
    for (int i = 0; i < rows.size(); ++i) {
        GrResultRow &row = rows[i];
        // Groups are numbered from 0, so the first sensor is [0] in the file and in the load
        // messages, although the table calls it row 1.
        const bool present = backend->beginGroup(QString::number(i));
        const QString sensor = tr("датчик [%1]").arg(i);
        serial.setString(row.serial);
        backend->parameter(QStringLiteral("&prSerial"), &serial);
        // As a sensor names it: blanks an editor left around it are no part of it.
        row.serial = serial.value().trimmed();
        exchangeCoefficient(backend, QStringLiteral("&prCoeffA"), &coeffA, &row.coeffA, problem, sensor);
        exchangeCoefficient(backend, QStringLiteral("&prCoeffB"), &coeffB, &row.coeffB, problem, sensor);
        exchangeCoefficient(backend, QStringLiteral("&prCoeffC"), &coeffC, &row.coeffC, problem, sensor);
        exchangeFlag(backend, QStringLiteral("&prCheck"), &flag, &row.ticked, problem, sensor);
        exchangeFlag(backend, QStringLiteral("&prCoeffError"), &flag, &row.fitFailed, problem, sensor);
        if (read) {
            read->rows[i] = present;
            read->points[i].fill(false, row.points.size());
        }
        for (int k = 0; k < row.points.size(); ++k) {
            GrResultPoint &p = row.points[k];
            const QString where = tr("точка P\\%1 датчика [%2]").arg(k).arg(i);
            backend->beginArray(QStringLiteral("P"), k);
            // The three results go into variables of their own, not into one || chain, which would
            // skip the remaining keys once the first was found.
            const bool init =
                exchangeFlag(backend, QStringLiteral("&prInit"), &flag, &p.measured, problem, where);
            const bool device =
                exchangeReading(backend, QStringLiteral("&prDevice"), &reading, &p.sensor, problem, where);
            const bool etalon =
                exchangeReading(backend, QStringLiteral("&prEtalon"), &reading, &p.reference, problem, where);
            // Closed before the continue below, so that beginArray and endArray stay paired when
            // writing as well.
            backend->endArray();
            if (!read)
                continue;
            // One of the three keys is enough for the point to count as present; a measured point
            // with a reading missing is caught by the next check.
            read->points[i][k] = init || device || etalon;
            // A point taken is its two readings: without them it is no point.
            if (init && p.measured && !(device && etalon) && read->unread.isEmpty())
                read->unread = tr("%1 принята (&prInit=1), но в файле нет %2.")
                                   .arg(where, device ? tr("её показания эталона (&prEtalon)")
                                               : etalon ? tr("её показания сенсора (&prDevice)")
                                                        : tr("её показаний (&prDevice, &prEtalon)"));
        }
        backend->endGroup();
    }
}

// Gives the first reason to refuse the file, or an empty text to accept it. It relies on what
// exchangeRows left in read and in the backend, so it must run after it. Faults of the file as a
// whole come before faults of single values, since a cut or doubled file explains those.
QString ModelGrResults::tmpProblem(ConfiguratorBackend *backend, const TmpRead &read, int rowCount,
                                   int pointCount)
{
    // With another kind of backend this is null: the checks on errors and lines are skipped, and
    // only the notes in read are judged.
    const auto *direct = dynamic_cast<const ConfiguratorBackendDirect *>(backend);
    if (direct && direct->hasError())
        return tr("файл прочитан не полностью (%1).").arg(direct->errorString());
    // Every line of the file is one the reader took.
    const QVector<ConfiguratorBackendDirect::FileLine> untaken =
        direct ? direct->untakenLines() : QVector<ConfiguratorBackendDirect::FileLine>();
    if (!untaken.isEmpty()) {
        const ConfiguratorBackendDirect::FileLine &line = untaken.first();
        // Both patterns take numbers only as the program writes them: "[0]" and "[12]" match,
        // "[01]" does not and ends in the general message at the bottom.
        const QRegularExpression sensorHeader(QStringLiteral("^\\[(0|[1-9]\\d*)\\]$"));
        const QRegularExpression pointKey(QStringLiteral("^P\\\\(0|[1-9]\\d*)\\\\"));
        // A header line is matched by its own text, any other line by the group it stands in.
        const QRegularExpressionMatch header = sensorHeader.match(line.header ? line.text : line.group);
        const QRegularExpressionMatch point = pointKey.match(line.text);
        // With countD=3 the sensors are [0] to [2], so a header [3] is out of range. An unread [2]
        // passes this test and is reported below as a repeated group.
        if (line.header && header.hasMatch() && header.captured(1).toInt() >= rowCount)
            return tr("датчик [%1] вне числа датчиков (countD=%2).").arg(header.captured(1)).arg(rowCount);
        if (line.header && (header.hasMatch() || line.text == QLatin1String("[COMMON]")))
            return tr("группа %1 записана в файле не один раз; не прочитана та, что в строке %2.")
                .arg(line.text)
                .arg(line.number);
        if (!line.header && header.hasMatch() && point.hasMatch() && point.captured(1).toInt() >= pointCount)
            return tr("точка P\\%1 датчика [%2] вне числа точек (countP=%3).")
                .arg(point.captured(1), header.captured(1))
                .arg(pointCount);
        if (!line.header && line.keyTaken)
            return tr("ключ %1 записан в группе %2 не один раз; не прочитана строка %3 «%4».")
                .arg(line.text.left(line.text.indexOf(QLatin1Char('='))), line.group)
                .arg(line.number)
                .arg(line.text);
        return tr("строка %1 «%2» не прочитана.").arg(line.number).arg(line.text);
    }
    // Every sensor and point the counts declare is in the file, as the program
    // writes them: one missing is a file cut or edited, whose results are not all there.
    for (int i = 0; i < read.rows.size(); ++i)
        if (!read.rows.at(i))
            return tr("датчика [%1] нет в файле, хотя число датчиков countD=%2.").arg(i).arg(rowCount);
    // Comes before the search for missing points, which cannot see this case: a point with only
    // &prInit is marked as present.
    if (!read.unread.isEmpty())
        return read.unread;
    for (int i = 0; i < read.points.size(); ++i)
        for (int k = 0; k < read.points.at(i).size(); ++k)
            if (!read.points.at(i).at(k))
                return tr("точки P\\%1 датчика [%2] нет в файле, хотя число точек countP=%3.")
                    .arg(k)
                    .arg(i)
                    .arg(pointCount);
    // Last, a value that is no number; empty when there was none, and then the file is accepted.
    return read.problem;
}

void ModelGrResults::exchangeSettings(ConfiguratorBackend *backend)
{
    if (backend->writing) {
        backend->beginGroup(QStringLiteral("COMMON"));
        // syncInt gets copies, so writing cannot change the table's own counts.
        int rowCount = m_rowCount;
        int pointCount = m_pointCount;
        backend->syncInt(QStringLiteral("countD"), rowCount, kMaxRows, 1);
        backend->syncInt(QStringLiteral("countP"), pointCount, kMaxPoints, kMinPoints);
        backend->endGroup();
        exchangeRows(backend, m_rows, nullptr);
        return;
    }
    // The file is taken whole or not at all: refused, nothing of it is taken
    // and the table stays as it is; a file that holds text is kept until a
    // copy of it is made (writeTmp).
    m_refusedTmp.clear();
    // Null for a backend that does not read a file directly; the path below is then empty, and
    // refuse neither shows a message nor remembers a file.
    const auto *direct = dynamic_cast<const ConfiguratorBackendDirect *>(backend);
    const QFileInfo file(direct ? direct->sourcePath() : QString());
    auto refuse = [&](const QString &why) {
        // Silent for a missing file and for an ordinary file of zero length, which have nothing to
        // lose. A folder or device in its place fails isFile() and is reported whatever its size.
        if (file.exists() && !(file.isFile() && file.size() == 0)) {
            // Remembering the path is what makes writeTmp copy the file before it writes.
            m_refusedTmp = file.absoluteFilePath();
            UserMessage::show(tr("Результаты градуировки из файла %1 не загружены: %2")
                                  .arg(QDir::toNativeSeparators(m_refusedTmp), why) +
                              QLatin1Char('\n') +
                              tr("Файл останется как есть, пока в программе не появятся новые результаты "
                                 "градуировки; прежде чем записать их, программа сохранит копию файла."));
        }
    };
    // Without a file nothing happens; a file that is there but cannot be read is named so.
    if (direct && direct->hasError()) {
        refuse(tr("файл не удалось прочитать (%1).").arg(direct->errorString()));
        return;
    }
    if (direct && !direct->formProblem().isEmpty()) {
        refuse(direct->formProblem());
        return;
    }
    int rowCount = m_rowCount;
    int pointCount = m_pointCount;
    QString rowsText;
    QString pointsText;
    // The group is closed before common is tested, so no return leaves it open.
    const bool common = backend->beginGroup(QStringLiteral("COMMON"));
    backend->value(QStringLiteral("countD"), rowsText);
    backend->value(QStringLiteral("countP"), pointsText);
    backend->endGroup();
    if (!common) {
        refuse(tr("в файле нет группы [COMMON] с числом датчиков (countD) и точек (countP)."));
        return;
    }
    // Checked before anything is sized: the counts decide how many rows and points are created and
    // which keys are looked up.
    if (!storedCount(rowsText, 1, kMaxRows, &rowCount) ||
        !storedCount(pointsText, kMinPoints, kMaxPoints, &pointCount)) {
        refuse(
            tr("число датчиков (countD) должно быть целым от 1 до 10, число точек (countP) — от 2 до 50."));
        return;
    }
    // The table as the file's counts cut or extend it, read into apart.
    QVector<GrResultRow> rows = m_rows;
    const int before = rows.size();
    // Shapes the copy exactly as setSize will shape the table, so that the two agree when the copy
    // is put in.
    rows.resize(rowCount);
    for (int i = 0; i < rows.size(); ++i) {
        if (i >= before)
            rows[i] = GrResultRow();
        rows[i].points.resize(pointCount);
    }
    TmpRead read;
    exchangeRows(backend, rows, &read);
    const QString problem = tmpProblem(backend, read, rowCount, pointCount);
    if (!problem.isEmpty()) {
        refuse(problem);
        return;
    }
    // setSize comes first because a change of the counts needs a model reset. The rows put in next
    // have the same shape, so announceAll is enough for them; with equal counts setSize does
    // nothing, and announceAll alone refreshes the views.
    setSize(pointCount, rowCount);
    m_rows = rows;
    announceAll();
    emit signalUpdateGraph();
}
