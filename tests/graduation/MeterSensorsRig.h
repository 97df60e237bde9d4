#pragma once

// The graduation tab against an mtx-sim meter of two sensors, the first holding coefficients of
// its own, and a graduation record of each in grad.db written by the sqlite3 shell; shared by the
// suites that write coefficients into the meter.

#include "GradPointList.h"
#include "GradTabRig.h"
#include "MtxSimProcess.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtTest>

class MeterSensorsRig : public GradTabRig {
protected:
    // The meter's two sensors as mtx-sim numbers them, and what the first one holds.
    static constexpr quint64 kFirst = 0x280000000001ULL;
    static constexpr quint64 kSecond = 0x280000000002ULL;
    static QString firstHolds() { return QStringLiteral("280000000001:1:0.5:-0.25"); }

    // The window with the graduation tab shown, as a suite's first step; its last ends it.
    void startTab()
    {
        startGraduation();
        showTab();
    }
    void endTab()
    {
        tab = nullptr;
        rig.destroyWindow();
    }

    bool startMeter(MtxSimProcess &sim)
    {
        return sim.start({QStringLiteral("--sensors"), QStringLiteral("2"), QStringLiteral("--sensor"),
                          firstHolds(), QStringLiteral("--unlock"),
                          QString::number(tab->meterDevice()->unlockValue())});
    }

    // A graduation record for each of the meter's sensors.
    static bool recordBoth()
    {
        return shell(
            QStringLiteral(
                "INSERT INTO table_grad VALUES (%1, 1770000000000, 0.1, 0.3, 0.004, 2e-05, '%3');"
                "INSERT INTO table_grad VALUES (%2, 1770000000000, 0.1, -0.15, 0.001, -3e-05, '%4');")
                .arg(kFirst)
                .arg(kSecond)
                .arg(GradPointList::fitted(0.3, 0.004, 2e-05))
                .arg(GradPointList::fitted(-0.15, 0.001, -3e-05)));
    }

    // Connects the meter and waits for both of its sensors.
    void connectBoth(const QString &port)
    {
        connectMeter(port);
        QTRY_COMPARE_WITH_TIMEOUT(tab->meterDevice()->dataModel()->rows().size(), 2, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!tab->locker()->isLocked(), 30000);
    }

    // Connects the meter with a record for each sensor and loses the line right after the write
    // unlocked it: the message says the meter may stay open, and it does.
    void loseLineAfterUnlock(MtxSimProcess &sim)
    {
        QVERIFY(recordBoth());
        QVERIFY(startMeter(sim));
        connectBoth(sim.port());
        QVERIFY(sim.control(QStringLiteral("cut 2352")));
        tab->button(14)->click();
        QTRY_COMPARE_WITH_TIMEOUT(
            rig.messages,
            QStringList{QStringLiteral("Ошибка записи параметров!\nМТХ может остаться открытым для записи до "
                                       "следующего подключения к нему")},
            60000);
        waitDisconnected();
        const QString unlock =
            QStringLiteral("%1").arg(tab->meterDevice()->unlockValue(), 4, 16, QLatin1Char('0')).toUpper();
        QCOMPARE(sim.registers(2352), QStringList{unlock});
    }

    // The line comes back: the connect locks the meter after it identified it and before it reads
    // the sensors, and says nothing.
    void reconnectLocksFirst(MtxSimProcess &sim)
    {
        QVERIFY(sim.control(QStringLiteral("clear")));
        const int beforeConnect = sim.log().size();
        rig.messages.clear();
        connectBoth(sim.port());
        QCOMPARE(sim.registers(2352), QStringList{QStringLiteral("0000")});
        const QStringList logged = sim.log().mid(beforeConnect);
        const int identified = logged.indexOf(QRegularExpression(QStringLiteral("^03 1024 9 ok")));
        const int locked = logged.indexOf(QStringLiteral("06 2352 1 ok 0000"));
        const int read = logged.indexOf(QRegularExpression(QStringLiteral("^03 2351 1 ok")));
        QVERIFY2(identified >= 0 && locked > identified && read > locked,
                 qPrintable(logged.join(QLatin1Char('\n'))));
        QVERIFY(rig.messages.isEmpty());
    }
};
