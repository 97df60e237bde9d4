#pragma once

// The graduation tab in the workstation's main window, the meter reached
// through mtx-sim and grad.db written by the sqlite3 shell; shared by the
// suites that drive the tab.

#include "GradHome.h"
#include "app/WindowRig.h"
#include "framework/HButton.h"
#include "framework/ScreenLocker.h"
#include "framework/Settings.h"
#include "framework/StartOptions.h"
#include "framework/Timing.h"
#include "graduation/DeviceMtx32.h"
#include "graduation/GraduationLayer.h"
#include "graduation/ModelMtxData.h"
#include "graduation/MtxHandler.h"
#include "graduation/TabGraduation.h"

#include <QObject>
#include <QStringList>
#include <QtTest>

namespace GradTab {

// The first write request (functions 16 and 6) among the meter's logged lines, or nothing.
inline QString firstWrite(const QStringList &logged)
{
    for (const QString &line : logged) {
        if (line.startsWith(QLatin1String("16 ")) || line.startsWith(QLatin1String("06 ")))
            return line;
    }
    return QString();
}

} // namespace GradTab

class GradTabRig : public QObject {
protected:
    WindowRig rig;
    TabGraduation *tab = nullptr;

    static bool shell(const QString &sql) { return !GradHome::sqlite(sql).startsWith(QLatin1Char('<')); }

    // The graduation option on, its layer registered as the program does, times at 1/50.
    static void startGraduation()
    {
        Timing::setScale(0.02);
        qputenv("NAVU_TIME_SCALE", "0.02");
        StartOptions::instance().onewiregrad = true;
        GraduationLayer::registerInMainWindow();
    }

    // Builds the window (after the caller wrote what conf.ini must hold) and shows the tab at 1280×800.
    void showTab()
    {
        rig.build();
        tab = rig.window->findChild<TabGraduation *>();
        QVERIFY(tab);
        rig.window->resize(1280, 800);
        rig.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
        rig.window->tabWidget()->setCurrentWidget(tab);
    }

    // Waits until the meter is disconnected and the tab is free again: the driver reports
    // the disconnect before it lifts its lock, and a press on the locked window is not taken.
    void waitDisconnected()
    {
        QTRY_VERIFY_WITH_TIMEOUT(tab->button(10) != nullptr, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!tab->locker()->isLocked(), 30000);
    }

    // Ends whatever meter connection a case left, also one it failed in the middle of, so
    // the next case starts with the meter disconnected and the tab free.
    void leaveMeter()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!tab->locker()->isLocked(), 30000);
        if (HButton *disconnect = tab->button(11))
            disconnect->click();
        waitDisconnected();
    }

    // Lists the port alone on the meter page and chooses it.
    void choosePort(const QString &port)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!tab->locker()->isLocked(), 30000);
        tab->pageWidget()->setCurrentIndex(3);
        MtxHandler *driver = tab->meterHandler();
        Settings::instance()->setUserPorts({port});
        tab->button(12)->click();
        for (const EnumItem &item : driver->port()->itemList())
            if (item.text == port)
                driver->port()->setValue(item.code);
    }

    // Chooses the port on the meter page and connects through the tab's buttons.
    void connectMeter(const QString &port)
    {
        choosePort(port);
        QVERIFY(tab->button(10));
        tab->button(10)->click();
        QTRY_VERIFY_WITH_TIMEOUT(tab->button(11) != nullptr, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!tab->meterDevice()->dataModel()->rows().isEmpty(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!tab->locker()->isLocked(), 30000);
    }
};
