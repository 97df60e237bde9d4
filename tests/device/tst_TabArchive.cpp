// The archive page: its buttons against the archive worker, the calibrator
// simulator and prepared folders standing in for removable drives.

#include "device/ArchiveRig.h"
#include "device/TabArchive.h"
#include "framework/Configurator.h"
#include "framework/HButton.h"
#include "framework/HTreeView.h"
#include "framework/IconSet.h"
#include "framework/PrField.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using H = ModbusHandler;

// Presses the archive page's buttons and checks what comes back: counts of worker actions,
// collected messages, folders on disk and rows of the tree model. One rig, one page and one
// archive folder serve the whole class, and the slots build on each other in the order they stand:
// the imports supply the folders that the folder choice, the export and the transfer open later. A
// press starts work that ends later, so a test notes the action count, presses, and waits for the
// count to grow. The drive picker is replaced by a callback that answers from a member.
class TestTabArchive : public QObject {
    Q_OBJECT

private:
    // Created in initTestCase() and deleted in cleanupTestCase(); m_rig and m_handler are taken
    // from it and are not deleted on their own.
    ArchiveRig *m_a = nullptr;
    // Short names for what the tests use most.
    PageRig *m_rig = nullptr;
    ArchiveHandler *m_handler = nullptr;
    TabArchive *m_page = nullptr;
    // The drives passed to the picker callback. init() empties the list, so a size of 0 after a
    // press means that the page did not ask.
    QStringList m_pickerOffers;
    // What the picker callback returns: the full path of a drive's root, or an empty string for a
    // cancelled choice.
    QString m_pickerAnswer;

    // Folder names are appended to this directly, so the path has to end with a separator.
    QString archive() const { return m_a->archive(); }
    ModelArchive *model() const { return ModelArchive::instance(); }
    // The total runs on through the whole class, so apart from the very first rescan the tests
    // compare it with a value taken before the press.
    int count(int action) const { return m_a->count(action); }
    void press(uchar id) { QTest::mouseClick(m_page->button(id), Qt::LeftButton); }

    // Drives mounted at the given folders of the work folder.
    void mountDrives(const QStringList &names)
    {
        // Imitates the block device tree and mount table of Linux. For {"usb1", "usb2"} it makes
        // disks sdb and sdc with partitions sdb1 and sdc1, and a table with one line for each
        // partition.
        const QString block = m_a->work.filePath(QStringLiteral("block"));
        // Without this, sdc from a row with two drives would still be there in a later row with
        // one.
        QDir(block).removeRecursively();
        QString table;
        for (int i = 0; i < names.size(); ++i) {
            const QString disk = QStringLiteral("sd%1").arg(QChar('b' + i));
            writeFile(block + QLatin1Char('/') + disk + QStringLiteral("/removable"), "1\n");
            QDir().mkpath(block + QLatin1Char('/') + disk + QLatin1Char('/') + disk + QLatin1Char('1'));
            // The fields are device, mount point, file system, options and two numbers, parted by
            // blanks. The path goes in unescaped, so the work folder's path must not contain a
            // blank.
            table += QStringLiteral("/dev/") + disk + QStringLiteral("1 ") + m_a->work.filePath(names.at(i)) +
                     QStringLiteral(" vfat rw 0 0\n");
        }
        // With no names the table is written empty, which is how the "no drive" row gets its
        // state.
        writeFile(m_a->work.filePath(QStringLiteral("mounts")), table.toUtf8());
        m_handler->setDriveProbe(block, m_a->work.filePath(QStringLiteral("mounts")));
    }

private slots:
    void initTestCase()
    {
        // Set before the rig exists, so that no time is converted in the machine's own zone first;
        // saveToFile() compares literal times such as 05:46:41.
        qputenv("TZ", "UTC");
        m_a = new ArchiveRig;
        m_rig = m_a->pages;
        m_handler = m_a->handler;
        // The callback is set on the class, not on a page, and captures this, so cleanupTestCase()
        // has to take it back.
        TabArchive::setDrivePicker([this](const QStringList &drives) {
            m_pickerOffers = drives;
            return m_pickerAnswer;
        });

        // The fixtures come first because the drive folders below are filled with copies of them.
        // One drive gets three files and the other one, and folderChoiceShowsItsFiles() tells the
        // two calibrators apart by these numbers.
        QVERIFY(m_a->writeFixtures());
        // Two drives with one calibrator folder each.
        for (const char *name : {"10", "9", "2"})
            QVERIFY(writeFile(m_a->work.filePath(QStringLiteral("usb1/TORVEL-NAVU-21/Archive/")) +
                                  QLatin1String(name),
                              fileBytes(m_a->fixtures + QLatin1String(name))));
        QVERIFY(writeFile(m_a->work.filePath(QStringLiteral("usb2/TORVEL-NAVU-22/Archive/8")),
                          fileBytes(m_a->fixtures + "8")));
        // The simulator serves the same files as the second drive. Its serial ".." means the
        // parent directory in a path, and networkDownload() relies on the failure this causes.
        QVERIFY(
            m_a->startSimulator({QStringLiteral("--mode"), QStringLiteral("0"), QStringLiteral("--serial"),
                                 QStringLiteral(".."), QStringLiteral("--archive-dir"),
                                 m_a->work.filePath(QStringLiteral("usb2/TORVEL-NAVU-22/Archive"))}));

        // Created but not shown: firstShowingRescans() needs to see the very first show().
        m_page = new TabArchive;
        m_page->resize(1000, 500);
    }

    void cleanupTestCase()
    {
        // The pickers belong to the class and would otherwise outlast this object.
        TabArchive::setDrivePicker(nullptr);
        TabArchive::setSavePathPicker(nullptr);
        // The page goes before the rig, in the reverse order of their creation.
        delete m_page;
        delete m_a;
    }

    void init()
    {
        // Runs before each test and also before each data row, so one row's messages are not
        // counted in the next.
        m_rig->messages.clear();
        m_pickerOffers.clear();
    }

    // The first showing rescans; later showings do not.
    void firstShowingRescans()
    {
        // Holds only while nothing has shown the page yet, so this test has to stay the first one.
        QVERIFY(!m_handler->isScanned());
        m_page->show();
        QVERIFY(TestSupport::waitFor([&] { return count(ArchiveHandler::ActionRescan) == 1; }, 15000));
        m_page->hide();
        m_page->show();
        // There is no event to wait for when nothing should happen; the pause gives an unwanted
        // second rescan time to be counted. The page stays shown afterwards, and the later tests
        // use it that way.
        QTest::qWait(300);
        QCOMPARE(count(ArchiveHandler::ActionRescan), 1);
    }

    void importFromDrive_data()
    {
        QTest::addColumn<QStringList>("drives");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("folder"); // expected folder after the import; empty: none
        QTest::addColumn<QString>("message");
        QTest::newRow("no drive") << QStringList() << QString() << QString()
                                  << QStringLiteral("Внешний диск не найден!");
        QTest::newRow("several, cancelled")
            << QStringList{"usb1", "usb2"} << QString() << QString() << QString();
        // The answer is left empty on purpose: if the page did ask about a single drive, it would
        // get a cancel and the expected folder would not be imported.
        QTest::newRow("one: imported without asking")
            << QStringList{"usb1"} << QString() << QStringLiteral("TORVEL-NAVU-21") << QString();
        QTest::newRow("several: the chosen one")
            << QStringList{"usb1", "usb2"} << m_a->work.filePath(QStringLiteral("usb2"))
            << QStringLiteral("TORVEL-NAVU-22") << QString();
    }
    void importFromDrive()
    {
        QFETCH(QStringList, drives);
        QFETCH(QString, answer);
        QFETCH(QString, folder);
        QFETCH(QString, message);
        // The drives have to be in place before the press, since the press is what makes the page
        // look for them.
        mountDrives(drives);
        m_pickerAnswer = answer;
        const int imports = count(ArchiveHandler::ActionImport);
        press(1);
        // None or one drive gives 0 offers, two drives give 2: the question is expected only when
        // there is something to choose from.
        QCOMPARE(m_pickerOffers.size(), drives.size() > 1 ? drives.size() : 0);
        if (folder.isEmpty()) {
            // A fixed pause, as in firstShowingRescans(): an import that should not run has to get
            // the chance to show itself.
            QTest::qWait(300);
            QCOMPARE(count(ArchiveHandler::ActionImport), imports);
        } else {
            QVERIFY(
                TestSupport::waitFor([&] { return count(ArchiveHandler::ActionImport) > imports; }, 15000));
            QVERIFY(QDir(archive() + folder).exists());
        }
        QCOMPARE(m_rig->messages, message.isEmpty() ? QStringList() : QStringList{message});
    }

    // The folder choice shows that calibrator's files, read by the worker.
    void folderChoiceShowsItsFiles()
    {
        const int rescans = count(ArchiveHandler::ActionRescan);
        // Rescans so that the selector lists the folders that importFromDrive() has just added.
        m_page->button(0)->click();
        QVERIFY(TestSupport::waitFor([&] { return count(ArchiveHandler::ActionRescan) > rescans; }, 15000));
        ParameterEnum *selector = m_handler->folderSelector();
        for (const EnumItem &item : selector->itemList()) {
            const int loads = count(ArchiveHandler::ActionLoadTree);
            selector->setValue(item.code);
            // Setting the value from code is not an edit by the user, so the test emits the signal
            // that makes the page load the folder.
            emit m_page->folderField()->changed();
            QVERIFY(
                TestSupport::waitFor([&] { return count(ArchiveHandler::ActionLoadTree) > loads; }, 15000));
            // The load may be counted before the model has taken the result over, hence a retried
            // comparison instead of a single one.
            QTRY_COMPARE(model()->folder(), ArchiveHandler::selectedDeviceFolder());
            // TORVEL-NAVU-21 holds files 10, 9 and 2, which makes 3 top rows; a row stands for a
            // file, not for a reading.
            QCOMPARE(model()->rowCount(), item.text == QLatin1String("TORVEL-NAVU-21") ? 3 : 1);
        }
        // The cast gives both sides the same pointer type, which QCOMPARE needs.
        QCOMPARE(m_page->treeView()->model(), static_cast<QAbstractItemModel *>(model()));
    }

    void networkDownload()
    {
        // Disconnected: a message, nothing requested.
        const int from = m_rig->finished.size();
        press(2);
        QCOMPARE(m_rig->messages, QStringList{QStringLiteral("Связь с НАВУ не установлена!")});
        QCOMPARE(m_rig->indexOf(H::actDownloadArchive, from), -1);
        // A download that fails (the calibrator's serial cannot name a folder)
        // still rescans and shows the selected folder's files again.
        m_rig->messages.clear();
        QVERIFY(m_rig->run(H::actConnect, H::actReadAll));
        // A folder that does not exist empties the model, so rows that appear later can only come
        // from the page's own reload.
        model()->reload(m_a->work.filePath(QStringLiteral("nowhere/")));
        QCOMPARE(model()->rowCount(), 0);
        const int rescans = count(ArchiveHandler::ActionRescan);
        press(2);
        QVERIFY(TestSupport::waitFor([&] { return count(ArchiveHandler::ActionRescan) > rescans; }, 20000));
        QVERIFY(m_rig->messages.contains(QStringLiteral("Ошибка загрузки архива по сети!")));
        // Waited for separately, because the rescan can be counted before the files are shown
        // again.
        QVERIFY(TestSupport::waitFor([&] { return model()->rowCount() > 0; }));
        QCOMPARE(model()->folder(), ArchiveHandler::selectedDeviceFolder());
        QVERIFY(m_rig->run(H::actDisconnect));
    }

    void saveToFile()
    {
        // Starts from the first entry and then moves to TORVEL-NAVU-21, whose file 10 has the
        // readings expected below.
        m_handler->folderSelector()->setValue(m_handler->folderSelector()->itemList().first().code);
        for (const EnumItem &item : m_handler->folderSelector()->itemList()) {
            if (item.text == QLatin1String("TORVEL-NAVU-21"))
                m_handler->folderSelector()->setValue(item.code);
        }
        // Loads through the model directly, so the rows are there for the next lines without
        // waiting for the worker.
        model()->reload();
        press(4);
        QCOMPARE(m_rig->messages, QStringList{QStringLiteral("Элементы архива не выбраны!")});
        m_rig->messages.clear();
        // The readings of file 10 checked through the view's check box.
        const QModelIndex file = model()->index(0, 0);
        QVERIFY(model()->setData(file, Qt::Checked, Qt::CheckStateRole));
        const QString path = m_a->work.filePath(QStringLiteral("export.txt"));
        QString offered;
        // The assignment also yields the returned path. As offered starts empty, the comparison
        // after the press proves that the page asked for a path.
        TabArchive::setSavePathPicker([&](QWidget *) { return offered = path; });
        press(4);
        QCOMPARE(offered, path);
        // Compared byte by byte: UTF-8 text, two blanks after each value and CR LF at the end of a
        // line all belong to the format.
        QCOMPARE(fileBytes(path), QByteArray("Время: 05:46:41  Канал 2: 4.500 мА  Канал 2: 12.250 кПа  \r\n"
                                             "Время: 05:46:42  Канал 2: ↑  Канал 2: ↓  \r\n"));
        QVERIFY(m_rig->messages.isEmpty());
    }

    void transferToVerification()
    {
        // The hooks refer to the local variables below, so they must be taken back before this
        // function returns. No check stands between setting and resetting them, because a failed
        // check returns at once.
        ModelArchive::VerificationHooks hooks;
        bool running = false;
        int added = 0;
        int shown = 0;
        hooks.running = [&] { return running; };
        hooks.addPoint = [&](const ArchiveTransferPoint &) { ++added; };
        hooks.showResults = [&] { ++shown; };
        ModelArchive::setVerificationHooks(hooks);
        // Clears the mark that saveToFile() left on file 10, so that the first press finds nothing
        // checked.
        for (int r = 0; r < model()->rowCount(); ++r)
            model()->setData(model()->index(r, 0), Qt::Unchecked, Qt::CheckStateRole);
        press(5);
        // Something is checked now but running is still false, so this press leads to the second
        // message, about starting the verification.
        model()->setData(model()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
        press(5);
        running = true;
        press(5); // measurement readings only
        model()->setData(model()->index(1, 0), Qt::Checked, Qt::CheckStateRole);
        press(5);
        ModelArchive::setVerificationHooks({});
        QCOMPARE(
            m_rig->messages,
            (QStringList{QStringLiteral("Элементы архива не выбраны!"),
                         QStringLiteral("Для переноса архивных данных необходимо запустить поверку (вкладка "
                                        "«Поверка»)\u200E!"),
                         QStringLiteral("Ошибка переноса в результаты поверки!")}));
        // Totals over all four presses: two points handed over and the results opened once, beside
        // the three messages above.
        QCOMPARE(added, 2);
        QCOMPARE(shown, 1);
    }

    // A file of 2 MB of one-byte records is read by the worker and shown up
    // to the limit of one file, with the message that names it.
    void largeArchiveReadInTheWorker()
    {
        const QString folder = archive() + QStringLiteral("TORVEL-NAVU-40/Archive/");
        // 2097152 is 2 * 1024 * 1024, so one-byte records give about two million of them, far
        // above the limit of 50000.
        QVERIFY(writeArchiveFixtures(
            folder, {QStringLiteral("--one-byte-records"), QStringLiteral("40"), QStringLiteral("2097152")}));
        const int rescans = count(ArchiveHandler::ActionRescan);
        press(0);
        QVERIFY(TestSupport::waitFor([&] { return count(ArchiveHandler::ActionRescan) > rescans; }, 15000));
        ParameterEnum *selector = m_handler->folderSelector();
        int code = -1;
        for (const EnumItem &item : selector->itemList()) {
            if (item.text == QLatin1String("TORVEL-NAVU-40"))
                code = item.code;
        }
        // Must come before the conversion below, where uchar(-1) would turn into 255 and pass for
        // a code.
        QVERIFY(code >= 0);
        const int loads = count(ArchiveHandler::ActionLoadTree);
        selector->setValue(uchar(code));
        // Cleared after the rescan, so that the comparison at the end sees just the messages of
        // this load.
        m_rig->messages.clear();
        emit m_page->folderField()->changed();
        QVERIFY(TestSupport::waitFor([&] { return count(ArchiveHandler::ActionLoadTree) > loads; }, 60000));
        QTRY_COMPARE(model()->folder(), folder);
        QCOMPARE(model()->rowCount(), 1);
        QCOMPARE(model()->rowCount(model()->index(0, 0)), 50000);
        QCOMPARE(m_rig->messages,
                 QStringList{QStringLiteral(
                     "Архив 40: показаны первые 50000 точек (не более 50000 точек из одного файла).")});
    }

    // The choice among several drives: the prompt, the roots, "Выбрать" takes
    // the shown one, "Отмена" nothing.
    void drivePickerDialog_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("select") << QStringLiteral("Выбрать") << int(QDialog::Accepted);
        QTest::newRow("cancel") << QStringLiteral("Отмена") << int(QDialog::Rejected);
    }
    void drivePickerDialog()
    {
        QFETCH(QString, button);
        QFETCH(int, result);
        const QString prompt = QStringLiteral("Выбор диска для загрузки архивов");
        // The second root has a blank and Cyrillic letters, to show that a path comes back whole.
        DialogPickUsbDisk dialog(prompt, {QStringLiteral("/media/a"), QStringLiteral("/media/флешка b")});
        QVERIFY(!dialog.parent());
        const QList<QLabel *> labels = dialog.findChildren<QLabel *>();
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first()->text(), prompt);
        QCOMPARE(dialog.comboBox()->count(), 2);
        // Picks the second entry, since a dialog that ignored the choice and returned the first
        // would otherwise pass.
        dialog.comboBox()->setCurrentIndex(1);
        QCOMPARE(dialog.selectedText(), QStringLiteral("/media/флешка b"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QString png = QDir::temp().filePath(QStringLiteral("dialog_pick_usb_disk.png"));
        QVERIFY(dialog.grab().save(png));
        // Found by its caption; it stays null if no button carries it, and the check below stops
        // the test before the click.
        QPushButton *pressed = nullptr;
        for (QPushButton *b : dialog.findChildren<QPushButton *>()) {
            if (b->text() == button)
                pressed = b;
        }
        QVERIFY(pressed);
        QTest::mouseClick(pressed, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), result);
    }

    // What the user sees: the whole button bar and the tree.
    void pageLooksRight()
    {
        m_page->updateView();
        const QString png = QDir::temp().filePath(QStringLiteral("tab_archive.png"));
        QVERIFY(m_page->grab().save(png));
        // isVisible() needs the page itself to be on screen. firstShowingRescans() left it shown,
        // so this test fails when run alone.
        for (uchar id : {0, 1, 2, 4, 5})
            QVERIFY(m_page->button(id)->isVisible());
    }
};

QTEST_MAIN(TestTabArchive)
#include "tst_TabArchive.moc"
