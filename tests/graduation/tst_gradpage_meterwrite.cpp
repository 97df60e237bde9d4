// What the graduation tab sends to the MTX meter and shows of it, against
// mtx-sim and a grad.db written by the sqlite3 shell: records whose
// coefficients the meter's float cannot hold, a write the meter leaves
// unanswered, and the link's state once it is closed.

#include "MeterSensorsRig.h"
#include "ModalAnswer.h"
#include "app/WindowRig.h"
#include "calibration/CalibDbFixture.h"
#include "calibration/GradDatabase.h"
#include "framework/HButton.h"
#include "framework/ScreenLocker.h"
#include "framework/Settings.h"
#include "framework/StyleSet.h"
#include "framework/Timing.h"
#include "graduation/DatabaseHandler.h"
#include "graduation/DeviceMtx32.h"
#include "graduation/GraduationLayer.h"
#include "graduation/ModelMtxData.h"
#include "graduation/ModelMtxInfo.h"
#include "graduation/MtxHandler.h"
#include "graduation/TabGrDatabase.h"
#include "graduation/TabGraduation.h"
#include "support/TestSupport.h"

#include <QColor>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Register texts of big-endian floats as python's struct gives them ("3F80 0000").
QString floatRegisters(const QStringList &values)
{
    QByteArray out;
    if (!TestSupport::runPython("import struct,sys\n"
                                "print(' '.join(struct.pack('>f', float(a)).hex().upper()[i:i+4]\n"
                                "               for a in sys.argv[1:] for i in (0, 4)))\n",
                                values, &out))
        return QStringLiteral("<python failed>");
    return QString::fromLatin1(out).trimmed();
}

// The values of the first multiple-register write among the meter's logged lines.
QString coefficientWrite(const QStringList &logged)
{
    for (const QString &line : logged) {
        if (line.startsWith(QLatin1String("16 2500 ")) && line.contains(QLatin1String(" ok ")))
            return line.section(QLatin1String(" ok "), 1);
    }
    return QString();
}

QColor background(ModelMtxData *data, int row)
{
    return data->index(row, 1).data(Qt::BackgroundRole).value<QColor>();
}

} // namespace

class TestGradPageMeterWrite : public MeterSensorsRig {
    Q_OBJECT

private slots:
    void initTestCase() { startTab(); }
    void cleanupTestCase() { endTab(); }
    void init()
    {
        QVERIFY(shell(QStringLiteral("DELETE FROM table_grad;")));
        rig.messages.clear();
    }
    // The meter of a case goes with it.
    void cleanup() { leaveMeter(); }

    // A newest record whose coefficients the meter's float cannot hold (beyond
    // its range, none fitted, text) is named and its sensor keeps what the
    // meter holds; the other sensor is written.
    void unusableRecordNotWritten_data()
    {
        QTest::addColumn<QString>("coefficients"); // A, B, C of the first sensor's record, as SQL
        QTest::newRow("A beyond the float range") << QStringLiteral("1e300, 0.001, 0");
        QTest::newRow("B beyond the float range, negative") << QStringLiteral("0.25, -1e39, 0");
        QTest::newRow("C not fitted") << QStringLiteral("0.25, 0.001, NULL");
        QTest::newRow("A a text") << QStringLiteral("'abc', 0.001, 0");
    }
    void unusableRecordNotWritten()
    {
        QFETCH(QString, coefficients);
        QVERIFY(shell(QStringLiteral(
                          "INSERT INTO table_grad VALUES (%1, 1700000000000, 0.1, 0.5, 0.5, 0.5, '%4');"
                          "INSERT INTO table_grad VALUES (%1, 1770000000000, 0.1, %2, '');"
                          "INSERT INTO table_grad VALUES (%3, 1770000000000, 0.1, 0.375, 0.003, 1e-6, '%5');")
                          .arg(kFirst)
                          .arg(coefficients)
                          .arg(kSecond)
                          .arg(GradPointList::fitted(0.5, 0.5, 0.5))
                          .arg(GradPointList::fitted(0.375, 0.003, 1e-6))));
        MtxSimProcess sim;
        QVERIFY(startMeter(sim));
        connectBoth(sim.port());
        ModelMtxData *data = tab->meterDevice()->dataModel();
        QCOMPARE(data->rows().at(0).serial, QString::number(kFirst));

        const int beforeApply = sim.log().size();
        ModalAnswer answers;
        answers.answer({QStringLiteral("Записать")});
        tab->button(14)->click();
        QTRY_COMPARE_WITH_TIMEOUT(answers.seen().size(), 1, 30000);
        QCOMPARE(answers.seen().first().text,
                 QStringLiteral("Записи сенсоров %1 в базе данных не содержат коэффициентов, которые можно "
                                "записать в МТХ. Продолжить запись?")
                     .arg(kFirst));
        QTRY_COMPARE_WITH_TIMEOUT(
            rig.messages,
            QStringList{QStringLiteral("Коэффициенты записаны в МТХ\nНе записаны сенсоры: %1").arg(kFirst)},
            30000);

        // The first sensor gets back what it held, the second its record.
        const QString sent = coefficientWrite(sim.log().mid(beforeApply));
        QCOMPARE(sent, floatRegisters({"1", "0.5", "-0.25", "0.375", "0.003", "1e-6"}));

        // After the read-back only the written sensor is shown as applied.
        QTRY_COMPARE_WITH_TIMEOUT(data->rows().at(1).coeffA, 0.375f, 30000);
        QCOMPARE(data->index(0, 1).data().toFloat(), 1.0f);
        QVERIFY(!data->index(0, 1).data(Qt::BackgroundRole).isValid());
        QCOMPARE(background(data, 1), StyleSet::instance()->colorBackground4);
    }

    // A newest record whose points cannot be read (none, NULL, a list cut shorter than it
    // declares) cannot show that its coefficients are their fit: it is named with why, and its
    // sensor keeps what the meter holds, however far its coefficients are from it; the other
    // sensor is written.
    void unreadablePointsNotWritten_data()
    {
        QTest::addColumn<QString>("points"); // the first sensor's `data`, as SQL
        QTest::addColumn<QString>("why");
        QString cut = GradPointList::text(4, {-20, 25, 70, 110}, 9, 0.125, 0.0625);
        cut.truncate(cut.lastIndexOf(QLatin1Char('|'), -2) + 1);
        QTest::newRow("empty") << QStringLiteral("''") << QStringLiteral("точки не записаны");
        QTest::newRow("NULL") << QStringLiteral("NULL") << QStringLiteral("точки не записаны");
        QTest::newRow("cut") << QStringLiteral("'%1'").arg(cut) << QStringLiteral("записаны 3 из 4 точек");
    }
    void unreadablePointsNotWritten()
    {
        QFETCH(QString, points);
        QFETCH(QString, why);
        QVERIFY(shell(QStringLiteral(
                          "INSERT INTO table_grad VALUES (%1, 1770000000000, 0.1, 9, 0.125, 0.0625, %2);"
                          "INSERT INTO table_grad VALUES (%3, 1770000000000, 0.1, 0.375, 0.003, 1e-6, '%4');")
                          .arg(kFirst)
                          .arg(points)
                          .arg(kSecond)
                          .arg(GradPointList::fitted(0.375, 0.003, 1e-6))));
        MtxSimProcess sim;
        QVERIFY(startMeter(sim));
        connectBoth(sim.port());
        const int beforeApply = sim.log().size();
        ModalAnswer answers;
        answers.answer({QStringLiteral("Записать")});
        tab->button(14)->click();
        QTRY_COMPARE_WITH_TIMEOUT(answers.seen().size(), 1, 30000);
        QCOMPARE(
            answers.seen().first().text,
            QStringLiteral("Точки в записях сенсоров %1 (%2) в базе данных не читаются, и проверить по ним "
                           "коэффициенты нельзя; такие записи в МТХ не записываются. Продолжить запись?")
                .arg(kFirst)
                .arg(why));
        QTRY_COMPARE_WITH_TIMEOUT(
            rig.messages,
            QStringList{QStringLiteral("Коэффициенты записаны в МТХ\nНе записаны сенсоры: %1").arg(kFirst)},
            30000);
        // The first sensor gets back what it held, the second its record.
        QCOMPARE(coefficientWrite(sim.log().mid(beforeApply)),
                 floatRegisters({"1", "0.5", "-0.25", "0.375", "0.003", "1e-6"}));
    }

    // Between the read and the write the sensors change places, or the meter restarts
    // with a new sensor in the first slot and the others shifted: nothing reaches a
    // coefficient register, the lock goes back, the message names what each slot holds
    // now, and the table shows the meter again.
    void movedSensorsNotWritten_data()
    {
        QTest::addColumn<QString>("change");   // control lines for mtx-sim, ';' between them
        QTest::addColumn<QString>("slotsNow"); // what the message names
        QTest::addColumn<QStringList>("serialsNow");
        const QString first = QString::number(kFirst), second = QString::number(kSecond);
        const QString third = QString::number(0x280000000003ULL);
        // Id registers of a sensor 0x2800000000NN: 0x0028, 0, NN as its low byte swapped.
        QTest::newRow("two sensors swapped")
            << QStringLiteral("set 2400 40 0 512 40 0 256")
            << QStringLiteral("слот 1: %1, слот 2: %2").arg(second, first) << QStringList{second, first};
        QTest::newRow("a new sensor first, the others shifted")
            << QStringLiteral("set 2351 3;set 2400 40 0 768 40 0 256 40 0 512")
            << QStringLiteral("слот 1: %1, слот 2: %2, слот 3: %3").arg(third, first, second)
            << QStringList{third, first, second};
        QTest::newRow("the second sensor unplugged")
            << QStringLiteral("set 2351 1") << QStringLiteral("слот 2: нет сенсора") << QStringList{first};
    }
    void movedSensorsNotWritten()
    {
        QFETCH(QString, change);
        QFETCH(QString, slotsNow);
        QFETCH(QStringList, serialsNow);
        QVERIFY(recordBoth());
        MtxSimProcess sim;
        QVERIFY(startMeter(sim));
        connectBoth(sim.port());
        for (const QString &line : change.split(QLatin1Char(';')))
            QVERIFY(sim.control(line));

        const int beforeApply = sim.log().size();
        tab->button(14)->click();
        QTRY_COMPARE_WITH_TIMEOUT(
            rig.messages,
            QStringList{
                QStringLiteral("В МТХ изменился состав сенсоров: %1; прочитайте МТХ заново").arg(slotsNow)},
            30000);
        const QStringList logged = sim.log().mid(beforeApply);
        QVERIFY2(coefficientWrite(logged).isEmpty(), qPrintable(logged.join(QLatin1Char('\n'))));
        // Unlocked, then locked again.
        QCOMPARE(logged.filter(QRegularExpression(QStringLiteral("^06 2352 1 ok"))).size(), 2);
        ModelMtxData *data = tab->meterDevice()->dataModel();
        QTRY_COMPARE_WITH_TIMEOUT(data->rows().size(), serialsNow.size(), 30000);
        for (int i = 0; i < serialsNow.size(); ++i)
            QTRY_COMPARE_WITH_TIMEOUT(data->rows().at(i).serial, serialsNow.at(i), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!tab->locker()->isLocked(), 30000);
        // Nothing was written: no row carries a written mark, not even a sensor that stayed.
        for (int i = 0; i < serialsNow.size(); ++i)
            QVERIFY2(!data->index(i, 1).data(Qt::BackgroundRole).isValid(), qPrintable(QString::number(i)));
    }

    // One id in two slots at the read (a slot misread or a damaged table): the write
    // is refused naming the id and its slots, no coefficient register changes, the lock
    // goes back, and no row carries a written mark.
    void repeatedIdRefused()
    {
        const quint64 third = 0x280000000003ULL;
        QVERIFY(shell(
            QStringLiteral("INSERT INTO table_grad VALUES (%1, 1770000000000, 0.1, 0.3, 0.004, 2e-05, '%3');"
                           "INSERT INTO table_grad VALUES (%2, 1770000000000, 0.1, 0.05, 0.001, 0, '%4');")
                .arg(kFirst)
                .arg(third)
                .arg(GradPointList::fitted(0.3, 0.004, 2e-05))
                .arg(GradPointList::fitted(0.05, 0.001, 0))));
        MtxSimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--sensors"), QStringLiteral("3"), QStringLiteral("--sensor"),
                           firstHolds(), QStringLiteral("--sensor"), QStringLiteral("280000000001:0:0:0"),
                           QStringLiteral("--sensor"), QStringLiteral("280000000003:0:0:0"),
                           QStringLiteral("--unlock"), QString::number(tab->meterDevice()->unlockValue())}));
        connectMeter(sim.port());
        ModelMtxData *data = tab->meterDevice()->dataModel();
        QTRY_COMPARE_WITH_TIMEOUT(data->rows().size(), 3, 30000);
        QCOMPARE(data->rows().at(1).serial, QString::number(kFirst));
        const QStringList held = sim.registers(2500, 18);
        QCOMPARE(held.size(), 18);

        const int beforeApply = sim.log().size();
        tab->button(14)->click();
        QTRY_COMPARE_WITH_TIMEOUT(
            rig.messages,
            QStringList{QStringLiteral("Один серийный номер в нескольких слотах МТХ: %1 (слоты 1, 2); "
                                       "коэффициенты не записаны")
                            .arg(kFirst)},
            30000);
        QTRY_VERIFY_WITH_TIMEOUT(!tab->locker()->isLocked(), 30000);
        const QStringList logged = sim.log().mid(beforeApply);
        QVERIFY2(coefficientWrite(logged).isEmpty(), qPrintable(logged.join(QLatin1Char('\n'))));
        QCOMPARE(logged.filter(QRegularExpression(QStringLiteral("^06 2352 1 ok"))).size(), 2);
        QCOMPARE(sim.registers(2500, 18), held);
        QCOMPARE(sim.registers(2352), QStringList{QStringLiteral("0000")});
        for (int i = 0; i < 3; ++i)
            QVERIFY2(!data->index(i, 1).data(Qt::BackgroundRole).isValid(), qPrintable(QString::number(i)));
    }

    // A slot without a record whose coefficients another program changed after the
    // read: the write sends what the meter holds now, not what was read, and names
    // the slot as not written.
    void slotWithoutRecordKeepsWhatTheMeterHolds()
    {
        const quint64 second = 0x280000000002ULL, third = 0x280000000003ULL;
        QVERIFY(shell(
            QStringLiteral("INSERT INTO table_grad VALUES (%1, 1770000000000, 0.1, 0.3, 0.004, 2e-05, '%3');"
                           "INSERT INTO table_grad VALUES (%2, 1770000000000, 0.1, 0.05, 0.001, 0, '%4');")
                .arg(kFirst)
                .arg(third)
                .arg(GradPointList::fitted(0.3, 0.004, 2e-05))
                .arg(GradPointList::fitted(0.05, 0.001, 0))));
        MtxSimProcess sim;
        QVERIFY(
            sim.start({QStringLiteral("--sensors"), QStringLiteral("3"), QStringLiteral("--sensor"),
                       firstHolds(), QStringLiteral("--sensor"), QStringLiteral("280000000002:4.5:5.5:6.5"),
                       QStringLiteral("--sensor"), QStringLiteral("280000000003:0:0:0"),
                       QStringLiteral("--unlock"), QString::number(tab->meterDevice()->unlockValue())}));
        connectMeter(sim.port());
        ModelMtxData *data = tab->meterDevice()->dataModel();
        QTRY_COMPARE_WITH_TIMEOUT(data->rows().size(), 3, 30000);
        QCOMPARE(data->rows().at(1).coeffA, 4.5f);
        // Another workstation writes the second sensor's coefficients.
        const QString newer = floatRegisters({"9.25", "9.5", "9.75"});
        QVERIFY(sim.control(
            QStringLiteral("set 2506 ") +
            QString(newer).replace(QRegularExpression(QStringLiteral("(\\w{4})")), QStringLiteral("0x\\1"))));
        QCOMPARE(sim.registers(2506, 6).join(QLatin1Char(' ')), newer);

        const int beforeApply = sim.log().size();
        ModalAnswer answers;
        answers.answer({QStringLiteral("Записать")});
        tab->button(14)->click();
        QTRY_COMPARE_WITH_TIMEOUT(
            rig.messages,
            QStringList{QStringLiteral("Коэффициенты записаны в МТХ\nНе записаны сенсоры: %1").arg(second)},
            30000);
        QCOMPARE(coefficientWrite(sim.log().mid(beforeApply)),
                 floatRegisters({"0.3", "0.004", "2e-05", "9.25", "9.5", "9.75", "0.05", "0.001", "0"}));
        QCOMPARE(sim.registers(2506, 6).join(QLatin1Char(' ')), newer);
        QTRY_COMPARE_WITH_TIMEOUT(data->rows().at(1).coeffA, 9.25f, 30000);
        QVERIFY(!data->index(1, 1).data(Qt::BackgroundRole).isValid());
        QCOMPARE(background(data, 0), StyleSet::instance()->colorBackground4);
    }

    // The line is lost right after the unlock: the message says the meter may stay
    // open, and the next connect to it locks it before anything else.
    void lineLostAfterUnlock()
    {
        MtxSimProcess sim;
        loseLineAfterUnlock(sim);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(coefficientWrite(sim.log()).isEmpty());

        // The line comes back: the connect locks the meter before it reads the sensors.
        reconnectLocksFirst(sim);
        if (QTest::currentTestFailed())
            return;

        // Locked once: the connect after that sends no lock.
        leaveMeter();
        const int again = sim.log().size();
        connectBoth(sim.port());
        QVERIFY(sim.log().mid(again).filter(QStringLiteral("06 2352")).isEmpty());
    }

    // The same sensors in the same slots: both records go out, and the write is told
    // once the meter reads them back.
    void unmovedSensorsWritten()
    {
        QVERIFY(recordBoth());
        MtxSimProcess sim;
        QVERIFY(startMeter(sim));
        connectBoth(sim.port());
        const int beforeApply = sim.log().size();
        tab->button(14)->click();
        QTRY_COMPARE_WITH_TIMEOUT(rig.messages, QStringList{QStringLiteral("Коэффициенты записаны в МТХ")},
                                  30000);
        const QString records = floatRegisters({"0.3", "0.004", "2e-05", "-0.15", "0.001", "-3e-05"});
        QCOMPARE(coefficientWrite(sim.log().mid(beforeApply)), records);
        QCOMPARE(sim.registers(2500, 12).join(QLatin1Char(' ')), records);
        ModelMtxData *data = tab->meterDevice()->dataModel();
        QCOMPARE(data->rows().at(1).coeffA, -0.15f);
        QTRY_COMPARE_WITH_TIMEOUT(background(data, 1), StyleSet::instance()->colorBackground4, 30000);

        // A plain read shows what the meter holds, without the marks of the write.
        QTRY_VERIFY_WITH_TIMEOUT(!tab->locker()->isLocked(), 30000);
        const int beforeRead = sim.log().size();
        tab->button(13)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!sim.log().mid(beforeRead).filter(QStringLiteral("03 2500 12 ok")).isEmpty(),
                                 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!data->index(0, 1).data(Qt::BackgroundRole).isValid(), 30000);
        QVERIFY(!data->index(1, 1).data(Qt::BackgroundRole).isValid());
        QCOMPARE(data->rows().at(1).coeffA, -0.15f);
    }

    // The meter takes every coefficient and closes the write, then stays busy past the
    // read-back: the message says what went out and that only the check is missing.
    void readBackLostAfterAWholeWrite()
    {
        QVERIFY(recordBoth());
        MtxSimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--sensors"), QStringLiteral("2"), QStringLiteral("--sensor"),
                           firstHolds(), QStringLiteral("--unlock"),
                           QString::number(tab->meterDevice()->unlockValue()), QStringLiteral("--restart-ms"),
                           QStringLiteral("600000")}));
        connectBoth(sim.port());
        tab->button(14)->click();
        QTRY_COMPARE_WITH_TIMEOUT(
            rig.messages,
            QStringList{
                QStringLiteral("Коэффициенты отправлены в МТХ, и запись в нём закрыта, но прочитать их "
                               "обратно не удалось: что хранит МТХ, не проверено. Подключитесь к МТХ "
                               "снова и считайте коэффициенты.")},
            30000);
        QCOMPARE(sim.registers(2500, 12).join(QLatin1Char(' ')),
                 floatRegisters({"0.3", "0.004", "2e-05", "-0.15", "0.001", "-3e-05"}));
        const QStringList lock = sim.registers(2352);
        QCOMPARE(lock.size(), 1);
        QCOMPARE(lock.first().toInt(nullptr, 16), 0);
    }

    // A meter that answers the write but keeps what it held: the read-back differs,
    // and the write is not told as done.
    void readBackDiffers()
    {
        QVERIFY(shell(
            QStringLiteral("INSERT INTO table_grad VALUES (%1, 1770000000000, 0.1, 0.3, 0.004, 2e-05, '%2');")
                .arg(kFirst)
                .arg(GradPointList::fitted(0.3, 0.004, 2e-05))));
        MtxSimProcess sim;
        QVERIFY(startMeter(sim));
        connectBoth(sim.port());
        QVERIFY(sim.control(QStringLiteral("forget")));
        ModalAnswer answers;
        answers.answer({QStringLiteral("Записать")});
        tab->button(14)->click();
        QTRY_COMPARE_WITH_TIMEOUT(
            rig.messages,
            QStringList{
                QStringLiteral("МТХ после записи хранит не то, что записано: слот 1: %1").arg(kFirst)},
            30000);
        QVERIFY(!coefficientWrite(sim.log()).isEmpty());
        // The table shows what the meter holds, marked as differing from the record.
        ModelMtxData *data = tab->meterDevice()->dataModel();
        QTRY_COMPARE_WITH_TIMEOUT(data->rows().at(0).coeffA, 1.0f, 30000);
        QCOMPARE(background(data, 0), QColor(Qt::red));
    }

    // A write marks what it wrote on this meter only: another meter connected next,
    // holding the same sensor in its first slot with other coefficients, shows no mark.
    void marksBelongToTheMeterWritten()
    {
        QVERIFY(shell(
            QStringLiteral("INSERT INTO table_grad VALUES (%1, 1770000000000, 0.1, 0.3, 0.004, 2e-05, '%2');")
                .arg(kFirst)
                .arg(GradPointList::fitted(0.3, 0.004, 2e-05))));
        ModelMtxData *data = tab->meterDevice()->dataModel();
        {
            MtxSimProcess sim;
            QVERIFY(startMeter(sim));
            connectBoth(sim.port());
            ModalAnswer answers;
            answers.answer({QStringLiteral("Записать")});
            tab->button(14)->click();
            QTRY_VERIFY_WITH_TIMEOUT(!rig.messages.isEmpty(), 30000);
            QVERIFY2(rig.messages.first().startsWith(QStringLiteral("Коэффициенты записаны в МТХ")),
                     qPrintable(rig.messages.first()));
            QTRY_COMPARE_WITH_TIMEOUT(background(data, 0), StyleSet::instance()->colorBackground4, 30000);
            leaveMeter();
        }
        MtxSimProcess other;
        QVERIFY(other.start({QStringLiteral("--sensors"), QStringLiteral("2"), QStringLiteral("--sensor"),
                             QStringLiteral("280000000001:2:0.125:0"), QStringLiteral("--unlock"),
                             QString::number(tab->meterDevice()->unlockValue())}));
        connectBoth(other.port());
        QTRY_COMPARE_WITH_TIMEOUT(data->rows().at(0).coeffA, 2.0f, 30000);
        QCOMPARE(data->rows().at(0).serial, QString::number(kFirst));
        QVERIFY(!data->index(0, 1).data(Qt::BackgroundRole).isValid());
        leaveMeter();
    }

    // grad.db held by another program when "Записать из базы данных" is pressed: the
    // busy file is told once, no question counts a sensor as missing, and nothing
    // reaches the meter.
    void busyFileStopsTheWrite()
    {
        QVERIFY(recordBoth());
        MtxSimProcess sim;
        QVERIFY(startMeter(sim));
        connectBoth(sim.port());
        CalibDb::LockHolder holder;
        QVERIFY(holder.lock());

        const int beforeApply = sim.log().size();
        ModalAnswer answers;
        // The page takes the records' result before this spy does (both queued, the page's first).
        TestSupport::QueuedSpy applied(tab->findChild<TabGrDatabase *>()->handler(),
                                       &DatabaseHandler::signalActionFinish);
        tab->button(14)->click();
        QVERIFY(applied.waitForFirst(QVariant::fromValue(uchar(DatabaseHandler::actApply)), 30000));
        QTRY_VERIFY_WITH_TIMEOUT(!tab->locker()->isLocked(), 30000);
        QTRY_COMPARE(rig.messages, QStringList{GradDatabase::busyText()});
        QVERIFY(answers.seen().isEmpty());
        QVERIFY(coefficientWrite(sim.log().mid(beforeApply)).isEmpty());
        QVERIFY(holder.release());
    }

    // However the link closes, the state row says so and the last
    // identification stays; after a write the meter left unanswered from the
    // unlock on, the written sensor's coefficients are not known.
    void closedLinkShownClosed_data()
    {
        QTest::addColumn<bool>("failedWrite"); // else a plain "Отключить"
        QTest::newRow("Отключить") << false;
        QTest::newRow("write unanswered") << true;
    }
    void closedLinkShownClosed()
    {
        QFETCH(bool, failedWrite);
        QVERIFY(shell(QStringLiteral(
                          "INSERT INTO table_grad VALUES (%1, 1770000000000, 0.1, 0.375, 0.003, 1e-6, '%2');")
                          .arg(kFirst)
                          .arg(GradPointList::fitted(0.375, 0.003, 1e-6))));
        MtxSimProcess sim;
        QVERIFY(startMeter(sim));
        connectBoth(sim.port());
        ModelMtxInfo *info = tab->meterDevice()->infoModel();
        ModelMtxData *data = tab->meterDevice()->dataModel();
        QCOMPARE(info->rowCount(), 8);
        QCOMPARE(info->index(0, 1).data().toString(), QStringLiteral("Подключен"));
        QSignalSpy stateShown(info, &QAbstractItemModel::dataChanged);

        if (failedWrite) {
            QVERIFY(sim.control(QStringLiteral("silence -1")));
            ModalAnswer answers;
            answers.answer({QStringLiteral("Записать")});
            tab->button(14)->click();
            // The unlock went out unanswered: the meter may have taken it.
            QTRY_COMPARE_WITH_TIMEOUT(rig.messages,
                                      QStringList{QStringLiteral(
                                          "Ошибка записи параметров!\nМТХ может остаться открытым для записи "
                                          "до следующего подключения к нему")},
                                      30000);
            waitDisconnected();
            QVERIFY(!sim.log().filter(QStringLiteral("06 2352 1 silent")).isEmpty());
            QVERIFY(coefficientWrite(sim.log()).isEmpty());
            for (int column = 1; column <= 3; ++column)
                QCOMPARE(data->index(0, column).data().toString(), QStringLiteral("-"));
            QCOMPARE(background(data, 0), QColor(Qt::red));
            // The sensor without a record was sent as read: the meter holds it still.
            QCOMPARE(data->index(1, 1).data().toFloat(), 0.0f);
            const QString shot = QDir::temp().filePath(QStringLiteral("gradpage_write_failed.png"));
            QVERIFY(rig.window->grab().save(shot));
            qInfo() << "picture:" << shot;
        } else {
            leaveMeter();
        }
        QCOMPARE(info->index(0, 1).data().toString(), QStringLiteral("Не подключен"));
        QCOMPARE(info->rowCount(), 8);
        QCOMPARE(info->index(3, 1).data().toString(), QStringLiteral("65538"));
        // The view is told that the state row changed.
        QTRY_VERIFY(!stateShown.isEmpty());
        QCOMPARE(stateShown.last().at(0).toModelIndex().row(), 0);
    }
};

QTEST_MAIN(TestGradPageMeterWrite)
#include "tst_gradpage_meterwrite.moc"
