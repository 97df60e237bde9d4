// One program per user folder runs graduation: a second one finds the folder
// taken, is told so and has no graduation, so it writes nothing over the
// first one's results; the claim ends with the program however it ends.
#include "app/WindowRig.h"
#include "graduation/GraduationLayer.h"
#include "graduation/ModelGrResults.h"
#include "graduation/TabGraduation.h"

#include <QFile>
#include <QtTest>

namespace {
// Takes the folder's claim as the program does (flock on the lock file, which
// may be one it cannot write or a directory) and
// says "held" or "busy"; keeps it until its input closes or it is killed.
const char *kHolder = "import fcntl,os,sys\n"
                      "try:\n"
                      "    fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o644)\n"
                      "except OSError:\n"
                      "    fd = os.open(sys.argv[1], os.O_RDONLY)\n"
                      "try:\n"
                      "    fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)\n"
                      "except OSError:\n"
                      "    print('busy', flush=True); sys.exit(0)\n"
                      "print('held', flush=True)\n"
                      "sys.stdin.read()\n";

const QByteArray kResults("[COMMON]\ncountD=1\ncountP=2\n\n"
                          "[0]\n&prSerial=4401\n&prCoeffA=0\n&prCoeffB=0\n&prCoeffC=0\n&prCheck=1\n"
                          "&prCoeffError=0\nP\\0\\&prInit=1\nP\\0\\&prDevice=20.5\nP\\0\\&prEtalon=20\n"
                          "P\\1\\&prInit=0\nP\\1\\&prDevice=0\nP\\1\\&prEtalon=0\n\n");
} // namespace

class TestGradOneWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void secondProgramIsRefused_data();
    void secondProgramIsRefused();

private:
    QByteArray startHolder(TestSupport::ChildProcess &p) const
    {
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"), QString::fromLatin1(kHolder), lockPath()});
        return TestSupport::waitFor([&] { return p.canReadLine(); }, 20000) ? p.readLine().trimmed()
                                                                            : QByteArray();
    }
    QString lockPath() const { return Configurator::userFolder() + QStringLiteral("graduation.lock"); }
    QString tmpPath() const { return Configurator::userFolder() + QStringLiteral("tmp.ini"); }
    QByteArray tmpText() const
    {
        QFile f(tmpPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    WindowRig m_rig;
};

void TestGradOneWindow::initTestCase()
{
    StartOptions::instance().onewiregrad = true;
    GraduationLayer::registerInMainWindow();
}

void TestGradOneWindow::secondProgramIsRefused_data()
{
    QTest::addColumn<bool>("lockIsDirectory");
    QTest::newRow("lock file") << false;
    // A lock file no one may write, as a directory is, locks all the same.
    QTest::newRow("directory in its place") << true;
}

void TestGradOneWindow::secondProgramIsRefused()
{
    QFETCH(bool, lockIsDirectory);
    QVERIFY(QDir().mkpath(Configurator::userFolder()));
    QFile::remove(lockPath());
    QDir().rmdir(lockPath());
    if (lockIsDirectory)
        QVERIFY(QDir().mkpath(lockPath()));
    {
        QFile f(tmpPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(kResults), qint64(kResults.size()));
    }
    // Another program runs graduation on the folder.
    TestSupport::ChildProcess other;
    QCOMPARE(startHolder(other), QByteArray("held"));
    m_rig.build();
    QCOMPARE(m_rig.messages.size(), 1);
    QVERIFY2(m_rig.messages.first().startsWith(QStringLiteral("Градуировка уже открыта в другом окне")) &&
                 m_rig.messages.first().contains(QDir::toNativeSeparators(Configurator::userFolder())),
             qPrintable(m_rig.messages.first()));
    QVERIFY(!m_rig.window->findChild<TabGraduation *>());
    QVERIFY(!ModelGrResults::instance());
    QVERIFY(!m_rig.pageTitles().contains(QStringLiteral("Градуировка 1-Wire")));
    m_rig.destroyWindow();
    QCOMPARE(tmpText(), kResults);

    // The other program is killed: the folder is free, and its results load.
    other.kill();
    QVERIFY(other.waitForFinished(20000));
    m_rig.messages.clear();
    m_rig.build();
    QCOMPARE(m_rig.messages, QStringList());
    QVERIFY(m_rig.window->findChild<TabGraduation *>());
    ModelGrResults *results = ModelGrResults::instance();
    QVERIFY(results);
    QCOMPARE(results->rows().size(), 1);
    QCOMPARE(results->rows().first().serial, QStringLiteral("4401"));
    QVERIFY(results->rows().first().points.at(0).measured);

    // While this window runs graduation a second program is refused, and after it the folder is free.
    TestSupport::ChildProcess late;
    QCOMPARE(startHolder(late), QByteArray("busy"));
    m_rig.destroyWindow();
    TestSupport::ChildProcess after;
    QCOMPARE(startHolder(after), QByteArray("held"));
    after.closeWriteChannel();
    QVERIFY(after.waitForFinished(20000));
}

QTEST_MAIN(TestGradOneWindow)
#include "tst_grad_onewindow.moc"
