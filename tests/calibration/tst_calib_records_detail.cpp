// The detail table of one serial and date, filled from rows the sqlite3 shell wrote: names of the
// ranges and temperature steps, value texts with "-" for values the run never had, classes, colours,
// the info text and the shown rows.

#include "CalibDbFixture.h"

#include "framework/HAbstractTableModel.h"

#include <QColor>
#include <QLocale>
#include <QSignalSpy>
#include <QtTest>

using namespace CalibDb;

// Writes records with the shell, has ModelDatabaseCalibList select a serial and load its records,
// and checks what ModelDatabaseCalibDataTable then shows. The table opens with a serial row and a
// date row, so records start at row 2 and the expected row counts are two more than the records
// shown. readDates() has to come before loadSelectedRecords(); when a test adds or deletes records
// of the serial already selected, loading again is enough. init() clears the database between
// tests, while several writes within one test add up.
class TestCalibRecordsDetail : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.start(this));
        // Set once for the whole run, so a test that hides the details has to show them again
        // before it ends.
        ModelDatabaseCalibDataTable::instance()->setDetailsShown(true);
    }
    void init() { m_home.clear(); }

    void rowsOfOneDate();
    void valueTexts_data();
    void valueTexts();
    void rowColours();
    void infoMakesCellEditable();
    void detailsHiddenAndShownAgain();
    void unmatchedSelectionKeepsLoadedState();
    void selectionLoadedInOneReset();

private:
    // Writes one row with the shell and loads its serial's newest date.
    static bool loadRow(const QString &columns, const QString &values)
    {
        // The markers are filled one after another, so a percent sign followed by a digit in the
        // columns would be taken for a marker by the later calls. The values go in last and are
        // not scanned again.
        const QString sql =
            QStringLiteral("INSERT INTO table_calib (serial, datetime, %1) VALUES (555, %2, %3);")
                .arg(columns)
                .arg(midnight(QDate(2026, 8, 9)))
                .arg(values);
        if (!shell(sql).isEmpty())
            return false;
        ModelDatabaseCalibList *list = ModelDatabaseCalibList::instance();
        // The && keeps the order: nothing is loaded when the dates could not be read.
        return list->readDates(QStringLiteral("555")) && list->loadSelectedRecords();
    }
    static QString cell(int row, int column, int role = Qt::DisplayRole)
    {
        ModelDatabaseCalibDataTable *t = ModelDatabaseCalibDataTable::instance();
        return t->data(t->index(row, column), role).toString();
    }
    // The table writes numbers with the system's decimal point, so "25.5" has to become "25,5"
    // where that is a comma. Every dot in the text is replaced, so it takes bare numbers only.
    static QString dec(const char *text)
    {
        return QString::fromUtf8(text).replace(QLatin1Char('.'), QLocale::system().decimalPoint());
    }

    Home m_home;
};

void TestCalibRecordsDetail::rowsOfOneDate()
{
    QVERIFY(loadRow(QStringLiteral("device, signal, type, `index`, valMeas, valEtal, coeff"),
                    QStringLiteral("2, 3, 0, 1, 25.5, 25.4999, 1.00001")));
    ModelDatabaseCalibDataTable *t = ModelDatabaseCalibDataTable::instance();
    QCOMPARE(t->rowCount(), 3);
    QCOMPARE(cell(0, 0), QStringLiteral("Серийый №"));
    QCOMPARE(cell(0, 1), QStringLiteral("555"));
    QCOMPARE(cell(1, 0), QStringLiteral("Дата"));
    QCOMPARE(cell(1, 1), QStringLiteral("2026.08.09"));
    QCOMPARE(cell(2, 0), QStringLiteral("Измерение 25 мА"));
    // Index 1 is shown as class B, and each of the three values comes from its own column of the
    // record.
    QCOMPARE(cell(2, 1), QStringLiteral("Класс: B  Измерение: ") + dec("25.5") +
                             QStringLiteral(" мА  Эталон: ") + dec("25.4999") +
                             QStringLiteral(" мА  Коэффициент: ") + dec("1.00001"));
    const ModelDatabaseCalibDataTable::CalibRow *row = t->rowAt(2);
    QVERIFY(row);
    QCOMPARE(int(row->device), 2);
    QCOMPARE(int(row->signal), 3);
    QCOMPARE(int(row->index), 1);
    // One past the last row gives null, not the last record.
    QVERIFY(!t->rowAt(3));
}

void TestCalibRecordsDetail::valueTexts_data()
{
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("values");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // Columns left out of the INSERT have no value and show "-", with the unit still behind it. A
    // 0 there would look like a real result.
    QTest::newRow("reproduction mV, no values")
        << QStringLiteral("device, signal, type, `index`") << QStringLiteral("0, 0, 0, 0")
        << QStringLiteral("Воспроизведение мВ")
        << QStringLiteral("Класс: А  LO: - мВ  HI: - мВ  Смещение: - мВ");
    // Index 2 has no class letter, hence "-". The two shifts are shown as whole numbers without a
    // unit: 12.6 becomes 13, and -3 stays.
    QTest::newRow("resistance offsets")
        << QStringLiteral("device, signal, type, `index`, valLo, valHi, shiftLo, shiftHi")
        << QStringLiteral("1, 2, 0, 2, 0.1, 399.99, 12.6, -3") << QStringLiteral("Воспроизведение 4000 Ом")
        << QStringLiteral("Класс: -  LO: ") + dec("0.1") + QStringLiteral(" Ом  HI: ") + dec("399.99") +
               QStringLiteral(" Ом  Смещение LO: 13  Смещение HI: -3");
    // A NULL written out reads the same as a column left out, and the values next to it are still
    // shown.
    QTest::newRow("measurement with a missing coefficient")
        << QStringLiteral("device, signal, type, `index`, valMeas, valEtal, coeff")
        << QStringLiteral("3, 10, 0, 0, 100, 100.001, NULL") << QStringLiteral("Измерение 4000 Ом")
        << QStringLiteral("Класс: А  Измерение: 100 Ом  Эталон: ") + dec("100.001") +
               QStringLiteral(" Ом  Коэффициент: -");
    // A temperature step uses the columns in another way: tmperature, valMeas and coeff make up
    // the LO part, and valLo, valHi and valEtal the HI part. Numbers keep at most three decimals
    // here, so 22.0004 shows as 22 and 30.1236 as 30.124.
    QTest::newRow("step +22")
        << QStringLiteral("device, signal, type, `index`, tmperature, valMeas, coeff, valLo, valHi, valEtal")
        << QStringLiteral("0, 1, 2, 1, 22.0004, 1.5, 1.25, 30.1236, NULL, 2")
        << QStringLiteral("T +22 °C Воспроизведение В")
        << QStringLiteral("LO: 22 °C  НАВУ: ") + dec("1.5") + QStringLiteral("  Эталон: ") + dec("1.25") +
               QStringLiteral("  HI: ") + dec("30.124") + QStringLiteral(" °C  НАВУ: -  Эталон: 2");
    // The type picks the step and its prefix: 1 is +50, 2 is +22 and 3 is -20, which is not the
    // order of the temperatures. Type 0 has no prefix.
    QTest::newRow("step +50") << QStringLiteral("device, signal, type, `index`")
                              << QStringLiteral("4, 1, 1, 0")
                              << QStringLiteral("T +50 °C Воспроизведение ток для 4000 Ом")
                              << QStringLiteral("LO: - °C  НАВУ: -  Эталон: -  HI: - °C  НАВУ: -  Эталон: -");
    QTest::newRow("step -20") << QStringLiteral("device, signal, type, `index`")
                              << QStringLiteral("3, 4, 3, 0") << QStringLiteral("T -20 °C Измерение 60 В")
                              << QStringLiteral("LO: - °C  НАВУ: -  Эталон: -  HI: - °C  НАВУ: -  Эталон: -");
}

void TestCalibRecordsDetail::valueTexts()
{
    QFETCH(QString, columns);
    QFETCH(QString, values);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QVERIFY(loadRow(columns, values));
    // Serial, date and the one record, which is why the texts are read from row 2.
    QCOMPARE(ModelDatabaseCalibDataTable::instance()->rowCount(), 3);
    QCOMPARE(cell(2, 0), name);
    QCOMPARE(cell(2, 1), text);
}

void TestCalibRecordsDetail::rowColours()
{
    QVERIFY(loadRow(QStringLiteral("device, signal, type, `index`"), QStringLiteral("0, 0, 0, 0")));
    // The two added records share the serial and date that loadRow() has already selected, so
    // loading again picks them up without another readDates().
    QVERIFY(shell(QStringLiteral(
                      "INSERT INTO table_calib (serial, datetime, device, signal, type, `index`) VALUES "
                      "(555, %1, 0, 1, 0, 2), (555, %1, 0, 2, 0, 1);")
                      .arg(midnight(QDate(2026, 8, 9))))
                .isEmpty());
    QVERIFY(ModelDatabaseCalibList::instance()->loadSelectedRecords());
    ModelDatabaseCalibDataTable *t = ModelDatabaseCalibDataTable::instance();
    QCOMPARE(t->rowCount(), 5);
    // Keyed by the name in column 0, so the test doesn't depend on the order in which the records
    // are listed. This works because the names differ.
    QMap<QString, QColor> colours;
    for (int r = 0; r < t->rowCount(); ++r)
        colours[cell(r, 0)] = t->data(t->index(r, 1), Qt::BackgroundRole).value<QColor>();
    QCOMPARE(colours[QStringLiteral("Серийый №")], QColor(QStringLiteral("#edf1eb")));
    QCOMPARE(colours[QStringLiteral("Воспроизведение мВ")], QColor(QStringLiteral("#edf1eb")));
    // This is the record with index 2, the value that has no class letter, and it stands out in a
    // strong colour. The records with index 0 and 1 keep pale ones.
    QCOMPARE(colours[QStringLiteral("Воспроизведение В")], QColor(235, 84, 54));
    QCOMPARE(colours[QStringLiteral("Воспроизведение мА")], QColor(QStringLiteral("#f7f7e6")));
}

void TestCalibRecordsDetail::infoMakesCellEditable()
{
    QVERIFY(loadRow(QStringLiteral("device, signal, type, `index`, info"),
                    QStringLiteral("0, 0, 0, 0, 'Точка 100 мВ,  ΔА = 0.001 мВ  '")));
    // An empty info text, as opposed to none at all, must count as no info.
    QVERIFY(shell(QStringLiteral(
                      "INSERT INTO table_calib (serial, datetime, device, signal, type, `index`, info) "
                      "VALUES (555, %1, 0, 1, 0, 0, '');")
                      .arg(midnight(QDate(2026, 8, 9))))
                .isEmpty());
    QVERIFY(ModelDatabaseCalibList::instance()->loadSelectedRecords());
    ModelDatabaseCalibDataTable *t = ModelDatabaseCalibDataTable::instance();
    QCOMPARE(t->rowCount(), 4);
    for (int r = 2; r < 4; ++r) {
        // The row is recognised by its name, so either order of the two records passes.
        const bool withInfo = cell(r, 0) == QStringLiteral("Воспроизведение мВ");
        QCOMPARE(bool(t->flags(t->index(r, 1)) & Qt::ItemIsEditable), withInfo);
        // The role returns the info as stored, including the two spaces at its end.
        QCOMPARE(cell(r, 1, InfoTextRole),
                 withInfo ? QStringLiteral("Точка 100 мВ,  ΔА = 0.001 мВ  ") : QString());
    }
    QVERIFY(!(t->flags(t->index(0, 1)) & Qt::ItemIsEditable));
}

void TestCalibRecordsDetail::detailsHiddenAndShownAgain()
{
    QVERIFY(loadRow(QStringLiteral("device, signal, type, `index`"), QStringLiteral("3, 1, 0, 0")));
    ModelDatabaseCalibDataTable *t = ModelDatabaseCalibDataTable::instance();
    QCOMPARE(t->rowCount(), 3);
    t->setDetailsShown(false);
    // Hiding takes away the serial and date rows as well, not just the records.
    QCOMPARE(t->rowCount(), 0);
    // The rows return without another load, so hiding must not discard them. This also restores
    // the state that initTestCase() set for the tests that follow.
    t->setDetailsShown(true);
    QCOMPARE(t->rowCount(), 3);
    QCOMPARE(cell(2, 0), QStringLiteral("Измерение 78 мВ"));
}

void TestCalibRecordsDetail::unmatchedSelectionKeepsLoadedState()
{
    QVERIFY(loadRow(QStringLiteral("device, signal, type, `index`"), QStringLiteral("3, 1, 0, 0")));
    QVERIFY(shell(QStringLiteral(
                      "INSERT INTO table_calib (serial, datetime, device, signal, type, `index`) VALUES "
                      "(556, %1, 0, 3, 0, 0);")
                      .arg(midnight(QDate(2026, 1, 1))))
                .isEmpty());
    ModelDatabaseCalibList *list = ModelDatabaseCalibList::instance();
    QVERIFY(list->readDates(QStringLiteral("556")));
    QVERIFY(list->loadSelectedRecords());
    // The only record of 556, device 0 with signal 3, gets no row, yet the load reports success.
    // Serial and date remain, and the record of 555 shown before must be gone.
    QCOMPARE(ModelDatabaseCalibDataTable::instance()->rowCount(), 2);
    QCOMPARE(cell(0, 1), QStringLiteral("556"));
    QCOMPARE(cell(1, 1), QStringLiteral("2026.01.01"));
}

// A selection is loaded in one model reset, and the cell size follows the longest name shown,
// growing and shrinking with the selection.
void TestCalibRecordsDetail::selectionLoadedInOneReset()
{
    ModelDatabaseCalibDataTable *t = ModelDatabaseCalibDataTable::instance();
    // The size hint of the name column. It is read from different rows below, because one size
    // applies to all of them.
    auto cellSize = [t](int row) { return t->data(t->index(row, 0), Qt::SizeHintRole).toSize(); };
    QVERIFY(loadRow(QStringLiteral("device, signal, type, `index`"), QStringLiteral("2, 3, 0, 0")));
    const QSize shortName = cellSize(2);
    // Created after the first load, so it counts only the resets caused by the second one.
    QSignalSpy resets(t, &QAbstractItemModel::modelReset);
    QVERIFY(loadRow(QStringLiteral("device, signal, type, `index`"), QStringLiteral("4, 1, 1, 0")));
    QCOMPARE(resets.size(), 1);
    // Serial, date and two records: the second loadRow() adds to the selection and doesn't replace
    // the first record.
    QCOMPARE(t->rowCount(), 4);
    QCOMPARE(cell(2, 0), QStringLiteral("Измерение 25 мА"));
    QCOMPARE(cell(3, 0), QStringLiteral("T +50 °C Воспроизведение ток для 4000 Ом"));
    // Row 0 holds only the short serial caption, yet it must widen with the long name in row 3.
    QVERIFY2(cellSize(0).width() > shortName.width(),
             qPrintable(QStringLiteral("%1 after %2").arg(cellSize(0).width()).arg(shortName.width())));
    // The shell changes the database behind the model's back; the table follows only after the
    // load below.
    QVERIFY(shell(QStringLiteral("DELETE FROM table_calib WHERE device = 4;")).isEmpty());
    QVERIFY(ModelDatabaseCalibList::instance()->loadSelectedRecords());
    QCOMPARE(t->rowCount(), 3);
    // Taken from row 1 here and from row 2 before: with the long name gone, the size must return
    // to exactly what it was.
    QCOMPARE(cellSize(1), shortName);
}

QTEST_MAIN(TestCalibRecordsDetail)
#include "tst_calib_records_detail.moc"
