// What a verification start leaves in "conf.ini" is read whole at the next start, for each
// instrument kind: the start takes the channel's parameters of that kind into the device table,
// and the close saves them; the link, the step settings and the verification setup come back as
// they were, and a second close writes the same file.

#include "verification/VerificationRig.h"

#include "app/EmulValueSwitch.h"
#include "device/ModelControl.h"
#include "device/SettingsChPrime.h"
#include "framework/ConfiguratorBackendDirect.h"
#include "framework/HParameter.h"

#include <QFile>
#include <QTime>

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The lines of group `group` whose key begins with one of the channels' prefixes.
QStringList channelLines(const QByteArray &text, const QString &group)
{
    QStringList lines;
    QString current;
    for (const QString &line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('[')))
            current = line;
        else if (current == group)
            for (const char *prefix : {"chPrime->", "stPrime->", "chAux->", "stAux->"})
                if (line.startsWith(QLatin1String(prefix)))
                    lines << line;
    }
    return lines;
}

bool closeWindow(WindowRig &rig)
{
    MainWindow *w = rig.window.get();
    w->close();
    return TestSupport::waitFor([w] { return !w->isVisible(); }, 20000);
}

} // namespace

class TestVerificationConf : public QObject {
    Q_OBJECT

private slots:
    void startedKindReadWhole_data();
    void startedKindReadWhole();
};

void TestVerificationConf::startedKindReadWhole_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("temperature sensors") << 1;
    QTest::newRow("pressure sensors") << 2;
    QTest::newRow("reproduced signal") << 3;
}

void TestVerificationConf::startedKindReadWhole()
{
    QFETCH(int, kind);
    VerificationRig rig;
    QVERIFY(rig.start());
    const quint16 port = rig.sim.port();
    // The calibrator holds a setup of this kind; "Старт" reads it.
    QVERIFY(rig.sim.control(QStringLiteral("set H 2561 %1").arg(kind)));
    QVERIFY(rig.startVerification());
    QCOMPARE(int(ModelVrDevice::instance()->kind()), kind);
    QVERIFY(rig.stopVerification());
    EmulValueSwitch *steps = EmulValueSwitch::of(ModelControl::instance()->chPrime());
    QVERIFY(steps);
    steps->period->setValue(QTime(0, 0, 2));
    ModelVrDevice::instance()->prSerial->setString(QStringLiteral("SN-%1").arg(kind));
    QVERIFY(closeWindow(rig.window));
    const QByteArray first = fileBytes(rig.window.confPath());
    // The start took channel parameters in, and the close saved them.
    QVERIFY2(!channelLines(first, QStringLiteral("[VERIFICATION]")).isEmpty(), first.constData());

    rig.window.messages.clear();
    rig.window.build();
    rig.window.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.window.get()));
    QCoreApplication::processEvents();
    QVERIFY2(rig.window.messages.isEmpty(), qPrintable(rig.window.messages.join(QLatin1Char('\n'))));
    QCOMPARE(int(Settings::instance()->prModbusMode->value()), 0);
    QCOMPARE(int(Settings::instance()->prModbusTcpPort->value()), int(port));
    QCOMPARE(EmulValueSwitch::of(ModelControl::instance()->chPrime())->period->value(), QTime(0, 0, 2));
    QCOMPARE(ModelVrDevice::instance()->prSerial->value(), QStringLiteral("SN-%1").arg(kind));
    QVERIFY(closeWindow(rig.window));
    QVERIFY(rig.window.messages.isEmpty());
    QCOMPARE(fileBytes(rig.window.confPath()), first);
}

QTEST_MAIN(TestVerificationConf)
#include "tst_VerificationConf.moc"
