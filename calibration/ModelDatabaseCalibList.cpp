#include "calibration/ModelDatabaseCalibList.h"

#include "calibration/FlukeHandler.h"
#include "calibration/GradDatabase.h"
#include "calibration/ModelDatabaseCalibDataTable.h"
#include "calibration/PendingCalibRecords.h"
#include "calibration/RecordsProgress.h"
#include "framework/MainWindowHooks.h"
#include "framework/Timing.h"
#include "framework/UserMessage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

ModelDatabaseCalibList *s_instance = nullptr;

const QString kAllSerials = QStringLiteral("все номера");
constexpr int kMaxDates = 202;
// How often records a held file kept from the database are tried again.
constexpr int kRetryMs = 5000;
// How long a write the user waits for waits for the pending file's lock: its holders hold it for
// one merge and write. Closing waits longer: the records must reach the file.
constexpr int kLockWaitMs = 2000;
constexpr int kClosingLockWaitMs = 5000;
// A start that joins a large file waits this long at most for the window to show.
constexpr int kShowWaitMs = 5000;
constexpr int kShowPollMs = 50;

using PendingCalibRecords::Key;
using PendingCalibRecords::keyOf;

bool sameRecords(const QList<CalibRecord> &a, const QList<CalibRecord> &b)
{
    if (a.isSharedWith(b))
        return true;
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (!PendingCalibRecords::sameRecord(a.at(i), b.at(i)))
            return false;
    return true;
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

bool exec(QSqlQuery &query)
{
    return GradDatabase::exec(query);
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
// the records of one date share a stamp and a serial's dates are opened again and again, so the
// conversions are kept, a bounded number of them.
QDateTime localDateTime(qint64 stamp)
{
    constexpr int kKept = 1024;
    thread_local QHash<qint64, QDateTime> s_local;
    const auto found = s_local.constFind(stamp);
    if (found != s_local.constEnd())
        return *found;
    if (s_local.size() >= kKept)
        s_local.clear();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(stamp);
    s_local.insert(stamp, local);
    return local;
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
        return GradDatabase::realValue(value(query, column));
    }

    static bool whole(const QSqlQuery &query, int column, quint64 max, quint64 *out)
    {
        return GradDatabase::wholeValue(value(query, column), max, out);
    }

    // False, leaving `r` as it was, when a key column holds no whole number in range
    // (NULL, text, a fraction): such a row names no range of any calibrator.
    bool read(CalibRecord &r, const QSqlQuery &query) const
    {
        quint64 keys[6];
        if (!whole(query, serial, std::numeric_limits<quint32>::max(), &keys[0]) ||
            !whole(query, datetime, quint64(std::numeric_limits<qint64>::max()), &keys[1]) ||
            !whole(query, device, 255, &keys[2]) || !whole(query, signal, 255, &keys[3]) ||
            !whole(query, type, 255, &keys[4]) || !whole(query, index, 255, &keys[5]))
            return false;
        r.serial = uint(keys[0]);
        r.datetime = localDateTime(qint64(keys[1]));
        r.device = uchar(keys[2]);
        r.signal = uchar(keys[3]);
        r.type = uchar(keys[4]);
        r.index = uchar(keys[5]);
        // A value the run never had is stored as NULL, and text is no number: both stay
        // "no value" here.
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
        return true;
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

ModelDatabaseCalibList::ModelDatabaseCalibList(QObject *parent)
    : HAbstractTableModel(parent), m_own(new PendingCalibRecords::OwnFile)
{
    m_dateItems.append(EnumItem(QStringLiteral("-"), 0));
    m_dateChoice = new ParameterEnum(tr("Дата"), &m_dateItems, HParameter::FlagOwnName);
    setCellSize(QString(), 10, 10);
    m_completerWords.append(kAllSerials);
    m_filterPresets.append(kAllSerials);
    if (!openDatabase())
        qDebug() << "INIT DB ERROR!";
    m_retry = new QTimer(this);
    m_retry->setInterval(Timing::ms(kRetryMs));
    connect(m_retry, &QTimer::timeout, this, &ModelDatabaseCalibList::retryQueued);

    // A large file takes a while: it is joined once the window shows, where the user sees what
    // takes the time. Anything that needs the queue before then joins it first.
    if (MainWindowHooks::window() &&
        QFileInfo(PendingCalibRecords::filePath()).size() >= RecordsProgress::kToldFromBytes) {
        m_startDue = true;
        m_showWait.start();
        QTimer::singleShot(0, this, &ModelDatabaseCalibList::joinWhenShown);
        return;
    }
    joinAtStart();
}

void ModelDatabaseCalibList::joinWhenShown()
{
    if (!m_startDue)
        return;
    if (!RecordsProgress::windowShown() && MainWindowHooks::window() &&
        m_showWait.elapsed() < Timing::ms(kShowWaitMs)) {
        QTimer::singleShot(Timing::ms(kShowPollMs), this, &ModelDatabaseCalibList::joinWhenShown);
        return;
    }
    joinAtStart();
    // What the pages read meanwhile lacked the records just written.
    readSerials();
}

void ModelDatabaseCalibList::joinAtStart()
{
    m_startDue = false;
    const bool large = QFileInfo(PendingCalibRecords::filePath()).size() >= RecordsProgress::kToldFromBytes;
    RecordsProgress progress(large);
    m_progress = &progress;
    // The records an earlier run (or another program on this folder) could not write go first.
    QString told;
    {
        PendingCalibRecords::Lock lock(Timing::ms(kLockWaitMs));
        if (lock.held())
            told = joinPending();
        else if (lock.busy())
            m_fileDue = QFileInfo::exists(PendingCalibRecords::filePath());
        else
            told = readUnlocked(lock.reason());
    }
    // Records of programs that could keep them only in files of their own.
    adoptOrphans();
    // Told with the lock free: the box runs the event loop, and other programs wait for the file.
    if (!told.isEmpty())
        UserMessage::post(told);
    if (!m_queue.isEmpty() || m_fileDue)
        retryQueued();
    m_progress = nullptr;
}

void ModelDatabaseCalibList::runAside(const std::function<void()> &work)
{
    if (m_progress)
        m_progress->runAside(work);
    else
        work();
}

QString ModelDatabaseCalibList::joinPending()
{
    if (!m_pendingBlocked.isEmpty())
        return QString();
    // A file as this program last left it holds the records it knows (m_kept): nothing to join.
    PendingCalibRecords::Loaded file;
    const QByteArray known = m_fileDigest;
    const QString path = PendingCalibRecords::filePath();
    if (m_progress && QFileInfo::exists(path))
        m_progress->stage(tr("Чтение записей калибровки..."));
    runAside([&file, known, path] { file = PendingCalibRecords::load(true, known, path); });
    if (file.unchanged)
        return QString();
    m_fileDigest = file.digest;
    mergeFile(file.records);
    // A file moved aside holds nothing here any more.
    const bool stays = file.aside.isEmpty() || !file.asideError.isEmpty();
    m_kept = stays ? file.records : QList<CalibRecord>();
    if (!file.asideError.isEmpty()) {
        m_pendingBlocked =
            tr("файл %1 не читается и не переименован").arg(nativePath(PendingCalibRecords::filePath()));
        // Read again at every start: what the database holds already (perhaps newer, perhaps
        // deleted by the user) is not written over.
        for (const CalibRecord &r : file.records)
            m_onlyIfMissing.insert(keyOf(r));
    }
    return file.error.isEmpty() ? QString() : unreadText(file, m_queue.size());
}

// One pass over the file and one over the queue.
void ModelDatabaseCalibList::mergeFile(const QList<CalibRecord> &file)
{
    QHash<Key, int> mine;
    mine.reserve(m_queue.size());
    for (int i = 0; i < m_queue.size(); ++i)
        mine.insert(keyOf(m_queue.at(i)), i);
    auto index = [](const QList<CalibRecord> &list) {
        QMultiHash<Key, int> at;
        at.reserve(list.size());
        for (int i = 0; i < list.size(); ++i)
            at.insert(keyOf(list.at(i)), i);
        return at;
    };
    const QMultiHash<Key, int> kept = index(m_kept);
    const QMultiHash<Key, int> written = index(m_written);
    auto holds = [](const QMultiHash<Key, int> &at, const QList<CalibRecord> &list, const Key &k,
                    const CalibRecord &r) {
        for (auto it = at.constFind(k); it != at.constEnd() && it.key() == k; ++it)
            if (PendingCalibRecords::sameRecord(list.at(it.value()), r))
                return true;
        return false;
    };
    QList<CalibRecord> joined;
    joined.reserve(file.size() + m_queue.size());
    QHash<Key, int> joinedAt;
    joinedAt.reserve(file.size() + m_queue.size());
    auto put = [&](const Key &k, const CalibRecord &r) {
        const auto at = joinedAt.find(k);
        if (at != joinedAt.end() && *at >= 0) {
            joined[*at] = r;
        } else if (at != joinedAt.end()) {
            *at = joined.size();
            joined.append(r);
        } else {
            joinedAt.insert(k, joined.size());
            joined.append(r);
        }
    };
    // The file's order first, so that programs sharing it come to the same list and leave it alone.
    for (const CalibRecord &f : file) {
        const Key k = keyOf(f);
        // This program's own record of that row replaces it unless the file had it already.
        const int i = mine.value(k, -1);
        if (i >= 0 && !holds(kept, m_kept, k, m_queue.at(i)))
            put(k, m_queue.at(i));
        else if (!holds(written, m_written, k, f)) // written already by this program
            put(k, f);
        else
            joinedAt.insert(k, -1);
    }
    for (const CalibRecord &r : qAsConst(m_queue)) {
        const Key k = keyOf(r);
        // One the file held and holds no more was written into the database by another program.
        if (!joinedAt.contains(k) && !holds(kept, m_kept, k, r))
            put(k, r);
    }
    m_queue = joined;
}

QString ModelDatabaseCalibList::readUnlocked(const QString &reason)
{
    const QString path = nativePath(PendingCalibRecords::filePath());
    m_pendingBlocked = tr("файл %1 не удаётся заблокировать: %2").arg(path, reason);
    const PendingCalibRecords::Loaded file = PendingCalibRecords::load(false);
    if (file.records.isEmpty() && file.error.isEmpty())
        return QString();
    mergeFile(file.records);
    for (const CalibRecord &r : file.records)
        m_onlyIfMissing.insert(keyOf(r));
    QString text = tr("Файл %1 с записями калибровки, ещё не записанными в базу данных, не удаётся "
                      "заблокировать (%2): программа его не изменяет. ")
                       .arg(path, reason);
    if (!file.error.isEmpty())
        text += tr("Не все записи в нём читаются (%1). ").arg(file.error);
    // Promised only when the database takes writes.
    const QString unwritable = GradDatabase::writableReason();
    if (unwritable.isEmpty())
        text += tr("Записи из него, которых нет в базе данных, записываются в неё при каждом запуске "
                   "программы. ");
    else
        text += tr("Записать их в базу данных %1 нельзя (%2): они остаются только в этом файле. ")
                    .arg(nativePath(GradDatabase::filePath()), unwritable);
    return text + tr("Записей, ожидающих записи в базу данных: %1.").arg(m_queue.size());
}

QString ModelDatabaseCalibList::unreadText(const PendingCalibRecords::Loaded &file, int waiting)
{
    const QString path = nativePath(PendingCalibRecords::filePath());
    QString text = tr("Файл %1 с записями калибровки, ещё не записанными в базу данных, не читается (%2). ")
                       .arg(path, file.error);
    if (file.asideError.isEmpty())
        text += tr("Он переименован в %1: записи, которые не удалось прочитать, сохранены там.")
                    .arg(nativePath(file.aside));
    else
        text += tr("Переименовать его в %1 не удалось (%2): он оставлен как есть, и новые записи в него "
                   "не сохраняются; прочитанные записи из него, которых нет в базе данных, записываются "
                   "в неё при каждом запуске программы.")
                    .arg(nativePath(file.aside), file.asideError);
    return text + tr(" Записей, ожидающих записи в базу данных: %1.").arg(waiting);
}

void ModelDatabaseCalibList::adoptOrphans()
{
    const QList<PendingCalibRecords::OwnFile *> found = PendingCalibRecords::OwnFile::orphans();
    if (found.isEmpty())
        return;
    QSet<Key> queued;
    queued.reserve(m_queue.size());
    for (const CalibRecord &r : qAsConst(m_queue))
        queued.insert(keyOf(r));
    for (PendingCalibRecords::OwnFile *orphan : found) {
        std::unique_ptr<PendingCalibRecords::OwnFile> held(orphan);
        if (m_unreadOwn.contains(orphan->path()))
            continue;
        const PendingCalibRecords::Loaded file =
            PendingCalibRecords::load(false, QByteArray(), orphan->path());
        if (!file.error.isEmpty()) {
            // Left as it is, with every record it holds, and told once.
            m_unreadOwn.insert(orphan->path());
            UserMessage::post(
                tr("Файл %1 с записями калибровки, ещё не записанными в базу данных, не читается "
                   "(%2): программа его не изменяет.")
                    .arg(nativePath(orphan->path()), file.error));
            continue;
        }
        // A record this program has of the same range is the later one.
        for (const CalibRecord &r : file.records) {
            const Key k = keyOf(r);
            if (queued.contains(k))
                continue;
            queued.insert(k);
            m_onlyIfMissing.remove(k);
            m_queue.append(r);
        }
        m_adopted.push_back(std::move(held));
    }
}

void ModelDatabaseCalibList::releaseAdopted()
{
    for (auto &orphan : m_adopted)
        orphan->remove();
    m_adopted.clear();
}

ModelDatabaseCalibList::~ModelDatabaseCalibList()
{
    // Queued records no write has met yet are kept as well.
    takeHandedOver();
    if (!m_queue.isEmpty() || m_fileDue) {
        PendingCalibRecords::Lock lock(Timing::ms(kClosingLockWaitMs));
        if (lock.held())
            joinPending();
        keepQueue(lock);
    }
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
    return GradDatabase::createTable(
        QStringLiteral("CREATE TABLE IF NOT EXISTS table_calib ("
                       "`serial` INTEGER unsigned, `datetime` INTEGER unsigned, "
                       "`device` INTEGER unsigned, `signal` INTEGER unsigned, "
                       "`type` INTEGER unsigned, `index` INTEGER unsigned, "
                       "`coeff` REAL DEFAULT NULL, `tmperature` REAL DEFAULT NULL, "
                       "`valMeas` REAL DEFAULT NULL, `valEtal` REAL DEFAULT NULL, "
                       "`valLo` REAL DEFAULT NULL, `valHi` REAL DEFAULT NULL, "
                       "`valShift` REAL DEFAULT NULL, `shiftLo` REAL DEFAULT NULL, "
                       "`shiftHi` REAL DEFAULT NULL, `info` TEXT, "
                       "PRIMARY KEY (`serial`, `datetime`, `device`, `signal`, `type`))"));
}

bool ModelDatabaseCalibList::writeRecord(const CalibRecord &r)
{
    return writeRow(r, true);
}

bool ModelDatabaseCalibList::writeRow(const CalibRecord &r, bool replace)
{
    QSqlQuery query;
    query.prepare(
        QStringLiteral("INSERT OR ") + (replace ? QStringLiteral("REPLACE") : QStringLiteral("IGNORE")) +
        QStringLiteral(
            " INTO table_calib (`serial`, `datetime`, `device`, `signal`, `type`, `index`, "
            "`coeff`, `tmperature`, `valMeas`, `valEtal`, `valLo`, `valHi`, `valShift`, `shiftLo`, "
            "`shiftHi`, "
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

bool ModelDatabaseCalibList::readRecord(CalibRecord &r, const QSqlQuery &query)
{
    return CalibColumns(query.record()).read(r, query);
}

bool ModelDatabaseCalibList::readSerials()
{
    writeWaiting();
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
    bool ok = exec(query);
    if (ok) {
        // A serial that is no whole number could never be opened: it is not listed.
        QStringList serials;
        quint64 serial = 0;
        while (query.next())
            if (GradDatabase::wholeValue(query.value(0), std::numeric_limits<quint32>::max(), &serial))
                serials.append(QString::number(serial));
        ok = GradDatabase::rowsRead(query);
        if (ok)
            m_serials = serials;
    }
    if (!ok) {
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
    writeWaiting();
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
    quint64 value = 0;
    while (items.size() < kMaxDates && query.next()) {
        // A stamp that is no whole number names no date that could be opened.
        if (!GradDatabase::wholeValue(query.value(0), quint64(std::numeric_limits<qint64>::max()), &value))
            continue;
        const qint64 stamp = qint64(value);
        if (stamps.contains(stamp))
            continue;
        items.append(EnumItem(dateItemText(stamp), uchar(items.size())));
        stamps.append(stamp);
    }
    if (!GradDatabase::rowsRead(query)) {
        setDates(none, QList<qint64>());
        return false;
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
    QVector<CalibRecord> records;
    const CalibColumns columns(query.record());
    while (query.next()) {
        CalibRecord record;
        if (columns.read(record, query))
            records.append(record);
    }
    const bool any = GradDatabase::rowsRead(query) && !records.isEmpty();
    if (table) {
        table->loadRecords(records);
        emit table->signalLoadFinish();
        if (!any)
            table->setLoaded(false);
    }
    return any;
}

bool ModelDatabaseCalibList::readLastRecord(const QString &serial, CalibRecord *out)
{
    writeWaiting();
    QSqlQuery query;
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("SELECT * FROM table_calib WHERE `serial` = :serial ORDER BY `datetime` DESC"));
    query.bindValue(QStringLiteral(":serial"), serialValue(serial));
    if (!exec(query))
        return false;
    // The newest row that reads as a record; text sorts above every number.
    const CalibColumns columns(query.record());
    CalibRecord record;
    while (query.next()) {
        if (columns.read(record, query)) {
            if (out)
                *out = record;
            return true;
        }
    }
    GradDatabase::rowsRead(query);
    return false;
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
    if (s_instance)
        s_instance->writeWaiting();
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
    CalibRecord copy = record;
    // Converted once: the queue compares stamps again and again.
    copy.datetime = copy.datetime.toUTC();
    QMutexLocker locker(&m_queueMutex);
    m_handedOver.append(copy);
    return true;
}

void ModelDatabaseCalibList::takeHandedOver()
{
    if (m_startDue)
        joinAtStart();
    QList<CalibRecord> taken;
    {
        QMutexLocker locker(&m_queueMutex);
        taken.swap(m_handedOver);
    }
    if (taken.isEmpty())
        return;
    QHash<Key, int> at;
    at.reserve(m_queue.size() + taken.size());
    for (int i = 0; i < m_queue.size(); ++i)
        at.insert(keyOf(m_queue.at(i)), i);
    for (const CalibRecord &r : qAsConst(taken)) {
        const Key k = keyOf(r);
        m_onlyIfMissing.remove(k);
        // The database would keep the later of two rows of one key: so does the queue.
        const auto same = at.constFind(k);
        if (same != at.constEnd()) {
            m_queue[*same] = r;
        } else {
            at.insert(k, m_queue.size());
            m_queue.append(r);
        }
    }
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
    takeHandedOver();
    return m_queue.size();
}

bool ModelDatabaseCalibList::onWriteDataRequest()
{
    return flush(Timing::ms(kLockWaitMs));
}

bool ModelDatabaseCalibList::flush(int lockWaitMs)
{
    // Nothing here runs an event loop; a write begun from one (a box opened meanwhile) waits for the
    // next.
    if (m_writing)
        return false;
    m_writing = true;
    m_retry->stop();
    takeHandedOver();
    // Many records take a while: the user is told what goes on.
    std::unique_ptr<RecordsProgress> progress;
    if (!m_progress) {
        progress = std::make_unique<RecordsProgress>(m_queue.size() >= RecordsProgress::kToldFromRecords ||
                                                     QFileInfo(PendingCalibRecords::filePath()).size() >=
                                                         RecordsProgress::kToldFromBytes);
        m_progress = progress.get();
    }
    QString unread;
    bool busy = false;
    {
        // Records of other programs on this folder waiting in the file are written as well; the file
        // is held until it holds what is left, so that none of them is written over. A lock held
        // elsewhere delays only the file: the records go to the database all the same.
        PendingCalibRecords::Lock lock(lockWaitMs);
        if (lock.held())
            unread = joinPending();
        adoptOrphans();
        // A record whose write fails stays queued for the next request. A file another
        // program holds would make every record wait in turn: the first one that finds it
        // busy stops the flush, and it and the rest stay queued.
        // One transaction for the whole queue: thousands of records left from a long day are one
        // write of the file, not one each.
        const bool ready = m_queue.isEmpty() || GradDatabase::ready();
        const bool batch = ready && m_queue.size() > 1 && GradDatabase::begin();
        QList<CalibRecord> failed;
        QList<CalibRecord> written;
        // A file that takes no writes now is tried again, as a held one: it may be given back.
        auto waits = [] { return GradDatabase::lastFailureBusy() || GradDatabase::lastFailureUnwritable(); };
        if (!ready) {
            busy = waits();
            failed = m_queue;
        }
        if (ready)
            m_progress->stage(tr("Запись в базу данных..."), m_queue.size());
        for (int i = 0; ready && i < m_queue.size(); ++i) {
            m_progress->step(i);
            const CalibRecord &r = m_queue.at(i);
            if (writeRow(r, m_onlyIfMissing.isEmpty() || !m_onlyIfMissing.contains(keyOf(r)))) {
                written.append(r);
                continue;
            }
            if (waits()) {
                busy = true;
                failed.append(m_queue.mid(i));
                break;
            }
            failed.append(r);
        }
        if (batch && !written.isEmpty() && !GradDatabase::commit()) {
            // The file took none of them: all stay queued.
            busy = waits();
            failed = m_queue;
            written.clear();
        } else if (batch && written.isEmpty()) {
            GradDatabase::commit();
        }
        m_written += written;
        m_queue = failed;
        keepQueue(lock);
    }
    if (progress)
        m_progress = nullptr;
    m_writing = false;
    // Only a held database or file frees itself; any other failure waits for the user's next write
    // or start.
    if ((busy && !m_queue.isEmpty()) || m_fileDue)
        m_retry->start();
    if (!unread.isEmpty())
        UserMessage::post(unread);
    return m_queue.isEmpty();
}

void ModelDatabaseCalibList::keepQueue(const PendingCalibRecords::Lock &lock)
{
    keepShared(lock);
    keepOwn();
}

void ModelDatabaseCalibList::keepOwn()
{
    m_ownKept = false;
    m_ownError.clear();
    QList<CalibRecord> own;
    // What the pending file cannot take; the rows of a file this program cannot change stay there.
    if (!m_keepError.isEmpty())
        for (const CalibRecord &r : qAsConst(m_queue))
            if (m_onlyIfMissing.isEmpty() || !m_onlyIfMissing.contains(keyOf(r)))
                own.append(r);
    m_keptInPlace = !m_keepError.isEmpty() && own.size() < m_queue.size();
    if (own.isEmpty()) {
        if (m_own->claimed())
            m_own->remove();
        if (m_keepError.isEmpty() || m_queue.isEmpty())
            releaseAdopted();
        return;
    }
    if (!m_own->claim()) {
        m_ownError = m_own->reason();
        return;
    }
    PendingCalibRecords::Saved saved = PendingCalibRecords::save(own, m_own->digest, m_own->path());
    // The file is this program's alone: one changed under it is written over.
    if (saved.changed)
        saved = PendingCalibRecords::save(own, saved.digest, m_own->path());
    if (!saved.ok) {
        m_ownError = saved.error;
        qWarning() << "grad-pending:" << m_own->path() << m_ownError;
        return;
    }
    m_own->digest = saved.digest;
    m_ownKept = true;
    releaseAdopted();
}

QString ModelDatabaseCalibList::keptPath() const
{
    const QString shared = nativePath(PendingCalibRecords::filePath());
    if (m_keepError.isEmpty() || !m_ownKept)
        return shared;
    return m_keptInPlace ? tr("%1 и в файле %2").arg(nativePath(m_own->path()), shared)
                         : nativePath(m_own->path());
}

bool ModelDatabaseCalibList::ownOutsideFolder() const
{
    return !m_keepError.isEmpty() && m_ownKept &&
           QFileInfo(m_own->path()).absolutePath() != QFileInfo(GradDatabase::filePath()).absolutePath();
}

QString ModelDatabaseCalibList::waitingPath()
{
    return keptPath();
}

bool ModelDatabaseCalibList::allKept() const
{
    // What the pending file lacks is in this program's own file, or only rows the pending file keeps
    // as it stands wait.
    return m_keepError.isEmpty() || m_ownError.isEmpty();
}

void ModelDatabaseCalibList::writeWaiting()
{
    // A start that waits for the window writes them itself, and reads again.
    if (m_writing || m_startDue || QThread::currentThread() != thread())
        return;
    takeHandedOver();
    if (m_queue.isEmpty())
        return;
    // Quietly: the read that follows tells of a held or damaged file itself.
    GradDatabase::QuietRetry quiet;
    flush(0);
}

void ModelDatabaseCalibList::keepShared(const PendingCalibRecords::Lock &lock)
{
    m_keepBusy = false;
    if (!m_pendingBlocked.isEmpty()) {
        m_keepError = m_pendingBlocked;
        m_fileDue = false;
        return;
    }
    if (!lock.held()) {
        m_keepBusy = lock.busy();
        m_keepError = lock.busy()
                          ? tr("файл занят другой программой")
                          : tr("файл %1 не удаётся заблокировать: %2")
                                .arg(nativePath(PendingCalibRecords::filePath() + QStringLiteral(".lock")),
                                     lock.reason());
        m_fileDue = lock.busy() && (!m_queue.isEmpty() || !m_written.isEmpty() || !m_fileDigest.isEmpty());
        return;
    }
    // The file holds the queue already (joined just now, nothing written or added since). Kept as
    // one list with the queue: a retry while nothing changes compares nothing.
    if (!m_fileDigest.isEmpty() && sameRecords(m_queue, m_kept)) {
        m_kept = m_queue;
        m_keepError.clear();
        m_written.clear();
        m_fileDue = false;
        return;
    }
    PendingCalibRecords::Saved saved;
    if (m_progress && !m_queue.isEmpty())
        m_progress->stage(tr("Сохранение записей..."));
    const QList<CalibRecord> queue = m_queue;
    const QByteArray digest = m_fileDigest;
    const QString path = PendingCalibRecords::filePath();
    runAside([&saved, queue, digest, path] { saved = PendingCalibRecords::save(queue, digest, path); });
    if (saved.ok) {
        m_keepError.clear();
        m_kept = m_queue;
        m_fileDigest = saved.digest;
        m_written.clear();
        m_fileDue = false;
        return;
    }
    // A file changed since it was read is read again at the next try; another failure stays.
    m_keepBusy = saved.changed;
    m_fileDue = saved.changed;
    m_keepError = saved.error;
    qWarning() << "grad-pending.json:" << m_keepError;
}

void ModelDatabaseCalibList::retryQueued()
{
    if (m_writing || m_leftForNextStart)
        return;
    takeHandedOver();
    if (m_queue.isEmpty() && !m_fileDue) {
        m_retry->stop();
        return;
    }
    GradDatabase::QuietRetry quiet;
    flush(0);
}

QString ModelDatabaseCalibList::keptRecordsText()
{
    takeHandedOver();
    if (m_queue.isEmpty())
        return QString();
    const QString path = nativePath(PendingCalibRecords::filePath());
    if (m_keepError.isEmpty())
        return tr("Записи сохранены в файле %1 и будут записаны в базу данных, как только она станет "
                  "доступна.")
            .arg(path);
    if (m_ownKept)
        return tr("Записи сохранены в файле %1 (в файл %2 нельзя: %3) и будут записаны в базу данных, как "
                  "только она станет доступна.")
            .arg(keptPath(), path, m_keepError);
    if (m_keepBusy)
        return tr("Записи ожидают в программе: файл %1 занят другой программой. Они будут сохранены в нём "
                  "и записаны в базу данных, как только это станет возможно.")
            .arg(path);
    return tr("Записи не удалось сохранить и в файле %1: %2.").arg(path, m_keepError);
}

CalibrationRecordStore::Waiting ModelDatabaseCalibList::recordsWaiting()
{
    takeHandedOver();
    if (m_queue.isEmpty())
        return Waiting::No;
    if (allKept())
        return Waiting::InFile;
    return m_keepBusy ? Waiting::InProgram : Waiting::No;
}

QString ModelDatabaseCalibList::closingWarning()
{
    takeHandedOver();
    if (!m_writing && (!m_queue.isEmpty() || m_fileDue)) {
        // The file's lock is waited for: the records must reach it before the program ends.
        GradDatabase::QuietRetry quiet;
        flush(Timing::ms(kClosingLockWaitMs));
    }
    if (m_queue.isEmpty())
        return QString();
    const QString database = nativePath(GradDatabase::filePath());
    const QString path = nativePath(PendingCalibRecords::filePath());
    if (allKept()) {
        // Nothing more is tried here: the next start writes them.
        m_leftForNextStart = true;
        m_retry->stop();
    }
    if (allKept() && ownOutsideFolder())
        // The database's folder takes no files: no start writes them before it does again.
        return tr("Записи калибровки (%1) не записаны в базу данных %2. Они сохранены в файле %3 и будут "
                  "записаны в базу данных при запуске программы, как только в папку %4 снова можно будет "
                  "записывать.")
            .arg(m_queue.size())
            .arg(database, keptPath(), nativePath(QFileInfo(GradDatabase::filePath()).absolutePath()));
    if (allKept()) {
        return tr("Записи калибровки (%1) не записаны в базу данных %2. Они сохранены в файле %3 и будут "
                  "записаны в базу данных при следующем запуске программы.")
            .arg(m_queue.size())
            .arg(database, keptPath());
    }
    QString why = m_keepError;
    if (!m_ownError.isEmpty())
        why += tr("; файл этой программы: %1").arg(m_ownError);
    return tr("Записи калибровки (%1) не записаны в базу данных %2 и не сохранены в файле %3: %4. "
              "После закрытия программы их не будет.")
        .arg(m_queue.size())
        .arg(database, path, why);
}
