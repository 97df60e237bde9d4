#pragma once

// The configurator as the program builds it (its pages registered, the main window
// with the engine and relay) against hart-sim over the real UDP link, for the
// search, information and any-command page tests.

#include "framework/Timing.h"
#include "hart/engine/ExternalCommandHandler.h"
#include "hart/engine/HartHandler.h"
#include "hart/engine/HartSimProcess.h"
#include "hart/pages/PageRegistration.h"
#include "hart/ui/MainMenu.h"
#include "hart/ui/Tab.h"
#include "hart/ui/TabHandler.h"
#include "hart/ui/kit/MessageBox.h"
#include "support/TestSupport.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QStringList>
#include <QUdpSocket>

#include <memory>

class FindPageRig {
public:
    // As the workstation does, hart-sim answers an address without a device with an
    // empty datagram at once: a sweep over the empty addresses waits for nothing. So
    // the answer wait only waits for answers that come, and may be as long as a loaded
    // machine needs to schedule hart-sim and the window that reads them (stalls of
    // several seconds); it costs nothing while the machine is idle.
    static constexpr double TimeScale = 0.05;
    static constexpr int LinkFloorMs = 30000;
    // The limit of every wait for an event of the engine (a read, passes): met by a
    // loaded machine, reached only when the event never comes.
    static constexpr int EventMs = 180000;

    ~FindPageRig() { stop(); }

    // `extra`: further hart-sim options (canned answers, faults). With `portTaken`
    // another socket holds the configurator's own port: its link cannot be bound.
    bool start(const QStringList &devices, const QStringList &extra = {}, bool portTaken = false)
    {
        Timing::setScale(TimeScale);
        Timing::setLinkFloor(LinkFloorMs);
        const quint16 own = TestSupport::freeUdpPort();
        quint16 peer;
        do
            peer = TestSupport::freeUdpPort();
        while (peer == own);
        if (portTaken && !m_taker.bind(QHostAddress(QHostAddress::LocalHost), own))
            return false;
        m_devices = devices;
        QStringList args{QStringLiteral("--absent"), QStringLiteral("empty")};
        for (const QString &device : devices)
            args << QStringLiteral("--device") << device;
        if (!sim.start(peer, own, args + extra, TimeScale))
            return false;
        NavuHart::ExternalCommandHandler::setPorts(own, peer);
        NavuHart::registerPages();
        window = std::make_unique<NavuHart::MainMenu>();
        window->resize(800, 480);
        return true;
    }

    void stop()
    {
        window.reset();
        sim.stop();
        m_taker.close();
    }

    // Waits until that many passes of the engine have ended: what it was asked before has
    // been sent (or left out) by then, and what the passes queued for the window is
    // delivered.
    static bool passes(unsigned count)
    {
        const NavuHart::HartHandler *engine = NavuHart::HartHandler::instance();
        const unsigned start = engine->passesDone();
        const bool passed =
            TestSupport::waitFor([&] { return engine->passesDone() - start >= count; }, EventMs);
        QCoreApplication::processEvents();
        return passed;
    }

    // The device at that address chosen as a double click on the search page chooses it,
    // and read: its identity (its own device id) has rebuilt the pages, the read has
    // ended after it, and the values the read's end asks the pages for are shown.
    bool choose(int address)
    {
        QByteArray id;
        for (const QString &d : m_devices) {
            const QStringList parts = d.split(QLatin1Char(':'));
            if (parts.size() >= 4 && parts.at(0).toInt() == address)
                id = QByteArray::fromHex(parts.at(3).toLatin1());
        }
        // Both reports in the order they came: "id" with the device id, "end".
        NavuHart::HartHandler *engine = NavuHart::HartHandler::instance();
        QObject receiver;
        QList<QByteArray> reports;
        QObject::connect(
            engine, &NavuHart::HartHandler::hartRepoll, &receiver,
            [&](uchar, uchar, uchar, uchar, uchar, uchar, uchar i0, uchar i1, uchar i2, uchar, float) {
                reports << QByteArray("id").append(char(i0)).append(char(i1)).append(char(i2));
            },
            Qt::QueuedConnection);
        QObject::connect(
            engine, &NavuHart::HartHandler::ArrowCursorAdjustAct, &receiver,
            [&](uchar, uchar) { reports << QByteArray("end"); }, Qt::QueuedConnection);
        NavuHart::TabHandler::instance()->onDblClickTabSlt(address);
        const bool read = TestSupport::waitFor(
            [&] {
                const int identity = id.isEmpty() ? 0 : int(reports.indexOf(QByteArray("id") + id));
                return identity >= 0 && reports.indexOf(QByteArray("end"), identity) >= 0;
            },
            EventMs);
        return read && TestSupport::waitFor([] { return !NavuHart::Tab::isExchangeLocked(); }, EventMs) &&
               passes(2);
    }

    template <class T> T *page(int id) const
    {
        return dynamic_cast<T *>(NavuHart::TabHandler::instance()->page(id));
    }

    // The logged requests as "short|long ADDR CMD DATA", oldest first.
    struct Request {
        bool longFrame;
        QString address;
        int command;
        QString data;
    };
    QList<Request> requests() const
    {
        static const QRegularExpression form(
            QStringLiteral(R"(\| pre=\d+ (short|long) addr=([0-9a-f]+) cmd=(\d+) data=([0-9a-f]*))"));
        QList<Request> out;
        for (const QString &line : sim.requests()) {
            const QRegularExpressionMatch m = form.match(line);
            if (m.hasMatch())
                out.append({m.captured(1) == QLatin1String("long"), m.captured(2), m.captured(3).toInt(),
                            m.captured(4)});
        }
        return out;
    }
    QList<Request> requests(int command, int from = 0) const
    {
        QList<Request> out;
        const QList<Request> all = requests();
        for (int i = from; i < all.size(); ++i) {
            if (all.at(i).command == command)
                out.append(all.at(i));
        }
        return out;
    }

    // Datagrams of one type the simulated workstation received, as hex byte lists.
    QStringList datagrams(int type) const
    {
        QStringList out;
        const QString marker = QStringLiteral(" TYPE%1 ").arg(type);
        for (const QString &line : sim.logLines()) {
            const int at = line.indexOf(marker);
            if (at >= 0)
                out.append(line.mid(at + marker.size()));
        }
        return out;
    }

    // The texts of the message boxes now shown.
    QStringList messages() const
    {
        QStringList texts;
        for (NavuHart::MessageBox *box : window->findChildren<NavuHart::MessageBox *>()) {
            if (box->isShown())
                texts << box->text();
        }
        return texts;
    }
    // Closes the shown boxes and those waiting behind them.
    void closeMessages() const
    {
        for (int round = 0; round < 20 && !messages().isEmpty(); ++round) {
            for (NavuHart::MessageBox *box : window->findChildren<NavuHart::MessageBox *>()) {
                if (box->isShown())
                    box->setShown(false);
            }
            QCoreApplication::processEvents();
        }
    }

    // With NAVU_SCREENSHOT_DIR set, the window showing the page is saved there as a
    // PNG (800 x 480) to be looked at.
    void screenshot(int pageId, const QString &name) const
    {
        const QString dir = qEnvironmentVariable("NAVU_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        closeMessages();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window->onTabMenuOpen(pageId);
        QCoreApplication::processEvents();
        window->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    HartSimProcess sim;
    std::unique_ptr<NavuHart::MainMenu> window;

private:
    QStringList m_devices;
    QUdpSocket m_taker;

public:
};
