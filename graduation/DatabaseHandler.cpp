#include "graduation/DatabaseHandler.h"

#include "framework/MainWindowHooks.h"
#include "framework/ScreenLocker.h"
#include "graduation/DeviceMtx32.h"
#include "graduation/ModelMtxData.h"

#include <QMetaObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QThread>
#include <QVector>
#include <QtDebug>

DatabaseHandler::DatabaseHandler(QObject *parent) : ExternalDeviceHandler(parent)
{
    connect(this, &ExternalDeviceHandler::signalFinish, this, &DatabaseHandler::onFinished);
    connect(this, &DatabaseHandler::signalReadData, this, &DatabaseHandler::onHandleRead,
            Qt::BlockingQueuedConnection);
}

DatabaseHandler::~DatabaseHandler()
{
    stopAndWait();
    if (m_locker)
        m_locker->deleteLater();
}

bool DatabaseHandler::readLastRecord(const QString &serial, GrRecord *out)
{
    bool ok = false;
    const quint64 number = serial.toULongLong(&ok, 10);
    if (!ok)
        return false;
    QSqlQuery query;
    query.prepare(
        QStringLiteral("SELECT `serial`, `datetime`, `maxDelta`, `coeffA`, `coeffB`, `coeffC`, `data` "
                       "FROM `table_grad` WHERE `serial` = :serial ORDER BY `datetime` DESC LIMIT 1"));
    query.bindValue(QStringLiteral(":serial"), qulonglong(number));
    if (!query.exec()) {
        qDebug() << "ERROR" << query.lastError().text();
        return false;
    }
    if (!query.next())
        return false;
    const QSqlRecord row = query.record();
    auto value = [&](const char *name) { return query.value(row.indexOf(QLatin1String(name))); };
    out->serial = value("serial").toULongLong();
    out->datetime = QDateTime::fromMSecsSinceEpoch(qint64(value("datetime").toULongLong()));
    out->maxDelta = value("maxDelta").toDouble();
    out->coeffA = value("coeffA").toDouble();
    out->coeffB = value("coeffB").toDouble();
    out->coeffC = value("coeffC").toDouble();
    out->data = value("data").toString();
    return true;
}

void DatabaseHandler::startAction(int action)
{
    QWidget *window = MainWindowHooks::window();
    if (!m_locker && window) {
        m_locker = new ScreenLocker(window);
        m_locker->setText(tr("Идет поиск..."));
    }
    onResize();
    DeviceMtx32 *dev = m_device.load();
    // Apply counts its reads per meter row.
    const int n = action == actApply && dev ? dev->dataModel()->rowCount() : 0;
    if (m_locker) {
        m_locker->setMaxPorgress(action == actAutoPick ? n * (n + 1) : n);
        m_locker->setLockerMode(0);
        m_locker->setLocked(true);
    }
    m_action.store(action);
    m_readCount = 0;
    start();
}

void DatabaseHandler::onFinished()
{
    if (m_locker)
        m_locker->setLocked(false);
}

void DatabaseHandler::onResize()
{
    QWidget *window = MainWindowHooks::window();
    if (m_locker && window)
        m_locker->resize(window->geometry().width(), window->geometry().height());
}

void DatabaseHandler::onHandleRead(QString txtSerial)
{
    readFound = readLastRecord(txtSerial, &readBuffer);
    ++m_readCount;
    if (m_locker)
        m_locker->setProgress(int(m_readCount));
}

void DatabaseHandler::deviceLoop()
{
    m_lastResult.store(0);
    const int action = m_action.load();
    uchar result = 0;
    switch (action) {
    case actApply:
        result = applyCoefficients();
        break;
    default:
        emit signalActionFinish(uchar(action), 0);
        return;
    }
    m_lastResult.store(result);
    emit signalActionFinish(uchar(action), result);
}

bool DatabaseHandler::readRequest(const QString &serial)
{
    emit signalReadData(serial);
    return readFound;
}

void DatabaseHandler::inGuiThread(const std::function<void()> &work)
{
    if (QThread::currentThread() == thread())
        work();
    else
        QMetaObject::invokeMethod(this, work, Qt::BlockingQueuedConnection);
}

uchar DatabaseHandler::applyCoefficients()
{
    DeviceMtx32 *dev = m_device.load();
    if (!dev)
        return 6;
    ModelMtxData *model = dev->dataModel();
    QStringList serials;
    inGuiThread([&] {
        model->setResetting(true);
        for (const MtxSensorRow &row : qAsConst(model->rows()))
            serials.append(row.serial);
    });
    int missing = 0;
    for (int i = 0; i < serials.size(); ++i) {
        const bool found = readRequest(serials.at(i));
        const GrRecord record = readBuffer;
        inGuiThread([&] {
            QVector<MtxSensorRow> &rows = model->rows();
            if (i >= rows.size() || rows[i].serial != serials.at(i))
                return;
            MtxSensorRow &row = rows[i];
            row.applied = found;
            // A sensor without a record keeps what the meter holds.
            if (!found)
                return;
            row.coeffA = row.appliedA = float(record.coeffA);
            row.coeffB = row.appliedB = float(record.coeffB);
            row.coeffC = row.appliedC = float(record.coeffC);
        });
        if (!found)
            ++missing;
    }
    inGuiThread([&] { model->setResetting(false); });
    if (missing == dev->sensorCount())
        return 6;
    return missing > 0 ? 7 : 0;
}
