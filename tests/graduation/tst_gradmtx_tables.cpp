// The MTX meter's register conversions and its two tables.

#include "framework/ConfiguratorBackendDirect.h"
#include "framework/GlobalTexts.h"
#include "graduation/DeviceMtx32.h"
#include "graduation/ModelMtxData.h"
#include "graduation/ModelMtxInfo.h"

#include <QColor>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

// Checks how DeviceMtx32 turns register blocks into sensor records, information rows and a
// coefficient table, and back again. No meter is involved: a test fills the device's blocks
// directly, calls the conversion or reads a model, and compares the result with known register
// words or displayed text. The settings test also passes the unlock value through a temporary ini
// file. Slots build their own devices, so only the global texts created at the start are shared.
class TestMtxTables : public QObject {
    Q_OBJECT

    static QString info(DeviceMtx32 &device, int row)
    {
        // Column 0 holds the row's caption and column 1 its value.
        return device.infoModel()->index(row, 1).data().toString();
    }

private slots:
    // QtTest runs this once before the other slots, so the texts exist before any device or model
    // is built.
    void initTestCase() { GlobalTexts::create(); }

    // Ids: each register's bytes exchanged, the first register most significant.
    void sensorFromRegisters()
    {
        DeviceMtx32 device;
        // The count register decides how many slots readSensors() returns, so it is set along with
        // the ids and coefficients.
        device.countBlock()->setData(0, 1);
        // 0x1234 becomes 0x3412, 0x5678 becomes 0x7856 and 0x9ABC becomes 0xBC9A; joined in that
        // order they give 0x34127856BC9A.
        const quint16 ids[3] = {0x1234, 0x5678, 0x9ABC};
        device.idBlock()->copyFrom(0, 3, ids);
        // Coefficients are IEEE 754 floats in two registers each, high word first and, unlike the
        // ids, without a byte exchange: 0x3F80 0x0000 is 1.0, 0xBF00 0x0000 is −0.5.
        const quint16 coeffs[6] = {0x3F80, 0x0000, 0xBF00, 0x0000, 0x4120, 0x0000};
        device.coeffBlock()->copyFrom(0, 6, coeffs);
        const MtxSensorRecords records = device.readSensors();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].id, 0x34127856BC9AULL);
        QCOMPARE(records[0].a, 1.0f);
        QCOMPARE(records[0].b, -0.5f);
        QCOMPARE(records[0].c, 10.0f);

        // And back: the same registers.
        device.writeSensors({records[0]});
        // Comparing raw registers catches a word or byte order that is wrong in the same way in
        // both directions.
        for (int k = 0; k < 3; ++k)
            QCOMPARE(device.idBlock()->data(k), ids[k]);
        for (int k = 0; k < 6; ++k)
            QCOMPARE(device.coeffBlock()->data(k), coeffs[k]);
    }

    void sensorCount_data()
    {
        QTest::addColumn<int>("reported");
        QTest::addColumn<int>("count");
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("five") << 5 << 5;
        // Counts above 32 are held to 32, the 255 of the next row included, and readSensors() must
        // return exactly as many records.
        QTest::newRow("over 32") << 40 << 32;
        QTest::newRow("not ready") << 255 << 32;
    }
    void sensorCount()
    {
        QFETCH(int, reported);
        QFETCH(int, count);
        DeviceMtx32 device;
        device.countBlock()->setData(0, quint16(reported));
        QCOMPARE(device.sensorCount(), count);
        QCOMPARE(device.readSensors().size(), count);
    }

    void information()
    {
        DeviceMtx32 device;
        ModelMtxInfo *model = device.infoModel();
        // Before an identification is read only the state row exists; the other seven appear after
        // the registers are filled and refresh() is called.
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Состояние"));
        QCOMPARE(info(device, 0), QStringLiteral("Не подключен"));

        // Registers 1 and 2 form the serial number, high word first: 1 × 65536 + 2 = 65538.
        // Registers 5, 6 and 7 are day, month and two-digit year, so 5, 3, 24 reads 2024.03.05.
        const quint16 regs[9] = {117, 1, 2, 3, 4, 5, 3, 24, 17};
        device.infoBlock()->copyFrom(0, 9, regs);
        model->refresh();
        QCOMPARE(model->rowCount(), 8);
        // The identification alone is not a link.
        QCOMPARE(info(device, 0), QStringLiteral("Не подключен"));
        device.setConnected(true);
        QCOMPARE(info(device, 0), QStringLiteral("Подключен"));
        QCOMPARE(info(device, 1), QStringLiteral("МТХ 32 1W"));
        QCOMPARE(model->index(3, 0).data().toString(), QStringLiteral("Cерийный номер"));
        QCOMPARE(info(device, 3), QStringLiteral("65538"));
        QCOMPARE(info(device, 6), QStringLiteral("2024.03.05"));
        QCOMPARE(info(device, 7), QStringLiteral("17"));
        QVERIFY(!model->setData(model->index(7, 1), QStringLiteral("3")));

        // 31 February is no date, so the row goes blank rather than showing a shifted day. The
        // model reads the block afresh, as no refresh() comes between.
        device.infoBlock()->setData(5, 31);
        device.infoBlock()->setData(6, 2);
        QCOMPARE(info(device, 6), QString());
    }

    // A slot keeps its applied state only while the same sensor sits in it.
    void rowsFollowSlots()
    {
        DeviceMtx32 device;
        ModelMtxData *model = device.dataModel();
        MtxSensorRecords five;
        for (int i = 0; i < 5; ++i)
            five.append(MtxSensorRecord{quint64(100 + i), 0.5f, 0, 0});
        // Ids run from 100 to 104, all with A = 0.5, which the loop below also records as applied,
        // so the row is coloured as matching.
        model->loadRecords(five);
        QCOMPARE(model->rowCount(), 5);
        model->setResetting(true);
        // Rows are changed directly here, so the edit is enclosed in the setResetting() pair.
        for (MtxSensorRow &row : model->rows()) {
            row.applied = true;
            row.appliedA = 0.5f;
        }
        model->setResetting(false);
        QCOMPARE(model->index(0, 0).data(Qt::BackgroundRole).value<QColor>(),
                 QColor(QStringLiteral("#E0F4FC")));

        // Slot 0 keeps sensor 100 with a new A, while slot 1 passes from sensor 101 to 777 and
        // must lose its applied state.
        MtxSensorRecords two{MtxSensorRecord{100, 0.25f, 0, 0}, MtxSensorRecord{777, 0.5f, 0, 0}};
        model->loadRecords(two);
        QCOMPARE(model->rowCount(), 2);
        QVERIFY(model->rows().at(0).applied);
        QVERIFY(!model->rows().at(1).applied);
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("777"));
        // The meter holds another A than applied: red.
        QCOMPARE(model->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
        QVERIFY(!model->index(1, 1).data(Qt::BackgroundRole).isValid());

        model->setResetting(true);
        // A matches the applied value again, so only the NaN in B can keep column 1 red.
        model->rows()[0].coeffA = 0.5f;
        model->rows()[0].coeffB = std::nanf("");
        model->setResetting(false);
        QCOMPARE(model->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
        QVERIFY(!model->setData(model->index(0, 1), 1.0));
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Серийный номер"));
        QCOMPARE(model->headerData(1, Qt::Vertical).toString(), QStringLiteral("2"));
    }

    // The unlock value is a setting: kept through a save and a load, the default
    // while the file has none, and a stored 0 (the lock itself) is not taken.
    void unlockSetting()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("conf.ini"));
        QString unread; // what the last read named
        // Reads or writes the file by the flag, through the same exchangeSettings() call, and
        // keeps the store's unread text before closing it.
        auto exchange = [&](DeviceMtx32 &device, bool write) {
            ConfiguratorBackendDirect store;
            QVERIFY(store.open(write, path));
            store.beginGroup(QStringLiteral("SPEC"));
            device.exchangeSettings(&store);
            store.endGroup();
            unread = store.unreadText();
            QVERIFY(store.close());
        };
        DeviceMtx32 device;
        QCOMPARE(device.unlockValue(), DeviceMtx32::DefaultUnlockValue);
        {
            // The inner block destroys the QFile, which closes it and flushes the text before
            // exchange() opens the same path.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[SPEC]\nother=1\n");
        }
        exchange(device, false);
        QCOMPARE(device.unlockValue(), DeviceMtx32::DefaultUnlockValue);
        // Opening the lock puts the unlock value into the register and closing it puts 0 there,
        // which is why 0 cannot serve as an unlock value.
        device.setWriteLock(false);
        QCOMPARE(device.unlockBlock()->data(0), DeviceMtx32::DefaultUnlockValue);

        device.setUnlockValue(0x1234);
        exchange(device, true);
        // A fresh device starts from the default, so 0x1234 can only have come from the file.
        DeviceMtx32 again;
        exchange(again, false);
        QCOMPARE(again.unlockValue(), quint16(0x1234));
        again.setWriteLock(false);
        QCOMPARE(again.unlockBlock()->data(0), quint16(0x1234));
        again.setWriteLock(true);
        QCOMPARE(again.unlockBlock()->data(0), quint16(0));

        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[SPEC]\nprMtxUnlock=0\n");
        }
        DeviceMtx32 zero;
        exchange(zero, false);
        QCOMPARE(zero.unlockValue(), DeviceMtx32::DefaultUnlockValue);
        // Named, so the file is refused whole rather than taken in part.
        QCOMPARE(unread, QStringLiteral("[SPEC] prMtxUnlock=0: не целое число от 1 до 65535"));
    }

    // What a write sends: the table's coefficients as last changed, slot by slot.
    void storeTakesRowsAsChanged()
    {
        DeviceMtx32 device;
        ModelMtxData *model = device.dataModel();
        model->loadRecords({MtxSensorRecord{1, 0, 0, 0}, MtxSensorRecord{2, 0, 0, 0}});
        model->setResetting(true);
        model->rows()[1].coeffA = 1.0f;
        model->rows()[1].coeffC = -2.0f;
        model->setResetting(false);
        device.writeSensors(device.tableRows());
        // A slot takes six registers, two per coefficient. Slot 1 therefore has A at 6 and C at 6
        // + 4 = 10; the high words of 1.0 and −2.0 are 0x3F80 and 0xC000.
        QCOMPARE(device.coeffBlock()->data(6), quint16(0x3F80));
        QCOMPARE(device.coeffBlock()->data(10), quint16(0xC000));
        // Slot 0 was not edited, so its A stays zero; a row written to the wrong slot would show
        // here.
        QCOMPARE(device.coeffBlock()->data(0), quint16(0));
    }
};

QTEST_MAIN(TestMtxTables)
#include "tst_gradmtx_tables.moc"
