// The configurator's window gets the workstation's title through the HART bridge.
// Native windows need an X display: the test runs itself again under xvfb-run
// on the xcb platform, and skips where no X server can be had.

#include "ConfiguratorBridgeRig.h"
#include "device/ExternalCommandHandler.h"
#include "device/HartProgramProcess.h"
#include "device/HartResender.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <cstring>
#include <memory>

#ifdef NAVU_HAS_XCB
#include <xcb/xcb.h>
#endif

namespace {

// The window's _NET_WM_NAME as the X server holds it, read on a connection of our own.
QString xWindowTitle(quint32 window)
{
#ifndef NAVU_HAS_XCB
    Q_UNUSED(window)
    return QString();
#else
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return QString();
    }
    auto atom = [c](const char *name) {
        xcb_intern_atom_reply_t *r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    };
    const xcb_atom_t name = atom("_NET_WM_NAME");
    const xcb_atom_t utf8 = atom("UTF8_STRING");
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, utf8, 0, 1024), nullptr);
    QString title;
    if (reply) {
        title = QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply)),
                                  xcb_get_property_value_length(reply));
        std::free(reply);
    }
    xcb_disconnect(c);
    return title;
#endif
}

} // namespace

class TestHartWindowTitle : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void configuratorWindowGetsTitle();

private:
    ConfiguratorBridgeRig m_bridgeRig;
    SimRig &m_sim = m_bridgeRig.sim;
    QTemporaryDir &m_dir = m_bridgeRig.dir;
    std::unique_ptr<DriverRig> &m_rig = m_bridgeRig.rig;
    std::unique_ptr<HartResender> &m_bridge = m_bridgeRig.bridge;
};

void TestHartWindowTitle::initTestCase()
{
    if (!TestSupport::onXDisplay())
        QFAIL("no X server (xvfb-run) for native windows");
#ifndef NAVU_HAS_XCB
    QFAIL("built without the X protocol library (libxcb1-dev)");
#endif
    const QString program = TestSupport::binPath(QStringLiteral("NAVU_HART"));
    if (!QFileInfo(program).isExecutable())
        QSKIP("NAVU_HART is not built");
    Timing::setScale(0.2);
    // The real configurator, interactive with its window on the display.
    QVERIFY(m_bridgeRig.start(
        {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--mode"), QStringLiteral("5")},
        program, QString(), QString()));
}

void TestHartWindowTitle::cleanupTestCase()
{
    m_bridgeRig.stop();
}

void TestHartWindowTitle::configuratorWindowGetsTitle()
{
    const QString title = QStringLiteral("АРМ НАВУ-7700: HART");
    const int ownWindows = QApplication::allWindows().size();
    QVERIFY(m_rig->run(ModbusHandler::actHartStart, ModbusHandler::actReadStatus));
    QVERIFY(m_bridge->isActive());
    qint64 id = 0;
    QVERIFY(TestSupport::waitFor(
        [&] {
            ExternalCommandHandler *link = ExternalCommandHandler::instance();
            id = link ? link->windowId() : 0;
            return id != 0;
        },
        30000));
    QTRY_COMPARE_WITH_TIMEOUT(xWindowTitle(quint32(id)), title, 10000);
    // The bridge keeps a wrapper of the foreign window while the program runs ...
    QCOMPARE(QApplication::allWindows().size(), ownWindows + 1);

    // ... and drops it when the program ends with HART mode.
    QSignalSpy finished(m_bridge.get(), &HartResender::signalProcessFinish);
    QVERIFY(m_rig->run(ModbusHandler::actHartStop, ModbusHandler::actReadStatus));
    QCOMPARE(m_bridge->process()->state(), QProcess::NotRunning);
    QCOMPARE(finished.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::allWindows().size(), ownWindows, TestSupport::loadedMs(5000));
}

int main(int argc, char **argv)
{
    TestSupport::rerunOnXServer(argc, argv);
    QApplication app(argc, argv);
    TestHartWindowTitle test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_HartWindowTitle.moc"
