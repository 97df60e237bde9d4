#include "calibration/ModelDatabaseCalibList.h"

#include "calibration/FlukeHandler.h"
#include "calibration/GradDatabase.h"
#include "calibration/ModelDatabaseCalibDataTable.h"
#include "framework/Timing.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

namespace {

ModelDatabaseCalibList *s_instance = nullptr;

const QString kAllSerials = QStringLiteral("все номера");
constexpr int kMaxDates = 202;

void logError(const QSqlQuery &query)
{
    qDebug() << "ERROR" << query.lastError();
}

bool exec(QSqlQuery &query)
{
    if (query.exec())
        return true;
    logError(query);
    return false;
}

// A serial text as the value bound for it: the number when it is one, else the text,
// which then matches no integer serial.
QVariant serialValue(const QString &serial)
{
    bool ok = false;
    const qulonglong value = serial.toULongLong(&ok, 10);
    return ok ? QVariant(value) : QVariant(serial);
}

QVariant realValue(double x)
{
    return std::isnan(x) ? QVariant(QVariant::Double) : QVariant(x);
}

// The local time of a stored stamp. Converting asks the C library for the time zone each time;
// the records of one date share a stamp, so the last conversion is kept.
QDateTime localDateTime(qint64 stamp)
{
    thread_local qint64 s_stamp = 0;
    thread_local QDateTime s_local;
    if (!s_local.isValid() || stamp != s_stamp) {
        s_local = QDateTime::fromMSecsSinceEpoch(stamp);
        s_stamp = stamp;
    }
    return s_local;
}

// The text of a stamp in the date list, kept per stamp: a serial's dates are listed again and again.
QString dateItemText(qint64 stamp)
{
    thread_local QHash<qint64, QString> s_texts;
    const auto found = s_texts.constFind(stamp);
    if (found != s_texts.constEnd())
        return *found;
    if (s_texts.size() >= 4096)
        s_texts.clear();
    const QString text =
        QStringLiteral("Дата записи: ") + localDateTime(stamp).date().toString(QStringLiteral("yyyy.MM.dd"));
    s_texts.insert(stamp, text);
    return text;
}

// Where the columns of a record are in a query's rows, looked up once per query.
struct CalibColumns {
    explicit CalibColumns(const QSqlRecord &rec)
        : serial(rec.indexOf(QStringLiteral("serial"))), datetime(rec.indexOf(QStringLiteral("datetime"))),
          device(rec.indexOf(QStringLiteral("device"))), signal(rec.indexOf(QStringLiteral("signal"))),
          type(rec.indexOf(QStringLiteral("type"))), index(rec.indexOf(QStringLiteral("index"))),
          coeff(rec.indexOf(QStringLiteral("coeff"))), tmperature(rec.indexOf(QStringLiteral("tmperature"))),
          valMeas(rec.indexOf(QStringLiteral("valMeas"))), valEtal(rec.indexOf(QStringLiteral("valEtal"))),
          valLo(rec.indexOf(QStringLiteral("valLo"))), valHi(rec.indexOf(QStringLiteral("valHi"))),
          valShift(rec.indexOf(QStringLiteral("valShift"))), shiftLo(rec.indexOf(QStringLiteral("shiftLo"))),
          shiftHi(rec.indexOf(QStringLiteral("shiftHi"))), info(rec.indexOf(QStringLiteral("info")))
    {
    }

    static QVariant value(const QSqlQuery &query, int column)
    {
        return column < 0 ? QVariant() : query.value(column);
    }

    static double real(const QSqlQuery &query, int column)
    {
        const QVariant v = value(query, column);
        return v.isNull() ? std::nan("") : v.toDouble();
    }

    void read(CalibRecord &r, const QSqlQuery &query) const
    {
        r.serial = uint(value(query, serial).toULongLong());
        r.datetime = localDateTime(qint64(value(query, datetime).toULongLong()));
        r.device = uchar(value(query, device).toUInt());
        r.signal = uchar(value(query, signal).toUInt());
        r.type = uchar(value(query, type).toUInt());
        r.index = uchar(value(query, index).toUInt());
        // A value the run never had is stored as NULL and stays "no value" here.
        r.coeff = real(query, coeff);
        r.tmperature = real(query, tmperature);
        r.valMeas = real(query, valMeas);
        r.valEtal = real(query, valEtal);
        r.valLo = real(query, valLo);
        r.valHi = real(query, valHi);
        r.valShift = real(query, valShift);
        r.shiftLo = real(query, shiftLo);
        r.shiftHi = real(query, shiftHi);
        r.info = value(query, info).toString();
    }

    int serial, datetime, device, signal, type, index, coeff, tmperature, valMeas, valEtal, valLo, valHi,
        valShift, shiftLo, shiftHi, info;
};

} // namespace

void ModelDatabaseCalibList::create(QObject *parent)
{
    if (s_instance)
        return;
    s_instance = new ModelDatabaseCalibList(parent);
    connect(s_instance, &ModelDatabaseCalibList::signalSendWriteRequrest, s_instance,
            &ModelDatabaseCalibList::onWriteDataRequest, Qt::BlockingQueuedConnection);
    FlukeHandler::setRecordStore(s_instance);
}

ModelDatabaseCalibList *ModelDatabaseCalibList::instance()
{
    return s_instance;
}

ModelDatabaseCalibList::ModelDatabaseCalibList(QObject *parent) : HAbstractTableModel(parent)
{
    m_dateItems.append(EnumItem(QStringLiteral("-"), 0));
    m_dateChoice = new ParameterEnum(tr("Дата"), &m_dateItems, HParameter::FlagOwnName);
    setCellSize(QString(), 10, 10);
    m_completerWords.append(kAllSerials);
    m_filterPresets.append(kAllSerials);
    if (!openDatabase())
        qDebug() << "INIT DB ERROR!";
}

ModelDatabaseCalibList::~ModelDatabaseCalibList()
{
    if (FlukeHandler::recordStore() == this)
        FlukeHandler::setRecordStore(nullptr);
    if (s_instance == this)
        s_instance = nullptr;
    delete m_dateChoice;
}

int ModelDatabaseCalibList::rowCount(const QModelIndex &) const
{
    return m_serials.size();
}

int ModelDatabaseCalibList::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant ModelDatabaseCalibList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_serials.size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_serials.at(index.row());
    if (role == Qt::SizeHintRole)
        return m_sizeHint;
    return QVariant();
}

QVariant ModelDatabaseCalibList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole)
        return orientation == Qt::Horizontal ? QVariant(tr("Серийный №"))
                                             : QVariant(QString::number(section + 1));
    return HAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ModelDatabaseCalibList::flags(const QModelIndex &index) const
{
    return QAbstractTableModel::flags(index) & (Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

QModelIndex ModelDatabaseCalibList::currentSerialIndex() const
{
    const int row = m_serials.indexOf(m_currentSerial);
    return row < 0 ? QModelIndex() : index(row, 0);
}

void ModelDatabaseCalibList::beginEndReset(bool begin)
{
    if (begin)
        beginResetModel();
    else
        endResetModel();
}

bool ModelDatabaseCalibList::openDatabase()
{
    GradDatabase::open();
    QSqlQuery query;
    query.prepare(QStringLiteral("CREATE TABLE IF NOT EXISTS table_calib ("
                                 "`serial` INTEGER unsigned, `datetime` INTEGER unsigned, "
                                 "`device` INTEGER unsigned, `signal` INTEGER unsigned, "
                                 "`type` INTEGER unsigned, `index` INTEGER unsigned, "
                                 "`coeff` REAL DEFAULT NULL, `tmperature` REAL DEFAULT NULL, "
                                 "`valMeas` REAL DEFAULT NULL, `valEtal` REAL DEFAULT NULL, "
                                 "`valLo` REAL DEFAULT NULL, `valHi` REAL DEFAULT NULL, "
                                 "`valShift` REAL DEFAULT NULL, `shiftLo` REAL DEFAULT NULL, "
                                 "`shiftHi` REAL DEFAULT NULL, `info` TEXT, "
                                 "PRIMARY KEY (`serial`, `datetime`, `device`, `signal`, `type`))"));
    return exec(query);
}

bool ModelDatabaseCalibList::writeRecord(const CalibRecord &r)
{
    QSqlQuery query;
    query.prepare(QStringLiteral(
        "INSERT OR REPLACE INTO table_calib (`serial`, `datetime`, `device`, `signal`, `type`, `index`, "
        "`coeff`, `tmperature`, `valMeas`, `valEtal`, `valLo`, `valHi`, `valShift`, `shiftLo`, `shiftHi`, "
        "`info`) VALUES (:serial, :datetime, :device, :signal, :type, :index, :coeff, :tmperature, "
        ":valMeas, :valEtal, :valLo, :valHi, :valShift, :shiftLo, :shiftHi, :info)"));
    query.bindValue(QStringLiteral(":serial"), quint32(r.serial));
    query.bindValue(QStringLiteral(":datetime"), qint64(r.datetime.toMSecsSinceEpoch()));
    query.bindValue(QStringLiteral(":device"), int(r.device));
    query.bindValue(QStringLiteral(":signal"), int(r.signal));
    query.bindValue(QStringLiteral(":type"), int(r.type));
    query.bindValue(QStringLiteral(":index"), int(r.index));
    query.bindValue(QStringLiteral(":coeff"), realValue(r.coeff));
    query.bindValue(QStringLiteral(":tmperature"), realValue(r.tmperature));
    query.bindValue(QStringLiteral(":valMeas"), realValue(r.valMeas));
    query.bindValue(QStringLiteral(":valEtal"), realValue(r.valEtal));
    query.bindValue(QStringLiteral(":valLo"), realValue(r.valLo));
    query.bindValue(QStringLiteral(":valHi"), realValue(r.valHi));
    query.bindValue(QStringLiteral(":valShift"), realValue(r.valShift));
    query.bindValue(QStringLiteral(":shiftLo"), realValue(r.shiftLo));
    query.bindValue(QStringLiteral(":shiftHi"), realValue(r.shiftHi));
    query.bindValue(QStringLiteral(":info"), r.info.isNull() ? QString(QLatin1String("")) : r.info);
    return exec(query);
}

void ModelDatabaseCalibList::readRecord(CalibRecord &r, const QSqlQuery &query)
{
    CalibColumns(query.record()).read(r, query);
}

bool ModelDatabaseCalibList::readSerials()
{
    beginResetModel();
    QSqlQuery query;
    query.setForwardOnly(true);
    if (m_filter.isEmpty()) {
        query.prepare(QStringLiteral("SELECT DISTINCT `serial` FROM table_calib"));
    } else {
        query.prepare(QStringLiteral(
            "SELECT DISTINCT `serial` FROM table_calib WHERE instr(CAST(`serial` AS TEXT), :filter) > 0"));
        query.bindValue(QStringLiteral(":filter"), m_filter);
    }
    const bool ok = exec(query);
    if (ok) {
        QStringList serials;
        while (query.next())
            serials.append(QString::number(query.value(0).toULongLong()));
        m_serials = serials;
    } else {
        m_filter.clear();
    }
    endResetModel();
    emit signalReadModel();
    return ok;
}

void ModelDatabaseCalibList::setFilter(const QString &text)
{
    m_filter = text == kAllSerials ? QString() : text;
    readSerials();
}

void ModelDatabaseCalibList::setDates(const QList<EnumItem> &items, const QList<qint64> &stamps)
{
    replaceEnumList(&m_dateItems, items);
    m_dateTimes = stamps;
    m_dateChoice->setValue(0);
}

bool ModelDatabaseCalibList::readDates(const QString &serial)
{
    m_currentSerial = serial;
    const QList<EnumItem> none{EnumItem(QStringLiteral("-"), 0)};
    if (serial.isEmpty()) {
        setDates(none, QList<qint64>());
        return true;
    }
    QSqlQuery query;
    query.setForwardOnly(true);
    query.prepare(QStringLiteral(
        "SELECT `datetime` FROM table_calib WHERE `serial` = :serial ORDER BY `datetime` DESC"));
    query.bindValue(QStringLiteral(":serial"), serialValue(serial));
    if (!exec(query)) {
        // The previous serial's dates must not stay behind the new serial: a delete by
        // date would reach the wrong rows.
        setDates(none, QList<qint64>());
        return false;
    }
    QList<EnumItem> items;
    QList<qint64> stamps;
    while (query.next() && items.size() < kMaxDates) {
        const qint64 stamp = qint64(query.value(0).toULongLong());
        if (stamps.contains(stamp))
            continue;
        items.append(EnumItem(dateItemText(stamp), uchar(items.size())));
        stamps.append(stamp);
    }
    if (items.isEmpty())
        items = none;
    setDates(items, stamps);
    return true;
}

bool ModelDatabaseCalibList::loadSelectedRecords()
{
    ModelDatabaseCalibDataTable *table = ModelDatabaseCalibDataTable::instance();
    const int position = m_dateChoice->value();
    if (m_currentSerial.isEmpty() || position >= m_dateTimes.size()) {
        if (table)
            table->setLoaded(false);
        return false;
    }
    QSqlQuery query;
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("SELECT * FROM table_calib WHERE `serial` = :serial AND `datetime` = :datetime"));
    query.bindValue(QStringLiteral(":serial"), serialValue(m_currentSerial));
    query.bindValue(QStringLiteral(":datetime"), m_dateTimes.at(position));
    if (!exec(query)) {
        if (table)
            table->setLoaded(false);
        return false;
    }
    if (table)
        table->clearLoaded();
    bool any = false;
    const CalibColumns columns(query.record());
    while (query.next()) {
        CalibRecord record;
        columns.read(record, query);
        if (table)
            table->loadRecord(record);
        any = true;
    }
    if (table) {
        emit table->signalLoadFinish();
        if (!any)
            table->setLoaded(false);
    }
    return any;
}

bool ModelDatabaseCalibList::readLastRecord(const QString &serial, CalibRecord *out)
{
    QSqlQuery query;
    query.setForwardOnly(true);
    query.prepare(QStringLiteral(
        "SELECT * FROM table_calib WHERE `serial` = :serial ORDER BY `datetime` DESC LIMIT 1"));
    query.bindValue(QStringLiteral(":serial"), serialValue(serial));
    if (!exec(query) || !query.next())
        return false;
    if (out)
        readRecord(*out, query);
    return true;
}

bool ModelDatabaseCalibList::deleteSerial(const QString &serial)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("DELETE FROM table_calib WHERE `serial` = :serial"));
    query.bindValue(QStringLiteral(":serial"), serialValue(serial));
    return exec(query);
}

bool ModelDatabaseCalibList::deleteDate(const QString &serial, uchar dateIndex)
{
    if (dateIndex >= m_dateTimes.size())
        return false;
    QSqlQuery query;
    query.prepare(
        QStringLiteral("DELETE FROM table_calib WHERE `serial` = :serial AND `datetime` = :datetime"));
    query.bindValue(QStringLiteral(":serial"), serialValue(serial));
    query.bindValue(QStringLiteral(":datetime"), m_dateTimes.at(dateIndex));
    return exec(query);
}

bool ModelDatabaseCalibList::hasSerial(quint64 serial, bool *ok)
{
    QSqlQuery query;
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT 1 FROM table_calib WHERE `serial` = :serial LIMIT 1"));
    query.bindValue(QStringLiteral(":serial"), qulonglong(serial));
    const bool ran = exec(query);
    if (ok)
        *ok = ran;
    return ran && query.next();
}

bool ModelDatabaseCalibList::enqueueRecord(const CalibRecord &record)
{
    if (!m_queueMutex.tryLock(Timing::ms(1000)))
        return false;
    m_queue.append(record);
    m_queueMutex.unlock();
    return true;
}

bool ModelDatabaseCalibList::writeRecords()
{
    if (QThread::currentThread() == thread())
        return onWriteDataRequest();
    // The same blocking hand-over as signalSendWriteRequrest, as a call.
    bool result = false;
    QMetaObject::invokeMethod(
        this, [this] { return onWriteDataRequest(); }, Qt::BlockingQueuedConnection, &result);
    return result;
}

int ModelDatabaseCalibList::queuedCount()
{
    QMutexLocker locker(&m_queueMutex);
    return m_queue.size();
}

bool ModelDatabaseCalibList::onWriteDataRequest()
{
    if (!m_queueMutex.tryLock(Timing::ms(5000)))
        return false;
    // A record whose write fails stays queued for the next request.
    QList<CalibRecord> failed;
    for (const CalibRecord &record : qAsConst(m_queue))
        if (!writeRecord(record))
            failed.append(record);
    m_queue = failed;
    m_queueMutex.unlock();
    return failed.isEmpty();
}
