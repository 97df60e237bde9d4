/*
 * Checks the list model of saved protocol files against a real folder inside a temporary home:
 * order, decoded names, filtering, deletion and the arrival of a newly written protocol. The
 * singletons are created once, while the folder is emptied and refilled before each test, so a
 * test may delete files freely. Assertions read the model through shown(), which turns its rows
 * into a list of names.
 */
#include "framework/Configurator.h"
#include "framework/UserMessage.h"
#include "verification/ExcelHandler.h"
#include "verification/ModelProtocols.h"

#include <QTemporaryDir>
#include <QtTest>

class TstModelProtocols : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void filter_data();
    void filter();
    void deleteProtocol();
    void listedAfterWriting();

private:
    QStringList shown() const;
    void addFile(const QString &fileName, int ageSeconds);

    QTemporaryDir m_home;
    QString m_folder;
    QStringList m_messages;
};

void TstModelProtocols::initTestCase()
{
    QVERIFY(m_home.isValid());
    // HOME is redirected before Configurator is created, so a protocols folder derived from the
    // home path lands in the temporary directory. init() deletes that folder recursively, which
    // makes this order essential.
    qputenv("HOME", m_home.path().toUtf8());
    Configurator::create(this);
    ModelProtocols::create(this);
    UserMessage::setHandler([this](const QString &text) { m_messages << text; });
    m_folder = Configurator::instance()->protocolsFolder();
}

void TstModelProtocols::init()
{
    m_messages.clear();
    QDir(m_folder).removeRecursively();
    QDir().mkpath(m_folder);
    // The ages differ from the creation order: 100, 200 and 300 seconds must list as the second,
    // third and first file. The temporary file, only 50 seconds old, would head the list if it
    // were not skipped.
    addFile(QStringLiteral("Поверка ТСМ.xlsx"), 300);
    addFile(QStringLiteral("поверка 2%3a 10%2f12.xlsx"), 100);
    addFile(QStringLiteral("Калибровка.xlsx"), 200);
    addFile(QStringLiteral(".protocol-abc.tmp"), 50); // a protocol being written
    ModelProtocols::instance()->setFilter(QString());
    ModelProtocols::instance()->reload();
}

QStringList TstModelProtocols::shown() const
{
    ModelProtocols *m = ModelProtocols::instance();
    QStringList names;
    for (int r = 0; r < m->rowCount(); ++r)
        names << m->data(m->index(r, 0)).toString();
    return names;
}

void TstModelProtocols::addFile(const QString &fileName, int ageSeconds)
{
    QFile f(m_folder + fileName);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
    // The data has to reach the file before its time is set, since a later write would move the
    // modification time to now.
    f.flush();
    QVERIFY(
        f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
}

void TstModelProtocols::filter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("names");
    const QStringList all{"поверка 2: 10/12.xlsx", "Калибровка.xlsx", "Поверка ТСМ.xlsx"};
    QTest::newRow("none, newest first, names decoded") << QString() << all;
    QTest::newRow("capitals find small letters") << "ПОВЕРКА" << QStringList{all[0], all[2]};
    QTest::newRow("decoded characters") << ": 10/" << QStringList{all[0]};
    QTest::newRow("nothing matches: all shown") << "zzz" << all;
}

void TstModelProtocols::filter()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, names);
    ModelProtocols::instance()->setFilter(filter);
    QCOMPARE(shown(), names);
    QCOMPARE(ModelProtocols::instance()->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("Название"));
}

void TstModelProtocols::deleteProtocol()
{
    ModelProtocols *m = ModelProtocols::instance();
    QCOMPARE(m->protocolPath(m->index(0, 0)), m_folder + QStringLiteral("поверка 2%3a 10%2f12.xlsx"));
    m->deleteProtocol(m->index(0, 0));
    QVERIFY(m_messages.isEmpty());
    QVERIFY(!QFile::exists(m_folder + QStringLiteral("поверка 2%3a 10%2f12.xlsx")));
    QCOMPARE(shown(), (QStringList{"Калибровка.xlsx", "Поверка ТСМ.xlsx"}));

    // A file gone meanwhile cannot be deleted: the user is told and the list is read again.
    QFile::remove(m_folder + QStringLiteral("Калибровка.xlsx"));
    // Row 0 is now Калибровка.xlsx, because the model still lists the file that was removed behind
    // its back.
    m->deleteProtocol(m->index(0, 0));
    QCOMPARE(m_messages, QStringList{QStringLiteral("Ошибка удаления протокола!")});
    QCOMPARE(shown(), QStringList{"Поверка ТСМ.xlsx"});
}

void TstModelProtocols::listedAfterWriting()
{
    ExcelHandler handler(nullptr);
    VrProtocolData data;
    data.templatePath = QStringLiteral(NAVU_BIN_DIR "/templates/Протокол поверки.xlsx");
    handler.setVerificationSource([&data]() { return data; });
    QSignalSpy finished(&handler, &ExcelHandler::signalFinished);
    QVERIFY(handler.startRun(0, QStringLiteral("Новый")));
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.first().first().toInt(), 0);
    // The test calls no reload(): the new protocol must appear by itself, first as the newest,
    // beside the three files from init().
    QCOMPARE(shown().value(0), QStringLiteral("Новый.xlsx"));
    QCOMPARE(shown().size(), 4);
}

QTEST_MAIN(TstModelProtocols)
#include "tst_ModelProtocols.moc"
