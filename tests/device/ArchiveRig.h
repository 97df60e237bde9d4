#pragma once

// The archive worker and tree over a fresh configuration folder, made as the
// main window makes them, with the calibrator driver of a PageRig against the
// simulator and the archive files written by archive_fixtures.py.

#include "device/ArchiveFixtures.h"
#include "device/ArchiveHandler.h"
#include "device/ModelArchive.h"
#include "device/PageRig.h"
#include "framework/Configurator.h"
#include "framework/Timing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

// The bytes of a file; "<missing>" when it cannot be read.
inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Writes a whole file, making its folders.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

class ArchiveRig {
public:
    // Everything but the simulator; the worker's thread runs.
    ArchiveRig()
    {
        Timing::setScale(0.04);
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
        pages = new PageRig;
        Configurator::create(nullptr);
        ArchiveHandler::create(nullptr);
        ModelArchive::create(nullptr);
        handler = ArchiveHandler::instance();
        QObject::connect(handler, &ArchiveHandler::signalActionFinish, &m_context,
                         [this](int action, int result) { finished.append(qMakePair(action, result)); });
        handler->start();
    }
    ~ArchiveRig()
    {
        delete ModelArchive::instance();
        delete handler;
        delete pages;
        delete Configurator::instance();
        sim.sim.stop();
    }

    // Writes the fixture files into work's "fixtures/".
    bool writeFixtures()
    {
        fixtures = work.filePath(QStringLiteral("fixtures/"));
        return writeArchiveFixtures(fixtures);
    }

    // Starts the simulator with the given arguments and the driver's worker against it.
    bool startSimulator(const QStringList &args)
    {
        const quint16 port = PageRig::startSimulator(sim, args);
        if (port == 0)
            return false;
        pages->useSimulator(port);
        PageRig::driver()->start();
        return true;
    }

    QString config() const { return Configurator::instance()->configFolder(); }
    QString archive() const { return config() + QStringLiteral("Archive/"); }

    // The first finish of the worker's action from position `from` on; -1 when none.
    int indexOf(int action, int from = 0) const
    {
        for (int i = from; i < finished.size(); ++i) {
            if (finished.at(i).first == action)
                return i;
        }
        return -1;
    }
    int count(int action) const
    {
        int n = 0;
        for (const auto &f : finished)
            n += f.first == action;
        return n;
    }

    QTemporaryDir home;
    QTemporaryDir work;
    QString fixtures;
    SimRig sim;
    PageRig *pages = nullptr;
    ArchiveHandler *handler = nullptr;
    // (action, result) of every finish of the worker, in order.
    QList<QPair<int, int>> finished;

private:
    QObject m_context;
};
