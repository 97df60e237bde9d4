#pragma once

// The automatic calibration's "R 4000 Ом" run in the workstation's window, against navu-sim
// and the GPIB meter simulator: the meter reads a resistance far from every point, so the run
// waits for it to settle with the calibrator emulating until it is stopped. The registers are
// read by a client of the test's own.

#include "app/MainWindow.h"
#include "app/WindowRig.h"
#include "calibration/FlukeHandler.h"
#include "calibration/TabCalibAuto.h"
#include "calibration/TabCalibration.h"
#include "framework/HButton.h"
#include "framework/StartOptions.h"
#include "framework/TabId.h"
#include "support/NavuLinkProbe.h"
#include "verification/ModalAnswers.h"

#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

namespace CalibRunRig {

// navu-sim in the calibration mode (4).
inline bool startSimulator(NavuSimProcess &sim)
{
    return WindowRig::startSimulator(sim, {QStringLiteral("--mode"), QStringLiteral("4")});
}

// The window at the size a run is watched in, shown.
inline MainWindow *shownWindow(WindowRig &rig)
{
    return rig.buildShown(QSize(1280, 800));
}

inline TabCalibration *page(MainWindow *w)
{
    return qobject_cast<TabCalibration *>(w->tabWidget()->tab(TabId::Calibration));
}

// The calibration mode H336, H337 as the calibrator holds it; empty when unread.
inline QVector<quint16> mode(const NavuSimProcess &sim)
{
    return NavuLinkProbe::readHolding(sim.port(), 336, 2);
}

inline HButton *procedureButton(TabCalibration *p, uchar id)
{
    for (HButton *b : p->autoPage()->startButtons())
        if (b->id() == id)
            return b;
    return nullptr;
}

// What the meter simulator reads from its control file: the reading, its noise, a source file.
inline bool setMeter(const QString &control, const QByteArray &settings)
{
    QSaveFile f(control);
    return f.open(QIODevice::WriteOnly) && f.write(settings) == settings.size() && f.commit();
}

inline bool setMeter(const QByteArray &settings)
{
    return setMeter(qEnvironmentVariable("NAVU_GPIB_SIM_CONTROL"), settings);
}

// The workstation as "ARM_NAVU --calibration" and the meter simulator's settings for the
// test's process (call from initTestCase once the time scale is set; QSKIPs when the
// simulator is not built).
inline void setUpProgram(const QTemporaryDir &dir)
{
    QVERIFY(dir.isValid());
    StartOptions::instance().parse({QStringLiteral("ARM_NAVU"), QStringLiteral("--calibration")});
    TabCalibration::registerInMainWindow();
    const QString control = dir.filePath(QStringLiteral("meter.control"));
    QVERIFY(setMeter(control, "value 250\nnoise 0.00000002\n"));
    qputenv("NAVU_GPIB_SIM_CONTROL", control.toUtf8());
    qputenv("NAVU_GPIB_SIM_LOG", dir.filePath(QStringLiteral("meter.log")).toUtf8());
    qputenv("NAVU_TIME_SCALE", QByteArray::number(Timing::scale()));
#ifdef NAVU_GPIB_SIM
    qputenv("NAVU_GPIB_LIBRARY", QByteArray(NAVU_GPIB_SIM));
#else
    QSKIP("the meter simulator is not built");
#endif
}

// What a run said, for a failed check's message, which Qt Test cuts at a kilobyte: the log's last
// lines first (a run's end tells why it stopped), then the messages given.
inline QByteArray runReport(const WindowRig &rig, TabCalibration *p)
{
    const QStringList log = p->autoPage()->logView()->toPlainText().split(QLatin1Char('\n'));
    return (log.mid(qMax(0, log.size() - 6)) + rig.messages).join(QLatin1Char('\n')).toUtf8();
}

// Connects the window to the simulator and starts R 4000 Ом (the resistance ranges from R 500 Ом;
// `procedure` 12: R 4000 Ом alone, on the page's mode 4) up to its stabilisation with the
// calibrator emulating (H336 = 1). The polarity prompt is answered through `answers`.
inline void startRun(MainWindow *w, WindowRig &rig, const NavuSimProcess &sim, ModalAnswers &answers,
                     uchar procedure = 1)
{
    TabCalibration *p = page(w);
    QVERIFY(p);
    QVERIFY(rig.connectTcp(sim.port(), TestSupport::loadedMs(15000)));
    QVERIFY(TestSupport::waitFor(
        [&] {
            if (p->barButton(0)->id() == 3)
                return true;
            ModbusHandler::instance()->requestAction(ModbusHandler::actReadStatus);
            return false;
        },
        TestSupport::loadedMs(20000)));
    QVERIFY(w->showTab(TabId::CalibAuto));
    answers.add(answers.press(QStringLiteral("Далее")));
    if (procedure == 12) {
        p->handler()->prAutoCalibMode->setValue(4);
        p->autoPage()->onAutoCalibModeChange();
    }
    HButton *start = procedureButton(p, procedure);
    QVERIFY(start && start->isVisible());
    QVERIFY(TestSupport::waitFor([&] { return start->isEnabled(); }, TestSupport::loadedMs(20000)));
    start->click();
    QVERIFY2(p->handler()->isRunning(), runReport(rig, p).constData());
    // The calibrator is asked only once the log says the stabilisation began: each question holds
    // this thread (the program's GUI thread, which takes every driver action's end the run waits
    // for) and opens a connection to the simulator, so asking all along the way starves the run
    // that a loaded machine already slows.
    auto stabilising = [&] {
        return p->autoPage()->logView()->toPlainText().contains(QStringLiteral("Стабилизация измерений")) &&
               mode(sim).value(0) == 1;
    };
    QVERIFY2(TestSupport::waitFor(stabilising, TestSupport::loadedMs(30000)), runReport(rig, p).constData());
    QVERIFY(answers.done());
}

} // namespace CalibRunRig
