// A meter a write may have left open is locked at the next connect to it, also
// after the program ended and another meter was written meanwhile: the tab
// against two mtx-sim meters and a grad.db written by the sqlite3 shell.

#include "MeterSensorsRig.h"
#include "app/WindowRig.h"
#include "graduation/DeviceMtx32.h"
#include "graduation/ModelMtxData.h"
#include "graduation/TabGraduation.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QtTest>

class TestGradPageMeterRelock : public MeterSensorsRig {
    Q_OBJECT

private slots:
    void initTestCase() { startTab(); }
    void cleanupTestCase() { endTab(); }

    // The line is lost right after the unlock; the program ends and starts again, and
    // another meter is written meanwhile: the next connect to the first meter still
    // locks it before anything else, and once only.
    void unlockedMeterLockedAfterRestart()
    {
        MtxSimProcess first;
        loseLineAfterUnlock(first);
        if (QTest::currentTestFailed())
            return;

        // The program ends and starts again.
        tab = nullptr;
        rig.destroyWindow();
        showTab();
        rig.messages.clear();

        // Another meter is written and locked meanwhile.
        MtxSimProcess other;
        QVERIFY(other.start({QStringLiteral("--sensors"), QStringLiteral("2"), QStringLiteral("--serial"),
                             QStringLiteral("70001"), QStringLiteral("--unlock"),
                             QString::number(tab->meterDevice()->unlockValue())}));
        connectBoth(other.port());
        tab->button(14)->click();
        QTRY_COMPARE_WITH_TIMEOUT(rig.messages, QStringList{QStringLiteral("Коэффициенты записаны в МТХ")},
                                  60000);
        QCOMPARE(other.registers(2352), QStringList{QStringLiteral("0000")});
        leaveMeter();

        // The line to the first meter comes back: the connect locks it before it reads.
        reconnectLocksFirst(first);
        if (QTest::currentTestFailed())
            return;
        leaveMeter();

        // Locked once, also after the next restart.
        tab = nullptr;
        rig.destroyWindow();
        showTab();
        const int again = first.log().size();
        connectBoth(first.port());
        QVERIFY(first.log().mid(again).filter(QStringLiteral("06 2352")).isEmpty());
        leaveMeter();
    }
};

QTEST_MAIN(TestGradPageMeterRelock)
#include "tst_gradpage_meterrelock.moc"
