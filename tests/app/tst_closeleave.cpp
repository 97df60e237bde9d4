// The close of the window takes the calibrator out of reproduction and checks that it left:
// when the line is silent the user is told, before the window goes, that the calibrator still
// reproduces and what; the registers are read by a client of the test's own.

#include "app/WindowRig.h"
#include "device/ModelControl.h"
#include "device/SettingsChPrime.h"
#include "framework/HParameter.h"

#include <QRegularExpression>
#include <QTcpSocket>

#include <cstring>

namespace {

// Registers of the simulator read over Modbus TCP, framed here from the protocol's rules (MBAP
// header, function 3 or 4) apart from the workstation's master; empty on any failure.
QVector<quint16> readRegisters(quint16 port, int function, int first, int count)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(5000))
        return {};
    QByteArray request;
    const char header[] = {0x12, 0x34, 0x00, 0x00, 0x00, 0x06, 0x01};
    request.append(header, sizeof header);
    request.append(char(function));
    request.append(char(first >> 8)).append(char(first & 0xFF));
    request.append(char(count >> 8)).append(char(count & 0xFF));
    socket.write(request);
    if (!socket.waitForBytesWritten(5000))
        return {};
    QByteArray answer;
    const int expected = 9 + 2 * count;
    while (answer.size() < expected) {
        if (!socket.waitForReadyRead(5000))
            return {};
        answer.append(socket.readAll());
    }
    if (answer.at(0) != 0x12 || answer.at(1) != 0x34 || answer.at(7) != char(function) ||
        uchar(answer.at(8)) != 2 * count)
        return {};
    QVector<quint16> out;
    for (int i = 0; i < count; ++i)
        out.append(quint16(uchar(answer.at(9 + 2 * i)) << 8 | uchar(answer.at(10 + 2 * i))));
    return out;
}

int calibratorMode(quint16 port)
{
    const QVector<quint16> regs = readRegisters(port, 4, 0, 1);
    return regs.isEmpty() ? -1 : regs.first();
}

// The reproduced value H119..122, lowest word first.
double reproducedValue(quint16 port)
{
    const QVector<quint16> regs = readRegisters(port, 3, 119, 4);
    if (regs.size() != 4)
        return std::nan("");
    quint64 bits = 0;
    for (int k = 3; k >= 0; --k)
        bits = bits << 16 | regs.at(k);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

} // namespace

class TestCloseLeave : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Timing::setScale(0.05); }

    // Reproducing 12.5, the window closed: on an answering line the calibrator leaves the mode
    // and nothing is said; on a silent line one message, given while the window is still
    // there, names the mode and the value, and the calibrator is found as it was.
    void closeLeavesReproduction_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("modeAfter");
        QTest::newRow("line answers") << QString() << 0;
        QTest::newRow("line silent") << QStringLiteral("silence -1") << 6;
        QTest::newRow("writes silent") << QStringLiteral("silence -1 16") << 6;
    }
    void closeLeavesReproduction()
    {
        QFETCH(QString, fault);
        QFETCH(int, modeAfter);
        NavuSimProcess sim;
        QVERIFY(WindowRig::startSimulator(sim, {QStringLiteral("--mode"), QStringLiteral("6")}));
        WindowRig rig;
        MainWindow *w = rig.build();
        QStringList messages;
        bool shownWhileWindow = true;
        UserMessage::setHandler([&](const QString &text) {
            messages << text;
            shownWhileWindow = shownWhileWindow && w->isVisible();
        });
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(rig.connectTcp(sim.port()));
        QTRY_VERIFY_WITH_TIMEOUT(!ModbusHandler::instance()->actionPending(), 20000);
        QCOMPARE(int(DeviceNavu::instance()->mode()), 6);

        SettingsChPrime *prime = ModelControl::instance()->chPrime();
        prime->prValueEmul->setValue(12.5);
        SettingsChPrime::sendEmulValue();
        QTRY_COMPARE_WITH_TIMEOUT(reproducedValue(sim.port()), 12.5, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!ModbusHandler::instance()->actionPending(), 20000);
        messages.clear();

        if (!fault.isEmpty())
            QVERIFY(sim.control(fault));
        w->close();
        QTRY_VERIFY_WITH_TIMEOUT(w->closeState() == 2, 60000);
        QVERIFY(sim.control(QStringLiteral("clear")));
        QCOMPARE(calibratorMode(sim.port()), modeAfter);
        QCOMPARE(reproducedValue(sim.port()), 12.5);
        if (modeAfter == 0) {
            QCOMPARE(messages, QStringList());
            return;
        }
        QCOMPARE(messages.size(), 1);
        QVERIFY(shownWhileWindow);
        const QString &text = messages.first();
        QVERIFY2(text.contains(QRegularExpression(
                     QStringLiteral("^Не удалось вывести калибратор из режима воспроизведения: "
                                    "он воспроизводит 12[.,]5 "))),
                 qPrintable(text));
        QVERIFY2(text.contains(prime->unitText()), qPrintable(text));
    }
};

QTEST_MAIN(TestCloseLeave)
#include "tst_closeleave.moc"
