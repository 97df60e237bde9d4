#include "calibration/GradDatabase.h"

#include "framework/Configurator.h"
#include "framework/HMessageBox.h"

#include <QDebug>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>

namespace GradDatabase {

QString filePath()
{
    return Configurator::userFolder() + QStringLiteral("grad.db");
}

bool isOpen()
{
    return QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection)) &&
           QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false).isOpen();
}

bool open()
{
    if (QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection)))
        return isOpen();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    const QString folder = Configurator::userFolder();
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    db.setHostName(QStringLiteral("NAVU"));
    db.setDatabaseName(filePath());
    if (!db.open()) {
        qWarning() << "grad.db:" << db.lastError().text();
        showMessage(QStringLiteral("Ошибка создания базы данных! ") + db.lastError().text());
        return false;
    }
    return true;
}

} // namespace GradDatabase
