#pragma once

// The whole workstation window with the verification page registered as the program does it,
// connected to the calibrator simulator over TCP; helpers to drive the page and to answer the
// modal windows it opens.

#include "ModalAnswers.h"
#include "app/WindowRig.h"
#include "framework/DisplayVrValue.h"
#include "framework/HButton.h"
#include "framework/WidgetLocale.h"
#include "support/NavuLinkProbe.h"
#include "verification/ModelVrConfig.h"
#include "verification/ModelVrDevice.h"
#include "verification/ModelVrResult.h"
#include "verification/TabVerification.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>

class VerificationRig {
public:
    // The simulator, then the window with the verification registered, then the connection.
    bool start(const QStringList &simArgs = {})
    {
        Timing::setScale(0.05);
        TabVerification::registerInMainWindow();
        if (!WindowRig::startSimulator(sim, simArgs))
            return false;
        window.build();
        window.window->resize(1280, 800);
        window.window->show();
        return window.connectTcp(sim.port());
    }

    TabVerification *page() const
    {
        return qobject_cast<TabVerification *>(window.window->tabWidget()->tab(6));
    }

    // "Старт" and the status read that finds the calibrator in its verification mode; true at once
    // when it runs already.
    bool startVerification(int timeoutMs = 20000)
    {
        TabVerification *p = page();
        if (!p)
            return false;
        if (p->isRunning())
            return true;
        window.window->showTab(6);
        if (!click(p->startButton()))
            return false;
        return TestSupport::waitFor([p] { return p->isRunning() && !driverBusy(); }, timeoutMs);
    }

    bool stopVerification(int timeoutMs = 20000)
    {
        TabVerification *p = page();
        if (!p || !p->isRunning())
            return true;
        window.window->showTab(6);
        if (!click(p->startButton()))
            return false;
        return TestSupport::waitFor([p] { return !p->isRunning() && !driverBusy(); }, timeoutMs);
    }

    // Presses a button of the page bar and waits until the driver has no more work queued.
    bool press(HButton *b, int timeoutMs = 20000) { return click(b) && waitIdle(timeoutMs); }

    // A mouse click once the button is laid out on the screen.
    static bool click(QAbstractButton *b)
    {
        if (!TestSupport::waitFor([b] { return b->isVisible() && b->isEnabled() && b->width() > 0; }, 5000))
            return false;
        QTest::mouseClick(b, Qt::LeftButton);
        return true;
    }

    static bool waitIdle(int timeoutMs = 20000)
    {
        QTest::qWait(50);
        return TestSupport::waitFor([] { return !driverBusy(); }, timeoutMs);
    }

    static bool driverBusy()
    {
        ModbusHandler *d = ModbusHandler::instance();
        return d && d->actionPending();
    }

    // Holding registers read by a second Modbus client of the simulator.
    QVector<quint16> readHolding(int address, int count) const
    {
        return NavuLinkProbe::readHolding(sim.port(), address, count);
    }

    WindowRig window;
    NavuSimProcess sim;
};

// Types a value into an editable display as a user does (click, text, Return), where the user
// sees it: the page just shown is laid out (posted on a busy machine), and the display takes
// input: the calibrator has taken the previous entry (its write locks the window, and a busy
// machine delivers the lock late).
inline void typeInto(DisplayVrValue *d, const QString &text)
{
    QTRY_VERIFY_WITH_TIMEOUT(d->isVisible() && d->isEditable() && d->isEnabled() && !VerificationRig::driverBusy(),
                             TestSupport::loadedMs(5000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, d->valueArea().center());
    QVERIFY(d->editor()->isActive());
    d->editor()->selectAll();
    QTest::keyClicks(d->editor(), text);
    QTest::keyClick(d->editor(), Qt::Key_Return);
}

// A number written with a point, in the widgets' locale.
inline QString decimal(QString text)
{
    return text.replace(QLatin1Char('.'), widgetLocale().decimalPoint());
}
