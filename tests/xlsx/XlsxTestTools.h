#pragma once

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

// Workbooks for the tests are written by an independent writer (openpyxl) and what we save
// is read back by it; both scripts live beside the tests.
namespace XlsxTestTools {

inline QString python()
{
    return QStringLiteral("/usr/bin/python3");
}

inline QString script(const QString &name)
{
    return QStringLiteral(NAVU_SOURCE_DIR "/tests/xlsx/") + name;
}

// Writes the fixtures of the named groups into dir; false (with the script's output in a warning) on failure.
inline bool makeFixtures(const QString &dir, const QStringList &groups)
{
    QProcess p;
    p.start(python(), QStringList{script(QStringLiteral("xlsx_fixtures.py")), dir} + groups);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("fixture script failed: %s", p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// What openpyxl and the XML of the package say about a workbook; empty when it cannot read it.
// One reader process serves the whole test run, so that openpyxl is loaded once.
inline QJsonObject inspect(const QString &path)
{
    static QProcess *reader = nullptr;
    if (!reader) {
        reader = new QProcess;
        reader->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        reader->start(python(), {script(QStringLiteral("xlsx_readback.py")), QStringLiteral("--serve")});
        if (!reader->waitForStarted(10000))
            return QJsonObject();
        qAddPostRoutine([] {
            reader->closeWriteChannel();
            reader->waitForFinished(5000);
            delete reader;
            reader = nullptr;
        });
    }
    reader->write(path.toUtf8() + '\n');
    reader->waitForBytesWritten(5000);
    while (!reader->canReadLine()) {
        if (!reader->waitForReadyRead(60000))
            return QJsonObject();
    }
    const QJsonObject result = QJsonDocument::fromJson(reader->readLine()).object();
    if (result.contains(QStringLiteral("error"))) {
        qWarning("openpyxl cannot read %s: %s", qPrintable(path),
                 qPrintable(result.value(QStringLiteral("error")).toString()));
        return QJsonObject();
    }
    return result;
}

inline QJsonObject sheet(const QJsonObject &info, const QString &name)
{
    return info.value(QStringLiteral("sheets")).toObject().value(name).toObject();
}

inline QJsonObject sheetXml(const QJsonObject &info, const QString &name)
{
    return info.value(QStringLiteral("package"))
        .toObject()
        .value(QStringLiteral("sheets"))
        .toObject()
        .value(name)
        .toObject();
}

inline QJsonObject cell(const QJsonObject &info, const QString &sheetName, const QString &ref)
{
    return sheet(info, sheetName).value(QStringLiteral("cells")).toObject().value(ref).toObject();
}

inline QStringList strings(const QJsonValue &array)
{
    QStringList out;
    for (const QJsonValue &v : array.toArray())
        out.append(v.isString() ? v.toString() : QString::number(v.toDouble()));
    return out;
}

} // namespace XlsxTestTools
