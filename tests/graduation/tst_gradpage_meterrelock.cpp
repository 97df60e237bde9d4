// A meter a write may have left open is locked at the next connect to it, also
// after the program ended and another meter was written meanwhile: the tab
// against two mtx-sim meters and a grad.db written by the sqlite3 shell.

#include "GradTabRig.h"
#include "MtxSimProcess.h"
#include "app/WindowRig.h"
#include "graduation/DeviceMtx32.h"
#include "graduation/ModelMtxData.h"
#include "graduation/TabGraduation.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QtTest>

namespace {
// The meter's two sensors as mtx-sim numbers them, and what the first one holds.
const quint64 kFirst = 0x280000000001ULL;
const quint64 kSecond = 0x280000000002ULL;
const QString kFirstHolds = QStringLiteral("280000000001:1:0.5:-0.25");
} // namespace

class TestGradPageMeterRelock : public GradTabRig {
    Q_OBJECT

    bool startMeter(MtxSimProcess &sim)
    {
        return sim.start({QStringLiteral("--sensors"), QStringLiteral("2"), QStringLiteral("--sensor"),
                          kFirstHolds, QStringLiteral("--unlock"),
                          QString::number(tab->meterDevice()->unlockValue())});
    }

    // A graduation record for each of the meter's sensors.
    static bool recordBoth()
    {
        return shell(QStringLiteral(
                         "INSERT INTO table_grad VALUES (%1, 1770000000000, 0.1, 0.3, 0.004, 2e-05, '');"
                         "INSERT INTO table_grad VALUES (%2, 1770000000000, 0.1, -0.15, 0.001, -3e-05, '');")
                         .arg(kFirst)
                         .arg(kSecond));
    }

    void connectBoth(const QString &port)
    {
        connectMeter(port);
        QTRY_COMPARE_WITH_TIMEOUT(tab->meterDevice()->dataModel()->rows().size(), 2, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!tab->locker()->isLocked(), 30000);
    }

    void disconnectMeter()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!tab->locker()->isLocked(), 30000);
        if (tab->button(11))
            tab->button(11)->click();
        QTRY_VERIFY_WITH_TIMEOUT(tab->button(10) != nullptr, 30000);
    }

private slots:
    void initTestCase()
    {
        startGraduation();
        showTab();
    }
    void cleanupTestCase()
    {
        tab = nullptr;
        rig.destroyWindow();
    }

    // The line is lost right after the unlock; the program ends and starts again, and
    // another meter is written meanwhile: the next connect to the first meter still
    // locks it before anything else, and once only.
    void unlockedMeterLockedAfterRestart()
    {
        QVERIFY(recordBoth());
        MtxSimProcess first;
        QVERIFY(startMeter(first));
        connectBoth(first.port());
        QVERIFY(first.control(QStringLiteral("cut 2352")));
        tab->button(14)->click();
        QTRY_COMPARE_WITH_TIMEOUT(
            rig.messages,
            QStringList{QStringLiteral("Ошибка записи параметров!\nМТХ может остаться открытым для записи до "
                                       "следующего подключения к нему")},
            60000);
        QTRY_VERIFY_WITH_TIMEOUT(tab->button(10) != nullptr, 30000);
        const QString unlock =
            QStringLiteral("%1").arg(tab->meterDevice()->unlockValue(), 4, 16, QLatin1Char('0')).toUpper();
        QCOMPARE(first.registers(2352), QStringList{unlock});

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
        disconnectMeter();

        // The line to the first meter comes back: the connect locks it before it reads.
        QVERIFY(first.control(QStringLiteral("clear")));
        const int beforeConnect = first.log().size();
        rig.messages.clear();
        connectBoth(first.port());
        QCOMPARE(first.registers(2352), QStringList{QStringLiteral("0000")});
        const QStringList logged = first.log().mid(beforeConnect);
        const int identified = logged.indexOf(QRegularExpression(QStringLiteral("^03 1024 9 ok")));
        const int locked = logged.indexOf(QStringLiteral("06 2352 1 ok 0000"));
        const int read = logged.indexOf(QRegularExpression(QStringLiteral("^03 2351 1 ok")));
        QVERIFY2(identified >= 0 && locked > identified && read > locked,
                 qPrintable(logged.join(QLatin1Char('\n'))));
        QVERIFY(rig.messages.isEmpty());
        disconnectMeter();

        // Locked once, also after the next restart.
        tab = nullptr;
        rig.destroyWindow();
        showTab();
        const int again = first.log().size();
        connectBoth(first.port());
        QVERIFY(first.log().mid(again).filter(QStringLiteral("06 2352")).isEmpty());
        disconnectMeter();
    }
};

QTEST_MAIN(TestGradPageMeterRelock)
#include "tst_gradpage_meterrelock.moc"
