// The configurator's window with the device pages, the real relay and engine, and
// hart-sim as the device behind a workstation-side peer of the test's own: the peer
// passes the HART datagrams between the configurator and hart-sim and reports the
// calibrator's measured current (type 1) as the test tells it.
#pragma once

#include "framework/Timing.h"
#include "hart/engine/ExternalCommandHandler.h"
#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartGroupDataValuesAndStatuses.h"
#include "hart/engine/HartHandler.h"
#include "hart/engine/HartSimProcess.h"
#include "hart/pages/PageRegistration.h"
#include "hart/ui/MainMenu.h"
#include "hart/ui/Tab.h"
#include "hart/ui/TabHandler.h"
#include "hart/ui/kit/MessageBox.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

namespace ServiceRig {

// The workstation's end of the link: HART datagrams go through to hart-sim and back,
// hart-sim's own current reports are dropped, the test's are sent.
class WorkstationPeer : public QObject {
public:
    bool start(quint16 workstationPort, quint16 configuratorPort, quint16 simPeerPort, quint16 simPort)
    {
        m_configuratorPort = configuratorPort;
        m_simPort = simPort;
        if (!m_toConfigurator.bind(QHostAddress(QHostAddress::LocalHost), workstationPort) ||
            !m_toSim.bind(QHostAddress(QHostAddress::LocalHost), simPeerPort))
            return false;
        connect(&m_toConfigurator, &QUdpSocket::readyRead, this, [this] {
            while (m_toConfigurator.hasPendingDatagrams()) {
                const QNetworkDatagram d = m_toConfigurator.receiveDatagram();
                m_toSim.writeDatagram(d.data(), QHostAddress(QHostAddress::LocalHost), m_simPort);
            }
        });
        connect(&m_toSim, &QUdpSocket::readyRead, this, [this] {
            while (m_toSim.hasPendingDatagrams()) {
                const QNetworkDatagram d = m_toSim.receiveDatagram();
                if (!d.data().isEmpty() && d.data().at(0) == 1)
                    continue;
                m_toConfigurator.writeDatagram(d.data(), QHostAddress(QHostAddress::LocalHost),
                                               m_configuratorPort);
            }
        });
        return true;
    }

    // Datagram type 1: the unit (39 mA, 58 V) and the measured value as a double, low byte first.
    void reportCurrent(double value, uchar unit = 39)
    {
        QByteArray datagram(1, char(1));
        datagram.append(char(unit));
        quint64 bits;
        std::memcpy(&bits, &value, 8);
        char bytes[8];
        qToLittleEndian<quint64>(bits, bytes);
        datagram.append(bytes, 8);
        m_toConfigurator.writeDatagram(datagram, QHostAddress(QHostAddress::LocalHost), m_configuratorPort);
    }

private:
    QUdpSocket m_toConfigurator;
    QUdpSocket m_toSim;
    quint16 m_configuratorPort = 0;
    quint16 m_simPort = 0;
};

// One HART request of hart-sim's log: its command number and data.
struct Request {
    int command = -1;
    QByteArray data;
};

inline Request parseRequest(const QString &line)
{
    Request r;
    const int at = line.indexOf(QLatin1String("REQ "));
    if (at < 0)
        return r;
    const QString hex = line.mid(at + 4).section(QLatin1Char('|'), 0, 0).trimmed();
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    int pos = 0;
    while (pos < bytes.size() && uchar(bytes.at(pos)) == 0xFF)
        ++pos;
    if (pos >= bytes.size())
        return r;
    const int addressLength = (uchar(bytes.at(pos)) & 0x80) ? 5 : 1;
    const int commandAt = pos + 1 + addressLength;
    if (commandAt + 1 >= bytes.size())
        return r;
    r.command = uchar(bytes.at(commandAt));
    r.data = bytes.mid(commandAt + 2, uchar(bytes.at(commandAt + 1)));
    return r;
}

inline float floatAt(const QByteArray &data, int at)
{
    const quint32 bits = qFromBigEndian<quint32>(data.constData() + at);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// A value of the values-and-statuses data set, read under the lock the engine's
// worker writes it under.
template <class P> auto shown(P *parameter)
{
    QMutexLocker lock(NavuHart::HartGroupDataValuesAndStatuses::instance()->groupMutex());
    return parameter->value();
}

// The message boxes the configurator shows (they may have no parent).
inline QList<NavuHart::MessageBox *> messageBoxes()
{
    QList<NavuHart::MessageBox *> out;
    for (QWidget *w : QApplication::allWidgets()) {
        if (auto *box = qobject_cast<NavuHart::MessageBox *>(w); box && box->isShown())
            out.append(box);
    }
    return out;
}

inline bool messageShown(const QString &part)
{
    for (const NavuHart::MessageBox *box : messageBoxes()) {
        for (const QLabel *label : box->panel()->findChildren<QLabel *>()) {
            if (label->text().contains(part))
                return true;
        }
    }
    return false;
}

inline void closeMessages()
{
    for (NavuHart::MessageBox *box : messageBoxes())
        box->setShown(false);
    QCoreApplication::processEvents();
}

class Rig {
public:
    HartSimProcess sim;
    WorkstationPeer peer;
    std::unique_ptr<NavuHart::MainMenu> window;

    // Starts hart-sim with the devices, the peer and the window with the device pages.
    bool start(const QStringList &simArguments)
    {
        Timing::setScale(0.01);
        const quint16 workstation = TestSupport::freeUdpPort();
        const quint16 configurator = freePortBut({workstation});
        const quint16 simPeer = freePortBut({workstation, configurator});
        const quint16 simOwn = freePortBut({workstation, configurator, simPeer});
        if (!peer.start(workstation, configurator, simPeer, simOwn))
            return false;
        if (!sim.start(simOwn, simPeer, simArguments))
            return false;
        NavuHart::ExternalCommandHandler::setPorts(configurator, workstation);
        NavuHart::registerPages();
        window = std::make_unique<NavuHart::MainMenu>();
        window->resize(800, 480);
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    void stop()
    {
        window.reset();
        sim.stop();
    }

    // The device at the polling address, of this expanded type, becomes the current
    // device and is read.
    bool chooseDevice(int address, int expandedType)
    {
        // Chosen on the search page, as the user does.
        NavuHart::TabHandler::instance()->openPage(NavuHart::Tab::PageSearch);
        NavuHart::HartHandler *engine = NavuHart::HartHandler::instance();
        // The read's end reported with this device's type: the identity that rebuilds the
        // pages for it came before.
        // A read whose command 0 a loaded machine kept from the device within its attempts
        // ends finding nobody (type 0): the device is chosen again, as a user would.
        bool chosen = false;
        for (int attempt = 0; attempt < 3 && !chosen; ++attempt) {
            TestSupport::QueuedSpy ended(engine, &NavuHart::HartHandler::ArrowCursorAdjustAct);
            NavuHart::TabHandler::instance()->onDblClickTabSlt(address);
            bool nobody = false;
            TestSupport::waitFor(
                [&] {
                    if (NavuHart::Tab::isExchangeLocked())
                        return false;
                    bool mine = false;
                    for (const QList<QVariant> &args : ended) {
                        const int type = args.at(0).toInt() << 8 | args.at(1).toInt();
                        mine = mine || type == expandedType;
                        nobody = nobody || type == 0;
                    }
                    if (!mine)
                        return nobody;
                    QMutexLocker lock(engine->recordMutex());
                    const NavuHart::HartDeviceRecord *r = engine->record();
                    chosen = r->pollingAddressInt == address &&
                             r->expandedDeviceType[0] * 256 + r->expandedDeviceType[1] == expandedType;
                    return chosen;
                },
                60000);
            if (!chosen && !nobody)
                break;
            if (!chosen)
                qWarning("device %d not found by its read (attempt %d); chosen again", address, attempt + 1);
        }
        if (!chosen) {
            QMutexLocker lock(engine->recordMutex());
            qWarning("device %d not chosen: lock %d, record address %d, type %04X", address,
                     int(NavuHart::Tab::isExchangeLocked()), int(engine->record()->pollingAddressInt),
                     engine->record()->expandedType());
            return false;
        }
        // The read-backs the read's end asks for run in the passes after it: the tests
        // after this one must not see their requests.
        settle(3);
        return true;
    }

    // The page shown and filled: it asks the engine for its values as it is shown, and
    // two passes later the answers have been sent and are delivered here.
    template <class Page> Page *open(int id)
    {
        const NavuHart::HartHandler *engine = NavuHart::HartHandler::instance();
        const unsigned start = engine->passesDone();
        NavuHart::TabHandler::instance()->openPage(id);
        auto *page = dynamic_cast<Page *>(NavuHart::TabHandler::instance()->page(id));
        if (page)
            TestSupport::waitFor([page] { return page->isVisible(); }, 5000);
        TestSupport::waitFor([&] { return engine->passesDone() - start >= 2; }, 60000);
        QCoreApplication::processEvents();
        return page;
    }

    int mark() const { return sim.requests().size(); }
    QList<Request> requestsSince(int mark) const
    {
        QList<Request> out;
        const QStringList lines = sim.requests();
        for (int i = mark; i < lines.size(); ++i)
            out.append(parseRequest(lines.at(i)));
        return out;
    }
    QList<int> commandsSince(int mark) const
    {
        QList<int> out;
        for (const Request &r : requestsSince(mark))
            out.append(r.command);
        return out;
    }
    // Waits until a request with this command has come since the mark.
    bool waitForCommand(int mark, int command, int timeoutMs = 30000) const
    {
        return TestSupport::waitFor([&] { return commandsSince(mark).contains(command); }, timeoutMs);
    }
    // Lets the engine run a few passes: what it was asked for has been sent by then.
    void settle(int passes = 3) const
    {
        const NavuHart::HartHandler *engine = NavuHart::HartHandler::instance();
        const unsigned start = engine->passesDone();
        TestSupport::waitFor([&] { return engine->passesDone() - start >= unsigned(passes); }, 60000);
    }

    // Saves a picture of the window, and of the whole scrolling content of the page
    // when one is given, when NAVU_SCREENSHOT_DIR names a folder.
    bool screenshot(const QString &name, NavuHart::Tab *page = nullptr) const
    {
        // The engine's messages about the simulated device would cover the page.
        settle(2);
        closeMessages();
        QCoreApplication::processEvents();
        const QPixmap picture = window->grab();
        if (picture.isNull())
            return false;
        const QString dir = qEnvironmentVariable("NAVU_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            picture.save(QDir(dir).filePath(name + QStringLiteral(".png")));
            if (page && page->contentWidget())
                page->contentWidget()->grab().save(QDir(dir).filePath(name + QStringLiteral("-content.png")));
        }
        return true;
    }

private:
    static quint16 freePortBut(const QList<quint16> &taken)
    {
        quint16 port;
        do
            port = TestSupport::freeUdpPort();
        while (taken.contains(port));
        return port;
    }
};

// Answers the next modal dialog (whose title starts with titlePrefix) once it opens:
// `answer` gets it and closes it.
inline void answerDialog(const std::function<void(QDialog *)> &answer, const QString &titlePrefix = QString())
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, answer, titlePrefix] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || !dialog->windowTitle().startsWith(titlePrefix))
            return;
        timer->stop();
        timer->deleteLater();
        answer(dialog);
    });
    timer->start();
}

// Chooses the item of the next item dialog, or cancels it with an empty text.
inline void chooseItem(const QString &item, QStringList *offered = nullptr, QString *title = nullptr,
                       const QString &titlePrefix = QString())
{
    answerDialog(
        [item, offered, title](QDialog *dialog) {
            auto *input = qobject_cast<QInputDialog *>(dialog);
            if (input && offered)
                *offered = input->comboBoxItems();
            if (input && title)
                *title = input->windowTitle();
            if (!input || item.isEmpty()) {
                dialog->reject();
                return;
            }
            input->setTextValue(item);
            input->accept();
        },
        titlePrefix);
}

inline void typeNumber(int value, const QString &titlePrefix = QString())
{
    answerDialog(
        [value](QDialog *dialog) {
            if (auto *input = qobject_cast<QInputDialog *>(dialog)) {
                input->setTextValue(QString::number(value));
                input->accept();
            } else {
                dialog->reject();
            }
        },
        titlePrefix);
}

inline void cancelDialog(const QString &titlePrefix = QString())
{
    answerDialog([](QDialog *dialog) { dialog->reject(); }, titlePrefix);
}

} // namespace ServiceRig
