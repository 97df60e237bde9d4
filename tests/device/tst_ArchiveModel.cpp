// The archive reader and tree: files written by an independent script from the
// file layout, damaged ones among them, the text export and the hand-over of
// verification readings.

#include "device/ArchiveFile.h"
#include "device/ArchiveFixtures.h"
#include "device/ArchiveTree.h"
#include "device/ModelArchive.h"
#include "framework/GlobalTexts.h"
#include "framework/UserMessage.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>

namespace {

// Usable files end their caption with this time, and the readings of files 3, 27, 28 and 30 show
// its clock part, 05:46:40.
const QString kTime = QStringLiteral("2025.12.06 05:46:40");
// Start of the row text of a refused file. The tests tell refused from usable files by this
// prefix, so no usable caption may begin with it.
const QString kBroken = QStringLiteral("Ошибка в файле архива!");
// The fixture's file names as the tree lists them: numbers from the highest
// down, the name that is no number after the numbers.
const QStringList kOrder{"abc", "30", "29", "28", "27", "26", "25", "24", "23",
                         "22",  "21", "20", "10", "9",  "8",  "7",  "3",  "2"};

// Builds the expected row text of a usable file. Two blanks stand before the count and before the
// time, so a body that ends in a blank gives three: "Измерение " with 3 becomes "Измерение
// Количество точек: 3  2025.12.06 05:46:40". The count is filled into the literal before the parts
// are joined, so a percent sign in the body is left alone.
QString caption(const QString &body, int count)
{
    return body + QStringLiteral("  Количество точек: %1  ").arg(count) + kTime;
}

} // namespace

// Runs the archive model against one folder of fixture files. The folder is written and loaded
// once in initTestCase(), and most tests share that model, so a test must not change the fixture
// files or reload m_model. What tests do change (check marks, collected messages, transferred
// points) is reset by init(), which Qt Test calls before each test function and each data row.
// Tests that need other files build their own folder and model.
class TestArchiveModel : public QObject {
    Q_OBJECT

private:
    // The archives lie in a subfolder, so the exported text file written beside it does not turn
    // up as an archive.
    QTemporaryDir m_dir;
    // Ends with a slash, because file names are appended to it directly, as in m_folder + "9".
    QString m_folder;
    ModelArchive *m_model = nullptr;
    // Filled by the UserMessage handler from initTestCase(), also with messages caused by models
    // other than m_model.
    QStringList m_messages;
    QList<ArchiveTransferPoint> m_points;

    // Index of a top-level item. Rows follow kOrder, so row 0 is the file "abc".
    QModelIndex fileRow(int row) const { return m_model->index(row, 0); }
    // Collects the texts of the child rows below one file, in row order; a refused file gives an
    // empty list.
    QStringList readings(int row) const
    {
        QStringList out;
        const QModelIndex file = fileRow(row);
        for (int r = 0; r < m_model->rowCount(file); ++r)
            out << m_model->index(r, 0, file).data().toString();
        return out;
    }
    // Finds the first file in tree order whose caption starts with the text, or -1. The prefix
    // must tell the files apart: "Поверка" alone would fit both file 9 and file 2.
    int rowOfText(const QString &start) const
    {
        for (int r = 0; r < m_model->rowCount(); ++r) {
            if (fileRow(r).data().toString().startsWith(start))
                return r;
        }
        return -1;
    }
    // Clears the marks through the file rows. This counts on a file passing its state down to its
    // readings even when the file itself is already unchecked, as after
    // exportWritesCheckedReadings(), which marks single readings of files 10 and 2.
    void uncheckAll()
    {
        for (int r = 0; r < m_model->rowCount(); ++r)
            m_model->setData(fileRow(r), Qt::Unchecked, Qt::CheckStateRole);
    }
    // Replaces the file's content and reports success only if the number of bytes taken equals the
    // number given. The file is closed on return, so buffered bytes are on their way to the disk
    // before a model reads it.
    static bool writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }

private slots:
    void initTestCase()
    {
        // The expected texts hold clock times such as 05:46:41, so the zone has to be fixed before
        // times are turned into text; on a machine in another zone the hours would differ.
        qputenv("TZ", "UTC");
        // Makes the C library take over the changed variable now.
        tzset();
        GlobalTexts::create();
        // Collects the messages for comparison. The lambda holds this, so cleanupTestCase() has to
        // take it out again.
        UserMessage::setHandler([this](const QString &text) { m_messages << text; });
        m_folder = m_dir.filePath(QStringLiteral("files/"));
        QVERIFY(writeArchiveFixtures(m_folder));
        m_model = new ModelArchive(this);
        m_model->reload(m_folder);
    }

    // The handler outlives the test object unless it is removed here, and it would then write into
    // a destroyed list.
    void cleanupTestCase() { UserMessage::setHandler(nullptr); }

    void init()
    {
        m_messages.clear();
        m_points.clear();
        uncheckAll();
    }

    // Highest number first, numbers compared as numbers; damaged files keep
    // their place, named by their file name (0 when it is no number).
    void filesInNumberOrder()
    {
        QList<quint64> numbers;
        for (int r = 0; r < m_model->rowCount(); ++r)
            numbers << fileRow(r).data(ModelArchive::NumberRole).toULongLong();
        // Sorted downwards as text, 9, 8 and 7 would stand before 30, and 20 before 2 but after 3;
        // the list only fits a comparison by value.
        const QList<quint64> expected{30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 10, 9, 8, 7, 3, 2};
        // The file "abc" sorts after the numbers and so comes first.
        QCOMPARE(numbers.size(), expected.size() + 1);
        // The name "abc" gives number 0 yet stands first, so its place does not follow from its
        // number.
        QCOMPARE(numbers.first(), quint64(0));
        QCOMPARE(numbers.mid(1), expected);
        QVERIFY(fileRow(0).data().toString().startsWith(kBroken));
        QCOMPARE(m_model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Архив"));
    }

    // Each row names a fixture file, its row text and the texts of its readings. The name is
    // looked up in kOrder, so a new fixture file has to be entered there too.
    void captionsAndReadings_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("unified signal: two main values, three blanks before the count")
            << "10" << caption(QStringLiteral("Измерение Унифицированный сигнал 2 "), 2)
            << QStringList{QStringLiteral("Время: 05:46:41  Канал 2: 4.500 мА  Канал 2: 12.250 кПа  "),
                           QStringLiteral("Время: 05:46:42  Канал 2: ↑  Канал 2: ↓  ")};
        // The dash text brings its own blanks, " – ", which is why two blanks stand before it and
        // three after. The raw values behind this file are checked in transferToVerification():
        // 100.126 is shown here as 100.13, and state 9 as "Ошибка 9!".
        QTest::newRow("verification with absolute errors and the input")
            << "9" << caption(QStringLiteral("Поверка Датчик №5:ТСП-100"), 2)
            << QStringList{
                   QStringLiteral("Время: 05:46:43  Канал 2: 100.13 °C  Канал 2: 138.50 Ом  Ввод: 99.5 Ом  "
                                  "Эталон: 100.0000 °C  Реле: 7 7  Δ: -0.12500 °C  Δ доп: Ошибка 9!  "),
                   QStringLiteral("Время: 05:46:44  Канал 2:  –   Канал 2:  –   Ввод: Нет связи  "
                                  "Эталон: 50.5000 °C  Реле: 1 1  Δ: 0.50000 °C  Δ доп: 0.30000 °C  ")};
        // The errors read zero although 4.004 and 4.000 differ by 0.1 %, so the text does not work
        // them out from the two values.
        QTest::newRow("relative errors, long header, short records")
            << "2" << caption(QStringLiteral("Поверка I 25 мА, I 25 мА"), 2)
            << QStringList{
                   QStringLiteral("Время: 05:46:45  Канал 2: 4.004 мА  Канал 1: 4.000 мА  δ: 0.00000 %  "
                                  "δ доп: 0.00000 %  "),
                   QStringLiteral("Время: 05:46:46  Канал 2: 19.990 мА  Канал 1: 20.000 мА  δ: 0.00000 %  "
                                  "δ доп: 0.00000 %  ")};
        QTest::newRow("reproduction with the auxiliary second value")
            << "8" << caption(QStringLiteral("Воспроизведение I 25 мА, Унифицированный сигнал 1 "), 1)
            << QStringList{QStringLiteral("Время: 05:46:47  Канал 2: 12.000 мА  Канал 1: 50.00 %  "
                                          "Канал 1: 250.00 кПа  ")};
        // A reading that shows nothing but its time still counts and still gets a row: three here.
        QTest::newRow("nothing recorded")
            << "3" << caption(QStringLiteral("Измерение "), 3)
            << QStringList{QStringLiteral("Время: 05:46:40  "), QStringLiteral("Время: 05:46:40  "),
                           QStringLiteral("Время: 05:46:40  ")};
        // File 28 stands directly before file 27 in the tree. Its unit "мВ" is what the next row
        // must not inherit.
        QTest::newRow("full header before a short one")
            << "28" << caption(QStringLiteral("Измерение U 300 мВ"), 1)
            << QStringList{QStringLiteral("Время: 05:46:40  Канал 2: 1.5 мВ  ")};
        // The unit is empty here, so "1.5" is followed by three blanks: the one before the unit
        // and the two that close each part. With a unit carried over from file 28 the text would
        // read "1.5 мВ".
        QTest::newRow("short header: the rest from the defaults, nothing carried over")
            << "27" << caption(QStringLiteral("Измерение U 300 мВ"), 1)
            << QStringList{QStringLiteral("Время: 05:46:40  Канал 2: 1.5   ")};
        // Twenty letters, A to T, with no zero byte among them. A reader that looked for the zero
        // alone would run on into the bytes behind the field.
        QTest::newRow("unit text without a zero byte ends at its field")
            << "30" << caption(QStringLiteral("Измерение U 78 мВ"), 1)
            << QStringList{QStringLiteral("Время: 05:46:40  Канал 2: 0.00000 ABCDEFGHIJKLMNOPQRST  ")};
        // A file is used whole or refused whole, and the row says why.
        const QList<QPair<const char *, const char *>> damaged{
            {"20", "размер точки 0 байт, а не от 1 до 152"},
            {"21", "размер точки 153 байт, а не от 1 до 152"},
            {"22", "размер точки -152 байт, а не от 1 до 152"},
            {"23", "заголовок неполный"},
            {"24", "заголовок неполный"},
            {"25", "заголовок неполный"},
            {"26", "заголовок неполный"},
            {"29", "файл обрывается внутри точки 20"},
            {"7", "в заголовке номер 8"},
            {"abc", "имя файла не номер архива"}};
        // A refused file has neither count nor time in its row, only the prefix, its name and the
        // reason, and no readings below. File 20 gives "Ошибка в файле архива! Файл «20»: размер
        // точки 0 байт, а не от 1 до 152." The reasons hold Cyrillic letters and are decoded as
        // UTF-8.
        for (const auto &file : damaged)
            QTest::newRow(qPrintable(QStringLiteral("damaged %1").arg(QLatin1String(file.first))))
                << file.first
                << kBroken + QStringLiteral(" Файл «%1»: %2.")
                                 .arg(QLatin1String(file.first), QString::fromUtf8(file.second))
                << QStringList();
    }
    void captionsAndReadings()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QStringList, texts);
        // The row comes from the expected order and not from a search by caption, so a right text
        // in the wrong place fails as well.
        const int row = kOrder.indexOf(name);
        QVERIFY(row >= 0);
        QCOMPARE(fileRow(row).data().toString(), caption);
        QCOMPARE(readings(row), texts);
        // Kind 0 with index -1 marks a file; kind 1 with the position inside the file marks a
        // reading.
        QCOMPARE(fileRow(row).data(ModelArchive::KindRole).toInt(), 0);
        QCOMPARE(fileRow(row).data(ModelArchive::IndexRole).toInt(), -1);
        for (int r = 0; r < texts.size(); ++r) {
            const QModelIndex reading = m_model->index(r, 0, fileRow(row));
            QCOMPARE(reading.data(ModelArchive::KindRole).toInt(), 1);
            QCOMPARE(reading.data(ModelArchive::IndexRole).toInt(), r);
            // The user value joins both numbers: file number plus 1000 times the position, so the
            // second reading of file 9 gives 9 + 1000 = 1009.
            QCOMPARE(reading.data(Qt::UserRole).toInt(),
                     int(fileRow(row).data(ModelArchive::NumberRole).toULongLong()) + r * 1000);
        }
    }

    // Checking a file checks its readings; a reading's own box leaves the file's.
    void checkStates()
    {
        const int row = rowOfText(QStringLiteral("Поверка Датчик"));
        const QModelIndex file = fileRow(row);
        QVERIFY(file.flags() & Qt::ItemIsUserCheckable);
        QVERIFY(!m_model->anyRecordChecked());
        QSignalSpy changed(m_model, &QAbstractItemModel::dataChanged);
        QVERIFY(m_model->setData(file, Qt::Checked, Qt::CheckStateRole));
        // One signal for the file, although its readings change with it.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(m_model->index(1, 0, file).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QVERIFY(m_model->anyRecordChecked());
        QVERIFY(m_model->setData(m_model->index(0, 0, file), Qt::Unchecked, Qt::CheckStateRole));
        // Still one: setting the box of a single reading changes its state without a dataChanged
        // signal from the model.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(file.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(m_model->index(0, 0, file).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        // A file without readings checks nothing that could be exported.
        uncheckAll();
        // The search finds row 0, the file "abc", which has no readings. The file's own mark does
        // not count for anyRecordChecked().
        m_model->setData(fileRow(rowOfText(kBroken)), Qt::Checked, Qt::CheckStateRole);
        QVERIFY(!m_model->anyRecordChecked());
    }

    // Checked readings in tree order, one UTF-8 line each with CR LF; file items never.
    void exportWritesCheckedReadings()
    {
        m_model->setData(fileRow(rowOfText(QStringLiteral("Поверка Датчик"))), Qt::Checked,
                         Qt::CheckStateRole);
        const int relative = rowOfText(QStringLiteral("Поверка I 25"));
        // Marks one reading while its file stays unchecked; the export has to go by the reading's
        // own mark.
        m_model->setData(m_model->index(1, 0, fileRow(relative)), Qt::Checked, Qt::CheckStateRole);
        const int unified = rowOfText(QStringLiteral("Измерение Унифицированный"));
        m_model->setData(m_model->index(1, 0, fileRow(unified)), Qt::Checked, Qt::CheckStateRole);
        const QString path = m_dir.filePath(QStringLiteral("export.txt"));
        // An older and longer file lies at the target. If the export did not cut it off, the rest
        // of the 5000 bytes would follow the new lines and the comparison below would fail.
        QVERIFY(writeFile(path, QByteArray(5000, 'x')));
        QVERIFY(m_model->saveChecked(path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Files 9, 2 and 10 were marked in that order, but the lines follow the tree: 10, 9, 9, 2.
        const QByteArray expected =
            "Время: 05:46:42  Канал 2: ↑  Канал 2: ↓  \r\n"
            "Время: 05:46:43  Канал 2: 100.13 °C  Канал 2: 138.50 Ом  Ввод: 99.5 Ом  Эталон: 100.0000 °C  "
            "Реле: 7 7  Δ: -0.12500 °C  Δ доп: Ошибка 9!  \r\n"
            "Время: 05:46:44  Канал 2:  –   Канал 2:  –   Ввод: Нет связи  Эталон: 50.5000 °C  Реле: 1 1  "
            "Δ: 0.50000 °C  Δ доп: 0.30000 °C  \r\n"
            "Время: 05:46:46  Канал 2: 19.990 мА  Канал 1: 20.000 мА  δ: 0.00000 %  δ доп: 0.00000 %  \r\n";
        QCOMPARE(f.readAll(), expected);
        // A successful export stays silent.
        QVERIFY(m_messages.isEmpty());
    }

    void exportFailures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::newRow("folder missing")
            << m_dir.filePath(QStringLiteral("none/x.txt")) << QStringLiteral("Ошибка открытия файлов!");
        // This Linux device can be opened but answers writes with "no space left", which reaches
        // the second message. QFile buffers small writes, so the error may show only when the
        // buffer is flushed.
        QTest::newRow("device full") << QStringLiteral("/dev/full") << QStringLiteral("Ошибка записи!");
    }
    void exportFailures()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        // Something has to be marked, or there would be nothing to write to the full device.
        m_model->setData(fileRow(rowOfText(QStringLiteral("Поверка Датчик"))), Qt::Checked,
                         Qt::CheckStateRole);
        QVERIFY(!m_model->saveChecked(path));
        // Exactly one message for each failure.
        QCOMPARE(m_messages, QStringList{message});
    }

    // Verification readings become points; others are skipped.
    void transferToVerification()
    {
        ModelArchive::VerificationHooks hooks;
        hooks.running = [] { return true; };
        hooks.addPoint = [this](const ArchiveTransferPoint &p) { m_points << p; };
        // The hooks belong to the class and not to one model, and they hold this, so they are
        // replaced by empty ones once the transfer is done.
        ModelArchive::setVerificationHooks(hooks);
        // Measurement readings only: nothing added.
        m_model->setData(fileRow(rowOfText(QStringLiteral("Измерение Унифицированный"))), Qt::Checked,
                         Qt::CheckStateRole);
        // The two marked readings of file 10 are passed over, and with no point handed on the
        // result is false.
        QVERIFY(!m_model->transferToVerification());
        QVERIFY(m_points.isEmpty());
        // Two files alternately: each header is loaded as the number changes.
        m_model->setData(fileRow(rowOfText(QStringLiteral("Поверка Датчик"))), Qt::Checked,
                         Qt::CheckStateRole);
        m_model->setData(fileRow(rowOfText(QStringLiteral("Поверка I 25"))), Qt::Checked, Qt::CheckStateRole);
        QVERIFY(m_model->transferToVerification());
        ModelArchive::setVerificationHooks({});
        // File 10 is still marked, so six readings were looked at: its two are skipped, and files
        // 9 and 2 give two points each. They come in tree order, points 0 and 1 from file 9,
        // points 2 and 3 from file 2.
        QCOMPARE(m_points.size(), 4);
        // Absolute errors, a reference recorded: reference and main channel.
        const ArchiveTransferPoint &a = m_points.at(0);
        QCOMPARE(a.error.value, -0.125);
        QCOMPARE(a.error.unit, QStringLiteral("°C"));
        // The state travels with the value: the limit shown as "Ошибка 9!" arrives as state 9.
        QCOMPARE(a.errorLimit.state, 9);
        QCOMPARE(a.reference.value, 100.0);
        QCOMPARE(a.reference.unit, QStringLiteral("°C"));
        // The stored value is handed over, not the 100.13 of the reading's text.
        QCOMPARE(a.signal.value, 100.126);
        // A main value shown as a dash does not hold the point back; its state 3 goes along and
        // the reference is still filled.
        QCOMPARE(m_points.at(1).signal.state, 3);
        QCOMPARE(m_points.at(1).reference.value, 50.5);
        // Relative errors, no reference: main as reference, auxiliary as signal.
        const ArchiveTransferPoint &b = m_points.at(3);
        QCOMPARE(b.error.unit, QStringLiteral("%"));
        QCOMPARE(b.reference.value, 19.99);
        QCOMPARE(b.reference.unit, QStringLiteral("мА"));
        QCOMPARE(b.signal.value, 20.0);
    }

    // Truncated and random files: the reader ends and the tree holds only what
    // the files can give.
    void damagedFilesNeverHang()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        // A model of its own, so the shared one keeps the fixture files.
        ModelArchive model;
        QFile source(m_folder + QStringLiteral("9"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray whole = source.readAll();
        // Both 352 and 152 divide by 4, so these steps hit each length at which the file ends on a
        // reading's border as well as many in between.
        for (int length = 0; length <= whole.size(); length += 4) {
            QVERIFY(writeFile(folder + QStringLiteral("9"), whole.left(length)));
            model.reload(folder);
            // Even the empty file keeps its row.
            QCOMPARE(model.rowCount(), 1);
            // Used whole or refused whole: a file cut inside a reading shows none.
            const bool usable = length >= 352 && (length - 352) % 152 == 0;
            // With a header of 352 bytes and readings of 152, the lengths 352, 504 and 656 give 0,
            // 1 and 2 readings; 500 gives none.
            QCOMPARE(model.rowCount(model.index(0, 0)), usable ? (length - 352) / 152 : 0);
            // A header without readings is still usable: at 352 bytes the row shows a caption, not
            // the error.
            QCOMPARE(model.index(0, 0).data().toString().startsWith(kBroken), !usable);
        }
        // The fixed seed makes each run produce the same files, so a failure can be repeated.
        QRandomGenerator random(7700);
        for (int round = 0; round < 300; ++round) {
            // Between 0 and 1999 bytes. The loop below fills each of them, so the content can
            // start uninitialized.
            QByteArray bytes(random.bounded(2000), Qt::Uninitialized);
            for (char &c : bytes)
                c = char(random.bounded(256));
            // Half of them with plausible lengths, so that records get read.
            if (round % 2 && bytes.size() >= 24) {
                // Two 8-byte lengths at offsets 8 and 16, hence the 24 bytes asked for above. The
                // record length runs from -10 to 199 and so falls on both sides of the accepted
                // range 1 to 152.
                const qint64 header = random.bounded(400);
                const qint64 record = random.bounded(-10, 200);
                memcpy(bytes.data() + 8, &header, 8);
                memcpy(bytes.data() + 16, &record, 8);
            }
            QVERIFY(writeFile(folder + QStringLiteral("5"), bytes));
            model.reload(folder);
            QVERIFY(model.rowCount() >= 1);
            QVERIFY(model.rowCount(model.index(0, 0)) <= bytes.size());
        }
    }

    // A file of 2 MB of one-byte records shows the first readings up to the
    // limit, with a message that names it; a normal file beside it loads whole.
    void oneByteRecordsAreCut()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        QVERIFY(writeArchiveFixtures(
            folder, {QStringLiteral("--one-byte-records"), QStringLiteral("40"), QStringLiteral("2097152")}));
        QVERIFY(QFile::copy(m_folder + QStringLiteral("10"), folder + QStringLiteral("10")));
        ModelArchive model;
        model.reload(folder);
        QCOMPARE(model.rowCount(), 2);
        // The caption keeps the full count even though fewer rows are shown. The blank after the
        // number rules out a longer one, such as 20971520.
        QVERIFY(model.index(0, 0).data().toString().contains(QStringLiteral("Количество точек: 2097152 ")));
        QCOMPARE(model.rowCount(model.index(0, 0)), 50000);
        QCOMPARE(model.index(49999, 0, model.index(0, 0)).data(ModelArchive::IndexRole).toInt(), 49999);
        // The cut in file 40 does not stop the loading of the file after it.
        QCOMPARE(model.rowCount(model.index(1, 0)), 2);
        QCOMPARE(m_messages,
                 QStringList{QStringLiteral(
                     "Архив 40: показаны первые 50000 точек (не более 50000 точек из одного файла).")});
    }

    // The limits of one file and of the whole tree, on the fixture files.
    void limits_data()
    {
        QTest::addColumn<int>("perFile");
        QTest::addColumn<int>("perTree");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QStringList>("messages");
        // The two limits are written out as 1, so this text fits only the row with one reading per
        // file.
        const QString file =
            QStringLiteral("Архив %1: показаны первые 1 точек (не более 1 точек из одного файла).");
        // The eight usable files hold 13 readings: three in file 3, two each in 10, 9 and 2, one
        // each in 30, 28, 27 and 8. Three per file is therefore just enough to show them whole.
        QTest::newRow("large enough") << 3 << 100 << 13 << QStringList();
        // Files 10, 9, 3 and 2 hold more than one reading.
        QTest::newRow("one per file")
            << 1 << 100 << 8 << QStringList{file.arg(10), file.arg(9), file.arg(3), file.arg(2)};
        // 30, 28 and 27 fill the tree; the files after them show no readings.
        QTest::newRow("three in the tree")
            << 100 << 3 << 3
            << QStringList{QStringLiteral("Показаны не все точки архива: не более 3 точек во всём архиве.")};
    }
    void limits()
    {
        QFETCH(int, perFile);
        QFETCH(int, perTree);
        QFETCH(int, shown);
        QFETCH(QStringList, messages);
        // Loads the tree without a model, so the messages come back in the result and do not pass
        // through the handler.
        const ArchiveTreeData data = ArchiveTree::load(m_folder, perFile, perTree);
        int readings = 0;
        for (const ArchiveTreeFile &file : data.files) {
            QVERIFY(file.readings.size() <= perFile);
            readings += file.readings.size();
        }
        QCOMPARE(readings, shown);
        // The limits cut readings, not files: the 18 rows stay.
        QCOMPARE(data.files.size(), kOrder.size());
        QCOMPARE(data.messages, messages);
    }

    void fixedTexts_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("text");
        // The two Cyrillic letters take four bytes, the zero one and "xyz" three. The length has
        // to be given, as otherwise the array would end at the zero.
        QTest::newRow("ends at zero") << QByteArray("мА\0xyz", 8) << QStringLiteral("мА");
        QTest::newRow("no zero: the whole field") << QByteArray("12345678") << QStringLiteral("12345678");
        QTest::newRow("empty") << QByteArray(8, '\0') << QString();
    }
    void fixedTexts()
    {
        QFETCH(QByteArray, field);
        QFETCH(QString, text);
        // More text directly behind the field: a reader that passes its 8 bytes would return
        // "12345678next".
        QByteArray padded = field + QByteArray("next");
        QCOMPARE(fixedTextToString(padded.constData(), 8), text);
        // Writing cuts to the field and always leaves a zero byte at its end.
        char out[8];
        copyToFixedText(out, 8, QStringLiteral("ABCDEFGHIJ"));
        // Seven of the ten letters fit, because the eighth byte is kept for the zero.
        QCOMPARE(QByteArray(out, 8), QByteArray("ABCDEFG\0", 8));
    }
};

QTEST_MAIN(TestArchiveModel)
#include "tst_ArchiveModel.moc"
