#pragma once

// A Modbus master whose worker runs one job and returns, and a guard for a
// faster clock, shared by the master's tests.

#include "Source/Protocols/Modbus/ModbusControl.h"
#include "framework/Timing.h"

#include <QSignalSpy>

#include <functional>

class JobMaster : public ModbusControl {
public:
    using ModbusControl::ModbusControl;
    ~JobMaster() override { stopAndWait(); }

    // Runs job in the worker thread; true when the worker finished in time.
    bool run(const std::function<void()> &job, int timeoutMs = 30000)
    {
        m_job = job;
        QSignalSpy finished(this, &ExternalDeviceHandler::signalFinish);
        start();
        return finished.wait(timeoutMs);
    }

protected:
    void deviceLoop() override
    {
        if (m_job)
            m_job();
    }

private:
    std::function<void()> m_job;
};

// A faster clock for the tests that wait out time-outs; the link takes it when opened.
class ScaleGuard {
public:
    explicit ScaleGuard(double scale) : m_old(Timing::scale()) { Timing::setScale(scale); }
    ~ScaleGuard() { Timing::setScale(m_old); }

private:
    double m_old;
};

// A lower floor of the link time-outs, for a peer that is meant never to answer.
class LinkFloorGuard {
public:
    explicit LinkFloorGuard(int ms) : m_old(Timing::linkFloor()) { Timing::setLinkFloor(ms); }
    ~LinkFloorGuard() { Timing::setLinkFloor(m_old); }

private:
    int m_old;
};
