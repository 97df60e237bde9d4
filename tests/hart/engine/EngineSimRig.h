#pragma once

// The engine against hart-sim over the real UDP link, shared by the engine's suites that
// drive it from the device's parsed answers: the simulator on two free ports, the
// engine's messages recorded on the test's side, work run on a thread of its own as the
// engine's loop runs it, and the frames the simulator received.

#include "framework/Timing.h"
#include "hart/engine/ExternalCommandHandler.h"
#include "hart/engine/HartEngineReports.h"
#include "hart/engine/HartHandler.h"
#include "hart/engine/HartSimProcess.h"
#include "support/TestSupport.h"

#include <QMutex>
#include <QObject>
#include <QRegularExpression>
#include <QStringList>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

class EngineSimRig : public QObject {
protected:
    std::unique_ptr<HartSimProcess> m_sim;
    std::unique_ptr<NavuHart::HartHandler> m_engine;

    // Starts hart-sim with `args` (its devices and answers) at the time scale; the
    // engine's errors (and its message boxes, as "title: text", with `boxes`) are recorded.
    bool startSim(const QStringList &args, double scale, bool boxes)
    {
        Timing::setScale(scale);
        const quint16 ws = TestSupport::freeUdpPort();
        quint16 cfg = TestSupport::freeUdpPort();
        while (cfg == ws)
            cfg = TestSupport::freeUdpPort();
        m_sim.reset(new HartSimProcess);
        if (!m_sim->start(ws, cfg, args, scale))
            return false;
        NavuHart::ExternalCommandHandler::setPorts(cfg, ws);
        NavuHart::EngineReports::setErrorHandler([this](const QString &text) { record(text); });
        // A notice with an action is recorded as a message; its action waits for acceptOffer().
        NavuHart::EngineReports::setOfferHandler(
            [this](const QString &text, const std::function<void()> &act) {
                record(text);
                QMutexLocker lock(&m_mutex);
                m_offer = act;
            });
        if (boxes) {
            NavuHart::EngineReports::setMessageBoxHandler([this](const QString &title, const QString &text) {
                record(title + QLatin1String(": ") + text);
            });
        }
        return true;
    }
    void stopSim()
    {
        NavuHart::EngineReports::setErrorHandler({});
        NavuHart::EngineReports::setMessageBoxHandler({});
        NavuHart::EngineReports::setOfferHandler({});
        m_sim.reset();
    }

    // The user takes the action of the last notice that offered one (here, as in the GUI
    // thread); false when none was offered.
    bool acceptOffer()
    {
        std::function<void()> act;
        {
            QMutexLocker lock(&m_mutex);
            act.swap(m_offer);
        }
        if (!act)
            return false;
        act();
        return true;
    }

    QStringList messages() const
    {
        QMutexLocker lock(&m_mutex);
        return m_messages;
    }
    void clearMessages()
    {
        QMutexLocker lock(&m_mutex);
        m_messages.clear();
    }

    // Runs `body` on a worker thread of its own, as the engine's loop does.
    void onWorker(const std::function<void()> &body)
    {
        std::atomic<bool> done{false};
        std::thread worker([&] {
            body();
            done = true;
        });
        TestSupport::waitFor([&] { return done.load(); }, 120000);
        worker.join();
    }

    // A fresh engine for each test, and its end: the simulator's requests and the
    // recorded messages cleared.
    bool startEngine()
    {
        {
            // An offer of an engine gone acts on nothing.
            QMutexLocker lock(&m_mutex);
            m_offer = nullptr;
        }
        m_engine.reset(new NavuHart::HartHandler);
        return m_engine->link()->isBound();
    }
    bool endEngine()
    {
        m_engine.reset();
        const bool cleared = m_sim->control(QStringLiteral("clear"));
        clearMessages();
        return cleared;
    }

    // One pass of the engine's loop on a worker thread, after `before` on this one; its
    // frames start at line m_before of the simulator's requests.
    void pass(const std::function<void()> &before = {})
    {
        if (before)
            before();
        m_before = m_sim->requests().size();
        clearMessages();
        onWorker([&] { m_engine->runPass(); });
    }
    int m_before = 0;

    // The frames the simulator received from line `from` on, as "command data" ("long 31
    // 040101" with `withKind`); with `dropRetries` a frame right after itself (a loaded
    // machine's second attempt) counts once.
    QStringList framesSince(int from, bool withKind, bool dropRetries) const
    {
        static const QRegularExpression re(
            QStringLiteral("(short|long) addr=[0-9a-f]+ cmd=(\\d+) data=([0-9a-f]*)"));
        QStringList out;
        const QStringList lines = m_sim->requests();
        for (int i = from; i < lines.size(); ++i) {
            const QRegularExpressionMatch m = re.match(lines.at(i));
            if (!m.hasMatch())
                continue;
            QString frame = (m.captured(2) + QLatin1Char(' ') + m.captured(3)).trimmed();
            if (withKind)
                frame.prepend(m.captured(1) + QLatin1Char(' '));
            if (!dropRetries || out.isEmpty() || out.last() != frame)
                out << frame;
        }
        return out;
    }

    // The devices of a suite are told apart by their identification numbers: device `a`
    // has 00040a.
    static QString deviceId(int address)
    {
        return QStringLiteral("0004%1").arg(address, 2, 16, QLatin1Char('0'));
    }
    // The frames device `address` received from log line `from` on, as "command data".
    QStringList framesTo(int address, int from) const
    {
        return m_sim->framesTo(address, deviceId(address), from);
    }

    static QString floatHex(float value) { return HartSimProcess::floatHex(value); }

    // A status bit device `address` gave in its last answer from log line `from` on: the
    // field device status's "loop current fixed" (0x08) in any answer, or "simulation
    // active" (standardized status 0, bit 0) in an answer to command 48; -1 without one.
    enum StatusBit { LoopCurrentFixed, SimulationActive };
    int lastStatusBit(int address, int from, StatusBit bit) const
    {
        static const QRegularExpression re(
            QStringLiteral("long addr=([0-9a-f]+) cmd=(\\d+) data=[0-9a-f]* \\| ANS ([0-9a-f ]+)"));
        const QString id = deviceId(address);
        int value = -1;
        const QStringList lines = m_sim->requests();
        for (int i = from; i < lines.size(); ++i) {
            const QRegularExpressionMatch m = re.match(lines.at(i));
            if (!m.hasMatch() || !m.captured(1).endsWith(id))
                continue;
            if (bit == SimulationActive && m.captured(2) != QLatin1String("48"))
                continue;
            QByteArray frame = QByteArray::fromHex(m.captured(3).remove(QLatin1Char(' ')).toLatin1());
            while (frame.startsWith(char(0xFF)))
                frame.remove(0, 1);
            // Long frame: delimiter, five address bytes, command, count, code, status, data.
            const int status = 1 + 5 + 1 + 1 + 1;
            const int data = status + 1;
            if (bit == SimulationActive && frame.size() > data + 8)
                value = (quint8(frame.at(data + 8)) & 0x01) != 0 ? 1 : 0;
            else if (bit == LoopCurrentFixed && frame.size() > status)
                value = (quint8(frame.at(status)) & 0x08) != 0 ? 1 : 0;
        }
        return value;
    }

private:
    void record(const QString &text)
    {
        QMutexLocker lock(&m_mutex);
        m_messages.append(text);
    }

    mutable QMutex m_mutex;
    QStringList m_messages;
    std::function<void()> m_offer;
};
