// The device information model over the register image's information block.

#include "device/PageRig.h"
#include "framework/Configurator.h"

#include <QtTest>

// Fills the raw information block and reads it back through the model, once as table rows and once
// as the serial number in its numeric and folder forms.
class TestModelInfo : public QObject {
    Q_OBJECT

private:
    // Created once and deleted at the end. The device that info() reaches belongs to this setup,
    // so the rig has to exist before any test touches the block.
    PageRig *m_rig = nullptr;

    RegisterBlock &info() { return PageRig::device()->blockInfo; }
    // Reads the value column. A row that does not exist gives an empty string, so the tests check
    // rowCount() as well.
    QString value(int row) const
    {
        ModelInfo *m = ModelInfo::instance();
        return m->data(m->index(row, 1)).toString();
    }

private slots:
    void initTestCase() { m_rig = new PageRig; }
    void cleanupTestCase() { delete m_rig; }
    // An empty block stands for a device without information, which is where each test and data
    // row starts.
    void init() { info().clear(); }

    void rowsFollowThePresenceOfTheInformation()
    {
        ModelInfo *m = ModelInfo::instance();
        m->refresh();
        QCOMPARE(m->rowCount(), 1);
        QCOMPARE(value(0), QStringLiteral("Не подключен"));
        info().setDataString(0, QStringLiteral("NAVU-7700"), 20);
        info().setDataString(20, QStringLiteral("SN 17"), 20);
        // Offsets are register addresses less 16: 56 becomes 40, right behind the two texts of
        // length 20 at 0 and 20. The 2, 0 and 15 come back joined as "2.0.15".
        info().setData(56 - 16, 2);
        info().setData(57 - 16, 0);
        info().setData(58 - 16, 15);
        info().setData(59 - 16, 1);
        m->refresh();
        QCOMPARE(m->rowCount(), 6);
        QCOMPARE(value(0), QStringLiteral("Подключен"));
        QCOMPARE(value(1), QStringLiteral("NAVU-7700"));
        QCOMPARE(value(2), QStringLiteral("SN 17"));
        QCOMPARE(value(3), QStringLiteral("B"));
        QCOMPARE(value(4), QStringLiteral("2.0.15"));
        QCOMPARE(value(5), QStringLiteral("ТОРВЕЛ-НАВУ-7700 ПО"));
        // Disconnection clears the block; a refresh brings back the state row alone.
        PageRig::device()->setConnected(true);
        // Connecting first makes this a real change from connected to disconnected.
        PageRig::device()->setConnected(false);
        m->refresh();
        QCOMPARE(m->rowCount(), 1);
        QCOMPARE(value(0), QStringLiteral("Не подключен"));
    }

    void serialNumberDigits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("number");
        QTest::newRow("digits") << QStringLiteral("00001234") << 1234u;
        // Letters and the dash are skipped and the digits joined: 0, 4, 2, 7 gives 0427, read as
        // 427.
        QTest::newRow("letters between") << QStringLiteral("SN-04A2B7") << 427u;
        QTest::newRow("no digits") << QStringLiteral("ABC") << 0u;
        // The number does not fit 32 bits, whose limit is 4294967295, and gives 0 instead of a
        // cut-off value. So 0 also means that there is no usable number.
        QTest::newRow("too large") << QStringLiteral("99999999999") << 0u;
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("\u0661\u0662\u0663") << 123u;
    }
    void serialNumberDigits()
    {
        QFETCH(QString, text);
        QFETCH(uint, number);
        info().setDataString(0, QStringLiteral("NAVU-7700"), 20);
        info().setDataString(20, text, 20);
        // There is no refresh() before this call: the number is taken from the registers and not
        // from the rows.
        QCOMPARE(ModelInfo::instance()->serialNumber(), number);
    }

    // The serial number names a folder: it stays one plain name inside the archive folder.
    void serialNumberAsFolderName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << QStringLiteral("00001234") << QStringLiteral("00001234");
        // Once the slashes are replaced, the dots are harmless parts of one name and stay.
        QTest::newRow("parent") << QStringLiteral("../../x") << QStringLiteral(".._.._x");
        // The last dot is replaced as in "12.", and an underscore is put in front as well.
        QTest::newRow("dot dot") << QStringLiteral("..") << QStringLiteral("_._");
        QTest::newRow("backslash") << QStringLiteral("a\\b") << QStringLiteral("a_b");
        QTest::newRow("drive") << QStringLiteral("C:") << QStringLiteral("C_");
        // Windows reserves this name for a device, and it also drops a trailing dot from folder
        // names, hence the last case below.
        QTest::newRow("device") << QStringLiteral("NUL") << QStringLiteral("_NUL");
        QTest::newRow("trailing dot") << QStringLiteral("12.") << QStringLiteral("12_");
    }
    void serialNumberAsFolderName()
    {
        QFETCH(QString, text);
        QFETCH(QString, folder);
        info().setDataString(0, QStringLiteral("NAVU-7700"), 20);
        info().setDataString(20, text, 20);
        QCOMPARE(ModelInfo::instance()->serialNumberText(), folder);
        ModelInfo::instance()->refresh();
        // The replacement applies to the folder name alone; the table still shows the serial
        // number as the device holds it.
        QCOMPARE(value(2), text);
        const QString path = QStringLiteral("/conf/Archive/TORVEL-NAVU-") + folder;
        // cleanPath() resolves parent steps, so a leftover one would shorten the path: the raw
        // "../../x" behind the prefix would end as "/conf/Archive/x/Archive".
        QCOMPARE(QDir::cleanPath(path + QStringLiteral("/Archive/")),
                 QStringLiteral("/conf/Archive/TORVEL-NAVU-") + folder + QStringLiteral("/Archive"));
    }
};

QTEST_MAIN(TestModelInfo)
#include "tst_ModelInfo.moc"
