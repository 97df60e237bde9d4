/*
 * Stores graduation records in the SQL table table_grad and lists its distinct serials as a
 * checkable one-column model. setFilter() turns typed text into filter state, readSerials()
 * queries with that state and refills the rows, and readDates() makes one serial current and lists
 * its stamps for the date choice. selectedRecord() then loads the record at the chosen date, while
 * readLastRecord() and checkedRecords() need no date list. Inserting and deleting touch only the
 * table, so readSerials() and readDates() have to run again before the model shows the change.
 */
#include "graduation/ModelDatabaseList.h"

#include "calibration/GradDatabase.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

namespace {
ModelDatabaseList *g_instance = nullptr;

// Upper bound of the date list. An entry's index is stored as a uchar in its EnumItem and passed
// as one to deleteDate(), so the bound must stay below 256; with 202 the last index is 201.
constexpr int kMaxDates = 202;

// Ends in a space because callers append "WHERE ..." directly.
const char kSelectAll[] = "SELECT `serial`, `datetime`, `maxDelta`, `coeffA`, `coeffB`, `coeffC`, `data` "
                          "FROM table_grad ";

// A serial as the table's integer; false for text that is no decimal number.
bool serialValue(const QString &serial, QVariant *value)
{
    bool ok = false;
    // Empty text, a minus sign or a number beyond 64 bits clears ok, so callers stop before
    // running a statement.
    const quint64 v = serial.toULongLong(&ok, 10);
    if (ok)
        *value = QVariant::fromValue<quint64>(v);
    return ok;
}

// NULL and text (no number) both read as no value.
double realOf(const QSqlQuery &query, int column)
{
    return GradDatabase::realValue(query.value(column));
}

// A stored serial or stamp: an integer (a serial as the 64 bits it was bound with), else none.
bool keyOf(const QSqlQuery &query, int column, quint64 *out)
{
    qint64 value = 0;
    // QSqlRecord::indexOf() gives -1 for a column the query did not select; that counts as no key.
    if (column < 0 || !GradDatabase::integerValue(query.value(column), &value))
        return false;
    *out = quint64(value);
    return true;
}
} // namespace

void ModelDatabaseList::create(QObject *parent)
{
    // A repeated call keeps the first instance and ignores the new parent.
    if (!g_instance)
        g_instance = new ModelDatabaseList(parent);
}

ModelDatabaseList *ModelDatabaseList::instance()
{
    return g_instance;
}

ModelDatabaseList::ModelDatabaseList(QObject *parent) : HAbstractTableModel(parent)
{
    // The placeholder has no partner in m_dateTimes, which is still empty. selectedRecord() and
    // deleteDate() compare the index with that list, so "-" never leads to a record.
    m_dateItems.append(EnumItem(QStringLiteral("-"), 0));
    // The choice receives the address of m_dateItems, so later reads assign new contents to the
    // member and leave the list object in place.
    m_dateChoice = new ParameterEnum("Дата и время", &m_dateItems, HParameter::FlagOwnName);
    m_dateChoice->setFlag(HParameter::FlagList, true);
    setCellSize(QString(), 10, 10);
    m_completerWords =
        QStringList{QStringLiteral("все сенсоры"), QStringLiteral("НОМЕР"),   QStringLiteral("МАКС_ОТКЛ"),
                    QStringLiteral("КОЭФФ_A"),     QStringLiteral("КОЭФФ_B"), QStringLiteral("КОЭФФ_C"),
                    QStringLiteral("COEFF_A"),     QStringLiteral("COEFF_B"), QStringLiteral("COEFF_C"),
                    QStringLiteral(">"),           QStringLiteral(">="),      QStringLiteral("<"),
                    QStringLiteral("<="),          QStringLiteral("="),       QStringLiteral("!="),
                    QStringLiteral("&"),           QStringLiteral("|"),       QStringLiteral("&&"),
                    QStringLiteral("||")};
    m_presets = QStringList{QStringLiteral("все сенсоры"), QStringLiteral("НОМЕР > 10 & НОМЕР <= 9999999"),
                            QStringLiteral("МАКС_ОТКЛ < 9"), QStringLiteral("КОЭФФ_A < 1 & КОЭФФ_B > -1")};
    if (!openDatabase())
        qDebug() << "INIT DB ERROR!";
}

ModelDatabaseList::~ModelDatabaseList()
{
    // The constructor is public, so an object made without create() can be destroyed while the
    // shared instance lives on; only the shared one clears the pointer.
    if (g_instance == this)
        g_instance = nullptr;
    delete m_dateChoice;
}

bool ModelDatabaseList::openDatabase()
{
    GradDatabase::open();
    // The key pairs serial with stamp: a sensor may have many records, but only one per
    // millisecond.
    return GradDatabase::createTable(QStringLiteral("CREATE TABLE IF NOT EXISTS table_grad ("
                                                    "`serial` INTEGER unsigned, "
                                                    "`datetime` INTEGER unsigned, "
                                                    "`maxDelta` REAL DEFAULT NULL, "
                                                    "`coeffA` REAL DEFAULT NULL, "
                                                    "`coeffB` REAL DEFAULT NULL, "
                                                    "`coeffC` REAL DEFAULT NULL, "
                                                    "`data` TEXT, "
                                                    "PRIMARY KEY (`serial`, `datetime`))"));
}

// A plain INSERT, so a second record with the same serial and stamp breaks the primary key and is
// not stored; nothing is overwritten.
bool ModelDatabaseList::insertRecord(const GrRecord &record)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("INSERT INTO table_grad (`serial`, `datetime`, `maxDelta`, `coeffA`, "
                                 "`coeffB`, `coeffC`, `data`) VALUES (:serial, :datetime, :maxDelta, "
                                 ":coeffA, :coeffB, :coeffC, :data)"));
    query.bindValue(QStringLiteral(":serial"), QVariant::fromValue<quint64>(record.serial));
    // Milliseconds since the epoch, the unit in which readRecord() and readDates() turn the stamp
    // back into a date.
    query.bindValue(QStringLiteral(":datetime"),
                    QVariant::fromValue<qint64>(record.datetime.toMSecsSinceEpoch()));
    query.bindValue(QStringLiteral(":maxDelta"), record.maxDelta);
    query.bindValue(QStringLiteral(":coeffA"), record.coeffA);
    query.bindValue(QStringLiteral(":coeffB"), record.coeffB);
    query.bindValue(QStringLiteral(":coeffC"), record.coeffC);
    query.bindValue(QStringLiteral(":data"), record.data);
    return GradDatabase::exec(query);
}

// Compares neither the stamp nor maxDelta, so the same calibration saved again at another time
// counts as stored. *stored is cleared first, and the return value alone tells "not there" from
// "could not be read".
bool ModelDatabaseList::holdsRecord(const GrRecord &record, bool *stored)
{
    *stored = false;
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT count(*) FROM table_grad WHERE `serial` = :serial AND `coeffA` = "
                                 ":coeffA AND `coeffB` = :coeffB AND `coeffC` = :coeffC AND `data` = :data"));
    query.bindValue(QStringLiteral(":serial"), QVariant::fromValue<quint64>(record.serial));
    query.bindValue(QStringLiteral(":coeffA"), record.coeffA);
    query.bindValue(QStringLiteral(":coeffB"), record.coeffB);
    query.bindValue(QStringLiteral(":coeffC"), record.coeffC);
    query.bindValue(QStringLiteral(":data"), record.data);
    if (!GradDatabase::exec(query))
        return false;
    // count(*) yields one row even when nothing matches, so a missing row means the read failed.
    if (!query.next()) {
        GradDatabase::rowsRead(query); // tells why no count came
        return false;
    }
    *stored = query.value(0).toLongLong() > 0;
    return true;
}

// Finds columns by name, so the order in the SELECT does not matter.
bool ModelDatabaseList::readRecord(GrRecord &record, const QSqlQuery &query)
{
    const QSqlRecord columns = query.record();
    quint64 serial = 0, stamp = 0;
    // Both keys are read into locals before the record is touched, which keeps it unchanged when
    // either is refused.
    if (!keyOf(query, columns.indexOf(QStringLiteral("serial")), &serial) ||
        !keyOf(query, columns.indexOf(QStringLiteral("datetime")), &stamp))
        return false;
    record.serial = serial;
    record.datetime = QDateTime::fromMSecsSinceEpoch(qint64(stamp));
    record.maxDelta = realOf(query, columns.indexOf(QStringLiteral("maxDelta")));
    record.coeffA = realOf(query, columns.indexOf(QStringLiteral("coeffA")));
    record.coeffB = realOf(query, columns.indexOf(QStringLiteral("coeffB")));
    record.coeffC = realOf(query, columns.indexOf(QStringLiteral("coeffC")));
    record.data = query.value(columns.indexOf(QStringLiteral("data"))).toString();
    return true;
}

// Removes the serial's records of every date. Text that is no decimal number returns false without
// running a statement.
bool ModelDatabaseList::deleteSerial(const QString &serial)
{
    QVariant value;
    if (!serialValue(serial, &value))
        return false;
    QSqlQuery query;
    query.prepare(QStringLiteral("DELETE FROM table_grad WHERE `serial` = ?"));
    query.addBindValue(value);
    return GradDatabase::exec(query);
}

// dateIndex counts in the list left by the last readDates(), so that call must have been for the
// same serial. The list is not shortened here: after deleting entry 0, index 1 still means the old
// second entry until readDates() runs again.
bool ModelDatabaseList::deleteDate(const QString &serial, uchar dateIndex)
{
    QVariant value;
    if (dateIndex >= m_dateTimes.size() || !serialValue(serial, &value))
        return false;
    QSqlQuery query;
    query.prepare(QStringLiteral("DELETE FROM table_grad WHERE `serial` = ? AND `datetime` = ?"));
    query.addBindValue(value);
    query.addBindValue(m_dateTimes.at(dateIndex));
    return GradDatabase::exec(query);
}

int ModelDatabaseList::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : m_rows.size();
}

int ModelDatabaseList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant ModelDatabaseList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return m_rows.at(index.row()).serial;
    case Qt::CheckStateRole:
        return int(m_rows.at(index.row()).checked ? Qt::Checked : Qt::Unchecked);
    default:
        return QVariant();
    }
}

bool ModelDatabaseList::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return false;
    if (role != Qt::CheckStateRole)
        return HAbstractTableModel::setData(index, value, role);
    // toBool() takes any non-zero state as checked, so Qt::Checked (2) sets the flag and
    // Qt::Unchecked (0) clears it.
    m_rows[index.row()].checked = value.toBool();
    emit dataChanged(index, index);
    emit signalUpdateCheckstate();
    return true;
}

QVariant ModelDatabaseList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole)
        return orientation == Qt::Horizontal ? tr("Серийный №") : QString::number(section + 1);
    return HAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ModelDatabaseList::flags(const QModelIndex &index) const
{
    // Without this flag views would not let the user toggle the box, and setData() would get no
    // check state from them.
    return HAbstractTableModel::flags(index) | Qt::ItemIsUserCheckable;
}

// Compares text, and the rows hold serials as QString::number() writes them: a current serial
// given as "007" does not find row "7". The index is invalid too when the filter hides the current
// serial.
QModelIndex ModelDatabaseList::currentSerialIndex() const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).serial == m_currentSerial)
            return index(i, 0);
    return QModelIndex();
}

QStringList ModelDatabaseList::checkedSerials() const
{
    QStringList list;
    for (const SerialRow &row : m_rows)
        if (row.checked)
            list.append(row.serial);
    return list;
}

int ModelDatabaseList::checkedCount() const
{
    return checkedSerials().size();
}

int ModelDatabaseList::uncheckedCount() const
{
    return m_rows.size() - checkedCount();
}

void ModelDatabaseList::setAllChecked(bool on)
{
    for (SerialRow &row : m_rows)
        row.checked = on;
    // An empty list has no last row to name in dataChanged(); the check-state signal still goes
    // out so that counters can refresh.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows.size() - 1, 0));
    emit signalUpdateCheckstate();
}

void ModelDatabaseList::beginEndReset(bool begin)
{
    if (begin)
        beginResetModel();
    else
        endResetModel();
}

// Resets only the filter state; the rows stay as they are until the next readSerials().
void ModelDatabaseList::clearFilter()
{
    m_filterKind = FilterNone;
    m_filterNumber.clear();
    m_filter = GradFilter();
}

QString ModelDatabaseList::filterRefusedText()
{
    return tr("Фильтр не распознан: список показан без фильтра");
}

// Classifies the text as no filter, a number or an expression, then lets readSerials() apply it.
// False means the filter was refused; a failed read without a filter still returns true.
bool ModelDatabaseList::setFilter(const QString &text)
{
    QString filter = text.trimmed();
    if (filter == QStringLiteral("все сенсоры"))
        filter.clear();
    clearFilter();
    bool refused = false;
    if (!filter.isEmpty()) {
        bool isNumber = false;
        const quint64 number = filter.toULongLong(&isNumber, 10);
        if (isNumber) {
            m_filterKind = FilterNumber;
            // Rewritten from the number, so leading zeros go: "0012" searches for "12" and finds
            // serials such as 12, 312 and 1205.
            m_filterNumber = QString::number(number);
        } else {
            // Translated into a local, so a refused expression leaves nothing half-built in
            // m_filter.
            GradFilter translated;
            refused = !translateGradFilter(filter, &translated);
            if (!refused) {
                m_filterKind = FilterExpression;
                m_filter = translated;
            }
        }
    }
    // A filter the database refuses is refused like one the grammar refuses.
    const bool filtered = m_filterKind != FilterNone;
    // `filtered` had to be noted beforehand, because readSerials() drops the filter when it fails.
    // Without a filter there is nothing to refuse, so that failure does not lead to a second read.
    if (!refused && (readSerials() || !filtered))
        return true;
    // As the message says: every serial, without a filter.
    clearFilter();
    readSerials();
    emit signalFilterRefused();
    return false;
}

// Refills the rows under the current filter and carries the check marks over by serial. If the
// query or the reading fails, the old rows stay and the filter is dropped. The reset is closed and
// signalReadModel sent in either case.
bool ModelDatabaseList::readSerials()
{
    // Each checked serial is kept between semicolons, so only whole serials match: with 12 and 45
    // checked the text is ";12;45;", and a search for ";2;" finds nothing.
    QString noted = QStringLiteral(";");
    bool anyChecked = false;
    for (const SerialRow &row : qAsConst(m_rows))
        if (row.checked) {
            noted += row.serial + QLatin1Char(';');
            anyChecked = true;
        }
    beginResetModel();
    QSqlQuery query;
    // A serial has one row per record, hence DISTINCT. With an expression, one matching record is
    // enough to list the serial, and that need not be its newest one.
    QString sql = QStringLiteral("SELECT DISTINCT `serial` FROM table_grad");
    if (m_filterKind == FilterNumber) {
        query.prepare(sql + QStringLiteral(" WHERE instr(CAST(`serial` AS TEXT), ?) > 0"));
        query.addBindValue(m_filterNumber);
    } else if (m_filterKind == FilterExpression) {
        // The condition is joined in as SQL text while its values are bound by position, so
        // m_filter.values must keep the order of the placeholders.
        query.prepare(sql + QStringLiteral(" WHERE ") + m_filter.condition);
        for (const QVariant &v : qAsConst(m_filter.values))
            query.addBindValue(v);
    } else {
        query.prepare(sql);
    }
    bool ok = GradDatabase::exec(query);
    if (ok) {
        // A serial that is no whole number could never be opened: it is not listed.
        QList<SerialRow> rows;
        quint64 serial = 0;
        while (query.next()) {
            if (!keyOf(query, 0, &serial))
                continue;
            SerialRow row;
            row.serial = QString::number(serial);
            row.checked = anyChecked && noted.contains(QLatin1Char(';') + row.serial + QLatin1Char(';'));
            rows.append(row);
        }
        // next() returns false both at the end and on an error, so the collected rows replace
        // m_rows only after this check.
        ok = GradDatabase::rowsRead(query);
        if (ok)
            m_rows = rows;
    }
    if (!ok)
        clearFilter();
    // The reset ends before the signal, so receivers find a finished model with the new rows.
    endResetModel();
    emit signalReadModel();
    return ok;
}

// Makes the serial current and fills the date choice, newest first. An unknown serial still
// succeeds and leaves only the placeholder.
bool ModelDatabaseList::readDates(const QString &serial)
{
    m_currentSerial = serial;
    if (serial.isEmpty()) {
        m_dateItems = {EnumItem(QStringLiteral("-"), 0)};
        m_dateTimes.clear();
        m_dateChoice->setValue(0);
        return true;
    }
    QList<EnumItem> items;
    QList<qint64> times;
    QVariant value;
    if (serialValue(serial, &value)) {
        QSqlQuery query;
        query.prepare(
            QStringLiteral("SELECT `datetime` FROM table_grad WHERE `serial` = ? ORDER BY `datetime` DESC"));
        query.addBindValue(value);
        if (!GradDatabase::exec(query))
            return false;
        quint64 value = 0;
        // The size is tested first, so no row is fetched once the list is full; the oldest stamps
        // are the ones left out.
        while (items.size() < kMaxDates && query.next()) {
            // A skipped row uses up no index, since the index comes from items.size(). Entry i of
            // the items therefore matches entry i of the times.
            if (!keyOf(query, 0, &value))
                continue;
            const qint64 stamp = qint64(value);
            items.append(EnumItem(
                QStringLiteral("Дата и время записи: ") +
                    QDateTime::fromMSecsSinceEpoch(stamp).toString(QStringLiteral("yyyy.MM.dd hh:mm:ss")),
                uchar(items.size())));
            times.append(stamp);
        }
        if (!GradDatabase::rowsRead(query))
            return false;
    }
    if (items.isEmpty())
        items.append(EnumItem(QStringLiteral("-"), 0));
    // Both lists are replaced together and only after a complete read, then the choice returns to
    // entry 0, the newest record.
    m_dateItems = items;
    m_dateTimes = times;
    m_dateChoice->setValue(0);
    return true;
}

// Takes the serial and stamps left by readDates(). *out is written only on success.
bool ModelDatabaseList::selectedRecord(GrRecord *out)
{
    const int at = m_dateChoice->value();
    QVariant value;
    if (m_currentSerial.isEmpty() || at >= m_dateTimes.size() || !serialValue(m_currentSerial, &value))
        return false;
    QSqlQuery query;
    query.prepare(QLatin1String(kSelectAll) + QStringLiteral("WHERE `serial` = ? AND `datetime` = ?"));
    query.addBindValue(value);
    query.addBindValue(m_dateTimes.at(at));
    if (!GradDatabase::exec(query))
        return false;
    GrRecord record;
    while (query.next())
        if (readRecord(record, query)) {
            *out = record;
            return true;
        }
    GradDatabase::rowsRead(query);
    return false;
}

// With a null `out` this only tells whether a readable record exists. A serial that is no decimal
// number returns false without setting *failed, as no read was tried.
bool ModelDatabaseList::readLastRecord(const QString &serial, GrRecord *out, bool *failed)
{
    if (failed)
        *failed = false;
    QVariant value;
    if (!serialValue(serial, &value))
        return false;
    QSqlQuery query;
    // No LIMIT 1, because the first row may be unreadable: with stamps "abc", 2000 and 1000 the
    // text comes first and is skipped, and the record of 2000 is returned.
    query.prepare(QLatin1String(kSelectAll) + QStringLiteral("WHERE `serial` = ? ORDER BY `datetime` DESC"));
    query.addBindValue(value);
    if (!GradDatabase::exec(query)) {
        if (failed)
            *failed = true;
        return false;
    }
    // The newest row that reads as a record; text sorts above every number.
    GrRecord record;
    while (query.next())
        if (readRecord(record, query)) {
            if (out)
                *out = record;
            return true;
        }
    if (!GradDatabase::rowsRead(query) && failed)
        *failed = true;
    return false;
}

// On false, `out` still holds the records of the checked serials before the one that failed.
bool ModelDatabaseList::checkedRecords(QList<GrRecord> *out)
{
    out->clear();
    for (const QString &serial : checkedSerials()) {
        GrRecord record;
        if (!readLastRecord(serial, &record))
            return false;
        out->append(record);
    }
    return true;
}
